#include "renderer/MediaInfoReader.h"

#include "renderer/RendererLog.h"

#include <QString>

#include <cctype>
#include <dlfcn.h>

namespace km {

namespace {

// libmediainfo's C interface (wide texts). The library and the eleven network and TLS
// libraries it pulls in are loaded on the first open, not with the renderer library: most
// runs never ask for media information, and loading them costs start-up time and memory.
constexpr const char *kLibraryName = "libmediainfo.so.0";
constexpr int kStreamKinds = 7;  // General, Video, Audio, Text, Other, Image, Menu
constexpr int kInfoName = 0;
constexpr int kInfoText = 1;

using NewFn = void *(*)();
using DeleteFn = void (*)(void *);
using OpenFn = size_t (*)(void *, const wchar_t *);
using CloseFn = void (*)(void *);
using GetFn = const wchar_t *(*)(void *, int kind, size_t stream, const wchar_t *key, int info,
                                 int search);
using GetIFn = const wchar_t *(*)(void *, int kind, size_t stream, size_t key, int info);

std::wstring widen(const std::string &s) { return QString::fromStdString(s).toStdWString(); }

std::string narrow(const wchar_t *w) {
  return w ? QString::fromWCharArray(w).toStdString() : std::string();
}

bool allDigits(const std::string &s) {
  if (s.empty() || s.size() > 6) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

template <typename Fn>
bool bind(void *library, const char *name, Fn &fn) {
  fn = reinterpret_cast<Fn>(dlsym(library, name));
  return fn != nullptr;
}

}  // namespace

struct MediaInfoReader::Impl {
  void *library = nullptr;
  void *handle = nullptr;
  NewFn create = nullptr;
  DeleteFn destroy = nullptr;
  OpenFn openFile = nullptr;
  CloseFn closeFile = nullptr;
  GetFn get = nullptr;
  GetIFn getI = nullptr;
  bool open = false;

  bool load() {
    library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      logLine(std::string("media information library not loaded: ") + dlerror());
      return false;
    }
    if (!bind(library, "MediaInfo_New", create) || !bind(library, "MediaInfo_Delete", destroy) ||
        !bind(library, "MediaInfo_Open", openFile) || !bind(library, "MediaInfo_Close", closeFile) ||
        !bind(library, "MediaInfo_Get", get) || !bind(library, "MediaInfo_GetI", getI)) {
      logLine("media information library lacks its entry points");
      return false;
    }
    handle = create();
    return handle != nullptr;
  }

  ~Impl() {
    if (handle) {
      if (open) closeFile(handle);
      destroy(handle);
    }
    // The library stays loaded: unloading a C++ library with static objects is not safe.
  }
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
    impl_->load();
  }
  if (!impl_->handle) return false;
  if (impl_->open) impl_->closeFile(impl_->handle);
  impl_->open = !utf8Path.empty() && impl_->openFile(impl_->handle, widen(utf8Path).c_str()) != 0;
  return impl_->open;
}

std::string MediaInfoReader::get(int streamKind, int streamIndex, const std::string &key) {
  std::lock_guard<std::mutex> lock(m_);
  if (!impl_ || !impl_->open || streamKind < 0 || streamKind >= kStreamKinds || streamIndex < 0)
    return {};
  if (allDigits(key))
    return narrow(impl_->getI(impl_->handle, streamKind, size_t(streamIndex), size_t(std::stoul(key)),
                              kInfoName));
  return narrow(impl_->get(impl_->handle, streamKind, size_t(streamIndex), widen(key).c_str(),
                           kInfoText, kInfoName));
}

void MediaInfoReader::close() {
  std::lock_guard<std::mutex> lock(m_);
  if (!impl_ || !impl_->handle) return;
  if (impl_->open) impl_->closeFile(impl_->handle);
  impl_->open = false;
}

}  // namespace km
