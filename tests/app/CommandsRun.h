#pragma once
// The command sweep's runner: every command a user can bind, run in the real player on a real
// X server, must either change what the user can observe (the screen, the window, the player's
// files) or say why it cannot (the session log, and the display, which is part of the screen).
// A command that does neither is silently dead, and the test names it.
//
// Every one of the table's 125 commands gets a chord of its own in the settings, and the player
// is started with five clips and paused. Each Commands*_xtest file runs one slice of the steps
// (CommandsSteps.h) in a player of its own. The four commands outside the table (208, 463,
// 1800, 2002) cannot be bound; other code runs them, and the executor's tests cover them. Power
// actions never reach the machine: the system bus is unreachable for the player, and opening a
// folder ends in a stand-in.
//
// Every wait is for what the step causes: a display text coming and going (the display is
// drawn on a box of a colour nothing else has), the screen holding still, the engine pausing
// (read over libmpv's IPC socket), a window coming or going, a log line. Each is bounded
// generously and ends the moment it is seen.
//
// QX_TEST_SHOTS=<folder> keeps each looked-at step's screens and the session log there.
#include "CommandsSteps.h"

#include "QxRun.h"
#include "XProgram.h"
#include "core/CommandCatalogue.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "support/TestEnv.h"
#include "support/XSession.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

