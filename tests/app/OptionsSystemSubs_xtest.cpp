// The System page, the subtitles tab of the on-screen display page and the screenshot
// information dialog in the real player on an X server, driven as a user would: the battery
// preview runs while the System page shows and its processor-load box starts and stops the
// caption's figure on OK; "forced subtitles only" ticked on the subtitles tab reaches the
// playing file's libmpv at once on OK (no reopening); a folder added through the tab's
// folders button asks for the restart that brings the player back; and the information
// switched on in the screenshot information dialog (from the Video page) is written onto the
// next screenshot. Screenshots are kept beside the test (syssubs_*.png).
#include "XProgram.h"
#include "core/SettingsSchema.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QStandardPaths>

namespace S = qx::settings;
using namespace xprogram;

namespace {

// Places in the options dialog (its own pixels), read off its screenshots.
const QPoint kCpuUsageBox(199, 113);     // System page, expert mode: "processor load"
const QPoint kForcedOnlyBox(212, 379);    // subtitles tab, expert mode: "forced only"
const QPoint kFoldersButton(320, 311);   // subtitles tab: "Subtitle folders..."
const QPoint kScrInfosButton(431, 597);  // Video page, second tab: "Screenshot information"
// In the screenshot information dialog: the switch under the memo.
const QPoint kScrInfoSwitch(18, 212);

bool isWhite(QRgb c) { return qRed(c) > 220 && qGreen(c) > 220 && qBlue(c) > 220; }

int count(const QImage &shot, bool (*test)(QRgb)) {
  int n = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (test(shot.pixel(x, y))) ++n;
  return n;
}

// Pixels of the player's picture area: everything but the bottom 80 rows (the panel).
int whiteInPicture(const QImage &shot) {
  return count(shot.copy(0, 0, shot.width(), std::max(0, shot.height() - 80)), isWhite);
}

class OptionsSystemSubs : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    requireTools({"xdotool", "import", "ffmpeg"});
  }
  // A grey clip of 30 s, with a subtitle file beside it when `subtitle` is set.
  QString makeClip(bool subtitle) {
    const QString dir = qxtest::freshDir(QStringLiteral("syssubs"));
    const QString clip = dir + QStringLiteral("/grey.mkv");
    run(QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0x808080:size=480x360:rate=10:duration=30", "-c:v", "libx264",
         "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip},
        60000);
    if (subtitle) qxtest::writeFile(dir + QStringLiteral("/grey.srt"), "1\r\n00:00:00,000 --> 00:00:30,000\r\nHELLO WORLD\r\n\r\n");
    return clip;
  }
  // Opens the options dialog by its key (F10) and waits until it takes keys and is drawn.
  quint64 openOptions(quint64 w, const QString &tag) {
    key(w, QStringLiteral("F10"));
    const quint64 d = findWindow(QStringLiteral("Settings"));
    if (d) {
      xsession::waitForFocus(d);
      xsession::peekUntil(d, QString(), QStringLiteral("syssubs_") + tag, dialogDrawn);
    }
    return d;
  }
  // Clicks a check box of a window and waits until its box shows the change; the window as
  // drawn then, saved as <tag>.png.
  static QImage tick(quint64 id, const QPoint &box, const QString &tag) {
    const QImage before = xsession::peek(id);
    const QRect r(box - QPoint(8, 8), QSize(17, 17));
    click(id, box);
    return xsession::peekUntil(id, QString(), tag, [&](const QImage &s) { return changed(before, s, r) > 5; });
  }
  void ok(quint64 d) {
    const QRect g = windowGeometry(d);
    click(d, QPoint(g.width() - 130, g.height() - 16));
    waitFor([] { return findWindow(QStringLiteral("Settings"), 200) == 0; }, 10000);
  }
};

