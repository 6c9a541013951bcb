#pragma once
// The seek bar dialog: the skin's one seek bar with its five picture areas (background, fill,
// thumb, large and small ticks), place, size, split point, time-scale font and container. The
// link stays the seek command. A live preview bar shows the choice.
#include "skineditor/PropBarDialog.h"

namespace qx::skineditor {

class TFormPropSeeker : public PropBarDialog {
  Q_OBJECT
 public:
  TFormPropSeeker(SkinModel &model, const TLng &lng, DialogHost &host, QWidget *parent);
  void UpdateLang() override;
  void FormShow() override;
  QComboBox *cbFontName = nullptr;
  TOptiSeeker *Preview = nullptr;

 protected:
  Kind kind() const override { return KindSeeker; }
  const char *captionKey() const override { return "PropSeeker"; }
  int defaultLink() const override { return 9; }  // Player.Seeker
  std::array<int, 6> defaults() const override { return {10, 10, -10, 21, 12, 6}; }
  bool centred() const override { return false; }
  OptiControl *preview() const override { return Preview; }
  void setPreviewPicture(int slot, const QImage &img) override;
  void setPreviewSplit(int x, int y) override;
  void loadRecord(SlotRef slot) override;
  void writeRecord(SlotRef slot) override;

 private:
  QLabel *lbFontSeek = nullptr;
};

}  // namespace qx::skineditor