namespace commandsrun {

using xsession::diff;
using xsession::run;

// A chord of its own for every command: the settings text and the xdotool key. Ctrl+Shift
// chords are left out (the player never looks them up).
struct Chord {
  QString setting, key;
};
inline QList<Chord> distinctChords() {
  QList<Chord> out;
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  const struct {
    const char *setting, *key;
  } mods[] = {{"Ctrl+", "ctrl+"}, {"Alt+", "alt+"}, {"Ctrl+Alt+", "ctrl+alt+"}};
  for (const auto &m : mods)
    for (QChar c : letters)
      out << Chord{QString::fromLatin1(m.setting) + c, QString::fromLatin1(m.key) + c.toLower()};
  for (int f = 1; f <= 12; ++f) {
    out << Chord{QStringLiteral("F%1").arg(f), QStringLiteral("F%1").arg(f)};
    out << Chord{QStringLiteral("Alt+F%1").arg(f), QStringLiteral("alt+F%1").arg(f)};
  }
  return out;
}

// The display's box colour (TColor 0x00BBGGRR and as seen on the screen): neither the test
// picture nor the built-in skin has it, so its pixels show exactly while a display text shows.
constexpr int kDisplayBoxTColor = 0x00A01E96;
inline QRgb displayBoxColour() { return qRgb(0x96, 0x1E, 0xA0); }

// What the user can observe of the running player, apart from the session log.
struct Look {
  QImage screen;
  QRect window;
  QString title;
  QString state;      // the window's hints and states (minimised, above others)
  QStringList files;  // names and sizes of the files below the watched folders
};

class CommandsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
    home = QDir::homePath();
    prog = qxtest::freshDir(QStringLiteral("prog"));
    work = qxtest::freshDir(QStringLiteral("work"));
    ipc = qxtest::freshDir(QStringLiteral("ipc")) + QStringLiteral("/mpv.sock");
    const QString bin = qxtest::binDir();
    for (const QString &f :
         {QStringLiteral("QX"), QStringLiteral("libQXPlayer.so"), QStringLiteral("libKMRenderer.so")}) {
      ASSERT_TRUE(QFile::copy(bin + QLatin1Char('/') + f, prog + QLatin1Char('/') + f)) << f.toStdString();
      QFile::setPermissions(prog + QLatin1Char('/') + f,
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QDir().mkpath(prog + QStringLiteral("/Langs"));
    for (const QString &f : QDir(bin + QStringLiteral("/Langs")).entryList(QDir::Files))
      QFile::copy(bin + QStringLiteral("/Langs/") + f, prog + QStringLiteral("/Langs/") + f);
    qxtest::writeFile(prog + QStringLiteral("/QX.log"), QByteArray());
    // Opening a folder in the desktop's file manager ends here, where the test sees it.
    const QString stub = qxtest::freshDir(QStringLiteral("stub"));
    qxtest::writeFile(stub + QStringLiteral("/xdg-open"),
                      QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1/opened.txt'\n").arg(work).toUtf8());
    QFile::setPermissions(stub + QStringLiteral("/xdg-open"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    path = stub + QLatin1Char(':') + qEnvironmentVariable("PATH");
  }

  void TearDown() override {
    if (!debugShots.isEmpty()) QFile::copy(prog + QStringLiteral("/QX.log"), debugShots + QStringLiteral("/QX.log"));
    if (proc && proc->state() != QProcess::NotRunning) {
      proc->terminate();
      if (!proc->waitForFinished(10000)) proc->kill();
      proc->waitForFinished();
    }
    delete proc;
  }

  QProcess *start(const QStringList &args) {
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QX_RENDERER_OPTIONS"), QStringLiteral("ao=null input-ipc-server=") + ipc);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/system_bus"));
    env.insert(QStringLiteral("PATH"), path);
    env.remove(QStringLiteral("QX_PROGRAM_DIR"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(prog + QStringLiteral("/QX"), args);
    p->waitForStarted();
    return p;
  }

  QString settingsFile() const { return home + QStringLiteral("/data/Velvane/QX.xml"); }

  // The session log's lines without their time stamps.
  QStringList logLines() const { return qxapp::logLinesOf(prog + QStringLiteral("/QX.log")); }

  // Waits until the log has a line that, trimmed, starts with `start`; false after `ms`.
  bool waitForLog(const QString &start, int ms = 30000) const {
    return xprogram::waitFor(
        [&] {
          for (const QString &l : logLines())
            if (l.trimmed().startsWith(start)) return true;
          return false;
        },
        ms);
  }

  // A property of the player's libmpv; null when unanswered.
  QJsonValue engine(const QString &name) const { return xprogram::mpvProperty(ipc, name); }
  // The clip plays: the engine is neither paused nor idle. False when the engine does not answer.
  bool playing() const {
    const QJsonValue idle = engine(QStringLiteral("core-idle"));
    return idle.isBool() && !idle.toBool();
  }
  // The engine is paused or idle. False when it does not answer.
  bool halted() const {
    const QJsonValue idle = engine(QStringLiteral("core-idle"));
    return idle.isBool() && idle.toBool();
  }

  // The X ids of the player's visible windows.
  QStringList windowIds() const {
    return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--pid"), QString::number(proc->processId())})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  // The player's largest visible window apart from the playlist's: its X id and rectangle.
  std::pair<quint64, QRect> mainWindow() const {
    std::pair<quint64, QRect> best{0, QRect()};
    for (const QString &idText : windowIds()) {
      const quint64 id = idText.trimmed().toULongLong();
      if (!id) continue;
      // The playlist's own window can be the larger one.
      if (run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), idText.trimmed()})
              .startsWith(QLatin1String("Advanced Playlist")))
        continue;
      const QRect r = xsession::windowGeometry(id);
      if (r.width() * r.height() > best.second.width() * best.second.height()) best = {id, r};
    }
    return best;
  }

  // A visible window's title contains `title`.
  static bool windowTitled(const QString &title) {
    return !run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--name"), title})
                .isEmpty();
  }

  // The titles of the visible windows, for a failure's message.
  static QString shownWindows() {
    QStringList names;
    for (const QString &id : run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                             QStringLiteral("--name"), QStringLiteral(".")})
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      names << QLatin1Char('"') + run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}).trimmed() +
                   QLatin1Char('"');
    return names.join(QStringLiteral(", "));
  }

  static QImage screenshot() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  }

  // A display text shows: the screen has a patch of the display's box colour.
  static bool displayShown(const QImage &shot) {
    const QRgb box = displayBoxColour();
    int n = 0;
    for (int y = 0; y < shot.height(); y += 2) {
      const QRgb *row = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
      for (int x = 0; x < shot.width(); x += 2)
        if (diff(row[x], box) <= 12 && ++n > 40) return true;
    }
    return false;
  }

  QStringList files() const {
    QStringList out;
    for (const QString &root : {home, work}) {
      QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString f = it.next();
        if (f.startsWith(home + QStringLiteral("/runtime")) || f.endsWith(QLatin1String(".log"))) continue;
        out << f + QLatin1Char(' ') + QString::number(QFileInfo(f).size());
      }
    }
    out.sort();
    return out;
  }

  // What the user can observe now; `withScreen`: with a screenshot.
  Look look(bool withScreen = true) const {
    Look l;
    const auto [id, rect] = mainWindow();
    l.window = rect;
    l.title = id ? run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(id)}) : QString();
    l.state = id ? run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), QStringLiteral("WM_HINTS"),
                                                  QStringLiteral("_NET_WM_STATE")})
                 : QString();
    if (withScreen) l.screen = screenshot();
    l.files = files();
    return l;
  }

  // Pixels that differ between two screens, outside the skin's changing clock.
  int changedPixels(const QImage &a, const QImage &b) const {
    if (a.size() != b.size()) return 1 << 30;
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
      const QRgb *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
      const QRgb *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
      const uchar *rn = noise.size() == a.size() ? noise.constScanLine(y) : nullptr;
      for (int x = 0; x < a.width(); ++x)
        if (ra[x] != rb[x] && !(rn && rn[x]) && diff(ra[x], rb[x]) > 6) ++n;
    }
    return n;
  }

  // Learns where the screen changes by itself: the skin's clock, whose separator blinks every
  // second. Pixels that change more than once are its (a display text that goes away meanwhile
  // changes only once); the clock's digits around them are counted in too. Shots are taken
  // until the separator was seen to turn twice, at most three seconds (a window without the
  // clock shows nothing that blinks). False when more than a clock moves (the picture is not
  // still).
  bool learnNoise() {
    QImage last = screenshot();
    std::vector<uchar> count(std::size_t(last.width()) * std::size_t(last.height()), 0);
    QElapsedTimer t;
    t.start();
    int most = 0;
    while (most < 2 && t.elapsed() < 3000) {
      QThread::msleep(50);
      const QImage now = screenshot();
      if (now.size() != last.size()) return false;
      for (int y = 0; y < now.height(); ++y) {
        const QRgb *rn = reinterpret_cast<const QRgb *>(now.constScanLine(y));
        const QRgb *rl = reinterpret_cast<const QRgb *>(last.constScanLine(y));
        for (int x = 0; x < now.width(); ++x)
          if (rn[x] != rl[x] && diff(rn[x], rl[x]) > 6)
            most = std::max(most, int(++count[std::size_t(y) * now.width() + x]));
      }
      last = now;
    }
    noise = QImage(last.size(), QImage::Format_Grayscale8);
    noise.fill(0);
    int blinking = 0;
    for (int y = 0; y < last.height(); ++y)
      for (int x = 0; x < last.width(); ++x) {
        if (count[std::size_t(y) * last.width() + x] < 2) continue;
        ++blinking;
        for (int dy = -6; dy <= 6; ++dy)
          for (int dx = -45; dx <= 45; ++dx)
            if (noise.valid(x + dx, y + dy)) noise.scanLine(y + dy)[x + dx] = 1;
      }
    noiseWindow = mainWindow().second;
    return blinking < 400;
  }

  // Waits until no display text shows and the screen holds still over three shots; true then.
  // False at once while the clip plays (its picture never holds still; a command then shows on
  // the screen by stopping it, which a display text does not hide), and when the screen keeps
  // moving for fifteen seconds.
  bool settle() {
    QElapsedTimer t;
    t.start();
    QImage last = screenshot();
    int stillShots = 0;
    while (t.elapsed() < 15000) {
      if (playing()) return false;
      QThread::msleep(100);
      const QImage now = screenshot();
      if (displayShown(now)) {
        stillShots = 0;
      } else if (changedPixels(last, now) == 0) {
        if (++stillShots >= 2) return true;
      } else {
        stillShots = 0;
      }
      last = now;
    }
    return false;
  }

  // Presses a key (xdotool's name) in the player's window.
  void key(const QString &k) { xsession::key(mainWindow().first, k); }
  // Presses the chord of `id`.
  void press(int id) { key(chords.value(id).key); }

  // Whether a new log line (trimmed) is the pressed command's own answer: a dialog it showed
  // ("Dialog (auto): ..." when dialogs are answered unattended), an alert, or a failure it
  // reports ("!..."). The log also has lines the program writes on its own or on any key, such
  // as its timers going dormant and waking ("TfrMain: ticks ..."): they say nothing of the
  // command, and a dead command must not hide behind them.
  static bool answersInLog(const QString &line) {
    return line.startsWith(QLatin1String("Dialog (auto): ")) || line.startsWith(QLatin1String("Core.Alert(")) ||
           line.startsWith(QLatin1Char('!'));
  }

  // What `act` changed or said within ten seconds (a loaded machine can take seconds to show
  // it; an answer ends the wait at once); empty when nothing. A command that starts while the
  // picture moves shows on the screen only by stopping it. `name` names the step's screens.
  QString observe(const QString &name, const std::function<void()> &act) {
    bool still = settle();
    // The clock moves with the window.
    if (still && mainWindow().second != noiseWindow) still = learnNoise();
    const Look before = look();
    const int logBefore = int(logLines().size());
    act();
    QElapsedTimer t, sinceLook;
    t.start();
    QStringList seen;
    while (seen.isEmpty() && t.elapsed() < 10000) {
      QThread::msleep(20);
      if (proc->state() == QProcess::NotRunning) {
        seen << QStringLiteral("the program ended");
        break;
      }
      // The screen at every round: it is quick to read, and a display text stays a second only.
      const QImage screen = screenshot();
      if (still) {
        const int px = changedPixels(before.screen, screen);
        if (px > 20) seen << QStringLiteral("%1 pixels").arg(px);
      } else if (halted()) {
        // The engine stopped; the picture with it once two shots agree.
        if (changedPixels(screen, screenshot()) == 0) seen << QStringLiteral("the picture stopped");
      }
      if (!debugShots.isEmpty()) {
        before.screen.save(debugShots + QStringLiteral("/%1_before.png").arg(name));
        screen.save(debugShots + QStringLiteral("/%1_after.png").arg(name));
      }
      for (const QString &line : logLines().mid(logBefore))
        if (answersInLog(line.trimmed())) {
          seen << QStringLiteral("log \"") + line.trimmed() + QLatin1Char('"');
          break;
        }
      // The window and the files less often: reading them runs helper programs.
      if (!seen.isEmpty() || (sinceLook.isValid() && sinceLook.elapsed() < 300)) continue;
      sinceLook.start();
      const Look after = look(false);
      if (after.window != before.window)
        seen << QStringLiteral("window %1,%2 %3x%4")
                    .arg(after.window.x())
                    .arg(after.window.y())
                    .arg(after.window.width())
                    .arg(after.window.height());
      if (after.title != before.title) seen << QStringLiteral("title \"") + after.title + QLatin1Char('"');
      if (after.state != before.state) seen << QStringLiteral("window state");
      if (after.files != before.files) seen << QStringLiteral("files");
    }
    return seen.join(QStringLiteral("; "));
  }

  // Makes the clips and the settings, starts the player with the clips and pauses the first.
  void startPaused() {
    // Clips of 30 s with three chapters, two audio and two subtitle streams; five of them,
    // named out of order, so sorting and shuffling the list show.
    const QString srtA =
        qxtest::writeFile(work + QStringLiteral("/a.srt"), "1\n00:00:00,000 --> 00:00:30,000\nFirst track\n");
    const QString srtB =
        qxtest::writeFile(work + QStringLiteral("/b.srt"), "1\n00:00:00,000 --> 00:00:30,000\nSecond track\n");
    const QString meta = qxtest::writeFile(work + QStringLiteral("/chapters.txt"),
                                           ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=10000\ntitle=One\n"
                                           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=10000\nEND=20000\ntitle=Two\n"
                                           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=20000\nEND=30000\ntitle=Three\n");
    const QString media = qxtest::freshDir(QStringLiteral("media"));
    const QString clip = media + QStringLiteral("/m.mkv");
    run(QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=30", "-f", "lavfi", "-i",
         "sine=frequency=440:duration=30", "-f", "lavfi", "-i", "sine=frequency=660:duration=30", "-i", srtA, "-i",
         srtB, "-i", meta, "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s", "-map", "4:s", "-map_metadata",
         "5", "-map_chapters", "5", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p",
         "-c:a", "aac", "-c:s", "srt", clip},
        120000);
    ASSERT_TRUE(QFile::exists(clip));
    QStringList clips = {clip};
    for (const char *name : {"k.mkv", "t.mkv", "c.mkv", "x.mkv"}) {
      clips << media + QLatin1Char('/') + QLatin1String(name);
      ASSERT_TRUE(QFile::copy(clip, clips.last()));
    }

    // A first run makes the settings; then every command gets its chord.
    proc = start({});
    ASSERT_TRUE(waitForLog(QStringLiteral("=== Application is responsible"))) << "the first run never got going";
    proc->terminate();
    ASSERT_TRUE(proc->waitForFinished(20000));
    delete proc;
    proc = nullptr;
    CXMLPrefs prefs;
    ASSERT_TRUE(prefs.LoadPrefsFromFile(settingsFile()));
    const QList<Chord> all = distinctChords();
    const QList<int> ids = AllCommandIds();
    ASSERT_LE(ids.size(), all.size());
    for (int i = 0; i < ids.size(); ++i) {
      chords[ids[i]] = all[i];
      prefs.SetString(QStringLiteral("Command.c%1").arg(ids[i], 3, 10, QLatin1Char('0')),
                      all[i].setting + QLatin1Char('|'));
    }
    prefs.SetBool(QStringLiteral("OSD.InfoStrEnabled"), true);  // the information line speaks only then
    prefs.SetInteger(QStringLiteral("OSD.Info.Duration"), 1);   // display texts go quickly
    // Display texts on a box of their own colour, so the test sees when one shows.
    prefs.SetBool(QStringLiteral("OSD.UseSkinColor"), false);
    prefs.SetBool(QStringLiteral("OSD.BG.IsColor"), true);
    prefs.SetInteger(QStringLiteral("OSD.BG.Color"), kDisplayBoxTColor);
    prefs.SetInteger(QStringLiteral("Seek.KeyJump"), 10);     // the large step stays in the clip
    prefs.SetBool(QStringLiteral("PlayList.FocusPL"), true);  // the list takes the cursor keys
    qx::settings::Playlist_NotDeletePlayFile.set(&prefs, false);  // the delete key may take the playing row
    QString error;
    ASSERT_TRUE(prefs.Save(settingsFile(), &error)) << error.toStdString();

    proc = start(clips);
    ASSERT_TRUE(xprogram::waitFor([&] { return look().title.contains(QStringLiteral("m.mkv")); }, 30000))
        << "no window for the first clip; shown: " << shownWindows().toStdString();
    ASSERT_TRUE(xprogram::waitFor([&] { return playing(); }, 30000)) << "the first clip does not play";
    press(Cmd::Pause);
    ASSERT_TRUE(xprogram::waitFor([&] { return halted(); }, 20000)) << "the pause command did not pause";
    ASSERT_TRUE(settle() && learnNoise()) << "the clip does not hold still after the pause command";
  }

  // Runs one slice: every looked-at command must act or say why, every step must have run,
  // and a slice that ends with the exit command must end the program.
  void runSlice(const std::vector<Step> &steps) {
    startPaused();
    if (HasFatalFailure()) return;
    QStringList report, silent;
    QSet<int> looked;
    QElapsedTimer stepTime;
    for (const Step &step : steps) {
      if (proc->state() == QProcess::NotRunning) break;
      stepTime.start();
      switch (step.kind) {
        case Step::Watch: {
          looked.insert(step.id);
          const QString name = QString::number(step.id);
          QString seen = observe(name, [&] { press(step.id); });
          // A new random order may by chance be the old one.
          for (int again = 0; seen.isEmpty() && step.id == Cmd::Randomize && again < 3; ++again)
            seen = observe(name, [&] { press(step.id); });
          report << QStringLiteral("%1: %2 (%3 ms)").arg(step.id).arg(seen).arg(stepTime.elapsed());
          if (seen.isEmpty()) silent << QString::number(step.id);
          break;
        }
        case Step::Prepare: {
          const QString seen = observe(QStringLiteral("prep%1").arg(step.id), [&] { press(step.id); });
          report << QStringLiteral("(%1): %2 (%3 ms)").arg(step.id).arg(seen).arg(stepTime.elapsed());
          break;
        }
        case Step::Key: {
          const QString seen =
              observe(QStringLiteral("key_") + QLatin1String(step.key), [&] { key(QString::fromLatin1(step.key)); });
          report << QStringLiteral("(%1): %2 (%3 ms)").arg(QLatin1String(step.key), seen).arg(stepTime.elapsed());
          break;
        }
        case Step::Close: {
          // The window shows from the program's event loop, a moment after the command.
          const QString title = QString::fromLatin1(step.key);
          const quint64 id = xsession::findWindow(title, 15000);
          EXPECT_NE(id, 0u) << "no window \"" << step.key << "\" to close; shown: " << shownWindows().toStdString();
          if (id) {
            xsession::key(id, QStringLiteral("Escape"));
            EXPECT_TRUE(xprogram::waitFor([&] { return !windowTitled(title); }, 15000))
                << "Escape did not close \"" << step.key << "\"";
          }
          report << QStringLiteral("(close %1) (%2 ms)").arg(title).arg(stepTime.elapsed());
          break;
        }
      }
    }
    if (!steps.empty() && steps.back().kind == Step::Watch && steps.back().id == Cmd::Exit) {
      EXPECT_TRUE(proc->waitForFinished(20000)) << "the exit command did not end the program";
    }
    QStringList missing;
    for (const Step &step : steps)
      if (step.kind == Step::Watch && !looked.contains(step.id)) missing << QString::number(step.id);
    EXPECT_TRUE(missing.isEmpty()) << "commands not tried: " << missing.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(silent.isEmpty()) << "commands that neither acted nor said why: "
                                  << silent.join(QLatin1Char(' ')).toStdString() << "\n"
                                  << report.join(QLatin1Char('\n')).toStdString();
    if (!debugShots.isEmpty())
      qxtest::writeFile(debugShots + QStringLiteral("/report.txt"), report.join(QLatin1Char('\n')).toUtf8());
  }

  QString home, prog, work, path, ipc;
  QString debugShots = qEnvironmentVariable("QX_TEST_SHOTS");
  QProcess *proc = nullptr;
  QMap<int, Chord> chords;
  QImage noise;       // 1 where the screen changes by itself
  QRect noiseWindow;  // the window's place when the noise was learnt
};

}  // namespace commandsrun
