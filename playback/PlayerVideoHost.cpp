#include "playback/PlayerVideoHost.h"

#include "platform/Files.h"

#include <QDir>

// Only the user can enter it: a file of a fixed name there cannot be a link someone planted.
QString TPlayerVideoHost::TempDir() { return qx::platform::privateTempDir(); }

QString TPlayerVideoHost::FormatTime(std::int64_t ms) {
  if (ms < 0) ms = 0;
  const std::int64_t s = ms / 1000;
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600)
      .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}
