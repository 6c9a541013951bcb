// The built-in layout: hover buttons, the button table, the branded border, the caption bar
// and the built-in seek and volume bars.
#include "SkinTestHost.h"
#include "skin/HoverButton.h"
#include "skin/SkinLoader.h"

#include <gtest/gtest.h>

namespace {

// The services are declared before the parent widget and so outlive it and its children.
class HoverButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSkinWindowState();
    // Must follow the reset, which would otherwise discard the picture.
    SkinWindowState().ButtonPicture = BuiltinButtonPicture();
    parent.resize(400, 29);
    parent.show();
    int offset = 63;
    // Offset 63 is the sprite's column in the picture, the fourth cell of 21 pixels, and 101 is
    // the command the click test expects.
    button = CreateBuiltinButton(&parent, -1, 80, 4, 101, offset, 21);
  }
  FakeSkinServices services;
  QWidget parent;
  THoverButton *button = nullptr;
};

// Pressed wins over hovered (row 4), and disabled wins over hovered (row 2). A disabled button
// that is down has a look of its own, row 5, apart from the enabled row 3.
TEST_F(HoverButtonTest, LookRowsFollowTheState) {
  struct Case {
    bool enabled, down, pressed, hovered;
    int row;
  } cases[] = {{true, false, false, false, 0}, {true, false, false, true, 1},
               {false, false, false, true, 2}, {true, true, false, false, 3},
               {true, false, true, true, 4},   {false, true, false, false, 5}};
  for (const Case &c : cases) {
    // All four states are set for each case, so nothing carries over from the one before.
    button->SetEnabled(c.enabled);
    button->SetDown(c.down);
    button->SetPressed(c.pressed);
    button->SetHover(c.hovered);
    EXPECT_EQ(button->LookRow(), c.row);
  }
  // The drawn look is the picture's cell, with the transparent key left out.
  button->SetEnabled(true);
  // The last case left the button disabled and down; both must be undone to get the hovered look.
  button->SetDown(false);
  button->SetPressed(false);
  button->SetHover(true);
  const QImage shot = button->grab().toImage();
  const QImage &pic = SkinWindowState().ButtonPicture;
  // Pixels of this colour are not drawn, and the background shows through, so they are left out of
  // the comparison.
  const QRgb key = pic.pixel(771, 121);
  int same = 0, cells = 0;
  // The hovered look is row 1, so its cell starts at 1 * 21 = 21 pixels down the picture.
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x)
      if (pic.pixel(63 + x, 21 + y) != key) ++cells, same += shot.pixel(x, y) == pic.pixel(63 + x, 21 + y);
  // Guards the next check, which would also hold, as 0 == 0, if the cell were empty.
  EXPECT_GT(cells, 50);
  EXPECT_EQ(same, cells) << "hovered look of column 63";
}

TEST_F(HoverButtonTest, ClicksPostTheCommandOnlyWhenEnabledAndStillPressed) {
  skinmouse::Click(button, QPoint(5, 5));
  EXPECT_EQ(services.posted, QList<int>{101});
  services.posted.clear();
  button->SetEnabled(false);
  skinmouse::Click(button, QPoint(5, 5));
  EXPECT_TRUE(services.posted.isEmpty()) << "disabled";
  button->SetEnabled(true);
  skinmouse::Press(button, QPoint(5, 5));
  // x 40 is outside the button, which is 21 pixels wide. The move drops the pressed state, so the
  // release must not post.
  skinmouse::Move(button, QPoint(40, 5));  // the pointer leaves the button
  skinmouse::Release(button, QPoint(40, 5));
  EXPECT_TRUE(services.posted.isEmpty()) << "released after leaving";
  skinmouse::Click(button, QPoint(5, 5), Qt::RightButton);
  EXPECT_TRUE(services.posted.isEmpty()) << "other buttons do nothing";
}

