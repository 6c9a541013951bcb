// The preview's imitation windows (offscreen): the sample context menu's measuring, drawing and
// icons, the two chooser previews in their colour sets, the About window's frame, the window
// buttons, and where the editor's windows are placed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include "SkinFixture.h"
#include "TestEnv.h"
#include "platform/Dialogs.h"
#include "skineditor/FormColors.h"
#include "skineditor/FormFont.h"
#include "skineditor/FormMain.h"
#include "skineditor/FormSettings.h"
#include "skineditor/PreviewBuilder.h"
#include "skineditor/PreviewChoosers.h"
#include "skineditor/PreviewMenu.h"
#include "skineditor/PreviewWindows.h"

using namespace qx::skineditor;

namespace {

// Builds the palette for the drawing tests. Entry i starts as qRgb(i, 0, 0), so most entries
// differ by just one step of red, and 20 to 26 are then given colours that can be told apart in
// single pixels.
std::array<QRgb, 80> menuColors() {
  std::array<QRgb, 80> c{};
  for (int i = 0; i < 80; ++i) c[std::size_t(i)] = qRgb(i, 0, 0);
  c[20] = qRgb(250, 250, 250);  // item background
  c[21] = qRgb(0, 0, 0);        // text
  c[22] = qRgb(128, 128, 128);  // disabled text
  c[23] = qRgb(255, 0, 0);      // selection frame
  c[24] = qRgb(255, 255, 255);  // selected text
  c[25] = qRgb(0, 0, 200);      // selection fill
  c[26] = qRgb(0, 160, 0);      // separator
  return c;
}

// The magenta ground matches no entry of menuColors(), so a pixel that the drawing code leaves
// untouched fails every colour comparison made on it.
QImage canvas(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::magenta);
  return img;
}

// Scans r with both ends included, as QRect::bottom() is top + height - 1, and compares without
// the alpha byte. The match is exact, so for smoothed text at least one fully covered pixel is
// needed. r must lie inside img.
bool hasColour(const QImage &img, const QRect &r, QRgb c) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if ((img.pixel(x, y) & 0xffffff) == (c & 0xffffff)) return true;
  return false;
}

// Answers every question Yes.
class YesDialogs : public qx::platform::Dialogs {
 public:
  qx::platform::DialogButton message(QWidget *, const QString &, const QString &, qx::platform::DialogIcon,
                                     QList<qx::platform::DialogButton> buttons, qx::platform::DialogButton def) override {
    // A message box without a Yes button gets its own default, so the answer is a button that the
    // caller offered.
    return buttons.contains(qx::platform::DialogButton::Yes) ? qx::platform::DialogButton::Yes : def;
  }
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

// The language files come from the source tree, while the log goes into a directory from
// freshDir(). The window is returned unshown; tests call show() and processEvents() themselves.
std::unique_ptr<TFormMain> newWindow() {
  return std::make_unique<TFormMain>(qxtest::sourceDir() + QStringLiteral("/skineditor/Langs"),
                                     qxtest::freshDir(QStringLiteral("cwd")) + QStringLiteral("/log.txt"));
}

}  // namespace

TEST(PreviewMenu, MeasuresCaptionsAndSeparators) {
  QFont f(QStringLiteral("DejaVu Sans"));
  // A size in pixels keeps the metrics independent of the screen's resolution, unlike a point
  // size.
  f.setPixelSize(12);
  const QFontMetrics fm(f);
  // A lone dash stands for a separator: its height is fixed at 3, but its width is still the
  // dash's advance plus 42, as for a normal caption.
  EXPECT_EQ(measureMenuItem(fm, QStringLiteral("-")), QSize(fm.horizontalAdvance(QStringLiteral("-")) + 42, 3));
  // For a font with a line height of 14 this asks for 21 pixels.
  EXPECT_EQ(measureMenuItem(fm, QStringLiteral("Play")),
            QSize(fm.horizontalAdvance(QStringLiteral("Play")) + 42, fm.height() + 7));
}

