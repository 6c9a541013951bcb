// The area, font, colour-set, skin information and picture dialogs over the model, with the
// real main window (offscreen): the rectangle's handles and keys, the glyph check, the
// colour buffer's hexadecimal text and Cancel putting the picture back byte for byte, the
// preview picture always stored as "preview.png", the picture table's sharing and renaming
// rules, and an outside bitmap editor (a script) run on a private temporary copy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include "SkinFixture.h"
#include "TestEnv.h"
#include "platform/Dialogs.h"
#include "skineditor/FormArea.h"
#include "skineditor/FormColors.h"
#include "skineditor/FormFont.h"
#include "skineditor/FormMain.h"
#include "skineditor/FormPictures.h"
#include "skineditor/FormSkinInfo.h"
#include "skineditor/PreviewPaint.h"
#include "skineditor/PreviewWindows.h"

using namespace qx::skineditor;

namespace {

class RecordingDialogs : public qx::platform::Dialogs {
 public:
  QStringList shown;
  QString openName, saveName;
  qx::platform::DialogButton message(QWidget *, const QString &text, const QString &, qx::platform::DialogIcon,
                                     QList<qx::platform::DialogButton>, qx::platform::DialogButton def) override {
    shown << text;
    return def;
  }
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return openName; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return saveName; }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

QImage solid(int w, int h, QRgb c) {
  QImage i(w, h, QImage::Format_RGB32);
  i.fill(c);
  return i;
}

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qx::platform::setDialogs(&dialogs);
    dir = qxtest::freshDir(QStringLiteral("dialogs"));
    main = std::make_unique<TFormMain>(qxtest::sourceDir() + QStringLiteral("/skineditor/Langs"),
                                       dir + QStringLiteral("/log.txt"));
    main->show();
    QApplication::processEvents();
    main->settings().Darkness = 80;
  }
  void TearDown() override {
    main.reset();
    qx::platform::setDialogs(nullptr);
  }
  SkinModel &m() { return main->model(); }
  const TLng &lng() { return main->lng(); }
  // Adds picture `id` through the picture dialog, as the tree's Add on the pictures root does.
  int addPicture(const QString &id, const QString &file, const QImage &img) {
    const QString path = dir + QLatin1Char('/') + file;
    EXPECT_TRUE(img.save(path));
    main->SelectedNode = main->root(1);
    TFormPictures &d = *main->FormPictures;
    d.mode = 0;
    d.show();
    EXPECT_TRUE(d.loadFile(path));
    d.leFileID->setText(id);
    EXPECT_TRUE(d.btOkClick()) << d.lastHint.toStdString();
    return m().findImage(id);
  }
  QTreeWidgetItem *select(SlotRef s) {
    main->SelectedNode = main->nodeFor(s);
    return main->SelectedNode;
  }
  int area(const QString &image, const QString &id) {
    return m().FindImageArea(image, id) ? m().CurArea : -1;
  }
  void addArea(const QString &image, const QString &id, int x, int y, int w, int h) {
    st_InputArea &a = m().Areas[std::size_t(m().firstFree(KindArea))];
    a = {KindArea, 1, image, id, int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
  }

  RecordingDialogs dialogs;
  QString dir;
  std::unique_ptr<TFormMain> main;
};

// ---- area ----

TEST(AreaSelection, HitTestFindsEveryHandleWithTwoPixelsTolerance) {
  AreaSelection s{10, 10, 30, 30, 100, 100};
  const struct {
    int x, y, handle;
  } cases[] = {{10, 10, 1}, {8, 12, 1}, {20, 9, 2}, {30, 11, 3}, {11, 20, 4}, {20, 20, 5}, {32, 20, 6},
               {10, 30, 7}, {20, 31, 8}, {29, 29, 9}, {5, 20, 0},   {20, 33, 0}, {50, 50, 0}};
  for (const auto &c : cases) EXPECT_EQ(s.hitTest(c.x, c.y), c.handle) << c.x << "," << c.y;
}

TEST(AreaSelection, DragsStopAtThePictureAndAtTheOppositeSide) {
  // The corner of a 10 x 10 selection dragged 30 up and left ends as a 1 x 1 at its corner.
  AreaSelection s{0, 0, 10, 10, 100, 100};
  s.drag(9, s, -30, -30);
  EXPECT_EQ(QRect(s.left, s.top, s.width(), s.height()), QRect(0, 0, 1, 1));
  // The inside dragged past the left edge stops at 0 with its width.
  AreaSelection t{20, 5, 40, 15, 100, 100};
  t.drag(5, t, -50, 0);
  EXPECT_EQ(QRect(t.left, t.top, t.width(), t.height()), QRect(0, 5, 20, 10));
  // Past the right and bottom edges likewise.
  t.drag(5, AreaSelection{20, 5, 40, 15, 100, 100}, 500, 500);
  EXPECT_EQ(QRect(t.left, t.top, t.width(), t.height()), QRect(80, 90, 20, 10));
}

