// The main form's placement on a desktop of two monitors: full screen fills the monitor the
// window is on and gives back the exact window; a stop places the window on the monitor the
// settings name. Built twice: with a fake monitor list (offscreen), and with QX_REAL_MONITORS
// on an Xvfb desktop split into the same two monitors (no window manager, so the window goes
// exactly where it is put).
#include "MainFormRig.h"

#include "core/XMLPrefs.h"
#include "mainwindow/WindowPlacement.h"

using formrig::FormRig;
using formrig::Spin;
using formrig::SpinUntil;

namespace {

#ifndef QX_REAL_MONITORS
// Two side-by-side monitors: a primary 1280x800 and a 1024x768 one to its right (with a
// 40-pixel panel at its bottom).
class TwoMonitorForm : public TfrMain {
 public:
  TwoMonitorForm() : TfrMain(PlayerMainFormWiring()) {}
  TMonitorList Monitors() const override {
    TMonitor a{QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 760), true};
    TMonitor b{QRect(1280, 0, 1024, 768), QRect(1280, 0, 1024, 728), false};
    return {a, b};
  }
};

#endif

class MainFormPlacementTest : public FormRig {
 protected:
  void SetUp() override {
    FormRig::SetUp();
#ifdef QX_REAL_MONITORS
    const TMonitorList ms = SystemMonitors();
    ASSERT_EQ(ms.size(), 2u) << "the desktop must have two monitors";
    ASSERT_EQ(ms[0].bounds, QRect(0, 0, 1280, 800));
    ASSERT_EQ(ms[1].bounds, QRect(1280, 0, 1024, 768));
#else
    makeForm = [] { return new TwoMonitorForm; };
#endif
  }
  // A real X server moves the window asynchronously.
  static bool Settles(const std::function<bool()> &done) { return SpinUntil(done, 3000); }
};

TEST_F(MainFormPlacementTest, FullScreenFillsTheWindowsOwnMonitorAndComesBack) {
  StartUp();
  form->show();
  struct Case {
    QRect window;
    QRect expected;
  };
  const Case cases[] = {{QRect(1400, 100, 640, 480), QRect(1280, 0, 1024, 768)},
                        {QRect(100, 100, 640, 480), QRect(0, 0, 1280, 800)}};
  for (const Case &c : cases) {
    form->setGeometry(c.window);
    Settles([&] { return form->geometry() == c.window; });
    const QRect before = form->geometry();
    form->EnterFullScreen();
    Settles([&] { return form->geometry() == c.expected; });
    EXPECT_EQ(form->geometry(), c.expected);
    EXPECT_TRUE(form->ButtonDown(slotFullScreen));
    form->LeaveFullScreen();
    Settles([&] { return form->geometry() == before; });
    EXPECT_EQ(form->geometry(), before);
    EXPECT_FALSE(form->ButtonDown(slotFullScreen));
  }
}

TEST_F(MainFormPlacementTest, FullScreenOnTheChosenMonitor) {
  StartUp([](CXMLPrefs &p) { p.SetInteger(QStringLiteral("Video.MonitorForFullScr"), 2); });
  form->ApplySettings();
  form->show();
  form->setGeometry(100, 100, 640, 480);
  form->EnterFullScreen();
  Settles([&] { return form->geometry() == QRect(1280, 0, 1024, 768); });
  EXPECT_EQ(form->geometry(), QRect(1280, 0, 1024, 768));
  form->LeaveFullScreen();
}

TEST_F(MainFormPlacementTest, AStopPlacesTheWindowOnTheStartMonitor) {
  StartUp([](CXMLPrefs &p) {
    p.SetInteger(QStringLiteral("OnStart.Monitor"), 2);
    p.SetBool(QStringLiteral("OnStart.AlwaysPrMonitor"), false);
  });
  form->show();
  const QString a = qxtest::media(QStringLiteral("clip.mkv"));
  List()->AddList({a}, dplEnd);
  List()->PlayIndex(0, -1, true);
  ASSERT_TRUE(WaitPlaying(a));
  form->setGeometry(100, 100, 500, 400);  // moved onto the first monitor while playing
  Settles([&] { return form->geometry().topLeft() == QPoint(100, 100); });
  form->StopPlayback();
  const QRect second(1280, 0, 1024, 768);
  Settles([&] { return second.contains(form->geometry()); });
  EXPECT_TRUE(second.contains(form->geometry().center())) << form->geometry().x() << "," << form->geometry().y();
  EXPECT_TRUE(second.contains(form->geometry())) << form->geometry().width() << "x" << form->geometry().height();
}

TEST_F(MainFormPlacementTest, ProgrammaticResizeKeepsTheControlPanelUsable) {
  StartUp();
  form->show();
  // A tiny video size proposal never squeezes the control panel below its 430 pixels.
  form->SetWindowRect(QRect(200, 200, 200, 150));
  EXPECT_GE(form->width(), 430);
  EXPECT_GE(form->height(), form->PanelHeight() + form->CaptionHeight());
}

}  // namespace
