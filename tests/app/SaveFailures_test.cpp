// The real player's saves when the data folder cannot be written: the previous files stay,
// the user is told once which file could not be saved and why, what the saves held is kept for
// the next start (so the exit is a good one), and the next save tries again. Temporary files that interrupted saves left are removed at start.
#include "QxRun.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <unistd.h>
#include <utime.h>

namespace {

// Root writes into read-only folders: the player then runs without that privilege.
QStringList withoutOverride() {
  if (::geteuid() != 0) return {};
  return {QStringLiteral("setpriv"), QStringLiteral("--bounding-set=-dac_override,-dac_read_search"),
          QStringLiteral("--")};
}

void setReadOnly(const QString &dir, bool readOnly) {
  QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                 (readOnly ? QFileDevice::Permissions() : QFileDevice::WriteOwner));
}

const QStringList kKept = {QStringLiteral("QX.xml"), QStringLiteral("QX.qxp"), QStringLiteral("ms.xml")};

bool hasLine(const QStringList &lines, const QString &part) {
  for (const QString &l : lines)
    if (l.contains(part)) return true;
  return false;
}

// Runs the player with `args` until its log satisfies `until` (20 s at most), runs
// `beforeStop`, stops the player as the system does and returns its exit code (-1 when it
// crashed, hung, or `until` never held).
int runUntil(const qxapp::Install &app, const QStringList &args, const std::function<bool(const QStringList &)> &until,
             const std::function<void()> &beforeStop = {}) {
  qxtest::writeFile(app.logPath(), QByteArray());
  QProcess proc;
  app.start(proc, args, withoutOverride());
  bool reached = false;
  QElapsedTimer clock;
  clock.start();
  while (proc.waitForStarted() && !reached && clock.elapsed() < 20000 && proc.state() == QProcess::Running) {
    reached = until(app.logLines());
    if (!reached) QThread::msleep(100);
  }
  if (beforeStop) beforeStop();
  proc.terminate();
  if (!proc.waitForFinished(20000)) {
    proc.kill();
    proc.waitForFinished();
    return -1;
  }
  return reached && proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
}

bool playing(const QStringList &lines) { return hasLine(lines, QStringLiteral("TPlayer.PlayFile: OnOpen.Play")); }

// What the user was shown: the messages on the screen (answered by the unattended answerer),
// one line each. The alert's own log line ("Core.Alert(...)") holds the same text and is left out.
QString shownMessages(const QStringList &lines) {
  QString shown;
  for (const QString &l : lines)
    if (l.trimmed().startsWith(QLatin1String("Dialog (auto): "))) shown += l.trimmed() + QLatin1Char('\n');
  return shown;
}