TEST(AreaSelection, ArrowKeysMoveGrowAndShrinkInsideThePicture) {
  const struct {
    int key;
    Qt::KeyboardModifiers mods;
    QRect before, after;  // left, top, right, bottom as QRect(QPoint, QPoint) corners
  } cases[] = {
      {Qt::Key_Up, Qt::NoModifier, {QPoint(5, 5), QPoint(15, 15)}, {QPoint(5, 4), QPoint(15, 14)}},
      {Qt::Key_Up, Qt::ControlModifier, {QPoint(5, 5), QPoint(15, 15)}, {QPoint(5, 5), QPoint(15, 14)}},
      {Qt::Key_Up, Qt::AltModifier, {QPoint(5, 5), QPoint(15, 15)}, {QPoint(5, 4), QPoint(15, 15)}},
      {Qt::Key_Up, Qt::ShiftModifier, {QPoint(5, 5), QPoint(15, 15)}, {QPoint(5, 4), QPoint(15, 16)}},
      {Qt::Key_Right, Qt::ShiftModifier, {QPoint(5, 5), QPoint(15, 15)}, {QPoint(4, 5), QPoint(16, 15)}},
      {Qt::Key_Left, Qt::ShiftModifier, {QPoint(5, 5), QPoint(15, 15)}, {QPoint(6, 5), QPoint(14, 15)}},
      {Qt::Key_Right, Qt::ControlModifier, {QPoint(5, 5), QPoint(15, 15)}, {QPoint(5, 5), QPoint(16, 15)}},
      {Qt::Key_Right, Qt::AltModifier, {QPoint(5, 5), QPoint(15, 15)}, {QPoint(6, 5), QPoint(15, 15)}},
      // Shift+Down on a 1-pixel-high rectangle: still 1 high, one row higher.
      {Qt::Key_Down, Qt::ShiftModifier, {QPoint(5, 5), QPoint(15, 6)}, {QPoint(5, 4), QPoint(15, 5)}},
      // Moving past the edges keeps the size.
      {Qt::Key_Left, Qt::NoModifier, {QPoint(0, 5), QPoint(10, 15)}, {QPoint(0, 5), QPoint(10, 15)}},
      {Qt::Key_Down, Qt::NoModifier, {QPoint(0, 40), QPoint(10, 50)}, {QPoint(0, 40), QPoint(10, 50)}},
      // Ctrl+Left on a 1-pixel-wide rectangle at the left edge never goes negative.
      {Qt::Key_Left, Qt::ControlModifier, {QPoint(0, 5), QPoint(1, 15)}, {QPoint(0, 5), QPoint(1, 15)}},
  };
  for (const auto &c : cases) {
    AreaSelection s{c.before.left(), c.before.top(), c.before.right(), c.before.bottom(), 50, 50};
    s.key(c.key, c.mods);
    EXPECT_EQ(QRect(QPoint(s.left, s.top), QPoint(s.right, s.bottom)), c.after) << c.key << " " << int(c.mods);
  }
}

// What is typed is what is saved: a value is never rewritten while it is typed, and values
// that leave the picture are refused when the author confirms, at their field.
TEST_F(DialogsTest, AreaDialogStoresTypedValuesOrRefusesThemNeverRewritesThem) {
  const int img = addPicture(QStringLiteral("Brd"), QStringLiteral("brd.bmp"), solid(80, 30, qRgb(200, 200, 200)));
  ASSERT_GE(img, 0);
  select({KindImage, img});
  TFormArea &d = *main->FormArea;
  d.mode = 0;
  d.show();
  // Typed key by key, as the author types: Left "6", "62" while the width is still 50.
  auto type = [&](QLineEdit *e, const QString &text) {
    for (int i = 1; i <= text.size(); ++i) {
      e->setText(text.left(i));
      Q_EMIT e->textEdited(e->text());
    }
  };
  d.leAreaID->setText(QStringLiteral("Right"));
  type(d.seTop, QStringLiteral("0"));
  type(d.seLeft, QStringLiteral("62"));
  EXPECT_EQ(d.seLeft->text(), QStringLiteral("62"));
  EXPECT_EQ(d.seWidth->text(), QStringLiteral("50"));
  type(d.seWidth, QStringLiteral("18"));
  const QString wrong = lng().get("BH.WrongParam");
  const struct {
    const char *what;
    QLineEdit *edit;
    QString text;
    QString hint;
  } refused[] = {
      {"62 + 50 leaves the picture", d.seWidth, QStringLiteral("50"), lng().get("BH.AreaWidth").arg(18)},
      {"a negative left", d.seLeft, QStringLiteral("-5"), lng().get("BH.AreaLeft").arg(79)},
      {"a left past the picture", d.seLeft, QStringLiteral("80"), lng().get("BH.AreaLeft").arg(79)},
      {"a zero height", d.seHeight, QStringLiteral("0"), lng().get("BH.AreaHeight").arg(30)},
      {"a height past the bottom", d.seHeight, QStringLiteral("31"), lng().get("BH.AreaHeight").arg(30)},
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(r.what);
    const QString keep = r.edit->text();
    type(r.edit, r.text);
    EXPECT_EQ(r.edit->text(), r.text) << "rewritten while typed";
    EXPECT_FALSE(d.btApplyClick());
    EXPECT_EQ(d.lastHint, r.hint);
    EXPECT_EQ(area(QStringLiteral("Brd"), QStringLiteral("Right")), -1);
    r.edit->setText(keep);
  }
  EXPECT_FALSE(wrong.isEmpty());
  // Width 18 fits: stored as typed.
  type(d.seHeight, QStringLiteral("30"));
  EXPECT_TRUE(d.btApplyClick());
  const int a = area(QStringLiteral("Brd"), QStringLiteral("Right"));
  ASSERT_GE(a, 0);
  EXPECT_EQ(m().Areas[std::size_t(a)], (st_InputArea{KindArea, 1, QStringLiteral("Brd"), QStringLiteral("Right"), 62, 0, 18, 30}));
  d.hide();
}

// With a large picture an arrow key repaints the old and the new frame only, never the whole
// picture box, and reopening the dialog on the same picture reuses its shading.
TEST_F(DialogsTest, AreaDialogRepaintsOnlyWhatAKeyMoves) {
  const int img = addPicture(QStringLiteral("Big"), QStringLiteral("big.bmp"), solid(3000, 3000, qRgb(200, 200, 200)));
  ASSERT_GE(img, 0);
  select({KindImage, img});
  TFormArea &d = *main->FormArea;
  d.mode = 0;
  d.resize(900, 700);
  d.show();
  QApplication::processEvents();
  struct Painted : QObject {
    QRegion region;
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent *>(e)->region();
      return false;
    }
  } painted;
  d.imInput->installEventFilter(&painted);
  for (int i = 0; i < 5; ++i) {
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(d.leAreaID, &right);
  }
  QApplication::processEvents();
  EXPECT_EQ(d.sel.left, 5);
  ASSERT_FALSE(painted.region.isEmpty()) << "the box was not repainted";
  // The 50 x 50 frame and its 5 steps: 57 x 52 pixels at most.
  EXPECT_LE(painted.region.boundingRect().width(), 57) << painted.region.boundingRect().width();
  EXPECT_LE(painted.region.boundingRect().height(), 52) << painted.region.boundingRect().height();
  EXPECT_EQ(qRed(d.shown().pixel(2, 2)), 40);
  EXPECT_EQ(qRed(d.shown().pixel(10, 10)), 200);
  d.imInput->removeEventFilter(&painted);
  d.reject();
}

