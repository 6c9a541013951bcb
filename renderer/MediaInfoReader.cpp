#include "renderer/MediaInfoReader.h"

#include <MediaInfo/MediaInfo.h>

#include <cctype>

namespace km {

namespace {

std::wstring widen(const std::string &s) {
  std::wstring out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = s[i];
    uint32_t c = b;
    int len = 1;
    if ((b & 0xE0) == 0xC0 && i + 1 < s.size()) {
      c = ((b & 0x1F) << 6) | (s[i + 1] & 0x3F);
      len = 2;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < s.size()) {
      c = ((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      len = 3;
    } else if ((b & 0xF8) == 0xF0 && i + 3 < s.size()) {
      c = ((b & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
          (s[i + 3] & 0x3F);
      len = 4;
    } else if (b >= 0x80) {
      c = 0xFFFD;
    }
    out += wchar_t(c);
    i += len;
  }
  return out;
}

std::string narrow(const std::wstring &w) {
  std::string out;
  for (wchar_t wc : w) {
    uint32_t c = uint32_t(wc);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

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

MediaInfoReader::MediaInfoReader() : impl_(std::make_unique<Impl>()) {}
MediaInfoReader::~MediaInfoReader() = default;

bool MediaInfoReader::open(const std::string &utf8Path) {
  std::lock_guard<std::mutex> lock(m_);
  if (impl_->open) impl_->info.Close();
  impl_->open = !utf8Path.empty() && impl_->info.Open(widen(utf8Path)) != 0;
  return impl_->open;
}

std::string MediaInfoReader::get(int streamKind, int streamIndex, const std::string &key) {
  std::lock_guard<std::mutex> lock(m_);
  if (!impl_->open || streamKind < 0 || streamKind >= MediaInfoLib::Stream_Max ||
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
  if (impl_->open) impl_->info.Close();
  impl_->open = false;
}

}  // namespace km
