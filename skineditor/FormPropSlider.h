#pragma once
// The volume slider dialog: the skin's one slider with its three picture areas (background,
// fill, thumb), place, size, split point and container. The link stays the volume command.
// The preview slider is centred in its panel.
#include "skineditor/PropBarDialog.h"

namespace qx::skineditor {

class TFormPropSlider : public PropBarDialog {
  Q_OBJECT
 public:
  TFormPropSlider(SkinModel &model, const TLng &lng, DialogHost &host, QWidget *parent);
  TOptiSlider *Preview = nullptr;

 protected:
  Kind kind() const override { return KindSlider; }
  const char *captionKey() const override { return "PropSlider"; }
  int defaultLink() const override { return 11; }  // Audio.Volume
  std::array<int, 6> defaults() const override { return {0, 0, 70, 10, 5, 5}; }
  bool centred() const override { return true; }
  OptiControl *preview() const override { return Preview; }
  void setPreviewPicture(int slot, const QImage &img) override;
  void setPreviewSplit(int x, int y) override;
  void loadRecord(SlotRef slot) override;
  void writeRecord(SlotRef slot) override;
};

}  // namespace qx::skineditor
