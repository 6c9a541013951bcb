// The main window's element tree and the editing of controls on the preview: selecting a node
// selects its control and back, right-drags and arrow keys move a control inside its parent
// and store the new position in its record.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>
#include <QStyle>
#include <QTreeWidget>

#include "skineditor/FormMain.h"
#include "skineditor/FormArea.h"
#include "skineditor/FormColors.h"
#include "skineditor/FormFont.h"
#include "skineditor/FormPictures.h"
#include "skineditor/FormPropGfxBtn.h"
#include "skineditor/FormPropMain.h"
#include "skineditor/FormPropMainPanel.h"
#include "skineditor/FormPropPanel.h"
#include "skineditor/FormPropSeeker.h"
#include "skineditor/FormPropSlider.h"
#include "skineditor/FormPropText.h"
#include "skineditor/FormSkinInfo.h"
#include "skineditor/PreviewBuilder.h"
#include "skineditor/PreviewChoosers.h"
#include "skineditor/PreviewWindows.h"

namespace qx::skineditor {

namespace {
// addNode writes a node's slot into these two data roles and slotOfNode reads it back, so a node
// is tied to a slot number, not to a record's address.
constexpr int kKindRole = Qt::UserRole, kIndexRole = Qt::UserRole + 1;

// The record fields a move writes, for every control kind.
struct PosRef {
  int16_t *x = nullptr, *y = nullptr;
};

// Besides finding the two fields, this makes the slot the model's current one of its kind, and
// TreeViewListClick calls it for that effect alone. The pointers lead straight into the model's
// tables. A kind without a stored position gives null pointers, which storePosition tests for.
PosRef positionOf(SkinModel &m, SlotRef s) {
  auto &t = m.ControlTables;
  switch (s.kind) {
    case KindGfxBtn: m.CurGfxBtn = s.index; return {&t.GfxBtns[std::size_t(s.index)].PosX, &t.GfxBtns[std::size_t(s.index)].PosY};
    case KindPanel: m.CurPanel = s.index; return {&t.Panels[std::size_t(s.index)].PosX, &t.Panels[std::size_t(s.index)].PosY};
    case KindText: m.CurText = s.index; return {&t.Texts[std::size_t(s.index)].PosX, &t.Texts[std::size_t(s.index)].PosY};
    case KindSeeker: m.CurSeeker = 0; return {&t.Seekers[0].PosX, &t.Seekers[0].PosY};
    case KindSlider: m.CurSlider = 0; return {&t.Sliders[0].PosX, &t.Sliders[0].PosY};
    default: return {};
  }
}
}  // namespace

// No node, or one whose stored kind lies below KindImage, gives an empty slot, so callers can pass
// SelectedNode without testing it first.
SlotRef TFormMain::slotOfNode(const QTreeWidgetItem *node) {
  if (!node) return {};
  const int kind = node->data(0, kKindRole).toInt();
  if (kind < KindImage) return {};
  return {Kind(kind), node->data(0, kIndexRole).toInt()};
}

QString TFormMain::nodeText(SlotRef s) const {
  const TLng &l = m_lng;
  auto &t = const_cast<SkinModel &>(m_model).ControlTables;
  // A link outside 0 to kCommandCount - 1 gets the error text, because it would index past the
  // command table. Otherwise the entry's Number, not the link itself, forms the language key.
  auto command = [&](int16_t link) {
    if (link < 0 || link >= kCommandCount) return l.get("Error.BadCMDInXML");
    return l.get(QStringLiteral("Command.%1").arg(commandTable()[std::size_t(link)].Number));
  };
  const std::size_t i = std::size_t(s.index);
  switch (s.kind) {
    case KindImage: return QStringLiteral("ID: ") + m_model.Images[i].ID + QStringLiteral(", file: ") + m_model.Images[i].FileName;
    case KindArea: return QStringLiteral("ID: ") + m_model.Areas[i].ID;
    case KindFont: return l.get("Main.List.Font") + QLatin1Char(' ') + m_model.Fonts[i].ID;
    case KindCtlDef: return l.get("Main.List.Container") + QLatin1Char(' ') + t.CtlDefs[i].ID;
    case KindPanel: return l.get("Main.List.Panel") + QLatin1Char(' ') + t.Panels[i].ID;
    case KindGfxBtn: return l.get("Main.List.Button") + QLatin1Char(' ') + command(t.GfxBtns[i].Link);
    case KindText: return l.get("Main.List.TextField") + QLatin1Char(' ') + t.Texts[i].Text;
    case KindSeeker: return l.get("Main.List.Timeline");
    case KindSlider: return l.get("Main.List.Slider") + QLatin1Char(' ') + command(t.Sliders[0].Link);
    default: return QString();
  }
}

QTreeWidgetItem *TFormMain::addNode(QTreeWidgetItem *parent, SlotRef s) {
  auto *n = new QTreeWidgetItem(parent);
  n->setData(0, kKindRole, int(s.kind));
  n->setData(0, kIndexRole, s.index);
  n->setText(0, nodeText(s));
  return n;
}

// Empties the groups but keeps the root nodes. SelectedNode would point at a deleted item
// afterwards, so it is reset, and the grabbed control loses its mark before the pointer to it is
// dropped.
void TFormMain::clearTree() {
  for (QTreeWidgetItem *r : m_roots) qDeleteAll(r->takeChildren());
  SelectedNode = nullptr;
  if (GrabbedControl) GrabbedControl->setFocusedMark(false);
  GrabbedControl = nullptr;
}

// Rebuilds the whole tree from the used slots. Parentage is stored in the child, so each level
// scans the child tables for records that name the node just made. An area whose ImageID fits no
// used picture therefore gets no node.
void TFormMain::FillTree() {
  clearTree();
  for (int i = 0; i < kMaxImages; ++i) {
    const st_FilesName &img = m_model.Images[std::size_t(i)];
    if (!img.Used) continue;
    QTreeWidgetItem *n = addNode(m_roots[0], {KindImage, i});
    for (int a = 0; a < kMaxAreas; ++a)
      if (m_model.Areas[std::size_t(a)].Used && m_model.Areas[std::size_t(a)].ImageID == img.ID) addNode(n, {KindArea, a});
  }
  for (int i = 0; i < kMaxFonts; ++i)
    if (m_model.Fonts[std::size_t(i)].Used) addNode(m_roots[1], {KindFont, i});
  const auto &t = m_model.ControlTables;
  for (int c = 0; c < kMaxCtlDefs; ++c) {
    const st_CTLDEF &def = t.CtlDefs[std::size_t(c)];
    if (!def.Used) continue;
    const SlotRef me{KindCtlDef, c};
    // The container with the ID WndAbout goes under a root of its own; the others share root 2,
    // the one for which PropertyClick opens FormPropMain.
    QTreeWidgetItem *cn = addNode(def.ID == QLatin1String("WndAbout") ? m_roots[3] : m_roots[2], me);
    for (int p = 0; p < kMaxPanels; ++p) {
      if (!t.Panels[std::size_t(p)].Used || !(t.Panels[std::size_t(p)].Parent == me)) continue;
      const SlotRef pr{KindPanel, p};
      QTreeWidgetItem *pn = addNode(cn, pr);
      for (int b = 0; b < kMaxGfxBtns; ++b)
        if (t.GfxBtns[std::size_t(b)].Used && t.GfxBtns[std::size_t(b)].Parent == pr) addNode(pn, {KindGfxBtn, b});
      for (int x = 0; x < kMaxTexts; ++x)
        if (t.Texts[std::size_t(x)].Used && t.Texts[std::size_t(x)].Parent == pr) addNode(pn, {KindText, x});
    }
    for (int b = 0; b < kMaxGfxBtns; ++b)
      if (t.GfxBtns[std::size_t(b)].Used && t.GfxBtns[std::size_t(b)].Parent == me) addNode(cn, {KindGfxBtn, b});
    for (int x = 0; x < kMaxTexts; ++x)
      if (t.Texts[std::size_t(x)].Used && t.Texts[std::size_t(x)].Parent == me) addNode(cn, {KindText, x});
    if (t.Seekers[0].Used && t.Seekers[0].Parent == me) addNode(cn, {KindSeeker, 0});
    if (t.Sliders[0].Used && t.Sliders[0].Parent == me) addNode(cn, {KindSlider, 0});
  }
  for (QTreeWidgetItem *r : m_roots) r->setExpanded(true);
}

// Walks the whole tree and returns the first node of that slot, or null, in which case
// CtlMouseDown leaves the selection as it was.
QTreeWidgetItem *TFormMain::nodeFor(SlotRef s) const {
  for (QTreeWidgetItemIterator it(TreeViewList); *it; ++it)
    if (slotOfNode(*it) == s) return *it;
  return nullptr;
}

// Carries a tree selection over to the preview. The old mark comes off first, so that two controls
// are not marked at once.
void TFormMain::TreeViewListClick() {
  if (GrabbedControl) GrabbedControl->setFocusedMark(false);
  SelectedNode = TreeViewList->currentItem();
  const SlotRef s = slotOfNode(SelectedNode);
  // The test leans on the order of the Kind values: a new kind that can be grabbed must be placed
  // between KindGfxBtn and KindSlider.
  if (s.kind < KindGfxBtn || s.kind > KindSlider) return;
  positionOf(m_model, s);
  if (OptiControl *c = m_builder->control(s)) {
    GrabbedControl = c;
    c->setFocusedMark(true);
  }
}

void TFormMain::ScrollBoxSkinClick() {
  if (GrabbedControl) GrabbedControl->setFocusedMark(false);
  GrabbedControl = nullptr;
}

void TFormMain::CtlMouseDown(QWidget *sender, Qt::MouseButton, const QPoint &pos) {
  GrabPoint = pos;
  // A container's picture stays below the controls it holds; a control comes to the front.
  if (!qobject_cast<PictureBox *>(sender)) sender->raise();
  SlotRef match = m_builder->slotOf(sender);
  if (match.isNull()) {
    // A container's picture (or the window itself for the border).
    QWidget *host = qobject_cast<PictureBox *>(sender) ? sender->parentWidget() : sender;
    // The container is found by comparing widgets: the host the builder gives for each used
    // definition against the one pressed. With no match the slot stays empty and the press selects
    // nothing.
    for (int c = 0; c < kMaxCtlDefs; ++c) {
      const st_CTLDEF &d = m_model.ControlTables.CtlDefs[std::size_t(c)];
      if (d.Used && m_builder->hostOf(d.ID) == host) {
        match = {KindCtlDef, c};
        break;
      }
    }
  }
  QTreeWidgetItem *node = match.isNull() ? nullptr : nodeFor(match);
  if (!node) return;
  TreeViewList->setCurrentItem(node);
  SelectedNode = node;
  if (GrabbedControl && GrabbedControl != sender) GrabbedControl->setFocusedMark(false);
  // A container leaves nothing grabbed, so dragging its picture or pressing an arrow key moves no
  // control.
  GrabbedControl = match.kind == KindCtlDef ? nullptr : qobject_cast<OptiControl *>(sender);
}

void TFormMain::CtlMouseMove(QWidget *, const QPoint &pos) {
  QWidget *c = GrabbedControl;
  if (!c || !c->parentWidget()) return;
  const QWidget *p = c->parentWidget();
  // Positions are relative to the control, so the distance from GrabPoint is the step still to
  // make: pressed at x 5 and now at 12, a control at 100 goes to 107, which puts the pointer at 5
  // in it again.
  int left = c->x() + pos.x() - GrabPoint.x(), top = c->y() + pos.y() - GrabPoint.y();
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  // The far edges limit the move too: in a parent 300 wide, a control 40 wide stops at left 260.
  if (left + c->width() > p->width()) left = p->width() - c->width();
  if (top + c->height() > p->height()) top = p->height() - c->height();
  c->move(left, top);
  storePosition(c);
  m_model.SkinModified = true;
}

// Moves one pixel per call; only the signs of dx and dy count. An axis already at its edge stays
// put: 40 wide in a parent of 300, a control goes right from 259 to 260 and no further.
void TFormMain::nudgeGrabbed(int dx, int dy) {
  QWidget *c = GrabbedControl;
  if (!c || !c->parentWidget()) return;
  const QWidget *p = c->parentWidget();
  QPoint to = c->pos();
  if (dx < 0 && c->x() > 0) to.rx() -= 1;
  if (dx > 0 && c->x() + c->width() < p->width()) to.rx() += 1;
  if (dy < 0 && c->y() > 0) to.ry() -= 1;
  if (dy > 0 && c->y() + c->height() < p->height()) to.ry() += 1;
  c->move(to);
  storePosition(c);
  m_model.SkinModified = true;
}

void TFormMain::storePosition(QWidget *c) {
  const PosRef r = positionOf(m_model, m_builder->slotOf(c));
  if (!r.x) return;
  // A negative PosX counts from the parent's right edge, and a move must keep it that way. In a
  // parent 300 wide, -50 stands for x 250; dragged to 230, the control is stored as -70. Otherwise
  // x is stored as it is, and y is in both cases.
  const int pw = c->parentWidget() ? c->parentWidget()->width() : 0;
  *r.y = int16_t(c->y());
  *r.x = int16_t(*r.x < 0 ? c->x() - pw : c->x());
}

// Works from SelectedNode alone; the widget passed in plays no part. The selection must be set
// before the call, as the tree's double-click handler does.
void TFormMain::PropertyClick(QWidget *) {
  if (!SelectedNode) return;
  if (SelectedNode == m_roots[2]) {
    FormPropMain->exec();
    return;
  }
  PropDialogBase *d = nullptr;
  switch (slotOfNode(SelectedNode).kind) {
    case KindCtlDef: d = FormPropMainPanel; break;
    case KindGfxBtn: d = FormPropGfxBtn; break;
    case KindPanel: d = FormPropPanel; break;
    // A preview control's double-click must not open these again while they show.
    case KindText: d = FormPropText; break;
    case KindSeeker: d = FormPropSeeker; break;
    case KindSlider: d = FormPropSlider; break;
    case KindImage: TFormPictures::openPicture(*this, 1); return;
    case KindArea: FormArea->mode = 1, FormArea->exec(); return;
    case KindFont: TFormFont::openFont(*this, 1); return;
    default: break;
  }
  if (d && !d->isVisible()) openDialog(d, 1);
}

// A row outside 0 to 79 is brought to the nearer end, so 100 reads entry 79.
QColor TFormMain::previewColor(int row) const {
  return QColor(FormQxSkin->Colors[std::size_t(qBound(0, row, 79))]);
}

bool TFormMain::editorActive() const { return isActiveWindow(); }

// A node whose text runs past the panel's edge shows its whole text as a tool tip.
void TFormMain::treeToolTip(const QHelpEvent &e) {
  const QTreeWidgetItem *node = TreeViewList->itemAt(e.pos());
  const QString text = node ? node->text(0) : QString();
  const QRect r = node ? TreeViewList->visualItemRect(node) : QRect();
  // The text has this margin on both sides. With the item at 40, text 150 wide and a margin of 3,
  // the row needs 196 pixels, so a viewport 180 wide gets the tip.
  const int textMargin = TreeViewList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, TreeViewList) + 1;
  if (node && r.left() + TreeViewList->fontMetrics().horizontalAdvance(text) + 2 * textMargin > TreeViewList->viewport()->width())
    QToolTip::showText(e.globalPos(), text, TreeViewList->viewport(), r);
  else
    QToolTip::hideText();
}