TEST_F(OptionsSystemSubs, BatteryPreviewRunsAndTheProcessorBoxStartsAndStopsTheCaptionFigure) {
  prepareSettings([](CXMLPrefs &p) {
    S::Config_ActivePage.set(p, 7);
    S::FrontEnd_Expert.set(p, true);
  });
  if (HasFatalFailure()) return;
  // The session log tells when the player has started up and sits idle.
  const QString log = enableSessionLog(xdg);
  start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForSessionLine(log, QStringLiteral("TfrMain: ticks dormant")));
  EXPECT_FALSE(windowTitle(w).contains(QStringLiteral("CPU")));
  const quint64 d = openOptions(w, QStringLiteral("system"));
  ASSERT_NE(d, 0u);
  // Only the battery preview moves on the page.
  const QImage a = snapshot(d, QStringLiteral("syssubs_system_a"));
  const QImage b = xsession::peekUntil(d, QString(), QStringLiteral("syssubs_system_b"),
                                       [&](const QImage &s) { return changed(a, s, a.rect()) > 20; });
  const int moved = changed(a, b, a.rect());
  EXPECT_GT(moved, 20) << "the battery preview does not run";
  EXPECT_LT(moved, 126 * 50) << "more than the preview changed";

  tick(d, kCpuUsageBox, QStringLiteral("syssubs_system_cpu"));
  ok(d);
  ASSERT_EQ(findWindow(QStringLiteral("Settings"), 200), 0u);
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[CPU:"), 15000).contains(QStringLiteral("[CPU:"))) << windowTitle(w).toStdString();

  const quint64 again = openOptions(w, QStringLiteral("system_again"));
  ASSERT_NE(again, 0u);
  click(again, kCpuUsageBox);
  ok(again);
  EXPECT_TRUE(waitFor([&] { return !windowTitle(w).contains(QStringLiteral("CPU")); }, 10000)) << windowTitle(w).toStdString();

  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(procs.last()->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(S::Core_CpuUsage.get(prefs), 0);
}

TEST_F(OptionsSystemSubs, ForcedOnlyTickedOnTheSubtitlesTabReachesThePlayingFileAtOnce) {
  const QString clip = makeClip(true);
  const QString socket = qxtest::freshDir(QStringLiteral("ipc")) + QStringLiteral("/mpv.sock");
  rendererOptions = QStringLiteral("ao=null input-ipc-server=") + socket;
  prepareSettings([](CXMLPrefs &p) {
    S::Config_ActivePage.set(p, 8);
    S::Config_ActiveTabOSD.set(p, 1);
    S::FrontEnd_Expert.set(p, true);
  });
  if (HasFatalFailure()) return;
  start({clip});
  const quint64 w = findWindow(QStringLiteral("grey.mkv"), 20000);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(socket));
  key(w, QStringLiteral("v"));  // pause
  ASSERT_TRUE(waitForPaused(socket));
  const QImage before = xsession::peekUntil(w, QString(), QStringLiteral("syssubs_subs_before"),
                                            [](const QImage &s) { return whiteInPicture(s) > 50; });
  ASSERT_GT(whiteInPicture(before), 50) << "the subtitle does not show";
  ASSERT_EQ(mpvProperty(socket, QStringLiteral("sub-forced-only")), QJsonValue(false));
  const double position = mpvProperty(socket, QStringLiteral("time-pos")).toDouble();
  const quint64 d = openOptions(w, QStringLiteral("subs_tab"));
  ASSERT_NE(d, 0u);
  tick(d, kForcedOnlyBox, QStringLiteral("syssubs_subs_forced"));
  ok(d);
  ASSERT_EQ(findWindow(QStringLiteral("Settings"), 200), 0u);
  // The playing file has it now, and was not opened again: still paused where it was.
  EXPECT_TRUE(waitFor([&] { return mpvProperty(socket, QStringLiteral("sub-forced-only")) == QJsonValue(true); }, 10000));
  EXPECT_EQ(mpvProperty(socket, QStringLiteral("pause")), QJsonValue(true));
  EXPECT_NEAR(mpvProperty(socket, QStringLiteral("time-pos")).toDouble(), position, 0.05);
  snapshot(w, QStringLiteral("syssubs_subs_after"));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(procs.last()->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_TRUE(S::Subtitles_ForcedOnly.get(prefs));
}

TEST_F(OptionsSystemSubs, AFolderAddedThroughTheSubtitlesTabAsksForTheRestart) {
  prepareSettings([](CXMLPrefs &p) {
    S::Config_ActivePage.set(p, 8);
    S::Config_ActiveTabOSD.set(p, 1);
    S::Subtitles_Folder_Use.set(p, true);
  });
  if (HasFatalFailure()) return;
  // The session log tells when the copy started again has started up.
  const QString log = enableSessionLog(xdg);
  start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  const quint64 d = openOptions(w, QStringLiteral("subs_folders_tab"));
  ASSERT_NE(d, 0u);
  click(d, kFoldersButton);
  const quint64 list = findWindow(QStringLiteral("Folders of subtitle files"));
  ASSERT_NE(list, 0u) << "the subtitle folders dialog did not open";
  ASSERT_TRUE(xsession::waitForFocus(list));
  run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("--"),
                                  QStringLiteral("./from-the-tab")});
  key(list, QStringLiteral("Return"));
  snapshot(list, QStringLiteral("syssubs_folders_added"));
  key(list, QStringLiteral("Escape"));  // saves and closes
  ASSERT_TRUE(waitFor([] { return findWindow(QStringLiteral("Folders of subtitle files"), 200) == 0; }, 10000));
  ok(d);
  // The restart the page asked for happens when the player ends: a new copy starts.
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(procs.last()->waitForFinished(15000));
  const QString saved = QString::fromUtf8(qxtest::readFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_TRUE(saved.contains(QStringLiteral("./from-the-tab"))) << "the folder is kept";
  qint64 pid = 0;
  const quint64 restarted = liveWindow(QStringLiteral("Velvane"), &pid);
  EXPECT_NE(restarted, 0u) << "the player did not start again";
  if (restarted) {
    // Its window exists, so it has emptied the log for its own session.
    EXPECT_TRUE(waitForSessionLine(log, QStringLiteral("=== Application is responsible")));
    key(restarted, QStringLiteral("Escape"));
    if (!waitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }, 15000)) endProcess(pid);
  }
}