TEST(PreviewMenu, DrawsItemsInTheMenuColours) {
  const auto c = menuColors();
  // The strip picture: 30 x 30, a blue 20 x 20 top-left, the rest yellow (cut away).
  QImage bg(30, 30, QImage::Format_RGB32);
  // Yellow marks the part of the picture that must not reach the menu; the loop below looks for it
  // in each drawn item.
  bg.fill(Qt::yellow);
  // The temporary painter ends with this statement, so bg is complete before drawMenuItem reads
  // it.
  QPainter(&bg).fillRect(0, 0, 20, 20, QColor(0, 0, 255));
  struct Case {
    const char *name;
    MenuItemLook item;
    // The fill is sampled at x 110, clear of both the strip and the caption. textColour is left at
    // 0 for the separator, whose textShown is false.
    QRgb fillAt30, textColour;
    bool textShown;
  };
  // The look is given as caption, picture, selected, enabled. The third row shows that being
  // disabled outweighs being selected: the item keeps the normal background [20] and takes the
  // disabled text colour [22].
  const Case cases[] = {
      {"plain", {QStringLiteral("Play"), {}, false, true}, c[20], c[21], true},
      {"selected", {QStringLiteral("Play"), {}, true, true}, c[25], c[24], true},
      {"disabled and selected", {QStringLiteral("Play"), {}, true, false}, c[20], c[22], true},
      {"separator", {QStringLiteral("-"), {}, false, true}, c[26], 0, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QRect r(0, 0, 120, k.item.caption == QLatin1String("-") ? 3 : 22);
    QImage img = canvas(r.width(), r.height());
    QPainter p(&img);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(14);
    p.setFont(f);
    drawMenuItem(p, r, k.item, c, bg);
    // The painter is ended before the pixels are read back, so the drawing is finished by then.
    p.end();
    // The strip covers the left 20 pixels over the whole height, stretched from its 20 x 20
    // part; a selected item's framed rectangle is drawn over it.
    const bool framed = k.item.selected && k.item.enabled;
    const QRgb left = framed ? c[25] : qRgb(0, 0, 255);
    EXPECT_EQ(img.pixel(5, 1) & 0xffffff, left & 0xffffff);
    // Column 19 is the last one of the strip. In a 22-pixel item this reads row 20, one past the
    // 20 rows of the source, so it is blue only if the picture was stretched. In the separator it
    // reads row 1.
    EXPECT_EQ(img.pixel(19, r.height() - 2) & 0xffffff, left & 0xffffff);
    if (framed) {
      EXPECT_EQ(img.pixel(0, 0) & 0xffffff, c[23] & 0xffffff);
    }
    EXPECT_FALSE(hasColour(img, r, qRgb(255, 255, 0)));
    // Row 1 and column 110 lie inside the one-pixel frame of a 120-wide selected item, so the fill
    // is read and not the frame. For the separator, row 1 is the line itself.
    EXPECT_EQ(img.pixel(110, 1) & 0xffffff, k.fillAt30 & 0xffffff);
    if (k.textShown) {
      // The searched rectangle starts right of the strip and covers rows 3 to 20 of 22, which
      // keeps the frame rows 0 and 21 out of the search.
      EXPECT_TRUE(hasColour(img, QRect(22, 3, 60, r.height() - 4), k.textColour));
    }
  }
  // The separator leaves its top and bottom rows in the item colour.
  QImage sep = canvas(120, 3);
  QPainter p(&sep);
  drawMenuItem(p, sep.rect(), {QStringLiteral("-"), {}, false, true}, c, bg);
  p.end();
  EXPECT_EQ(sep.pixel(60, 0) & 0xffffff, c[20] & 0xffffff);
  EXPECT_EQ(sep.pixel(60, 1) & 0xffffff, c[26] & 0xffffff);
  EXPECT_EQ(sep.pixel(60, 2) & 0xffffff, c[20] & 0xffffff);
  // A picture goes at left + 2, top + 2.
  QImage pic(8, 8, QImage::Format_RGB32);
  pic.fill(qRgb(1, 2, 3));
  QImage withPic = canvas(120, 22);
  QPainter pp(&withPic);
  // With a null strip picture the left side shows the plain item background, which is why (1, 1)
  // is expected in [20].
  drawMenuItem(pp, withPic.rect(), {QStringLiteral("x"), pic, false, true}, c, QImage());
  pp.end();
  EXPECT_EQ(withPic.pixel(2, 2) & 0xffffff, qRgb(1, 2, 3) & 0xffffff);
  EXPECT_EQ(withPic.pixel(1, 1) & 0xffffff, c[20] & 0xffffff);
  // The 8 x 8 picture starts at 2, so its last pixel is at 2 + 7 = 9; this also shows that it is
  // not scaled.
  EXPECT_EQ(withPic.pixel(9, 9) & 0xffffff, qRgb(1, 2, 3) & 0xffffff);
}

TEST(PreviewMenu, IconsAreCutFromCellsOf17WithGreenTransparent) {
  // 34 x 85 is two columns by five rows of 17-pixel cells, room for exactly ten icons.
  QImage pics(34, 85, QImage::Format_RGB32);
  pics.fill(qRgb(0, 255, 0));
  // Icons run down the first column and then down the second. Icon 7 is in column 1, row 2, so its
  // cell starts at (17, 34) and its mark is set at (18, 35).
  for (int n = 0; n < 10; ++n) pics.setPixel(17 * (n / 5) + 1, 17 * (n % 5) + 1, qRgb(n * 20, 0, 0));
  for (int n = 0; n < 10; ++n) {
    const QImage icon = menuIcon(pics, n);
    ASSERT_EQ(icon.size(), QSize(16, 16)) << n;
    // The whole value is compared, alpha included, so the mark must come out opaque as well as in
    // the right colour.
    EXPECT_EQ(icon.pixel(1, 1), qRgb(n * 20, 0, 0)) << n;
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << n;
  }
  EXPECT_TRUE(menuIcon(pics, 10).isNull());  // third column lies outside
  EXPECT_TRUE(menuIcon(QImage(), 0).isNull());
}

TEST(PreviewWindows, PopupMenuHasItsItemsTextsAndIcons) {
  auto w = newWindow();
  w->show();
  QApplication::processEvents();
  TFormQxSkin *s = w->previewMain();
  QStringList names;
  // Separators are listed by name too, so the comparison fixes the complete order of the menu.
  for (QAction *a : s->PopupMenu->actions()) names << a->objectName();
  EXPECT_EQ(names, QStringList({"pmActive", "pmActiveSelest", "pmSep3", "pmInActive", "pmInActiveSelest", "pmSep1",
                                "pmFile", "pmPlay", "pmRewind", "pmWindow", "pmList", "pmVideo", "pmSub", "pmSound",
                                "pmNavig", "pmApp", "pmSep2", "pmExit"}));
  EXPECT_FALSE(s->pmInActive->isEnabled());
  EXPECT_FALSE(s->pmInActiveSelest->isEnabled());
  EXPECT_EQ(s->pmIconItems[1]->text(), w->lng().get("QxSkin.Menu.Play"));
  EXPECT_EQ(s->pmExit->text(), w->lng().get("QxSkin.Menu.Exit"));
  EXPECT_EQ(s->pmFileMenu->actions().size(), 2);

  // The built-in skin: icons from its "pics" area; "Checked" pictures on the three items.
  const QString dir = qxtest::freshDir(QStringLiteral("menu"));
  ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"),
                          dir + QStringLiteral("/Def.qxs")));
  w->LoadFile(true, dir + QStringLiteral("/Def.qxs"));
  w->rebuildPreview();
  // The handler is called directly, which brings the icons up to date without opening the menu on
  // screen.
  s->PopupMenuPopup();
  // Just the presence of an icon is compared: an item has none exactly where menuIcon() finds no
  // cell for n in the skin's picture.
  for (int n = 0; n < 10; ++n) EXPECT_EQ(s->pmIconItems[std::size_t(n)]->icon().isNull(), menuIcon(s->MenuPicsBitmap, n).isNull()) << n;
  // With no pictures at all (a new skin), no item has an icon.
  w->model().reset();
  w->rebuildPreview();
  s->PopupMenuPopup();
  for (QAction *a : s->pmIconItems) EXPECT_TRUE(a->icon().isNull());
  for (QAction *a : {s->pmActiveSelest, s->pmInActiveSelest, s->pmSubItem2}) EXPECT_TRUE(a->icon().isNull());
}

