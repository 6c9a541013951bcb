/*
 * Adds to the shared bar dialog what a seek bar has beyond a slider: two tick pictures and a font
 * for the time scale. The overrides pass pictures and split point on to the preview bar and move
 * the record between the model's Seekers table and the fields, with loadBar and writeBar handling
 * the common part.
 */
#include "skineditor/FormPropSeeker.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

#include "skineditor/Lng.h"

namespace qx::skineditor {

TFormPropSeeker::TFormPropSeeker(SkinModel &model, const TLng &lng, DialogHost &host, QWidget *parent)
    : PropBarDialog(model, lng, host, parent, 5) {
  setObjectName(QStringLiteral("FormPropSeeker"));
  setMinimumSize(625, 444);
  Preview = new TOptiSeeker(dialogPreviewHost(), pnPrew);
  Preview->setObjectName(QStringLiteral("Preview"));
  lbFontSeek = label(QStringLiteral("lbFontSeek"));
  cbFontName = new QComboBox(this);
  cbFontName->setObjectName(QStringLiteral("cbFontName"));
  grid->addWidget(lbFontSeek, 11, 0);
  grid->addWidget(cbFontName, 11, 1);
  setTabOrder(cbIDParent, cbFontName);
  // activated fires only when the user picks an entry, so loadRecord has to set the preview's font
  // itself.
  connect(cbFontName, &QComboBox::activated, this, [this] {
    Preview->Font = m_host.findFont(cbFontName->currentText());
    Preview->update();
  });
  UpdateLang();
}

void TFormPropSeeker::UpdateLang() {
  PropBarDialog::UpdateLang();
  lbFontSeek->setText(L("PropSeeker.TimeFont"));
}

void TFormPropSeeker::FormShow() {
  // The list is rebuilt before the base class runs, because loadRecord looks the stored font up in
  // it.
  cbFontName->clear();
  for (const st_SkinFont &f : m_model.Fonts)
    if (f.Used) cbFontName->addItem(f.ID);
  // Qt selects the first entry added to an empty box; this takes that choice back.
  cbFontName->setCurrentIndex(-1);
  Preview->Font = nullptr;
  PropBarDialog::FormShow();
}

// slot indexes the array directly and must be 0 to 4, in the order listed here.
void TFormPropSeeker::setPreviewPicture(int slot, const QImage &img) {
  QImage *const pics[] = {&Preview->BgPicture, &Preview->FillPicture, &Preview->ThumbPicture,
                          &Preview->HiTickPicture, &Preview->LoTickPicture};
  *pics[slot] = img;
}

void TFormPropSeeker::setPreviewSplit(int x, int y) {
  Preview->SplitX = x;
  Preview->SplitY = y;
}

void TFormPropSeeker::loadRecord(SlotRef s) {
  m_model.CurSeeker = s.index;
  const st_Seeker &r = m_model.ControlTables.Seekers[std::size_t(s.index)];
  loadBar(r);
  loadSlot(3, r.HiTickImageID, r.HiTickAreaID);
  loadSlot(4, r.LoTickImageID, r.LoTickAreaID);
  cbFontName->setCurrentIndex(cbFontName->findText(r.FontID));
  Preview->Font = m_host.findFont(r.FontID);
}

void TFormPropSeeker::writeRecord(SlotRef s) {
  st_Seeker &r = m_model.ControlTables.Seekers[std::size_t(s.index)];
  m_model.CurSeeker = s.index;
  writeBar(r, KindSeeker);
  r.HiTickImageID = imageOf(3);
  r.HiTickAreaID = areaOf(3);
  r.LoTickImageID = imageOf(4);
  r.LoTickAreaID = areaOf(4);
  r.FontID = cbFontName->currentText();
}

}  // namespace qx::skineditor