TEST_F(OptionsSystemSubs, InformationSwitchedOnInTheScreenshotDialogIsWrittenOntoTheNextScreenshot) {
  const QString clip = makeClip(false);
  const QString shots = qxtest::freshDir(QStringLiteral("shots"));
  prepareSettings([&](CXMLPrefs &p) {
    S::Config_ActivePage.set(p, 4);
    S::Config_ActiveTabVideo.set(p, 1);
    S::App_ScreenShotDir.set(p, shots);
    S::App_ScreenShotFormat.set(p, 2);
  });
  if (HasFatalFailure()) return;
  const QString socket = qxtest::freshDir(QStringLiteral("ipc")) + QStringLiteral("/mpv.sock");
  rendererOptions = QStringLiteral("ao=null input-ipc-server=") + socket;
  start({clip});
  const quint64 w = findWindow(QStringLiteral("grey.mkv"), 20000);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(socket));
  key(w, QStringLiteral("v"));  // pause
  ASSERT_TRUE(waitForPaused(socket));
  auto shotFiles = [&] {
    QStringList files;
    QDirIterator it(shots, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
  };
  // Pixels of a screenshot far from the clip's grey.
  auto marks = [](const QString &path) {
    QImage img;
    if (!waitFor([&] { return img.load(path); }, 10000)) return -1;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += diff(img.pixel(x, y), qRgb(128, 128, 128)) > 90 ? 1 : 0;
    return n;
  };
  key(w, QStringLiteral("F12"));
  ASSERT_TRUE(waitFor([&] { return shotFiles().size() == 1; }, 10000)) << "no screenshot";
  EXPECT_LT(marks(shotFiles().first()), 20) << "the plain screenshot is grey";
  QFile::remove(QStringLiteral("syssubs_shot_plain.png"));
  QFile::copy(shotFiles().first(), QStringLiteral("syssubs_shot_plain.png"));
  // The next screenshot of the paused clip takes the same name.
  ASSERT_TRUE(QFile::remove(shotFiles().first()));

  const quint64 d = openOptions(w, QStringLiteral("video_misc"));
  ASSERT_NE(d, 0u);
  click(d, kScrInfosButton);
  const quint64 info = findWindow(QStringLiteral("Screenshot information"));
  ASSERT_NE(info, 0u) << "the screenshot information dialog did not open";
  ASSERT_TRUE(xsession::waitForFocus(info));
  xsession::peekUntil(info, QString(), QStringLiteral("syssubs_scrinfo"), dialogDrawn);
  tick(info, kScrInfoSwitch, QStringLiteral("syssubs_scrinfo_on"));
  key(info, QStringLiteral("Escape"));  // saves, as the save button does
  ASSERT_TRUE(waitFor([] { return findWindow(QStringLiteral("Screenshot information"), 200) == 0; }, 10000));
  ok(d);
  ASSERT_EQ(findWindow(QStringLiteral("Settings"), 200), 0u);

  key(w, QStringLiteral("F12"));
  ASSERT_TRUE(waitFor([&] { return shotFiles().size() == 1; }, 10000)) << "no second screenshot";
  EXPECT_GT(marks(shotFiles().first()), 100) << "no information on the second screenshot";
  QFile::remove(QStringLiteral("syssubs_shot_info.png"));
  QFile::copy(shotFiles().first(), QStringLiteral("syssubs_shot_info.png"));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(procs.last()->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_TRUE(S::App_ScreenShotTimestamp.get(prefs));
}

}  // namespace
