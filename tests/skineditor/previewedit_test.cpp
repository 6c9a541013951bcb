// Editing on the preview with the real main window (offscreen): the built-in skin fills the
// tree and the preview; pressing a control selects its node and back; right-drags and the
// arrow keys move a control inside its parent, keep its anchoring and mark the skin
// modified; saving and reopening keeps the move; controls follow their element's parent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeWidget>

#include "SkinFixture.h"
#include "TestEnv.h"
#include "platform/Dialogs.h"
#include "skineditor/FormMain.h"
#include "skineditor/FormPropMain.h"
#include "skineditor/PreviewBuilder.h"
#include "skineditor/PreviewWindows.h"

using namespace qx::skineditor;

namespace {

class SaveDialogs : public qx::platform::Dialogs {
 public:
  QString saveName;
  qx::platform::DialogButton message(QWidget *, const QString &, const QString &, qx::platform::DialogIcon,
                                     QList<qx::platform::DialogButton>, qx::platform::DialogButton def) override {
    return def;
  }
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return saveName; }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

void mouse(QWidget *w, QEvent::Type t, Qt::MouseButton b, QPoint p) {
  const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
  QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), t == QEvent::MouseMove ? Qt::NoButton : b, held,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void keyTo(QWidget *w, int key) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

class PreviewEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qx::platform::setDialogs(&dialogs);
    dir = qxtest::freshDir(QStringLiteral("edit"));
    skin = dir + QStringLiteral("/Def.qxs");
    ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"), skin));
    window = open(skin);
  }
  void TearDown() override {
    window.reset();
    qx::platform::setDialogs(nullptr);
  }
  std::unique_ptr<TFormMain> open(const QString &path) {
    auto w = std::make_unique<TFormMain>(qxtest::sourceDir() + QStringLiteral("/skineditor/Langs"),
                                         dir + QStringLiteral("/log.txt"));
    w->show();
    QApplication::processEvents();
    w->LoadFile(true, path);
    QApplication::processEvents();
    return w;
  }
  // The first used button slot whose parent is the container `id`.
  int buttonIn(TFormMain &w, const QString &id) {
    auto &t = w.model().ControlTables;
    for (int i = 0; i < kMaxGfxBtns; ++i) {
      const SlotRef p = t.GfxBtns[std::size_t(i)].Parent;
      if (t.GfxBtns[std::size_t(i)].Used && p.kind == KindCtlDef && t.CtlDefs[std::size_t(p.index)].ID == id) return i;
    }
    return -1;
  }

  SaveDialogs dialogs;
  QString dir, skin;
  std::unique_ptr<TFormMain> window;
};

}  // namespace

TEST_F(PreviewEditTest, BuiltInSkinFillsTreeAndPreview) {
  TFormMain &w = *window;
  SkinModel &m = w.model();
  int images = 0, ctl = 0;
  for (const auto &i : m.Images) images += i.Used;
  for (const auto &c : m.ControlTables.CtlDefs) ctl += c.Used && c.ID != QLatin1String("WndAbout");
  EXPECT_EQ(w.root(1)->childCount(), images);
  EXPECT_EQ(w.root(3)->childCount(), ctl);
  EXPECT_EQ(w.root(4)->childCount(), 1);
  // Every used control has its node and its control, inside the widget of its parent.
  PreviewBuilder &b = w.previewBuilder();
  for (int i = 0; i < kMaxGfxBtns; ++i) {
    const st_GfxBtn &r = m.ControlTables.GfxBtns[std::size_t(i)];
    if (!r.Used) continue;
    ASSERT_NE(w.nodeFor({KindGfxBtn, i}), nullptr) << i;
    OptiControl *c = b.control({KindGfxBtn, i});
    ASSERT_NE(c, nullptr) << i;
    const QWidget *want = r.Parent.kind == KindPanel
                              ? b.control(r.Parent)
                              : b.hostOf(m.ControlTables.CtlDefs[std::size_t(r.Parent.index)].ID);
    EXPECT_EQ(c->parentWidget(), want) << i;
    EXPECT_EQ(c->width(), r.Width);
    EXPECT_FALSE(c->grab().toImage().isNull());
  }
  // The containers' pictures are grown to their panels; the seek bar stretches.
  EXPECT_EQ(w.previewMain()->imControl->picture().width(), w.previewMain()->pnControl->width());
  EXPECT_GT(w.previewMain()->imControl->picture().width(), 8);
  EXPECT_NE(b.control({KindSeeker, 0}), nullptr);
  EXPECT_TRUE(w.findChild<QWidget *>(QStringLiteral("bbColoPL"))->isEnabled());
}

