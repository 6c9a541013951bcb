// The real main form in a whole player (core, playlist, player, real renderer): drops, the
// end-of-media road, command routing through the window's handle, the transport state, the
// command-line window switches and what the form stores when it ends.
#include "MainFormRig.h"
#include "core/PowerControl.h"

#include "core/CommandCatalogue.h"
#include "core/LanguageManager.h"
#include "core/XMLPrefs.h"
#include "mainwindow/FrmFilters.h"
#include "mainwindow/OSDManager.h"
#include "mainwindow/VideoPanel.h"
#include "platform/WindowMessages.h"
#include "skin/BuiltinBars.h"

#include <QDropEvent>
#include <QElapsedTimer>
#include <QTimer>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

using formrig::FormRig;
using formrig::Spin;
using formrig::SpinUntil;

namespace {

// Drops `paths` on the window at the centre of `target` as the desktop would.
void DropOn(TfrMain *form, QWidget *target, const QStringList &paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString &p : paths) urls << QUrl::fromLocalFile(p);
  data.setUrls(urls);
  const QPointF at = target->mapTo(form, target->rect().center());
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form, &drop);
}

class MainFormTest : public FormRig {};

TEST_F(MainFormTest, TwoDroppedClipsPlayOneAfterTheOther) {
  StartUp();
  form->show();
  const QString a = qxtest::media(QStringLiteral("short1.mkv"));
  const QString b = qxtest::media(QStringLiteral("short2.mkv"));
  DropOn(form, form->MoviePanel(), {a, b});
  ASSERT_EQ(List()->Count(), 2);
  ASSERT_TRUE(WaitPlaying(a)) << Playing().toStdString();
  // A blank before the (empty) CPU figure and one before the (empty) decoding mark.
  EXPECT_EQ(form->Caption(), QStringLiteral("[1/2] short1.mkv  "));
  // The seek bar follows the position and knows the duration.
  ASSERT_TRUE(SpinUntil([&] { return form->TimeBar()->Position() > 200; }, 5000));
  EXPECT_NEAR(double(form->TimeBar()->Duration() / 100000), 1500.0, 200.0);
  EXPECT_FALSE(form->ButtonEnabled(7));  // previous: the first entry plays
  EXPECT_TRUE(form->ButtonEnabled(9));
  // The end of the first clip starts the second.
  ASSERT_TRUE(WaitPlaying(b, 15000)) << Playing().toStdString();
  EXPECT_EQ(List()->PlayingIndex(), 1);
  EXPECT_TRUE(form->ButtonEnabled(7));
  EXPECT_FALSE(form->ButtonEnabled(9));
  // The video is drawn inside the panel that carries the renderer's handle.
  QWidget *video = form->MoviePanel()->findChild<QWidget *>(QStringLiteral("KMVideo"));
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(form->MoviePanel()->property("qxWindowHandle").toUInt(), form->VideoPanelHandle());
  EXPECT_NE(form->VideoPanelHandle(), form->Handle());
}

// With "OnOpen.AutoSeek" an ending mark taken on an episode of the same length skips the
// rest: the next entry starts long before the end. The next entry is far longer (30 s against
// 4 s), so it is no episode of that length and plays on: one within 5 s of the first would be
// skipped at the mark too, and, being the last, stopped before the test could see it.
TEST_F(MainFormTest, EndingMarkSkipsToTheNextEpisode) {
  StartUp([](CXMLPrefs &p) { p.SetBool(QStringLiteral("OnOpen.AutoSeek"), true); });
  form->show();
  const QString a = qxtest::media(QStringLiteral("clip.mkv"));
  const QString next = qxtest::media(QStringLiteral("longgop.mp4"));
  List()->AddList({a}, dplEnd);
  List()->AddList({next}, dplEnd);
  List()->PlayIndex(0, -1, true);
  ASSERT_TRUE(WaitPlaying(a));
  Ex().OpeningRefDuration = TfrMain::Facade()->Duration();  // about 4 s
  Ex().EndingStartPos = 800;
  // Media time, not wall time: the furthest position seen in the first clip stays far
  // from its end (about 4 s) however slowly the machine runs.
  std::int64_t furthest = 0;
  ASSERT_TRUE(SpinUntil([&] {
    if (Playing() == a) furthest = std::max(furthest, TfrMain::Facade()->Position());
    return Playing() == next;
  }, 15000));
  EXPECT_GT(furthest, 0);
  EXPECT_LT(furthest, 3000) << "the ending was not skipped";
}

