// Every command a user can bind, run in the real player on a real X server: each one either
// changes what the user can observe (the screen, the window, the player's files) or says why it
// cannot (the session log, and the display, which is part of the screen). A command that does
// neither is silently dead, and the test names it.
//
// Every one of the table's 125 commands gets a chord of its own in the settings, and the player
// is started with five clips. The commands then run in an order that gives each the situation
// it acts in (a paused clip with chapters, audio and subtitle streams; the playlist panel shown
// for the playlist commands); steps between them that are not looked at restore that
// situation. The four commands outside the table (208, 463, 1800, 2002) cannot be bound; other
// code runs them, and the executor's tests cover them. Power actions never reach the machine:
// the system bus is unreachable for the player, and opening a folder ends in a stand-in.
//
// QX_TEST_SHOTS=<folder> keeps each looked-at step's screens there.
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
#include <QScreen>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace S = qx::settings;

namespace {

QString run(const QString &program, const QStringList &args, int ms = 20000) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(ms)) {
    p.kill();
    p.waitForFinished();
  }
  return QString::fromUtf8(p.readAll()).trimmed();
}


// A chord of its own for every command: the settings text and the xdotool key. Ctrl+Shift
// chords are left out (the player never looks them up).
struct Chord {
  QString setting, key;
};
QList<Chord> distinctChords() {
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

int diff(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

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
    env.insert(QStringLiteral("QX_RENDERER_OPTIONS"), QStringLiteral("ao=null"));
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
  QStringList logLines() const {
    const QByteArray bytes = qxtest::readFile(prog + QStringLiteral("/QX.log"));
    if (bytes.size() < 2) return {};
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d{3}:\\d{2},\\d{4}\\]"));
    QStringList lines;
    for (QString line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) lines << line.remove(stamp);
    return lines;
  }

  // The player's largest visible window apart from the playlist's: its X id and rectangle.
  std::pair<quint64, QRect> mainWindow() const {
    std::pair<quint64, QRect> best{0, QRect()};
    const QString out = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                        QStringLiteral("--pid"), QString::number(proc->processId())});
    for (const QString &idText : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const quint64 id = idText.trimmed().toULongLong();
      if (!id) continue;
      // The playlist's own window can be the larger one.
      if (run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), idText.trimmed()})
              .startsWith(QLatin1String("Advanced Playlist")))
        continue;
      const QString geo = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                          QStringLiteral("--shell"), QString::number(id)});
      int x = 0, y = 0, w = 0, h = 0;
      for (const QString &line : geo.split(QLatin1Char('\n'))) {
        const int v = line.section(QLatin1Char('='), 1).toInt();
        if (line.startsWith(QLatin1String("X="))) x = v;
        if (line.startsWith(QLatin1String("Y="))) y = v;
        if (line.startsWith(QLatin1String("WIDTH="))) w = v;
        if (line.startsWith(QLatin1String("HEIGHT="))) h = v;
      }
      if (w * h > best.second.width() * best.second.height()) best = {id, QRect(x, y, w, h)};
    }
    return best;
  }

  // The titles of the visible windows, for a failure's message.
  static QString shownWindows() {
    QStringList names;
    for (const QString &id : run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                             QStringLiteral("--name"), QStringLiteral(".")})
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      names << QLatin1Char('"') + run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}).trimmed() + QLatin1Char('"');
    return names.join(QStringLiteral(", "));
  }

  QImage screenshot() const {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  }

  QStringList files() const {
    QStringList out;
    for (const QString &root : {home, work}) {
      QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString f = it.next();
        if (f.startsWith(home + QStringLiteral("/runtime")) || f.endsWith(QLatin1String(".log")))
          continue;
        out << f + QLatin1Char(' ') + QString::number(QFileInfo(f).size());
      }
    }
    out.sort();
    return out;
  }

  Look look() const {
    Look l;
    const auto [id, rect] = mainWindow();
    l.window = rect;
    l.title = id ? run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(id)}) : QString();
    l.state = id ? run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), QStringLiteral("WM_HINTS"),
                                                  QStringLiteral("_NET_WM_STATE")})
                 : QString();
    l.screen = screenshot();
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
  // second. Pixels that change more than once in two and a half seconds of shots are its (a
  // display text that goes away meanwhile changes only once); the clock's digits around them
  // are counted in too. False when more than a clock moves (the picture is not still).
  bool learnNoise() {
    QImage last = screenshot();
    std::vector<uchar> count(std::size_t(last.width()) * std::size_t(last.height()), 0);
    for (int i = 0; i < 9; ++i) {
      pause(280);
      const QImage now = screenshot();
      if (now.size() != last.size()) return false;
      for (int y = 0; y < now.height(); ++y) {
        const QRgb *rn = reinterpret_cast<const QRgb *>(now.constScanLine(y));
        const QRgb *rl = reinterpret_cast<const QRgb *>(last.constScanLine(y));
        for (int x = 0; x < now.width(); ++x)
          if (rn[x] != rl[x] && diff(rn[x], rl[x]) > 6) ++count[std::size_t(y) * now.width() + x];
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

  // Waits until a display text shown by the last key has gone (texts stay a second) and the
  // screen holds still; false when it keeps moving (a clip plays).
  bool settle() {
    const qint64 wait = 1150 - sincePress.elapsed();
    if (sincePress.isValid() && wait > 0) pause(int(wait));
    QElapsedTimer t;
    t.start();
    QImage last = screenshot();
    while (t.elapsed() < 4000) {
      pause(200);
      const QImage now = screenshot();
      if (changedPixels(last, now) == 0) return true;
      last = now;
    }
    return false;
  }

  // Presses a key (xdotool's name) in the player's window.
  void key(const QString &k) {
    const auto [win, rect] = mainWindow();
    xsession::key(win, k);
  }
  // Presses the chord of `id`.
  void press(int id) {
    key(chords.value(id).key);
    sincePress.start();
  }

  // What the command changed or said within eight seconds (a loaded machine can take seconds
  // to show it; a command that answers ends the wait at once); empty when nothing. A command that starts while the picture moves shows on the
  // screen only by stopping it.
  QString observe(int id) {
    bool still = settle();
    // The clock moves with the window.
    if (still && mainWindow().second != noiseWindow) still = learnNoise();
    const Look before = look();
    const int logBefore = int(logLines().size());
    press(id);
    QElapsedTimer t;
    t.start();
    QStringList seen;
    QImage previous = before.screen;
    for (int round = 1; t.elapsed() < 8000 && seen.isEmpty(); ++round) {
      pause(100);
      if (proc->state() == QProcess::NotRunning) {
        seen << QStringLiteral("the program ended");
        break;
      }
      const QStringList log = logLines().mid(logBefore);
      if (!log.isEmpty()) seen << QStringLiteral("log \"") + log.first().trimmed() + QLatin1Char('"');
      if (round % 2) continue;
      const Look after = look();
      if (after.window != before.window)
        seen << QStringLiteral("window %1,%2 %3x%4")
                    .arg(after.window.x())
                    .arg(after.window.y())
                    .arg(after.window.width())
                    .arg(after.window.height());
      if (after.title != before.title) seen << QStringLiteral("title \"") + after.title + QLatin1Char('"');
      if (after.state != before.state) seen << QStringLiteral("window state");
      if (after.files != before.files) seen << QStringLiteral("files");
      if (still) {
        const int px = changedPixels(before.screen, after.screen);
        if (px > 20) seen << QStringLiteral("%1 pixels").arg(px);
      } else if (changedPixels(previous, after.screen) == 0) {
        seen << QStringLiteral("the picture stopped");
      }
      previous = after.screen;
      if (!debugShots.isEmpty()) {
        before.screen.save(debugShots + QStringLiteral("/%1_before.png").arg(id));
        after.screen.save(debugShots + QStringLiteral("/%1_after.png").arg(id));
      }
    }
    return seen.join(QStringLiteral("; "));
  }

  QString home, prog, work, path;
  QString debugShots = qEnvironmentVariable("QX_TEST_SHOTS");
  QProcess *proc = nullptr;
  QMap<int, Chord> chords;
  QImage noise;      // 1 where the screen changes by itself
  QRect noiseWindow;  // the window's place when the noise was learnt
  QElapsedTimer sincePress;
};

// One step of the run: a command that is looked at, a command or a key that only prepares the
// next situation.
struct Step {
  enum Kind { Watch, Prepare, Key, Close } kind;
  int id = 0;
  const char *key = "";
};
Step watch(Cmd::Id id) { return {Step::Watch, id}; }
Step prep(Cmd::Id id) { return {Step::Prepare, id}; }
Step rawKey(const char *k) { return {Step::Key, 0, k}; }
// Escape to the tool window of this title that the command before opened (it would cover the
// main window or block its input).
Step closeWindow(const char *title) { return {Step::Close, 0, title}; }

TEST_F(CommandsProgram, EveryCommandActsOrSaysWhy) {
  // Clips of 30 s with three chapters, two audio and two subtitle streams; five of them, named
  // out of order, so sorting and shuffling the list show.
  const QString srtA = qxtest::writeFile(work + QStringLiteral("/a.srt"), "1\n00:00:00,000 --> 00:00:30,000\nFirst track\n");
  const QString srtB = qxtest::writeFile(work + QStringLiteral("/b.srt"), "1\n00:00:00,000 --> 00:00:30,000\nSecond track\n");
  const QString meta = qxtest::writeFile(work + QStringLiteral("/chapters.txt"),
                                         ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=10000\ntitle=One\n"
                                         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=10000\nEND=20000\ntitle=Two\n"
                                         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=20000\nEND=30000\ntitle=Three\n");
  const QString media = qxtest::freshDir(QStringLiteral("media"));
  const QString clip = media + QStringLiteral("/m.mkv");
  run(QStringLiteral("ffmpeg"),
      {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=30", "-f", "lavfi", "-i",
       "sine=frequency=440:duration=30", "-f", "lavfi", "-i", "sine=frequency=660:duration=30", "-i", srtA, "-i", srtB,
       "-i", meta, "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s", "-map", "4:s", "-map_metadata", "5",
       "-map_chapters", "5", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a",
       "aac", "-c:s", "srt", clip},
      120000);
  ASSERT_TRUE(QFile::exists(clip));
  QStringList clips = {clip};
  for (const char *name : {"k.mkv", "t.mkv", "c.mkv", "x.mkv"}) {
    clips << media + QLatin1Char('/') + QLatin1String(name);
    ASSERT_TRUE(QFile::copy(clip, clips.last()));
  }

  // A first run makes the settings; then every command gets its chord.
  proc = start({});
  QElapsedTimer t;
  t.start();
  while (!mainWindow().first && t.elapsed() < 20000) pause(200);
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
    prefs.SetString(QStringLiteral("Command.c%1").arg(ids[i], 3, 10, QLatin1Char('0')), all[i].setting + QLatin1Char('|'));
  }
  prefs.SetBool(QStringLiteral("OSD.InfoStrEnabled"), true);  // the information line speaks only then
  prefs.SetInteger(QStringLiteral("OSD.Info.Duration"), 1);   // display texts go quickly
  prefs.SetInteger(QStringLiteral("Seek.KeyJump"), 10);       // the large step stays in the clip
  prefs.SetBool(QStringLiteral("PlayList.FocusPL"), true);    // the list takes the cursor keys
  S::Playlist_NotDeletePlayFile.set(&prefs, false);            // the delete key may take the playing row
  QString error;
  ASSERT_TRUE(prefs.Save(settingsFile(), &error)) << error.toStdString();

  proc = start(clips);
  t.restart();
  while (!look().title.contains(QStringLiteral("m.mkv")) && t.elapsed() < 20000) pause(200);
  pause(1000);
  press(Cmd::Pause);
  ASSERT_TRUE(settle() && learnNoise()) << "the clip does not hold still after the pause command";

  const std::vector<Step> steps = {
      // A paused clip: files and information.
      watch(Cmd::OSDInfo), watch(Cmd::FileInfo), closeWindow("Media information"), watch(Cmd::EntryInfo),
      closeWindow("Media information"), watch(Cmd::ClearMediaHistory),
      watch(Cmd::OpenURL), closeWindow("Open URL"), watch(Cmd::PlayDisc), watch(Cmd::OpenDiscFolder), watch(Cmd::OpenChooser),
      closeWindow("Velvane v"), watch(Cmd::OpenFiles), watch(Cmd::Drives), closeWindow("frmDrives"), watch(Cmd::FilterGraph), closeWindow("Filters"), watch(Cmd::SpeedUp),
      watch(Cmd::SpeedDown),
      // Playback from the paused clip, paused again afterwards (Pause itself runs while the
      // next file plays, below).
      watch(Cmd::SpeedPlay), prep(Cmd::Pause), watch(Cmd::Play), prep(Cmd::Pause), watch(Cmd::PlayPause),
      prep(Cmd::Pause), watch(Cmd::Stop), prep(Cmd::Play), prep(Cmd::Pause),
      // Seeking, bookmarks, marks.
      watch(Cmd::Rewind), watch(Cmd::SeekForwardLarge), watch(Cmd::SeekForward), watch(Cmd::FrameForward),
      watch(Cmd::FrameBackward), watch(Cmd::SeekBackward), watch(Cmd::SeekBackwardLarge), watch(Cmd::AddBookmark),
      watch(Cmd::MarkOpeningEnding), watch(Cmd::ABRepeat), watch(Cmd::StayOnTop), prep(Cmd::StayOnTop),
      // Playlist switches that only answer on the display.
      watch(Cmd::Shuffle), prep(Cmd::Shuffle), watch(Cmd::RepeatList), prep(Cmd::RepeatList),
      watch(Cmd::RepeatOneFile), prep(Cmd::RepeatOneFile), watch(Cmd::ShowBookmarks), prep(Cmd::ShowBookmarks),
      // Showing the bookmarks showed the playlist too; hidden again, it leaves the keys to the
      // main window.
      prep(Cmd::PlayList),
      // Subtitles and audio.
      watch(Cmd::SubsDelayUp), watch(Cmd::SubsDelayDown), watch(Cmd::NextSubsStream), watch(Cmd::SubsDebug),
      prep(Cmd::SubsDebug), watch(Cmd::ShowSubtitles), watch(Cmd::OpenSubtitles), watch(Cmd::SubtitleSettings),
      closeWindow("Subtitle settings"), watch(Cmd::ChooseSubtitles), closeWindow("Velvane v"), watch(Cmd::SubtitleNavigator),
      closeWindow("Subtitle navigator"), watch(Cmd::AudioSettings), closeWindow("Audio settings"), watch(Cmd::VolumeUp),
      watch(Cmd::VolumeDown), watch(Cmd::Mute), prep(Cmd::Mute), watch(Cmd::ExternalAudio),
      watch(Cmd::NextAudioStream), watch(Cmd::AudioDelayUp), watch(Cmd::AudioDelayDown),
      // The picture.
      watch(Cmd::PictureSettings), closeWindow("Picture settings"), watch(Cmd::ScreenShot),
      watch(Cmd::ScreenShotToClipboard), watch(Cmd::SaveThumbnails), closeWindow("Thumbnail sheet"),
      watch(Cmd::SaveScreenshotPack), watch(Cmd::Aspect16x9), watch(Cmd::Aspect4x3),
      watch(Cmd::FitWidth), watch(Cmd::FitHeight), watch(Cmd::AspectCustom), watch(Cmd::FreeStretch),
      watch(Cmd::AspectOriginal), prep(Cmd::Aspect16x9), watch(Cmd::NextAspectPreset),
      watch(Cmd::CustomAspectWindow), closeWindow("Custom aspect ratio"), watch(Cmd::ZoomIn), watch(Cmd::ZoomOut), watch(Cmd::BrightnessUp),
      watch(Cmd::BrightnessDown), watch(Cmd::ContrastUp), watch(Cmd::ContrastDown), watch(Cmd::SaturationUp),
      watch(Cmd::SaturationDown), watch(Cmd::ResetColours), watch(Cmd::DebugInfo), prep(Cmd::DebugInfo),
      watch(Cmd::Statistics), prep(Cmd::Statistics), watch(Cmd::CopyInfo), watch(Cmd::PrevChapter),
      watch(Cmd::NextChapter), watch(Cmd::DVDTitleMenu), watch(Cmd::DVDRootMenu), watch(Cmd::DVDSubtitleMenu),
      watch(Cmd::DVDAudioMenu), watch(Cmd::DVDAngleMenu), watch(Cmd::DVDChapterMenu),
      // The application and the system.
      watch(Cmd::Preferences), closeWindow("Settings"), watch(Cmd::Help), watch(Cmd::About), closeWindow("About Velvane"),
      watch(Cmd::PowerOff), closeWindow("Shut down the computer"), watch(Cmd::Hibernate),
      watch(Cmd::MonitorOff), watch(Cmd::HibernateAfterPlaylist), watch(Cmd::PowerOffAfterPlaylist),
      prep(Cmd::PowerOffAfterPlaylist), watch(Cmd::ForgetMediaSettings), watch(Cmd::RemoteHelp),
      watch(Cmd::Scheduler), closeWindow("Scheduler"),
      // The window's size and modes.
      watch(Cmd::Window50), watch(Cmd::Window100), watch(Cmd::Window150), watch(Cmd::Window200),
      watch(Cmd::RestoreWindow), watch(Cmd::NativeSize), watch(Cmd::MinimalMode), prep(Cmd::MinimalMode),
      watch(Cmd::FullScreen), prep(Cmd::FullScreen), watch(Cmd::Maximize), prep(Cmd::Maximize),
      watch(Cmd::Minimize), prep(Cmd::Minimize), watch(Cmd::AdvancedPlayList), prep(Cmd::AdvancedPlayList),
      // The playlist panel, with the cursor on the first row.
      watch(Cmd::PlayList), watch(Cmd::SortByPath), rawKey("Home"), watch(Cmd::MoveDown), watch(Cmd::MoveUp),
      // Sorted again, the playing clip is not the last: the next-file step stays in the list.
      watch(Cmd::Randomize), prep(Cmd::SortByPath), watch(Cmd::JumpToFile), closeWindow("Jump to file"), watch(Cmd::ShowInFileManager), watch(Cmd::PlayListReport),
      watch(Cmd::SavePlayList), watch(Cmd::AddFiles), watch(Cmd::AddFolder), watch(Cmd::NextFile),
      watch(Cmd::Pause), watch(Cmd::PrevFile), prep(Cmd::Pause),
      // The list's cursor row (the playing one, deletable here) goes.
      rawKey("Home"), watch(Cmd::MoveToTrash), rawKey("Home"), watch(Cmd::DeleteSelected),
      watch(Cmd::PlayCursor), prep(Cmd::Pause), watch(Cmd::Resume), prep(Cmd::Pause),
      // Emptying the list, and the end.
      watch(Cmd::ClearPlayList), watch(Cmd::Exit),
  };
  QStringList report, silent;
  QSet<int> looked;
  for (const Step &step : steps) {
    if (proc->state() == QProcess::NotRunning) break;
    if (step.kind != Step::Watch) {
      settle();
      if (step.kind == Step::Key) {
        key(QString::fromLatin1(step.key));
      } else if (step.kind == Step::Close) {
        // The window shows from the program's event loop, a moment after the command.
        const quint64 id = xsession::findWindow(QString::fromLatin1(step.key), 5000);
        EXPECT_NE(id, 0u) << "no window \"" << step.key << "\" to close; shown: " << shownWindows().toStdString();
        if (id) {
          xsession::key(id, QStringLiteral("Escape"));
        }
      } else {
        press(step.id);
      }
      pause(300);
      continue;
    }
    looked.insert(step.id);
    QString seen = observe(step.id);
    // A new random order may by chance be the old one.
    for (int again = 0; seen.isEmpty() && step.id == Cmd::Randomize && again < 3; ++again) seen = observe(step.id);
    report << QStringLiteral("%1: %2").arg(step.id).arg(seen);
    if (seen.isEmpty()) silent << QString::number(step.id);
  }
  EXPECT_TRUE(proc->waitForFinished(20000)) << "the exit command did not end the program";
  QStringList missing;
  for (int id : ids)
    if (!looked.contains(id)) missing << QString::number(id);
  EXPECT_TRUE(missing.isEmpty()) << "commands not tried: " << missing.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(silent.isEmpty()) << "commands that neither acted nor said why: "
                                << silent.join(QLatin1Char(' ')).toStdString() << "\n"
                                << report.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
