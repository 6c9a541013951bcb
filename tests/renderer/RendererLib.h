#pragma once
// Test access to the real renderer library: loads build/bin/libKMRenderer.so with dlopen and
// resolves every entry point by name, exactly as the player does.
#include "platform/MessageBus.h"
#include "renderer/KMRendererApi.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace rtest {

struct Api {
#define KM_TEST_SLOT(n, name) PFN_##name name = nullptr;
  KM_RENDERER_ENTRY_POINTS(KM_TEST_SLOT)
#undef KM_TEST_SLOT
  void *handle = nullptr;
  std::string error;
};

// Loads the library once per process. Options for libmpv must be set before the first call:
// tests run without a sound device and, where `untimed`, as fast as decoding allows.
inline Api &api(bool untimed = false) {
  static Api a = [untimed] {
    setenv("QX_RENDERER_OPTIONS", untimed ? "ao=null untimed=yes ao-null-untimed=yes" : "ao=null", 1);
    Api r;
    const QByteArray path = (qxtest::binDir() + QStringLiteral("/libKMRenderer.so")).toUtf8();
    r.handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!r.handle) {
      r.error = dlerror();
      return r;
    }
#define KM_TEST_RESOLVE(n, name) \
  r.name = reinterpret_cast<PFN_##name>(dlsym(r.handle, #name)); \
  if (!r.name) r.error += std::string(" missing ") + #name;
    KM_RENDERER_ENTRY_POINTS(KM_TEST_RESOLVE)
#undef KM_TEST_RESOLVE
    // The tests' main thread is no window: its calls wait as long as they need, as any thread's
    // do, also on a busy machine. A test of the window's short waits says so (windowWaits()).
    if (const auto set = reinterpret_cast<PFN_Lib_System_SetCallsWait>(dlsym(r.handle, KM_RENDERER_CALLS_WAIT_ENTRY_NAME)))
      set(2);
    return r;
  }();
  return a;
}

// From now on, the calling (main) thread's calls wait as the player's window's: a short while at
// most. For the tests of those waits; `on` false: as any thread's again.
inline void windowWaits(bool on = true) {
  if (const auto set = reinterpret_cast<PFN_Lib_System_SetCallsWait>(dlsym(api().handle, KM_RENDERER_CALLS_WAIT_ENTRY_NAME)))
    set(on ? 1 : 2);
}

inline std::u16string u16(const QString &s) { return s.toStdU16String(); }

// A text query with the player's 512-byte buffer; null answers read as empty.
template <class F>
QString text(F call) {
  char16_t buffer[KM_TEXT_BUFFER_UNITS + 8];
  for (auto &c : buffer) c = u'#';
  char16_t *var = buffer;
  call(&var);
  if (!var) return QString();
  EXPECT_EQ(var, buffer) << "the library replaced the caller's buffer";
  return QString::fromUtf16(var);
}

// Opens a test media file (asserting success) and returns its path.
inline QString openMedia(const QString &name, const QString &sub = QString()) {
  const QString path = qxtest::media(name);
  const std::u16string p = u16(path), s = u16(sub);
  EXPECT_EQ(api().Lib_Playback_OpenFile(p.c_str(), s.c_str()), S_OK) << path.toStdString();
  return path;
}

inline int64_t position() {
  int64_t pos = 0;
  api().Lib_Playback_GetPosition(&pos);
  return pos;
}

inline int32_t state() {
  int32_t s = 0;
  api().Lib_Playback_GetState(&s);
  return s;
}

using qxtest::spinUntil;

// Makes `panel` a video panel as the player's (registered, so the library finds it by its
// handle), `width` x `height` and shown; its handle.
inline qx::platform::WindowHandle showAsPanel(QWidget &panel, int width, int height) {
  const auto handle = qx::platform::registerWindow(&panel, [](std::uint32_t, std::uintptr_t, std::intptr_t) {
    return std::intptr_t(0);
  });
  panel.setProperty("qxWindowHandle", handle);
  panel.resize(width, height);
  panel.show();
  return handle;
}

// Sets the library up with its picture in the panel `videoWindow` (0: none) and its log written
// to the file `log`.
inline HRESULT setupWithLog(uint32_t videoWindow, const QString &log) {
  const std::u16string logPath = log.toStdU16String();
  TRendererSetup s{};
  s.VideoWindow = videoWindow;
  s.SubtitleFolders = u"";
  s.LogPath = logPath.c_str();
  s.LogOpen = -1;
  return api().Lib_System_Setup(&s);
}

// Output of an outside tool (ffprobe, ffmpeg); empty on failure.
inline QString run(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Mean absolute difference per colour channel (0-255) of two pictures, both scaled to 32x24.
inline double difference(const QImage &a, const QImage &b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32).scaled(32, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage y = b.convertToFormat(QImage::Format_RGB32).scaled(32, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double sum = 0;
  for (int j = 0; j < 24; ++j)
    for (int i = 0; i < 32; ++i) {
      const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (32.0 * 24 * 3);
}

// The same for one `area` of both pictures.
inline double difference(const QImage &a, const QImage &b, const QRect &area) {
  return difference(a.copy(area), b.copy(area));
}

inline bool nonBlack(const QImage &img) {
  const QImage s = img.scaled(16, 12);
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (qGray(s.pixel(x, y)) > 40) return true;
  return false;
}

}  // namespace rtest