TEST_F(MainFormTest, DroppingOnlyASubtitleWhilePlayingKeepsThePlaylist) {
  StartUp();
  form->show();
  const QString a = qxtest::media(QStringLiteral("clip.mkv"));
  const QString b = qxtest::media(QStringLiteral("short1.mkv"));
  DropOn(form, form->MoviePanel(), {a, b});
  ASSERT_TRUE(WaitPlaying(a));
  const QString srt = qxtest::freshDir(QStringLiteral("subs")) + QStringLiteral("/extra.srt");
  qxtest::writeFile(srt, "1\n00:00:00,000 --> 00:00:03,000\nHello\n\n");
  EXPECT_EQ(form->DropPaths({srt}, form->MoviePanel()->geometry().center()), TDropOutcome::ExternalSubs);
  EXPECT_EQ(List()->Count(), 2);
  EXPECT_EQ(Playing(), a);
}

// The commands of tool windows open their windows (filter graph, scheduler, report chooser)
// and show nothing on the display; the information line does nothing unless
// "OSD.InfoStrEnabled" is on.
TEST_F(MainFormTest, ToolWindowCommandsOpenTheirWindowsAndTheInfoLineNeedsItsSetting) {
  StartUp();
  form->show();
  const QString a = qxtest::media(QStringLiteral("clip.mkv"));
  DropOn(form, form->MoviePanel(), {a});
  ASSERT_TRUE(WaitPlaying(a));
  auto run = [&](int id) {
    form->OSD()->SetText(QString(), 0, 0);
    qx::platform::sendMessage(form->Handle(), qx::platform::WM_PLAYERCOMMAND, std::uintptr_t(id), 0);
    return form->OSD()->Text();
  };
  // The filter graph is built: its window shows (modally, from the event loop) the playing
  // file's decode chain, and is closed here once it is up.
  int boxes = -1;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *graph = dynamic_cast<TfrFilters *>(w); graph && graph->isVisible()) {
        boxes = int(graph->Box()->Controls().size());
        graph->reject();
      }
  });
  closer.start(50);
  EXPECT_EQ(run(Cmd::FilterGraph), QString());
  QElapsedTimer waited;
  waited.start();
  while (boxes < 0 && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  closer.stop();
  EXPECT_GE(boxes, 4) << "source, demuxer, a decoder and an output at least";
  // The scheduler is built: its window shows instead.
  EXPECT_EQ(run(Cmd::Scheduler), QString());
  bool scheduler = false;
  for (QWidget *w : QApplication::topLevelWidgets()) scheduler |= w->objectName() == QLatin1String("frScheduler") && w->isVisible();
  EXPECT_TRUE(scheduler);
  // The report asks for its file (answered "cancel" unattended) instead.
  EXPECT_EQ(run(Cmd::PlayListReport), QString());

  EXPECT_EQ(run(Cmd::OSDInfo), QString());
  EXPECT_EQ(run(Cmd::CopyInfo), QString());
  Core->Prefs->SetBool(QStringLiteral("OSD.InfoStrEnabled"), true);
  // With it on, the information line shows the playing file.
  EXPECT_TRUE(run(Cmd::OSDInfo).contains(QStringLiteral("clip.mkv")));
  EXPECT_TRUE(run(Cmd::CopyInfo).contains(QStringLiteral("clip.mkv")));
}

