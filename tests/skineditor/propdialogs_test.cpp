// The element tree's pop-up menu, node deletion and the property dialogs of containers,
// buttons, panels, seek bar, slider and texts, driven on the real main window (offscreen)
// over a new skin with one picture and its areas made through the model.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QPainter>
#include <QRadioButton>
#include <QTreeWidget>

#include "SkinFixture.h"
#include "TestEnv.h"
#include "platform/Dialogs.h"
#include "skineditor/FormMain.h"
#include "skineditor/FormPropGfxBtn.h"
#include "skineditor/FormPropMainPanel.h"
#include "skineditor/FormPropPanel.h"
#include "skineditor/FormPropSeeker.h"
#include "skineditor/FormPropSlider.h"
#include "skineditor/FormPropText.h"
#include "skineditor/OptiFont.h"
#include "skineditor/PreviewBuilder.h"

using namespace qx::skineditor;

namespace {

// Keeps the text of each message in order, so a test can count the questions as well as read them.
// Answers are the defaults until a test sets yes.
class Messages : public qx::platform::Dialogs {
 public:
  QStringList texts;
  bool yes = false;  // questions answered Yes instead of with their default
  qx::platform::DialogButton message(QWidget *, const QString &text, const QString &, qx::platform::DialogIcon,
                                     QList<qx::platform::DialogButton> buttons, qx::platform::DialogButton def) override {
    texts << text;
    // The condition groups as (yes && contains) ? Yes : def, so a box without a Yes button gets
    // its default even when yes is set.
    return yes && buttons.contains(qx::platform::DialogButton::Yes) ? qx::platform::DialogButton::Yes : def;
  }
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

// Picture "CP" 200 x 200 with the areas the dialogs pick from.
struct AreaDef {
  const char *id;
  int x, y, w, h;
};
// The position in this table is also the slot in the model's Areas, and tests rely on it:
// {KindArea, 3} is "flat" and {KindArea, 8} is "font". Reordering the rows breaks those tests. The
// heights matter too: 62 is three button pictures of 20 with two gaps of 1.
constexpr AreaDef kAreas[] = {
    {"bg", 0, 0, 120, 40},    {"btn", 0, 40, 40, 62},  {"wide", 40, 40, 41, 62}, {"flat", 90, 40, 20, 1},
    {"panel", 0, 110, 120, 30}, {"seek", 0, 150, 60, 21}, {"fill", 60, 150, 60, 21}, {"thumb", 120, 150, 12, 21},
    {"font", 140, 100, 30, 12},
};

class PropDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered before the window is built, so a message raised during its start is collected as
    // well.
    qx::platform::setDialogs(&messages);
    dir = qxtest::freshDir(QStringLiteral("props"));
    w = std::make_unique<TFormMain>(qxtest::sourceDir() + QStringLiteral("/skineditor/Langs"),
                                    dir + QStringLiteral("/log.txt"));
    w->show();
    QApplication::processEvents();
    SkinModel &m = w->model();
    auto pic = std::make_shared<QImage>(200, 200, QImage::Format_RGB32);
    pic->fill(qRgb(30, 60, 90));
    // The font's marker row: three runs of 10 pixels for "012", glyphs 11 pixels high.
    for (int x = 140; x < 170; ++x) pic->setPixel(x, 111, ((x - 140) / 10) % 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    m.Images[0] = {KindImage, 1, QStringLiteral("CP"), QStringLiteral("cp.bmp"), pic};
    for (int i = 0; i < int(std::size(kAreas)); ++i) {
      const AreaDef &a = kAreas[i];
      m.Areas[std::size_t(i)] = {KindArea, 1, QStringLiteral("CP"), QLatin1String(a.id), int16_t(a.x), int16_t(a.y),
                                 int16_t(a.w), int16_t(a.h)};
    }
    // The font takes its glyphs from the area "font" of picture "CP", which makes both of them
    // used elements in the deletion tests.
    m.Fonts[0] = {KindFont, 1, QStringLiteral("F1"), QStringLiteral("CP"), QStringLiteral("font"),
                  QStringLiteral("012")};
    // The model was filled directly, past the editor's own dialogs, so the tree and the preview
    // have to be brought up to date by hand.
    w->FillTree();
    w->rebuildPreview();
  }
  void TearDown() override {
    // The window goes first, while the message collector is still registered for anything it may
    // ask on the way out.
    w.reset();
    qx::platform::setDialogs(nullptr);
  }
  QString L(const char *key) const { return w->lng().get(QLatin1String(key)); }

  // tvMenuPopup() normally copies the tree's current item into SelectedNode. Here both are set, so
  // dialogs and deletion can be driven without the menu.
  void select(QTreeWidgetItem *n) {
    w->tree()->setCurrentItem(n);
    w->SelectedNode = n;
  }
  // Shows `d` in `mode` over the selected node without entering its modal loop.
  void open(PropDialogBase *d, int mode) {
    // Tag is 0 for adding and 1 for editing. It is set before show(), so the dialog appears
    // already in the right mode.
    d->Tag = mode;
    d->show();
    QApplication::processEvents();
  }
  // Chooses an entry as a user would. A failed ASSERT in here ends just this helper, not the
  // calling test, so a missing entry is reported and the test runs on.
  static void pick(QComboBox *cb, const QString &text) {
    const int i = cb->findText(text);
    ASSERT_GE(i, 0) << text.toStdString() << " not in " << cb->objectName().toStdString();
    cb->setCurrentIndex(i);
    // Qt emits activated() for a user's choice but not for setCurrentIndex(), so handlers tied to
    // that signal need it sent by hand.
    Q_EMIT cb->activated(i);
  }
  // Adds a container `id` with background "bg" under the main window's root.
  SlotRef addContainer(const QString &id) {
    select(w->root(3));
    auto *d = w->FormPropMainPanel;
    open(d, 0);
    pick(d->bg.file, QStringLiteral("CP"));
    pick(d->bg.area, QStringLiteral("bg"));
    pick(d->cbIDPanel, id);
    EXPECT_TRUE(d->btOkClick());
    // The slot is looked up by name, which works here because the caller gives each container a
    // different id.
    return w->model().FindParent(id);
  }
  SlotRef addPanel(SlotRef container, const QString &id) {
    select(w->nodeFor(container));
    auto *d = w->FormPropPanel;
    open(d, 0);
    pick(d->bg.file, QStringLiteral("CP"));
    pick(d->bg.area, QStringLiteral("panel"));
    d->EditIDPanel->setText(id);
    EXPECT_TRUE(d->btOkClick());
    // The slot is read from CurPanel right after the OK. A lookup by name could not tell two
    // panels apart, and panel names may repeat.
    return {KindPanel, w->model().CurPanel};
  }
  // The balloon's text of the last failed OK, or "" when OK passed.
  static QString okHint(PropDialogBase *d) {
    // Old texts are cleared first, so a balloon left by an earlier refusal is not taken for a new
    // one. Note that an OK that passes really changes the model.
    d->hintText.clear();
    d->hintTitle.clear();
    d->btOkClick();
    return d->hintText;
  }

