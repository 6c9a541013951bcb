// The real player with media files on a share that answers slowly or not at all (a preloaded
// library: reads of "slowread*" files take 3 s for the program's own threads; a stat, open or
// read of a "dead*" file never returns). What is read of a file comes late: it fills in only
// what is still unknown and leaves what the user did since the open standing; reads held by dead
// files hold a bounded number of threads; and nothing the window does waits on such a read, so a
// local file plays at once after a dead one, and MPRIS answers while the list steps over them,
// also through a folder of them.
#include "WindowPing.h"
#include "ShareProgram.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace xprogram;

namespace {

class LateResults : public ShareProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    dir = qxtest::freshDir(QStringLiteral("share"));
  }
  void TearDown() override {
    ProgramTest::TearDown();
    if (!ownBus.isEmpty()) {
      QDBusConnection::disconnectFromBus(QStringLiteral("late-test ") + ownBus);
      if (savedBus.isNull()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
      else qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
    }
  }
  // A local clip of `seconds` with picture and two sound tracks (440 Hz, then 880 Hz).
  QString twoTrackClip(const QString &name, int seconds) {
    const QString path = dir + u'/' + name;
    const QString d = QString::number(seconds);
    const bool made = ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=" + d, "-f", "lavfi", "-i",
                              "sine=frequency=440:duration=" + d, "-f", "lavfi", "-i", "sine=frequency=880:duration=" + d,
                              "-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264", "-preset", "ultrafast", "-g", "5",
                              "-pix_fmt", "yuv420p", "-c:a", "aac", path});
    return made ? path : QString();
  }
  // Starts the player with `entries` as its kept list (taken as it is, without a look at the
  // files), the first one current, and plays that one; the window.
  quint64 startOnKeptList(const QStringList &entries) {
    QString text;
    for (const QString &e : entries) text += e + (text.isEmpty() ? QStringLiteral("\r\n>L\r\n\r\n") : QStringLiteral("\r\n\r\n"));
    QDir().mkpath(xdg + QStringLiteral("/Velvane"));
    qxtest::writeFile(dataFile(QStringLiteral("QX.qxp")), qxtest::utf16File(text));
    startOnShare({});
    const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
    if (w == 0 || !waitForLog(log, QStringLiteral("=== Application is responsible"))) return 0;
    key(w, QStringLiteral("x"));  // play
    return w;
  }
  static QByteArray keyOf(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.read(32000), QCryptographicHash::Md5).toHex().toUpper();
  }
  static int threads(qint64 pid) {
    return int(QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
  }
  // What the player did, for a failure's message.
  std::string logTail() const { return sessionLogLines(log).mid(std::max<qsizetype>(0, sessionLogLines(log).size() - 80)).join(u'\n').toStdString(); }
  QString playing() const { return mpvProperty(ipc, QStringLiteral("filename")).toString(); }
  // The line of the session log that says the player began opening `path`; -1 until it did.
  int opened(const QString &path, int ms) { return waitForLogLine(log, QStringLiteral("+TPlayer.PlayFile(") + path + u')', 0, ms); }

  // A private session bus for MPRIS.
  void useOwnBus() {
    QProcess *bus = peer(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                         QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus->waitForReadyRead(10000)) << "no private session bus";
    savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    ownBus = QString::fromLocal8Bit(bus->readLine().trimmed());
    qputenv("DBUS_SESSION_BUS_ADDRESS", ownBus.toLocal8Bit());
  }
  // Calls `member` of the player's MPRIS object ("Player" interface, or Properties.Get of `property`);
  // the time its answer took in ms, -1 when none came within `ms`.
  qint64 mprisCall(const QString &member, const QString &property = QString(), int ms = 30000) {
    // Named after the bus: a connection left to an earlier case's bus is not taken again.
    const QString address = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("late-test ") + address);
    QDBusMessage call = property.isEmpty()
                            ? QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.qx"),
                                                             QStringLiteral("/org/mpris/MediaPlayer2"),
                                                             QStringLiteral("org.mpris.MediaPlayer2.Player"), member)
                            : QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.qx"),
                                                             QStringLiteral("/org/mpris/MediaPlayer2"),
                                                             QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    if (!property.isEmpty()) call << QStringLiteral("org.mpris.MediaPlayer2.Player") << property;
    QElapsedTimer t;
    t.start();
    const QDBusMessage answer = bus.call(call, QDBus::Block, ms);
    return answer.type() == QDBusMessage::ReplyMessage ? t.elapsed() : -1;
  }

  // MPRIS's PlaybackStatus; empty when no answer came.
  QString mprisStatus() {
    const QString address = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("late-test ") + address);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.qx"), QStringLiteral("/org/mpris/MediaPlayer2"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
    const QDBusMessage answer = bus.call(call, QDBus::Block, 10000);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return QString();
    return answer.arguments().first().value<QDBusVariant>().variant().toString();
  }

  QString dir;
  QByteArray savedBus;
  QString ownBus;
};