TEST_F(PreviewEditTest, PressSelectsNodeDragIsClampedArrowsNudgeAndSaveKeepsTheMove) {
  TFormMain &w = *window;
  SkinModel &m = w.model();
  const int bi = buttonIn(w, QStringLiteral("CtlPanel"));
  ASSERT_GE(bi, 0);
  st_GfxBtn &r = m.ControlTables.GfxBtns[std::size_t(bi)];
  OptiControl *c = w.previewBuilder().control({KindGfxBtn, bi});
  ASSERT_NE(c, nullptr);
  const QWidget *parent = c->parentWidget();
  m.SkinModified = false;

  // A right press selects the node; a drag far to the left stops at the parent's left edge.
  mouse(c, QEvent::MouseButtonPress, Qt::RightButton, {3, 3});
  EXPECT_EQ(w.tree()->currentItem(), w.nodeFor({KindGfxBtn, bi}));
  EXPECT_EQ(w.GrabbedControl.data(), c);
  mouse(c, QEvent::MouseMove, Qt::RightButton, {3 - 5000, 3});
  mouse(c, QEvent::MouseButtonRelease, Qt::RightButton, {3 - 5000, 3});
  EXPECT_EQ(c->x(), 0);
  EXPECT_EQ(r.PosX, 0);
  EXPECT_TRUE(m.SkinModified);

  // Arrow keys given to the tree move the grabbed control instead, one pixel at a time.
  keyTo(w.tree(), Qt::Key_Right);
  keyTo(w.tree(), Qt::Key_Right);
  keyTo(w.tree(), Qt::Key_Left);
  EXPECT_EQ(c->x(), 1);
  EXPECT_EQ(r.PosX, 1);
  // At the bottom edge Down moves nothing but still marks the skin modified.
  c->move(c->x(), parent->height() - c->height());
  m.SkinModified = false;
  const int top = c->y();
  keyTo(w.tree(), Qt::Key_Down);
  EXPECT_EQ(c->y(), top);
  EXPECT_TRUE(m.SkinModified);
  EXPECT_EQ(r.PosY, top);

  // A click on a node selects its control; a click on the grey area lets it go.
  const int other = bi + 1 < kMaxGfxBtns && m.ControlTables.GfxBtns[std::size_t(bi + 1)].Used ? bi + 1 : bi;
  w.tree()->setCurrentItem(w.nodeFor({KindGfxBtn, other}));
  w.TreeViewListClick();
  EXPECT_EQ(w.GrabbedControl.data(), w.previewBuilder().control({KindGfxBtn, other}));
  EXPECT_TRUE(w.GrabbedControl->Focused);
  w.ScrollBoxSkinClick();
  EXPECT_EQ(w.GrabbedControl.data(), nullptr);

  // Save and reopen: the move is kept.
  const int16_t x = r.PosX, y = r.PosY;
  dialogs.saveName = dir + QStringLiteral("/Moved.qxs");
  ASSERT_TRUE(w.mmSaveAsClick());
  window.reset();
  auto again = open(dir + QStringLiteral("/Moved.qxs"));
  EXPECT_EQ(again->model().ControlTables.GfxBtns[std::size_t(bi)].PosX, x);
  EXPECT_EQ(again->model().ControlTables.GfxBtns[std::size_t(bi)].PosY, y);
}

TEST_F(PreviewEditTest, RightAnchoredDragKeepsItsAnchor) {
  TFormMain &w = *window;
  SkinModel &m = w.model();
  const int bi = buttonIn(w, QStringLiteral("CtlPanel"));
  st_GfxBtn &r = m.ControlTables.GfxBtns[std::size_t(bi)];
  r.PosX = -100;
  w.rebuildPreview();
  OptiControl *c = w.previewBuilder().control({KindGfxBtn, bi});
  const int pw = c->parentWidget()->width();
  EXPECT_EQ(c->x(), pw - 100);
  mouse(c, QEvent::MouseButtonPress, Qt::MiddleButton, {2, 2});
  mouse(c, QEvent::MouseMove, Qt::MiddleButton, {2 - 10, 2});
  mouse(c, QEvent::MouseButtonRelease, Qt::MiddleButton, {2 - 10, 2});
  EXPECT_EQ(c->x(), pw - 110);
  EXPECT_EQ(r.PosX, -110);
}