  // Declared before w, so it is destroyed after the window even if TearDown() did not reset it.
  Messages messages;
  QString dir;
  std::unique_ptr<TFormMain> w;
};

TEST_F(PropDialogsTest, PopupMenuFollowsTheKindOfTheSelectedNode) {
  const SlotRef c = addContainer(QStringLiteral("CtlPanel"));
  const SlotRef p = addPanel(c, QStringLiteral("P1"));
  struct Case {
    const char *what;
    QTreeWidgetItem *node;
    // Expected state for each node: sub for the visible "add control" submenu, add and addOn for
    // the plain Add entry being visible and enabled, prop and del for those entries being enabled,
    // and seekOn for the seek bar, slider and panel entries of the submenu.
    bool sub, add, addOn, prop, del, seekOn;
  };
  // The table holds the menu's rules. Roots cannot be deleted, and among them only the main
  // window's has properties. Areas and fonts show Add but greyed out. Containers and panels swap
  // Add for the submenu, and a panel accepts buttons and texts but no seek bar, slider or further
  // panel.
  const Case cases[] = {
      {"pictures root", w->root(1), false, true, true, false, false, true},
      {"fonts root", w->root(2), false, true, true, false, false, true},
      {"main window root", w->root(3), false, true, true, true, false, true},
      {"about root", w->root(4), false, true, true, false, false, true},
      {"picture", w->nodeFor({KindImage, 0}), false, true, true, true, true, true},
      {"area", w->nodeFor({KindArea, 0}), false, true, false, true, true, true},
      {"font", w->nodeFor({KindFont, 0}), false, true, false, true, true, true},
      {"container", w->nodeFor(c), true, false, false, true, true, true},
      {"panel", w->nodeFor(p), true, false, false, true, true, false},
  };
  for (const Case &k : cases) {
    ASSERT_NE(k.node, nullptr) << k.what;
    // Only the tree's current item is set here, not SelectedNode, because the popup handler is
    // expected to do that itself.
    w->tree()->setCurrentItem(k.node);
    w->tvMenuPopup();
    EXPECT_EQ(w->SelectedNode, k.node) << k.what;
    EXPECT_EQ(w->tvAddControl->menuAction()->isVisible(), k.sub) << k.what;
    EXPECT_EQ(w->tvAdd->isVisible(), k.add) << k.what;
    // The enabled state of Add is compared only where the entry is visible.
    if (k.add) EXPECT_EQ(w->tvAdd->isEnabled(), k.addOn) << k.what;
    EXPECT_EQ(w->tvProperty->isEnabled(), k.prop) << k.what;
    EXPECT_EQ(w->tvDel->isEnabled(), k.del) << k.what;
    if (k.sub) {
      EXPECT_TRUE(w->tvAddBtn->isEnabled()) << k.what;
      EXPECT_TRUE(w->tvAddText->isEnabled()) << k.what;
      EXPECT_EQ(w->tvAddSeeker->isEnabled(), k.seekOn) << k.what;
      EXPECT_EQ(w->tvAddSlider->isEnabled(), k.seekOn) << k.what;
      EXPECT_EQ(w->tvAddPanel->isEnabled(), k.seekOn) << k.what;
    }
  }
  EXPECT_EQ(w->tvDel->text(), QStringLiteral("Delete"));
}

TEST_F(PropDialogsTest, ContainerDialogProposesSizeAndSplitAndChecksInOrder) {
  auto *d = w->FormPropMainPanel;
  select(w->root(3));
  open(d, 0);
  EXPECT_EQ(d->windowTitle(), L("PropMainPanel.0"));
  EXPECT_EQ(d->btOk->text(), L("Common.Add"));
  EXPECT_TRUE(d->cbIDPanel->isEnabled());
  // Nothing has been chosen yet, so the first check in the chain answers. Each step below repairs
  // one field, and the next missing one is named.
  EXPECT_EQ(okHint(d), L("BH.NoFileID"));
  EXPECT_EQ(d->hintTitle, L("BH.NoParam"));
  EXPECT_EQ(d->hintControl.data(), static_cast<QWidget *>(d->bg.file));
  pick(d->bg.file, QStringLiteral("CP"));
  EXPECT_EQ(okHint(d), L("BH.NoAreaID"));
  pick(d->bg.area, QStringLiteral("bg"));
  // Choosing an area fills in its size and proposes a split in the middle: 120 x 40 gives 60 and
  // 20.
  EXPECT_EQ(d->seWidth->text(), QStringLiteral("120"));
  EXPECT_EQ(d->seHeight->text(), QStringLiteral("40"));
  EXPECT_EQ(d->seSplitX->text(), QStringLiteral("60"));
  EXPECT_EQ(d->seSplitY->text(), QStringLiteral("20"));
  // The red split lines sit at x 60 and y 20 of the shown area.
  const QImage shown = d->bg.box->pixmap().toImage();
  EXPECT_EQ(QColor(shown.pixel(60, 5)), QColor(Qt::red));
  EXPECT_EQ(QColor(shown.pixel(5, 20)), QColor(Qt::red));
  // Column 59 must not be red, so the line begins exactly at the split value and not one pixel
  // before it.
  EXPECT_NE(QColor(shown.pixel(59, 5)), QColor(Qt::red));

  struct Case {
    QLineEdit *field;
    const char *text, *hint;
  };
  // An empty field or a 0 counts as a missing size, while "-", "12a" and the too large 40000 count
  // as bad numbers. The hint must also point at the field that caused it.
  const Case bad[] = {
      {d->seWidth, "0", "BH.NoWidth"},      {d->seWidth, "", "BH.NoWidth"},      {d->seWidth, "-", "BH.BadNumber"},
      {d->seWidth, "12a", "BH.BadNumber"},  {d->seWidth, "40000", "BH.BadNumber"}, {d->seHeight, "0", "BH.NoHeight"},
      {d->seSplitX, "", "BH.NoSplitX"},     {d->seSplitY, "-", "BH.BadNumber"},
  };
  for (const Case &c : bad) {
    const QString keep = c.field->text();
    c.field->setText(QLatin1String(c.text));
    EXPECT_EQ(okHint(d), L(c.hint)) << c.field->objectName().toStdString() << "=" << c.text;
    EXPECT_EQ(d->hintControl.data(), static_cast<QWidget *>(c.field));
    // The good value goes back in, so each row is refused for a single wrong field.
    c.field->setText(keep);
  }
  EXPECT_FALSE(w->model().SkinModified) << "a refused OK changes nothing";
  EXPECT_EQ(okHint(d), L("BH.NoContID"));
  // "WndAbout" chosen by hand under the main window is refused.
  pick(d->cbIDPanel, QStringLiteral("WndAbout"));
  EXPECT_EQ(d->hintTitle, L("BH.WrongParam"));
  EXPECT_EQ(d->hintText, L("BH.WndAbout"));
  EXPECT_EQ(d->cbIDPanel->currentIndex(), -1);
  pick(d->cbIDPanel, QStringLiteral("CtlPanel"));
  d->seSplitX->setText(QStringLiteral("0"));  // a split of 0 is fine
  EXPECT_TRUE(d->btOkClick());
  EXPECT_FALSE(d->isVisible());
  // A reference into the model's table, so the checks after the later edit see the new values
  // without fetching the slot again.
  const st_CTLDEF &c = w->model().ControlTables.CtlDefs[0];
  EXPECT_EQ(c.ID, QStringLiteral("CtlPanel"));
  EXPECT_EQ(c.Width, 120);
  EXPECT_EQ(c.SplitX, 0);
  EXPECT_EQ(c.SplitY, 20);
  QTreeWidgetItem *n = w->nodeFor({KindCtlDef, 0});
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->parent(), w->root(3));
  // The node's text is the translated word for a container followed by its id.
  EXPECT_EQ(n->text(0), L("Main.List.Container") + QStringLiteral(" CtlPanel"));
  EXPECT_TRUE(w->model().SkinModified);