// A picture whose 24-bit bitmap would pass the player's 64 MB member limit is refused at
// loading, with that reason, before its pixels are read.
TEST_F(DialogsTest, PictureDialogRefusesPicturesTooLargeForAPackage) {
  main->SelectedNode = main->root(1);
  TFormPictures &d = *main->FormPictures;
  d.mode = 0;
  d.show();
  const struct {
    int w, h;
    bool taken;
  } cases[] = {{4729, 4729, true}, {4800, 4800, false}, {6000, 6000, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.w);
    const QString path = dir + QStringLiteral("/p%1.png").arg(c.w);
    // A one-colour PNG is small on disk whatever its size in pixels.
    ASSERT_TRUE(solid(c.w, c.h, qRgb(1, 2, 3)).save(path));
    dialogs.shown.clear();
    EXPECT_EQ(d.loadFile(path), c.taken);
    EXPECT_EQ(d.pictureLoaded(), c.taken);
    if (!c.taken) {
      ASSERT_EQ(dialogs.shown.size(), 1);
      EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("The picture is too large for a skin: %1 x %2 pixels").arg(c.w).arg(c.h)))
          << dialogs.shown[0].toStdString();
    }
    d.FormShow();
  }
  d.reject();
}

TEST_F(DialogsTest, AreaDialogShadesDragsClicksAndAddsUntilTheTableIsFull) {
  const int img = addPicture(QStringLiteral("CP"), QStringLiteral("cp.bmp"), solid(60, 40, qRgb(200, 200, 200)));
  ASSERT_GE(img, 0);
  select({KindImage, img});
  TFormArea &d = *main->FormArea;
  d.mode = 0;
  d.show();
  EXPECT_EQ(d.cbIDFile->currentText(), QStringLiteral("CP"));
  EXPECT_FALSE(d.cbIDFile->isHidden());
  EXPECT_EQ(QRect(d.sel.left, d.sel.top, d.sel.width(), d.sel.height()), QRect(0, 0, 50, 40));
  // Shading 80: 200 shows 40 outside the selection, 200 inside.
  d.seWidth->setText(QStringLiteral("10"));
  Q_EMIT d.seWidth->textEdited(d.seWidth->text());
  d.seHeight->setText(QStringLiteral("10"));
  Q_EMIT d.seHeight->textEdited(d.seHeight->text());
  EXPECT_EQ(qRed(d.shown().pixel(5, 5)), 200);
  EXPECT_EQ(qRed(d.shown().pixel(40, 30)), 40);
  // The right button held shows the whole picture undarkened.
  d.mousePress(Qt::RightButton, QPoint(40, 30));
  EXPECT_EQ(qRed(d.shown().pixel(40, 30)), 200);
  d.mouseRelease(Qt::RightButton);
  EXPECT_EQ(qRed(d.shown().pixel(40, 30)), 40);
  // A left click outside moves the corner there, keeping the size, clamped to the picture.
  d.mousePress(Qt::LeftButton, QPoint(55, 35));
  d.mouseRelease(Qt::LeftButton);
  EXPECT_EQ(QRect(d.sel.left, d.sel.top, d.sel.width(), d.sel.height()), QRect(50, 30, 10, 10));
  // Dragging the top-left corner down-right by 4 shrinks it from there.
  d.mousePress(Qt::LeftButton, QPoint(50, 30));
  d.mouseMove(QPoint(54, 34));
  d.mouseRelease(Qt::LeftButton);
  EXPECT_EQ(QRect(d.sel.left, d.sel.top, d.sel.width(), d.sel.height()), QRect(54, 34, 6, 6));
  EXPECT_EQ(d.seLeft->text(), QStringLiteral("54"));

  // Bad values are refused at the field, nothing stored.
  const struct {
    QLineEdit *edit;
    QString text;
    const char *key;
  } bad[] = {{d.leAreaID, QString(), "BH.TypeAreaID"},
             {d.seLeft, QString(), "BH.TypeLeft"},
             {d.seTop, QStringLiteral("-"), "BH.TypeTop"},
             {d.seWidth, QStringLiteral("abc"), "BH.TypeWidth"},
             {d.seHeight, QStringLiteral("99999999999"), "BH.TypeHeight"}};
  d.leAreaID->setText(QStringLiteral("Btn"));
  for (const auto &b : bad) {
    const QString keep = b.edit->text();
    b.edit->setText(b.text);
    Q_EMIT b.edit->textEdited(b.text);
    EXPECT_FALSE(d.btApplyClick());
    EXPECT_EQ(d.lastHint, lng().get(b.key));
    EXPECT_EQ(area(QStringLiteral("CP"), QStringLiteral("Btn")), -1);
    b.edit->setText(keep);
  }
  EXPECT_TRUE(d.btApplyClick());
  EXPECT_TRUE(d.isVisible()) << "adding keeps the dialog open for the next area";
  const int a = area(QStringLiteral("CP"), QStringLiteral("Btn"));
  ASSERT_GE(a, 0);
  EXPECT_EQ(m().Areas[std::size_t(a)], (st_InputArea{KindArea, 1, QStringLiteral("CP"), QStringLiteral("Btn"), 54, 34, 6, 6}));
  EXPECT_EQ(main->nodeFor({KindImage, img})->childCount(), 1);
  EXPECT_TRUE(m().SkinModified);
  // The 101st area: the full-table message ending in 100; the dialog stays open.
  for (int i = 0; i < kMaxAreas; ++i)
    if (!m().Areas[std::size_t(i)].Used) addArea(QStringLiteral("CP"), QStringLiteral("F%1").arg(i), 0, 0, 1, 1);
  dialogs.shown.clear();
  EXPECT_FALSE(d.btApplyClick());
  ASSERT_EQ(dialogs.shown.size(), 1);
  EXPECT_TRUE(dialogs.shown[0].endsWith(QStringLiteral(" 100"))) << dialogs.shown[0].toStdString();
  EXPECT_TRUE(d.isVisible());
  d.reject();
}

