// The subtitle display settings window over the built-in defaults: what it shows, what OK
// stores (and hands to the player), what Close and Defaults leave alone, the key filter of the
// delay field, colour names and custom colours, and the preview's softening.
#include "subtitles/SubsSettingsWindow.h"
#include "core/DefaultPrefs.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/Colors.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

namespace S = qx::settings;
namespace pf = qx::platform;

// Counts how often the window hands its settings over, so a test can tell OK from Close.
struct FakeHost : SubsSettingsHost {
  int applied = 0;
  void ApplySubsPrefs() override { ++applied; }
  bool OpenSubtitles() override { return false; }
};

// Runs the window on real settings loaded from the built-in defaults, with no settings file of the
// user involved. Tests change either the widgets or prefs, then call StoreSettings or LoadSettings
// to carry the values across, since neither side follows the other by itself.
class SettingsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prefs.LoadFromResource(QString::fromLatin1(kDefaultPrefsResource)));
    window = std::make_unique<TfrSubtitles>(prefs, host);
    window->show();  // reads the settings
  }
  // Looks a widget up by type and object name, so renaming one in the window breaks the tests; the
  // failure names the widget that was not found.
  template <typename T>
  T *child(const char *name) {
    T *w = window->findChild<T *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString stored(const char *key) { return prefs.GetString(QLatin1String(key)); }
  void typeInto(QWidget *w, const QString &keys) {
    // Sends one key press per character straight to the widget, so no focus is needed. The key
    // code is 0 and only the text is filled in, which means a filter has to judge the character
    // itself.
    for (QChar c : keys) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &press);
    }
  }

  // prefs and host come before window, so they outlive the window that was built with them.
  CXMLPrefs prefs;
  FakeHost host;
  std::unique_ptr<TfrSubtitles> window;
};

TEST_F(SettingsWindow, ShowsTheDefaults) {
  // The index picks the colour: 0 is the primary one and 1 the outline. Values keep red in the
  // lowest byte, as clRed = 0x0000FF shows further down.
  EXPECT_EQ(window->Color(0), 0xFFFFFF);
  EXPECT_EQ(window->Color(1), 0);
  EXPECT_EQ(window->Color(2), 0);
  EXPECT_TRUE(child<QRadioButton>("rbOutline")->isChecked());
  EXPECT_EQ(child<QSpinBox>("edtBWidth")->value(), 2);
  EXPECT_EQ(child<QSpinBox>("edtShadDepth")->value(), 3);
  EXPECT_EQ(child<QSpinBox>("edtScaleX")->value(), 100);
  EXPECT_EQ(child<QSpinBox>("edtScaleY")->value(), 100);
  EXPECT_TRUE(child<QRadioButton>("rb8")->isChecked());
  for (const char *m : {"edtLeft", "edtRight", "edtTop", "edtBottom"}) EXPECT_EQ(child<QSpinBox>(m)->value(), 20) << m;
  EXPECT_EQ(child<QLineEdit>("eSubs1Delay")->text(), "0");
  EXPECT_EQ(child<QLineEdit>("edtSubR")->text(), "1000");
  EXPECT_EQ(child<QLineEdit>("edtVidR")->text(), "1000");
  EXPECT_FALSE(child<QCheckBox>("cbUseMediaFPS")->isChecked());
  EXPECT_EQ(window->SubtitleFont().family(), "Arial");
  EXPECT_EQ(window->SubtitleFont().pointSize(), 18);
  EXPECT_TRUE(window->SubtitleFont().bold());
}

TEST_F(SettingsWindow, DefaultsStoredAgainRoundTrip) {
  const char *keys[] = {"Subtitles.View.Colors.Primary", "Subtitles.View.Colors.Outline", "Subtitles.View.Colors.Shadow",
                        "Subtitles.View.Border.Type", "Subtitles.View.Border.BWidth", "Subtitles.View.Align.Pos",
                        "Subtitles.View.Align.Left", "Subtitles.View.Font.ScaleX", "Subtitles.View.Font.Name",
                        "Subtitles.View.Font.Size", "Subtitles.View.Timing.Delay", "Subtitles.View.Timing.SpdSubs"};
  QStringList before;
  // Compares the stored texts and not the parsed values, so writing the same value in another
  // spelling would fail here.
  for (const char *k : keys) before << stored(k);
  child<QPushButton>("btnOk")->click();
  for (int i = 0; i < int(std::size(keys)); ++i) EXPECT_EQ(stored(keys[i]), before[i]) << keys[i];
  EXPECT_EQ(host.applied, 1);
}

