// The System page's battery group and processor-load box: the preview's picture at its levels
// and opacities and its running-down bar, the corner buttons and colour swatches stored on OK
// (a colour asks for a media reload, nothing else on the page does), and what OK tells the
// main window (the processor figure started or stopped, the indicator hidden over a file).
#include "support/RecordingMainWindow.h"
#include "core/Core.h"
#include "core/DefaultPrefs.h"
#include "core/MainWindowServices.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "options/BatteryPreview.h"
#include "options/OptionsForm.h"
#include "options/SystemPage.h"
#include "platform/Colors.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace S = qx::settings;
using namespace qx::options;

namespace {

// The picture is checked by sampling single pixels, the preview widget by stepping it by hand, and
// the page by setting its controls inside an options form. ApplyAll is what writes to the settings
// and calls the main window, which here is a fake that counts the calls. The fixture points the
// global frMain at that fake before a form is opened. Settings carry over from one form to the
// next within a test, but each test loads the defaults afresh.
QColor tc(int value) { return qx::platform::colorFromTColor(value); }

// Compares channel by channel and ignores alpha; the tolerance absorbs rounding when colours are
// blended.
bool near(QRgb a, const QColor &b, int tolerance = 3) {
  return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
         std::abs(qBlue(a) - b.blue()) <= tolerance;
}

TEST(BatteryPreviewPicture, LevelsColoursTerminalAndOpacity) {
  const BatteryColors c;  // the defaults' colours
  const QSize size(126, 50);
  // The battery spans x 10..115, y 10..39; its bar starts at x 13 and ends before
  // 11 + 103 * level / 100.
  struct Case {
    int level;
    QPoint at;
    // A TColor number, or -1 for the white background outside the battery.
    int expected;
  };
  // The pairs 67/66 and 34/33 sit on both sides of the colour limits. At level 50 the bar ends
  // before 11 + 51 = 62, so x 70 shows the back colour; at 100 it ends before 114, so x 113 is its
  // last pixel. At level 0 the end lies left of the start and no bar is drawn.
  const Case cases[] = {
      {100, {100, 25}, c.high},  {67, {60, 25}, c.high},   {66, {60, 25}, c.middle}, {34, {30, 25}, c.middle},
      {33, {30, 25}, c.low},     {100, {113, 25}, c.high}, {50, {70, 25}, c.back},   {0, {14, 25}, c.back},
      {100, {11, 25}, c.border}, {100, {60, 11}, c.border}, {100, {118, 25}, c.border}, {100, {118, 15}, -1},
      {100, {5, 5}, -1},
  };
  for (const Case &k : cases) {
    const QImage img = PaintBatteryPreview(size, c, k.level, 100);
    const QColor want = k.expected < 0 ? QColor(Qt::white) : tc(k.expected);
    EXPECT_TRUE(near(img.pixel(k.at), want)) << "level " << k.level << " at " << k.at.x() << "," << k.at.y()
                                             << ": " << std::hex << img.pixel(k.at);
  }
  // Opacity: 10 % of the border over white; 100 % the border itself.
  const QColor border = tc(c.border);
  // The same spot at 100 % is pure border colour in the table above, so only the opacity differs.
  const QRgb faint = PaintBatteryPreview(size, c, 100, 10).pixel(11, 25);
  const double a = 26 / 255.0;  // round(10 * 2.55)
  // Each channel moves from white towards the border by 26/255: a channel of 0 becomes 229. The
  // int casts cut off fractions, hence the wider tolerance of 4.
  EXPECT_TRUE(near(faint, QColor(int(255 + (border.red() - 255) * a), int(255 + (border.green() - 255) * a),
                                 int(255 + (border.blue() - 255) * a)),
                   4))
      << std::hex << faint;
}

TEST(BatteryPreviewWidget, RunsDownWhileShownAndStartsFullAgainAfterZero) {
  BatteryPreview preview;
  EXPECT_FALSE(preview.Running());
  preview.show();
  EXPECT_TRUE(preview.Running());
  EXPECT_EQ(preview.Level(), 100);
  // Called directly, so the test does not wait for time to pass.
  preview.Step();
  EXPECT_EQ(preview.Level(), 99);
  // With the step above this makes 100 steps, from 100 down to 0. Zero is a level of its own, and
  // only the next step returns to 100.
  for (int i = 0; i < 99; ++i) preview.Step();
  EXPECT_EQ(preview.Level(), 0);
  preview.Step();
  EXPECT_EQ(preview.Level(), 100);
  preview.hide();
  EXPECT_FALSE(preview.Running());
}

// Stands in for the main window: the file name is what the page takes as the open file, and the
// counters show which calls OK made.
class FakeMain : public RecordingMainWindow {
 public:
  QWidget *Widget() override { return nullptr; }
  QString CurrentFileName() const override { return file; }
  void RefreshCPUUsage() override { ++cpuRefreshed; }
  void HideBattery() override { ++batteryHidden; }
  QString file;
  int cpuRefreshed = 0, batteryHidden = 0;
};

class SystemBattery : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
    S::FrontEnd_Expert.set(prefs, true);
    // A global that outlives the test, so it is reset on both ends.
    RestartOnExit = false;
    frMain = &main;
  }
  void TearDown() override {
    // The fake is a member of the fixture and dies with it; the global must not keep pointing at
    // it.
    frMain = nullptr;
    RestartOnExit = false;
  }
  // The page is shown first and then fetched. The cast is unchecked and relies on kSystemPage
  // naming a SystemPage.
  SystemPage *open(OptionsForm &form) {
    form.ShowPage(kSystemPage);
    return static_cast<SystemPage *>(form.Page(kSystemPage));
  }
  CXMLPrefs prefs;
  FakeMain main;
};