TEST_F(DialogsTest, AreaDialogEditsAndPickedModeChangesOnlyTheRectangle) {
  const int cp = addPicture(QStringLiteral("CP"), QStringLiteral("cp.bmp"), solid(60, 40, qRgb(9, 9, 9)));
  const int cp2 = addPicture(QStringLiteral("CP2"), QStringLiteral("cp2.bmp"), solid(30, 30, qRgb(9, 9, 9)));
  addArea(QStringLiteral("CP"), QStringLiteral("Play"), 2, 3, 10, 8);
  main->FillTree();
  const int a = area(QStringLiteral("CP"), QStringLiteral("Play"));
  // Picked mode: picture and id fixed, only the rectangle changes.
  QTimer::singleShot(0, main.get(), [&] {
    TFormArea &d = *main->FormArea;
    EXPECT_FALSE(d.cbIDFile->isEnabled());
    EXPECT_FALSE(d.leAreaID->isEnabled());
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&d, &right);
    d.leAreaID->setText(QStringLiteral("Other"));
    d.btApplyClick();
  });
  EXPECT_TRUE(TFormArea::editArea(*main, QStringLiteral("CP"), QStringLiteral("Play")));
  EXPECT_EQ(m().Areas[std::size_t(a)], (st_InputArea{KindArea, 1, QStringLiteral("CP"), QStringLiteral("Play"), 3, 3, 10, 8}));
  // Edit mode: another picture moves the area there, node and all.
  select({KindArea, a});
  TFormArea &d = *main->FormArea;
  d.mode = 1;
  d.show();
  d.cbIDFile->setCurrentText(QStringLiteral("CP2"));
  d.leAreaID->setText(QStringLiteral("Play2"));
  EXPECT_TRUE(d.btApplyClick());
  EXPECT_EQ(m().Areas[std::size_t(a)].ImageID, QStringLiteral("CP2"));
  EXPECT_EQ(main->nodeFor({KindArea, a})->parent(), main->nodeFor({KindImage, cp2}));
  EXPECT_EQ(main->nodeFor({KindArea, a})->text(0), QStringLiteral("ID: Play2"));
  EXPECT_EQ(main->nodeFor({KindImage, cp})->childCount(), 0);
}

TEST_F(DialogsTest, PreviewLogoEditsItsAreaAndTheOsdLineOpensItsColours) {
  addPicture(QStringLiteral("Logo"), QStringLiteral("logo.bmp"), solid(40, 30, qRgb(50, 60, 70)));
  addArea(QStringLiteral("Logo"), QStringLiteral("Splash"), 1, 2, 20, 10);
  addPicture(QStringLiteral("Color"), QStringLiteral("color.bmp"), solid(2, 8, qRgb(1, 2, 3)));
  addArea(QStringLiteral("Color"), QStringLiteral("OSD"), 0, 0, 1, 4);
  main->rebuildPreview();
  auto dblClick = [](QWidget *w) {
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  };
  int shownMode = -1;
  bool idFixed = false;
  QTimer::singleShot(0, main.get(), [&] {
    shownMode = main->FormArea->mode;
    idFixed = !main->FormArea->leAreaID->isEnabled() && main->FormArea->leAreaID->text() == QStringLiteral("Splash");
    main->FormArea->reject();
  });
  dblClick(main->previewMain()->imLogo);
  EXPECT_EQ(shownMode, 2);
  EXPECT_TRUE(idFixed);
  // Properties (and a double click) on a picture, area or font node opens its dialog in mode 1.
  main->FillTree();
  for (const SlotRef s : {SlotRef{KindImage, m().findImage(QStringLiteral("Logo"))},
                          SlotRef{KindArea, area(QStringLiteral("Logo"), QStringLiteral("Splash"))}}) {
    select(s);
    QString shownId;
    QTimer::singleShot(0, main.get(), [&] {
      if (main->FormPictures->isVisible()) shownId = main->FormPictures->leFileID->text(), main->FormPictures->reject();
      if (main->FormArea->isVisible()) shownId = main->FormArea->leAreaID->text(), main->FormArea->reject();
    });
    main->PropertyClick(nullptr);
    EXPECT_EQ(shownId, s.kind == KindImage ? QStringLiteral("Logo") : QStringLiteral("Splash"));
  }
  dblClick(main->previewMain()->pnlOSD);
  EXPECT_TRUE(main->FormColors->isVisible());
  EXPECT_EQ(main->FormColors->mode, 5);
  EXPECT_EQ(main->FormColors->rows(), 4);
  main->FormColors->btCancelClick();
}

// ---- font ----