TEST(PreviewWindows, ChooserPreviewsDrawTheirSets) {
  // The second argument selects the variant: with true there is no bt1, and the folder list has 13
  // rows instead of 16.
  TFormFOD fod(nullptr, false), sod(nullptr, true);
  EXPECT_NE(fod.bt1, nullptr);
  EXPECT_EQ(sod.bt1, nullptr);
  EXPECT_EQ(fod.lbDir->rows.size(), 7 + 9);
  EXPECT_EQ(sod.lbDir->rows.size(), 7 + 6);
  EXPECT_EQ(fod.lbDrive->rows.size(), 5);
  std::array<QRgb, 20> c{};
  // Each entry differs from the others in all three channels, so a wrong index cannot pass; entry
  // 4, for example, is (45, 215, 28).
  for (int i = 0; i < 20; ++i) c[std::size_t(i)] = qRgb(10 * i + 5, 255 - 10 * i, 7 * i);
  fod.setColors(c);
  fod.show();
  QApplication::processEvents();
  EXPECT_EQ(fod.lbDrive->selectedRow, 1);
  EXPECT_EQ(fod.lbDir->selectedRow, 3);
  const QImage img = fod.grab().toImage();
  // The alpha byte is dropped here, hence the same mask on each expected value.
  auto at = [&](const QPoint &p) { return img.pixel(p) & 0xffffff; };
  EXPECT_EQ(at({3, 3}), c[9] & 0xffffff);                     // the window
  EXPECT_EQ(at({10, 10}), c[13] & 0xffffff);                  // caption background
  EXPECT_EQ(at(fod.bt2->geometry().topLeft() + QPoint(2, 2)), c[10] & 0xffffff);  // button
  // Drive rows (mouse away): row 1 selected in [4], the others in [8]; dir rows [4] and [7].
  const QPoint drive = fod.lbDrive->pos(), dir = fod.lbDir->pos();
  // Rows are 30 pixels high. Offset 28 is close to a row's lower edge, so the sample hits its fill
  // and not its text; for row 3 of the folder list that is y 118.
  EXPECT_EQ(at(drive + QPoint(60, 30 * 0 + 28)), c[8] & 0xffffff);
  EXPECT_EQ(at(drive + QPoint(60, 30 * 1 + 28)), c[4] & 0xffffff);
  EXPECT_EQ(at(dir + QPoint(500, 30 * 3 + 28)), c[4] & 0xffffff);
  EXPECT_EQ(at(dir + QPoint(500, 30 * 8 + 28)), c[7] & 0xffffff);
  // Text colours by row, and the fill under the mouse.
  const struct {
    ChooserList *list;
    int row;
    // The selected row uses [0] in both lists. In the folder list rows 6 and 7 are the two sides
    // of a boundary: the first seven rows take [1], the later ones [2].
    QRgb text;
  } texts[] = {{fod.lbDrive, 0, c[16]}, {fod.lbDrive, 1, c[0]}, {fod.lbDrive, 2, c[15]}, {fod.lbDrive, 3, c[17]},
               {fod.lbDrive, 4, c[16]}, {fod.lbDir, 0, c[1]},   {fod.lbDir, 3, c[0]},    {fod.lbDir, 6, c[1]},
               {fod.lbDir, 7, c[2]},    {fod.lbDir, 15, c[2]}};
  for (const auto &t : texts) EXPECT_EQ(t.list->textOf(t.row), t.text) << t.list->objectName().toStdString() << t.row;
  // The event goes to the drive list alone. Its normal fill changes from [8] to [6] and its
  // selected fill from [4] to [3], while the folder list stays at [7].
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(fod.lbDrive, &enter);
  EXPECT_EQ(fod.lbDrive->fillOf(0), c[6]);
  EXPECT_EQ(fod.lbDrive->fillOf(1), c[3]);
  EXPECT_EQ(fod.lbDir->fillOf(0), c[7]);
  // A button under the mouse takes [12], and [10] again when it leaves.
  QEvent in(QEvent::Enter), out(QEvent::Leave);
  QApplication::sendEvent(fod.bt3, &in);
  EXPECT_EQ(fod.bt3->palette().color(QPalette::Window).rgb(), c[12]);
  QApplication::sendEvent(fod.bt3, &out);
  EXPECT_EQ(fod.bt3->palette().color(QPalette::Window).rgb(), c[10]);
}

