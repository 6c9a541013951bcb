/*
 * Hands each log line to a replaceable function, or to standard error when none is set; one mutex
 * guards the stored function.
 */
#include "platform/PlatformLog.h"

#include <QMutex>

#include <cstdio>

namespace qx::platform {
namespace {

QMutex &logMutex() {
  static QMutex m;
  return m;
}
std::function<void(const QString &)> &logSink() {
  static std::function<void(const QString &)> sink;
  return sink;
}

}  // namespace

void setPlatformLogSink(std::function<void(const QString &)> sink) {
  QMutexLocker lock(&logMutex());
  logSink() = std::move(sink);
}

void platformLog(const QString &line) {
  std::function<void(const QString &)> sink;
  {
    QMutexLocker lock(&logMutex());
    // Copied so the call runs unlocked: a sink that logs again would otherwise deadlock.
    sink = logSink();
  }
  if (sink) {
    sink(line);
  } else {
    const QByteArray utf8 = line.toUtf8();
    std::fprintf(stderr, "%s\n", utf8.constData());
  }
}

}  // namespace qx::platform