TEST_F(MainFormTest, TransportLatchesButtonsAndModels) {
  StartUp();
  form->show();
  const QString a = qxtest::media(QStringLiteral("clip.mkv"));
  DropOn(form, form->MoviePanel(), {a});
  ASSERT_TRUE(WaitPlaying(a));
  EXPECT_TRUE(form->ButtonDown(1));
  EXPECT_EQ(Model("Playback.Play"), 1);

  // An open ends A-B repeat.
  Ex().ABRepeatState = 2;
  form->FullScreenPanelMarkA = form->FullScreenPanelMarkB = false;
  List()->PlayIndex(0, -1, true);
  ASSERT_TRUE(WaitPlaying(a));
  EXPECT_EQ(Ex().ABRepeatState, 0);
  EXPECT_TRUE(form->FullScreenPanelMarkA && form->FullScreenPanelMarkB);

  // A sent command has run when the send returns; its effect on the engine follows.
  qx::platform::sendMessage(form->Handle(), qx::platform::WM_PLAYERCOMMAND, 102, 0);
  EXPECT_TRUE(form->ButtonDown(3));
  EXPECT_FALSE(form->ButtonDown(1));
  EXPECT_EQ(Model("Playback.Stop"), 1);
  EXPECT_EQ(Model("Playback.Play"), 0);
  // The pause text: "Pause: {H}:{M}:{S} (percent%)".
  EXPECT_TRUE(form->OSD()->Text().startsWith(QStringLiteral("Pause: 0:00:0"))) << form->OSD()->Text().toStdString();
  EXPECT_TRUE(form->OSD()->Text().endsWith(QStringLiteral("%)"))) << form->OSD()->Text().toStdString();
  ASSERT_TRUE(SpinUntil([&] { return form->PlayerState() == 3; }, 5000));

  form->StopPlayback();
  EXPECT_TRUE(Playing().isEmpty());
  EXPECT_EQ(form->PlayerState(), 0);
  EXPECT_TRUE(form->ButtonDown(3));
  EXPECT_EQ(Model("Playback.Stop"), 0);
  EXPECT_EQ(Model("App.SuperPlay"), 0);
  EXPECT_TRUE(form->MoviePanel()->LogoMark());
  EXPECT_EQ(Core->Prefs->GetInteger(QStringLiteral("Last.PlayListIdx")), 0);
  // Pause while stopped changes no button and no model.
  form->Pause();
  EXPECT_TRUE(form->ButtonDown(3));
  EXPECT_FALSE(form->ButtonDown(1));
  EXPECT_EQ(Model("Playback.Stop"), 0);
  EXPECT_EQ(Model("Playback.Play"), 0);
}

TEST_F(MainFormTest, PostedFullScreenTogglesOnceAndBack) {
  StartUp();
  form->show();
  const QRect before = form->geometry();
  qx::platform::postMessage(form->Handle(), qx::platform::WM_PLAYERCOMMAND, 202, 0);
  EXPECT_FALSE(form->IsFullScreen());  // posted: not yet
  ASSERT_TRUE(SpinUntil([&] { return form->IsFullScreen(); }, 2000));
  Spin(300);  // no echo of the window's own model write may toggle it back
  EXPECT_TRUE(form->IsFullScreen());
  EXPECT_TRUE(form->ButtonDown(slotFullScreen));
  EXPECT_FALSE(form->ControlPanelVisible());
  qx::platform::postMessage(form->Handle(), qx::platform::WM_PLAYERCOMMAND, 202, 0);
  ASSERT_TRUE(SpinUntil([&] { return !form->IsFullScreen(); }, 2000));
  EXPECT_TRUE(form->ControlPanelVisible());
  EXPECT_EQ(form->geometry(), before);
}