TEST_F(PreviewEditTest, ControlsFollowTheirParentAndLiveAsLongAsTheirSlot) {
  TFormMain &w = *window;
  SkinModel &m = w.model();
  auto &t = m.ControlTables;
  const int bi = buttonIn(w, QStringLiteral("CtlPanel"));
  // A panel in the control panel takes the button; then the button moves back out and the
  // panel is deleted: the button's control survives in its new parent.
  const int pi = m.firstFree(KindPanel);
  ASSERT_GE(pi, 0);
  st_Panel &p = t.Panels[std::size_t(pi)];
  p.Kind = KindPanel;
  p.Used = 1;
  p.Parent = t.GfxBtns[std::size_t(bi)].Parent;
  p.Width = 200;
  p.Height = 50;
  const SlotRef container = t.GfxBtns[std::size_t(bi)].Parent;
  t.GfxBtns[std::size_t(bi)].Parent = {KindPanel, pi};
  w.rebuildPreview();
  QPointer<OptiControl> btn = w.previewBuilder().control({KindGfxBtn, bi});
  QPointer<OptiControl> panel = w.previewBuilder().control({KindPanel, pi});
  ASSERT_TRUE(btn && panel);
  EXPECT_EQ(btn->parentWidget(), panel.data());
  t.GfxBtns[std::size_t(bi)].Parent = container;
  m.freeSlot({KindPanel, pi});
  w.rebuildPreview();
  EXPECT_TRUE(panel.isNull());
  ASSERT_FALSE(btn.isNull());
  EXPECT_EQ(btn->parentWidget(), w.previewBuilder().hostOf(QStringLiteral("CtlPanel")));
  // Freeing the button's slot frees its control.
  m.freeSlot({KindGfxBtn, bi});
  w.rebuildPreview();
  EXPECT_TRUE(btn.isNull());
}

TEST_F(PreviewEditTest, SizeDialogChecksBothValuesBeforeApplying) {
  TFormMain &w = *window;
  TFormPropMain &d = *w.FormPropMain;
  w.model().SkinModified = false;
  const st_WndDefMain before = w.model().WndDefMain;
  const QString width = w.lng().get("BH.BadMainWidth").arg(TFormPropMain::kMaxWidth);
  const QString height = w.lng().get("BH.BadMainHeight").arg(TFormPropMain::kMaxHeight);
  struct Case {
    const char *width, *height;
    QString hint;
  } bad[] = {{"640", "", height},        {"640", "x", height},     {"", "480", width},
             {"0", "480", width},        {"640", "40000", height}, {"ten", "480", width},
             {"20000", "15000", width},  {"3841", "480", width},   {"640", "2161", height},
             {"-5", "480", width}};
  for (const Case &c : bad) {
    d.show();
    d.leWidth->setText(QLatin1String(c.width));
    d.leHeight->setText(QLatin1String(c.height));
    EXPECT_FALSE(d.btOkClick()) << c.width << "x" << c.height;
    EXPECT_EQ(d.lastHint, c.hint) << c.width << "x" << c.height;
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(w.model().WndDefMain, before);
    EXPECT_FALSE(w.model().SkinModified);
  }
  EXPECT_FALSE(w.lng().get("BH.BadMainWidth").isEmpty());
  // Cancel leaves the record as it was.
  d.leWidth->setText(QStringLiteral("641"));
  d.btCancel->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(w.model().WndDefMain, before);
  EXPECT_FALSE(w.model().SkinModified);
  d.show();
  d.leWidth->setText(QStringLiteral("3840"));
  d.leHeight->setText(QStringLiteral("2160"));
  EXPECT_TRUE(d.btOkClick());
  d.show();
  d.leWidth->setText(QStringLiteral("640"));
  d.leHeight->setText(QStringLiteral("480"));
  EXPECT_TRUE(d.btOkClick());
  EXPECT_EQ(w.model().WndDefMain.Width, 640);
  EXPECT_EQ(w.model().WndDefMain.Height, 480);
  EXPECT_EQ(w.previewMain()->size(), QSize(640, 480));
  EXPECT_TRUE(w.model().SkinModified);
  // The next save writes the new size.
  dialogs.saveName = dir + QStringLiteral("/Sized.qxs");
  ASSERT_TRUE(w.mmSaveAsClick());
  window.reset();
  auto again = open(dir + QStringLiteral("/Sized.qxs"));
  EXPECT_EQ(again->model().WndDefMain.Width, 640);
  EXPECT_EQ(again->model().WndDefMain.Height, 480);
  EXPECT_EQ(again->previewMain()->size(), QSize(640, 480));
}