  // Editing keeps the id; the size changes.
  select(n);
  open(d, 1);
  // In mode 1 the id is locked. Its box still shows the stored value.
  EXPECT_FALSE(d->cbIDPanel->isEnabled());
  EXPECT_EQ(d->cbIDPanel->currentText(), QStringLiteral("CtlPanel"));
  EXPECT_EQ(d->seSplitX->text(), QStringLiteral("0"));
  d->seWidth->setText(QStringLiteral("300"));
  EXPECT_TRUE(d->btOkClick());
  EXPECT_EQ(c.Width, 300);
  EXPECT_EQ(c.ID, QStringLiteral("CtlPanel"));
}

// The window border is cut at fixed bands whatever its split: its dialog says so, and says
// when its picture is too small for any border to be drawn.
TEST_F(PropDialogsTest, WindowBorderDialogSaysItsSplitIsUnusedAndWhenItsPictureIsTooSmall) {
  auto *d = w->FormPropMainPanel;
  const struct {
    const char *id, *area;
    bool note, small;
  } cases[] = {{"WndBorder", "bg", true, false},     // 120 x 40
               {"WndBorder", "seek", true, true},    // 60 x 21
               {"CtlPanel", "seek", false, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.area);
    select(w->root(3));
    open(d, 0);
    pick(d->bg.file, QStringLiteral("CP"));
    pick(d->bg.area, QLatin1String(c.area));
    pick(d->cbIDPanel, QLatin1String(c.id));
    // isVisibleTo() asks whether the label would show inside the dialog, whatever the state of the
    // dialog's own window.
    EXPECT_EQ(d->lbBorderNote->isVisibleTo(d), c.note);
    if (c.note) EXPECT_TRUE(d->lbBorderNote->text().startsWith(L("PropMainPanel.BorderBands")));
    // The warning is part of the same label's text. A height of 40 is enough and 21 is not, and
    // the third row shows that the same small area brings no warning for a container other than
    // the border.
    EXPECT_EQ(d->lbBorderNote->text().contains(L("PropMainPanel.BorderSmall")), c.small);
    // Closed without an OK, so no container is added and the next case starts from the same model.
    d->reject();
  }
}

TEST_F(PropDialogsTest, ContainerUnderTheAboutRootIsWndAboutAndTheTableHoldsFive) {
  auto *d = w->FormPropMainPanel;
  select(w->root(4));
  open(d, 0);
  // Under the about root there is only one possible id, so it is filled in and cannot be changed.
  EXPECT_FALSE(d->cbIDPanel->isEnabled());
  EXPECT_EQ(d->cbIDPanel->currentText(), QStringLiteral("WndAbout"));
  pick(d->bg.file, QStringLiteral("CP"));
  pick(d->bg.area, QStringLiteral("bg"));
  ASSERT_TRUE(d->btOkClick());
  EXPECT_EQ(w->nodeFor({KindCtlDef, 0})->parent(), w->root(4));
  // Together with "WndAbout" these four fill the table of five, and no message may appear up to
  // this point.
  for (const char *id : {"WndBorder", "Caption", "CtlPanel", "PListPanel"}) addContainer(QLatin1String(id));
  EXPECT_TRUE(messages.texts.isEmpty());
  // Adding containers has set the flag. It is cleared so that the check after the refused OK sees
  // just what that OK does to it.
  w->model().SkinModified = false;
  select(w->root(3));
  open(d, 0);
  pick(d->bg.file, QStringLiteral("CP"));
  pick(d->bg.area, QStringLiteral("bg"));
  // Every field is valid, so lack of space is the one reason left for a refusal.
  pick(d->cbIDPanel, QStringLiteral("Caption"));
  EXPECT_FALSE(d->btOkClick());
  EXPECT_TRUE(d->isVisible()) << "a full table leaves the dialog open";
  EXPECT_TRUE(w->model().SkinModified);
  ASSERT_EQ(messages.texts.size(), 1);
  // The message is put together from a general line, a line for the kind of element and the limit.
  EXPECT_EQ(messages.texts[0], L("Error.NoSpace") + QStringLiteral("\n") + L("Error.NoSpace.MaxCont") +
                                   QStringLiteral(" 5"));
  d->hide();
}

