#include "mainwindow/KeyInput.h"

#include "core/CommandCenter.h"
#include "core/XMLPrefs.h"
#include "mainwindow/MainSettingsCache.h"
#include "platform/MessageBus.h"
#include "platform/WindowMessages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class KeyInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml")));
    settings.Apply(&prefs);
    handle = qx::platform::registerWindow(&owner, [this](std::uint32_t msg, std::uintptr_t w, std::intptr_t) {
      if (msg == qx::platform::WM_PLAYERCOMMAND) sent << int(std::intptr_t(w));
      return std::intptr_t(0);
    });
    TCommandCenter::Hooks h;
    h.prefs = [this] { return &prefs; };
    h.mainWindow = [this] { return handle; };
    center = std::make_unique<TCommandCenter>(h);
    hooks.prefs = [this] { return &prefs; };
    hooks.center = [this] { return center.get(); };
    hooks.showOSD = [this](const QString &t) { osd << t; };
    hooks.reloadSkin = [this] { ++reloads; };
    hooks.listSkins = [] { return QStringList{"<DX-47>", "A.qxs", "B.qxs"}; };
    hooks.currentSkinIndex = [this] { return skinIndex; };
    hooks.setCurrentSkin = [this](const QString &s) { skin = s; };
    hooks.gridActive = [this] { return gridActive; };
    hooks.gridUp = [this](bool reset) { grid << QStringLiteral("up%1").arg(reset); };
    hooks.gridDown = [this](bool reset) { grid << QStringLiteral("down%1").arg(reset); };
    hooks.gridHome = [this](bool reset) { grid << QStringLiteral("home%1").arg(reset); };
    hooks.gridEnd = [this](bool reset) { grid << QStringLiteral("end%1").arg(reset); };
    hooks.seekBarEnabled = [] { return true; };
    hooks.seekMark = [this](int i) { return i < marks.size() ? marks[i] : std::int64_t(-1); };
    hooks.setPosition = [this](std::int64_t ms) { positions << ms; };
    keys = std::make_unique<TKeyInput>(settings, hooks);
  }
  bool press(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, qtKey, mods);
    return keys->HandleKeyEvent(&e);
  }
  void reapply() {
    settings.Apply(&prefs);
    keys = std::make_unique<TKeyInput>(settings, hooks);
  }

  QObject owner;
  qx::platform::WindowHandle handle = 0;
  CXMLPrefs prefs;
  TMainSettingsCache settings;
  std::unique_ptr<TCommandCenter> center;
  TKeyInput::Hooks hooks;
  std::unique_ptr<TKeyInput> keys;
  QList<int> sent;
  QStringList osd, grid;
  QString skin;
  int reloads = 0, skinIndex = 0;
  bool gridActive = false;
  QVector<std::int64_t> marks;
  QVector<std::int64_t> positions;
};