// The file's key is read from the slow share after play began. Meanwhile the user seeks and
// chooses the second sound track: once the key is known, the file's kept position and sound track
// do not undo that; its kept sound delay, which the user left alone, is filled in.
TEST_F(LateResults, AKeyThatComesLateLeavesTheUsersSeekAndTrackStanding) {
  prepareSettings([](CXMLPrefs &prefs) { prefs.SetInteger(QStringLiteral("Media.MinMediaDur"), 10); });
  if (HasFatalFailure()) return;
  const QString clip = twoTrackClip(QStringLiteral("clip.mkv"), 60);
  ASSERT_FALSE(clip.isEmpty());
  const QString film = dir + QStringLiteral("/slowread1.mkv");
  ASSERT_TRUE(QFile::rename(clip, film));
  qxtest::writeFile(dataFile(QStringLiteral("ms.xml")), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<MEDIASETTINGS app=\"Velvane\"><MEDIA id=\"" +
                                                            keyOf(film) + "\" PlayPos=\"40000\" SoundStream=\"0\" SoundDelay=\"110\"/></MEDIASETTINGS>");
  startOnShare({film});
  const quint64 w = findWindow(QStringLiteral("slowread1.mkv"), 60000);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc)) << "the film does not play";
  const QString known = QStringLiteral("is known now: its own settings apply");
  key(w, QStringLiteral("slash"));  // the next sound track
  ASSERT_TRUE(waitForEngine(ipc, QStringLiteral("aid"), [](const QJsonValue &v) { return v.toInt() == 2; }, 10000))
      << "the second sound track was not chosen";
  key(w, QStringLiteral("Right"));  // a seek forward by the seek step
  ASSERT_TRUE(waitForSeekEnd(ipc));
  ASSERT_TRUE(sessionLogLines(log).filter(known).isEmpty()) << "the key came before the user's steps: nothing to see";
  ASSERT_GE(waitForLogLine(log, known, 0, 30000), 0) << "the key never came";
  ASSERT_GE(waitForLogLine(log, QStringLiteral("-TPlayer.ApplyMediaSettings"), 0, 10000), 0);
  ASSERT_TRUE(waitForSeekEnd(ipc));
  const double at = mpvProperty(ipc, QStringLiteral("time-pos")).toDouble(-1);
  EXPECT_GE(at, 0);
  EXPECT_LT(at, 35) << "the kept position undid the user's seek";
  EXPECT_EQ(mpvProperty(ipc, QStringLiteral("aid")).toInt(), 2) << "the kept sound track undid the user's choice";
  EXPECT_TRUE(waitForEngine(ipc, QStringLiteral("audio-delay"), [](const QJsonValue &v) { return std::lround(v.toDouble() * 1000) == 110; }, 10000))
      << "the kept sound delay was not filled in: " << mpvProperty(ipc, QStringLiteral("audio-delay")).toDouble();
}