TEST_F(PropDialogsTest, ButtonSizeFollowsItsAreaAndTheLatchingWidth) {
  const SlotRef c = addContainer(QStringLiteral("CtlPanel"));
  auto *d = w->FormPropGfxBtn;
  select(w->nodeFor(c));
  open(d, 0);
  EXPECT_EQ(d->windowTitle(), L("PropGfxBtn.0"));
  EXPECT_EQ(d->seWidth->text(), QStringLiteral("0"));
  EXPECT_EQ(d->cbLink->currentIndex(), -1);
  // The container of the selected node is proposed as the parent.
  EXPECT_EQ(d->cbIDParent->currentText(), QStringLiteral("CtlPanel"));
  // A latching command before any area gives -1 ((0 - 1) halved, rounded down), which passes.
  pick(d->cbLink, L("Command.4"));
  EXPECT_EQ(d->seWidth->text(), QStringLiteral("-1"));
  EXPECT_EQ(d->lbType->text(), L("PropGfxBtn.Fixed"));
  struct Case {
    const char *area;
    int link;
    const char *width, *height;
  };
  // Heights are the same in each row: three pictures with two one-pixel gaps, (62 - 2) / 3 = 20.
  // The width depends on the command: for 41 pixels, command 3 keeps 41 and the latching command 4
  // gives (41 - 1) / 2 = 20.
  const Case cases[] = {
      {"btn", 3, "40", "20"},   // plain: the whole width, (62 - 2) / 3
      {"btn", 4, "19", "20"},   // latching: (40 - 1) halved, rounded down
      {"wide", 4, "20", "20"},  // 41 wide
      {"wide", 3, "41", "20"},
  };
  for (const Case &k : cases) {
    pick(d->pic.file, QStringLiteral("CP"));
    pick(d->pic.area, QLatin1String(k.area));
    // The index follows from the first letter: 'b' is "btn" in slot 1, anything else "wide" in
    // slot 2. Choosing an area sets its full width even if a latching command from the row before
    // is still selected; choosing the command then applies the halving.
    EXPECT_EQ(d->seWidth->text(), QString::number(kAreas[k.area[0] == 'b' ? 1 : 2].w)) << k.area;
    pick(d->cbLink, L(QStringLiteral("Command.%1").arg(k.link).toLatin1().constData()));
    EXPECT_EQ(d->seWidth->text(), QLatin1String(k.width)) << k.area << " " << k.link;
    EXPECT_EQ(d->seHeight->text(), QLatin1String(k.height)) << k.area << " " << k.link;
  }
  // This label shows the width of the chosen area and not that of the button, so halving does not
  // affect it.
  EXPECT_EQ(d->lbImWidth->text(), QStringLiteral("41"));
  // An area one pixel high gives height 0, which OK refuses.
  pick(d->pic.area, QStringLiteral("flat"));
  EXPECT_EQ(d->seHeight->text(), QStringLiteral("0"));
  EXPECT_EQ(okHint(d), L("BH.NoHeight"));
  pick(d->pic.area, QStringLiteral("btn"));
  d->seWidth->setText(QStringLiteral("0"));
  EXPECT_EQ(okHint(d), L("BH.NoWidth"));
  d->seWidth->setText(QStringLiteral("-7"));  // negative widths are kept
  // A typed parent that names nothing is refused; the model stays as it was.
  d->cbIDParent->setEditText(QStringLiteral("Nowhere"));
  EXPECT_EQ(okHint(d), L("BH.NoParent"));
  // Slot 0 still being free shows that none of the refused attempts above has stored a button.
  EXPECT_FALSE(w->model().ControlTables.GfxBtns[0].Used);
  d->cbIDParent->setEditText(QStringLiteral("CtlPanel"));
  // The dialog stays open: two OKs add two buttons, each with its node.
  ASSERT_TRUE(d->btOkClick());
  ASSERT_TRUE(d->btOkClick());
  EXPECT_TRUE(d->isVisible());
  d->hide();
  const auto &t = w->model().ControlTables.GfxBtns;
  for (int i : {0, 1}) {
    EXPECT_TRUE(t[std::size_t(i)].Used);
    EXPECT_EQ(t[std::size_t(i)].Width, -7);
    EXPECT_EQ(t[std::size_t(i)].Height, 20);
    EXPECT_EQ(t[std::size_t(i)].Link, 3);
    // The parent is stored as a slot reference found from the typed name, not as text.
    EXPECT_EQ(t[std::size_t(i)].Parent, c);
    QTreeWidgetItem *n = w->nodeFor({KindGfxBtn, i});
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->parent(), w->nodeFor(c));
    // A button has no id of its own, so its node is named after its command.
    EXPECT_EQ(n->text(0), L("Main.List.Button") + QLatin1Char(' ') + L("Command.3"));
  }
}