TEST(SaveFailures, ReadOnlyDataFolderIsToldOnceAndKeepsThePreviousFiles) {
  const qxapp::Install app = qxapp::Install::make();
  app.addRenderer();
  qputenv("QX_RENDERER_OPTIONS", "ao=null");
  const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
  ASSERT_EQ(runUntil(app, {clip}, playing), 0);
  const QString data = app.dataDir() + QLatin1Char('/');
  QMap<QString, QByteArray> before;
  for (const QString &f : kKept) {
    before[f] = qxtest::readFile(data + f);
    ASSERT_FALSE(before[f].isEmpty()) << f.toStdString();
  }

  // Read-only all along: every save fails, the files stay, the end says it. Each run opens a
  // file the kept list does not hold, so the list has changed and its save is tried (an
  // unchanged list is left as it is).
  setReadOnly(app.dataDir(), true);
  const int code = runUntil(app, {qxtest::media(QStringLiteral("short1.mkv"))}, playing);
  setReadOnly(app.dataDir(), false);
  EXPECT_EQ(code, 0);
  for (const QString &f : kKept) EXPECT_EQ(qxtest::readFile(data + f), before[f]) << f.toStdString();
  const QString log = app.logLines().join(QLatin1Char('\n'));
  // Told exactly once per file, with the reason: on the way out, or (the kept playlist, on a
  // slow machine) by the delayed save while the window was up.
  const auto toldOnce = [&](const QString &why) {
    const QString shown = shownMessages(app.logLines());
    for (const QString &f : kKept) {
      const QString said = QStringLiteral("Unable to save the file: ") + data + f + QLatin1Char('\n');
      EXPECT_EQ(shown.count(said), 1) << why.toStdString() << ": " << f.toStdString() << "\n" << shown.toStdString();
    }
  };
  toldOnce(QStringLiteral("read-only all along"));
  EXPECT_TRUE(log.contains(QStringLiteral("Permission denied"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("Dialog (auto): Velvane: Unable to save the file: "))) << log.toStdString();
  EXPECT_TRUE(QDir(app.dataDir()).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden).isEmpty());

  // The delayed save of the kept playlist failing while the window is up: told then, and not
  // again among the files that fail on the way out.
  const QString playlistTold = QStringLiteral("Core.Alert(Unable to save the file: ") + data + QStringLiteral("QX.qxp");
  setReadOnly(app.dataDir(), true);
  const int upCode = runUntil(app, {qxtest::media(QStringLiteral("short2.mkv"))}, [&](const QStringList &lines) { return hasLine(lines, playlistTold); });
  setReadOnly(app.dataDir(), false);
  EXPECT_EQ(upCode, 0);
  toldOnce(QStringLiteral("the delayed save failed with the window up"));
  EXPECT_TRUE(shownMessages(app.logLines()).contains(QStringLiteral("Dialog (auto): Velvane message: Unable to save the file: ") +
                                                     data + QStringLiteral("QX.qxp\n")))
      << shownMessages(app.logLines()).toStdString();

  // Read-only while the first of two clips plays: the kept playlist saved when the next one
  // starts fails and is told at once; the folder is writable again before the end, and the
  // saves on the way out succeed.
  const QString second = qxtest::media(QStringLiteral("short2.mkv"));
  setReadOnly(app.dataDir(), true);
  const QString told = QStringLiteral("Core.Alert(Unable to save the file: ") + data + QStringLiteral("QX.qxp");
  const int again = runUntil(
      app, {qxtest::media(QStringLiteral("short1.mkv")), second},
      [&](const QStringList &lines) { return hasLine(lines, told); }, [&] { setReadOnly(app.dataDir(), false); });
  setReadOnly(app.dataDir(), false);
  EXPECT_EQ(again, 0) << app.logLines().join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(app.logLines().join(QLatin1Char('\n')).contains(QStringLiteral("Dialog (auto): Velvane: Unable to save")));
  const QByteArray kept = qxtest::readFile(data + QStringLiteral("QX.qxp"));
  ASSERT_GE(kept.size(), 2);
  EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t *>(kept.constData() + 2), (kept.size() - 2) / 2)
                  .contains(second));
}

TEST(SaveFailures, TemporaryFilesOfInterruptedSavesAreRemovedAtStart) {
  const qxapp::Install app = qxapp::Install::make();
  ASSERT_TRUE(app.startAndStop());
  const QString data = app.dataDir() + QLatin1Char('/');
  const QString registry = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Velvane/");
  QDir().mkpath(registry);
  const QStringList leftovers = {data + QStringLiteral("QX.xml.tmp-a1B2c3"), data + QStringLiteral("QX.qxp.tmp-XyZ789"),
                                 data + QStringLiteral("ms.xml.tmp-000000"), registry + QStringLiteral("HKCU.json.tmp-Q1w2E3")};
  const QStringList kept = {data + QStringLiteral("notes.txt"),          // not of the pattern
                            data + QStringLiteral("QX.xml.tmp-abc"),     // not of the pattern
                            data + QStringLiteral("QX.xml.tmp-fresh1"),  // too young: a save in progress
                            data + QStringLiteral("sub/QX.xml.tmp-a1B2c3")};  // not in our folder
  const qint64 old = QDateTime::currentSecsSinceEpoch() - 3600;
  for (const QString &f : leftovers + kept) {
    qxtest::writeFile(f, "half a save");
    if (!f.endsWith(QStringLiteral("fresh1"))) {
      utimbuf t{time_t(old), time_t(old)};
      ::utime(QFile::encodeName(f).constData(), &t);
    }
  }
  // A link of the pattern is not followed or removed.
  const QString target = qxtest::writeFile(qxtest::freshDir(QStringLiteral("elsewhere")) + QStringLiteral("/file"), "x");
  ASSERT_TRUE(QFile::link(target, data + QStringLiteral("LP.txt.tmp-L1nk00")));

  ASSERT_TRUE(app.startAndStop());
  for (const QString &f : leftovers) EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
  for (const QString &f : kept) EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
  EXPECT_TRUE(QFileInfo(data + QStringLiteral("LP.txt.tmp-L1nk00")).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(target));
  EXPECT_TRUE(app.hasLogLine(QStringLiteral("TCore.PostCreate: removed the leftover ") + data +
                             QStringLiteral("QX.xml.tmp-a1B2c3")))
      << app.logLines().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
