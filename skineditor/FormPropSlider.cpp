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
  loadSlot(0, r.BgImageID, r.BgAreaID);
  loadSlot(1, r.FillImageID, r.FillAreaID);
  loadSlot(2, r.ThumbImageID, r.ThumbAreaID);
  fillParents(cbIDParent, r.Parent, true);
  loadGeometry(r.PosX, r.PosY, r.Width, r.Height, r.SplitX, r.SplitY);
  // A link the package named wrongly gets the bar's own command back.
  cbLink->setCurrentIndex(r.Link >= 0 && r.Link < kCommandCount ? r.Link : defaultLink());
}

void TFormPropSlider::writeRecord(SlotRef s) {
  st_Slider &r = m_model.ControlTables.Sliders[std::size_t(s.index)];
  m_model.CurSlider = s.index;
  r.Used = 1;
  r.Kind = KindSlider;
  r.BgImageID = imageOf(0);
  r.BgAreaID = areaOf(0);
  r.FillImageID = imageOf(1);
  r.FillAreaID = areaOf(1);
  r.ThumbImageID = imageOf(2);
  r.ThumbAreaID = areaOf(2);
  r.PosX = num(seLeft);
  r.PosY = num(seTop);
  r.Width = num(seWidth);
  r.Height = num(seHeight);
  r.SplitX = num(seSplitX);
  r.SplitY = num(seSplitY);
  r.Link = int16_t(cbLink->currentIndex());
  r.UnknownLink.clear();
  r.Parent = chosenParent(cbIDParent, true);
}

}  // namespace qx::skineditor
