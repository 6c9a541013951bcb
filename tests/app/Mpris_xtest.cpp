// The player's MPRIS object on a private session bus, driven as desktop tools drive it: a Seek
// by the largest offsets goes to the next entry (past the end) or to the start (before it), and
// a player stopped with entries in its list says it can play and go on, announces that with
// PropertiesChanged, and playerctl's play and next then act.
#include "XProgram.h"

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

  QByteArray savedBus;
  QStringList files;
};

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
  const auto playerctl = [](const QString &command) {
    QProcess pc;
    pc.setProcessChannelMode(QProcess::MergedChannels);
    pc.start(QStringLiteral("playerctl"), {QStringLiteral("--player=qx"), command});
    pc.waitForFinished(15000);
    return std::make_pair(pc.exitCode(), QString::fromUtf8(pc.readAll()));
  };
  const auto played = playerctl(QStringLiteral("play"));
  EXPECT_EQ(played.first, 0) << played.second.toStdString();
  EXPECT_TRUE(waitForStatus(QStringLiteral("Playing")));
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[1/2] first.mp4"), 20000).contains(QStringLiteral("[1/2] first.mp4")));
  call({QStringLiteral("org.mpris.MediaPlayer2.Player.Stop")});
  ASSERT_TRUE(waitForStatus(QStringLiteral("Stopped")));
  ASSERT_TRUE(waitFor([&] { return property(QStringLiteral("CanGoNext")).contains(QStringLiteral("boolean true")); }, 10000));
  const auto next = playerctl(QStringLiteral("next"));
  EXPECT_EQ(next.first, 0) << next.second.toStdString();
  const QString title = waitForTitle(w, QStringLiteral("[2/2] second.mp4"), 20000);
  EXPECT_TRUE(title.contains(QStringLiteral("[2/2] second.mp4"))) << title.toStdString();
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

}  // namespace