TEST(PreviewWindows, WindowButtonsShowOnePreviewAndColourSetsReachTheChoosers) {
  auto w = newWindow();
  w->show();
  QApplication::processEvents();
  // The windows stand in the same order as the button names below, as both are addressed with the
  // same i.
  QWidget *wins[4] = {w->previewMain(), w->previewAbout(), w->previewFOD(), w->previewSOD()};
  const char *const buttons[4] = {"sbMain", "sbAbout", "sbFOD", "sbSOD"};
  for (int i = 0; i < 4; ++i) {
    w->findChild<QToolButton *>(QLatin1String(buttons[i]))->click();
    QApplication::processEvents();
    // All four windows are checked after each click, so the one shown before must have been hidden
    // again.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(wins[j]->isVisible(), i == j) << i << " " << j;
    EXPECT_EQ(wins[i]->pos(), QPoint(10, 40));
  }
  EXPECT_EQ(w->previewSOD()->bt2->text(), w->lng().get("Forms.SOD.AddSubs"));
  EXPECT_EQ(w->previewFOD()->bt1->text(), w->lng().get("Forms.FOD.AddPL"));
  // The built-in defaults reach both previews; the About window keeps a 350 x 200 client.
  w->rebuildPreview();
  EXPECT_EQ(w->previewFOD()->Colors, w->previewBuilder().FodColors);
  EXPECT_EQ(w->previewSOD()->Colors, w->previewBuilder().SodColors);
  EXPECT_EQ(w->previewAbout()->clientSize(), QSize(350, 200));
  // The frame adds to the outer height, so it must exceed the 200 pixels of the client.
  EXPECT_GT(w->previewAbout()->height(), 200);
}

