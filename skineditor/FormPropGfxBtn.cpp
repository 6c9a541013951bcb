/*
 * Fills the dialog for one skin button and writes its record. FormShow sets the fields, to zeros
 * when Tag is 0 and from the selected button when Tag is 1. After that, picking an area runs
 * cbIDAreaChange and picking a command runs cbLinkChange, and both write size fields. They share
 * ImageWidth, the width of the whole state picture, so it has to be current before a command is
 * picked. A command is held as its row in cbLink, and the same number indexes commandTable(), so
 * the two must keep one order.
 */
#include "skineditor/FormPropGfxBtn.h"

#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <cmath>

#include "skineditor/Lng.h"

namespace qx::skineditor {

// The submenus and their entries are built without captions. UpdateLang supplies them and walks
// linkMenu to do so, which is why it has to be the last call here.
TFormPropGfxBtn::TFormPropGfxBtn(SkinModel &model, const TLng &lng, DialogHost &host, QWidget *parent)
    : PropDialogBase(model, lng, host, parent) {
  setObjectName(QStringLiteral("FormPropGfxBtn"));
  setMinimumSize(600, 325);
  makePicker(pic, QStringLiteral("cbIDFile"), QStringLiteral("cbIDArea"), QStringLiteral("imBG"), QString(),
             QStringLiteral("btChangeArea"));
  pic.changed = [this] { cbIDAreaChange(); };
  lbInputImage = label(QStringLiteral("lbInputImage"));
  lbIDImage = label(QStringLiteral("lbIDImage"));
  lbIDArea = label(QStringLiteral("lbIDArea"));
  lbSizeImage = label(QStringLiteral("lbSizeImage"));
  lbImWidth = label(QStringLiteral("lbImWidth"));
  lbImHeight = label(QStringLiteral("lbImHeight"));
  lbLink = label(QStringLiteral("lbLink"));
  cbLink = new QComboBox(this);
  cbLink->setObjectName(QStringLiteral("cbLink"));
  btSelLink = new QPushButton(QStringLiteral(">"), this);
  btSelLink->setObjectName(QStringLiteral("btSelLink"));
  // In a dialog a focused push button otherwise takes the Enter key, and Enter would then open the
  // menu.
  btSelLink->setAutoDefault(false);
  btSelLink->setMaximumWidth(30);
  lbTypeName = label(QStringLiteral("lbTypeName"));
  lbType = label(QStringLiteral("lbType"));
  lbLocation = label(QStringLiteral("lbLocation"));
  cbIDParent = new QComboBox(this);
  cbIDParent->setObjectName(QStringLiteral("cbIDParent"));
  cbIDParent->setEditable(true);
  lbPos = label(QStringLiteral("lbPos"));
  lbLeft = label(QStringLiteral("lbLeft"));
  sePosX = numField(QStringLiteral("sePosX"));
  lbTop = label(QStringLiteral("lbTop"));
  sePosY = numField(QStringLiteral("sePosY"));
  lbSizeBtn = label(QStringLiteral("lbSizeBtn"));
  lbWidth = label(QStringLiteral("lbWidth"));
  seWidth = numField(QStringLiteral("seWidth"));
  lbHeight = label(QStringLiteral("lbHeight"));
  seHeight = numField(QStringLiteral("seHeight"));

  auto *g = new QGridLayout(this);
  g->addWidget(lbInputImage, 0, 0, 1, 2);
  g->addWidget(lbIDImage, 1, 0);
  g->addWidget(pic.file, 1, 1);
  g->addWidget(lbIDArea, 2, 0);
  g->addWidget(pic.area, 2, 1);
  g->addWidget(pic.change, 3, 1);
  g->addWidget(lbSizeImage, 4, 0);
  auto *sz = new QHBoxLayout;
  sz->addWidget(lbImWidth);
  sz->addWidget(new QLabel(QStringLiteral("x"), this));
  sz->addWidget(lbImHeight);
  sz->addStretch();
  g->addLayout(sz, 4, 1);
  g->addWidget(pic.box, 0, 2, 5, 3);
  g->addWidget(lbLink, 5, 0);
  g->addWidget(cbLink, 5, 1, 1, 2);
  g->addWidget(btSelLink, 5, 3);
  g->addWidget(lbTypeName, 6, 0);
  g->addWidget(lbType, 6, 1);
  g->addWidget(lbLocation, 7, 0);
  g->addWidget(cbIDParent, 7, 1);
  g->addWidget(lbPos, 8, 0, 1, 2);
  g->addWidget(lbLeft, 9, 0);
  g->addWidget(sePosX, 9, 1);
  g->addWidget(lbTop, 10, 0);
  g->addWidget(sePosY, 10, 1);
  g->addWidget(lbSizeBtn, 8, 2, 1, 2);
  g->addWidget(lbWidth, 9, 2);
  g->addWidget(seWidth, 9, 3);
  g->addWidget(lbHeight, 10, 2);
  g->addWidget(seHeight, 10, 3);
  g->addWidget(btOk, 11, 3);
  g->addWidget(btCancel, 11, 4);
  g->setColumnStretch(2, 1);
  tabOrder({pic.file, pic.area, pic.change, cbLink, btSelLink, cbIDParent, sePosX, sePosY, seWidth, seHeight,
               btOk, btCancel});

  // The command-group menu: groups 0-9, each with its commands in table order.
  linkMenu = new QMenu(this);
  linkMenu->setObjectName(QStringLiteral("LinkMenu"));
  // A submenu's position is its group number, and UpdateLang relies on this when it titles them. A
  // command with a group outside 0 to 9 gets no menu entry.
  for (int g2 = 0; g2 < 10; ++g2) {
    QMenu *sub = linkMenu->addMenu(QString());
    for (const st_CommandControl &c : commandTable()) {
      if (c.Group != g2) continue;
      QAction *a = sub->addAction(QString());
      // The command number is the key to the entry's text; UpdateLang reads it back from here to
      // look up the caption.
      a->setData(int(c.Number));
      // The caption is read when the entry is triggered, not when it is connected, so it is the
      // text of the language now shown.
      connect(a, &QAction::triggered, this, [this, a] { LinkMenuItemClick(a->text()); });
    }
  }
  connect(btSelLink, &QPushButton::clicked, this, [this] { linkMenu->popup(QCursor::pos()); });
  // The signal comes from a choice by the user, not from setCurrentIndex. FormShow can therefore
  // select the stored command without cbLinkChange replacing the stored width.
  connect(cbLink, &QComboBox::activated, this, [this] { cbLinkChange(); });
  UpdateLang();
}

void TFormPropGfxBtn::UpdateLang() {
  lbInputImage->setText(L("PropGfxBtn.InputImage"));
  lbIDImage->setText(L("Common.IDImage"));
  lbIDArea->setText(L("Common.IDArea"));
  pic.change->setText(L("PropGfxBtn.ChangeArea"));
  lbSizeImage->setText(L("PropGfxBtn.SizeImg"));
  lbLink->setText(L("PropGfxBtn.Link"));
  lbTypeName->setText(L("PropGfxBtn.Type"));
  lbLocation->setText(L("Common.Location"));
  lbPos->setText(L("Common.Position"));
  lbLeft->setText(L("Common.Left"));
  lbTop->setText(L("Common.Top"));
  lbSizeBtn->setText(L("PropGfxBtn.SizeBtn"));
  lbWidth->setText(L("Common.Width"));
  lbHeight->setText(L("Common.Height"));
  btCancel->setText(L("Common.Cancel"));
  showModeTexts("PropGfxBtn");
  // The list and the menu captions are refreshed in the same call because LinkMenuItemClick finds
  // a command by comparing the two texts.
  fillLinks(cbLink);
  const QList<QAction *> groups = linkMenu->actions();
  for (int g = 0; g < groups.size(); ++g) {
    groups[g]->setText(m_lng.get(QStringLiteral("PropGfxBtn.Menu.%1").arg(g)));
    for (QAction *a : groups[g]->menu()->actions())
      a->setText(m_lng.get(QStringLiteral("Command.%1").arg(a->data().toInt())));
  }
}

void TFormPropGfxBtn::FormShow() {
  clearPicker(pic);
  cbIDParent->clear();
  showModeTexts("PropGfxBtn");
  if (Tag == 0) {
    for (QLineEdit *e : {sePosX, sePosY, seWidth, seHeight}) setNum(e, 0);
    cbLink->setCurrentIndex(-1);
    ImageWidth = ImageHeight = 0;
    lbImWidth->clear();
    lbImHeight->clear();
    lbType->clear();
    fillPicker(pic);
    fillParents(cbIDParent, m_host.selectedSlot(), false);
  } else if (Tag == 1) {
    const SlotRef s = m_host.selectedSlot();
    // With another kind of slot selected, s.index would not be a row of GfxBtns, so nothing is
    // read. The number fields then keep what they held before.
    if (s.kind != KindGfxBtn) return;
    m_model.CurGfxBtn = s.index;
    const st_GfxBtn &b = m_model.ControlTables.GfxBtns[std::size_t(s.index)];
    pic.changed = nullptr;  // the record's own size stays
    fillPicker(pic, b.ImageID, b.AreaID);
    pic.changed = [this] { cbIDAreaChange(); };
    // No area change runs during the fill, so the picture size is taken here by hand. cbLinkChange
    // needs it if the user then picks another command.
    ImageWidth = pic.picture.width();
    ImageHeight = pic.picture.height();
    lbImWidth->setNum(ImageWidth);
    lbImHeight->setNum(ImageHeight);
    fillParents(cbIDParent, b.Parent, false);
    cbLink->setCurrentIndex(b.Link);
    showType(b.Link);
    setNum(seWidth, b.Width);
    setNum(seHeight, b.Height);
    setNum(sePosX, b.PosX);
    setNum(sePosY, b.PosY);
  }
}

// Takes the size of the chosen area as the size of the whole state picture and derives the
// button's size from it, replacing typed values. With no area chosen the slot is negative and all
// sizes stay.
void TFormPropGfxBtn::cbIDAreaChange() {
  if (pic.areaSlot < 0) return;
  const st_InputArea &a = m_model.Areas[std::size_t(pic.areaSlot)];
  ImageWidth = a.Width;
  ImageHeight = a.Height;
  lbImWidth->setNum(ImageWidth);
  lbImHeight->setNum(ImageHeight);
  // Three states one under another, one pixel apart.
  setNum(seWidth, ImageWidth);
  // The two 1 pixel gaps come off before the split into three: a height of 62 gives 60 / 3 = 20.
  // The division drops a remainder, so 64 also gives 20.
  setNum(seHeight, (ImageHeight - 2) / 3);
}

// Shows whether the command latches. The range test comes first because a stored link may lie
// outside the command table; the label is then left empty.
void TFormPropGfxBtn::showType(int link) {
  if (link < 0 || link >= kCommandCount) {
    lbType->clear();
    return;
  }
  const bool fixed = commandTable()[std::size_t(link)].Fixed == 1;
  lbType->setText(L(fixed ? "PropGfxBtn.Fixed" : "PropGfxBtn.UnFixed"));
  lbType->setStyleSheet(fixed ? QStringLiteral("color: red") : QStringLiteral("color: black"));
}

// Recomputes the width from ImageWidth rather than from the field, so switching between commands
// never halves a width twice. For a picture 41 wide a latching command gives (41 - 1) / 2 = 20 and
// any other gives 41. The height does not depend on the command.
void TFormPropGfxBtn::cbLinkChange() {
  const int link = cbLink->currentIndex();
  if (link < 0) return;
  showType(link);
  // A latching button's area holds a second column of states one pixel to the right.
  if (commandTable()[std::size_t(link)].Fixed == 1)
    setNum(seWidth, int(std::floor((ImageWidth - 1) / 2.0)));
  else
    setNum(seWidth, ImageWidth);
}

// Turns a menu entry into a row of cbLink. If two rows have the same text, the first one wins. If
// none matches, the selection is cleared and cbLinkChange returns early, leaving the type label
// and the width as they were.
void TFormPropGfxBtn::LinkMenuItemClick(const QString &caption) {
  int at = -1;
  for (int i = 0; i < cbLink->count() && at < 0; ++i)
    if (cbLink->itemText(i).compare(caption, Qt::CaseInsensitive) == 0) at = i;
  cbLink->setCurrentIndex(at);
  // Called directly because setCurrentIndex does not emit the signal that a choice in the list
  // does.
  cbLinkChange();
}

// Width and height must differ from 0, while a position of 0 is valid. The parent list is
// editable, so its text may name nothing usable; it passes only if chosenParent finds a parent for
// it.
std::vector<PropDialogBase::Check> TFormPropGfxBtn::checks() {
  return {
      {pic.file, "BH.NoFileID"},
      {pic.area, "BH.NoAreaID"},
      {cbLink, "BH.NoCmd"},
      {seWidth, "BH.NoWidth", Check::NumberNot0},
      {seHeight, "BH.NoHeight", Check::NumberNot0},
      {sePosX, "BH.NoLeft", Check::Number},
      {sePosY, "BH.NoTop", Check::Number},
      {cbIDParent, "BH.NoParent", Check::Custom, [this] { return !chosenParent(cbIDParent, false).isNull(); }},
  };
}

// Copies the fields into slot s, for a new button as well as an edited one. Nothing is tested
// here: s.index must be a valid row, and the fields must already meet checks().
void TFormPropGfxBtn::writeRecord(SlotRef s) {
  st_GfxBtn &b = m_model.ControlTables.GfxBtns[std::size_t(s.index)];
  m_model.CurGfxBtn = s.index;
  b.Used = 1;
  b.Kind = KindGfxBtn;
  b.ImageID = pic.file->currentText();
  b.AreaID = pic.area->currentText();
  b.Width = num(seWidth);
  b.Height = num(seHeight);
  b.PosX = num(sePosX);
  b.PosY = num(sePosY);
  // The row in the list is the stored link; FormShow selects the same row again from it.
  b.Link = int16_t(cbLink->currentIndex());
  b.UnknownLink.clear();
  b.Parent = chosenParent(cbIDParent, false);
}

}  // namespace qx::skineditor
