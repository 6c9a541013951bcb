// The audio properties window against a recording player: presets, snapping, the stored
// settings and what reaches the player.
#include "mainwindow/FrmAudioProps.h"

#include "core/SettingsSchema.h"
#include "core/DefaultPrefs.h"
#include "core/XMLPrefs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include "WidgetInput.h"

#include <gtest/gtest.h>

namespace S = qx::settings;

namespace {

// The hooks capture this object's address, so a FakePlayer has to be declared before the window
// that uses it and outlive it.
struct FakePlayer {
  TAudioParams record{};
  int eqSends = 0, paramSends = 0, balance = 0, stream = 0;
  QList<int> balances;
  TAudioPropsHooks hooks() {
    TAudioPropsHooks h;
    h.hasVideo = [] { return true; };
    h.fileLoaded = [] { return true; };
    // Hands out a reference, so what the window writes lands in this record and a test can read it
    // there afterwards.
    h.record = [this]() -> TAudioParams & { return record; };
    h.setAudioParams = [this](const TAudioParams &) { ++paramSends; };
    h.applyEQ = [this] { ++eqSends; };
    h.streamsCount = [] { return 2; };
    h.streamName = [](int i) { return QStringLiteral("Stream %1").arg(i); };
    h.streamIndex = [this] { return stream; };
    h.setStream = [this](int i) { stream = i; };
    h.getBalance = [this] { return balance; };
    // Only notes the value: getBalance goes on returning the balance field, which stays 0 here.
    h.setBalance = [this](int b) { balances << b; };
    return h;
  }
};

}  // namespace

// Three snapping rules over the same inputs. A band value up to 5 from zero becomes 0, while 6
// stays. Gain is pulled to -12 from -10 and from -14, but -15 stays. Balance is 0 up to 499 to
// either side and is kept from 500 on.
TEST(FrmAudioProps, Snapping) {
  const struct {
    int in, band, gain, balance;
  } cases[] = {{5, 0, 5, 0}, {-5, 0, -5, 0}, {6, 6, 6, 0}, {-10, -10, -12, 0}, {-14, -14, -12, 0},
               {-15, -15, -15, 0}, {300, 300, 300, 0}, {-499, -499, -499, 0}, {500, 500, 500, 500},
               {-600, -600, -600, -600}, {0, 0, 0, 0}};
  for (const auto &c : cases) {
    EXPECT_EQ(SnapBand(c.in), c.band) << c.in;
    EXPECT_EQ(SnapGain(c.in), c.gain) << c.in;
    EXPECT_EQ(SnapBalance(c.in), c.balance) << c.in;
  }
  // Letters and blanks go, the leading minus stays. Text that gives no number, or one too large
  // for an int, counts as a shift of 0.
  EXPECT_EQ(CleanShiftText(QStringLiteral("-1a2 0")), QStringLiteral("-120"));
  EXPECT_EQ(ShiftMs(QStringLiteral("--")), 0);
  EXPECT_EQ(ShiftMs(QStringLiteral("99999999999")), 0);
}

