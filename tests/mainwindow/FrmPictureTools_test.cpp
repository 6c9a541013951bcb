// The custom aspect window and the thumbnail options: what they read, apply and store, and
// what they make of input that is no number.
#include "mainwindow/FrmCustomAR.h"
#include "mainwindow/FrmSaveThumbs.h"

#include "core/SettingsSchema.h"
#include "core/DefaultPrefs.h"
#include "core/XMLPrefs.h"

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include "WidgetInput.h"

#include <gtest/gtest.h>

namespace S = qx::settings;

// A part that is no number becomes 0 and blanks around a part are ignored. "4:3:2" gives 4 and 0,
// because "3:2" as a whole is no number.
TEST(FrmCustomAR, ParsesTheStoredRatio) {
  const struct {
    const char *text;
    int x, y;
  } cases[] = {{"47:20", 47, 20}, {" 21 : 9 ", 21, 9}, {"abc", 0, 0}, {"16:x", 16, 0}, {"", 0, 0}, {"4:3:2", 4, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(ParseAspectText(QString::fromLatin1(c.text)), std::make_pair(c.x, c.y)) << c.text;
}

TEST(FrmCustomAR, AppliesWhileTypedAndStoresOnClose) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
  S::Video_AspectRatioCustom.set(prefs, QStringLiteral("47:20"));
  QList<std::pair<int, int>> applied;
  // The callback stores into the list above, which therefore has to outlive the window. No fourth
  // argument is given here, so the window also has to work without a callback for putting the old
  // ratio back.
  TfrmCustomAR window(nullptr, prefs, [&](int x, int y) { applied << std::make_pair(x, y); });
  EXPECT_EQ(window.Horizontal()->value(), 47);
  EXPECT_EQ(window.Vertical()->value(), 20);
  EXPECT_TRUE(applied.isEmpty()) << "reading the setting applies nothing";
  window.show();
  // The spin box's inner line edit gets the keys, so the text passes through the same filtering as
  // real typing, which setValue would skip.
  QLineEdit *h = window.Horizontal()->findChild<QLineEdit *>();
  h->selectAll();
  widgetinput::type(h, QStringLiteral("x21"));  // the letter is ignored
  EXPECT_EQ(window.Horizontal()->value(), 21);
  window.Vertical()->setValue(9);
  ASSERT_FALSE(applied.isEmpty());
  // Only the last ratio counts here: typing "21" may apply values in between, and their number is
  // left open.
  EXPECT_EQ(applied.last(), std::make_pair(21, 9));
  // Deleting every digit leaves 4.
  h->selectAll();
  widgetinput::key(h, Qt::Key_Backspace);
  EXPECT_EQ(h->text(), QStringLiteral("4"));
  h->selectAll();
  widgetinput::type(h, QStringLiteral("21"));
  widgetinput::key(&window, Qt::Key_Escape);  // closes like OK
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(S::Video_AspectRatioCustom.get(prefs), QStringLiteral("21:9"));
  EXPECT_EQ(applied.last(), std::make_pair(21, 9));
}

// Closing without OK (the window's close button) puts the old ratio back and stores nothing.
TEST(FrmCustomAR, ClosingWithoutOkChangesNothing) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
  S::Video_AspectRatioCustom.set(prefs, QStringLiteral("47:20"));
  QList<std::pair<int, int>> applied;
  int restored = 0;
  TfrmCustomAR window(nullptr, prefs, [&](int x, int y) { applied << std::make_pair(x, y); }, [&] { ++restored; });
  window.show();
  window.Horizontal()->setValue(21);
  // Exactly one ratio has been applied before closing, so the same count afterwards shows that
  // closing added none.
  ASSERT_EQ(applied.size(), 1);
  // Takes the path of the close button. Escape, in the test above, stores the ratio instead.
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(applied.size(), 1) << "closing applied the ratio again";
  EXPECT_EQ(S::Video_AspectRatioCustom.get(prefs), QStringLiteral("47:20"));
}

