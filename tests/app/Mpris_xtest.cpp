// The player's MPRIS object on a private session bus, driven as desktop tools drive it: a Seek
// by the largest offsets goes to the next entry (past the end) or to the start (before it), and
// a player stopped with entries in its list says it can play and go on, announces that with
// PropertiesChanged, and playerctl's play and next then act. Each entry played has a track id
// of its own, and SetPosition acts only for the current one, within its length; OpenUri (what
// `playerctl open` calls) plays a local file as a hand-off of it does and leaves other schemes
// alone, and refuses at once a URI longer than any path. A pause or play over MPRIS is announced
// before the call returns; the metadata holds the file's percent-encoded URI and its length.
#include "XProgram.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <cstdlib>
#include <functional>
#include <tuple>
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
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test"));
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

  // dbus-monitor printing the session bus's messages that match `rules`, once it monitors.
  QProcess *monitor(const QStringList &rules) {
    QProcess *m = peer(QStringLiteral("dbus-monitor"), QStringList{QStringLiteral("--session")} + rules);
    const bool ready = waitFor([&] {
      m->waitForReadyRead(100);
      return m->peek(1 << 20).contains("member=NameLost");
    }, 10000);
    return ready ? m : nullptr;
  }
  // What `m` printed until `done` holds for it (at most `ms`); all of it.
  static QByteArray monitored(QProcess *m, const std::function<bool(const QByteArray &)> &done, int ms = 10000) {
    QByteArray all;
    waitFor([&] {
      m->waitForReadyRead(100);
      all += m->readAll();
      return done(all);
    }, ms);
    return all;
  }
  // The session bus the player is on, from this test's process.
  QDBusConnection bus() const {
    return QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                                         QStringLiteral("mpris-test"));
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

// The messages dbus-monitor printed: each its first line (kind, serials, member) and the lines
// of its arguments.
struct BusMessage {
  QString head, body;
};
QList<BusMessage> busMessages(const QByteArray &printed) {
  QList<BusMessage> list;
  for (const QString &line : QString::fromUtf8(printed).split(QLatin1Char('\n'))) {
    if (line.isEmpty()) continue;
    if (!line.front().isSpace()) list.append({line, QString()});
    else if (!list.isEmpty()) list.last().body += line.trimmed() + QLatin1Char('\n');
  }
  return list;
}

// playerctl's pause and play are announced while the call runs: the PropertiesChanged that says
// "Paused" (or "Playing") comes before the call's answer, and a Get right after it reads the new
// state.
TEST_F(Mpris, PauseAndPlayAreAnnouncedBeforeTheCallReturns) {
  requireTools({"playerctl", "dbus-monitor"});
  if (IsSkipped()) return;
  const quint64 w = startPlaying();
  ASSERT_NE(w, 0u);
  QProcess *m = monitor({QStringLiteral("type='signal',member='PropertiesChanged'"),
                         QStringLiteral("type='method_call',interface='org.mpris.MediaPlayer2.Player'"),
                         QStringLiteral("type='method_return'")});
  ASSERT_NE(m, nullptr) << "dbus-monitor does not monitor";
  m->readAll();
  const QRegularExpression serial(QStringLiteral(" serial=(\\d+)"));
  for (int round = 0; round < 3; ++round) {
    for (const auto &[verb, method, status] :
         {std::tuple{"pause", "Pause", "Paused"}, std::tuple{"play", "Play", "Playing"}}) {
      SCOPED_TRACE(verb);
      const auto answer = playerctl({QLatin1String(verb)});
      ASSERT_EQ(answer.first, 0) << answer.second.toStdString();
      const QString now = property(QStringLiteral("PlaybackStatus"));
      EXPECT_TRUE(now.contains(QLatin1Char('"') + QLatin1String(status) + QLatin1Char('"')))
          << "right after playerctl " << verb << ": " << now.toStdString();
      // The call, the announcement and the answer, in the order the bus carried them.
      qsizetype callAt = -1, answerAt = -1, saidAt = -1;
      QByteArray printed;
      monitored(m, [&](const QByteArray &all) {
        printed = all;
        const QList<BusMessage> list = busMessages(all);
        callAt = answerAt = saidAt = -1;
        QString callSerial;
        for (qsizetype i = 0; i < list.size(); ++i) {
          const QString &head = list[i].head;
          if (callAt < 0 && head.startsWith(QLatin1String("method call")) &&
              head.endsWith(QStringLiteral("member=") + QLatin1String(method))) {
            callAt = i;
            callSerial = serial.match(head).captured(1);
          } else if (callAt >= 0 && saidAt < 0 && head.contains(QLatin1String("member=PropertiesChanged")) &&
                     list[i].body.contains(QStringLiteral("string \"%1\"").arg(QLatin1String(status)))) {
            saidAt = i;
          } else if (callAt >= 0 && head.startsWith(QLatin1String("method return")) &&
                     head.contains(QStringLiteral("reply_serial=") + callSerial)) {
            answerAt = i;
            break;
          }
        }
        return answerAt >= 0 && saidAt >= 0;
      });
      ASSERT_GE(callAt, 0) << "no " << method << " call seen: " << printed.constData();
      ASSERT_GE(answerAt, 0) << "no answer to " << method << " seen: " << printed.constData();
      EXPECT_TRUE(saidAt > callAt && saidAt < answerAt)
          << status << " was not announced before the answer to " << method << ": " << printed.constData();
    }
  }
  key(w, QStringLiteral("Escape"));
}

