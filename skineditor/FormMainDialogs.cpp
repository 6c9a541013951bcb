// The element tree's pop-up menu (add, properties, delete), the deletion of nodes with the
// slots they show, and the main window's side of the property dialogs: it opens them in
// their mode and places the nodes of the elements they add or change.
#include <QContextMenuEvent>
#include <functional>
#include <QMenu>
#include <QTreeWidget>

#include "platform/Dialogs.h"
#include "skineditor/FormArea.h"
#include "skineditor/FormFont.h"
#include "skineditor/FormMain.h"
#include "skineditor/PreviewWindows.h"
#include "skineditor/FormPictures.h"
#include "skineditor/FormPropGfxBtn.h"
#include "skineditor/FormPropMainPanel.h"
#include "skineditor/FormPropPanel.h"
#include "skineditor/FormPropSeeker.h"
#include "skineditor/FormPropSlider.h"
#include "skineditor/FormPropText.h"
#include "skineditor/PreviewBuilder.h"

namespace qx::skineditor {

// The dialogs share this window's model and language object and reach the tree through it as their
// host. Dialog pointers are null and menu texts empty until this has run, so updateDialogTexts()
// may be called only afterwards.
void TFormMain::buildDialogs() {
  FormPropMainPanel = new TFormPropMainPanel(m_model, m_lng, *this, this);
  FormPropGfxBtn = new TFormPropGfxBtn(m_model, m_lng, *this, this);
  FormPropPanel = new TFormPropPanel(m_model, m_lng, *this, this);
  FormPropSeeker = new TFormPropSeeker(m_model, m_lng, *this, this);
  FormPropSlider = new TFormPropSlider(m_model, m_lng, *this, this);
  FormPropText = new TFormPropText(m_model, m_lng, *this, this);

  tvMenu = new QMenu(this);
  tvMenu->setObjectName(QStringLiteral("tvMenu"));
  tvAddControl = tvMenu->addMenu(QString());
  tvAddControl->setObjectName(QStringLiteral("tvAddControl"));
  // Makes one named menu entry and ties it to its action. The text stays empty here because
  // updateDialogTexts() sets it again at each language change.
  auto item = [this](QMenu *m, const char *name, auto slot) {
    QAction *a = m->addAction(QString());
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  tvAddBtn = item(tvAddControl, "tvAddBtn", [this] { openDialog(FormPropGfxBtn, 0); });
  tvAddText = item(tvAddControl, "tvAddText", [this] { openDialog(FormPropText, 0); });
  tvAddSeeker = item(tvAddControl, "tvAddSeeker", [this] { openDialog(FormPropSeeker, 0); });
  tvAddSlider = item(tvAddControl, "tvAddSlider", [this] { openDialog(FormPropSlider, 0); });
  tvAddPanel = item(tvAddControl, "tvAddPanel", [this] { openDialog(FormPropPanel, 0); });
  tvAdd = item(tvMenu, "tvAdd", [this] { tvAddClick(); });
  // The menu is no preview control, so there is no sender to pass; tvMenuPopup() has already set
  // SelectedNode.
  tvProperty = item(tvMenu, "tvProperty", [this] { PropertyClick(nullptr); });
  tvDel = item(tvMenu, "tvDel", [this] { tvDelClick(); });

}

void TFormMain::treeContextMenu(const QContextMenuEvent &e, bool onViewport) {
  // The event's position is relative to the widget that received it, while itemAt() and
  // visualItemRect() work in viewport coordinates, so a position from the tree itself is converted
  // first.
  QPoint at = onViewport ? e.pos() : TreeViewList->viewport()->mapFrom(TreeViewList, e.pos());
  // A right click selects the node under the mouse first; the menu key keeps the current node.
  if (e.reason() == QContextMenuEvent::Mouse) {
    // A click on empty space finds no item and leaves the current node as it was; the menu then
    // acts on that node.
    if (QTreeWidgetItem *n = TreeViewList->itemAt(at)) TreeViewList->setCurrentItem(n);
  } else if (QTreeWidgetItem *n = TreeViewList->currentItem()) {
    // A key press has no useful mouse position, so the menu opens at the middle of the current
    // node's row.
    at = TreeViewList->visualItemRect(n).center();
  }
  // The entries' state has to be settled before the menu shows. popup() returns at once, and the
  // chosen entry runs later through its triggered signal.
  tvMenuPopup();
  tvMenu->popup(TreeViewList->viewport()->mapToGlobal(at));
}

QList<PropDialogBase *> TFormMain::propDialogs() const {
  return {FormPropMainPanel, FormPropGfxBtn, FormPropPanel, FormPropSeeker, FormPropSlider, FormPropText};
}

void TFormMain::updateDialogTexts() {
  for (PropDialogBase *d : propDialogs()) d->UpdateLang();
  tvProperty->setText(m_lng.get("Main.List.Menu.Property"));
  tvAdd->setText(m_lng.get("Main.List.Menu.Add"));
  // The submenu and the plain entry can carry the same text because tvMenuPopup() shows just one
  // of them at a time.
  tvAddControl->setTitle(m_lng.get("Main.List.Menu.Add"));
  tvAddBtn->setText(m_lng.get("Main.List.Menu.Btn"));
  tvAddText->setText(m_lng.get("Main.List.Menu.Text"));
  tvAddSeeker->setText(m_lng.get("Main.List.Menu.Timeline"));
  tvAddSlider->setText(m_lng.get("Main.List.Menu.Slider"));
  tvAddPanel->setText(m_lng.get("Main.List.Menu.Panel"));
  tvDel->setText(m_lng.get("Main.List.Menu.Del"));
}

// Gives 1 to 4 for a root and 0 for an element node or no selection. The null check keeps a
// missing selection from matching a root that is not yet created.
int TFormMain::selectedRoot() const {
  for (int i = 0; i < 4; ++i)
    if (SelectedNode && SelectedNode == m_roots[std::size_t(i)]) return i + 1;
  return 0;
}

void TFormMain::tvMenuPopup() {
  if (QTreeWidgetItem *n = TreeViewList->currentItem()) SelectedNode = n;
  if (!SelectedNode) return;
  // The entries live on between pop-ups, and the panel case below disables three of them, so each
  // pop-up starts by enabling them again.
  for (QAction *a : {tvAddBtn, tvAddText, tvAddSeeker, tvAddSlider, tvAddPanel}) a->setEnabled(true);
  const int root = selectedRoot();
  // Root numbers and slot kinds share one switch: a root gives its number 1 to 4, another node the
  // kind of its slot. A new kind that gets a case here must not have a value from 1 to 4.
  const int kind = root ? root : int(slotOfNode(SelectedNode).kind);
  // A submenu is hidden through the action that stands for it in the parent menu.
  QAction *sub = tvAddControl->menuAction();
  // add submenu, plain add (shown, enabled), properties, delete
  auto set = [&](bool subShown, bool addShown, bool addOn, bool prop, bool del) {
    sub->setVisible(subShown);
    tvAdd->setVisible(addShown);
    tvAdd->setEnabled(addOn);
    tvProperty->setEnabled(prop);
    tvDel->setEnabled(del);
  };
  switch (kind) {
    // Roots can take children but cannot be deleted; of the four, just the third also has
    // properties.
    case 1: case 2: case 4: set(false, true, true, false, false); break;
    case 3: set(false, true, true, true, false); break;
    case KindImage: set(false, true, true, true, true); break;
    // These elements take no children, so "Add" stays visible but disabled.
    case KindArea: case KindFont: case KindGfxBtn: case KindText: case KindSeeker: case KindSlider:
      set(false, true, false, true, true);
      break;
    case KindCtlDef: set(true, false, false, true, true); break;
    case KindPanel:
      set(true, false, false, true, true);
      // Inside a panel only buttons and texts can be added.
      tvAddSeeker->setEnabled(false);
      tvAddSlider->setEnabled(false);
      tvAddPanel->setEnabled(false);
      break;
    default: break;
  }
}

// What is added follows from the selection: a container under roots 3 and 4, a picture under root
// 1, a font under root 2, an area under a picture. On any other node nothing happens.
void TFormMain::tvAddClick() {
  switch (selectedRoot()) {
    case 3: case 4: openDialog(FormPropMainPanel, 0); return;
    default: break;
  }
  if (SelectedNode == m_roots[0]) TFormPictures::openPicture(*this, 0);
  else if (SelectedNode == m_roots[1]) TFormFont::openFont(*this, 0);
  else if (slotOfNode(SelectedNode).kind == KindImage) FormArea->mode = 0, FormArea->exec();
}

void TFormMain::openDialog(PropDialogBase *dialog, int mode) {
  if (!dialog || !SelectedNode) return;
  // The mode must be set before exec(), which returns only when the dialog has closed.
  dialog->Tag = mode;
  dialog->exec();
}

// Collects the nodes below `node` first, then searches the tables for elements that name it by ID.
// tvDelClick() asks before deleting when the result is not empty.
QStringList TFormMain::dependentsOf(QTreeWidgetItem *node) const {
  QStringList out;
  auto add = [&](SlotRef r) {
    const QString t = nodeText(r);
    // Entries are compared by text, so two elements with the same tree text appear once.
    if (!out.contains(t)) out << t;
  };
  // What the node's own children are (they go with it).
  std::function<void(QTreeWidgetItem *)> children = [&](QTreeWidgetItem *n) {
    for (int i = 0; i < n->childCount(); ++i) {
      add(slotOfNode(n->child(i)));
      // Goes down depth first: for a container with a panel that holds a button, the panel comes
      // first, then the button.
      children(n->child(i));
    }
  };
  children(node);
  const SlotRef s = slotOfNode(node);
  const auto &m = m_model;
  const auto &t = m.ControlTables;
  // Elements naming the picture `image` (any of its areas when `area` is empty).
  QString image, area, font;
  // Which of the three IDs get filled decides the search: a picture sets `image` alone, an area
  // sets `image` and `area`, a font sets `font`. For other kinds all stay empty and only the
  // children count.
  if (s.kind == KindImage) image = m.Images[std::size_t(s.index)].ID;
  if (s.kind == KindArea) {
    image = m.Areas[std::size_t(s.index)].ImageID;
    area = m.Areas[std::size_t(s.index)].ID;
  }
  if (s.kind == KindFont) font = m.Fonts[std::size_t(s.index)].ID;
  auto same = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
  // For a picture "Main" the pair ("main", "Up") matches, since an empty `area` accepts any area.
  // For its area "Down" the same pair fails, because "Up" differs from "Down".
  auto uses = [&](const QString &i, const QString &a) {
    return !image.isEmpty() && same(i, image) && (area.isEmpty() || same(a, area));
  };
  if (!image.isEmpty()) {
    for (int i = 0; i < kMaxFonts; ++i)
      if (m.Fonts[std::size_t(i)].Used && uses(m.Fonts[std::size_t(i)].ImageID, m.Fonts[std::size_t(i)].AreaID)) add({KindFont, i});
    for (int i = 0; i < kMaxCtlDefs; ++i) {
      const st_CTLDEF &c = t.CtlDefs[std::size_t(i)];
      if (c.Used && uses(c.BgImageID, c.BgAreaID)) add({KindCtlDef, i});
    }
    for (int i = 0; i < kMaxPanels; ++i) {
      const st_Panel &p = t.Panels[std::size_t(i)];
      if (p.Used && uses(p.BgImageID, p.BgAreaID)) add({KindPanel, i});
    }
    for (int i = 0; i < kMaxGfxBtns; ++i) {
      const st_GfxBtn &b = t.GfxBtns[std::size_t(i)];
      if (b.Used && uses(b.ImageID, b.AreaID)) add({KindGfxBtn, i});
    }
    for (int i = 0; i < kMaxTexts; ++i) {
      const st_InfText &x = t.Texts[std::size_t(i)];
      if (x.Used && uses(x.BgImageID, x.BgAreaID)) add({KindText, i});
    }
    // The seeker names five pictures and the slider below three; one match is enough, and the
    // element is listed once. Both live in slot 0 of their tables.
    const st_Seeker &k = t.Seekers[0];
    if (k.Used && (uses(k.BgImageID, k.BgAreaID) || uses(k.FillImageID, k.FillAreaID) ||
                   uses(k.ThumbImageID, k.ThumbAreaID) || uses(k.LoTickImageID, k.LoTickAreaID) ||
                   uses(k.HiTickImageID, k.HiTickAreaID)))
      add({KindSeeker, 0});
    const st_Slider &l = t.Sliders[0];
    if (l.Used && (uses(l.BgImageID, l.BgAreaID) || uses(l.FillImageID, l.FillAreaID) ||
                   uses(l.ThumbImageID, l.ThumbAreaID)))
      add({KindSlider, 0});
  }
  if (!font.isEmpty()) {
    for (int i = 0; i < kMaxTexts; ++i) {
      const st_InfText &x = t.Texts[std::size_t(i)];
      if (x.Used && x.FontID == font) add({KindText, i});
    }
    if (t.Seekers[0].Used && t.Seekers[0].FontID == font) add({KindSeeker, 0});
  }
  return out;
}

void TFormMain::tvDelClick() {
  if (!SelectedNode || selectedRoot()) return;
  QTreeWidgetItem *node = SelectedNode;
  // Deleting what other elements use asks first, naming them: they go with it or lose their
  // picture or font.
  const QStringList deps = dependentsOf(node);
  if (!deps.isEmpty()) {
    // With 25 dependents the question lists the first 20 and then an ellipsis line, which keeps
    // the message box to a bounded height.
    QStringList shown = deps.mid(0, 20);
    if (deps.size() > shown.size()) shown << QStringLiteral("…");
    const QString text = m_lng.get("Main.DeleteUsed").arg(nodeText(slotOfNode(node))) + QStringLiteral("\n\n") +
                         shown.join(QLatin1Char('\n'));
    // Any answer but Yes leaves the skin and the tree untouched, as nothing has been freed yet.
    if (platform::dialogs().message(this, text, m_lng.get("Common.Warning"), platform::DialogIcon::Question,
                                    {platform::DialogButton::Yes, platform::DialogButton::No},
                                    platform::DialogButton::No) != platform::DialogButton::Yes)
      return;
  }
  // This frees the slots of the node and of everything below it but leaves the node itself to the
  // caller. It must come before the delete, since the slot is read from the node.
  TreeViewListDeletion(node);
  delete node;
  // The node is gone; the tree's own current node takes its place.
  SelectedNode = TreeViewList->currentItem();
}

void TFormMain::TreeViewListDeletion(QTreeWidgetItem *node) {
  // Children first: a picture takes its areas, a container its panels and controls.
  for (int i = node->childCount() - 1; i >= 0; --i) {
    // Deleting an item also takes it out of its parent, so counting down keeps the remaining
    // indexes valid; counting up would skip every second child.
    QTreeWidgetItem *c = node->child(i);
    TreeViewListDeletion(c);
    delete c;
  }
  const SlotRef s = slotOfNode(node);
  // The range test relies on the order of the kind values: a kind placed between KindGfxBtn and
  // KindSlider would be treated as a preview control too.
  if (s.kind >= KindGfxBtn && s.kind <= KindSlider) {
    // Its preview control goes with the slot at the next rebuild; nothing may move it now.
    if (GrabbedControl) GrabbedControl->setFocusedMark(false);
    GrabbedControl = nullptr;
  }
  // This has to precede freeSlot(), because the container's ID is read from the slot.
  if (s.kind == KindCtlDef && s.index >= 0 && s.index < kMaxCtlDefs) {
    // A deleted container's picture leaves the preview (the border keeps its picture).
    const QString id = m_model.ControlTables.CtlDefs[std::size_t(s.index)].ID;
    if (auto *img = qobject_cast<PictureBox *>(m_builder->hostImageOf(id))) img->setPicture(QImage());
  }
  m_model.freeSlot(s);
  m_model.SkinModified = true;
}

// Brings the tree in line with the tables after an element was added or changed. The parent is
// taken from the element's own record, so a parent changed in a dialog moves the node.
void TFormMain::placeNode(SlotRef s) {
  QTreeWidgetItem *under = nullptr;
  if (s.kind == KindCtlDef) {
    // The container "WndAbout" belongs under the fourth root, all other containers under the
    // third.
    under = m_model.ControlTables.CtlDefs[std::size_t(s.index)].ID == QLatin1String("WndAbout") ? m_roots[3] : m_roots[2];
  } else {
    SlotRef parent;
    const auto &t = m_model.ControlTables;
    switch (s.kind) {
      case KindGfxBtn: parent = t.GfxBtns[std::size_t(s.index)].Parent; break;
      case KindPanel: parent = t.Panels[std::size_t(s.index)].Parent; break;
      case KindText: parent = t.Texts[std::size_t(s.index)].Parent; break;
      case KindSeeker: parent = t.Seekers[0].Parent; break;
      case KindSlider: parent = t.Sliders[0].Parent; break;
      default: break;
    }
    under = parent.isNull() ? nullptr : nodeFor(parent);
  }
  // Used when no parent was found above or the parent has no node; while adding, the selected node
  // is the one the dialog was opened for.
  if (!under) under = SelectedNode;
  if (!under) return;
  QTreeWidgetItem *node = nodeFor(s);
  if (!node) {
    node = addNode(under, s);
  } else {
    node->setText(0, nodeText(s));
    // A parent change moves the node under its new parent's node.
    if (node->parent() != under) {
      // Taking the node out of the tree loses its place as the current one, so this is noted first
      // and restored after the move. Its children move along with it.
      const bool wasCurrent = TreeViewList->currentItem() == node;
      node->parent()->removeChild(node);
      under->addChild(node);
      if (wasCurrent) TreeViewList->setCurrentItem(node);
    }
  }
  under->setExpanded(true);
}

const TOptiFont *TFormMain::findFont(const QString &id) const { return m_builder->FindFont(id); }

// Turns table indexes into the IDs that TFormArea works with. A negative or too large index gives
// false and opens nothing.
bool TFormMain::editArea(int image, int area) {
  if (image < 0 || area < 0 || std::size_t(image) >= m_model.Images.size() || std::size_t(area) >= m_model.Areas.size())
    return false;
  return TFormArea::editArea(*this, m_model.Images[std::size_t(image)].ID, m_model.Areas[std::size_t(area)].ID);
}

}  // namespace qx::skineditor