TEST_F(DialogsTest, FontDialogCutsTheGlyphsBeforeStoringAnything) {
  // A strip of 5 glyph runs along its last row (alternating marker colours).
  QImage strip(50, 10, QImage::Format_RGB32);
  strip.fill(Qt::white);
  for (int x = 0; x < 50; ++x) strip.setPixel(x, 9, (x / 10) % 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
  const int img = addPicture(QStringLiteral("Digits"), QStringLiteral("digits.bmp"), strip);
  ASSERT_GE(img, 0);
  addArea(QStringLiteral("Digits"), QStringLiteral("All"), 0, 0, 50, 10);
  TFormFont &d = *main->FormFont;
  auto fill = [&](const QString &chars, const QString &id) {
    d.cbIDFile->setCurrentText(QStringLiteral("Digits"));
    d.chooseImage(QStringLiteral("Digits"));
    d.cbIDArea->setCurrentText(QStringLiteral("All"));
    d.chooseArea(QStringLiteral("All"));
    d.leCharSet->setText(chars);
    d.leIDfont->setText(id);
  };
  main->SelectedNode = main->root(2);
  d.mode = 0;
  d.show();
  EXPECT_FALSE(d.btOkClick());
  EXPECT_EQ(d.lastHint, lng().get("BH.NoFileID"));
  // One character too many: the mismatch message, no slot taken, the values kept.
  fill(QStringLiteral("012345"), QStringLiteral("Big"));
  const auto fontsBefore = m().Fonts;
  dialogs.shown.clear();
  EXPECT_FALSE(d.btOkClick());
  ASSERT_EQ(dialogs.shown.size(), 1);
  EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("6"))) << dialogs.shown[0].toStdString();
  EXPECT_EQ(m().Fonts, fontsBefore);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.leCharSet->text(), QStringLiteral("012345"));
  // More runs than characters is fine.
  d.leCharSet->setText(QStringLiteral("012"));
  EXPECT_TRUE(d.btOkClick()) << d.lastHint.toStdString();
  ASSERT_EQ(main->root(2)->childCount(), 1);
  const int f = TFormMain::slotOfNode(main->root(2)->child(0)).index;
  EXPECT_EQ(m().Fonts[std::size_t(f)].Chars, QStringLiteral("012"));
  EXPECT_EQ(main->root(2)->child(0)->text(0), lng().get("Main.List.Font") + QStringLiteral(" Big"));
  // Editing with a mismatching list keeps the old font.
  select({KindFont, f});
  d.mode = 1;
  d.show();
  EXPECT_EQ(d.leIDfont->text(), QStringLiteral("Big"));
  d.leCharSet->setText(QStringLiteral("0123456789"));
  const auto kept = m().Fonts[std::size_t(f)];
  EXPECT_FALSE(d.btOkClick());
  EXPECT_EQ(m().Fonts[std::size_t(f)], kept);
  d.reject();
  // A sixth font: the full-table message ending in 5.
  for (int i = 0; i < kMaxFonts; ++i)
    if (!m().Fonts[std::size_t(i)].Used)
      m().Fonts[std::size_t(i)] = {KindFont, 1, QStringLiteral("f%1").arg(i), QStringLiteral("Digits"), QStringLiteral("All"), QStringLiteral("0")};
  main->SelectedNode = main->root(2);
  d.mode = 0;
  d.show();
  fill(QStringLiteral("0"), QStringLiteral("Six"));
  dialogs.shown.clear();
  EXPECT_FALSE(d.btOkClick());
  ASSERT_EQ(dialogs.shown.size(), 1);
  EXPECT_TRUE(dialogs.shown[0].endsWith(QStringLiteral(" 5"))) << dialogs.shown[0].toStdString();
  d.reject();
}

// ---- colour sets ----

class ColorsTest : public DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    QImage pic(4, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 4; ++x) pic.setPixel(x, y, qRgb(y * 5, x * 40, 100));
    colorImg = addPicture(QStringLiteral("Color"), QStringLiteral("color.bmp"), pic);
    addArea(QStringLiteral("Color"), QStringLiteral("FOD_TV"), 0, 0, 1, 18);
    addArea(QStringLiteral("Color"), QStringLiteral("SOD_TV"), 1, 0, 1, 16);
    addArea(QStringLiteral("Color"), QStringLiteral("PL"), 2, 0, 1, 12);
    m().SkinModified = false;
  }
  QImage &picture() { return *m().Images[std::size_t(colorImg)].bitmap; }
  int colorImg = -1;
};

TEST_F(ColorsTest, HexTextFillsTheBufferFromTheLeft) {
  TFormColors &d = *main->FormColors;
  const struct {
    QString text;
    QColor before, after;
  } cases[] = {{QStringLiteral("FF"), QColor(1, 2, 3), QColor(255, 0, 0)},
               // The pairs from the right make the value: "ABC" is C then AB, 0x0CAB.
               {QStringLiteral("ABC"), QColor(1, 2, 3), QColor(0xAB, 0x0C, 0)},
               {QStringLiteral("12345"), QColor(1, 2, 3), QColor(0x12, 0x34, 0x05)},
               {QStringLiteral("F"), QColor(1, 2, 3), QColor(0x0F, 0, 0)},
               {QStringLiteral("0a0B0c"), QColor(1, 2, 3), QColor(0x0a, 0x0b, 0x0c)},
               {QString(), QColor(1, 2, 3), QColor(0, 0, 0)},
               {QStringLiteral("XYZ"), QColor(1, 2, 3), QColor(1, 2, 3)}};
  for (const auto &c : cases) {
    d.seRed->setValue(c.before.red());
    d.seGreen->setValue(c.before.green());
    d.seBlue->setValue(c.before.blue());
    ASSERT_EQ(d.buffer(), c.before);
    d.setBufferFromHex(c.text);
    EXPECT_EQ(d.buffer(), c.after) << c.text.toStdString();
    EXPECT_EQ(QColor(d.seRed->value(), d.seGreen->value(), d.seBlue->value()), c.after);
  }
  // The spin edits write the text back as six upper-case digits.
  d.seRed->setValue(0xAB);
  d.seGreen->setValue(0x0C);
  d.seBlue->setValue(0);
  EXPECT_EQ(d.EditBuffer->text(), QStringLiteral("AB0C00"));
}