TEST(BuiltinButtons, TablePlacesSpritesAndAnchors) {
  ResetSkinWindowState();
  FakeSkinServices services;
  QWidget standard, advanced, bottom, caption;
  standard.resize(400, 29);
  advanced.resize(400, 29);
  bottom.resize(180, 48);
  caption.resize(400, 20);
  for (QWidget *w : {&standard, &advanced, &bottom, &caption}) w->show();
  CreateBuiltinButtons(&standard, &advanced, &bottom, &caption, false);
  auto &b = BuiltinButtons();
  // Stops the test at a missing button, since the lines below use the pointers.
  for (int i = 0; i < BuiltinButtonCount; ++i) ASSERT_TRUE(b[std::size_t(i)]) << i;
  EXPECT_EQ(b[7]->x(), 327);
  // Up to slot 13 the column is slot * 21: 7 * 21 = 147 and 13 * 21 = 273. Slot 14 then starts at
  // 15 * 21 = 315.
  EXPECT_EQ(b[7]->SpriteX, 147);
  EXPECT_EQ(b[13]->SpriteX, 273);
  EXPECT_EQ(b[14]->SpriteX, 315) << "one cell skipped after slot 13";
  EXPECT_EQ(b[17]->SpriteX, 357);
  // Slots 16 and 17 have their pictures swapped: 17 uses 17 * 21 = 357 and 16 uses 18 * 21 = 378.
  EXPECT_EQ(b[16]->SpriteX, 378);
  EXPECT_EQ(b[29]->SpriteX, 630);
  EXPECT_EQ(b[30]->SpriteX, 651);
  // The caption buttons are 15 pixels wide, so from slot 30 the step is smaller: 651 + 4 * 15 =
  // 711.
  EXPECT_EQ(b[34]->SpriteX, 711);
  EXPECT_EQ(b[34]->size(), QSize(15, 15));
  EXPECT_EQ(b[34]->geometry().topLeft(), QPoint(400 - 17, 2));
  EXPECT_EQ(b[16]->CommandId, 450);
  standard.resize(500, 29);
  EXPECT_EQ(b[7]->x(), 427) << "stays 73 pixels from the right edge";
  // Slot 0 is tied to the left edge and does not move when the row grows.
  EXPECT_EQ(b[0]->x(), 4);

  QWidget s2, a2, p2, c2;
  c2.resize(400, 20);
  // The table is shared, so after this second call the same reference gives the new buttons.
  CreateBuiltinButtons(&s2, &a2, &p2, &c2, true);
  EXPECT_EQ(b[30]->geometry().topLeft(), QPoint(1, 1)) << "branded border: one pixel up and left";
  EXPECT_EQ(b[34]->geometry().topLeft(), QPoint(400 - 16, 1));
}

TEST(BrandBorder, HitTestTintAndFrame) {
  // Corners reach farther along the edge than the edge is thick: x 390 of 400 is still a corner.
  // The bottom edge is the last 5 rows, so with a height of 300 row 294 is client area and row 295
  // is border.
  struct Case {
    int x, y, hit;
  } cases[] = {{3, 10, TBrandBorder::HTTOPLEFT},   {3, 100, TBrandBorder::HTLEFT},
               {200, 2, TBrandBorder::HTTOP},      {397, 100, TBrandBorder::HTRIGHT},
               {390, 297, TBrandBorder::HTBOTTOMRIGHT}, {200, 150, TBrandBorder::HTCLIENT},
               {10, 297, TBrandBorder::HTBOTTOMLEFT},   {390, 3, TBrandBorder::HTTOPRIGHT},
               {200, 294, TBrandBorder::HTCLIENT}, {200, 295, TBrandBorder::HTBOTTOM}};
  for (const Case &c : cases)
    EXPECT_EQ(TBrandBorder::HitTest(c.x, c.y, 400, 300), c.hit) << c.x << "," << c.y;

  QImage grey(2, 1, QImage::Format_RGB32);
  grey.setPixel(0, 0, qRgb(128, 128, 128));
  grey.setPixel(1, 0, qRgb(255, 255, 255));
  // The grey level scales the tint: 128 with pure red gives (128, 0, 0), and white gives the full
  // colour.
  const QImage red = TBrandBorder::Tinted(grey, QColor(255, 0, 0));
  // The mask drops the alpha byte, so only the colours are compared.
  EXPECT_EQ(red.pixel(0, 0) & 0xffffff, qRgb(128, 0, 0) & 0xffffffu);
  EXPECT_EQ(red.pixel(1, 0) & 0xffffff, qRgb(255, 0, 0) & 0xffffffu);

  QWidget form;
  form.resize(300, 200);
  form.show();
  auto *child = new QWidget(&form);
  // The child has to exist by now, since the border takes over the children it finds.
  TBrandBorder border(&form);
  EXPECT_EQ(child->parentWidget(), border.InnerPanel) << "children move into the inner panel";
  EXPECT_EQ(border.InnerPanel->geometry(), QRect(4, 4, 292, 192));
  border.SetFramed(false);
  EXPECT_EQ(border.InnerPanel->geometry(), QRect(0, 0, 300, 200));
  border.SetFramed(true);
  form.resize(400, 250);
  // The inner panel follows the form's size, less 4 pixels on each side: 400 - 8 = 392 and 250 - 8
  // = 242.
  EXPECT_EQ(border.InnerPanel->geometry(), QRect(4, 4, 392, 242));
  QImage act, inact;
  border.GetCaptionBitmaps(act, inact);
  EXPECT_EQ(act.size(), QSize(14, 20));
  border.SetSkinPicture(QImage(4, 4, QImage::Format_RGB32), 4, 3, 4, 5);
  // Both images still hold the built-in strips, so a null result shows that the call replaces old
  // contents.
  border.GetCaptionBitmaps(act, inact);
  EXPECT_TRUE(act.isNull()) << "a picture narrower than the frame gives no strip";
}

