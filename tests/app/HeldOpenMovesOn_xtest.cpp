// The real player while the open of a file on a share that stopped answering is held (a
// preloaded library: reads of the film never return, its stat answers; a stat, open or read of
// a "dead*" file never returns). What the user asks for meanwhile gives that open up at once and
// moves on, as Page Down does: a local file handed over by a second start plays within 3 s, and
// MPRIS Next and Previous each move one entry on, also while the entry they moved to opens.
#include "ShareProgram.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

using namespace xprogram;

namespace {

class HeldOpenProgram : public ShareProgramTest {
 protected:
  void SetUp() override {
    ShareProgramTest::SetUp();
    if (IsSkipped()) return;
    share = qxtest::freshDir(QStringLiteral("share"));
    mark = qxtest::freshDir(QStringLiteral("mark")) + QStringLiteral("/held");
  }
  // What the player did, for a failure's message.
  std::string logTail() const {
    const QStringList lines = sessionLogLines(log);
    return lines.mid(std::max<qsizetype>(0, lines.size() - 80)).join(u'\n').toStdString();
  }
  // The line of the session log from `from` on that says the player began opening `path`; -1
  // when none came within `ms`.
  int opened(const QString &path, int from, int ms) {
    return waitForLogLine(log, QStringLiteral("+TPlayer.PlayFile(") + path + u')', from, ms);
  }
  // Whether the open that began at line `begun` has ended by now.
  bool openEnded(int begun) const {
    const QStringList lines = sessionLogLines(log);
    for (int i = begun + 1; i < lines.size(); ++i)
      if (lines[i].startsWith(QStringLiteral("-TPlayer.PlayFile")) || lines[i].startsWith(QStringLiteral("+TPlayer.PlayFile(")))
        return true;
    return false;
  }
  // The line from `from` on that ends an open with the file loaded; -1 when none came within `ms`.
  int loaded(int from, int ms) {
    int found = -1;
    waitFor([&] {
      const QStringList lines = sessionLogLines(log);
      for (int i = from; i < lines.size() && found < 0; ++i)
        if (lines[i] == QStringLiteral("-TPlayer.PlayFile")) found = i;
      return found >= 0;
    }, ms);
    return found;
  }
  QString playing() const { return mpvProperty(ipc, QStringLiteral("filename")).toString(); }