TEST_F(ColorsTest, CopyPasteWritesThePixelAndCancelRestoresThePictureByteForByte) {
  const QImage before = picture().copy();
  TFormColors &d = *main->FormColors;
  ASSERT_TRUE(TFormColors::openSet(*main, 2));
  EXPECT_FALSE(TFormColors::openSet(*main, 2)) << "not opened a second time while showing";
  EXPECT_EQ(d.rows(), 18);
  EXPECT_EQ(d.cellColor(3), QColor(picture().pixel(0, 3)));
  // Alt+click copies, Ctrl+click pastes: the picture's pixel changes at once.
  d.cellPressed(3, Qt::AltModifier);
  EXPECT_EQ(d.buffer(), QColor(15, 0, 100));
  d.cellPressed(7, Qt::ControlModifier);
  EXPECT_EQ(QColor(picture().pixel(0, 7)), QColor(15, 0, 100));
  // The chooser; a cancelled chooser changes nothing.
  d.chooseColor = [](const QColor &, QWidget *) { return QColor(1, 2, 3); };
  d.cellPressed(0, Qt::NoModifier);
  EXPECT_EQ(QColor(picture().pixel(0, 0)), QColor(1, 2, 3));
  d.chooseColor = [](const QColor &, QWidget *) { return QColor(); };
  d.cellPressed(1, Qt::NoModifier);
  EXPECT_EQ(picture().pixel(0, 1), before.pixel(0, 1));
  // Rows past the set's height ignore presses.
  d.copyToBuffer(18);
  d.pasteFromBuffer(20);
  // "SOD -> FOD" copies the 16 rows the smaller set has and leaves rows 16 and 17.
  d.btCopyColorsClick();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(picture().pixel(0, i), before.pixel(1, i)) << i;
  EXPECT_EQ(picture().pixel(0, 16), before.pixel(0, 16));
  EXPECT_NE(picture(), before);
  d.btCancelClick();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(picture(), before);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(picture().constBits()), int(picture().sizeInBytes())),
            QByteArray(reinterpret_cast<const char *>(before.constBits()), int(before.sizeInBytes())));
  EXPECT_FALSE(m().SkinModified);
  // Closing without OK restores too; OK keeps and marks the skin modified.
  ASSERT_TRUE(TFormColors::openSet(*main, 0));
  d.btDefaultColorClick();
  EXPECT_EQ(QColor(picture().pixel(2, 1)), QColor(0, 0xFF, 0xFF));  // TColor FFFF00
  d.close();
  EXPECT_EQ(picture(), before);
  ASSERT_TRUE(TFormColors::openSet(*main, 3));
  d.btDefaultColorClick();
  EXPECT_EQ(QColor(picture().pixel(1, 0)), QColor(0x80, 0x80, 0x80)) << "SOD_TV defaults begin with 808080";
  d.btOkClick();
  EXPECT_TRUE(m().SkinModified);
  EXPECT_EQ(QColor(picture().pixel(1, 0)), QColor(0x80, 0x80, 0x80));
}

TEST_F(ColorsTest, CancelRestoresAnIndexedPictureExactly) {
  picture() = picture().convertToFormat(QImage::Format_Indexed8);
  const QImage before = picture().copy();
  TFormColors &d = *main->FormColors;
  ASSERT_TRUE(TFormColors::openSet(*main, 0));
  d.seRed->setValue(7);
  d.pasteFromBuffer(2);
  EXPECT_EQ(qRed(picture().pixel(2, 2)), 7);
  d.btCancelClick();
  EXPECT_EQ(picture().format(), QImage::Format_Indexed8);
  EXPECT_EQ(picture(), before);
}

// ---- skin information ----

TEST_F(DialogsTest, SkinInfoStoresCommentsAndAlwaysNamesThePreviewPreviewPng) {
  TFormSkinInfo &d = *main->FormSkinInfo;
  TFormSkinInfo::showInfo(*main);
  EXPECT_TRUE(d.isVisible());
  EXPECT_FALSE(d.isModal());
  d.leSkinName->setText(QStringLiteral("Mine"));
  d.MemoComent->setPlainText(QStringLiteral("line one\nline two"));
  const QString cover = dir + QStringLiteral("/Cover.PNG");
  ASSERT_TRUE(solid(400, 300, qRgb(0, 0, 255)).save(cover, "PNG"));
  EXPECT_TRUE(d.loadPreview(cover));
  d.btOkClick();
  EXPECT_EQ(m().SkinInfoData.ID, QStringLiteral("Mine"));
  EXPECT_EQ(m().SkinInfoData.Comments, QStringLiteral("line one\\nline two"));
  EXPECT_EQ(m().SkinInfoData.Preview, QStringLiteral("preview.png"));
  QImage stored;
  ASSERT_TRUE(stored.loadFromData(m().PreviewStream, "PNG"));
  EXPECT_EQ(stored.size(), QSize(200, 150));
  EXPECT_EQ(QColor(stored.pixel(100, 75)), QColor(0, 0, 255));
  // Shown again: two lines and the picture.
  TFormSkinInfo::showInfo(*main);
  EXPECT_EQ(d.MemoComent->toPlainText(), QStringLiteral("line one\nline two"));
  EXPECT_EQ(d.picture().size(), QSize(200, 150));
  // Delete then Cancel: the skin keeps its preview and is not marked.
  m().SkinModified = false;
  d.btDeleteClick();
  d.btCancelClick();
  EXPECT_EQ(m().SkinInfoData.Preview, QStringLiteral("preview.png"));
  EXPECT_FALSE(m().PreviewStream.isEmpty());
  EXPECT_FALSE(m().SkinModified);
  // A file that is no PNG: a message, nothing pending.
  TFormSkinInfo::showInfo(*main);
  const QString junk = qxtest::writeFile(dir + QStringLiteral("/junk.png"), "not a picture");
  dialogs.shown.clear();
  EXPECT_FALSE(d.loadPreview(junk));
  EXPECT_EQ(dialogs.shown.size(), 1);
  // Snapshot then OK: a 200 x 150 PNG under "preview.png", exactly as long as its encoding.
  d.btScreenClick();
  d.btOkClick();
  EXPECT_EQ(m().SkinInfoData.Preview, QStringLiteral("preview.png"));
  QByteArray png;
  QBuffer b(&png);
  b.open(QIODevice::WriteOnly);
  ASSERT_TRUE(stored.loadFromData(m().PreviewStream, "PNG"));
  stored.save(&b, "PNG");
  EXPECT_EQ(m().PreviewStream.size(), png.size());
  EXPECT_EQ(stored.size(), QSize(200, 150));
  // Delete then OK removes it.
  TFormSkinInfo::showInfo(*main);
  d.btDeleteClick();
  d.btOkClick();
  EXPECT_TRUE(m().SkinInfoData.Preview.isEmpty());
  EXPECT_TRUE(m().PreviewStream.isEmpty());
}

