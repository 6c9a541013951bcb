// The kept playlist while entries keep arriving: the delayed save counts from the first change
// not yet written, so a steady stream of hand-overs (each well within the save's delay of the
// one before) does not put the save off, and a player killed then keeps the early entries.
#include "QxRun.h"
#include "platform/Files.h"

#include <QFile>
#include <gtest/gtest.h>
#include <csignal>

namespace {

TEST(KeptPlaylistStream, AStreamOfAddsDoesNotPutTheSaveOff) {
  const qxapp::Install app = qxapp::Install::make();
  const QString kept = app.dataDir() + QStringLiteral("/QX.qxp");
  const QString clip = qxtest::media(QStringLiteral("short1.mkv"));
  // Every entry a name of its own, all the same clip.
  const QString folder = qxtest::freshDir(QStringLiteral("stream"));
  int made = 0;
  const auto entry = [&] {
    const QString path = folder + QStringLiteral("/entry-%1.mkv").arg(made++, 3, 10, QLatin1Char('0'));
    QFile::link(clip, path);
    return path;
  };
  const auto keptText = [&] { return qx::platform::decodeText(qxtest::readFile(kept)); };

  QProcess player;
  app.start(player, {entry()});
  ASSERT_TRUE(player.waitForStarted());
  ASSERT_TRUE(app.waitForLogLine(QStringLiteral("=== Application is responsible")));

  // Entries are handed over one after the other, each as soon as the one before is in, until
  // the first of them is on the disk. A save that waited for a quiet moment never comes.
  const QString first = entry();
  QString last = first;
  bool handedOver = true;
  const bool saved = qxtest::spinUntil(
      [&] {
        if (keptText().contains(first)) return true;
        QProcess second;
        app.start(second, {last});
        handedOver = handedOver && second.waitForFinished(15000) && second.exitCode() == 0;
        last = entry();
        return !handedOver;
      },
      15000);
  ASSERT_TRUE(handedOver) << "a second start did not hand its entry over";
  EXPECT_TRUE(saved) << made << " entries handed over, the first not kept: "
                     << app.logLines().join('\n').toStdString();
  ::kill(pid_t(player.processId()), SIGKILL);
  player.waitForFinished();
  EXPECT_TRUE(keptText().contains(first));
}

}  // namespace
