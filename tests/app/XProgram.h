#pragma once
// Drives the player program on a real X server from outside, as a user would: starts build/bin/QX
// with its own data folder, finds its window by title, sends keys and clicks through xdotool
// and reads the window's pixels with ImageMagick's import.
#include "core/XMLPrefs.h"
#include "support/TestEnv.h"
#include "support/XSession.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <initializer_list>

#include <unistd.h>
#include <optional>
#include <utility>

namespace xprogram {

// The X helpers of the player's window tests, with this header's one-tag screenshot.
using xsession::diff;
using xsession::findWindow;
using xsession::key;
using xsession::pause;
using xsession::run;
using xsession::waitFor;
using xsession::waitForFocus;
using xsession::windowGeometry;
using xsession::xdo;

// Runs ffmpeg quietly with `args` (the output is overwritten); true when it succeeded.
inline bool ffmpeg(const QStringList &args, int ms = 120000) {
  QProcess p;
  p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                                 QStringLiteral("error"), QStringLiteral("-y")} + args);
  return p.waitForFinished(ms) && p.exitCode() == 0;
}

// A test-pattern clip (320x240 at 25 frames a second, no sound) of `seconds`, a key frame every
// `gop` frames (0: ffmpeg's own choice), made as <a fresh folder>/<name>; its path, empty when
// ffmpeg failed.
inline QString patternClip(const QString &name, int seconds, int gop = 0) {
  const QString clip = qxtest::freshDir(QStringLiteral("clip")) + u'/' + name;
  QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("testsrc=size=320x240:rate=25:duration=%1").arg(seconds), QStringLiteral("-c:v"),
                   QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                   QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
  if (gop > 0) args << QStringLiteral("-g") << QString::number(gop);
  return ffmpeg(args << clip) ? clip : QString();
}


// A property of the player's libmpv, asked over mpv's own IPC socket; null when unanswered.
inline QJsonValue mpvProperty(const QString &socket, const QString &name) {
  QLocalSocket s;
  s.connectToServer(socket);
  if (!s.waitForConnected(3000)) return QJsonValue();
  const QJsonObject request{{QStringLiteral("command"), QJsonArray{QStringLiteral("get_property"), name}},
                            {QStringLiteral("request_id"), 7}};
  s.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
  s.flush();
  QElapsedTimer t;
  t.start();
  QByteArray buffer;
  while (t.elapsed() < 3000) {
    if (!s.waitForReadyRead(200)) continue;
    buffer += s.readAll();
    int nl;
    while ((nl = buffer.indexOf('\n')) >= 0) {
      const QJsonObject reply = QJsonDocument::fromJson(buffer.left(nl)).object();
      buffer.remove(0, nl + 1);
      if (reply.value(QStringLiteral("request_id")).toInt() == 7) return reply.value(QStringLiteral("data"));
    }
  }
  return QJsonValue();
}

// The title of the window.
inline QString windowTitle(quint64 id) {
  return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(id)});
}

// Waits until the window's title contains `part`; the last title seen otherwise.
inline QString waitForTitle(quint64 id, const QString &part, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  QString title = windowTitle(id);
  while (!title.contains(part) && t.elapsed() < ms) {
    pause(100);
    title = windowTitle(id);
  }
  return title;
}

// The process that owns window `id` (0 when the window names none).
inline qint64 windowPid(quint64 id) {
  return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), QString::number(id)}).trimmed().toLongLong();
}

// A visible window named `name` whose process still runs, with that process in `pid`; 0 when
// none came within `ms`. A copy that has just ended can leave its window listed for a moment, so
// a player started again is told apart by its process being alive.
inline quint64 liveWindow(const QString &name, qint64 *pid = nullptr, int ms = 20000) {
  quint64 found = 0;
  waitFor([&] {
    const QStringList ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                            QStringLiteral("--name"), name})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &id : ids) {
      const qint64 owner = windowPid(id.trimmed().toULongLong());
      if (owner > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(owner))) {
        found = id.trimmed().toULongLong();
        if (pid) *pid = owner;
        return true;
      }
    }
    return false;
  }, ms);
  return found;
}