// The playlist panel is never narrower than "Zarar.Size.MinWidthPL", also with a width an
// older run kept; full screen gives it its full-screen width and leaving gives the window's
// back, which is also the width kept while in full screen.
TEST_F(MainFormTest, PlaylistPanelWidthsThroughFullScreen) {
  StartUp([](CXMLPrefs &p) {
    p.SetInteger(QStringLiteral("Playlist.InternalPlaylistWidth"), 6);
    p.SetInteger(QStringLiteral("Zarar.Size.WidthPLFS"), 300);
  });
  EXPECT_EQ(form->PlayListPanelWidth(), 160) << "a kept width below the minimum";
  form->SetPlayListPanelWidth(20);
  EXPECT_EQ(form->PlayListPanelWidth(), 160);
  form->show();
  form->setGeometry(100, 100, 800, 500);
  form->ShowPlayList(true, true);
  form->SetPlayListPanelWidth(220);
  Spin(50);
  qx::platform::postMessage(form->Handle(), qx::platform::WM_PLAYERCOMMAND, 202, 0);
  ASSERT_TRUE(SpinUntil([&] { return form->IsFullScreen(); }, 2000));
  EXPECT_EQ(form->PlayListPanelWidth(), 300);
  EXPECT_EQ(form->WindowedPlayListPanelWidth(), 220);
  qx::platform::postMessage(form->Handle(), qx::platform::WM_PLAYERCOMMAND, 202, 0);
  ASSERT_TRUE(SpinUntil([&] { return !form->IsFullScreen(); }, 2000));
  EXPECT_EQ(form->PlayListPanelWidth(), 220);
  EXPECT_EQ(form->WindowedPlayListPanelWidth(), 220);
}

// Each show of the playlist panel applies the settings as they are then: the options page's
// hide-and-show after its changes widens the panel to a raised least width, and the panel takes
// the background colour of "PlayList.BackgroundColor" (skin colours off) or the skin's.
TEST_F(MainFormTest, ShownPlaylistPanelTakesTheLeastWidthAndColourOfTheSettings) {
  StartUp();
  form->show();
  form->setGeometry(100, 100, 800, 500);
  form->ShowPlayList(true, true);
  auto *panel = form->findChild<QWidget *>(QStringLiteral("pnPlayList"));
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(SpinUntil([&] { return panel->isVisible() && panel->width() > 0; }, 2000));
  EXPECT_LT(panel->width(), 320);
  CXMLPrefs *p = Core->Prefs.get();
  p->SetInteger(QStringLiteral("Zarar.Size.MinWidthPL"), 320);
  p->SetInteger(QStringLiteral("PlayList.UseSkinColor"), 0);
  p->SetString(QStringLiteral("PlayList.BackgroundColor"), QStringLiteral("clNavy"));
  form->ApplySettings();
  form->ShowPlayList(false, true);
  form->ShowPlayList(true, true);
  EXPECT_EQ(panel->width(), 320);
  EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(0, 0, 128));
  // Changed without the options page: the next show applies it.
  p->SetString(QStringLiteral("PlayList.BackgroundColor"), QStringLiteral("32768"));
  form->ShowPlayList(false, true);
  form->ShowPlayList(true, true);
  EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(0, 128, 0));
  p->SetInteger(QStringLiteral("PlayList.UseSkinColor"), 1);
  form->ShowPlayList(false, true);
  form->ShowPlayList(true, true);
  const QColor skin = SkinWindowState().PlayListColor;
  ASSERT_TRUE(skin.isValid());
  EXPECT_EQ(panel->palette().color(QPalette::Window), skin);
}

// In full screen without panels the cursor hides "Mouse.TimeOut" (1 s = 5 ticks) after the
// last mouse move over the video; a move shows it again; in a window it never hides.
TEST_F(MainFormTest, CursorHidesInFullScreenAfterTheTimeOut) {
  StartUp();
  form->show();
  QApplication::setActiveWindow(form);
  ASSERT_TRUE(SpinUntil([&] { return form->isActiveWindow(); }, 2000));
  form->PositionTimer().stop();  // the ticks are counted by hand
  form->ResetMouseHideCounter();
  for (int i = 0; i < 8; ++i) form->TimerTimer();
  EXPECT_TRUE(form->CursorShown()) << "hidden in a window";

  form->EnterFullScreen();
  ASSERT_FALSE(form->ControlPanelVisible());
  form->ResetMouseHideCounter();
  for (int i = 0; i < 4; ++i) form->TimerTimer();
  EXPECT_TRUE(form->CursorShown()) << "hidden too early";
  form->TimerTimer();
  EXPECT_FALSE(form->CursorShown()) << "not hidden after 5 ticks";
  QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(form->MoviePanel(), &move);
  EXPECT_TRUE(form->CursorShown());
  form->LeaveFullScreen();
}