TEST_F(KeyInputTest, ChordReachesCommandTable) {
  press(Qt::Key_Space);
  EXPECT_EQ(sent, QList<int>{102});
  sent.clear();
  // Right after a stop, Space still runs play/pause once (a second and third run would pause
  // the file it opened and play it again).
  keys->StoppedByUser = true;
  press(Qt::Key_Space);
  EXPECT_EQ(sent, QList<int>{102});
  EXPECT_FALSE(keys->StoppedByUser);
  // After a stop, a key bound to something else runs once and still clears the flag.
  sent.clear();
  keys->StoppedByUser = true;
  press(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(sent, QList<int>{150});
  EXPECT_FALSE(keys->StoppedByUser);
}

TEST_F(KeyInputTest, CtrlShiftChordsNeverLookedUp) {
  center->SetBinding(250, QStringLiteral("Ctrl+Shift+Right"), QString());
  press(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(sent.isEmpty());
  // Shift alone is the chord "Shift+", unbound: one -1 command that does nothing.
  // (Qt reports a modifier key's own press with that modifier already toggled in.)
  press(Qt::Key_Shift);
  EXPECT_EQ(sent, QList<int>{-1});
  EXPECT_TRUE(keys->WheelShift);
  press(Qt::Key_A);  // any other key clears the wheel modifiers
  EXPECT_FALSE(keys->WheelShift);
  EXPECT_EQ(sent.last(), 204);
}

TEST_F(KeyInputTest, PlaylistGridKeys) {
  gridActive = true;
  EXPECT_TRUE(press(Qt::Key_Down, Qt::ShiftModifier));
  EXPECT_TRUE(press(Qt::Key_Up));
  EXPECT_EQ(grid, (QStringList{"down0", "up1"}));
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_FALSE(press(Qt::Key_Down, Qt::ControlModifier));
  EXPECT_EQ(sent, QList<int>{259});
  // Home is bound (203): the table wins; Shift+Home is not: the grid cursor moves.
  press(Qt::Key_Home);
  EXPECT_EQ(sent.last(), 203);
  press(Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(grid.last(), "home0");
  gridActive = false;
  sent.clear();
  press(Qt::Key_Down);
  EXPECT_EQ(sent, QList<int>{402});
}

TEST_F(KeyInputTest, DigitsJumpToSeekMarks) {
  marks = {1000, 2000, 3000};
  press(Qt::Key_3);
  EXPECT_EQ(positions, QVector<std::int64_t>{3000});
  press(Qt::Key_5);  // no fifth mark
  press(Qt::Key_3, Qt::AltModifier);
  EXPECT_EQ(positions.size(), 1);
  prefs.SetBool(QStringLiteral("GlobalKeys.UseNumberBook"), false);
  reapply();
  press(Qt::Key_1);
  EXPECT_EQ(positions.size(), 1);
}

TEST_F(KeyInputTest, SkinKeyReloadsOrCyclesWithWrap) {
  press(Qt::Key_F11);
  EXPECT_EQ(reloads, 0);  // skin key off by default: an unbound chord
  EXPECT_EQ(sent, QList<int>{-1});
  sent.clear();
  prefs.SetBool(QStringLiteral("Zarar.SkinHotKeyEnable"), true);
  reapply();
  press(Qt::Key_F11);
  EXPECT_EQ(reloads, 1);
  EXPECT_TRUE(skin.isEmpty());
  skinIndex = 2;
  press(Qt::Key_F11, Qt::ControlModifier);
  EXPECT_EQ(skin, "<DX-47>");  // wrapped to the first
  EXPECT_EQ(prefs.GetString(QStringLiteral("FrontEnd.Skin")), "<DX-47>");
  skinIndex = 0;
  press(Qt::Key_F11, Qt::AltModifier);
  EXPECT_EQ(skin, "B.qxs");  // wrapped to the last
  EXPECT_EQ(reloads, 3);
  EXPECT_TRUE(sent.isEmpty());  // the skin key never reaches the table
}

TEST_F(KeyInputTest, ExpertToggleAndExpertKeys) {
  prefs.SetInteger(QStringLiteral("ExtHotKey.HotKeyEnableExpert"), 0x77);  // F8
  reapply();
  int expertCalls = 0;
  hooks.expertKey = [&expertCalls](int vk, int) {
    ++expertCalls;
    return vk == 0x61;  // keypad 1 consumed
  };
  keys = std::make_unique<TKeyInput>(settings, hooks);
  press(Qt::Key_F8);
  EXPECT_EQ(osd, QStringList{"HotKey Expert On"});
  EXPECT_TRUE(prefs.GetBool(QStringLiteral("ExtHotKey.ExpertHotKey")));
  EXPECT_EQ(sent, QList<int>{267});  // the toggle key goes on to its chord
  sent.clear();
  EXPECT_TRUE(press(Qt::Key_1, Qt::KeypadModifier));
  EXPECT_TRUE(sent.isEmpty());
  press(Qt::Key_Space);
  EXPECT_EQ(sent, QList<int>{102});
  EXPECT_EQ(expertCalls, 3);  // the toggle key itself went on to the expert keys
  press(Qt::Key_F8);
  EXPECT_EQ(osd.last(), "HotKey Expert Off");
}

TEST_F(KeyInputTest, PreviewFilterSeesEachKeyOnce) {
  QWidget window;
  auto *child = new QWidget(&window);
  child->setFocusPolicy(Qt::StrongFocus);
  keys->Attach(&window);
  QKeyEvent e(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  QApplication::sendEvent(child, &e);  // the child ignores it: it travels to the window too
  EXPECT_EQ(sent, QList<int>{102});
  // The same key again (even an event object at the same place) is a new press.
  QKeyEvent e1(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  QApplication::sendEvent(child, &e1);
  QApplication::sendEvent(child, &e1);
  EXPECT_EQ(sent, (QList<int>{102, 102, 102}));
  sent = {102};
  QWidget other;
  QKeyEvent e2(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  QApplication::sendEvent(&other, &e2);
  EXPECT_EQ(sent.size(), 1);  // keys of other windows are not ours
}

TEST(FrameStep, ForwardCommandBySeekSettings) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml")));
  struct Row {
    bool advanced;
    int index, typ;
    int command, frames;
  } rows[] = {
      {false, 3, 1, 0, 1}, {true, 3, 0, 152, 0}, {true, 10, 1, 153, 0},
      {true, 7, 0, 0, 1},  {true, 7, 1, 0, -1},  {true, 8, 1, 0, 1},
  };
  for (const Row &r : rows) {
    prefs.SetBool(QStringLiteral("Seek.AdvancedKey"), r.advanced);
    prefs.SetInteger(QStringLiteral("Seek.KeySeekItemIndex"), r.index);
    prefs.SetInteger(QStringLiteral("Seek.KeySeekTyp"), r.typ);
    const TFrameStepAction a = FrameStepForwardAction(&prefs);
    EXPECT_EQ(a.command, r.command) << r.advanced << r.index << r.typ;
    EXPECT_EQ(a.frames, r.frames) << r.advanced << r.index << r.typ;
    EXPECT_EQ(a.latchButton, r.command == 0);
  }
}

}  // namespace