// Ends process `pid` (terminate, then kill); true once it is gone.
inline bool endProcess(qint64 pid) {
  if (pid <= 0) return false;
  const QString proc = QStringLiteral("/proc/%1").arg(pid);
  ::kill(pid_t(pid), SIGTERM);
  if (waitFor([&] { return !QFile::exists(proc); }, 15000)) return true;
  ::kill(pid_t(pid), SIGKILL);
  return waitFor([&] { return !QFile::exists(proc); }, 5000);
}

// A left click at a point of the window's own pixels.
inline void click(quint64 id, const QPoint &at) {
  const QRect g = windowGeometry(id);
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(g.x() + at.x()),
                                  QString::number(g.y() + at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// The window's pixels as the screen shows them, also saved as <tag>.png beside the test.
inline QImage grab(quint64 id, const QString &tag) { return xsession::grab(id, QString(), tag); }

// The built-in skin's playlist colours, one per pixel row of its "Color.PL" area (0 background,
// 2 playing entry, 9 splitter, ...).
inline QList<QRgb> skinPlayListColors() {
  const QString skin = qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs");
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), skin, QStringLiteral("Color.bmp")});
  unzip.waitForFinished(10000);
  const QImage bmp = QImage::fromData(unzip.readAllStandardOutput(), "BMP");
  QList<QRgb> rows;
  for (int y = 0; y < 12 && y < bmp.height(); ++y) rows << bmp.pixel(0, y);
  return rows;
}

// The built-in skin's blue (its play button, the logo) is drawn: the window shows that skin.
inline bool showsBuiltInSkin(const QImage &shot) {
  int blue = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb c = shot.pixel(x, y);
      if (qBlue(c) > 200 && qGreen(c) > 100 && qGreen(c) < 200 && qRed(c) < 90) ++blue;
    }
  return blue > 300;
}

// Whether two colours lie within `tolerance` of each other.
inline bool nearColour(QRgb a, QRgb b, int tolerance = 24) { return diff(a, b) <= tolerance; }

// Pixels that differ between two images inside `r`.
inline int changed(const QImage &a, const QImage &b, const QRect &r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (a.valid(x, y) && b.valid(x, y) && diff(a.pixel(x, y), b.pixel(x, y)) > 30) ++n;
  return n;
}

