/*
 * Builds the widgets shared by the bar dialogs and keeps a live preview in step with them. The
 * constructor only creates and wires them; texts come from UpdateLang() and values from
 * FormShow(), which the base class runs at each show. Edits reach the preview through the pickers'
 * changed callbacks and the fields' textChanged signals. UpdateLang() has to fill the command list
 * before FormShow() picks an entry by index. On OK the base class tests the list from checks()
 * before the derived dialog writes its record.
 */
#include "skineditor/PropBarDialog.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "skineditor/Lng.h"

namespace qx::skineditor {

namespace {
struct SlotNames {
  const char *head, *file, *area, *box, *size, *change, *headKey, *noFile, *noArea;
};
// The row index is the slot index of pics, heads and the preview, so the order must match
// loadBar() and writeBar(): 0 background, 1 fill, 2 thumb. A three-slot dialog stops there; rows 3
// and 4 are the tick marks.
constexpr SlotNames kSlots[PropBarDialog::kMaxSlots] = {
    {"lbImBG", "cbBgIDFile", "cbBgIDArea", "imBG", "lbSizeBG", "btCAbg", "PropSeeker.ImageBG", "BH.NoBgIDFile",
     "BH.NoBgIdArea"},
    {"lbImBGF", "cbBgfillIDFile", "cbBgfillIDArea", "imBgfill", "lbSizeBGF", "btCAbgfill", "PropSeeker.ImageBGF",
     "BH.NoBgFillIDFile", "BH.NoBgFillIDArea"},
    {"lbImThumb", "cbThumbIDFile", "cbThumbIDArea", "imThumb", "lbSizeThumb", "btCAthumb", "PropSeeker.ImageThumb",
     "BH.NoThumbIDFile", "BH.NoThumbIDArea"},
    {"lbImHiTick", "cbHiTickIDFile", "cbHiTickIDArea", "imHiTick", "lbSizeHiTick", "btCAhitick",
     "PropSeeker.ImageHiTick", "BH.NoHiTickIDFile", "BH.NoHiTickIDArea"},
    {"lbImLoTick", "cbLoTickIDFile", "cbLoTickIDArea", "imLoTick", "lbSizeLoTick", "btCAlotick",
     "PropSeeker.ImageLoTick", "BH.NoLoTickIDFile", "BH.NoLoTickIDArea"},
};
}  // namespace

// `slots` must not exceed kMaxSlots, the size of kSlots, pics and heads. No texts are set here,
// because captionKey() is pure virtual until the derived object exists.
PropBarDialog::PropBarDialog(SkinModel &model, const TLng &lng, DialogHost &host, QWidget *parent, int slots)
    : PropDialogBase(model, lng, host, parent), m_slots(slots) {
  grid = new QGridLayout(this);
  lbIDImage = label(QStringLiteral("lbIDImage"));
  lbIDArea = label(QStringLiteral("lbIDArea"));
  grid->addWidget(lbIDImage, 1, 0);
  grid->addWidget(lbIDArea, 2, 0);
  QList<QWidget *> order;
  for (int i = 0; i < m_slots; ++i) {
    const SlotNames &n = kSlots[i];
    AreaPicker &p = pics[std::size_t(i)];
    makePicker(p, QLatin1String(n.file), QLatin1String(n.area), QLatin1String(n.box), QLatin1String(n.size),
               QLatin1String(n.change));
    // Runs after a choice in either list. A new file leaves the picture null, so the bar loses
    // that slot's picture until an area is chosen.
    p.changed = [this, i] {
      setPreviewPicture(i, pics[std::size_t(i)].picture);
      if (preview()) preview()->update();
    };
    heads[std::size_t(i)] = label(QLatin1String(n.head));
    grid->addWidget(heads[std::size_t(i)], 0, i + 1);
    grid->addWidget(p.file, 1, i + 1);
    grid->addWidget(p.area, 2, i + 1);
    grid->addWidget(p.box, 3, i + 1);
    grid->addWidget(p.size, 4, i + 1);
    grid->addWidget(p.change, 5, i + 1);
    order << p.file << p.area;
  }
  // Puts a caption at col and its number field at col + 1. With lb null the caption is fixed text
  // such as "X:", which UpdateLang() leaves alone.
  auto field = [&](const char *name, int row, int col, QLabel **lb, const char *lbName) {
    if (lb) {
      *lb = label(QLatin1String(lbName));
      grid->addWidget(*lb, row, col);
    } else {
      grid->addWidget(new QLabel(QLatin1String(lbName), this), row, col);
    }
    QLineEdit *e = numField(QLatin1String(name));
    grid->addWidget(e, row, col + 1);
    return e;
  };
  lbPos = label(QStringLiteral("lbPos"));
  lbSizeSeeker = label(QStringLiteral("lbSizeSeeker"));
  lbSplit = label(QStringLiteral("lbSplit"));
  grid->addWidget(lbPos, 6, 0, 1, 2);
  grid->addWidget(lbSizeSeeker, 6, 2, 1, 2);
  grid->addWidget(lbSplit, 6, 4, 1, 2);
  seLeft = field("seLeft", 7, 0, &lbLeft, "lbLeft");
  seTop = field("seTop", 8, 0, &lbTop, "lbTop");
  seWidth = field("seWidth", 7, 2, &lbWidth, "lbWidth");
  seHeight = field("seHeight", 8, 2, &lbHeight, "lbHeight");
  seSplitX = field("seSplitX", 7, 4, nullptr, "X:");
  seSplitY = field("seSplitY", 8, 4, nullptr, "Y:");
  lbLocation = label(QStringLiteral("lbLocation"));
  cbIDParent = new QComboBox(this);
  cbIDParent->setObjectName(QStringLiteral("cbIDParent"));
  cbIDParent->setEditable(true);
  grid->addWidget(lbLocation, 9, 0);
  grid->addWidget(cbIDParent, 9, 1);
  lbLink = label(QStringLiteral("lbLink"));
  cbLink = new QComboBox(this);
  cbLink->setObjectName(QStringLiteral("cbLink"));
  // Disabled, yet its index is still what writeBar() stores as Link.
  cbLink->setEnabled(false);
  grid->addWidget(lbLink, 10, 0);
  grid->addWidget(cbLink, 10, 1, 1, 2);
  lbPreview = label(QStringLiteral("lbPreview"));
  pnPrew = new QFrame(this);
  pnPrew->setObjectName(QStringLiteral("pnPrew"));
  pnPrew->setFrameShape(QFrame::Panel);
  pnPrew->setFrameShadow(QFrame::Sunken);
  pnPrew->setMinimumHeight(60);
  grid->addWidget(lbPreview, 12, 0);
  grid->addWidget(pnPrew, 13, 0, 1, 6);
  grid->setRowStretch(13, 1);
  grid->addWidget(btOk, 14, 4);
  grid->addWidget(btCancel, 14, 5);
  order << seLeft << seTop << seWidth << seHeight << seSplitX << seSplitY << cbIDParent;
  for (int i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
  for (QLineEdit *e : {seLeft, seTop, seWidth, seHeight})
    connect(e, &QLineEdit::textChanged, this, [this] { seSizeChange(); });
  for (QLineEdit *e : {seSplitX, seSplitY}) connect(e, &QLineEdit::textChanged, this, [this] { seSplitChange(); });
}

void PropBarDialog::UpdateLang() {
  lbIDImage->setText(L("Common.IDImage"));
  lbIDArea->setText(L("Common.IDArea"));
  for (int i = 0; i < m_slots; ++i) {
    heads[std::size_t(i)]->setText(L(kSlots[i].headKey));
    pics[std::size_t(i)].change->setText(L("Common.ChangeArea"));
  }
  lbPos->setText(L("PropSeeker.Position"));
  lbLeft->setText(L("Common.Left"));
  lbTop->setText(L("Common.Top"));
  lbSizeSeeker->setText(L("PropSeeker.SizeSeeker"));
  lbWidth->setText(L("Common.Width"));
  lbHeight->setText(L("Common.Height"));
  lbSplit->setText(L("PropSeeker.Split"));
  lbLocation->setText(L("Common.Location"));
  lbLink->setText(L("PropGfxBtn.Link"));
  lbPreview->setText(L("Common.Preview"));
  btCancel->setText(L("Common.Cancel"));
  showModeTexts(captionKey());
  fillLinks(cbLink);
}

void PropBarDialog::FormShow() {
  // clearPicker() doesn't call changed, so the preview's pictures are emptied separately;
  // otherwise those of the previous show would stay.
  for (int i = 0; i < m_slots; ++i) {
    clearPicker(pics[std::size_t(i)]);
    setPreviewPicture(i, QImage());
  }
  cbIDParent->clear();
  // Both modes start from the defaults. In mode 1 loadRecord() replaces them, but they stay if the
  // selected slot is of another kind.
  const std::array<int, 6> d = defaults();
  loadGeometry(d[0], d[1], d[2], d[3], d[4], d[5]);
  showModeTexts(captionKey());
  if (Tag == 0) {
    for (int i = 0; i < m_slots; ++i) fillPicker(pics[std::size_t(i)]);
    fillParents(cbIDParent, m_host.selectedSlot(), true);
    // The link is fixed by the command's place in the table, whatever the language calls it.
    cbLink->setCurrentIndex(defaultLink());
  } else if (Tag == 1) {
    const SlotRef s = m_host.selectedSlot();
    if (s.kind == kind()) loadRecord(s);
  }
  // textChanged stays silent when a field gets the text it already has, so showing equal values
  // again needs these calls to update the preview.
  seSizeChange();
  seSplitChange();
}

void PropBarDialog::loadSlot(int i, const QString &imageId, const QString &areaId) {
  fillPicker(pics[std::size_t(i)], imageId, areaId);
  // fillPicker() returns early, without calling changed, when an id isn't found; this line then
  // gives the preview a null picture.
  setPreviewPicture(i, pics[std::size_t(i)].picture);
}

QString PropBarDialog::imageOf(int i) const { return pics[std::size_t(i)].file->currentText(); }
QString PropBarDialog::areaOf(int i) const { return pics[std::size_t(i)].area->currentText(); }

void PropBarDialog::loadGeometry(int left, int top, int width, int height, int splitX, int splitY) {
  setNum(seLeft, left);
  setNum(seTop, top);
  setNum(seWidth, width);
  setNum(seHeight, height);
  setNum(seSplitX, splitX);
  setNum(seSplitY, splitY);
}

// While one of the four texts is no int16 the preview keeps its last place. Top must parse too but
// isn't passed on, as layoutPreview() centres the bar vertically.
void PropBarDialog::seSizeChange() {
  int16_t l = 0, t = 0, w = 0, h = 0;
  if (!preview() || !parseInt16(seLeft->text(), &l) || !parseInt16(seTop->text(), &t) ||
      !parseInt16(seWidth->text(), &w) || !parseInt16(seHeight->text(), &h))
    return;
  layoutPreview(preview(), pnPrew, l, w, h, centred());
}

void PropBarDialog::seSplitChange() {
  int16_t x = 0, y = 0;
  // A lone "-" while a negative number is typed is not a number yet: nothing changes.
  if (!parseInt16(seSplitX->text(), &x) || !parseInt16(seSplitY->text(), &y)) return;
  setPreviewSplit(x, y);
  if (preview()) preview()->update();
}

void PropBarDialog::resizeEvent(QResizeEvent *e) {
  PropDialogBase::resizeEvent(e);
  // Negative left or width values count from the panel's right edge, so a new panel size needs a
  // new layout.
  seSizeChange();
}

// runChecks() stops at the first failure, so this order is the order in which the user is led
// through the fields.
std::vector<PropDialogBase::Check> PropBarDialog::checks() {
  std::vector<Check> c;
  for (int i = 0; i < m_slots; ++i) {
    c.push_back({pics[std::size_t(i)].file, kSlots[i].noFile});
    c.push_back({pics[std::size_t(i)].area, kSlots[i].noArea});
  }
  c.push_back({seLeft, "BH.NoLeft", Check::Number});
  c.push_back({seTop, "BH.NoTop", Check::Number});
  c.push_back({seWidth, "BH.NoWidth", Check::Number});
  c.push_back({seHeight, "BH.NoHeight", Check::Number});
  c.push_back({seSplitX, "BH.NoSplitX", Check::Number});
  c.push_back({seSplitY, "BH.NoSplitY", Check::Number});
  c.push_back({cbLink, "BH.NoCmd"});
  // The list is editable, so having text isn't enough: it must name a container, and a panel's
  // name is refused.
  c.push_back({cbIDParent, "BH.NoContainer", Check::Custom,
               [this] { return !chosenParent(cbIDParent, true).isNull(); }});
  return c;
}

}  // namespace qx::skineditor
