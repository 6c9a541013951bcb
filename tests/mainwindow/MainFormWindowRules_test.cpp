// The real main form's window rules offscreen: the least size it publishes and holds, what showing
// the playlist panel does besides showing it, the advanced playlist window's playlist button and
// time label, the default size of an audio file, the screen-area frames going on a resize, and the
// hint pause the toolkit takes from the settings.
#include "MainFormRig.h"

#include "core/ModelNames.h"
#include "core/XMLPrefs.h"
#include "mainwindow/OSDPanel.h"
#include "mainwindow/VideoPanel.h"
#include "platform/WindowMessages.h"
#include "playlist/AdvPlayListWindow.h"
#include "skin/BuiltinBars.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>

using formrig::FormRig;
using formrig::Spin;
using formrig::SpinUntil;

namespace {

class MainFormWindowRules : public FormRig {};
// The cases with a setting off (false) and on (true).
class MainFormWindowRulesSwitch : public FormRig, public ::testing::WithParamInterface<bool> {};

// The least size of a user's resize is the window's minimum: the control panel's width, and the
// panels with "Zarar.Size.DeltaH170" (170); a resize below it (as a window manager without the
// hint, or another program, would make) comes back up to it.
TEST_F(MainFormWindowRules, LeastSizeIsPublishedAndHeld) {
  StartUp();
  form->show();
  form->setGeometry(100, 100, 700, 500);
  ASSERT_TRUE(SpinUntil([&] { return form->width() == 700; }, 2000));
  const QSize least = form->minimumSize();
  EXPECT_EQ(least, QSize(430, form->PanelHeight() + form->CaptionHeight() + 170));
  form->resize(120, 80);
  ASSERT_TRUE(SpinUntil([&] { return form->width() >= least.width() && form->height() >= least.height(); }, 2000))
      << form->width() << "x" << form->height();
  // With the panels hidden the window may become smaller.
  form->TogglePanels();
  EXPECT_LT(form->minimumSize().height(), least.height());
}

// Showing the playlist: with "Zarar.ReloadDeleteStatus" the entries whose files went away are
// marked; a video area lower than the playlist's buttons + 15 makes the window that much taller;
// "Window.PlayList" follows.
TEST_P(MainFormWindowRulesSwitch, ShowingThePlaylistPanel) {
  const bool reload = GetParam();
  {
    StartUp([&](CXMLPrefs &p) { p.SetBool(QStringLiteral("Zarar.ReloadDeleteStatus"), reload); });
    const QString kept = qxtest::media(QStringLiteral("short1.mkv"));
    const QString gone = qxtest::writeFile(qxtest::freshDir(QStringLiteral("gone")) + QStringLiteral("/gone.mkv"), "x");
    List()->AddList({kept, gone}, dplEnd);
    ASSERT_EQ(List()->Count(), 2);
    ASSERT_TRUE(QFile::remove(gone));
    form->show();
    const int panels = form->PanelHeight() + form->CaptionHeight();
    // A window this low is one the player sizes itself (a user's resize stops higher).
    form->SetWindowRect(QRect(100, 100, 700, panels + 30));
    ASSERT_TRUE(SpinUntil([&] { return form->width() == 700; }, 2000));
    const int before = form->height();
    const int video = form->MoviePanel()->height();
    const int buttons = form->PlayListBottom()->height();
    ASSERT_LT(video, buttons + 15) << "the fixture's video area is not low";
    form->ShowPlayList(true, true);
    EXPECT_TRUE(form->PlayListPanelVisible());
    EXPECT_EQ(form->height(), before + buttons + 15);
    // The files are looked up on a worker.
    EXPECT_TRUE(SpinUntil([&] { return List()->Entries.At(1)->Missing == reload; }, 10000));
    EXPECT_FALSE(List()->Entries.At(0)->Missing);
    EXPECT_EQ(Model(Model::PlayList), 1);
    form->ShowPlayList(false, true);
    EXPECT_EQ(Model(Model::PlayList), 0);
  }
}

// The advanced playlist window latches the playlist button (and "Window.PlayList") while it
// shows; its label shows the position or, with "FrontEnd.ReversePlayTime", the time left, then
// "/" and the duration.
TEST_P(MainFormWindowRulesSwitch, AdvancedPlaylistWindowButtonAndTimeLabel) {
  const bool reverse = GetParam();
  {
    StartUp([&](CXMLPrefs &p) { p.SetBool(QStringLiteral("FrontEnd.ReversePlayTime"), reverse); });
    form->show();
    const QString clip = qxtest::media(QStringLiteral("longgop.mp4"));
    List()->AddList({clip}, dplEnd);
    List()->PlayIndex(0, -1, true);
    ASSERT_TRUE(WaitPlaying(clip));
    qx::platform::postMessage(form->Handle(), qx::platform::WM_PLAYERCOMMAND, 207, 0);
    ASSERT_TRUE(SpinUntil([&] { return form->AdvancedPlayList() && form->AdvancedPlayList()->isVisible(); }, 2000));
    EXPECT_TRUE(form->ButtonDown(slotPlayList));
    EXPECT_EQ(Model(Model::PlayList), 1);
    auto *label = form->AdvancedPlayList()->findChild<QLabel *>(QStringLiteral("lblCurPos"));
    ASSERT_NE(label, nullptr);
    // The clip lasts 30 s: the position grows from 0, the time left falls from 30.
    QString text;
    const bool labelled = SpinUntil([&] { return (text = label->text().trimmed()).endsWith(QStringLiteral("/0:00:30")); }, 5000);
    ASSERT_TRUE(labelled) << text.toStdString();
    const QString shown = text.section(QLatin1Char('/'), 0, 0);
    EXPECT_TRUE(reverse ? shown >= QStringLiteral("0:00:15") : shown <= QStringLiteral("0:00:15")) << text.toStdString();
    qx::platform::postMessage(form->Handle(), qx::platform::WM_PLAYERCOMMAND, 207, 0);
    ASSERT_TRUE(SpinUntil([&] { return !form->AdvancedPlayList(); }, 2000));
    EXPECT_FALSE(form->ButtonDown(slotPlayList));
    EXPECT_EQ(Model(Model::PlayList), 0);
  }
}

// "FrontEnd.Hints.Pause" (ms) is how long the mouse rests before a hint: the toolkit asks the
// application's style.
TEST_F(MainFormWindowRules, HintPauseComesFromTheSettings) {
  StartUp([](CXMLPrefs &p) { p.SetInteger(QStringLiteral("FrontEnd.Hints.Pause"), 1234); });
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 1234);
  Core->Prefs->SetInteger(QStringLiteral("FrontEnd.Hints.Pause"), 50);
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 50);
}