// The film is on a share whose closes take 3 s, so its key is known only after play began, and
// the user touches nothing: the kept position applies (the start's own play is no move of the
// user's).
TEST_F(LateResults, AKeyThatComesLateResumesTheKeptPositionWhenTheUserDidNothing) {
  prepareSettings([](CXMLPrefs &prefs) { prefs.SetInteger(QStringLiteral("Media.MinMediaDur"), 10); });
  if (HasFatalFailure()) return;
  const QString clip = twoTrackClip(QStringLiteral("clip.mkv"), 60);
  ASSERT_FALSE(clip.isEmpty());
  const QString film = dir + QStringLiteral("/slowclose1.mkv");
  ASSERT_TRUE(QFile::rename(clip, film));
  qxtest::writeFile(dataFile(QStringLiteral("ms.xml")), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<MEDIASETTINGS app=\"Velvane\"><MEDIA id=\"" +
                                                            keyOf(film) + "\" PlayPos=\"40000\"/></MEDIASETTINGS>");
  startOnShare({film});
  ASSERT_NE(findWindow(QStringLiteral("slowclose1.mkv"), 60000), 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc)) << "the film does not play";
  const QString known = QStringLiteral("is known now: its own settings apply");
  ASSERT_TRUE(sessionLogLines(log).filter(known).isEmpty()) << "the key came before play began: nothing to see";
  const int line = waitForLogLine(log, known, 0, 30000);
  ASSERT_GE(line, 0) << "the key never came";
  ASSERT_GE(waitForLogLine(log, QStringLiteral("-TPlayer.ApplyMediaSettings"), line, 10000), 0) << logTail();
  EXPECT_TRUE(waitForEngine(ipc, QStringLiteral("time-pos"), [](const QJsonValue &v) { return v.toDouble() >= 39; }, 10000))
      << "the kept position was not applied: " << mpvProperty(ipc, QStringLiteral("time-pos")).toDouble() << "\n" << logTail();
  EXPECT_TRUE(sessionLogLines(log).filter(QStringLiteral("The position was moved since the open")).isEmpty()) << logTail();
}

// A change of file on a busy machine: the window gets a small share of the processors and is
// behind its input (MPRIS calls every 5 ms), and the engine's core takes nothing for 1.5 s from
// the player's first pause write after the open (BusyCore.cpp). Space right after the new file
// began pauses it, and the pause stands: the engine is paused and MPRIS says so.
TEST_F(LateResults, APauseRightAfterAHandOffStandsWhileTheWindowIsBehindItsInput) {
  useOwnBus();
  if (HasFatalFailure()) return;
  const QString a = patternClip(QStringLiteral("a.mkv"), 30), b = patternClip(QStringLiteral("b.mkv"), 30);
  ASSERT_FALSE(a.isEmpty() || b.isEmpty());
  const QString arm = dir + QStringLiteral("/busy");
  useEngineSocket();
  log = enableSessionLog(xdg);
  qputenv("BUSY_CORE_ARM", arm.toLocal8Bit());
  qputenv("LD_PRELOAD", QByteArrayLiteral(BUSY_CORE_FILE));
  start({a});
  qunsetenv("LD_PRELOAD");
  qunsetenv("BUSY_CORE_ARM");
  const quint64 w = findWindow(QStringLiteral("a.mkv"), 60000);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc)) << "the first file does not play";
  ASSERT_GE(mprisCall(QString(), QStringLiteral("PlaybackStatus")), 0) << "no MPRIS";
  // MPRIS calls every 5 ms, not waited for: each costs the window its reads of the engine.
  std::atomic<bool> flooding{true};
  const QString address = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
  std::thread flood([&] {
    {
      QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("late-test flood"));
      QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.qx"), QStringLiteral("/org/mpris/MediaPlayer2"),
                                                        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
      get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("Position");
      while (flooding) {
        bus.send(get);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("late-test flood"));
  });
  qxtest::writeFile(arm, "");
  const int from = sessionLogLines(log).size();
  start({b});  // the hand-off
  const int opened = waitForLogLine(log, QStringLiteral("+TPlayer.PlayFile(") + b + u')', from, 30000);
  const int done = opened < 0 ? -1 : waitForLogLine(log, QStringLiteral("-TPlayer.PlayFile"), opened, 30000);
  if (done >= 0) key(w, QStringLiteral("space"));
  // The key is taken once the window has worked through the calls before it.
  const bool taken = done >= 0 && xping::answersWhile(w, [] { return true; }, 30000);
  flooding = false;
  flood.join();
  QFile::remove(arm);
  ASSERT_GE(done, 0) << "the second file did not open\n" << logTail();
  ASSERT_TRUE(taken) << "the window does not answer";
  EXPECT_FALSE(sessionLogLines(log).filter(QStringLiteral("The window is behind its input")).isEmpty()) << "the window kept up: nothing to see";
  EXPECT_TRUE(waitForEngine(ipc, QStringLiteral("filename"), [](const QJsonValue &v) { return v.toString() == QStringLiteral("b.mkv"); }, 10000));
  EXPECT_TRUE(waitForPaused(ipc, true, 15000)) << "the pause did not stand\n" << logTail();
  QString status;
  EXPECT_TRUE(waitFor([&] { return (status = mprisStatus()) == QStringLiteral("Paused"); }, 10000))
      << "MPRIS says " << status.toStdString() << " of a paused file";
}

