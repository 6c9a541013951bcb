// The player's MPRIS object on a private session bus, driven as desktop tools drive it: a Seek
// by the largest offsets goes to the next entry (past the end) or to the start (before it), and
// a player stopped with entries in its list says it can play and go on, announces that with
// PropertiesChanged, and playerctl's play and next then act. Each entry played has a track id
// of its own, and SetPosition acts only for the current one, within its length; OpenUri (what
// `playerctl open` calls) plays a local file as a hand-off of it does and leaves other schemes
// alone.
#include "XProgram.h"

#include <QRegularExpression>
#include <QUrl>

#include <cstdlib>
#include <utility>

using namespace xprogram;

namespace {

class Mpris : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    QProcess *bus = peer(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                         QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus->waitForReadyRead(10000)) << "no private session bus";
    savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->readLine().trimmed());
    useEngineSocket();
    const QString dir = qxtest::freshDir(QStringLiteral("mpris"));
    for (const char *name : {"first.mp4", "second.mp4"}) {
      files << dir + QLatin1Char('/') + QLatin1String(name);
      ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), files.last()));
    }
  }
  void TearDown() override {
    ProgramTest::TearDown();
    qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
  }
  // A call on the player's MPRIS object, as dbus-send prints its answer.
  static QString call(const QStringList &args) {
    return run(QStringLiteral("dbus-send"), QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                        QStringLiteral("--dest=org.mpris.MediaPlayer2.qx"),
                                                        QStringLiteral("/org/mpris/MediaPlayer2")} +
                                                args);
  }
  static QString property(const QString &name) {
    return call({QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("string:org.mpris.MediaPlayer2.Player"),
                 QStringLiteral("string:") + name});
  }
  static bool waitForStatus(const QString &status) {
    return waitFor([&] { return property(QStringLiteral("PlaybackStatus")).contains(QLatin1Char('"') + status + QLatin1Char('"')); },
                   20000);
  }
  // Starts the player on both files; the window, playing the first.
  quint64 startPlaying() {
    start(files);
    const quint64 w = findWindow(QStringLiteral("first.mp4"));
    if (w != 0 && !waitForStatus(QStringLiteral("Playing"))) return 0;
    return w;
  }

  // The track id the player publishes now.
  static QString trackId() {
    static const QRegularExpression id(QStringLiteral("\"mpris:trackid\"\\s+variant\\s+object path \"([^\"]*)\""));
    return id.match(property(QStringLiteral("Metadata"))).captured(1);
  }
  // The position MPRIS publishes, in microseconds; -1 when unanswered.
  static qlonglong position() {
    static const QRegularExpression value(QStringLiteral("int64 (-?\\d+)"));
    const QRegularExpressionMatch m = value.match(property(QStringLiteral("Position")));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
  }
  static void setPosition(const QString &track, qlonglong us) {
    call({QStringLiteral("org.mpris.MediaPlayer2.Player.SetPosition"), QStringLiteral("objpath:") + track,
          QStringLiteral("int64:") + QString::number(us)});
  }
  static std::pair<int, QString> playerctl(const QStringList &args) {
    QProcess pc;
    pc.setProcessChannelMode(QProcess::MergedChannels);
    pc.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=qx")} + args);
    pc.waitForFinished(15000);
    return {pc.exitCode(), QString::fromUtf8(pc.readAll())};
  }

  QByteArray savedBus;
  QStringList files;
};