TEST_F(SettingsWindow, PositionsFollowTheKeypad) {
  // The buttons are numbered from the other end of the keypad: the first and the last row of three
  // change places (rb1 gives 7, rb3 gives 9, rb7 gives 1, rb9 gives 3), and the middle row keeps
  // its number.
  const struct {
    const char *button;
    int code;
  } cases[] = {{"rb1", 7}, {"rb3", 9}, {"rb5", 5}, {"rb7", 1}, {"rb9", 3}};
  for (const auto &c : cases) {
    child<QRadioButton>(c.button)->setChecked(true);
    window->StoreSettings();
    EXPECT_EQ(S::Subtitles_View_Align_Pos.get(prefs), c.code) << c.button;
  }
  // A code of no button checks none, and storing then leaves the setting as it was.
  S::Subtitles_View_Align_Pos.set(prefs, 12);
  // The code was set behind the window's back, so it has to be loaded. rb9 is still checked from
  // the loop above, and Qt does not let the checked button of an exclusive group be unchecked
  // directly, so clearing them all takes more than setChecked(false).
  window->LoadSettings();
  for (int i = 1; i <= 9; ++i)
    EXPECT_FALSE(child<QRadioButton>(QStringLiteral("rb%1").arg(i).toLatin1().constData())->isChecked());
  window->StoreSettings();
  EXPECT_EQ(S::Subtitles_View_Align_Pos.get(prefs), 12);
}

TEST_F(SettingsWindow, DefaultsThenCloseChangesNothing) {
  // Both values differ from the defaults, so a store by the Defaults or the Close button would be
  // noticed.
  S::Subtitles_View_Colors_Primary.set(prefs, QStringLiteral("clRed"));
  S::Subtitles_View_Border_BWidth.set(prefs, 7);
  window->LoadSettings();
  EXPECT_EQ(window->Color(0), 0x0000FF);
  // Fills only the widgets; until OK is pressed, prefs keeps clRed and 7.
  child<QPushButton>("btnDefaults")->click();
  EXPECT_EQ(window->Color(0), 0xFFFFFF);
  EXPECT_EQ(child<QSpinBox>("edtBWidth")->value(), 2);
  child<QPushButton>("btnClose")->click();
  EXPECT_EQ(stored("Subtitles.View.Colors.Primary"), "clRed");
  EXPECT_EQ(S::Subtitles_View_Border_BWidth.get(prefs), 7);
  EXPECT_EQ(host.applied, 0);
}

TEST_F(SettingsWindow, DelayFieldFilterAndStoredValue) {
  QLineEdit *delay = child<QLineEdit>("eSubs1Delay");
  // A comma is turned into a dot, a second sign or dot is dropped while the digits after it stay
  // (1.2.3 becomes 1.23), and letters are skipped. A minus alone is allowed, since a number may
  // still follow, and is stored as 0.
  const struct {
    const char *typed, *text;
    double stored;
  } cases[] = {
      {"1,5", "1.5", 1.5}, {"--5", "-5", -5}, {"+20", "+20", 20}, {"1.2.3", "1.23", 1.23},
      {"12ab3", "123", 123}, {"-", "-", 0},
  };
  for (const auto &c : cases) {
    delay->clear();
    typeInto(delay, QString::fromLatin1(c.typed));
    EXPECT_EQ(delay->text(), QLatin1String(c.text)) << c.typed;
    window->StoreSettings();
    EXPECT_DOUBLE_EQ(S::Subtitles_View_Timing_Delay.get(prefs), c.stored) << c.typed;
  }
  // Backspace still edits.
  delay->setText("123");
  delay->setCursorPosition(3);
  // This press carries no text, so a filter that looks only at characters must still let it
  // through. The cursor stands at the end, so the 3 goes.
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QApplication::sendEvent(delay, &back);
  EXPECT_EQ(delay->text(), "12");
}

TEST_F(SettingsWindow, SpeedRatioRefusesZeroAndNonNumbers) {
  QLineEdit *subs = child<QLineEdit>("edtSubR");
  QLineEdit *video = child<QLineEdit>("edtVidR");
  // Zero and a text that is no number both end up stored as 1000; the valid pair afterwards shows
  // that other values do get through.
  subs->setText("0");
  video->setText("abc");
  window->StoreSettings();
  EXPECT_EQ(S::Subtitles_View_Timing_SpdSubs.get(prefs), 1000);
  EXPECT_EQ(S::Subtitles_View_Timing_SpdVid.get(prefs), 1000);
  subs->setText("1001");
  video->setText("1000");
  window->StoreSettings();
  EXPECT_EQ(S::Subtitles_View_Timing_SpdSubs.get(prefs), 1001);
}