// Command 203 on an audio file: with "FrontEnd.Home_btnOnly" the window shrinks to its panels
// (shown again when hidden) and 10 pixels (the built-in layout); without it, the default size.
TEST_P(MainFormWindowRulesSwitch, DefaultSizeOfAnAudioFile) {
  const bool buttonsOnly = GetParam();
  StartUp([&](CXMLPrefs &p) { p.SetBool(QStringLiteral("FrontEnd.Home_btnOnly"), buttonsOnly); });
  form->show();
  const QString audio = qxtest::media(QStringLiteral("audio.mp3"));
  List()->AddList({audio}, dplEnd);
  List()->PlayIndex(0, -1, true);
  ASSERT_TRUE(WaitPlaying(audio));
  ASSERT_TRUE(SpinUntil([] { return TfrMain::Facade()->HasAudio; }, 3000)) << "the player sees no sound";
  form->TogglePanels();
  ASSERT_FALSE(form->ControlPanelVisible());
  qx::platform::postMessage(form->Handle(), qx::platform::WM_PLAYERCOMMAND, 203, 0);
  const int panels = form->PanelHeight() + form->CaptionHeight();
  if (buttonsOnly) {
    EXPECT_TRUE(SpinUntil([&] { return form->ControlPanelVisible() && form->height() == panels + 10; }, 3000))
        << form->height() << " for panels of " << panels;
  } else {
    EXPECT_TRUE(SpinUntil([&] { return form->height() > panels + 100; }, 3000)) << form->height();
    EXPECT_FALSE(form->ControlPanelVisible());
  }
}

// Shown screen-area frames go when the window is resized and when the mouse moves over the
// playlist panel.
TEST_F(MainFormWindowRules, AreaFramesGoOnResizeAndPlaylistMouseMoves) {
  StartUp([](CXMLPrefs &p) { p.SetBool(QStringLiteral("Mouse.Area.Global"), true); });
  form->show();
  form->setGeometry(100, 100, 700, 500);
  ASSERT_TRUE(SpinUntil([&] { return form->width() == 700; }, 2000));
  form->ShowPlayList(true, true);
  COSDPanel *frames = form->AreaFrames();
  ASSERT_NE(frames, nullptr);
  const auto showFrames = [&] {
    frames->ShowArea(10, 10, 100, 100, COSDPanel::zoneNone, 0, 0, 0);
    frames->FlushShow();
    return frames->FramesShown();
  };
  ASSERT_TRUE(showFrames());
  form->resize(720, 500);
  EXPECT_TRUE(SpinUntil([&] { return !frames->FramesShown(); }, 2000)) << "a resize kept the frames";
  ASSERT_TRUE(showFrames());
  QWidget *panel = form->PlayListBottom()->parentWidget();
  ASSERT_NE(panel, nullptr);
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), panel->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(panel, &move);
  EXPECT_FALSE(frames->FramesShown()) << "a move over the playlist kept the frames";
}

INSTANTIATE_TEST_SUITE_P(OffOn, MainFormWindowRulesSwitch, ::testing::Bool());

}  // namespace