// A test that starts the player program with its own data folder; the processes it started
// are ended after the test.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
    xdg = qxtest::freshDir(QStringLiteral("xdg"));
    program = qxtest::binDir() + QStringLiteral("/QX");
    ASSERT_TRUE(QFile::exists(program));
  }
  // Skips the test when one of `tools` is not on PATH; the caller returns when IsSkipped().
  void requireTools(std::initializer_list<const char *> tools) {
    for (const char *tool : tools)
      if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
        GTEST_SKIP() << tool << " is not installed (see scripts/setup)";
  }
  void TearDown() override {
    for (QProcess *p : procs) {
      if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(10000)) p->kill();
        p->waitForFinished();
      }
      delete p;
    }
    procs.clear();
    endCopiesOfThisTest();
    for (QProcess *p : peers) {
      p->terminate();
      if (!p->waitForFinished(5000)) p->kill();
      p->waitForFinished();
      delete p;
    }
    peers.clear();
    if (savedBus_) qputenv("DBUS_SESSION_BUS_ADDRESS", *std::exchange(savedBus_, std::nullopt));
  }
  // Copies the player started by itself (a restart) outlive the processes the test started; one
  // left running would take the next test's files over the hand-off channel. Each is found by
  // this test's data folder in its environment.
  void endCopiesOfThisTest() {
    const QByteArray mine = "XDG_DATA_HOME=" + xdg.toUtf8();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      bool number = false;
      const qint64 pid = entry.toLongLong(&number);
      if (!number || pid == ::getpid()) continue;
      QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
      if (!environ.open(QIODevice::ReadOnly)) continue;
      if (environ.readAll().split('\0').contains(mine)) endProcess(pid);
    }
  }
  // A peer the test needs besides the player (a private bus, a fake desktop service); ended
  // after the player at tear-down.
  QProcess *peer(const QString &program, const QStringList &args) {
    auto *p = new QProcess;
    p->start(program, args);
    p->waitForStarted();
    peers << p;
    return p;
  }
  // A session bus of the test's own (a peer), in DBUS_SESSION_BUS_ADDRESS for the programs it
  // starts until tear-down. Check HasFatalFailure() after it.
  void usePrivateBus() {
    QProcess *bus = peer(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                         QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus->waitForReadyRead(10000)) << "no private session bus";
    if (!savedBus_) savedBus_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->readLine().trimmed());
  }  // A tray host (trayer docked at the top right) for the tray icon to sit in, once its panel
  // shows. Check HasFatalFailure() after it.
  void startTrayHost() {
    peer(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                    QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                                    QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--SetDockType"),
                                    QStringLiteral("true"), QStringLiteral("--transparent"), QStringLiteral("false"),
                                    QStringLiteral("--tint"), QStringLiteral("0x404040")});
    ASSERT_TRUE(waitFor([] {
      return !run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--class"), QStringLiteral("trayer")})
                  .isEmpty();
    }, 15000)) << "no tray panel";
  }

  // Python's HTTP server serving the folder `dir` on 127.0.0.1 (it answers no range requests);
  // its port once it listens, 0 when it did not start. Its process in `server` (a peer).
  int serveFolder(const QString &dir, QProcess **server = nullptr) {
    QProcess *p = peer(QStringLiteral("python3"), {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                                                   QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                                   QStringLiteral("--directory"), dir});
    if (server) *server = p;
    // "Serving HTTP on 127.0.0.1 port N ..." once it listens.
    static const QRegularExpression portLine(QStringLiteral("port (\\d+)"));
    QByteArray out;
    int port = 0;
    waitFor([&] {
      p->waitForReadyRead(100);
      out += p->readAllStandardOutput();
      port = portLine.match(QString::fromUtf8(out)).captured(1).toInt();
      return port > 0;
    }, 20000);
    return port;
  }

  // The environment the player starts in: this test's data folder and engine options, unattended
  // (with `shownDialogs`, its dialogs wait for a user). Any thread.
  QProcessEnvironment programEnvironment(bool shownDialogs = false) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), xdg);
    env.insert(QStringLiteral("QX_FIRST_START"), QStringLiteral("default"));
    if (shownDialogs) env.remove(QStringLiteral("QX_DIALOGS"));
    else env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
    env.insert(QStringLiteral("QX_RENDERER_OPTIONS"), rendererOptions);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("QX_PROGRAM_DIR"));
    return env;
  }
  // `shownDialogs`: the program's dialogs wait for a user, as they do outside tests, instead of
  // taking their unattended answers.
  QProcess *start(const QStringList &args, bool shownDialogs = false) {
    auto *p = new QProcess;
    p->setProcessEnvironment(programEnvironment(shownDialogs));
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program, args);
    p->waitForStarted();
    procs << p;
    return p;
  }
  QString dataFile(const QString &name) const { return xdg + QStringLiteral("/Velvane/") + name; }
  // Runs the program once without media and ends it, so its settings exist; then edits them.
  // Check HasFatalFailure() after it.
  void prepareSettings(const std::function<void(CXMLPrefs &)> &edit) {
    QProcess *p = start({});
    const quint64 w = findWindow(QStringLiteral("Velvane"));
    ASSERT_NE(w, 0u);
    key(w, QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(15000));
    ASSERT_EQ(p->exitCode(), 0);
    editSettings(edit);
  }
  void editSettings(const std::function<void(CXMLPrefs &)> &edit) {
    CXMLPrefs prefs;
    ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
    edit(prefs);
    QString error;
    ASSERT_TRUE(prefs.Save(dataFile(QStringLiteral("QX.xml")), &error)) << error.toStdString();
  }

  // The kept position of the only file in the per-file settings; nothing when none.
  std::optional<qint64> playPos() const {
    const QString text = QString::fromUtf8(qxtest::readFile(dataFile(QStringLiteral("ms.xml"))));
    const int at = text.indexOf(QStringLiteral("PlayPos=\""));
    if (at < 0) return std::nullopt;
    const int from = at + 9;
    return text.mid(from, text.indexOf(QLatin1Char('"'), from) - from).toLongLong();
  }

  // Runs a copy of the build's program folder in a fresh folder of the test's own (files the
  // player writes beside itself land there); the copy's folder.
  QString useProgramCopy() {
    const QString copy = qxtest::freshDir(QStringLiteral("program"));
    run(QStringLiteral("cp"), {QStringLiteral("-a"), qxtest::binDir() + QStringLiteral("/."), copy});
    program = copy + QStringLiteral("/QX");
    return copy;
  }
  // Runs a copy of the program whose Skins folder holds the built-in skin a second time, as
  // "AudioAmp.qxs" (a skin to switch to). Check HasFatalFailure() after it.
  void useProgramWithAudioSkin() {
    const QString copy = useProgramCopy();
    ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"),
                            copy + QStringLiteral("/Skins/AudioAmp.qxs")));
  }
  // Starts the player without media and with its session log on: the log's path in `log`, the
  // main window in `w`, once the program takes input. Check HasFatalFailure() after it.
  void startResponsive(QString *log, quint64 *w);

  // The player answers libmpv's properties over the socket `ipc`; `extra` renderer options besides
  // (e.g. "loop-file=inf").
  void useEngineSocket(const QString &extra = QString()) {
    ipc = xdg + QStringLiteral("/mpv.sock");
    rendererOptions = QStringLiteral("ao=null %1 input-ipc-server=%2").arg(extra, ipc);
  }

  std::optional<QByteArray> savedBus_;  // the session bus before usePrivateBus()
  QString xdg, program, ipc;
  QList<QProcess *> procs;
  QList<QProcess *> peers;
  // Extra options of the renderer library; sound goes nowhere unless a test needs it.
  QString rendererOptions = QStringLiteral("ao=null");
};