TEST_F(SettingsWindow, ColoursRoundTripByNameOrNumber) {
  // A value with a known name is stored under that name, and any other as a dollar sign and eight
  // hex digits: 0x123456 becomes $00123456.
  const struct {
    std::int32_t value;
    const char *text;
  } cases[] = {{0x0000FF, "clRed"}, {0x00FFFF, "clYellow"}, {0x123456, "$00123456"}, {0xF0CAA6, "clSkyBlue"}};
  for (const auto &c : cases) {
    // Index 1 belongs to the Outline key read below; the two must stay in step.
    window->SetColor(1, c.value);
    window->StoreSettings();
    EXPECT_EQ(stored("Subtitles.View.Colors.Outline"), QLatin1String(c.text));
    window->LoadSettings();
    EXPECT_EQ(window->Color(1), c.value) << c.text;
  }
  // Settings written by hand in the other spellings read as the same colours.
  const struct {
    const char *text;
    std::int32_t value;
    bool ok;
  } reads[] = {{"$00FFFF", 0x00FFFF, true}, {"CLRED", 0x0000FF, true}, {"255", 0xFF, true},
               {"0xFF0000", 0xFF0000, true}, {"clNoSuchColour", 0, false}, {"red", 0, false}};
  for (const auto &r : reads) {
    // Starts as true, so an unreadable text must set it to false and not merely leave it alone.
    // Names need their cl prefix but not its case, and a refused text gives 0.
    bool ok = true;
    EXPECT_EQ(pf::colorFromSettingText(QLatin1String(r.text), &ok), r.value) << r.text;
    EXPECT_EQ(ok, r.ok) << r.text;
  }
}

TEST(SubsPreview, SmoothingMovesDifferingNeighboursTowardThePixel) {
  // Two pixels, one row: the second pulls the first halfway (strength 50), once as its left
  // and once more as its right neighbour (the row wraps); the row is its own row above and
  // below. Strength 0 changes nothing.
  const struct {
    int strength;
    QRgb first;
  } cases[] = {{50, qRgb(150, 30, 0)}, {0, qRgb(0, 0, 0)}, {150, qRgb(188, 38, 0)}};
  for (const auto &c : cases) {
    QImage img(2, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    img.setPixel(1, 0, qRgb(200, 40, 0));
    TfrSubtitles::SmoothPreview(img, c.strength);
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(c.first)) << c.strength;
    // The pull works one way here: the second pixel keeps its colour although its neighbour is
    // black.
    EXPECT_EQ(QColor(img.pixel(1, 0)), QColor(200, 40, 0)) << c.strength;
  }
}

}  // namespace

namespace {

TEST_F(SettingsWindow, EnterStoresAndClosesEscapeOnlyCloses) {
  // Covers both Enter keys and both kinds of field, a plain line edit and a spin box.
  const struct {
    Qt::Key key;
    const char *field;
    bool stored;
  } cases[] = {{Qt::Key_Return, "eSubs1Delay", true}, {Qt::Key_Enter, "edtLeft", true},
               {Qt::Key_Escape, "eSubs1Delay", false}};
  for (const auto &c : cases) {
    // The case before closed the window, so it has to be shown again.
    window->show();
    // Puts 2 back after a case that stored 9; the unsaved 9 in the field then tells the outcomes
    // apart, as only a store can carry it into prefs.
    S::Subtitles_View_Border_BWidth.set(prefs, 2);
    window->LoadSettings();
    child<QSpinBox>("edtBWidth")->setValue(9);
    QWidget *field = child<QWidget>(c.field);
    // The press starts at the line edit inside the spin box, one level deeper than the plain
    // field.
    if (auto *spin = qobject_cast<QSpinBox *>(field)) field = spin->findChild<QLineEdit *>();
    // Return and Enter carry a carriage return as their text, which the delay field's filter sees
    // as a character that is no digit; closing must work all the same. Escape carries no text.
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.key == Qt::Key_Escape ? QString() : QStringLiteral("\r"));
    QApplication::sendEvent(field, &press);
    EXPECT_FALSE(window->isVisible()) << c.field;
    EXPECT_EQ(S::Subtitles_View_Border_BWidth.get(prefs), c.stored ? 9 : 2) << c.field;
  }
}

}  // namespace