TEST_F(PropDialogsTest, ButtonTableHoldsFiftyAndAParentChangeMovesPreviewAndNode) {
  const SlotRef c = addContainer(QStringLiteral("CtlPanel"));
  const SlotRef p = addPanel(c, QStringLiteral("P1"));
  auto *d = w->FormPropGfxBtn;
  select(w->nodeFor(p));
  open(d, 0);
  // The selected node is a panel this time, and buttons accept a panel as their parent.
  EXPECT_EQ(d->cbIDParent->currentText(), QStringLiteral("P1"));
  pick(d->pic.file, QStringLiteral("CP"));
  pick(d->pic.area, QStringLiteral("btn"));
  pick(d->cbLink, L("Command.8"));
  // The dialog stays open after each added button, so clicking OK again adds the next one with the
  // same settings until the table is full.
  for (int i = 0; i < kMaxGfxBtns; ++i) ASSERT_TRUE(d->btOkClick()) << i;
  w->model().SkinModified = false;
  EXPECT_FALSE(d->btOkClick());
  EXPECT_TRUE(w->model().SkinModified);
  ASSERT_EQ(messages.texts.size(), 1);
  // The limit is written out as 50, so a change of kMaxGfxBtns alone makes this check fail.
  EXPECT_EQ(messages.texts[0], L("Error.NoSpace") + QStringLiteral("\n") + L("Error.NoSpace.MaxBtn") +
                                   QStringLiteral(" 50"));
  d->hide();
  // The preview is rebuilt from the tables before its controls are looked up.
  w->rebuildPreview();
  OptiControl *b0 = w->previewBuilder().control({KindGfxBtn, 0});
  ASSERT_NE(b0, nullptr);
  EXPECT_EQ(b0->parentWidget(), w->previewBuilder().control(p)) << "a button under a panel sits on the panel";
  // Mode 1: the parent becomes the container; the node and the preview button follow.
  select(w->nodeFor({KindGfxBtn, 0}));
  open(d, 1);
  EXPECT_EQ(d->windowTitle(), L("PropGfxBtn.1"));
  // Editing shows the stored width. Command 8 does not halve it, so it is the full 40 of "btn".
  EXPECT_EQ(d->seWidth->text(), QStringLiteral("40"));
  d->cbIDParent->setEditText(QStringLiteral("CtlPanel"));
  ASSERT_TRUE(d->btOkClick());
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(w->model().ControlTables.GfxBtns[0].Parent, c);
  EXPECT_EQ(w->nodeFor({KindGfxBtn, 0})->parent(), w->nodeFor(c));
  w->rebuildPreview();
  // The control is looked up again after the rebuild instead of reusing b0, which need not survive
  // it. It now sits directly on the container's host widget.
  EXPECT_EQ(w->previewBuilder().control({KindGfxBtn, 0})->parentWidget(), w->previewBuilder().hostOf(QStringLiteral("CtlPanel")));
  // Deleting the panel frees it and the 49 buttons still under it (after a Yes); the moved one stays.
  select(w->nodeFor(p));
  // The panel still holds buttons, so the deletion asks first, and the default answer would leave
  // everything in place.
  messages.yes = true;
  w->tvDelClick();
  EXPECT_FALSE(w->model().ControlTables.Panels[std::size_t(p.index)].Used);
  EXPECT_TRUE(w->model().ControlTables.GfxBtns[0].Used);
  // Starts at 1 because button 0 was moved to the container and must outlive the panel.
  for (int i = 1; i < kMaxGfxBtns; ++i) EXPECT_FALSE(w->model().ControlTables.GfxBtns[std::size_t(i)].Used) << i;
  w->rebuildPreview();
  EXPECT_NE(w->previewBuilder().control({KindGfxBtn, 0}), nullptr);
  EXPECT_EQ(w->previewBuilder().control({KindGfxBtn, 1}), nullptr);
}

TEST_F(PropDialogsTest, PanelTakesItsAreaSizeOffersOnlyContainersAndWarnsOfARepeatedName) {
  const SlotRef c = addContainer(QStringLiteral("CtlPanel"));
  addPanel(c, QStringLiteral("P1"));
  auto *d = w->FormPropPanel;
  select(w->nodeFor(c));
  open(d, 0);
  // The model holds a container and a panel at this point, so a count of 1 means that just the
  // container is listed.
  EXPECT_EQ(d->cbIDParent->count(), 1) << "panels are not offered as a panel's parent";
  // The position is typed before the area is chosen, to show that the choice fills in the size but
  // leaves the position alone.
  d->sePosX->setText(QStringLiteral("7"));
  pick(d->bg.file, QStringLiteral("CP"));
  pick(d->bg.area, QStringLiteral("panel"));
  EXPECT_EQ(d->seWidth->text(), QStringLiteral("120"));
  EXPECT_EQ(d->seHeight->text(), QStringLiteral("30"));
  EXPECT_EQ(d->sePosX->text(), QStringLiteral("7"));
  EXPECT_EQ(d->EditIDPanel->text(), QStringLiteral("P1")) << "the name field keeps its text when adding";
  d->EditIDPanel->clear();
  EXPECT_EQ(okHint(d), L("BH.NoPanelID"));
  d->EditIDPanel->setText(QStringLiteral("P1"));
  d->sePosY->setText(QStringLiteral("abc"));
  EXPECT_EQ(okHint(d), L("BH.BadNumber"));
  d->sePosY->setText(QStringLiteral("-3"));
  ASSERT_TRUE(d->btOkClick());
  // A repeated name brings a warning but does not stop the OK: the second "P1" is stored in slot
  // 1.
  ASSERT_EQ(messages.texts.size(), 1);
  EXPECT_EQ(messages.texts[0], L("PropPanel.SameID"));
  const st_Panel &r = w->model().ControlTables.Panels[1];
  EXPECT_EQ(r.PosX, 7);
  EXPECT_EQ(r.PosY, -3);
  EXPECT_EQ(r.Parent, c);
  EXPECT_EQ(w->nodeFor({KindPanel, 1})->text(0), L("Main.List.Panel") + QStringLiteral(" P1"));
  // Renamed in mode 1: the node follows, the name no longer clashes.
  select(w->nodeFor({KindPanel, 1}));
  open(d, 1);
  EXPECT_EQ(d->EditIDPanel->text(), QStringLiteral("P1"));
  d->EditIDPanel->setText(QStringLiteral("P2"));
  ASSERT_TRUE(d->btOkClick());
  // The count is still 1 from the earlier warning, so the rename raised no new message.
  EXPECT_EQ(messages.texts.size(), 1);
  EXPECT_EQ(w->nodeFor({KindPanel, 1})->text(0), L("Main.List.Panel") + QStringLiteral(" P2"));
  EXPECT_EQ(w->model().FindParent(QStringLiteral("P2")), (SlotRef{KindPanel, 1}));
  // Slots 0 and 1 are taken, so counting from 2 fills the table. With a limit of 5 these are Q2,
  // Q3 and Q4.
  for (int i = 2; i < kMaxPanels; ++i) addPanel(c, QStringLiteral("Q%1").arg(i));
  select(w->nodeFor(c));
  open(d, 0);
  pick(d->bg.file, QStringLiteral("CP"));
  pick(d->bg.area, QStringLiteral("panel"));
  d->EditIDPanel->setText(QStringLiteral("Z"));
  EXPECT_FALSE(d->btOkClick());
  // The earlier warning about the name is still in the list, so the newest entry is read.
  EXPECT_EQ(messages.texts.last(), L("Error.NoSpace") + QStringLiteral("\n") + L("Error.NoSpace.MaxPanel") +
                                       QStringLiteral(" 5"));
  d->hide();
}