TEST_F(MainFormTest, PrevNextButtonsFollowThePlayingIndex) {
  StartUp();
  struct Case {
    int count, playing;
    bool prev, next;
  };
  const Case cases[] = {{0, -1, true, true}, {1, 0, false, false}, {3, 0, false, true},
                        {3, 1, true, true},  {3, 2, true, false}};
  for (const Case &c : cases) {
    List()->Clear();
    QStringList paths;
    for (int i = 0; i < c.count; ++i) paths << qxtest::media(QStringLiteral("short%1.mkv").arg(i + 1));
    if (!paths.isEmpty()) List()->AddList(paths, dplEnd);
    if (c.playing >= 0) List()->SetCurrentIndex(c.playing);
    form->UpdatePrevNextButtons();
    EXPECT_EQ(form->ButtonEnabled(7), c.prev) << c.count << "/" << c.playing;
    EXPECT_EQ(form->ButtonEnabled(9), c.next) << c.count << "/" << c.playing;
  }
}

TEST_F(MainFormTest, WindowSwitchParsers) {
  struct Case {
    const char *value;
    std::optional<QPoint> zoom, ratio;
  };
  const Case cases[] = {
      {"120", QPoint(120, 120), std::nullopt},
      {"120:80", QPoint(120, 80), QPoint(120, 80)},
      {"16:9", QPoint(16, 9), QPoint(16, 9)},
      {"16", QPoint(16, 16), std::nullopt},
      {"abc", std::nullopt, std::nullopt},
      {"12:x", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(TfrMain::ParseZoomSwitch(QString::fromLatin1(c.value)), c.zoom) << c.value;
    EXPECT_EQ(TfrMain::ParseRatioSwitch(QString::fromLatin1(c.value)), c.ratio) << c.value;
  }
}

// The window switches of the command line apply when the file replaced the playlist and
// started from the position tick; a file added without replacing plays without them.
TEST_F(MainFormTest, CommandLineFileWithFullScreenSwitchReplacing) {
  const QString a = qxtest::media(QStringLiteral("clip.mkv"));
  StartUp([](CXMLPrefs &p) { p.SetInteger(QStringLiteral("PlayList.AddReplacing"), 1); },
          {QStringLiteral("QX"), a, QStringLiteral("/FULLSCREEN")});
  form->show();
  EXPECT_TRUE(Core->CmdLineDone);
  EXPECT_TRUE(form->CmdLineStartPending());
  ASSERT_TRUE(WaitPlaying(a));
  ASSERT_TRUE(SpinUntil([&] { return form->IsFullScreen(); }, 3000));
  EXPECT_EQ(List()->Count(), 1);
}

TEST_F(MainFormTest, CommandLineFileAddedWithoutReplacingIgnoresSwitches) {
  const QString a = qxtest::media(QStringLiteral("clip.mkv"));
  StartUp([](CXMLPrefs &p) { p.SetInteger(QStringLiteral("PlayList.AddReplacing"), 0); },
          {QStringLiteral("QX"), a, QStringLiteral("/FULLSCREEN")});
  form->show();
  ASSERT_TRUE(WaitPlaying(a));
  Spin(500);
  EXPECT_FALSE(form->IsFullScreen());
}

// A command line (own or handed over): a missing file changes nothing but is said, "/ADD"
// appends without clearing or starting, otherwise it replaces the playlist and starts at the
// next position tick ("PlayList.AddReplacing" 1); file addresses become local paths; several
// files are all added in their order and the first plays.
TEST_F(MainFormTest, CommandLineAddsReplacesOrIgnores) {
  StartUp([](CXMLPrefs &p) { p.SetInteger(QStringLiteral("PlayList.AddReplacing"), 1); });
  const QString one = qxtest::media(QStringLiteral("short1.mkv"));
  const QString two = qxtest::media(QStringLiteral("short2.mkv"));
  const QString three = qxtest::media(QStringLiteral("short3.mkv"));
  List()->AddList({one}, dplEnd);

  form->show();
  Core->ProcessCmdLine({QStringLiteral("QX"), QStringLiteral("/no/such/file.mkv")});
  EXPECT_EQ(List()->Count(), 1);
  EXPECT_FALSE(form->CmdLineStartPending());
  EXPECT_EQ(form->OSD()->Text(), QStringLiteral("Unable to open the file: file.mkv"));

  Core->ProcessCmdLine({QStringLiteral("QX"), two, QStringLiteral("/ADD")});
  EXPECT_EQ(List()->Count(), 2);
  EXPECT_FALSE(form->CmdLineStartPending());
  EXPECT_TRUE(Playing().isEmpty());

  Core->ProcessCmdLine({QStringLiteral("QX"), QUrl::fromLocalFile(three).toString()});
  ASSERT_EQ(List()->Count(), 1);
  EXPECT_EQ(List()->Entries.At(0)->FullPath, three);
  EXPECT_TRUE(form->CmdLineStartPending());
  ASSERT_TRUE(WaitPlaying(three));
  EXPECT_FALSE(form->CmdLineStartPending());

  Core->ProcessCmdLine({QStringLiteral("QX"), two, one, three});
  ASSERT_EQ(List()->Count(), 3);
  EXPECT_EQ(List()->Entries.At(0)->FullPath, two);
  EXPECT_EQ(List()->Entries.At(1)->FullPath, one);
  EXPECT_EQ(List()->Entries.At(2)->FullPath, three);
  ASSERT_TRUE(WaitPlaying(two));
}

// Start: the latched buttons come from the settings and the position tick runs; a kept
// playlist of more than 500 bytes is backed up beside it in the data folder.
TEST_F(MainFormTest, StartTakesLatchesAndBacksUpALargePlaylist) {
  struct Case {
    int bytes;
    bool backup;
  };
  for (const Case c : {Case{500, false}, Case{501, true}}) {
    StartUp([&](CXMLPrefs &p) {
      p.SetBool(QStringLiteral("Zarar.BakQxp"), true);
      p.SetBool(QStringLiteral("Playlist.Repeat"), true);
      p.SetBool(QStringLiteral("FrontEnd.Mute"), true);
      p.SetBool(QStringLiteral("Playlist.ShowBookmarks"), false);
      QByteArray bytes(c.bytes, '#');
      qxtest::writeFile(Core->GetDataDir() + QStringLiteral("QX.qxp"), bytes);
    });
    EXPECT_EQ(QFileInfo::exists(Core->GetDataDir() + QStringLiteral("QX_qxp.bak")), c.backup) << c.bytes;
    EXPECT_TRUE(form->ButtonDown(slotRepeat));
    EXPECT_TRUE(form->ButtonDown(slotMute));
    EXPECT_FALSE(form->ButtonDown(slotBookmarks));
    EXPECT_TRUE(form->PositionTimer().isActive());
    TearDown();
    SetUp();
  }
}

TEST_F(MainFormTest, FinalizeStoresTheVideoRectangle) {
  StartUp();
  form->show();
  form->setGeometry(100, 120, 640, 480);
  Spin(50);
  const int caption = form->CaptionHeight(), panel = form->PanelHeight();
  form->Finalize();
  const CXMLPrefs &p = *Core->Prefs;
  EXPECT_EQ(p.GetInteger(QStringLiteral("FrontEnd.Pos.Left")), 100);
  EXPECT_EQ(p.GetInteger(QStringLiteral("FrontEnd.Pos.Top")), 120 + caption);
  EXPECT_EQ(p.GetInteger(QStringLiteral("FrontEnd.Pos.Right")), 740);
  EXPECT_EQ(p.GetInteger(QStringLiteral("FrontEnd.Pos.Bottom")), 600 - panel);
  EXPECT_TRUE(p.GetBool(QStringLiteral("FrontEnd.PanelsState")));
}

// Counts the runs of the exit (its first step asks the window for the play history).
class CountingForm : public TfrMain {
 public:
  CountingForm() : TfrMain(PlayerMainFormWiring()) {}
  void UpdatePlayHistoryOnExit() override { ++exits; }
  int exits = 0;
};

TEST_F(MainFormTest, ExitRequestRunsTheExitOnce) {
  makeForm = [] { return new CountingForm; };
  StartUp();
  auto *counting = static_cast<CountingForm *>(form);
  form->ExitRequested();
  form->ExitRequested();
  QCloseEvent close;
  QApplication::sendEvent(form, &close);
  EXPECT_TRUE(close.isAccepted());  // the close the exit's own quit asks for
  EXPECT_EQ(counting->exits, 1);
}

}  // namespace