// 25 files of a share that stopped answering, stepped through with Page Down as each begins to
// open: reads held by them hold no more threads once the readers (and the engines) are all held,
// so from the 10th file to the last the player's threads grow by 4 at most, and the window answers.
TEST_F(LateResults, DeadFilesHoldABoundedNumberOfThreads) {
  QStringList dead;
  for (int i = 1; i <= 25; ++i) dead << dir + QStringLiteral("/dead%1.mkv").arg(i, 2, 10, QLatin1Char('0'));
  const quint64 w = startOnKeptList(dead);
  ASSERT_NE(w, 0u);
  QProcess *p = procs.last();
  const auto opens = [&] { return sessionLogLines(log).filter(QStringLiteral("+TPlayer.PlayFile(")); };
  ASSERT_TRUE(waitFor([&] { return !opens().isEmpty(); }, 30000)) << "the first dead file was never opened\n" << logTail();
  int atTenth = -1;
  while (!opens().last().contains(dead.last())) {
    const qsizetype before = opens().size();
    key(w, QStringLiteral("Next"));
    ASSERT_TRUE(waitFor([&] { return opens().size() > before; }, 30000)) << "Page Down opened nothing\n" << logTail();
    if (atTenth < 0 && opens().last() >= QStringLiteral("+TPlayer.PlayFile(") + dead[9]) atTenth = threads(p->processId());
  }
  EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 2000)) << "the window does not answer";
  const int atLast = threads(p->processId());
  EXPECT_LE(atLast - atTenth, 4) << "threads: " << atTenth << " at the 10th file, " << atLast << " at the 25th\n"
                                 << threadStacks(p->processId()).toStdString();
}

// A film on the dead share with its subtitle file beside it: the display names the file that does
// not answer, and a local file handed over then plays within 3 s.
TEST_F(LateResults, ALocalFilePlaysAtOnceAfterADeadFilmWithItsSubtitle) {
  const QString local = patternClip(QStringLiteral("local.mkv"), 30);
  ASSERT_FALSE(local.isEmpty());
  const QString film = dir + QStringLiteral("/deadfilm.mkv");
  ASSERT_TRUE(QFile::copy(local, film));
  qxtest::writeFile(dir + QStringLiteral("/deadfilm.srt"), "1\r\n00:00:01,000 --> 00:00:05,000\r\nHello\r\n\r\n");
  // A local entry after it: the list does not end at the dead film (at its end the list looks
  // through the film's folder for new files).
  const QString after = qxtest::freshDir(QStringLiteral("local")) + QStringLiteral("/after.mkv");
  ASSERT_TRUE(QFile::copy(local, after));
  const quint64 w = startOnKeptList({film, after});
  ASSERT_NE(w, 0u);
  ASSERT_GE(opened(film, 60000), 0);
  EXPECT_GE(waitForLogLine(log, QStringLiteral("OSD: The file does not answer: deadfilm.mkv"), 0, 30000), 0)
      << "the display did not say which file does not answer\n" << logTail();
  ASSERT_TRUE(waitFor([&] { return playing() == QStringLiteral("after.mkv"); }, 30000)) << "the list did not go on\n" << logTail();
  const qint64 first = procs.last()->processId();
  const bool answering = xping::answersWhile(w, [] { return true; }, 2000);
  EXPECT_TRUE(answering) << threadStacks(first).toStdString();
  QElapsedTimer handed;
  handed.start();
  QProcess *second = start({local});
  ASSERT_TRUE(waitFor([&] { return playing() == QStringLiteral("local.mkv"); }, 30000)) << "the local file never played";
  EXPECT_LT(handed.elapsed(), 3000) << "the local file played " << handed.elapsed() << " ms after it was handed over";
  EXPECT_TRUE(second->waitForFinished(10000)) << logTail();
}

