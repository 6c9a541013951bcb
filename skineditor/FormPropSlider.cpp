/*
 * Supplies the shared bar dialog with a slider preview of three pictures and moves the record
 * between the model's Sliders table and the fields, leaving the fields themselves to loadBar and
 * writeBar.
 */
#include "skineditor/FormPropSlider.h"

#include <QComboBox>
#include <QFrame>

#include "skineditor/Lng.h"

namespace qx::skineditor {

TFormPropSlider::TFormPropSlider(SkinModel &model, const TLng &lng, DialogHost &host, QWidget *parent)
    : PropBarDialog(model, lng, host, parent, 3) {
  setObjectName(QStringLiteral("FormPropSlider"));
  setMinimumSize(420, 420);
  Preview = new TOptiSlider(dialogPreviewHost(), pnPrew);
  Preview->setObjectName(QStringLiteral("Preview"));
  UpdateLang();
}

// slot indexes the array directly, so it must be 0 to 2, matching the 3 given to the base
// constructor.
void TFormPropSlider::setPreviewPicture(int slot, const QImage &img) {
  QImage *const pics[] = {&Preview->BgPicture, &Preview->FillPicture, &Preview->ThumbPicture};
  *pics[slot] = img;
}

void TFormPropSlider::setPreviewSplit(int x, int y) {
  Preview->SplitX = x;
  Preview->SplitY = y;
}

void TFormPropSlider::loadRecord(SlotRef s) {
  m_model.CurSlider = s.index;
  const st_Slider &r = m_model.ControlTables.Sliders[std::size_t(s.index)];
  loadBar(r);
}

void TFormPropSlider::writeRecord(SlotRef s) {
  st_Slider &r = m_model.ControlTables.Sliders[std::size_t(s.index)];
  m_model.CurSlider = s.index;
  writeBar(r, KindSlider);
}

}  // namespace qx::skineditor
