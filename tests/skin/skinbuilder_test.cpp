// Skin builder: placement rules, control types, skin buttons (looks, binding, clicks) and hints.
#include "SkinFolderFixture.h"
#include "SkinTestHost.h"
#include "skin/OptiBuilder.h"
#include "skin/SkinResources.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// A 41 x 62 button picture: cells 20 x 20 with 1-pixel gaps, each cell a distinct colour.
QImage ButtonSheet() {
  QImage img(41, 62, QImage::Format_RGB32);
  img.fill(Qt::black);
  // Cells start 21 pixels apart, 20 of colour and 1 of black gap, so column 1, row 2 begins at
  // (21, 42) and is filled with qRgb(140, 150, 7).
  for (int col = 0; col < 2; ++col)
    for (int row = 0; row < 3; ++row)
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
          img.setPixel(col * 21 + x, row * 21 + y, qRgb(40 + col * 100, 30 + row * 60, 7));
  return img;
}

// Has to stay the same formula as the fill loop in ButtonSheet, because the tests compare painted
// pixels with it.
QRgb CellColor(int col, int row) { return qRgb(40 + col * 100, 30 + row * 60, 7); }

class SkinBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window state is shared by the whole process, so what an earlier test's skin left there
    // is cleared before anything is built.
    ResetSkinWindowState();
    // Each control covers its own spot so that At() can pick it by a point. "a" and "inner" share
    // the link Test.A, and Later.State has no model while the box is built.
    const QString xml = R"(<SKIN>
 <IMAGE id="B" file="b.bmp"><AREA id="Btn" pos="0,0" size="41,62"/></IMAGE>
 <CTLDEF id="Box" type="Panel" size="300,40">
  <CONTROL type="Dummy" id="right" pos="-20,5" size="10,10"/>
  <CONTROL type="Dummy" id="wide" pos="10,0" size="-10,20"/>
  <CONTROL type="gfxbtn" id="a" pos="0,20" size="20,20" img="B.Btn" link="Test.A"/>
  <CONTROL type="GFXBTN" id="b" pos="40,20" size="20,20" img="B.Btn" link="Test.B"/>
  <CONTROL type="GfxBtn" id="c" pos="80,20" size="20,20" img="B.Btn" link="Later.State"/>
  <BOGUS type="Wobble" id="odd" pos="120,20" size="30,20">
   <CONTROL type="GfxBtn" id="inner" pos="2,2" size="20,20" img="B.Btn" link="Test.A"/>
  </BOGUS>
 </CTLDEF>
</SKIN>)";
    skinfx::WriteFolderSkin(dir, xml, {{"b.bmp", ButtonSheet()}});
    builder.Load(dir);
    window.resize(300, 60);
    parent = new QWidget(&window);
    parent->setGeometry(0, 0, 300, 40);
    wrapper = builder.BuildCtlDef("Box", parent);
    window.show();
  }

  // Takes box coordinates and gives the innermost visible child there, or null when the point hits
  // the bare box.
  QWidget *At(int x, int y) { return wrapper->Control->childAt(x, y); }

  // Members are destroyed from the last to the first: the wrapper goes before the window that
  // holds its parent widget, and the services outlive all the controls.
  FakeSkinServices services;
  QString dir = qxtest::freshDir("skinfolder");
  TOptiBuilder builder;
  QWidget window;
  QWidget *parent = nullptr;
  std::unique_ptr<TOptiWrapper> wrapper;
};

TEST_F(SkinBuilderTest, NegativePositionAnchorsRightAndNegativeWidthStretches) {
  QWidget *box = wrapper->Control;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->width(), 300);
  const QList<QWidget *> kids = box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
  // Children come in the order they were created, which is the order of the XML, so the first two
  // are "right" and "wide".
  ASSERT_GE(kids.size(), 2);
  QWidget *right = kids[0];
  QWidget *wide = kids[1];
  EXPECT_EQ(right->x(), 280);
  // A negative width is the gap kept at the right: 300 - 10 (x) - 10 = 280. At a box width of 400
  // the same sum gives 380.
  EXPECT_EQ(wide->geometry(), QRect(10, 0, 280, 20));
  // No events are processed between the resize and the checks, so the children must have moved by
  // the time resize returns.
  box->resize(400, 40);
  EXPECT_EQ(right->x(), 380) << "stays 20 pixels from the right edge";
  EXPECT_EQ(wide->width(), 380) << "stretches with the parent";
  EXPECT_EQ(wide->x(), 10);
}