// MPRIS while the list steps onto files of the dead share (g1, dead, dead, g2 with g1 playing):
// each Next and a property read answer within 0.5 s, and g2 plays in the end.
TEST_F(LateResults, MprisAnswersWhileTheListStepsOntoDeadFiles) {
  useOwnBus();
  if (HasFatalFailure()) return;
  const QString g1 = dir + QStringLiteral("/g1.mkv"), g2 = dir + QStringLiteral("/g2.mkv");
  ASSERT_TRUE(QFile::copy(patternClip(QStringLiteral("g.mkv"), 30), g1));
  ASSERT_TRUE(QFile::copy(g1, g2));
  ASSERT_NE(startOnKeptList({g1, dir + QStringLiteral("/dead1.mkv"), dir + QStringLiteral("/dead2.mkv"), g2}), 0u);
  ASSERT_TRUE(waitFor([&] { return playing() == QStringLiteral("g1.mkv"); }, 60000)) << "g1 does not play";
  // Its open has ended (Next is not taken while a file opens).
  ASSERT_GE(waitForLogLine(log, QStringLiteral("-TPlayer.PlayFile: PostponedPlay"), 0, 30000), 0) << logTail();
  ASSERT_TRUE(waitFor([&] { return mprisCall(QString(), QStringLiteral("PlaybackStatus")) >= 0; }, 20000))
      << "no MPRIS service";
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    const qint64 next = mprisCall(QStringLiteral("Next"));
    EXPECT_GE(next, 0) << "Next was not answered";
    EXPECT_LT(next, 500) << "Next answered after " << next << " ms";
    const qint64 read = mprisCall(QString(), QStringLiteral("PlaybackStatus"));
    EXPECT_GE(read, 0);
    EXPECT_LT(read, 500) << "a property read answered after " << read << " ms";
    if (step == 1) ASSERT_GE(opened(dir + QStringLiteral("/dead1.mkv"), 10000), 0);
  }
  EXPECT_TRUE(waitFor([&] { return playing() == QStringLiteral("g2.mkv"); }, 30000)) << "g2 never played\n" << logTail();
}

// MPRIS and the window in a folder of five files of the dead share, the folder given on the
// command line or added (as "/ADD" does) while a local file of it plays: Next steps onto each
// dead file in turn, past the last one (where the list looks through the folder for new files),
// and Previous back past the first; each call and a read of PlaybackStatus, Metadata and
// Position answer within 0.5 s, also while an open waits on its file, and the window answers.
// A local file handed over then plays.
struct DeadFolderCase {
  const char *name;
  bool localFirst;  // g1.mkv, a local file of the folder, plays first; the folder is added then
};
void PrintTo(const DeadFolderCase &c, std::ostream *out) { *out << c.name; }

class DeadFolder : public LateResults, public ::testing::WithParamInterface<DeadFolderCase> {
 protected:
  // Calls `member` (a Player method, or "" for reads of the three properties) and expects
  // each answer within 0.5 s; false when one did not come at all.
  bool answersAtOnce(const QString &member, const std::string &when) {
    QStringList calls;
    if (!member.isEmpty()) calls << member;
    else calls << QString() << QString() << QString();
    const QStringList properties{QStringLiteral("PlaybackStatus"), QStringLiteral("Metadata"), QStringLiteral("Position")};
    for (int i = 0; i < calls.size(); ++i) {
      const QString property = member.isEmpty() ? properties[i] : QString();
      const qint64 ms = mprisCall(calls[i], property, 5000);
      const std::string what = (member.isEmpty() ? property : member).toStdString() + " " + when;
      EXPECT_GE(ms, 0) << what << " was not answered within 5 s\n" << logTail() << threadStacks(player->processId()).toStdString();
      if (ms < 0) return false;
      EXPECT_LT(ms, 500) << what << " answered after " << ms << " ms";
    }
    return true;
  }
  QProcess *player = nullptr;
};