TEST_F(PropDialogsTest, SeekBarDefaultsPreviewLayoutLinkByIndexAndOneSlot) {
  const SlotRef c = addContainer(QStringLiteral("CtlPanel"));
  addPanel(c, QStringLiteral("P1"));
  auto *d = w->FormPropSeeker;
  select(w->nodeFor(c));
  // Sized before it opens, so the preview area is wide enough for the bar placed 200 pixels from
  // its right edge below.
  d->resize(900, 600);
  open(d, 0);
  EXPECT_EQ(d->seLeft->text(), QStringLiteral("10"));
  EXPECT_EQ(d->seTop->text(), QStringLiteral("10"));
  EXPECT_EQ(d->seWidth->text(), QStringLiteral("-10"));
  EXPECT_EQ(d->seHeight->text(), QStringLiteral("21"));
  EXPECT_EQ(d->seSplitX->text(), QStringLiteral("12"));
  EXPECT_EQ(d->seSplitY->text(), QStringLiteral("6"));
  EXPECT_EQ(d->cbLink->currentIndex(), 9);
  EXPECT_FALSE(d->cbLink->isEnabled());
  const int W = d->pnPrew->width(), H = d->pnPrew->height();
  // A width of -10 means that the bar ends 10 pixels before the right edge. With left 10 and a
  // preview 500 wide, it is 500 - 20 = 480 pixels long. Vertically it is centred.
  EXPECT_EQ(d->Preview->geometry(), QRect(10, (H - 21) / 2, W - 20, 21));
  d->seLeft->setText(QStringLiteral("-200"));
  // A negative left counts from the right edge. At W = 500 the bar starts at 300 and ends at 490,
  // 190 pixels long, since the width of -10 still fixes its right end.
  EXPECT_EQ(d->Preview->geometry(), QRect(W - 200, (H - 21) / 2, 190, 21));
  d->seTop->setText(QStringLiteral("77"));  // the top does not place the preview
  EXPECT_EQ(d->Preview->y(), (H - 21) / 2);
  d->seSplitX->setText(QStringLiteral("-"));  // not a number yet: kept
  // A lone minus sign is a normal state while a negative number is being typed, so the preview
  // keeps its last valid split.
  EXPECT_EQ(d->Preview->SplitX, 12);
  d->seSplitX->setText(QStringLiteral("14"));
  EXPECT_EQ(d->Preview->SplitX, 14);

  // The checks run slot by slot.
  const char *const order[] = {"BH.NoBgIDFile",     "BH.NoBgIdArea",     "BH.NoBgFillIDFile", "BH.NoBgFillIDArea",
                               "BH.NoThumbIDFile",  "BH.NoThumbIDArea",  "BH.NoHiTickIDFile", "BH.NoHiTickIDArea",
                               "BH.NoLoTickIDFile", "BH.NoLoTickIDArea"};
  const char *const areas[] = {"seek", "fill", "thumb", "flat", "flat"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(okHint(d), L(order[2 * i])) << i;
    pick(d->pics[std::size_t(i)].file, QStringLiteral("CP"));
    EXPECT_EQ(okHint(d), L(order[2 * i + 1])) << i;
    pick(d->pics[std::size_t(i)].area, QLatin1String(areas[i]));
  }
  EXPECT_EQ(d->pics[0].size->text(), QStringLiteral("60 x 21"));
  EXPECT_EQ(d->Preview->BgPicture.size(), QSize(60, 21));
  // Only containers: a panel's name is refused.
  d->cbIDParent->setEditText(QStringLiteral("P1"));
  // Every picture is chosen by now, so the parent is the next check to answer. "P1" exists, but it
  // is a panel.
  EXPECT_EQ(okHint(d), L("BH.NoContainer"));
  EXPECT_FALSE(w->model().SkinModified && w->model().ControlTables.Seekers[0].Used);
  d->cbIDParent->setEditText(QStringLiteral("CtlPanel"));
  pick(d->cbFontName, QStringLiteral("F1"));
  ASSERT_TRUE(d->btOkClick());
  // Held as a reference so that the last check of the test sees the link written by the later
  // edit.
  const st_Seeker &r = w->model().ControlTables.Seekers[0];
  EXPECT_EQ(r.Link, 9);
  EXPECT_EQ(r.PosX, -200);
  EXPECT_EQ(r.SplitX, 14);
  EXPECT_EQ(r.FontID, QStringLiteral("F1"));
  EXPECT_EQ(r.HiTickAreaID, QStringLiteral("flat"));
  EXPECT_EQ(w->nodeFor({KindSeeker, 0})->text(0), L("Main.List.Timeline"));
  // A second seek bar does not fit.
  select(w->nodeFor(c));
  open(d, 0);
  // All five pictures are chosen again, so the refusal below can come only from the single slot
  // being taken.
  for (int i = 0; i < 5; ++i) {
    pick(d->pics[std::size_t(i)].file, QStringLiteral("CP"));
    pick(d->pics[std::size_t(i)].area, QLatin1String(areas[i]));
  }
  EXPECT_FALSE(d->btOkClick());
  EXPECT_EQ(messages.texts.last(), L("Error.NoSpace") + QStringLiteral("\n") + L("Error.NoSpace.MaxSeeker") +
                                       QStringLiteral(" 1"));
  d->hide();
  // A seek bar whose package named an unknown link is edited back to the seek command.
  w->model().ControlTables.Seekers[0].Link = -1;
  w->model().ControlTables.Seekers[0].UnknownLink = QStringLiteral("Player.Nothing");
  select(w->nodeFor({KindSeeker, 0}));
  open(d, 1);
  // The stored link is -1, yet the dialog shows the fixed seek command. OK then writes that index
  // back.
  EXPECT_EQ(d->cbLink->currentIndex(), 9);
  EXPECT_EQ(d->pics[4].area->currentText(), QStringLiteral("flat"));
  ASSERT_TRUE(d->btOkClick());
  EXPECT_EQ(r.Link, 9);
}

