#include "renderer/MediaInfoReader.h"

#include <QString>

#include <MediaInfo/MediaInfo.h>

#include <cctype>

namespace km {

namespace {

std::wstring widen(const std::string &s) { return QString::fromStdString(s).toStdWString(); }

std::string narrow(const std::wstring &w) { return QString::fromStdWString(w).toStdString(); }

bool allDigits(const std::string &s) {
  if (s.empty() || s.size() > 6) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

struct MediaInfoReader::Impl {
  MediaInfoLib::MediaInfo info;
  bool open = false;
};

// The reader's tables (about a megabyte) are built on the first open, not when the library
// loads: most runs never ask for media information.
MediaInfoReader::MediaInfoReader() = default;
MediaInfoReader::~MediaInfoReader() = default;

bool MediaInfoReader::open(const std::string &utf8Path) {
  std::lock_guard<std::mutex> lock(m_);
  if (!impl_) {
    if (utf8Path.empty()) return false;
    impl_ = std::make_unique<Impl>();
  }
  if (impl_->open) impl_->info.Close();
  impl_->open = !utf8Path.empty() && impl_->info.Open(widen(utf8Path)) != 0;
  return impl_->open;
}

std::string MediaInfoReader::get(int streamKind, int streamIndex, const std::string &key) {
  std::lock_guard<std::mutex> lock(m_);
  if (!impl_ || !impl_->open || streamKind < 0 || streamKind >= MediaInfoLib::Stream_Max ||
      streamIndex < 0)
    return {};
  const auto kind = static_cast<MediaInfoLib::stream_t>(streamKind);
  if (allDigits(key))
    return narrow(impl_->info.Get(kind, size_t(streamIndex), size_t(std::stoul(key)),
                                  MediaInfoLib::Info_Name));
  return narrow(impl_->info.Get(kind, size_t(streamIndex), widen(key)));
}

void MediaInfoReader::close() {
  std::lock_guard<std::mutex> lock(m_);
  if (!impl_) return;
  if (impl_->open) impl_->info.Close();
  impl_->open = false;
}

}  // namespace km
