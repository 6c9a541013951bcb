#pragma once
// What the seek bar and slider dialogs share: picture slots (background, fill, thumb and, for
// the seek bar, the two tick marks), position, size and split fields, the container list
// (only containers: the package keeps these bars only inside containers), the fixed command
// link and a live preview of the bar inside the dialog.
#include <array>

#include "skineditor/PropDialogBase.h"

class QFrame;

namespace qx::skineditor {

class PropBarDialog : public PropDialogBase {
  Q_OBJECT
 public:
  static constexpr int kMaxSlots = 5;
  // `slots`: 3 (slider) or 5 (seek bar); `preview` is made on pnPrew by the dialog.
  PropBarDialog(SkinModel &model, const TLng &lng, DialogHost &host, QWidget *parent, int slots);
  void UpdateLang() override;
  void FormShow() override;

  std::array<AreaPicker, kMaxSlots> pics;
  QLineEdit *seLeft = nullptr, *seTop = nullptr, *seWidth = nullptr, *seHeight = nullptr, *seSplitX = nullptr,
            *seSplitY = nullptr;
  QComboBox *cbIDParent = nullptr, *cbLink = nullptr;
  QFrame *pnPrew = nullptr;

  // Lays the preview out again from the four fields (when all hold numbers).
  void seSizeChange();
  void seSplitChange();

 protected:
  // Texts of the caption prefix ("PropSeeker"), defaults and the default link's index.
  virtual const char *captionKey() const = 0;
  virtual int defaultLink() const = 0;
  virtual std::array<int, 6> defaults() const = 0;  // left, top, width, height, split x, split y
  virtual bool centred() const = 0;
  virtual OptiControl *preview() const = 0;
  virtual void setPreviewPicture(int slot, const QImage &img) = 0;
  virtual void setPreviewSplit(int x, int y) = 0;
  // Mode 1: fills the controls from the selected record.
  virtual void loadRecord(SlotRef slot) = 0;
  std::vector<Check> checks() override;
  QWidget *firstField() const override { return pics[0].file; }

  // Fills slot `i` from its ids and shows the area in the preview.
  void loadSlot(int i, const QString &imageId, const QString &areaId);
  QString imageOf(int i) const;
  QString areaOf(int i) const;
  void loadGeometry(int left, int top, int width, int height, int splitX, int splitY);
  // The fields both bars' records have: the first three picture slots, geometry, parent, link.
  template <class Bar>
  void loadBar(const Bar &r) {
    loadSlot(0, r.BgImageID, r.BgAreaID);
    loadSlot(1, r.FillImageID, r.FillAreaID);
    loadSlot(2, r.ThumbImageID, r.ThumbAreaID);
    fillParents(cbIDParent, r.Parent, true);
    loadGeometry(r.PosX, r.PosY, r.Width, r.Height, r.SplitX, r.SplitY);
    // A link the package named wrongly gets the bar's own command back.
    cbLink->setCurrentIndex(r.Link >= 0 && r.Link < kCommandCount ? r.Link : defaultLink());
  }
  template <class Bar>
  void writeBar(Bar &r, uint8_t kind) {
    r.Used = 1;
    r.Kind = kind;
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
  void resizeEvent(QResizeEvent *e) override;

  int m_slots;
  QLabel *lbIDImage, *lbIDArea, *lbPos, *lbLeft, *lbTop, *lbSizeSeeker, *lbWidth, *lbHeight, *lbSplit,
      *lbLocation, *lbLink, *lbPreview;
  std::array<QLabel *, kMaxSlots> heads{};
  QGridLayout *grid = nullptr;
};

}  // namespace qx::skineditor