// ---- pictures ----

TEST_F(DialogsTest, PictureDialogRefusesBadFilesAndClashesAndSharesOneFile) {
  TFormPictures &d = *main->FormPictures;
  main->SelectedNode = main->root(1);
  d.mode = 0;
  d.show();
  EXPECT_FALSE(d.btOkClick());
  EXPECT_EQ(d.lastHint, lng().get("BH.NoFile"));
  const QString jpg = dir + QStringLiteral("/x.jpg");
  ASSERT_TRUE(solid(4, 4, qRgb(1, 1, 1)).save(jpg, "JPG"));
  const QString text = qxtest::writeFile(dir + QStringLiteral("/x.bmp"), "BM not really");
  const QString empty = qxtest::writeFile(dir + QStringLiteral("/empty.png"), "");
  for (const QString &f : {jpg, text, empty, dir + QStringLiteral("/missing.bmp")}) {
    dialogs.shown.clear();
    EXPECT_FALSE(d.loadFile(f)) << f.toStdString();
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_FALSE(d.pictureLoaded());
  }
  d.reject();
  const int a = addPicture(QStringLiteral("CP"), QStringLiteral("cp.bmp"), solid(8, 8, qRgb(10, 10, 10)));
  addArea(QStringLiteral("CP"), QStringLiteral("Btn"), 0, 0, 4, 4);
  // The same file name again: both slots share the new pixels.
  const int b = addPicture(QStringLiteral("CP_2"), QStringLiteral("cp.bmp"), solid(8, 8, qRgb(20, 20, 20)));
  ASSERT_GE(b, 0);
  EXPECT_EQ(m().Images[std::size_t(a)].bitmap, m().Images[std::size_t(b)].bitmap);
  EXPECT_EQ(QColor(m().Images[std::size_t(a)].bitmap->pixel(0, 0)), QColor(20, 20, 20));
  // A repeated id, a name differing only in letter case, or an id with a full stop is refused.
  const struct {
    QString id, name;
    const char *key;
  } clashes[] = {{QStringLiteral("cp"), QStringLiteral("new.bmp"), "Error.DuplicateImageID"},
                 {QStringLiteral("New"), QStringLiteral("CP.bmp"), "Error.FileNameClash"},
                 {QStringLiteral("New"), QStringLiteral("../up.bmp"), "Error.BadFileName"},
                 // References split at the first full stop: "Brd.x.Corner" would name "Brd".
                 {QStringLiteral("Brd.x"), QStringLiteral("brd.bmp"), "BH.FileIDDot"}};
  const auto images = m().Images;
  for (const auto &c : clashes) {
    main->SelectedNode = main->root(1);
    d.mode = 0;
    d.show();
    ASSERT_TRUE(d.loadFile(dir + QStringLiteral("/cp.bmp")));
    d.leFileID->setText(c.id);
    d.leFileName->setText(c.name);
    EXPECT_FALSE(d.btOkClick());
    EXPECT_TRUE(d.lastHint.startsWith(lng().get(c.key))) << d.lastHint.toStdString();
    EXPECT_EQ(m().Images, images);
    d.reject();
  }
  // Renaming: areas follow the id; a shared file name is renamed in both slots.
  main->FillTree();
  select({KindImage, a});
  d.mode = 1;
  d.show();
  EXPECT_EQ(d.leFileID->text(), QStringLiteral("CP"));
  d.leFileID->setText(QStringLiteral("CP2"));
  d.leFileName->setText(QStringLiteral("cp2.bmp"));
  EXPECT_TRUE(d.btOkClick()) << d.lastHint.toStdString();
  EXPECT_EQ(m().Areas[std::size_t(area(QStringLiteral("CP2"), QStringLiteral("Btn")))].ImageID, QStringLiteral("CP2"));
  EXPECT_EQ(m().Images[std::size_t(b)].FileName, QStringLiteral("cp2.bmp"));
  EXPECT_EQ(main->nodeFor({KindImage, b})->text(0), QStringLiteral("ID: CP_2, file: cp2.bmp"));
  // Reusing a picture of the skin gives a new slot sharing its bitmap.
  main->SelectedNode = main->root(1);
  d.mode = 0;
  d.show();
  d.useExisting(QStringLiteral("cp2.bmp"));
  EXPECT_FALSE(d.leFileName->isEnabled());
  d.leFileID->setText(QStringLiteral("Again"));
  EXPECT_TRUE(d.btOkClick());
  EXPECT_EQ(m().Images[std::size_t(m().findImage(QStringLiteral("Again")))].bitmap, m().Images[std::size_t(a)].bitmap);
}