TEST_F(SkinBuilderTest, TypesChooseControlsAndUnknownTypesBecomePlaceholders) {
  EXPECT_TRUE(qobject_cast<TOptiButton *>(At(5, 25))) << "\"gfxbtn\" in small letters";
  EXPECT_TRUE(qobject_cast<TOptiButton *>(At(45, 25))) << "\"GFXBTN\" in capitals";
  // "inner" covers x 122 to 141 from y 22 down, so (145, 21) hits the placeholder itself and not
  // the button inside it.
  auto *odd = qobject_cast<TOptiPanel *>(At(145, 21));
  ASSERT_NE(odd, nullptr) << "an unknown type is a placeholder panel";
  EXPECT_EQ(odd->Caption, "PNL:odd");
  EXPECT_EQ(odd->geometry(), QRect(120, 20, 30, 20));
  EXPECT_TRUE(qobject_cast<TOptiButton *>(odd->childAt(5, 5))) << "its children are still built";
}

TEST_F(SkinBuilderTest, MissingContainerAndMissingAreaRaise) {
  EXPECT_THROW(builder.BuildCtlDef("Nope", parent), ESkinError);
  EXPECT_THROW(builder.GetBitmap("B.Missing"), ESkinError);
  EXPECT_THROW(builder.GetBitmap("NoDot"), ESkinError);
  // The skin spells it "B.Btn"; both halves of the name are found without regard to case.
  const QImage img = builder.GetBitmap("b.btn");
  EXPECT_EQ(img.size(), QSize(41, 62));
  EXPECT_EQ(img.pixel(21, 42), CellColor(1, 2));
}

TEST_F(SkinBuilderTest, ButtonLooksFollowHoverPressAndModelState) {
  auto *b = qobject_cast<TOptiButton *>(At(5, 25));
  ASSERT_NE(b, nullptr);
  // The model lives on the stack and the registry keeps a pointer to it, so the link is set back
  // to nullptr before the test ends. Unregister would not do here, as it frees the model.
  TSInt32Model state(0);
  services.models.Register("Test.A", &state);
  // The column is the model's value. The row is the number of flags set, whichever they are: hover
  // alone and pressed alone both give row 1, the two together give row 2.
  struct Case {
    bool hover, pressed;
    int value;
    int col, row;
  } cases[] = {{false, false, 0, 0, 0}, {true, false, 0, 0, 1}, {false, true, 0, 0, 1},
               {true, true, 0, 0, 2},   {false, false, 1, 1, 0}, {true, true, 1, 1, 2}};
  for (const Case &c : cases) {
    b->SetHovered(c.hover);
    b->Pressed = c.pressed;
    state.SetValue(c.value);
    EXPECT_EQ(b->SourceCell().topLeft(), QPoint(c.col * 21, c.row * 21));
    const QImage shot = b->grab().toImage();
    // The mask drops the alpha byte, which a grabbed picture need not fill the way qRgb does.
    EXPECT_EQ(shot.pixel(10, 10) & 0xffffff, CellColor(c.col, c.row) & 0xffffff)
        << "hover " << c.hover << " pressed " << c.pressed << " value " << c.value;
  }
  b->SetHovered(false);
  b->Pressed = false;
  services.models.Register("Test.A", nullptr);
}

