// Starts a program and measures, from outside, the time until the screen shows the ffmpeg
// "testsrc" picture (its magenta bar: a block of at least 2000 saturated magenta pixels) and
// the program's resident memory after it has been idle for a while.
//
// Usage: first_frame_probe [--outlive] IDLE_SECONDS PROGRAM [ARGS...]   (on an X server)
// Prints: first_frame_ms=<ms> idle_rss_kb=<kB> spawn_epoch_ms=<ms> shown_epoch_ms=<ms> (the
// wall clock of the spawn and of the picture, to place them in a program's own log); exit code
// 1 when the picture never shows.
// With --outlive the watch goes on after the program ends: a program that hands its file to a
// running copy and ends is timed until that copy shows the picture (idle_rss_kb is then -1).
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <cstdio>

namespace {

bool showsTestPicture(const QImage &img) {
  int magenta = 0;
  for (int y = 0; y < img.height(); y += 2) {
    const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
    for (int x = 0; x < img.width(); x += 2) {
      const QRgb p = line[x];
      if (qRed(p) > 170 && qGreen(p) < 70 && qBlue(p) > 170) ++magenta;
    }
  }
  return magenta * 4 >= 2000;
}

long rssKb(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

}  // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  QStringList args = app.arguments();
  const bool outlive = args.size() > 1 && args.at(1) == QLatin1String("--outlive");
  if (outlive) args.removeAt(1);
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: first_frame_probe [--outlive] IDLE_SECONDS PROGRAM [ARGS...]\n");
    return 2;
  }
  const int idleSeconds = args.at(1).toInt();
  QScreen *screen = QGuiApplication::primaryScreen();
  if (!screen || showsTestPicture(screen->grabWindow(0).toImage())) {
    std::fprintf(stderr, "the screen must not show the test picture before the start\n");
    return 2;
  }
  QProcess proc;
  proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  proc.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  const qint64 spawnEpoch = QDateTime::currentMSecsSinceEpoch();
  proc.start(args.at(2), args.mid(3));
  if (!proc.waitForStarted(10000)) return 1;
  qint64 firstFrame = -1, shownEpoch = -1;
  while (clock.elapsed() < 20000 && (outlive || proc.state() == QProcess::Running)) {
    if (showsTestPicture(screen->grabWindow(0).toImage())) {
      firstFrame = clock.elapsed();
      shownEpoch = QDateTime::currentMSecsSinceEpoch();
      break;
    }
    QThread::msleep(5);
    proc.waitForFinished(0);
  }
  long rss = -1;
  if (firstFrame >= 0 && proc.state() == QProcess::Running) {
    QThread::msleep(idleSeconds * 1000);
    rss = rssKb(proc.processId());
  }
  proc.terminate();
  if (!proc.waitForFinished(10000)) proc.kill();
  proc.waitForFinished();
  std::printf("first_frame_ms=%lld idle_rss_kb=%ld spawn_epoch_ms=%lld shown_epoch_ms=%lld\n",
              static_cast<long long>(firstFrame), rss, static_cast<long long>(spawnEpoch),
              static_cast<long long>(shownEpoch));
  return firstFrame >= 0 ? 0 : 1;
}