TEST(FrmSaveThumbs, NumbersColoursAndStoring) {
  // Blanks around a number are accepted. Empty text, trailing letters and a number too large for
  // an int all give the default passed in, here 1280.
  const struct {
    const char *text;
    int expected;
  } numbers[] = {{"640", 640}, {"", 1280}, {"12a", 1280}, {" 99 ", 99}, {"99999999999", 1280}};
  for (const auto &n : numbers) EXPECT_EQ(NumberOrDefault(QString::fromLatin1(n.text), 1280), n.expected) << n.text;

  CXMLPrefs prefs;

  ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
  // Starts just under the first colour limit: below 30 the label is red, at 31 and still at 60
  // light blue, and from 61 dark green.
  S::Thumbnails_Quality.set(prefs, 29);
  TfrmSaveThumbs window(nullptr, prefs);
  QSlider *quality = window.findChild<QSlider *>(QStringLiteral("tbQuality"));
  ASSERT_NE(quality, nullptr);
  // Reads the palette anew at every call, so the same lambda serves after each move of the slider.
  const auto colour = [&] { return window.QualityLabel()->palette().color(QPalette::WindowText); };
  EXPECT_EQ(colour(), QColor(Qt::red));
  quality->setValue(30);  // keeps the colour it had
  EXPECT_EQ(colour(), QColor(Qt::red));
  quality->setValue(31);
  EXPECT_EQ(colour(), QColor(0xA6, 0xCA, 0xF0));
  quality->setValue(60);
  EXPECT_EQ(colour(), QColor(0xA6, 0xCA, 0xF0));
  quality->setValue(61);
  EXPECT_EQ(colour(), QColor(Qt::darkGreen));

  window.show();
  window.WidthEdit()->selectAll();
  widgetinput::key(window.WidthEdit(), Qt::Key_Backspace);
  widgetinput::type(window.WidthEdit(), QStringLiteral("a"));
  // Emptying the field and then typing a letter must end in a usable width, not in empty text;
  // this 1024 is also what gets stored below.
  EXPECT_EQ(window.WidthEdit()->text(), QStringLiteral("1024"));
  window.findChild<QSpinBox *>(QStringLiteral("udRows"))->setValue(3);
  // A QSpinBox limits setValue to its range, so 12 becomes 10 and 10 is stored.
  window.findChild<QSpinBox *>(QStringLiteral("udCols"))->setValue(12);  // up to 10
  window.btnOKClick();
  EXPECT_TRUE(window.Accepted);
  EXPECT_EQ(S::Thumbnails_Width.get(prefs), 1024);
  EXPECT_EQ(S::Thumbnails_Quality.get(prefs), 61);
  EXPECT_EQ(S::Thumbnails_Rows.get(prefs), 3);
  EXPECT_EQ(S::Thumbnails_Cols.get(prefs), 10);
}

#include "mainwindow/FrmVideoProps.h"
#include "core/ModelManager.h"
#include "playback/VideoPropsModel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>

#include <memory>

// The two functions are near opposites. 0:1 and 1:0 are markers for choices 4 and 5 rather than
// ratios, any other pair such as 21:9 shows as the custom choice 3, and -1:-1 matches no choice.
TEST(FrmVideoProps, AspectChoices) {
  const struct {
    int x, y, choice;
  } shown[] = {{0, 0, 0}, {4, 3, 1}, {16, 9, 2}, {21, 9, 3}, {0, 1, 4}, {1, 0, 5}, {-1, -1, -1}};
  for (const auto &c : shown) EXPECT_EQ(ChoiceOfAspect(c.x, c.y), c.choice) << c.x << ":" << c.y;
  // The custom text matters for choice 3 only. Unreadable text there gives 1:1, since 0:0 would
  // mean choice 0.
  const struct {
    int choice;
    const char *custom;
    int x, y;
  } chosen[] = {{0, "", 0, 0}, {1, "", 4, 3}, {2, "", 16, 9}, {3, "47:20", 47, 20}, {3, "a:b", 1, 1},
                {3, " 21 :9", 21, 9}, {4, "", 0, 1}, {5, "", 1, 0}};
  for (const auto &c : chosen)
    EXPECT_EQ(AspectOfChoice(c.choice, QString::fromLatin1(c.custom)), std::make_pair(c.x, c.y)) << c.choice;
}