// Waiting on the player's engine and screen. A player whose renderer options hold
// engineSocketOption(socket) answers libmpv's properties over that socket.
inline QString engineSocketOption(const QString &socket) { return QStringLiteral(" input-ipc-server=") + socket; }
// Waits until the engine's property `name` satisfies `ok` (at most `ms`); true when it did.
inline bool waitForEngine(const QString &socket, const QString &name, const std::function<bool(const QJsonValue &)> &ok,
                          int ms = 20000) {
  return waitFor([&] { return ok(mpvProperty(socket, name)); }, ms);
}
// Waits until the engine plays (true) or is paused or idle (false).
inline bool waitForPlaying(const QString &socket, bool playing, int ms = 20000) {
  const auto idle = [&](const QJsonValue &v) { return v.isBool() && v.toBool() != playing; };
  return waitForEngine(socket, QStringLiteral("core-idle"), idle, ms);
}
// Waits until the engine's position is `seconds` or later.
inline bool waitForPosition(const QString &socket, double seconds, int ms = 20000) {
  const auto reached = [&](const QJsonValue &v) { return v.isDouble() && v.toDouble() >= seconds; };
  return waitForEngine(socket, QStringLiteral("time-pos"), reached, ms);
}
// Sends one command to the player's libmpv over its IPC socket; true when it answered success.
inline bool mpvCommand(const QString &socket, const QJsonArray &command) {
  QLocalSocket s;
  s.connectToServer(socket);
  if (!s.waitForConnected(3000)) return false;
  const QJsonObject request{{QStringLiteral("command"), command}, {QStringLiteral("request_id"), 9}};
  s.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
  s.flush();
  QByteArray buffer;
  return waitFor([&] {
    if (s.waitForReadyRead(100)) buffer += s.readAll();
    for (const QByteArray &line : buffer.split('\n')) {
      const QJsonObject reply = QJsonDocument::fromJson(line).object();
      if (reply.value(QStringLiteral("request_id")).toInt() == 9)
        return reply.value(QStringLiteral("error")).toString() == QLatin1String("success");
    }
    return false;
  }, 5000);
}

