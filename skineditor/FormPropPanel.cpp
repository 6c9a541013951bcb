/*
 * Builds and runs the form for one panel record: a background area, a size, a container, a
 * position and a name, kept in the model's Panels table. FormShow resets the fields and, when Tag
 * is 1, loads the record of the host's selected slot. From there checks lists what must be filled
 * in, writeRecord copies the fields to the slot it is given, and afterApply looks at the stored
 * name. Picking an area also fills in the size, through the bg.changed callback.
 */
#include "skineditor/FormPropPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Dialogs.h"
#include "skineditor/Lng.h"

namespace qx::skineditor {

TFormPropPanel::TFormPropPanel(SkinModel &model, const TLng &lng, DialogHost &host, QWidget *parent)
    : PropDialogBase(model, lng, host, parent) {
  setObjectName(QStringLiteral("FormPropPanel"));
  setMinimumSize(550, 275);
  makePicker(bg, QStringLiteral("cbIDFile"), QStringLiteral("cbIDArea"), QStringLiteral("imBG"));
  // A newly picked area suggests its own size: a 120 by 40 area puts 120 and 40 in the fields,
  // which can still be changed. A negative areaSlot means no area and has to be caught before it
  // is used as an index.
  bg.changed = [this] {
    if (bg.areaSlot < 0) return;
    setNum(seWidth, m_model.Areas[std::size_t(bg.areaSlot)].Width);
    setNum(seHeight, m_model.Areas[std::size_t(bg.areaSlot)].Height);
  };
  lbImBg = label(QStringLiteral("lbImBg"));
  lbIDImage = label(QStringLiteral("lbIDImage"));
  lbIDArea = label(QStringLiteral("lbIDArea"));
  lbSizePanel = label(QStringLiteral("lbSizePanel"));
  lbWidth = label(QStringLiteral("lbWidth"));
  lbHeight = label(QStringLiteral("lbHeight"));
  lbLocation = label(QStringLiteral("lbLocation"));
  lbPos = label(QStringLiteral("lbPos"));
  lbPanelID = label(QStringLiteral("lbPanelID"));
  seWidth = numField(QStringLiteral("seWidth"));
  seHeight = numField(QStringLiteral("seHeight"));
  sePosX = numField(QStringLiteral("sePosX"));
  sePosY = numField(QStringLiteral("sePosY"));
  cbIDParent = new QComboBox(this);
  cbIDParent->setObjectName(QStringLiteral("cbIDParent"));
  EditIDPanel = new QLineEdit(this);
  EditIDPanel->setObjectName(QStringLiteral("EditIDPanel"));
  auto *g = new QGridLayout(this);
  g->addWidget(lbImBg, 0, 0, 1, 2);
  g->addWidget(lbIDImage, 1, 0);
  g->addWidget(bg.file, 1, 1);
  g->addWidget(lbIDArea, 2, 0);
  g->addWidget(bg.area, 2, 1);
  g->addWidget(bg.box, 0, 2, 4, 3);
  g->addWidget(lbSizePanel, 3, 0, 1, 2);
  g->addWidget(lbWidth, 4, 0);
  g->addWidget(seWidth, 4, 1);
  g->addWidget(lbHeight, 5, 0);
  g->addWidget(seHeight, 5, 1);
  g->addWidget(lbLocation, 6, 0);
  g->addWidget(cbIDParent, 6, 1);
  g->addWidget(lbPos, 7, 0, 1, 2);
  g->addWidget(new QLabel(QStringLiteral("X:"), this), 8, 0);
  g->addWidget(sePosX, 8, 1);
  g->addWidget(new QLabel(QStringLiteral("Y:"), this), 9, 0);
  g->addWidget(sePosY, 9, 1);
  g->addWidget(lbPanelID, 10, 0);
  g->addWidget(EditIDPanel, 10, 1);
  g->addWidget(btOk, 11, 3);
  g->addWidget(btCancel, 11, 4);
  g->setColumnStretch(2, 1);
  tabOrder({bg.file, bg.area, seWidth, seHeight, cbIDParent, sePosX, sePosY, EditIDPanel, btOk, btCancel});
  // Comes last, as it sets text on the labels created above.
  UpdateLang();
}

void TFormPropPanel::UpdateLang() {
  lbImBg->setText(L("PropMainPanel.ImageBG"));
  lbIDImage->setText(L("Common.IDImage"));
  lbIDArea->setText(L("Common.IDArea"));
  lbSizePanel->setText(L("PropPanel.SizePanel"));
  lbWidth->setText(L("Common.Width"));
  lbHeight->setText(L("Common.Height"));
  lbLocation->setText(L("Common.Location"));
  lbPos->setText(L("Common.Position"));
  lbPanelID->setText(L("PropPanel.PanelID"));
  btCancel->setText(L("Common.Cancel"));
  showModeTexts("PropPanel");
}

void TFormPropPanel::FormShow() {
  clearPicker(bg);
  cbIDParent->clear();
  for (QLineEdit *e : {seWidth, seHeight, sePosX, sePosY}) setNum(e, 0);
  showModeTexts("PropPanel");
  if (Tag == 0) {
    fillPicker(bg);
    fillParents(cbIDParent, m_host.selectedSlot(), true);
  } else if (Tag == 1) {
    const SlotRef s = m_host.selectedSlot();
    // A selection of another kind has no panel record to load, so the fields stay as reset above.
    if (s.kind != KindPanel) return;
    m_model.CurPanel = s.index;
    const st_Panel &p = m_model.ControlTables.Panels[std::size_t(s.index)];
    // The callback is detached while the picker is filled, so that loading the record can't put
    // the area's size in place of the panel's own. It is restored afterwards for the choices the
    // user makes.
    const auto keep = bg.changed;
    bg.changed = nullptr;
    fillPicker(bg, p.BgImageID, p.BgAreaID);
    bg.changed = keep;
    fillParents(cbIDParent, p.Parent, true);
    setNum(seWidth, p.Width);
    setNum(seHeight, p.Height);
    setNum(sePosX, p.PosX);
    setNum(sePosY, p.PosY);
    EditIDPanel->setText(p.ID);
  }
}

std::vector<PropDialogBase::Check> TFormPropPanel::checks() {
  // The parent box is tested through chosenParent rather than by its text, since writeRecord
  // stores the SlotRef that it returns. The flag must be the same here, in fillParents and in
  // writeRecord.
  return {
      {bg.file, "BH.NoFileID"},
      {bg.area, "BH.NoAreaID"},
      {seWidth, "BH.NoWidth", Check::Number},
      {seHeight, "BH.NoHeight", Check::Number},
      {sePosX, "BH.NoLeft", Check::Number},
      {sePosY, "BH.NoTop", Check::Number},
      {EditIDPanel, "BH.NoPanelID"},
      {cbIDParent, "BH.NoParent", Check::Custom, [this] { return !chosenParent(cbIDParent, true).isNull(); }},
  };
}

void TFormPropPanel::writeRecord(SlotRef s) {
  st_Panel &p = m_model.ControlTables.Panels[std::size_t(s.index)];
  m_model.CurPanel = s.index;
  // Chosen before the record changes, so a panel never becomes its own parent.
  const SlotRef parent = chosenParent(cbIDParent, true);
  p.Used = 1;
  p.Kind = KindPanel;
  p.BgImageID = bg.file->currentText();
  p.BgAreaID = bg.area->currentText();
  p.Width = num(seWidth);
  p.Height = num(seHeight);
  p.PosX = num(sePosX);
  p.PosY = num(sePosY);
  p.ID = EditIDPanel->text();
  p.Parent = parent;
}

// Needs the record written first, as it reads the name back from it. FindParent gives the slot
// that a lookup by this name ends at; if that is another slot, the user is warned. The record
// stays as written either way.
void TFormPropPanel::afterApply(SlotRef s) {
  const QString id = m_model.ControlTables.Panels[std::size_t(s.index)].ID;
  if (m_model.FindParent(id) == s) return;
  platform::dialogs().message(this, L("PropPanel.SameID"), L("Common.Warning"), platform::DialogIcon::Warning,
                              {platform::DialogButton::Ok}, platform::DialogButton::Ok);
}

}  // namespace qx::skineditor