TEST_F(Mpris, EachEntryHasItsTrackIdAndSetPositionActsOnlyForTheCurrentOne) {
  const QString noTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
  const quint64 w = startPlaying();
  ASSERT_NE(w, 0u);
  const QString first = trackId();
  EXPECT_TRUE(first.startsWith(QLatin1Char('/')) && first != noTrack) << first.toStdString();
  call({QStringLiteral("org.mpris.MediaPlayer2.Player.Next")});
  ASSERT_TRUE(waitForTitle(w, QStringLiteral("[2/2] second.mp4"), 20000).contains(QStringLiteral("[2/2] second.mp4")));
  QString second;
  EXPECT_TRUE(waitFor([&] { return (second = trackId()) != first; }, 10000)) << "both entries are " << first.toStdString();
  EXPECT_NE(second, noTrack);
  ASSERT_TRUE(waitForPosition(ipc, 2.0)) << "the second file does not play on";
  EXPECT_EQ(trackId(), second) << "the track id changed while the entry played";

  // Paused, the position holds still. Each call is answered once the player acted on it; the
  // position it publishes then shows any seek at once (a seek under way reads as its target).
  // The clip lasts 30 s.
  call({QStringLiteral("org.mpris.MediaPlayer2.Player.Pause")});
  ASSERT_TRUE(waitForPauseTaken(ipc));
  ASSERT_TRUE(waitForStatus(QStringLiteral("Paused")));
  const qlonglong paused = position();
  ASSERT_GE(paused, 1500000);
  const struct {
    const char *what;
    QString track;
    qlonglong us;
  } ignored[] = {
      {"no track", noTrack, 20000000},
      {"the previous entry's id", first, 20000000},
      {"beyond the length", second, 31000000},
      {"a negative position", second, -5000000},
  };
  for (const auto &c : ignored) {
    setPosition(c.track, c.us);
    const qlonglong at = position();
    EXPECT_LT(std::abs(at - paused), 100000) << c.what << ": the position went from " << paused << " to " << at << " us";
  }
  setPosition(second, 20000000);
  EXPECT_GE(position(), 19500000) << "SetPosition with the current id did not move the position";
  EXPECT_TRUE(waitForPosition(ipc, 19.5)) << "the engine did not go to 20 s";
}

TEST_F(Mpris, OpenUriPlaysALocalFileAndLeavesOtherSchemesAlone) {
  requireTools({"playerctl"});
  if (IsSkipped()) return;
  QString log;
  quint64 w = 0;
  startResponsive(&log, &w);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(waitForStatus(QStringLiteral("Stopped")));
  // A name that needs percent-encoding in its URI.
  const QString spaced = qxtest::freshDir(QStringLiteral("uri")) + QStringLiteral("/first film #1.mp4");
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), spaced));

  const auto web = playerctl({QStringLiteral("open"), QStringLiteral("http://127.0.0.1:9/stream.mp4")});
  EXPECT_EQ(web.first, 0) << web.second.toStdString();
  const QString uri = QUrl::fromLocalFile(spaced).toString(QUrl::FullyEncoded);
  ASSERT_TRUE(uri.contains(QStringLiteral("%20")) && uri.contains(QStringLiteral("%23"))) << uri.toStdString();
  const auto local = playerctl({QStringLiteral("open"), uri});
  EXPECT_EQ(local.first, 0) << local.second.toStdString();
  const QString title = waitForTitle(w, QStringLiteral("first film #1.mp4"), 20000);
  EXPECT_TRUE(title.contains(QStringLiteral("first film #1.mp4"))) << title.toStdString();
  EXPECT_TRUE(waitForStatus(QStringLiteral("Playing")));
  // The file came the way a hand-off does; the web address, asked first, came no way at all.
  ASSERT_GE(waitForLogLine(log, QStringLiteral("Core.PlayParam(")), 0);
  const QStringList handed = sessionLogLines(log).filter(QStringLiteral("Core.PlayParam("));
  ASSERT_EQ(handed.size(), 1) << handed.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(handed.first().contains(spaced)) << handed.first().toStdString();
  key(w, QStringLiteral("Escape"));
}