TEST(EditorPlacement, DialogBoundsAreStoredAtCloseAndGivenBackAtStart) {
  // Kept outside the block so that the value outlives the first window and can be compared with
  // the second.
  QRect fontBounds;
  {
    auto w = newWindow();
    w->settings().SevePosSize = true;
    w->settings().FormRects[5] = {};  // the font dialog: nothing stored yet
    w->show();
    QApplication::processEvents();
    w->FormFont->setGeometry(120, 130, 400, 300);
    w->FormFont->show();
    QApplication::processEvents();
    // The geometry is read back while the dialog is visible instead of trusting the requested
    // numbers, which a window system may adjust.
    fontBounds = w->FormFont->geometry();
    // The dialog is hidden before the main window closes, so its bounds must be stored even though
    // it is not open at that moment.
    w->FormFont->hide();
    const FormRect before = w->settings().FormRects[2];
    w->close();
    const FormRect f = w->settings().FormRects[5];
    // Stored right and bottom are one past the edge, while this QRect constructor takes the last
    // pixel inside, hence the - 1. Left 120 with width 400 is stored as right 520 and becomes 519
    // here.
    EXPECT_EQ(QRect(QPoint(f.left, f.top), QPoint(f.right - 1, f.bottom - 1)), fontBounds);
    // A dialog never shown keeps what was stored.
    EXPECT_EQ(w->settings().FormRects[2].right, before.right);
  }
  // The next start restores it (the settings went through the registry store).
  auto w = newWindow();
  EXPECT_TRUE(w->settings().SevePosSize);
  w->show();
  QApplication::processEvents();
  EXPECT_EQ(w->FormFont->geometry(), fontBounds);
  // Empty stored bounds are not applied.
  EXPECT_GT(w->FormSettings->width(), 0);
}