// The metadata as desktop media widgets read it: "xesam:url" is the file's URI with its blank and
// "#" percent-encoded, "mpris:length" the file's length in microseconds; the next file's length
// is announced with its metadata.
TEST_F(Mpris, MetadataHoldsTheEncodedUriAndTheLength) {
  requireTools({"dbus-monitor"});
  if (IsSkipped()) return;
  const QString dir = qxtest::freshDir(QStringLiteral("meta"));
  const QString spaced = dir + QStringLiteral("/first film #1.mp4");
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), spaced));
  const QString shorter = patternClip(QStringLiteral("second.mp4"), 6);
  ASSERT_FALSE(shorter.isEmpty());
  QProcess *m = monitor({QStringLiteral("type='signal',member='PropertiesChanged'")});
  ASSERT_NE(m, nullptr) << "dbus-monitor does not monitor";
  start({spaced, shorter});
  const quint64 w = findWindow(QStringLiteral("first film #1.mp4"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForStatus(QStringLiteral("Playing")));

  const QRegularExpression length(QStringLiteral("\"mpris:length\"\\s+variant\\s+int64 (\\d+)"));
  const QRegularExpression url(QStringLiteral("\"xesam:url\"\\s+variant\\s+string \"([^\"]*)\""));
  // The engine's own length of each file, in microseconds.
  const auto engineLength = [&] {
    const QJsonValue d = mpvProperty(ipc, QStringLiteral("duration"));
    return d.isDouble() ? qlonglong(d.toDouble() * 1e6) : -1;
  };
  QString meta;
  ASSERT_TRUE(waitFor([&] { return length.match(meta = property(QStringLiteral("Metadata"))).hasMatch(); }, 10000))
      << "no length: " << meta.toStdString();
  const QString uri = url.match(meta).captured(1);
  EXPECT_EQ(uri, QUrl::fromLocalFile(spaced).toString(QUrl::FullyEncoded));
  EXPECT_TRUE(uri.contains(QStringLiteral("%20%231.mp4"))) << uri.toStdString();
  const qlonglong first = length.match(meta).captured(1).toLongLong();
  EXPECT_LT(std::abs(first - engineLength()), 100000) << first;

  call({QStringLiteral("org.mpris.MediaPlayer2.Player.Next")});
  ASSERT_TRUE(waitForTitle(w, QStringLiteral("[2/2] second.mp4"), 20000).contains(QStringLiteral("[2/2] second.mp4")));
  qlonglong second = -1;
  ASSERT_TRUE(waitFor([&] {
    const QRegularExpressionMatch l = length.match(meta = property(QStringLiteral("Metadata")));
    return l.hasMatch() && (second = l.captured(1).toLongLong()) != first;
  }, 10000)) << "the length did not change: " << meta.toStdString();
  EXPECT_LT(std::abs(second - engineLength()), 100000) << second;
  // The desktop learnt it without asking.
  const QByteArray said = monitored(m, [&](const QByteArray &all) {
    return all.contains(QByteArray("int64 ") + QByteArray::number(second));
  });
  EXPECT_TRUE(said.contains(QByteArray("int64 ") + QByteArray::number(second))) << said.constData();
  key(w, QStringLiteral("Escape"));
}