// The end of a single file with "OnDone.Rewind" and "OnDone.AndPause" (the defaults): without
// "Zarar.StopFile" the file stays open, back at its start and paused; with it the media is torn
// down. Either way the transport stops showing the playing look, and Play starts again from
// the beginning.
class EndOfMediaTest : public MainFormTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EndOfMediaTest, RewindsAndStopsLookingLikePlaying) {
  const bool stopFile = GetParam();
  StartUp([&](CXMLPrefs &p) { p.SetBool(QStringLiteral("Zarar.StopFile"), stopFile); });
  form->show();
  // Alone in its folder: no neighbouring episode is found at the end.
  const QString a = qxtest::freshDir(QStringLiteral("alone")) + QStringLiteral("/short1.mkv");
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), a));
  List()->AddList({a}, dplEnd);
  List()->PlayIndex(0, -1, true);
  ASSERT_TRUE(WaitPlaying(a));
  EXPECT_EQ(Model("App.SuperPlay"), 1);
  ASSERT_TRUE(SpinUntil([&] { return form->PlayerState() != 1; }, 10000));
  // The engine pauses at the end before the end of the file is handled (the rewind or the
  // teardown), and the look follows on the window's next tick: wait for all of it, which a
  // loaded machine may delay.
  SpinUntil([&] {
    return form->PlayerState() == (stopFile ? 0 : 3) && Model("App.SuperPlay") == 0 && !form->ButtonDown(slotPlay) &&
           (stopFile || TfrMain::Facade()->Position() < 100);
  }, 10000);
  EXPECT_EQ(form->PlayerState(), stopFile ? 0 : 3);  // stopped or paused
  if (!stopFile) EXPECT_LT(TfrMain::Facade()->Position(), 100);
  EXPECT_EQ(Model("App.SuperPlay"), 0);
  EXPECT_FALSE(form->ButtonDown(slotPlay));
  EXPECT_EQ(form->MoviePanel()->LogoMark(), stopFile);
  form->Play();
  ASSERT_TRUE(WaitPlaying(a));
  EXPECT_LT(TfrMain::Facade()->Position(), 1000);
}