// Pixels of pure green in the shot: the display's box where a test sets its colour to green.
inline int greenBoxPixels(const QImage &shot) {
  int n = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb c = shot.pixel(x, y);
      if (qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60) ++n;
    }
  return n;
}
// Waits until the engine has no seek under way.
inline bool waitForSeekEnd(const QString &socket, int ms = 20000) {
  const auto done = [](const QJsonValue &v) { return v.isBool() && !v.toBool(); };
  return waitForEngine(socket, QStringLiteral("seeking"), done, ms);
}
// Waits until the player's libmpv (asked over its IPC socket `socket`) plays: the position has
// moved past the start.
inline bool waitForPositionMoved(const QString &socket, int ms = 20000) {
  return waitFor([&] { return mpvProperty(socket, QStringLiteral("time-pos")).toDouble() > 0; }, ms);
}

// Waits until libmpv's "pause" reads `paused`.
inline bool waitForPaused(const QString &socket, bool paused = true, int ms = 10000) {
  return waitFor([&] { return mpvProperty(socket, QStringLiteral("pause")) == QJsonValue(paused); }, ms);
}
// Waits until a pause asked for has taken hold: the engine's pause switch is on (its idleness
// alone also comes at a clip's end) and the engine has gone idle (its last picture and position
// are out).
inline bool waitForPauseTaken(const QString &socket) { return waitForPaused(socket) && waitForPlaying(socket, false); }

// Turns the session log on for the next start with the data folder below `xdg`: an empty
// "QX.log" there, which the program empties again and fills. Its path.
inline QString enableSessionLog(const QString &xdg) {
  QDir().mkpath(xdg + QStringLiteral("/Velvane"));
  return qxtest::writeFile(xdg + QStringLiteral("/Velvane/QX.log"), QByteArray());
}

// The session log `path`'s lines as written, with their time stamps.
inline QStringList stampedSessionLogLines(const QString &path) {
  const QByteArray bytes = qxtest::readFile(path);
  if (bytes.size() < 2) return {};
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2)
      .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}