TEST_F(SystemBattery, CornerAndColoursAreStoredAndOnlyAColourAsksForAReload) {
  // Stored before the form is built, so the checked button proves that the page loaded the value.
  S::Core_Battery_Pos.set(prefs, 2);
  {
    OptionsForm form(&prefs);
    SystemPage *page = open(form);
    EXPECT_TRUE(page->findChild<QRadioButton *>(QStringLiteral("rbBattPos2"))->isChecked());
    // Everything but the colours changed: no reload.
    page->findChild<QRadioButton *>(QStringLiteral("rbBattPos1"))->setChecked(true);
    page->findChild<QCheckBox *>(QStringLiteral("cbShowBattery"))->setChecked(true);
    page->findChild<QSpinBox *>(QStringLiteral("tbTrans"))->setValue(80);
    form.ApplyAll();
    EXPECT_FALSE(form.NeedReloadMedia());
    EXPECT_EQ(S::Core_Battery_Pos.get(prefs), 1);
    EXPECT_EQ(S::Core_Battery_Trans.get(prefs), 80);
  }
  {
    OptionsForm form(&prefs);
    SystemPage *page = open(form);
    // The first argument picks the swatch: 0 is the border, 2 the low colour and 4 the high one.
    // Low is not chosen here and must keep its value.
    page->ChooseColor(0, 0x123456);
    page->ChooseColor(4, 0x00FF00);
    form.ApplyAll();
    EXPECT_TRUE(form.NeedReloadMedia());
    EXPECT_EQ(S::Core_Battery_Colors_Border.get(prefs), 0x123456);
    EXPECT_EQ(S::Core_Battery_Colors_Hight.get(prefs), 0x00FF00);
    EXPECT_EQ(S::Core_Battery_Colors_Low.get(prefs), 4227327);
  }
  // Cancel keeps the stored colours.
  {
    // The form goes out of scope without ApplyAll, which is what Cancel amounts to.
    OptionsForm form(&prefs);
    SystemPage *page = open(form);
    page->ChooseColor(2, 0xFF);
  }
  EXPECT_EQ(S::Core_Battery_Colors_Low.get(prefs), 4227327);
}

TEST_F(SystemBattery, OkStartsOrStopsTheProcessorFigureAndHidesTheIndicatorOverAFile) {
  struct Case {
    bool cpu, battery;
    QString file;
    int refreshed, hidden;
  };
  // The order matters: each row starts from the settings the row before it stored. The figure is
  // refreshed only when its box changed, so the third row, with the box still off, expects 0.
  const Case cases[] = {
      {true, true, QString(), 1, 0},                     // the figure switched on
      {false, true, QStringLiteral("/m.mp4"), 1, 0},     // and off again; the indicator stays
      {false, false, QStringLiteral("/m.mp4"), 0, 1},    // the indicator off over a file
      {false, false, QString(), 0, 0},                   // nothing playing: nothing to hide
  };
  for (const Case &c : cases) {
    main.file = c.file;
    // The fake outlives each form, so its counters are cleared for every row.
    main.cpuRefreshed = main.batteryHidden = 0;
    OptionsForm form(&prefs);
    SystemPage *page = open(form);
    page->findChild<QCheckBox *>(QStringLiteral("cbCPUUsage"))->setChecked(c.cpu);
    page->findChild<QCheckBox *>(QStringLiteral("cbShowBattery"))->setChecked(c.battery);
    form.ApplyAll();
    EXPECT_EQ(S::Core_CpuUsage.get(prefs) != 0, c.cpu);
    EXPECT_EQ(main.cpuRefreshed, c.refreshed) << c.cpu << c.battery;
    EXPECT_EQ(main.batteryHidden, c.hidden) << c.cpu << c.battery;
  }
}

TEST_F(SystemBattery, HighPriorityTakesEffectOnOk) {
  if (geteuid() != 0) GTEST_SKIP() << "raising the priority needs root";
  // High comes first so that the second pass brings the process back to 0 and later tests do not
  // run at a raised priority.
  for (bool high : {true, false}) {
    OptionsForm form(&prefs);
    SystemPage *page = open(form);
    page->findChild<QCheckBox *>(QStringLiteral("cbHighPriority"))->setChecked(high);
    form.ApplyAll();
    errno = 0;
    // These are nice values, where a lower number means a higher priority.
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), high ? -5 : 0) << high;
  }
}

TEST_F(SystemBattery, LogFolderButtonFollowsTheLogBox) {
  OptionsForm form(&prefs);
  SystemPage *page = open(form);
  auto *logs = page->findChild<QCheckBox *>(QStringLiteral("cbEnableLogs"));
  auto *button = page->findChild<QPushButton *>(QStringLiteral("btnOpenLogsDir"));
  // The button has to follow the box at once, without ApplyAll.
  logs->setChecked(true);
  EXPECT_TRUE(button->isEnabled());
  logs->setChecked(false);
  EXPECT_FALSE(button->isEnabled());
}

}  // namespace
