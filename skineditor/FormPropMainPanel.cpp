/*
 * Fills the dialog for one container of the skin: its background area, size, split point and id.
 * Picking an area sets the size and puts the split in the middle, and changes of the area, the
 * split or the id end in seSplitChange, which redraws the preview with guide lines. Tag 0 adds a
 * container and Tag 1 edits the selected one, whose id is then fixed. The id also steers the rest:
 * WndBorder gets its own guides and note, and WndAbout is tied to one root.
 */
#include "skineditor/FormPropMainPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "skin/BorderFrame.h"
#include "skineditor/Lng.h"

namespace qx::skineditor {

namespace {
// The order matters: FormShow selects WndAbout by its position, 4. The two constants below must
// match their entries letter for letter, since the id is compared as text.
const char *const kIds[] = {"WndBorder", "CtlPanel", "Caption", "PListPanel", "WndAbout"};
const QLatin1String kAbout("WndAbout");
const QLatin1String kBorder("WndBorder");
}  // namespace

TFormPropMainPanel::TFormPropMainPanel(SkinModel &model, const TLng &lng, DialogHost &host, QWidget *parent)
    : PropDialogBase(model, lng, host, parent) {
  setObjectName(QStringLiteral("FormPropMainPanel"));
  setMinimumSize(600, 300);
  makePicker(bg, QStringLiteral("cbIDFile"), QStringLiteral("cbIDArea"), QStringLiteral("imBG"));
  bg.changed = [this] { cbIDAreaChange(); };
  cbIDPanel = new QComboBox(this);
  cbIDPanel->setObjectName(QStringLiteral("cbIDPanel"));
  for (const char *id : kIds) cbIDPanel->addItem(QLatin1String(id));
  seWidth = numField(QStringLiteral("seWidth"));
  seHeight = numField(QStringLiteral("seHeight"));
  seSplitX = numField(QStringLiteral("seSplitX"));
  seSplitY = numField(QStringLiteral("seSplitY"));
  lbIDImage = label(QStringLiteral("lbIDImage"));
  lbIDArea = label(QStringLiteral("lbIDArea"));
  lbImBg = label(QStringLiteral("lbImBg"));
  lbWidth = label(QStringLiteral("lbWidth"));
  lbHeight = label(QStringLiteral("lbHeight"));
  lbSizeCont = label(QStringLiteral("lbSizeCont"));
  lbSplit = label(QStringLiteral("lbSplit"));
  lbContID = label(QStringLiteral("lbContID"));
  lbBorderNote = label(QStringLiteral("lbBorderNote"));
  lbBorderNote->setWordWrap(true);
  lbBorderNote->hide();
  auto *g = new QGridLayout(this);
  g->addWidget(lbImBg, 0, 0, 1, 2);
  g->addWidget(lbIDImage, 1, 0);
  g->addWidget(bg.file, 1, 1);
  g->addWidget(lbIDArea, 2, 0);
  g->addWidget(bg.area, 2, 1);
  g->addWidget(bg.box, 0, 2, 6, 3);
  g->addWidget(lbSizeCont, 3, 0, 1, 2);
  g->addWidget(lbWidth, 4, 0);
  g->addWidget(seWidth, 4, 1);
  g->addWidget(lbHeight, 5, 0);
  g->addWidget(seHeight, 5, 1);
  g->addWidget(lbSplit, 6, 0, 1, 2);
  g->addWidget(new QLabel(QStringLiteral("X:"), this), 7, 0);
  g->addWidget(seSplitX, 7, 1);
  g->addWidget(new QLabel(QStringLiteral("Y:"), this), 8, 0);
  g->addWidget(seSplitY, 8, 1);
  g->addWidget(lbContID, 9, 0);
  g->addWidget(cbIDPanel, 9, 1);
  g->addWidget(lbBorderNote, 6, 2, 4, 3);
  g->addWidget(btOk, 10, 3);
  g->addWidget(btCancel, 10, 4);
  g->setColumnStretch(2, 1);
  tabOrder({bg.file, bg.area, seWidth, seHeight, seSplitX, seSplitY, cbIDPanel, btOk, btCancel});
  // This signal and textEdited below report only what the user does. Code that sets the id or the
  // split itself has to call seSplitChange afterwards.
  connect(cbIDPanel, &QComboBox::activated, this, [this] { cbIDPanelChange(); });
  for (QLineEdit *e : {seSplitX, seSplitY}) connect(e, &QLineEdit::textEdited, this, [this] { seSplitChange(); });
  UpdateLang();
}

void TFormPropMainPanel::UpdateLang() {
  lbIDImage->setText(L("Common.IDImage"));
  lbIDArea->setText(L("Common.IDArea"));
  lbImBg->setText(L("PropMainPanel.ImageBG"));
  lbWidth->setText(L("Common.Width"));
  lbHeight->setText(L("Common.Height"));
  lbSizeCont->setText(L("PropMainPanel.SizeCont"));
  lbSplit->setText(L("PropMainPanel.Split"));
  lbContID->setText(L("PropMainPanel.ContID"));
  btCancel->setText(L("Common.Cancel"));
  showModeTexts("PropMainPanel");
}

// Everything is zeroed first, so no value of an earlier container survives, even when the selected
// slot turns out not to be a container.
void TFormPropMainPanel::FormShow() {
  clearPicker(bg);
  lbBorderNote->hide();
  for (QLineEdit *e : {seWidth, seHeight, seSplitX, seSplitY}) setNum(e, 0);
  showModeTexts("PropMainPanel");
  if (Tag == 0) {
    // Under root 4 the only possible id is WndAbout, so it is preselected and the list locked.
    // Elsewhere the list starts with no choice, and the user has to make one.
    const bool about = m_host.selectedRoot() == 4;
    cbIDPanel->setCurrentIndex(about ? 4 : -1);
    cbIDPanel->setEnabled(!about);
    fillPicker(bg);
  } else if (Tag == 1) {
    // An existing container keeps its id; writeRecord does not store the list's text in this mode.
    cbIDPanel->setEnabled(false);
    const SlotRef s = m_host.selectedSlot();
    if (s.kind != KindCtlDef) return;
    m_model.CurParent = s;
    const st_CTLDEF &c = m_model.ControlTables.CtlDefs[std::size_t(s.index)];
    cbIDPanel->setCurrentIndex(cbIDPanel->findText(c.ID));
    bg.changed = nullptr;  // keep the record's own size and split
    fillPicker(bg, c.BgImageID, c.BgAreaID);
    bg.changed = [this] { cbIDAreaChange(); };
    setNum(seWidth, c.Width);
    setNum(seHeight, c.Height);
    setNum(seSplitX, c.SplitX);
    setNum(seSplitY, c.SplitY);
    // Needed because the area callback was off during the fill and setting the fields sends no
    // edit signal. It comes last so that the guides use the stored split.
    seSplitChange();
  }
}

// The list is enabled only while adding outside the About root, so a user who picks WndAbout here
// is always in the wrong place. The choice is taken back and a balloon tells why.
void TFormPropMainPanel::cbIDPanelChange() {
  seSplitChange();
  if (cbIDPanel->currentText() != kAbout) return;
  cbIDPanel->setCurrentIndex(-1);
  balloon(cbIDPanel, L("BH.WrongParam"), L("BH.WndAbout"));
}

// Replaces typed sizes and splits with those of the new area. The halves are rounded down: an area
// of 101 x 60 gives a split at 50, 30.
void TFormPropMainPanel::cbIDAreaChange() {
  if (bg.areaSlot < 0) return;
  const st_InputArea &a = m_model.Areas[std::size_t(bg.areaSlot)];
  setNum(seWidth, a.Width);
  setNum(seHeight, a.Height);
  setNum(seSplitX, a.Width / 2);
  setNum(seSplitY, a.Height / 2);
  seSplitChange();
}

// Updates the border note and draws the guides over the background. For WndBorder the lines lie at
// fixed distances from the edges and the typed split is ignored; for other ids they cross at the
// split point. WndAbout gets no guides.
void TFormPropMainPanel::seSplitChange() {
  const bool border = cbIDPanel->currentText() == kBorder;
  lbBorderNote->setVisible(border);
  if (border) {
    // A picture under 10 wide or 30 high adds the warning and turns the note red: 9 x 40 does, 10
    // x 30 does not. With no picture loaded there is nothing to measure, so no warning appears.
    const bool small = !bg.picture.isNull() && (bg.picture.width() < 10 || bg.picture.height() < 30);
    lbBorderNote->setText(L("PropMainPanel.BorderBands") + (small ? QStringLiteral("\n\n") + L("PropMainPanel.BorderSmall") : QString()));
    lbBorderNote->setStyleSheet(small ? QStringLiteral("color: #c00000") : QString());
  } else {
    lbBorderNote->clear();
  }
  if (cbIDPanel->currentText() == kAbout || bg.picture.isNull()) return;
  // The lines go onto a copy made anew from bg.picture on each call, so old guides vanish and the
  // picture itself stays unmarked.
  QImage shown = bg.picture.convertToFormat(QImage::Format_RGB32);
  QPainter p(&shown);
  const int w = shown.width(), h = shown.height();
  if (border) {
    p.setPen(Qt::blue);
    for (int x : {kBorderSide, w - kBorderSide}) p.drawLine(x, 0, x, h);
    for (int y : {kBorderSide, kBorderCaption, h - kBorderSide}) p.drawLine(0, y, w, y);
  } else {
    int16_t x = 0, y = 0;
    // While a field is half typed, for example empty or a lone minus sign, the preview keeps its
    // last image.
    if (!parseInt16(seSplitX->text(), &x) || !parseInt16(seSplitY->text(), &y)) return;
    p.setPen(Qt::red);
    p.drawLine(x, 0, x, h);
    p.drawLine(0, y, w, y);
  }
  // Painting has to be finished before the image is turned into a pixmap.
  p.end();
  bg.box->setPixmap(QPixmap::fromImage(shown));
}

// The split fields are listed twice, first as numbers and then as not negative, so that text which
// is no number gets its own message. A split of 0 is allowed, a size of 0 is not.
std::vector<PropDialogBase::Check> TFormPropMainPanel::checks() {
  return {
      {bg.file, "BH.NoFileID"},
      {bg.area, "BH.NoAreaID"},
      {seWidth, "BH.NoWidth", Check::NumberNot0},
      {seHeight, "BH.NoHeight", Check::NumberNot0},
      {seSplitX, "BH.NoSplitX", Check::Number},
      {seSplitY, "BH.NoSplitY", Check::Number},
      // The split point lies on the background picture.
      {seSplitX, "BH.NegativeSplit", Check::Custom, [this] { return num(seSplitX) >= 0; }, "BH.WrongParam"},
      {seSplitY, "BH.NegativeSplit", Check::Custom, [this] { return num(seSplitY) >= 0; }, "BH.WrongParam"},
      {cbIDPanel, "BH.NoContID"},
      // Each container once: a second one of an id would bind the same region again. A full
      // table is left to the full-table message.
      {cbIDPanel, "BH.ContIDUsed", Check::Custom,
       [this] {
         // An edited container is in the table itself and would count as its own duplicate.
         if (Tag != 0) return true;
         int used = 0;
         bool repeated = false;
         for (const st_CTLDEF &c : m_model.ControlTables.CtlDefs) {
           used += c.Used ? 1 : 0;
           repeated = repeated || (c.Used && c.ID == cbIDPanel->currentText());
         }
         // With Caption in use and free rows left, a second Caption is refused here. With all
         // kMaxCtlDefs rows used the test passes even for a repeated id.
         return !repeated || used == kMaxCtlDefs;
       },
       "BH.WrongParam"},
      // "WndAbout" belongs under the About window's root only.
      {cbIDPanel, "BH.WndAbout", Check::Custom,
       [this] { return Tag != 0 || (cbIDPanel->currentText() == kAbout) == (m_host.selectedRoot() == 4); },
       "BH.WrongParam"},
  };
}

// Stores the fields in row s.index, which must be valid. Width, height and split are taken as they
// stand in the fields and need not match the chosen area.
void TFormPropMainPanel::writeRecord(SlotRef s) {
  st_CTLDEF &c = m_model.ControlTables.CtlDefs[std::size_t(s.index)];
  c.Used = 1;
  c.Kind = KindCtlDef;
  c.BgImageID = bg.file->currentText();
  c.BgAreaID = bg.area->currentText();
  c.Width = num(seWidth);
  c.Height = num(seHeight);
  c.SplitX = num(seSplitX);
  c.SplitY = num(seSplitY);
  if (Tag == 0) c.ID = cbIDPanel->currentText();
}

}  // namespace qx::skineditor