// The lines of a session log without their time stamps and indents. A player started by a
// ProgramTest writes dataFile("QX.log") when that file exists at its start.
inline QStringList sessionLogLines(const QString &path) {
  QStringList lines;
  for (const QString &line : stampedSessionLogLines(path)) lines << line.mid(line.indexOf(QLatin1Char(']')) + 1).trimmed();
  return lines;
}
// The last `n` lines of the session log `path` with their time stamps, for a failure's message.
inline std::string sessionLogTail(const QString &path, int n) {
  const QStringList lines = stampedSessionLogLines(path);
  return lines.mid(std::max<qsizetype>(0, lines.size() - n)).join(u'\n').toStdString();
}
// The write calls process `p` has made so far (a player's puts to the X server among them).
inline qint64 writeCalls(const QProcess *p) {
  const QByteArray io = qxtest::readFile(QStringLiteral("/proc/%1/io").arg(p->processId()));
  for (const QByteArray &line : io.split('\n'))
    if (line.startsWith("syscw:")) return line.mid(6).trimmed().toLongLong();
  return -1;
}
// Waits until process `p` made no write call for longer than a turn of the idle clock (1.5 s);
// false when it kept writing for `ms`.
inline bool waitForNoWrites(const QProcess *p, int ms) {
  qint64 last = writeCalls(p);
  QElapsedTimer quiet;
  quiet.start();
  return waitFor(
      [&] {
        const qint64 now = writeCalls(p);
        if (now != last) {
          last = now;
          quiet.restart();
        }
        return quiet.elapsed() > 1500;
      },
      ms);
}
// Waits until the log has a line from index `from` on that contains `part`; its index, -1 when
// none came within `ms`.
inline int waitForLogLine(const QString &path, const QString &part, int from = 0, int ms = 20000) {
  int found = -1;
  waitFor(
      [&] {
        const QStringList lines = sessionLogLines(path);
        for (int i = from; i < lines.size() && found < 0; ++i)
          if (lines[i].contains(part)) found = i;
        return found >= 0;
      },
      ms);
  return found;
}
// The first line at or after line `from` of the session log `path` that says the window's ticks
// went dormant: the player at rest (paused or without a file, the shown time unchanged a while,
// and drawn). -1 when none came within `ms`.
inline int waitForRest(const QString &path, int from = 0, int ms = 20000) {
  return waitForLogLine(path, QStringLiteral("TfrMain: ticks dormant"), from, ms);
}
// While the list `list` is read into the player of window `w` (the read has begun in the session
// log `log`), F1 opens the About window before the read ends; the window is closed again.
// Check HasFatalFailure() after it.
inline void expectAnswerWhileListLoads(quint64 w, const QString &log, const QString &list) {
  ASSERT_GE(waitForLogLine(log, QStringLiteral("+TPlayList.AddFromM3U(") + list), 0) << "the list was not read";
  xdo({QStringLiteral("windowfocus"), QString::number(w)});
  ASSERT_TRUE(waitForFocus(w));
  key(w, QStringLiteral("F1"));
  const quint64 about = findWindow(QStringLiteral("About Velvane"), 20000);
  ASSERT_NE(about, 0u) << "F1 opened nothing";
  EXPECT_EQ(waitForLogLine(log, QStringLiteral("-TPlayList.AddFromM3U"), 0, 0), -1)
      << "the window answered only once the whole list was in";
  key(about, QStringLiteral("Escape"));
}
// Screenshots of the window until two in a row agree inside `r` (the whole window when empty)
// and it has not changed there for `heldMs` (for a picture that changes on a tick slower than the
// shots): what it shows once it holds still. The last shot when it keeps changing for `ms`;
// `still`, when given, tells which.
inline QImage grabStill(quint64 id, const QString &tag, const QRect &r = QRect(), int ms = 15000, int heldMs = 0,
                        bool *still = nullptr) {
  QImage last = grab(id, tag);
  QElapsedTimer held;
  held.start();
  bool rested = false;
  const QImage found = xsession::grabUntil(
      id, QString(), tag,
      [&](const QImage &shot) {
        const bool same = shot.size() == last.size() && changed(last, shot, r.isEmpty() ? shot.rect() : r) == 0;
        if (!same) held.restart();
        last = shot;
        return rested = same && held.elapsed() >= heldMs;
      },
      ms);
  if (still) *still = rested;
  return found;
}

// The least size the window publishes to the window manager (WM_NORMAL_HINTS); invalid when none.
inline QSize publishedMinimum(quint64 w) {
  // "program specified minimum size: 430 by 87"
  const QString hints = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w), QStringLiteral("WM_NORMAL_HINTS")});
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("program specified minimum size: (\\d+) by (\\d+)")).match(hints);
  return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

// Waits until the session log holds a line starting with `start`.
inline bool waitForSessionLine(const QString &path, const QString &start, int ms = 20000) {
  return waitFor([&] {
    for (const QString &l : sessionLogLines(path))
      if (l.startsWith(start)) return true;
    return false;
  }, ms);
}

// The window as the screen shows it now, also saved as <tag>.png beside the test.
inline QImage snapshot(quint64 id, const QString &tag) {
  return xsession::peekUntil(id, QString(), tag, [](const QImage &) { return true; });
}

// Whether a look at one of the program's dialogs shows it drawn: a good part of it in the
// dialogs' grey (until its first painting a new window shows whatever lay below it).
inline bool dialogDrawn(const QImage &shot) {
  qint64 grey = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) grey += shot.pixel(x, y) == qRgb(239, 239, 239) ? 1 : 0;
  return grey * 4 > qint64(shot.width()) * shot.height() / 10;
}

// The English text of a language key, as the program reads it beside itself.
inline QString english(const QString &key) {
  const QString text = QString::fromUtf8(qxtest::readFile(qxtest::binDir() + QStringLiteral("/Langs/english.txt")));
  for (const QString &line : text.split(QLatin1Char('\n')))
    if (line.startsWith(key + QLatin1Char('='))) return line.mid(key.size() + 1).trimmed();
  return QString();
}