TEST(FrmAudioProps, PresetsBandsAndGain) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
  FakePlayer player;
  TfrAudioProps window(nullptr, prefs, player.hooks());
  EXPECT_EQ(player.eqSends, 0) << "opening sends no equaliser";
  window.Preset()->setCurrentText(QStringLiteral("Soft Rock"));
  EXPECT_EQ(window.Preset()->currentText(), QStringLiteral("Soft Rock"));
  const int expected[10] = {-15, -15, -10, 0, 15, 25, 15, 0, -10, -30};  // 5 snaps to 0
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(window.Band(i)->value(), expected[i]) << i;
    // The window counts its bands from 0 and the settings from 1, so Band(2) is stored as B3.
    EXPECT_EQ(S::AudioSw_Eq_Band.at(i + 1).get(prefs), expected[i]) << i;
  }
  EXPECT_GT(player.eqSends, 0);
  // Moving one band by hand means the bands no longer match the chosen preset, so the box changes
  // to "(User)".
  window.Band(2)->setValue(40);
  EXPECT_EQ(window.Preset()->currentText(), QStringLiteral("(User)"));
  EXPECT_EQ(S::AudioSw_Eq_B3.get(prefs), 40);

  window.Gain()->setValue(-10);
  EXPECT_EQ(window.Gain()->value(), -12);
  // Gain is stored with its sign turned: the slider's -10 snaps to -12 and is kept as 12, and -20
  // is kept as 20.
  EXPECT_EQ(S::AudioSw_Eq_Gain.get(prefs), 12);
  window.Gain()->setValue(-20);
  EXPECT_EQ(S::AudioSw_Eq_Gain.get(prefs), 20);

  // A stored preset in other letter case is found; an unknown one shows "(Default)" and
  // leaves the stored bands alone.
  CXMLPrefs stored;
  ASSERT_TRUE(stored.LoadFromData(DefaultPrefsDocument()));
  S::AudioSw_Eq_Preset.set(stored, QStringLiteral("techno"));
  // The first band has to open at this stored 70 although a preset name is stored beside it.
  S::AudioSw_Eq_B1.set(stored, 70);
  TfrAudioProps techno(nullptr, stored, player.hooks());
  EXPECT_EQ(techno.Preset()->currentText(), QStringLiteral("Techno"));
  EXPECT_EQ(techno.Band(0)->value(), 70);
  S::AudioSw_Eq_Preset.set(stored, QStringLiteral("Nothing"));
  TfrAudioProps unknown(nullptr, stored, player.hooks());
  EXPECT_EQ(unknown.Preset()->currentText(), QStringLiteral("(Default)"));
  EXPECT_EQ(S::AudioSw_Eq_B1.get(stored), 70);
}

TEST(FrmAudioProps, BalanceShiftAndClosing) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
  S::AudioSw_Enabled.set(prefs, true);
  FakePlayer player;
  // Neither on nor off, so the 0 expected at the end can only have been written by the window.
  player.record.Enabled = -1;
  TfrAudioProps window(nullptr, prefs, player.hooks());
  window.Balance()->setValue(300);
  EXPECT_EQ(window.Balance()->value(), 0);
  window.Balance()->setValue(600);
  // A hundred steps of the slider make one percent, so 600 reads as 6.
  EXPECT_EQ(window.Balance()->toolTip(), QStringLiteral("6 %"));
  EXPECT_EQ(player.balances.last(), 600);

  window.show();
  QLineEdit *shift = window.ShiftEdit();
  shift->selectAll();
  widgetinput::key(shift, Qt::Key_Backspace);
  // An emptied field turns into "0", so it still holds a number.
  EXPECT_EQ(shift->text(), QStringLiteral("0"));
  shift->selectAll();
  // Of these keys the first minus replaces the selected "0", the letter and the second minus are
  // dropped, and "-25" is left.
  widgetinput::type(shift, QStringLiteral("-a-25"));
  EXPECT_EQ(shift->text(), QStringLiteral("-25"));
  EXPECT_EQ(player.record.ShiftMs, -25);

  window.Switcher()->click();  // off
  // Closing by reject() still hands over the results: the changed switch, the shift text and the
  // state in the player's record.
  window.reject();
  EXPECT_TRUE(window.SwitcherChanged);
  EXPECT_EQ(window.ShiftText, QStringLiteral("-25"));
  EXPECT_EQ(player.record.Enabled, 0);
}

TEST(FrmAudioProps, KeyboardOrderFromTheSwitcher) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
  FakePlayer player;
  TfrAudioProps window(nullptr, prefs, player.hooks());
  window.show();
  widgetinput::waitUntil([&] { return window.isVisible(); });
  window.activateWindow();
  QStringList order;
  QWidget *w = window.focusWidget();
  order << (w ? w->objectName() : QStringLiteral("none"));
  for (int i = 0; i < 9; ++i) {
    // QApplication::focusWidget() is null while no window of the program is active; the key then
    // goes to the window itself.
    widgetinput::key(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
    w = window.focusWidget();
    order << (w ? w->objectName() : QStringLiteral("none"));
  }
  // Nine Tabs give ten names, of which the first and the last are checked; the message prints the
  // whole order.
  EXPECT_EQ(order.first(), QStringLiteral("cbEnableAudioSwitcher"));
  EXPECT_EQ(order.last(), QStringLiteral("cbPreset")) << order.join(QLatin1Char(' ')).toStdString();
}