TEST_P(DeadFolder, MprisAndTheWindowAnswerWhileTheListStepsThroughIt) {
  useOwnBus();
  if (HasFatalFailure()) return;
  const QString local = patternClip(QStringLiteral("local.mkv"), 30);
  ASSERT_FALSE(local.isEmpty());
  QStringList dead;
  for (int i = 1; i <= 5; ++i) {
    dead << dir + QStringLiteral("/dead%1.mkv").arg(i);
    ASSERT_TRUE(QFile::copy(local, dead.last()));
  }
  quint64 w = 0;
  if (GetParam().localFirst) {
    const QString g1 = dir + QStringLiteral("/g1.mkv");
    ASSERT_TRUE(QFile::copy(local, g1));
    w = startOnKeptList({g1});
    ASSERT_NE(w, 0u);
    player = procs.last();
    ASSERT_TRUE(waitFor([&] { return playing() == QStringLiteral("g1.mkv"); }, 60000)) << "g1 does not play";
    // Its open has ended (Next is not taken while a file opens).
    ASSERT_GE(waitForLogLine(log, QStringLiteral("-TPlayer.PlayFile: PostponedPlay"), 0, 30000), 0) << logTail();
    QProcess *adding = start({dir, QStringLiteral("/ADD")});
    ASSERT_GE(waitForLogLine(log, QStringLiteral("Folder walked: %1 (6 files in 1 folders)").arg(dir), 0, 30000), 0) << logTail();
    EXPECT_TRUE(adding->waitForFinished(10000));
  } else {
    startOnShare({dir});
    w = findWindow(QStringLiteral("Velvane"), 60000);
    ASSERT_NE(w, 0u) << "the window never showed\n" << logTail();
    player = procs.last();
  }
  ASSERT_TRUE(waitFor([&] { return mprisCall(QString(), QStringLiteral("PlaybackStatus"), 2000) >= 0; }, 20000))
      << "no MPRIS service\n" << logTail() << threadStacks(player->processId()).toStdString();
  // Onto the dead files and past the last (the list steps on by itself too): after each Next
  // the reads answer while an open waits on its file, until that open ends.
  const auto ended = [&] { return sessionLogLines(log).filter(QStringLiteral("-TPlayer.PlayFile")).size(); };
  QElapsedTimer stepping;
  stepping.start();
  for (int step = 0;; ++step) {
    ASSERT_LT(stepping.elapsed(), 120000) << "the list did not reach the last dead file\n" << logTail();
    const std::string when = "at step " + std::to_string(step);
    const int lastOpen = opened(dead.last(), 0);
    const bool pastLast = lastOpen >= 0 && waitForLogLine(log, QStringLiteral("-TPlayer.PlayFile"), lastOpen, 0) >= 0;
    const qsizetype ends = ended();
    if (step > 0 || GetParam().localFirst) ASSERT_TRUE(answersAtOnce(QStringLiteral("Next"), when));
    EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 2000)) << "the window does not answer " << when;
    if (pastLast) break;
    QElapsedTimer open;
    open.start();
    while (ended() == ends && open.elapsed() < 30000) ASSERT_TRUE(answersAtOnce(QString(), when + " while an open waits"));
  }
  ASSERT_TRUE(answersAtOnce(QString(), "past the last"));
  for (int step = 0; step <= dead.size(); ++step) {
    ASSERT_TRUE(answersAtOnce(QStringLiteral("Previous"), "back " + std::to_string(step)));
    ASSERT_TRUE(answersAtOnce(QString(), "back " + std::to_string(step)));
  }
  for (const char *member : {"PlayPause", "Stop", "Next", "PlayPause", "Stop"}) {
    ASSERT_TRUE(answersAtOnce(QString::fromLatin1(member), member));
    ASSERT_TRUE(answersAtOnce(QString(), std::string("after ") + member));
  }
  EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 2000)) << "the window does not answer";
  QProcess *handing = start({local});
  EXPECT_TRUE(waitFor([&] { return playing() == QStringLiteral("local.mkv"); }, 30000)) << "the local file never played\n" << logTail();
  EXPECT_TRUE(handing->waitForFinished(10000));
  EXPECT_EQ(waitForLogLine(log, QStringLiteral("OSD: The file does not answer: local.mkv"), 0, 0), -1)
      << "the local file was said not to answer";
}