INSTANTIATE_TEST_SUITE_P(StopFile, EndOfMediaTest, ::testing::Bool());

// The end of the last of several entries (no end-of-list action, no repeat): nothing plays
// afterwards, and the window must not keep the playing look either.
TEST_P(EndOfMediaTest, EndOfTheLastEntryStopsLookingLikePlaying) {
  const bool stopFile = GetParam();
  StartUp([&](CXMLPrefs &p) { p.SetBool(QStringLiteral("Zarar.StopFile"), stopFile); });
  form->show();
  const QString dir = qxtest::freshDir(QStringLiteral("pair"));
  const QString a = dir + QStringLiteral("/a.mkv"), b = dir + QStringLiteral("/b.mkv");
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), a));
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short2.mkv")), b));
  List()->AddList({a, b}, dplEnd);
  List()->PlayIndex(1, -1, true);
  ASSERT_TRUE(WaitPlaying(b));
  ASSERT_TRUE(SpinUntil([&] { return form->PlayerState() != 1; }, 10000));
  // The look follows on the window's next tick, which a loaded machine may delay.
  SpinUntil([&] { return Model("App.SuperPlay") == 0 && !form->ButtonDown(slotPlay); }, 5000);
  EXPECT_NE(form->PlayerState(), 1);
  EXPECT_EQ(Model("App.SuperPlay"), 0);
  EXPECT_FALSE(form->ButtonDown(slotPlay));
}