// Installed on the application, so it sees events of other objects too, dialogs included; each
// branch must test the receiver before it acts. Returning true ends the event there.
bool TFormMain::eventFilter(QObject *o, QEvent *e) {
  if (e->type() == QEvent::ContextMenu && tvMenu && (o == TreeViewList || o == TreeViewList->viewport())) {
    treeContextMenu(*static_cast<QContextMenuEvent *>(e), o != TreeViewList);
    return true;
  }
  if (e->type() == QEvent::ToolTip && o == TreeViewList->viewport()) {
    treeToolTip(*static_cast<QHelpEvent *>(e));
    return true;
  }
  if (e->type() == QEvent::MouseButtonDblClick && o == FormQxSkin->pnlOSD && m_colorButtons[5]->isEnabled())
    m_colorButtons[5]->click();
  if (e->type() == QEvent::KeyPress && GrabbedControl) {
    auto *w = qobject_cast<QWidget *>(o);
    // isAncestorOf is false for a dialog even when the main window is its parent, because a dialog
    // is a window of its own. Arrow keys thus keep their use in the dialogs' fields and lists.
    if (w && (w == this || isAncestorOf(w))) {
      const int key = static_cast<QKeyEvent *>(e)->key();
      const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
      const int dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
      if (dx || dy) {
        nudgeGrabbed(dx, dy);
        // The key goes no further, or the focused widget, such as the tree, would act on it as
        // well.
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(o, e);
}

void TFormMain::showPreviewWindow(int i) {
  FormQxSkin->setVisible(i == 0);
  FormQxAbout->setVisible(i == 1);
  FormFOD->setVisible(i == 2);
  FormSOD->setVisible(i == 3);
  // A colour-set button can bring up a window without its speed button being clicked, so the
  // button is checked from here.
  if (i >= 0 && i < 4 && !m_speedButtons[std::size_t(i)]->isChecked()) m_speedButtons[std::size_t(i)]->setChecked(true);
  updatePreviewRange();
}

void TFormMain::updatePreviewRange() {
  QRect shown;
  // isHidden tells a window's own state, so the shown one is found even while the main window is
  // not on screen.
  for (QWidget *w : {static_cast<QWidget *>(FormQxSkin), static_cast<QWidget *>(FormQxAbout),
                     static_cast<QWidget *>(FormFOD), static_cast<QWidget *>(FormSOD)})
    if (!w->isHidden()) shown = w->geometry();
  // Leaves 20 pixels free to the right and below: a window at 10, 40 with a size of 300 by 200
  // needs 330 by 260. With no window shown the result is 20 by 20.
  const QSize need(shown.x() + shown.width() + 20, shown.y() + shown.height() + 20);
  if (m_previewArea->minimumSize() != need) m_previewArea->setMinimumSize(need);
}

void TFormMain::resetPreview() {
  for (PictureBox *p : {FormQxSkin->imCaption, FormQxSkin->imControl, FormQxSkin->imPlayListBottom,
                        FormQxSkin->imLogo, FormQxAbout->imAbout})
    if (p) p->setPicture(QImage());
  FormQxSkin->BorderBitmap = QImage();
  FormQxSkin->BorderSplitX = FormQxSkin->BorderSplitY = 0;
  FormQxSkin->setPanelHeights(21, 100, 50);
  FormQxSkin->setPlaylistWidth(170);
  FormQxSkin->resize(qMax(300, int(m_model.WndDefMain.Width)), qMax(200, int(m_model.WndDefMain.Height)));
  FormQxAbout->setClientSize(350, 200);
  FormQxSkin->update();
}

// The builder runs first: the repaints show what it made, and the choosers get their colours from
// it.
void TFormMain::rebuildPreview() {
  m_builder->BuildPreview();
  FormQxSkin->update();
  for (QWidget *w : FormQxSkin->findChildren<OptiControl *>()) w->update();
  FormQxSkin->List->update();
  refreshChoosers();
  updatePreviewRange();
}

void TFormMain::refreshChoosers() {
  FormFOD->setColors(m_builder->FodColors);
  FormSOD->setColors(m_builder->SodColors);
}

// The preview area, the tree and the speed and colour buttons must exist before this call. The
// builder is made after the two windows it is given.
void TFormMain::buildPreview() {
  FormQxSkin = new TFormQxSkin(m_previewArea, &PreviewClockObj);
  FormQxSkin->move(10, 40);
  FormQxAbout = new TFormQxAbout(m_previewArea);
  FormQxAbout->move(10, 40);
  FormQxAbout->hide();
  FormFOD = new TFormFOD(m_previewArea, false);
  FormSOD = new TFormFOD(m_previewArea, true);
  for (TFormFOD *f : {FormFOD, FormSOD}) {
    f->move(10, 40);
    f->hide();
  }
  m_builder = std::make_unique<PreviewBuilder>(m_model, this, FormQxSkin, FormQxAbout);
  m_builder->setColorButton = [this](int i, bool on) { m_colorButtons[std::size_t(i)]->setEnabled(on); };
  auto press = [this](QWidget *w, Qt::MouseButton b, const QPoint &p) { CtlMouseDown(w, b, p); };
  FormQxSkin->onPress = press;
  FormQxAbout->imAbout->onPress = press;
  // A double-click on a container's picture or the border opens the selected container's dialog.
  FormQxSkin->onDoubleClick = [this](QWidget *w) { PropertyClick(w); };
  FormQxAbout->imAbout->onDoubleClick = [this](QWidget *w) { PropertyClick(w); };
  FormQxSkin->onResized = [this] { m_builder->BuildPreview(); };
  FormQxSkin->onSplitterMoved = [this] { m_builder->LayoutContainers(); };
  for (int i = 0; i < 4; ++i)
    connect(m_speedButtons[std::size_t(i)], &QToolButton::clicked, this, [this, i] { showPreviewWindow(i); });
  connect(TreeViewList, &QTreeWidget::itemClicked, this, [this] { TreeViewListClick(); });
  // Moving through the tree with the keys selects too, so the mark follows the selection.
  connect(TreeViewList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *now) {
    // Selections set by code while the focus is elsewhere, such as setCurrentItem in CtlMouseDown,
    // are not handled a second time here.
    if (now && TreeViewList->hasFocus()) TreeViewListClick();
  });
  connect(TreeViewList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *n) {
    SelectedNode = n;
    PropertyClick(nullptr);
  });
  FormPropMain = new TFormPropMain(m_model, m_lng, this);
  FormArea = new TFormArea(*this, this);
  FormFont = new TFormFont(*this, this);
  FormColors = new TFormColors(*this, this);
  FormSkinInfo = new TFormSkinInfo(*this, this);
  FormPictures = new TFormPictures(*this, this);
  // The preview's logo edits its area in place; its on-screen display line opens that set.
  FormQxSkin->imLogo->onDoubleClick = [this](QWidget *) {
    TFormArea::editArea(*this, QStringLiteral("Logo"), QStringLiteral("Splash"));
  };
  FormQxSkin->pnlOSD->installEventFilter(this);
  // A colour-set button brings up the preview window of its set, then the set's dialog.
  for (int i = 0; i < 6; ++i)
    connect(m_colorButtons[std::size_t(i)], &QPushButton::clicked, this, [this, i] {
      // Sets 2 and 3 have preview windows of the same number; the other four bring up the main
      // preview.
      showPreviewWindow(i == 2 || i == 3 ? i : 0);
      TFormColors::openSet(*this, i);
    });
  FormPropMain->applySize = [this](int w, int h) { FormQxSkin->resize(qMax(300, w), qMax(200, h)); };
  buildDialogs();
  // Comes last because eventFilter uses FormQxSkin and the colour buttons without testing them, so
  // they must exist before the first event passes through it.
  qApp->installEventFilter(this);
}

}  // namespace qx::skineditor