TEST(PreviewWindows, DeletedContainerLeavesThePreview) {
  auto w = newWindow();
  w->show();
  QApplication::processEvents();
  const QString dir = qxtest::freshDir(QStringLiteral("delete"));
  ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"),
                          dir + QStringLiteral("/Def.qxs")));
  w->LoadFile(true, dir + QStringLiteral("/Def.qxs"));
  // The panel's clock text blinks every second; a fixed clock keeps the two grabs comparable.
  w->previewClock().now = [] { return QTime(7, 5, 3); };
  w->rebuildPreview();
  TFormQxSkin *s = w->previewMain();
  // The pictures must exist before the deletions; otherwise the null check at the end would prove
  // nothing.
  ASSERT_FALSE(s->imCaption->picture().isNull());
  ASSERT_FALSE(s->imControl->picture().isNull());
  const QImage border = s->BorderBitmap;
  ASSERT_FALSE(border.isNull());
  // Pressing the control panel's background selects the container and keeps its buttons on top.
  const QImage before = s->pnControl->grab().toImage();
  {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), s->imControl->mapToGlobal(QPointF(1, 1)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The press is sent straight to the picture widget, so the result does not depend on where the
    // real pointer is.
    QApplication::sendEvent(s->imControl, &press);
  }
  ASSERT_NE(w->SelectedNode, nullptr);
  // The node's text begins with a translated word for the kind, so only its end, the container's
  // id, is compared.
  EXPECT_TRUE(w->SelectedNode->text(0).endsWith(QLatin1String("CtlPanel")));
  EXPECT_EQ(s->pnControl->grab().toImage(), before);
  // Cleared so that the presses below can be seen to select nothing.
  w->SelectedNode = nullptr;
  // A press on the playlist or the display line is not a press on the window's border.
  for (QWidget *child : {static_cast<QWidget *>(s->List), static_cast<QWidget *>(s->pnlOSD)}) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), child->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(child, &press);
    EXPECT_EQ(w->SelectedNode, nullptr) << child->objectName().toStdString();
  }
  for (const char *id : {"Caption", "WndBorder"}) {
    QTreeWidgetItem *node = nullptr;
    // The slot of a container depends on the loaded package, so the table is searched by ID; the
    // loop ends at the first match.
    for (int c = 0; c < kMaxCtlDefs && !node; ++c)
      if (w->model().ControlTables.CtlDefs[std::size_t(c)].ID == QLatin1String(id)) node = w->nodeFor({KindCtlDef, c});
    ASSERT_NE(node, nullptr) << id;
    // tvDelClick() works on SelectedNode, so it is set directly, without going through the tree's
    // menu.
    w->SelectedNode = node;
    YesDialogs yes;  // the containers hold controls: the deletion asks first
    qx::platform::setDialogs(&yes);
    w->tvDelClick();
    // The registered object is local to this iteration and must be taken out again before it is
    // destroyed.
    qx::platform::setDialogs(nullptr);
    w->rebuildPreview();
  }
  EXPECT_TRUE(s->imCaption->picture().isNull());
  EXPECT_FALSE(s->imControl->picture().isNull());
  // Unlike the caption's picture, the border bitmap keeps its content after its container is
  // deleted and the preview rebuilt.
  EXPECT_EQ(s->BorderBitmap, border);
  EXPECT_TRUE(w->model().SkinModified);
}

TEST(PreviewWindows, ColourDialogChangesShowInTheChooserAtOnce) {
  auto w = newWindow();
  w->show();
  QApplication::processEvents();
  const QString dir = qxtest::freshDir(QStringLiteral("colours"));
  ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"),
                          dir + QStringLiteral("/Def.qxs")));
  w->LoadFile(true, dir + QStringLiteral("/Def.qxs"));
  w->rebuildPreview();
  // Set 2 belongs to the FOD chooser and set 3 to the SOD one; defaultColor() takes the same
  // numbers.
  for (int set : {2, 3}) {
    TFormFOD *chooser = set == 2 ? w->previewFOD() : w->previewSOD();
    // This is a copy by value, the state that Cancel has to bring back.
    const auto skinColours = chooser->Colors;
    w->findChild<QPushButton *>(QLatin1String(set == 2 ? "bbColoFOD" : "bbColoSOD"))->click();
    EXPECT_TRUE(chooser->isVisible());
    ASSERT_TRUE(w->FormColors->isVisible());
    w->FormColors->btDefaultColorClick();  // no rebuild in between: the dialog pushes the set
    std::array<QRgb, 20> want{};
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(PreviewBuilder::defaultColor(set, i, &want[std::size_t(i)]));
    // Defaults must exist for all 20 entries, but only the first 18 are compared with the chooser.
    for (int i = 0; i < 18; ++i) EXPECT_EQ(chooser->Colors[std::size_t(i)], want[std::size_t(i)]) << set << " " << i;
    // If the skin already had the default colours, the check after Cancel would pass without
    // anything having been restored.
    EXPECT_NE(chooser->Colors, skinColours);
    w->FormColors->btCancelClick();
    QApplication::processEvents();
    EXPECT_EQ(chooser->Colors, skinColours) << set;
  }
}