INSTANTIATE_TEST_SUITE_P(  // no prefix: the names stay "DeadFolder.*", as the file's filter has them
    , DeadFolder, ::testing::Values(DeadFolderCase{"GivenAtStart", false}, DeadFolderCase{"AddedWhileALocalFilePlays", true}),
    [](const ::testing::TestParamInfo<DeadFolderCase> &info) { return std::string(info.param.name); });

// A folder of the dead share itself, given on the command line or handed over while a local
// file plays (as opening it from a file manager does): the window shows and answers, MPRIS
// answers within 0.5 s, and the display says the folder does not answer; a local file handed
// over then plays.
class DeadShareFolder : public LateResults, public ::testing::WithParamInterface<bool> {};

TEST_P(DeadShareFolder, LeavesMprisAndTheWindowAnswering) {
  const bool handedOver = GetParam();
  useOwnBus();
  if (HasFatalFailure()) return;
  const QString local = patternClip(QStringLiteral("local.mkv"), 30);
  ASSERT_FALSE(local.isEmpty());
  const QString share = qxtest::freshDir(QStringLiteral("deadshare"));
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(QFile::copy(local, share + QStringLiteral("/dead%1.mkv").arg(i)));
  quint64 w = 0;
  if (handedOver) {
    const QString g1 = dir + QStringLiteral("/g1.mkv");
    ASSERT_TRUE(QFile::copy(local, g1));
    w = startOnKeptList({g1});
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(waitFor([&] { return playing() == QStringLiteral("g1.mkv"); }, 60000)) << "g1 does not play";
    start({share});
  } else {
    startOnShare({share});
    w = findWindow(QStringLiteral("Velvane"), 60000);
    ASSERT_NE(w, 0u) << "the window never showed\n" << logTail();
  }
  QProcess *player = procs.first();
  EXPECT_GE(waitForLogLine(log, QStringLiteral("OSD: The file does not answer: ") + QFileInfo(share).fileName(), 0, 30000), 0)
      << "the display did not say that the folder does not answer\n" << logTail();
  ASSERT_TRUE(waitFor([&] { return mprisCall(QString(), QStringLiteral("PlaybackStatus"), 2000) >= 0; }, 20000))
      << "no MPRIS service\n" << logTail() << threadStacks(player->processId()).toStdString();
  for (const char *member : {"", "Next", "", "Previous", "", "PlayPause", "", "Stop", ""}) {
    const qint64 ms = mprisCall(QString::fromLatin1(member), *member ? QString() : QStringLiteral("Metadata"), 5000);
    EXPECT_GE(ms, 0) << member << " was not answered\n" << logTail() << threadStacks(player->processId()).toStdString();
    if (ms < 0) return;
    EXPECT_LT(ms, 500) << member << " answered after " << ms << " ms";
  }
  EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 2000)) << "the window does not answer";
  start({local});
  EXPECT_TRUE(waitFor([&] { return playing() == QStringLiteral("local.mkv"); }, 30000)) << "the local file never played\n" << logTail();
}

INSTANTIATE_TEST_SUITE_P(  // no prefix: the names stay "DeadShareFolder.*", as the file's filter has them
    , DeadShareFolder, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool> &info) { return std::string(info.param ? "HandedOver" : "GivenAtStart"); });

}  // namespace