TEST_F(Mpris, SeekByTheLargestOffsetsGoesToTheNextEntryOrToTheStart) {
  const quint64 w = startPlaying();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPosition(ipc, 2.0)) << "the first file does not play on";
  // Before the start: the position goes to 0 (the first entry stays).
  call({QStringLiteral("org.mpris.MediaPlayer2.Player.Seek"), QStringLiteral("int64:-9223372036854775808")});
  EXPECT_TRUE(waitForEngine(ipc, QStringLiteral("time-pos"), [](const QJsonValue &v) { return v.isDouble() && v.toDouble() < 1.5; }))
      << "no seek to the start";
  EXPECT_TRUE(windowTitle(w).contains(QStringLiteral("[1/2] first.mp4"))) << windowTitle(w).toStdString();
  // Past the end: the next entry plays.
  call({QStringLiteral("org.mpris.MediaPlayer2.Player.Seek"), QStringLiteral("int64:9223372036854775807")});
  const QString title = waitForTitle(w, QStringLiteral("[2/2] second.mp4"), 20000);
  EXPECT_TRUE(title.contains(QStringLiteral("[2/2] second.mp4"))) << title.toStdString();
}

TEST_F(Mpris, StoppedWithEntriesCanPlayAndGoNextAndPlayerctlActs) {
  requireTools({"playerctl", "dbus-monitor"});
  if (IsSkipped()) return;
  // An idle player with an empty list offers neither.
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForStatus(QStringLiteral("Stopped")));
  ASSERT_TRUE(property(QStringLiteral("CanPlay")).contains(QStringLiteral("boolean false")));
  // The announcements of the player's state from here on; dbus-monitor prints its own name's
  // loss once it has become a monitor.
  QProcess *monitor = peer(QStringLiteral("dbus-monitor"),
                           {QStringLiteral("--session"), QStringLiteral("type='signal',member='PropertiesChanged'")});
  QByteArray announced;
  const auto read = [&] {
    monitor->waitForReadyRead(100);
    announced += monitor->readAll();
  };
  ASSERT_TRUE(waitFor([&] {
    read();
    return announced.contains("member=NameLost");
  }, 10000)) << "dbus-monitor does not monitor: " << announced.constData();

  // A second start adds both files without playing them: stopped with entries.
  QProcess *adding = start(QStringList{QStringLiteral("/ADD")} + files);
  ASSERT_TRUE(adding->waitForFinished(30000));
  EXPECT_EQ(adding->exitCode(), 0);
  for (const char *name : {"CanPlay", "CanGoNext"}) {
    EXPECT_TRUE(waitFor([&] { return property(QLatin1String(name)).contains(QStringLiteral("boolean true")); }, 10000))
        << name << ": " << property(QLatin1String(name)).toStdString();
    // Its last announcement holds the value it has now.
    const QByteArray quoted = QByteArray("\"") + name + '"';
    EXPECT_TRUE(waitFor([&] {
      read();
      const qsizetype at = announced.lastIndexOf(quoted);
      const qsizetype value = at < 0 ? -1 : announced.indexOf("boolean", at);
      return value > 0 && announced.mid(value, 12) == "boolean true";
    }, 10000)) << name << " was not announced as true";
  }
  EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).count(QStringLiteral("\"Stopped\"")), 1);

  // playerctl plays the stopped player, and goes on to the next entry from a stop.
  const auto played = playerctl({QStringLiteral("play")});
  EXPECT_EQ(played.first, 0) << played.second.toStdString();
  EXPECT_TRUE(waitForStatus(QStringLiteral("Playing")));
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[1/2] first.mp4"), 20000).contains(QStringLiteral("[1/2] first.mp4")));
  call({QStringLiteral("org.mpris.MediaPlayer2.Player.Stop")});
  ASSERT_TRUE(waitForStatus(QStringLiteral("Stopped")));
  ASSERT_TRUE(waitFor([&] { return property(QStringLiteral("CanGoNext")).contains(QStringLiteral("boolean true")); }, 10000));
  const auto next = playerctl({QStringLiteral("next")});
  EXPECT_EQ(next.first, 0) << next.second.toStdString();
  const QString title = waitForTitle(w, QStringLiteral("[2/2] second.mp4"), 20000);
  EXPECT_TRUE(title.contains(QStringLiteral("[2/2] second.mp4"))) << title.toStdString();
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

}  // namespace