TEST_F(PropDialogsTest, SliderIsCentredAndLinksTheVolumeByIndex) {
  const SlotRef c = addContainer(QStringLiteral("CtlPanel"));
  auto *d = w->FormPropSlider;
  select(w->nodeFor(c));
  d->resize(700, 500);
  open(d, 0);
  EXPECT_EQ(d->cbLink->currentIndex(), 11);
  EXPECT_EQ(d->seWidth->text(), QStringLiteral("70"));
  EXPECT_EQ(d->seHeight->text(), QStringLiteral("10"));
  EXPECT_EQ(d->seSplitX->text(), QStringLiteral("5"));
  const int W = d->pnPrew->width(), H = d->pnPrew->height();
  // The slider's preview is centred in both directions at its default 70 x 10, whatever left and
  // top say.
  EXPECT_EQ(d->Preview->geometry(), QRect((W - 70) / 2, (H - 10) / 2, 70, 10));
  const char *const areas[] = {"seek", "fill", "thumb"};
  for (int i = 0; i < 3; ++i) {
    pick(d->pics[std::size_t(i)].file, QStringLiteral("CP"));
    pick(d->pics[std::size_t(i)].area, QLatin1String(areas[i]));
  }
  // Negative values for the left and the width are stored as typed, just like for the seek bar.
  d->seLeft->setText(QStringLiteral("-5"));
  d->seWidth->setText(QStringLiteral("-20"));
  ASSERT_TRUE(d->btOkClick());
  const st_Slider &r = w->model().ControlTables.Sliders[0];
  EXPECT_EQ(r.Link, 11);
  EXPECT_EQ(r.PosX, -5);
  EXPECT_EQ(r.Width, -20);
  EXPECT_EQ(r.ThumbAreaID, QStringLiteral("thumb"));
  // A slider's node carries its command's name, whereas the seek bar's node shows just the word
  // for its kind.
  EXPECT_EQ(w->nodeFor({KindSlider, 0})->text(0), L("Main.List.Slider") + QLatin1Char(' ') + L("Command.11"));
  select(w->nodeFor({KindSlider, 0}));
  open(d, 1);
  EXPECT_EQ(d->seWidth->text(), QStringLiteral("-20"));
  EXPECT_EQ(d->pics[2].area->currentText(), QStringLiteral("thumb"));
  d->hide();
}

TEST_F(PropDialogsTest, TextFontKindsSizesAndTheirChecks) {
  const SlotRef c = addContainer(QStringLiteral("CtlPanel"));
  const SlotRef p = addPanel(c, QStringLiteral("P1"));
  auto *d = w->FormPropText;
  select(w->nodeFor(p));
  open(d, 0);
  EXPECT_EQ(d->seWidth->text(), QStringLiteral("200"));
  EXPECT_EQ(d->seHeight->text(), QStringLiteral("16"));
  // A line break in the tooltip shows that it holds more than one line of help for the text field.
  EXPECT_TRUE(d->EditText->toolTip().contains(QLatin1Char('\n')));
  EXPECT_EQ(okHint(d), L("BH.NoText"));
  d->EditText->setText(QStringLiteral("{TIME}"));
  // The text is checked before the kind of font, and with neither kind selected the hint points at
  // the whole group.
  EXPECT_EQ(okHint(d), L("BH.NoFontType"));
  EXPECT_EQ(d->hintControl.data(), static_cast<QWidget *>(d->rgFont));
  // The drawn font: 11-pixel glyphs set the height.
  d->rgFont0->click();
  EXPECT_FALSE(d->pnSys->isVisibleTo(d));
  EXPECT_EQ(okHint(d), L("BH.NoFontName"));
  pick(d->cbFontName, QStringLiteral("F1"));
  // The area "font" is 12 high and its last row holds the markers, so 11 is left for the glyphs.
  // This replaces the default height of 16.
  EXPECT_EQ(d->seHeight->text(), QStringLiteral("11"));
  EXPECT_EQ(d->lbFontHeight->text(), L("PropText.FontHeight") + QStringLiteral(" 11"));
  EXPECT_NE(d->Preview->BitmapFont, nullptr);
  // The system font shows the background rows; its checks follow.
  d->rgFont1->click();
  EXPECT_TRUE(d->pnSys->isVisibleTo(d));
  EXPECT_EQ(d->lbFontHeight->text(), L("PropText.FontSize")) << "the size field has no label";
  EXPECT_EQ(d->Preview->BitmapFont, nullptr);
  // Switching the kind of font may leave no name selected. One is chosen here, so the refusals
  // below are about the other fields.
  if (d->cbFontName->currentIndex() < 0) d->cbFontName->setCurrentIndex(0);
  d->edtFontSz->clear();
  // Each field's refusal names its own range, not every range of the editor.
  d->edtFontSz->setText(QStringLiteral("300"));
  // An empty size passes and is replaced by a default later, but a number outside the range is
  // refused.
  EXPECT_EQ(okHint(d), L("BH.BadFontSize"));
  EXPECT_EQ(d->hintControl.data(), static_cast<QWidget *>(d->edtFontSz));
  d->edtFontSz->clear();
  d->edtTopDelta->setText(QStringLiteral("-"));
  EXPECT_EQ(okHint(d), L("BH.BadTopDelta"));
  EXPECT_FALSE(L("BH.BadNumber").contains(QStringLiteral("font")));
  EXPECT_EQ(d->hintControl.data(), static_cast<QWidget *>(d->edtTopDelta));
  d->edtTopDelta->setText(QStringLiteral("2"));
  EXPECT_EQ(okHint(d), L("BH.NoBgIDFile"));
  pick(d->bg.file, QStringLiteral("CP"));
  EXPECT_EQ(okHint(d), L("BH.NoBgIdArea"));
  pick(d->bg.area, QStringLiteral("bg"));
  // Choosing the area hands its picture to the preview at once, before any OK.
  EXPECT_EQ(d->Preview->Picture.size(), QSize(120, 40));
  d->seSplitY->clear();
  EXPECT_EQ(okHint(d), L("BH.NoSplitY"));
  d->seSplitY->setText(QStringLiteral("3"));
  // None of the refused attempts above may have left anything in the table.
  EXPECT_FALSE(w->model().ControlTables.Texts[0].Used);
  ASSERT_TRUE(d->btOkClick());
  // A reference, so the checks after the later edit read the changed slot directly.
  const st_InfText &t = w->model().ControlTables.Texts[0];
  EXPECT_EQ(t.FontSize, 9) << "an empty size is stored as 9";
  EXPECT_EQ(t.TopDelta, 2);
  EXPECT_EQ(t.BgAreaID, QStringLiteral("bg"));
  EXPECT_EQ(t.Parent, p);
  EXPECT_EQ(t.Text, QStringLiteral("{TIME}"));
  EXPECT_EQ(w->nodeFor({KindText, 0})->parent(), w->nodeFor(p));
  w->rebuildPreview();
  EXPECT_EQ(w->previewBuilder().control({KindText, 0})->parentWidget(), w->previewBuilder().control(p));
  // It opens again with the system item; switched to the drawn font it keeps no background,
  // so it opens with the drawn item afterwards.
  select(w->nodeFor({KindText, 0}));
  open(d, 1);
  EXPECT_TRUE(d->rgFont1->isChecked());
  EXPECT_EQ(d->bg.area->currentText(), QStringLiteral("bg"));
  // Only the kind and the name of the font are changed here; the background chosen before must be
  // dropped by the OK itself.
  d->rgFont0->click();
  pick(d->cbFontName, QStringLiteral("F1"));
  ASSERT_TRUE(d->btOkClick());
  EXPECT_TRUE(t.BgAreaID.isEmpty());
  EXPECT_EQ(t.FontID, QStringLiteral("F1"));
  // The same node is still selected, so the dialog opens on the text that was just changed.
  open(d, 1);
  EXPECT_TRUE(d->rgFont0->isChecked());
  EXPECT_EQ(d->cbFontName->currentText(), QStringLiteral("F1"));
  EXPECT_EQ(d->lbFontHeight->text(), L("PropText.FontHeight") + QStringLiteral(" 11"));
  d->hide();
}