// Pictures of what the program's windows draw, made with this test's own toolkit (the same
// default font and style as the program's, dark text on a light ground), to be looked for in a
// screenshot: a text in `font` (the toolkit's default font unless given), and a check box with
// its text, ticked or not. A light ground of a dialog, a tab page or an edit box differs from
// the pictures' by less than the look-up allows.
inline QImage textPicture(const QString &text, const QFont &font = QFont()) {
  QLabel label(text);
  label.setFont(font);
  label.setAutoFillBackground(true);
  QPalette palette = label.palette();
  palette.setColor(QPalette::Window, QColor(247, 247, 247));
  label.setPalette(palette);
  label.adjustSize();
  return label.grab().toImage();
}
inline QImage checkBoxPicture(const QString &text, bool ticked) {
  QCheckBox box(text);
  box.setChecked(ticked);
  box.adjustSize();
  return box.grab().toImage();
}
// Waits until `text` (in `font`) shows in the window `id`; where it shows, (-1,-1) when it did
// not within `ms`. The last look is saved as <tag>.png beside the test.
inline QPoint waitForText(quint64 id, const QString &tag, const QString &text, const QFont &font = QFont(), int ms = 10000) {
  const QImage picture = textPicture(text, font);
  QPoint at(-1, -1);
  xsession::peekUntil(id, QString(), tag, [&](const QImage &shot) { return (at = xsession::findPicture(shot, picture)).x() >= 0; }, ms);
  return at;
}

// Waits until the session log at `path` holds `line` (without indent); the line the program
// writes just before it takes input is "=== Application is responsible".
inline bool waitForLog(const QString &path, const QString &line, int ms = 20000) {
  return waitFor([&] { return sessionLogLines(path).contains(line); }, ms);
}

// Opens the hidden settings editor of the player's window `w` from the System page of the
// options dialog (F9 shows the expert buttons, the third of them opens the editor, which shows
// only when it has the table of hidden settings to show); its window, 0 when none showed.
inline quint64 openHiddenSettings(quint64 w) {
  key(w, QStringLiteral("F10"));
  const quint64 d = findWindow(QStringLiteral("Settings"));
  if (!d) return 0;
  // Drawn first: a click that comes before the page list is there is lost.
  xsession::grabUntil(d, QString(), QStringLiteral("options_opened"), dialogDrawn);
  click(d, QPoint(60, 16));  // the first category, then down to System
  for (int i = 0; i < 7; ++i) key(d, QStringLiteral("Down"));
  key(d, QStringLiteral("F9"));
  grab(d, QStringLiteral("options_system_expert"));
  const QRect dg = windowGeometry(d);
  click(d, QPoint(dg.width() - 100, 291));  // "Hidden settings", right of the export and import buttons
  return findWindow(QStringLiteral("Hidden settings"));
}

inline void ProgramTest::startResponsive(QString *log, quint64 *w) {
  *log = enableSessionLog(xdg);
  start({});
  *w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(*w, 0u);
  ASSERT_TRUE(waitForLog(*log, QStringLiteral("=== Application is responsible")));
}

// Waits until no visible window's title contains `name`.
inline bool waitForNoWindow(const QString &name, int ms = 15000) {
  return waitFor([&] {
    return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name})
        .isEmpty();
  }, ms);
}

// The visible windows of the process `pid` (an open menu is one of them).
inline int visibleWindows(qint64 pid) {
  return int(run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                          QString::number(pid)})
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                 .size());
}

// The stack of each thread of process `pid`, for a failure's message (gdb attaches for a moment).
inline QString threadStacks(qint64 pid) {
  return run(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"), QStringLiteral("-ex"),
                                     QStringLiteral("thread apply all bt")},
             60000);
}

// Clicks `button` at screen point (x, y) and waits until process `pid` shows one window more
// than before (a menu opening): false when none came within `ms`.
inline bool clickOpensWindow(qint64 pid, int x, int y, int button, int ms = 10000) {
  const int before = visibleWindows(pid);
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                                  QStringLiteral("click"), QString::number(button)});
  return waitFor([&] { return visibleWindows(pid) > before; }, ms);
}

}  // namespace xprogram