// The caption zone (rows 3 to 24) of the two pictures of known size is touched up in place by
// the themes flag and the control panel's state; "FrontEnd.AlwaysWindowCaption" keeps the
// built-in border's caption columns; other sizes are left alone.
TEST(BrandBorder, CaptionZoneRetouch) {
  // Every pixel tells its place: red the column, green the row, blue the look.
  const auto picture = [](int w, int h, int look) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 8, y * 4, look));
    return img;
  };
  // Gives the colour a pixel had at its first place, so an expectation such as at(9, r, 1) reads
  // "copied from column 9 of the active look". The factors keep each value below 256: column 29
  // gives 232 and row 52 gives 208.
  const auto at = [](int x, int y, int look) { return qRgb(x * 8, y * 4, look); };
  const QRgb black = qRgb(0, 0, 0);
  QWidget form;
  TBrandBorder border(&form);

  // The built-in border, 29 x 52 (w - 4 = 25, w - 5 = 24, ...).
  struct Case {
    bool panelVisible, alwaysCaption;
  } cases[] = {{true, false}, {false, false}, {false, true}};
  for (const Case &c : cases) {
    border.ThemesActive = true;
    border.ControlPanelVisible = c.panelVisible;
    border.AlwaysWindowCaption = c.alwaysCaption;
    // Retouch changes the pictures in place, so each case needs fresh ones.
    QImage act = picture(29, 52, 1), inact = picture(29, 52, 2);
    border.Retouch(act, inact);
    // The first and last rows of the zone; rows 2 and 25, just outside, are checked at the end of
    // the case.
    for (int r : {3, 24}) {
      if (c.panelVisible) {
        // With the control panel visible, the columns near each edge take the colour of one
        // further in: 3 and 4 that of column 9, 24 and 25 that of column 19.
        EXPECT_EQ(act.pixel(4, r), at(9, r, 1));
        EXPECT_EQ(act.pixel(3, r), at(9, r, 1));
        EXPECT_EQ(act.pixel(24, r), at(19, r, 1));
        EXPECT_EQ(act.pixel(25, r), at(19, r, 1));
        EXPECT_EQ(inact.pixel(3, r), at(9, r, 2));
        EXPECT_EQ(inact.pixel(25, r), at(19, r, 2));
      } else if (!c.alwaysCaption) {
        // With the panel hidden the edge columns turn black, but the two looks differ: in the
        // inactive one column 25 copies column 22 instead.
        for (int x : {3, 4, 6, 25, 24, 23}) EXPECT_EQ(act.pixel(x, r), black) << x << "," << r;
        for (int x : {3, 4, 24}) EXPECT_EQ(inact.pixel(x, r), black) << x << "," << r;
        EXPECT_EQ(inact.pixel(25, r), at(22, r, 2));
        EXPECT_EQ(act.pixel(5, r), at(5, r, 1)) << "column 5 stays";
      } else {
        EXPECT_EQ(act, picture(29, 52, 1)) << "the caption is kept";
        EXPECT_EQ(inact, picture(29, 52, 2));
      }
    }
    for (int r : {2, 25}) EXPECT_EQ(act.pixel(4, r), at(4, r, 1)) << "row " << r << " is outside the zone";
  }

  // The program's own picture, 24 x 53 (w - 5 = 19, w - 6 = 18), in both looks.
  for (bool enabled : {true, false}) {
    border.ControlPanelEnabled = enabled;
    QImage act = picture(24, 53, 1), inact = picture(24, 53, 2);
    border.Retouch(act, inact);
    // Both looks get the same treatment, and the blue value shows that no pixel came from the
    // other look.
    for (int look : {1, 2}) {
      const QImage &img = look == 1 ? act : inact;
      if (enabled) {
        // With the panel enabled the lines beside the frame copy their neighbours: column 4 takes
        // column 5, column 19 takes column 18, and rows 1, 2 and 4 take row 3.
        EXPECT_EQ(img.pixel(4, 10), at(5, 10, look));
        EXPECT_EQ(img.pixel(19, 10), at(18, 10, look));
        EXPECT_EQ(img.pixel(10, 4), at(10, 3, look));
        EXPECT_EQ(img.pixel(10, 1), at(10, 3, look));
        EXPECT_EQ(img.pixel(10, 2), at(10, 3, look));
      } else {
        // With the panel disabled the side columns copy from 20 rows further down, so row 10 takes
        // row 30 and row 21 takes row 41.
        EXPECT_EQ(img.pixel(4, 10), at(4, 30, look));
        EXPECT_EQ(img.pixel(19, 10), at(19, 30, look));
        // The order of the copies matters: row 4 is filled from (4, 21) after that pixel was
        // replaced. The other way round its green would be 21 * 4 = 84 and not 41 * 4 = 164.
        EXPECT_EQ(img.pixel(10, 4), at(4, 41, look));  // (4, 21) took (4, 41) first
        EXPECT_EQ(img.pixel(10, 1), at(10, 51, look));
        EXPECT_EQ(img.pixel(10, 2), at(10, 50, look));
      }
    }
  }

  // Any other size is drawn as it is.
  QImage act = picture(30, 52, 1), inact = picture(30, 52, 2);
  // The same flags that blacken the 29 pixel wide picture, so only the size can be the reason that
  // nothing changes.
  border.ControlPanelVisible = false;
  border.AlwaysWindowCaption = false;
  border.Retouch(act, inact);
  EXPECT_EQ(act, picture(30, 52, 1));
  EXPECT_EQ(inact, picture(30, 52, 2));
}