// The outside editor: a script given the temporary file's path as its only argument.
class OutsideEditorTest : public DialogsTest {
 protected:
  QString script(const QString &name, const QByteArray &body) {
    const QString path = dir + QStringLiteral("/") + name;
    qxtest::writeFile(path, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
  }
  void editWith(const QString &editor) {
    main->settings().EditorBMP = editor;
    const int img = addPicture(QStringLiteral("CP"), QStringLiteral("cp.bmp"), solid(6, 5, qRgb(10, 100, 200)));
    select({KindImage, img});
    main->FormPictures->mode = 1;
    main->FormPictures->show();
  }
};

TEST_F(OutsideEditorTest, AnInvertingEditorGivesTheNewPixelsAndTheTemporaryFileIsGone) {
  // The argument is also written down, to show it arrives as one unquoted path.
  editWith(script(QStringLiteral("invert editor.sh"),
                  "printf '%s' \"$1\" > \"$(dirname \"$0\")/arg.txt\"\nsleep 0.3\nconvert \"$1\" -negate \"BMP3:$1\""));
  TFormPictures &d = *main->FormPictures;
  // The window keeps running while the editor works.
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(20);
  EXPECT_TRUE(d.btOpenClick());
  EXPECT_GT(ticks, 3);
  EXPECT_EQ(QColor(d.picture().pixel(3, 3)), QColor(245, 155, 55));
  const QString arg = QString::fromUtf8(qxtest::readFile(dir + QStringLiteral("/arg.txt")));
  EXPECT_EQ(arg, d.lastTempFile());
  EXPECT_TRUE(arg.endsWith(QStringLiteral("/Skin_temp.bmp")));
  EXPECT_FALSE(QFileInfo::exists(arg));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(arg).path())) << "the private folder goes too";
  // Nothing reaches the skin before OK.
  EXPECT_EQ(QColor(m().Images[0].bitmap->pixel(3, 3)), QColor(10, 100, 200));
  EXPECT_TRUE(d.btOkClick());
  EXPECT_EQ(QColor(m().Images[0].bitmap->pixel(3, 3)), QColor(245, 155, 55));
}

TEST_F(OutsideEditorTest, AnEditorThatHandsTheFileOnIsFollowedByTheQuestion) {
  // The script ends at once and leaves the file; a second script edits it meanwhile, as the
  // running copy of an editor would, before the user answers.
  const QString later = script(QStringLiteral("later.sh"),
                               "sleep 0.5\nconvert \"$1\" -negate \"BMP3:$1\"\ntouch \"$(dirname \"$0\")/edited\"");
  const QString handOff = script(QStringLiteral("handoff.sh"), ("\"" + later + "\" \"$1\" &\nexit 0").toUtf8());
  editWith(handOff);
  TFormPictures &d = *main->FormPictures;
  dialogs.shown.clear();
  // The question is answered only after the other copy has written the file.
  struct Slow : RecordingDialogs {
    RecordingDialogs *log;
    QString edited;
    qx::platform::DialogButton message(QWidget *p, const QString &t, const QString &c, qx::platform::DialogIcon i,
                                       QList<qx::platform::DialogButton> b, qx::platform::DialogButton def) override {
      QElapsedTimer waited;
      waited.start();
      while (!QFileInfo::exists(edited) && waited.elapsed() < 20000) QThread::msleep(20);
      EXPECT_TRUE(QFileInfo::exists(edited)) << "the other copy never wrote";
      return log->message(p, t, c, i, b, def);
    }
  } slow;
  slow.log = &dialogs;
  slow.edited = dir + QStringLiteral("/edited");
  qx::platform::setDialogs(&slow);
  EXPECT_TRUE(d.btOpenClick());
  qx::platform::setDialogs(&dialogs);
  ASSERT_EQ(dialogs.shown.size(), 1);
  EXPECT_EQ(dialogs.shown[0], lng().get("PropFile.AskEditDone").replace(QLatin1String("\\n"), QLatin1String("\n")));
  EXPECT_EQ(QColor(d.picture().pixel(3, 3)), QColor(245, 155, 55));
  d.reject();
}

TEST_F(OutsideEditorTest, FailingEditorsLeaveThePictureAsItWas) {
  const struct {
    const char *name;
    QByteArray body;
  } cases[] = {{"crash.sh", "kill -SEGV $$"},
               {"delete.sh", "rm -f \"$1\""},
               {"garbage.sh", "echo nonsense > \"$1\""},
               {"missing", QByteArray()}};
  for (const auto &c : cases) {
    const QString editor = c.body.isNull() ? dir + QStringLiteral("/no-such-editor") : script(QLatin1String(c.name), c.body);
    main->settings().EditorBMP = editor;
    if (m().findImage(QStringLiteral("CP")) < 0) editWith(editor);
    select({KindImage, m().findImage(QStringLiteral("CP"))});
    TFormPictures &d = *main->FormPictures;
    d.mode = 1;
    d.show();
    dialogs.shown.clear();
    EXPECT_FALSE(d.btOpenClick()) << c.name;
    EXPECT_EQ(dialogs.shown.size(), 1) << c.name;
    EXPECT_EQ(QColor(d.picture().pixel(3, 3)), QColor(10, 100, 200)) << c.name;
    EXPECT_FALSE(QFileInfo::exists(d.lastTempFile())) << c.name;
    d.reject();
  }
}

TEST_F(OutsideEditorTest, AnEditorThatNeverEndsCanBeLeftAndTheDialogCannotCloseMeanwhile) {
  editWith(script(QStringLiteral("forever.sh"), "convert \"$1\" -negate \"BMP3:$1\"\nexec sleep 1000"));
  TFormPictures &d = *main->FormPictures;
  bool closedWhileWaiting = true;
  QTimer::singleShot(1500, &d, [&] {
    EXPECT_TRUE(d.waiting());
    d.reject();
    closedWhileWaiting = !d.isVisible();
    d.btOpen->click();  // "Editing done"
  });
  EXPECT_TRUE(d.btOpenClick());
  EXPECT_FALSE(closedWhileWaiting);
  EXPECT_EQ(QColor(d.picture().pixel(3, 3)), QColor(245, 155, 55));
  EXPECT_FALSE(QFileInfo::exists(d.lastTempFile()));
  d.reject();
}

}  // namespace