TEST(FrmVideoProps, ColoursAspectAndZoomGoToTheModelAndFacade) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
  TVideoPropsModel model{TVideoPropsServices{}};
  // Set before the window is built, because the window takes its first state from the model: a
  // fixed aspect with choice 1 checked.
  model.AspectX = 4;
  model.AspectY = 3;
  int b = 0, c = 100, s = 150, sends = 0;
  TVideoPropsHooks hooks;
  hooks.model = [&] { return &model; };
  hooks.getBCS = [&](int *pb, int *pc, int *ps) { *pb = b, *pc = c, *ps = s; };
  hooks.setBCS = [&](int nb, int nc, int ns) {  // clamps as the facade does
    b = nb, c = std::clamp(nc, 2, 200), s = ns;
    ++sends;
  };
  TfrVideoProps window(nullptr, prefs, hooks);
  EXPECT_EQ(sends, 0) << "opening sends nothing";
  EXPECT_TRUE(window.FixedAspect()->isChecked());
  EXPECT_TRUE(window.Choice(1)->isChecked()) << "4:3 shows as 4:3, not as the custom ratio";

  window.Bar("tbCo")->setValue(0);
  // The facade's limit turns the 0 into 2, and the tip shows 1%, which is 2 out of the highest
  // value 200.
  EXPECT_EQ(c, 2);
  EXPECT_EQ(window.Bar("tbCo")->toolTip(), QStringLiteral("1%"));
  window.Bar("tbBr")->setValue(30);
  EXPECT_EQ(b, 30);

  // Zoom bars are coupled while the aspect is fixed; the vertical bar runs upside down.
  window.Bar("tbZx")->setValue(120);
  EXPECT_EQ(model.ZoomX, 120);
  EXPECT_EQ(model.ZoomY, 120);
  // The bar stands at 350 less the zoom, so a zoom of 120 puts it at 230.
  EXPECT_EQ(window.Bar("tbZy")->value(), 300 + 50 - 120);
  // Unchecking the fixed aspect frees it: the bars move on their own.
  window.FixedAspect()->click();
  // -1:-1 stands for a free aspect. No choice belongs to it, so the choice buttons are disabled.
  EXPECT_EQ(model.AspectX, -1);
  EXPECT_EQ(model.AspectY, -1);
  EXPECT_FALSE(window.Choice(0)->isEnabled());
  window.Bar("tbZx")->setValue(150);
  EXPECT_EQ(model.ZoomX, 150);
  EXPECT_EQ(model.ZoomY, 120);
  // Back to fixed with 16:9.
  window.FixedAspect()->click();
  window.Choice(2)->click();
  EXPECT_EQ(std::make_pair(model.AspectX, model.AspectY), std::make_pair(16, 9));
  // Fixing the aspect again also brings the vertical zoom back to the horizontal one: 150, so the
  // bar stands at 200.
  EXPECT_EQ(window.Bar("tbZy")->value(), 300 + 50 - 150) << "the vertical bar follows again";

  // Without a loaded video nothing fails.
  TVideoPropsHooks none;
  // None of the hooks is set, so the window has to check them before use. No expectation follows,
  // as the two actions only have to return.
  TfrVideoProps empty(nullptr, prefs, none);
  empty.Bar("tbZx")->setValue(200);
  empty.FixedAspect()->click();
}

TEST(FrmVideoProps, FollowsGeometryChangesMadeElsewhere) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
  TModelManager models;
  TVideoPropsServices services;
  // Services keep plain addresses, so the manager and the settings are declared first and live
  // longer than the model.
  services.models = &models;
  services.prefs = &prefs;
  auto model = std::make_unique<TVideoPropsModel>(services);
  QStringList osd;
  TVideoPropsHooks hooks;
  hooks.model = [&] { return model.get(); };
  hooks.showOSD = [&](const QString &t) { osd << t; };
  // The window gets the same manager as the model's services; through it the window learns of
  // changes it did not make.
  hooks.models = &models;
  {
    // The inner scope destroys the window before the last zoom, which then has to work with no
    // window listening.
    TfrVideoProps window(nullptr, prefs, hooks);
    auto *zoomGroup = window.findChild<QGroupBox *>(QStringLiteral("gbZoom"));
    ASSERT_NE(zoomGroup, nullptr);
    // A zoom command (the wheel, a key, a remote button) while the window is open.
    ZoomVideo(model.get(), services, 30, 30);
    // ZoomVideo takes steps, not targets: 100 plus 30 gives 130, and the vertical bar goes to 220.
    EXPECT_EQ(window.Bar("tbZx")->value(), 130);
    EXPECT_EQ(window.Bar("tbZy")->value(), 300 + 50 - 130);
    EXPECT_TRUE(zoomGroup->title().contains(QStringLiteral("130% x 130%"))) << zoomGroup->title().toStdString();
    // An aspect command: the choices follow, free mode unchecks the fixed aspect.
    SetAspectRatioMode(model.get(), services, 16, 9);
    EXPECT_TRUE(window.Choice(2)->isChecked());
    SetAspectRatioMode(model.get(), services, -1, -1);
    EXPECT_FALSE(window.FixedAspect()->isChecked());
    EXPECT_FALSE(window.Choice(0)->isEnabled());
    // The window's own change reaches the model once and shows its zoom text once.
    osd.clear();
    // The aspect is free by now, so only the horizontal zoom moves. The window also hears of its
    // own change; if it answered by setting the value again, a second text would show up in the
    // list.
    window.Bar("tbZx")->setValue(160);
    EXPECT_EQ(model->ZoomX, 160);
    EXPECT_EQ(osd, QStringList{QStringLiteral("160% x 130%")});
  }
  // Closed: changes go on without the window.
  ZoomVideo(model.get(), services, -10, -10);
  EXPECT_EQ(model->ZoomX, 150);
  model.reset();
}