TEST(BuiltinBars, TimeBarMarksAndPositions) {
  TTimeTrackBar bar;
  bar.resize(236, 20);  // margin 18: 200 usable pixels
  // The mark is stored although it reads as -1 for now; once mark 1 differs from mark 0 the same
  // value comes back.
  bar.SetMark(5, 1234);
  EXPECT_EQ(bar.GetMark(5), -1) << "marks 0 and 1 both 0";
  bar.SetMark(1, 10);
  EXPECT_EQ(bar.GetMark(5), 1234);
  // An index outside the table reads as -1, like a mark that is not available.
  EXPECT_EQ(bar.GetMark(100), -1);
  EXPECT_EQ(bar.GetMark(-1), -1);
  bar.SetDuration(1000);
  bar.SetPosition(500);
  // Half of the duration is half of the 200 usable pixels, counted from the left margin.
  EXPECT_EQ(bar.ThumbPixel(), 18 + 100);
  EXPECT_EQ(bar.PositionFromX(18), 0);
  EXPECT_EQ(bar.PositionFromX(118), 500);
  // Points beyond the ends are held to the range from 0 to the duration.
  EXPECT_EQ(bar.PositionFromX(1000), 1000);
  EXPECT_EQ(bar.PositionFromX(-50), 0);
  int changes = 0;
  bar.OnChange = [&] { ++changes; };
  skinmouse::Press(&bar, QPoint(68, 5));
  skinmouse::Move(&bar, QPoint(68, 5));
  skinmouse::Move(&bar, QPoint(168, 5));
  skinmouse::Release(&bar, QPoint(168, 5));
  EXPECT_EQ(bar.Position(), 750);
  // x 68 stands for (68 - 18) / 200 * 1000 = 250 and x 168 for 750. Four events give two changes,
  // so staying at a position or releasing there does not fire again.
  EXPECT_EQ(changes, 2);
  bar.SetDuration(0);
  // Without a duration there is no scale, and the thumb goes to 0 instead of the margin at 18.
  EXPECT_EQ(bar.ThumbPixel(), 0);
  TTimeTrackBar narrow;
  narrow.resize(30, 10);
  EXPECT_EQ(narrow.PositionFromX(20), 0) << "no room between the margins";
}

