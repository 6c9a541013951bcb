// Files that fail to open, and clips shorter than the resume margin, in the real player on a
// real X server: no position below 0 is logged or kept, and no duration below 0 is kept for
// the failed entries of the playlist (which then show none).
#include "XProgram.h"

#include <QRegularExpression>

using namespace xprogram;

namespace {

class FailedFiles : public ProgramTest {};

TEST_F(FailedFiles, NoNegativePositionOrDurationIsKept) {
  prepareSettings([](CXMLPrefs &p) { p.SetBool(QStringLiteral("PlayList.OpenState.wasClosed"), false); });
  if (HasFatalFailure()) return;
  const QString log = enableSessionLog(xdg);
  // A file that is no media, an empty one, then a 1.5 s clip that plays to its end and the
  // next one that is stopped while it plays.
  QProcess *p = start({qxtest::media(QStringLiteral("notmedia.mkv")), qxtest::media(QStringLiteral("empty.mkv")),
                       qxtest::media(QStringLiteral("short1.mkv")), qxtest::media(QStringLiteral("short2.mkv"))});
  const quint64 w = findWindow(QStringLiteral("short2.mkv"), 30000);
  ASSERT_NE(w, 0u) << "the player did not go on past the failed files";
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));

  const QStringList lines = sessionLogLines(log);
  int saved = 0;
  for (const QString &line : lines)
    if (line.startsWith(QStringLiteral("PlayPos = "))) {
      ++saved;
      EXPECT_GE(line.mid(10).toLongLong(), 0) << line.toStdString();
    }
  EXPECT_GE(saved, 2) << "the clips' positions were not saved";

  const QString perFile = QString::fromUtf8(qxtest::readFile(dataFile(QStringLiteral("ms.xml"))));
  static const QRegularExpression pos(QStringLiteral("PlayPos=\"(-?\\d+)\""));
  int kept = 0;
  for (auto it = pos.globalMatch(perFile); it.hasNext(); ++kept)
    EXPECT_GE(it.next().captured(1).toLongLong(), 0) << perFile.toStdString();
  EXPECT_GE(kept, 2) << perFile.toStdString();

  // The kept playlist: each entry's ">D" duration line (milliseconds), none below 0.
  const QByteArray bytes = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
  ASSERT_GT(bytes.size(), 2);
  const QString list =
      QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  static const QRegularExpression duration(QStringLiteral("^>D (\\S+)"), QRegularExpression::MultilineOption);
  int durations = 0;
  for (auto it = duration.globalMatch(list); it.hasNext(); ++durations) {
    const QString d = it.next().captured(1);
    EXPECT_FALSE(d.startsWith(QLatin1Char('-'))) << list.toStdString();
  }
  EXPECT_EQ(durations, 4) << list.toStdString();
}

}  // namespace

namespace {

// A list handed to the running player while a file plays, whose first entry is gone: no message
// box waits for an answer; the player says so on the display and plays the next entry.
TEST_F(FailedFiles, AGoneEntryOfAHandedListMovesOnWithoutABox) {
  const QString log = enableSessionLog(xdg);
  start({qxtest::media(QStringLiteral("longgop.mp4"))}, true);
  const quint64 w = findWindow(QStringLiteral("longgop.mp4"), 30000);
  ASSERT_NE(w, 0u);
  const QString dir = qxtest::freshDir(QStringLiteral("broken"));
  const QString list = qxtest::writeFile(
      dir + QStringLiteral("/broken.m3u"),
      (dir + QStringLiteral("/gone.mkv\n") + qxtest::media(QStringLiteral("short1.mkv")) + u'\n').toUtf8());
  QProcess *second = start({list}, true);
  ASSERT_TRUE(second->waitForFinished(15000));
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("short1.mkv"), 30000).contains(QStringLiteral("short1.mkv")))
      << "the player did not go on to the next entry";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("Missing, moving on: ") + dir + QStringLiteral("/gone.mkv")), 0);
  EXPECT_EQ(waitForLogLine(log, QStringLiteral("Core.Alert("), 0, 0), -1) << "a message box was shown";
}

}  // namespace