TEST_F(SkinBuilderTest, ReleaseRunsTheButtonUnderThePointer) {
  int a = 0, b = 0;
  TCommandModel ma([&] { ++a; }), mb([&] { ++b; });
  services.models.Register("Test.A", &ma);
  services.models.Register("Test.B", &mb);
  QWidget *btnA = At(5, 25);
  QWidget *btnB = At(45, 25);
  const auto press = [&](QWidget *target, QWidget *releaseOver, QPoint local) {
    skinmouse::Press(target, QPoint(5, 5));
    // Qt delivers the release to the pressed widget; the pointer is over another place.
    const QPoint global = releaseOver->mapToGlobal(local);
    // The position is relative to the pressed widget and may lie outside it: (5, 5) on B is (45,
    // 25) in the box, which is (45, 5) for A, a button 20 pixels wide.
    QMouseEvent release(QEvent::MouseButtonRelease, target->mapFromGlobal(global), global,
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
  };
  press(btnA, btnB, QPoint(5, 5));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1) << "pressed on A, released over B: B runs once";
  // The last control in this row ends at x 150, so (250, 35) is bare panel.
  press(btnA, parent, QPoint(250, 35));
  EXPECT_EQ(a + b, 1) << "released outside every skin button: nothing runs";
  press(btnA, btnA, QPoint(5, 5));
  EXPECT_EQ(a, 1);
  services.models.Register("Test.A", nullptr);
  services.models.Register("Test.B", nullptr);
}

TEST_F(SkinBuilderTest, ModelRegisteredLaterBindsAndShowsItsState) {
  auto *c = qobject_cast<TOptiButton *>(At(85, 25));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Model(), nullptr);
  // Allocated on the heap because Unregister deletes it below; after that the pointer may not be
  // used.
  auto *state = new TSInt32Model(1);
  services.models.Register("Later.State", state);
  EXPECT_EQ(c->Model(), state);
  EXPECT_EQ(c->SourceCell().x(), 21) << "the \"on\" column";
  skinmouse::Click(c, QPoint(5, 5));
  EXPECT_EQ(state->GetValue(), 0) << "a click toggles an integer model";
  EXPECT_EQ(c->SourceCell().x(), 0);
  services.models.Unregister("Later.State");  // frees the model
  EXPECT_EQ(c->Model(), nullptr) << "a model taken out of the registry is let go";
  // Forces one more paint after the model is gone, where a pointer kept by the button would be
  // read.
  c->update();
  QApplication::processEvents();
}

TEST(SkinButtonHint, KeysChordsAndTheFullCommandNumber) {
  FakeSkinServices services;
  services.chords[452] = "F1";
  EXPECT_EQ(SkinButtonHint("app.about"), "[Hint.Command.452] (F1)");
  // Command 453 has no chord in the fake services, so no key in brackets follows the text.
  EXPECT_EQ(SkinButtonHint("App.Exit"), "[Command.453]");
  EXPECT_EQ(SkinButtonHint("Player.Seeker"), "") << "links without a row get no hint";
  // Drops the lookups of the calls above, so that the count below belongs to the next call alone.
  services.keyLookups.clear();
  SkinButtonHint("About.DevLink");
  ASSERT_EQ(services.keyLookups.size(), 1);
  EXPECT_EQ(services.keyLookups[0], 1500) << "the whole number, not its last three digits";
}

}  // namespace

namespace {

// A place that counts the presses reaching it.
class CountingPlace : public QWidget {
 public:
  int presses = 0;

 protected:
  // Qt passes a press that a widget ignores on to its parent, so the count rises only when the
  // widget pressed lets it through.
  void mousePressEvent(QMouseEvent *) override { ++presses; }
};

TEST(SkinPanels, MouseInputPassesThroughPanelsAndTextsToTheWindow) {
  ResetSkinWindowState();
  FakeSkinServices services;
  const QString dir = skinfx::WriteFolderSkin(qxtest::freshDir("through"), R"(<SKIN>
 <CTLDEF id="Box" type="Panel" size="200,40">
  <CONTROL type="Panel" pos="0,0" size="100,40"/>
  <CONTROL type="Text" pos="100,0" size="100,40" text="x"/>
 </CTLDEF></SKIN>)", {});
  TOptiBuilder b;
  b.Load(dir);
  CountingPlace place;
  place.resize(200, 40);
  auto w = b.BuildCtlDef("Box", &place);
  place.show();
  skinmouse::Press(w->Control->childAt(50, 20), QPoint(5, 5));
  skinmouse::Press(w->Control->childAt(150, 20), QPoint(5, 5));
  // The third press goes to the outer box itself, which must let it through as its children do.
  skinmouse::Press(w->Control, QPoint(5, 5));
  EXPECT_EQ(place.presses, 3);
}

}  // namespace