// A file that is not media (or empty) is named on the display once opening fails, and the
// entry is marked missing; the playlist keeps it.
TEST_F(MainFormTest, AFileThatCannotBeOpenedSaysSo) {
  StartUp();
  form->show();
  for (const char *name : {"notmedia.mkv", "empty.mkv"}) {
    SCOPED_TRACE(name);
    List()->Clear();
    const QString bad = qxtest::media(QString::fromLatin1(name));
    List()->AddList({bad}, dplEnd);
    List()->PlayIndex(0, -1, true);
    Spin(100);
    EXPECT_EQ(form->OSD()->Text(), QStringLiteral("Unable to open the file: ") + QLatin1String(name));
    EXPECT_EQ(List()->Count(), 1);
    EXPECT_TRUE(List()->CurrentEntry()->Missing);
    EXPECT_EQ(form->PlayerState(), 0);
  }
}

// The player's engine takes its display and speed-play answers from the window: the seek text
// carries the total time when "OSD.ShowTotalTime" is on, a seek moves the seek bar at once, and
// the speed-play button makes the state "speed play". (Audio only: the display text stays in
// the window instead of going into the picture.)
TEST_F(MainFormTest, TheEngineAsksTheWindowForItsChoices) {
  StartUp([](CXMLPrefs &p) { p.SetBool(QStringLiteral("OSD.ShowTotalTime"), true); });
  form->show();
  const QString a = qxtest::media(QStringLiteral("audio.mp3"));
  List()->AddList({a}, dplEnd);
  List()->PlayIndex(0, -1, true);
  ASSERT_TRUE(WaitPlaying(a));
  form->Pause();
  TfrMain::Facade()->SetPosition(1000);
  EXPECT_EQ(form->TimeBar()->Position(), 1000);
  EXPECT_TRUE(form->OSD()->Text().contains(QStringLiteral(" / 0:00:0"))) << form->OSD()->Text().toStdString();
  form->SpeedPlay(true);
  EXPECT_EQ(form->PlayerState(), 4);
}

// Each change of the playback state restarts the screen saver's idle countdown: play (with a
// picture), pause and stop.
TEST_F(MainFormTest, PlaybackChangesRestartTheIdleCountdown) {
  struct CountingPower : PowerControl {
    int nudges = 0;
    bool powerOff() override { return false; }
    bool hibernate() override { return false; }
    bool setMonitorPower(bool) override { return false; }
    bool inhibitScreenSaver(bool) override { return true; }
    bool resetIdleTimer() override { return ++nudges, true; }
  } power;
  setPowerControl(&power);
  const struct Restore {
    ~Restore() { setPowerControl(nullptr); }
  } restore;
  StartUp();
  form->show();
  const QString a = qxtest::media(QStringLiteral("clip.mkv"));
  List()->AddList({a}, dplEnd);
  List()->PlayIndex(0, -1, true);
  ASSERT_TRUE(WaitPlaying(a));
  const int afterPlay = power.nudges;
  EXPECT_GE(afterPlay, 1);
  form->Pause();
  EXPECT_EQ(power.nudges, afterPlay + 1);
  form->StopPlayback();
  EXPECT_EQ(power.nudges, afterPlay + 2);
}