  QString share, mark;
};

// The film (reads never return, its stat answers), with or without its subtitle file beside it,
// given at the start or handed over to the running player. Its open has waited 4 s and is still
// held when a local file is handed over: that one plays within 3 s of the hand-off.
struct HandOffCase {
  const char *name;
  bool subtitleBeside;
  bool filmHandedOver;
};
void PrintTo(const HandOffCase &c, std::ostream *out) { *out << c.name; }

class HandOffDuringHeldOpen : public HeldOpenProgram, public ::testing::WithParamInterface<HandOffCase> {};

TEST_P(HandOffDuringHeldOpen, TheFileHandedOverPlaysAtOnce) {
  const QString local = patternClip(QStringLiteral("local.mkv"), 30);
  ASSERT_FALSE(local.isEmpty());
  const QString film = share + QStringLiteral("/film.mkv");
  ASSERT_TRUE(QFile::copy(local, film));
  if (GetParam().subtitleBeside)
    qxtest::writeFile(share + QStringLiteral("/film.srt"), "1\r\n00:00:01,000 --> 00:00:05,000\r\nHello\r\n\r\n");
  qputenv("BLOCKING_READ_NAME", "film.mkv");
  qputenv("BLOCKING_READ_MARK", mark.toUtf8());
  QProcess *player = startOnShare(GetParam().filmHandedOver ? QStringList() : QStringList{film});
  qunsetenv("BLOCKING_READ_NAME");
  qunsetenv("BLOCKING_READ_MARK");
  ASSERT_NE(findWindow(QStringLiteral("Velvane"), 60000), 0u) << "the window never showed\n" << logTail();
  if (GetParam().filmHandedOver) {
    ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible"), 60000)) << logTail();
    QProcess *handing = start({film});
    ASSERT_TRUE(handing->waitForFinished(20000)) << "the film was not handed over";
  }
  const int begun = opened(film, 0, 60000);
  ASSERT_GE(begun, 0) << "the film's open never began\n" << logTail();
  QElapsedTimer sinceOpen;
  sinceOpen.start();
  ASSERT_TRUE(waitFor([&] { return QFileInfo(mark).size() > 0; }, 4000)) << "no read of the film was held\n" << logTail();
  // The case's own timing: the hand-off comes 4 s into the held open.
  while (sinceOpen.elapsed() < 4000) xsession::pause(20);
  ASSERT_FALSE(openEnded(begun)) << "the film's open was no longer held at the hand-off\n" << logTail();

  const int before = sessionLogLines(log).size();
  QElapsedTimer handed;
  handed.start();
  QProcess *handing = start({local});
  const int localOpen = opened(local, before, 30000);
  ASSERT_GE(localOpen, 0) << "the local file's open never began\n" << logTail();
  const int plays = loaded(localOpen, 30000);
  const qint64 took = handed.elapsed();
  ASSERT_GE(plays, 0) << "the local file was never loaded\n" << logTail();
  EXPECT_LT(took, 3000) << "the local file played " << took << " ms after it was handed over\n" << logTail();
  EXPECT_TRUE(waitFor([&] { return playing() == QStringLiteral("local.mkv"); }, 10000)) << "the engine does not play it";
  EXPECT_TRUE(waitForPositionMoved(ipc)) << "the local file does not play";
  EXPECT_TRUE(handing->waitForFinished(10000));
  EXPECT_EQ(player->state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(
    , HandOffDuringHeldOpen,
    ::testing::Values(HandOffCase{"FilmAtStart", false, false}, HandOffCase{"FilmAtStartWithSubtitle", true, false},
                      HandOffCase{"FilmHandedOver", false, true}, HandOffCase{"FilmHandedOverWithSubtitle", true, true}),
    [](const ::testing::TestParamInfo<HandOffCase> &info) { return std::string(info.param.name); });

// MPRIS Next (Previous) over `dead` files of the dead share between two local files, from the
// first one (g1, the list's first entry, or its last for Previous): each call but the first
// comes while the open of the entry the one before moved to is held, and moves one entry on;
// the last reaches the other local file (g2), which plays.
struct MprisStepCase {
  const char *name;
  int dead;
  bool forward;
};
void PrintTo(const MprisStepCase &c, std::ostream *out) { *out << c.name; }

class MprisStepsDuringOpen : public HeldOpenProgram, public ::testing::WithParamInterface<MprisStepCase> {
 protected:
  // Calls `member` of the player's MPRIS "Player" interface; false when no answer came.
  bool mprisCall(const QString &member, int ms = 5000) {
    return send(QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.qx"), QStringLiteral("/org/mpris/MediaPlayer2"),
                                               QStringLiteral("org.mpris.MediaPlayer2.Player"), member),
                ms);
  }
  // Whether the player's MPRIS object answers a read of its playback status.
  bool mprisReady() {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.qx"), QStringLiteral("/org/mpris/MediaPlayer2"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
    return send(call, 2000);
  }
  bool send(const QDBusMessage &call, int ms) {
    const QString address = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("held-open-test ") + address);
    return bus.call(call, QDBus::Block, ms).type() == QDBusMessage::ReplyMessage;
  }
  void TearDown() override {
    const QString address = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    HeldOpenProgram::TearDown();
    QDBusConnection::disconnectFromBus(QStringLiteral("held-open-test ") + address);
  }
};

TEST_P(MprisStepsDuringOpen, EachCallMovesOneEntryOn) {
  const MprisStepCase c = GetParam();
  usePrivateBus();
  if (HasFatalFailure()) return;
  const QString clip = patternClip(QStringLiteral("local.mkv"), 30);
  ASSERT_FALSE(clip.isEmpty());
  const QString first = share + QStringLiteral("/g1.mkv"), last = share + QStringLiteral("/g2.mkv");
  ASSERT_TRUE(QFile::copy(clip, first));
  ASSERT_TRUE(QFile::copy(clip, last));
  // The entries in the order the calls step through them; the list holds them backwards for
  // Previous.
  QStringList order{first};
  for (int i = 1; i <= c.dead; ++i) order << share + QStringLiteral("/dead%1.mkv").arg(i, 2, 10, QLatin1Char('0'));
  order << last;
  QStringList entries = order;
  if (!c.forward) std::reverse(entries.begin(), entries.end());
  // The kept list, taken as it is (no look at its files), the first local file current.
  QString text;
  for (const QString &e : entries) text += e + (e == first ? QStringLiteral("\r\n>L\r\n\r\n") : QStringLiteral("\r\n\r\n"));
  QDir().mkpath(xdg + QStringLiteral("/Velvane"));
  qxtest::writeFile(dataFile(QStringLiteral("QX.qxp")), qxtest::utf16File(text));
  startOnShare({});
  const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
  ASSERT_NE(w, 0u) << "the window never showed\n" << logTail();
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible"), 60000)) << logTail();
  key(w, QStringLiteral("x"));  // play
  ASSERT_TRUE(waitFor([&] { return playing() == QStringLiteral("g1.mkv"); }, 60000)) << "the first local file does not play\n" << logTail();
  ASSERT_GE(waitForLogLine(log, QStringLiteral("-TPlayer.PlayFile: PostponedPlay"), 0, 30000), 0) << logTail();
  ASSERT_TRUE(waitFor([&] { return mprisReady(); }, 20000)) << "no MPRIS service\n" << logTail();
  const QString member = c.forward ? QStringLiteral("Next") : QStringLiteral("Previous");
  // Step by step over the dead files to the other local file.
  const QStringList path = order.mid(1);
  int from = sessionLogLines(log).size(), begun = -1;
  for (int step = 0; step < path.size(); ++step) {
    SCOPED_TRACE(step + 1);
    if (begun >= 0) ASSERT_FALSE(openEnded(begun)) << "the open before this call was no longer held\n" << logTail();
    ASSERT_TRUE(mprisCall(member)) << member.toStdString() << " was not answered\n" << logTail();
    begun = opened(path[step], from, 10000);
    ASSERT_GE(begun, 0) << member.toStdString() << " did not move on to " << path[step].toStdString() << "\n" << logTail();
    from = begun + 1;
  }
  EXPECT_GE(loaded(begun, 30000), 0) << "the other local file was never loaded\n" << logTail();
  EXPECT_TRUE(waitFor([&] { return playing() == QFileInfo(path.last()).fileName(); }, 10000)) << "the other local file does not play";
}

INSTANTIATE_TEST_SUITE_P(
    , MprisStepsDuringOpen,
    ::testing::Values(MprisStepCase{"NextOverOneDeadFile", 1, true}, MprisStepCase{"NextOverTenDeadFiles", 10, true},
                      MprisStepCase{"PreviousOverTwoDeadFiles", 2, false}),
    [](const ::testing::TestParamInfo<MprisStepCase> &info) { return std::string(info.param.name); });

}  // namespace