// An address opened with its password: the metadata names it without the password, in its URI
// and its title, as the player's display does, and no announcement on the bus carries it.
TEST_F(Mpris, MetadataNamesAnAddressWithoutItsPassword) {
  requireTools({"dbus-monitor", "python3"});
  if (IsSkipped()) return;
  const QString served = qxtest::freshDir(QStringLiteral("served"));
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("clip.mkv")), served + QStringLiteral("/stream.mkv")));
  const int port = serveFolder(served);
  ASSERT_GT(port, 0) << "the HTTP server did not start";
  QProcess *m = monitor({QStringLiteral("type='signal',member='PropertiesChanged'")});
  ASSERT_NE(m, nullptr) << "dbus-monitor does not monitor";
  const QString log = enableSessionLog(xdg);
  start({QStringLiteral("http://viewer:s3cret@127.0.0.1:%1/stream.mkv").arg(port)});
  const quint64 w = findWindow(QStringLiteral("stream.mkv"), 30000);
  ASSERT_NE(w, 0u) << sessionLogLines(log).join(u'\n').toStdString();
  ASSERT_TRUE(waitForStatus(QStringLiteral("Playing")));
  const QRegularExpression url(QStringLiteral("\"xesam:url\"\\s+variant\\s+string \"([^\"]*)\""));
  QString meta;
  ASSERT_TRUE(waitFor([&] { return url.match(meta = property(QStringLiteral("Metadata"))).hasMatch(); }, 10000))
      << meta.toStdString();
  EXPECT_EQ(url.match(meta).captured(1), QStringLiteral("http://viewer@127.0.0.1:%1/stream.mkv").arg(port));
  EXPECT_TRUE(meta.contains(QStringLiteral("xesam:title"))) << meta.toStdString();
  EXPECT_FALSE(meta.contains(QStringLiteral("s3cret"))) << meta.toStdString();
  const QByteArray said = monitored(m, [](const QByteArray &all) { return all.contains("xesam:url"); });
  EXPECT_TRUE(said.contains("xesam:url")) << "the metadata was not announced";
  EXPECT_FALSE(said.contains("s3cret")) << said.constData();
  key(w, QStringLiteral("Escape"));
}

// A URI longer than any path (10 MB) is refused at once: one short log line, nothing opened, and
// the window answers right after.
TEST_F(Mpris, OpenUriRefusesAUriLongerThanAnyPath) {
  QString log;
  quint64 w = 0;
  startResponsive(&log, &w);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(waitForStatus(QStringLiteral("Stopped")));
  const QString huge = QStringLiteral("file:///") + QString(10 * 1024 * 1024, QLatin1Char('a')) + QStringLiteral(".mp4");
  QDBusMessage open = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.qx"),
                                                     QStringLiteral("/org/mpris/MediaPlayer2"),
                                                     QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                                     QStringLiteral("OpenUri"));
  open << huge;
  const QDBusMessage answer = bus().call(open, QDBus::Block, 60000);
  EXPECT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
  // The window answers (its properties are read on its thread) and opened nothing.
  EXPECT_TRUE(property(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("\"Stopped\"")));
  ASSERT_GE(waitForLogLine(log, QStringLiteral("MPRIS OpenUri")), 0);
  const QStringList said = sessionLogLines(log).filter(QStringLiteral("OpenUri"));
  ASSERT_EQ(said.size(), 1);
  EXPECT_LT(said.first().size(), 200) << said.first().left(300).toStdString();
  EXPECT_TRUE(said.first().contains(QStringLiteral("refused"))) << said.first().left(300).toStdString();
  EXPECT_LT(QFileInfo(log).size(), 1024 * 1024) << "the log grew by the URI";
  EXPECT_EQ(sessionLogLines(log).filter(QStringLiteral("Core.PlayParam(")).size(), 0);
  key(w, QStringLiteral("Escape"));
}

}  // namespace