TEST(BuiltinBars, VolumeBar) {
  TVolumeTrackBar bar;
  bar.resize(70, 17);
  int changes = 0;
  bar.OnChange = [&] { ++changes; };
  skinmouse::Click(&bar, QPoint(35, 5));
  // The middle of the bar is half the volume, and the whole click counts as one change.
  EXPECT_EQ(bar.Value(), 50);
  EXPECT_EQ(changes, 1);
  bar.SetValue(50);
  EXPECT_EQ(changes, 2) << "SetValue always fires";
  bar.SetValue(300);
  // Values are held between 0 and 100 and not refused.
  EXPECT_EQ(bar.Value(), 100);
  bar.SetValue(-5);
  EXPECT_EQ(bar.Value(), 0);
  EXPECT_EQ(bar.ValueFromX(65), 100);
  bar.SetMax(0);
  // A maximum of 0 must not lead to a division by zero; the thumb rests at 0.
  EXPECT_EQ(bar.ThumbPixel(), 0);
}

TEST(Caption, FitsTheTextAndDoubleClickRunsFullScreen) {
  ResetSkinWindowState();
  FakeSkinServices services;
  const QFontMetrics fm(TQXCaption::CaptionFont());
  const QString text = "A rather long file name that does not fit.mkv";
  EXPECT_EQ(TQXCaption::FitText(text, fm, 2000), text);
  const QString cut = TQXCaption::FitText(text, fm, 200);
  EXPECT_TRUE(cut.endsWith("..."));
  // 89 pixels of the width are kept free of text, so 200 leaves 111 for the name with its dots. At
  // 50 nothing is left.
  EXPECT_LE(fm.horizontalAdvance(cut), 200 - 89);
  EXPECT_EQ(TQXCaption::FitText(text, fm, 50), "") << "nothing left: no dots either";

  TQXCaption caption;
  caption.resize(300, 20);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&caption, &dbl);
  // The command runs on the release that ends the double click, and directly instead of through
  // the queue. That release also uses up the double click, so the next one does nothing.
  skinmouse::Release(&caption, QPoint(5, 5));
  EXPECT_EQ(services.executed, QList<int>{202});
  skinmouse::Release(&caption, QPoint(5, 5));
  EXPECT_EQ(services.executed.size(), 1) << "a plain release does nothing";
}

TEST(MainWindowFrame, PopupAndSizableFrames) {
  QWidget w;
  w.show();
  // Qt hides a window when its flags change, so the function has to show it again.
  SetMainWindowFrame(&w, nullptr, true, false);
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(w.isVisible()) << "shown again after the flag change";
  SetMainWindowFrame(&w, nullptr, true, true);
  EXPECT_FALSE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
  QWidget f;
  f.resize(200, 100);
  TBrandBorder border(&f);
  // With the setting on but no sizable frame, a branded border is switched to unframed.
  SetMainWindowFrame(&f, &border, true, false);
  EXPECT_FALSE(border.Framed());
  SetMainWindowFrame(&f, &border, false, true);
  EXPECT_FALSE(border.Framed()) << "with the setting off the border is not used";
}

}  // namespace