// Deleting what others use asks first and names them; No keeps everything.
TEST_F(PropDialogsTest, DeletingAUsedPictureAsksAndNamesWhatGoesWithIt) {
  QTreeWidgetItem *picture = w->nodeFor({KindImage, 0});
  const SlotRef c = addContainer(QStringLiteral("CtlPanel"));
  // Adding the container has marked the skin as modified. Clearing the flag lets the loop show
  // that answering No leaves it clear.
  w->model().SkinModified = false;
  struct Case {
    const char *what;
    QTreeWidgetItem *node;
    QStringList named;  // must be in the question
    bool asks;
  };
  // The area slots follow kAreas: 0 is "bg", used by the container, 8 is "font", used by the font,
  // and 3 is "flat", which nothing uses. The last row is the only one that really deletes
  // something, so it does not disturb the others.
  const Case cases[] = {
      {"picture: its areas, the font and the container",
       picture,
       {w->elementText({KindArea, 0}), w->elementText({KindFont, 0}), w->elementText(c)},
       true},
      {"area used by the container", w->nodeFor({KindArea, 0}), {w->elementText(c)}, true},
      {"area used by the font", w->nodeFor({KindArea, 8}), {w->elementText({KindFont, 0})}, true},
      {"area nobody uses", w->nodeFor({KindArea, 3}), {}, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_NE(k.node, nullptr);
    messages.texts.clear();
    messages.yes = false;
    // The slot is worked out before the click, because a deletion without a question removes the
    // node.
    const SlotRef s = TFormMain::slotOfNode(k.node);
    select(k.node);
    w->tvDelClick();
    if (!k.asks) {
      EXPECT_TRUE(messages.texts.isEmpty());
      EXPECT_FALSE(w->model().isUsed(s));
      continue;
    }
    ASSERT_EQ(messages.texts.size(), 1);
    // The question starts with the text of the element being deleted, put into the translated
    // sentence.
    EXPECT_TRUE(messages.texts[0].startsWith(L("Main.DeleteUsed").arg(w->elementText(s)))) << messages.texts[0].toStdString();
    for (const QString &n : k.named) EXPECT_TRUE(messages.texts[0].contains(n)) << n.toStdString();
    // Answered No: nothing goes.
    EXPECT_TRUE(w->model().isUsed(s));
    EXPECT_TRUE(w->model().isUsed(c));
    EXPECT_FALSE(w->model().SkinModified);
  }
  // startsWith() is true for an empty string, so a missing translation would make the comparison
  // in the loop meaningless.
  EXPECT_FALSE(L("Main.DeleteUsed").isEmpty());
}

TEST_F(PropDialogsTest, DeletingAPictureTakesItsAreasAndEveryDeletionMarksTheSkin) {
  QTreeWidgetItem *picture = w->nodeFor({KindImage, 0});
  // Each area's node hangs below its picture's node, so the child count equals the size of the
  // table.
  ASSERT_EQ(picture->childCount(), int(std::size(kAreas)));
  w->model().SkinModified = false;
  // "flat" is used by nothing, so it goes without a question even though messages.yes is still
  // false.
  select(w->nodeFor({KindArea, 3}));
  w->tvDelClick();
  EXPECT_FALSE(w->model().Areas[3].Used);
  EXPECT_TRUE(w->model().SkinModified);
  select(picture);
  // The font still takes its glyphs from this picture, so the deletion asks and needs a Yes.
  messages.yes = true;
  w->tvDelClick();
  EXPECT_FALSE(w->model().Images[0].Used);
  // Slot 3 was already free from the first deletion; the other areas must go together with their
  // picture.
  for (int i = 0; i < int(std::size(kAreas)); ++i) EXPECT_FALSE(w->model().Areas[std::size_t(i)].Used) << i;
  EXPECT_EQ(w->root(1)->childCount(), 0);
  // Roots are never deleted.
  select(w->root(1));
  // The click on a root is ignored, and the pictures root is still there afterwards.
  w->tvDelClick();
  EXPECT_NE(w->root(1), nullptr);
}

}  // namespace
