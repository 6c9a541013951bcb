/*
 * Lets the user mark a rectangle on a skin picture by mouse, arrow keys or typed numbers and
 * stores it as an area of the model. FormShow() prepares one of three modes: 0 adds areas, 1 edits
 * the area selected in the tree, 2 changes only the rectangle of an area the caller picked.
 * AreaSelection holds the rectangle and its limits; after a change drawSelection() repaints the
 * frame, and writeSpins() refreshes the fields when the change came from mouse or keys. The areas
 * themselves are written only by btApplyClick(), which checks the fields again. Right and bottom
 * are exclusive edges.
 */
#include "skineditor/FormArea.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "skineditor/DialogBalloon.h"
#include "skineditor/FormMain.h"

namespace qx::skineditor {

// ---- the rectangle ----

int AreaSelection::hitTest(int x, int y) const {
  // Returns the handle under a point, numbered in rows from the top left: 1 to 3 along the top, 4
  // to 6 across the middle with 5 inside, 7 to 9 along the bottom, 0 elsewhere. A side is caught
  // within 2 pixels. The zones share a pixel, so the order of the tests decides: with left and top
  // 10 and right 50, (12, 10) gives 1, (48, 10) gives 2 and (49, 10) gives 3. A rectangle under 4
  // pixels wide or high has no inside, so 5 never comes back for it.
  auto near = [](int v, int line) { return v >= line - 2 && v <= line + 2; };
  auto between = [](int v, int lo, int hi) { return v >= lo + 2 && v <= hi - 2; };
  const bool nl = near(x, left), nr = near(x, right), nt = near(y, top), nb = near(y, bottom);
  const bool bx = between(x, left, right), by = between(y, top, bottom);
  if (nl && nt) return 1;
  if (bx && nt) return 2;
  if (nr && nt) return 3;
  if (nl && by) return 4;
  if (bx && by) return 5;
  if (nr && by) return 6;
  if (nl && nb) return 7;
  if (bx && nb) return 8;
  if (nr && nb) return 9;
  return 0;
}

// g is the rectangle as it was when grabbed and dx, dy the whole way since then, so the sides are
// computed afresh on each move and no error adds up.
void AreaSelection::drag(int handle, const AreaSelection &g, int dx, int dy) {
  const int w = width(), h = height();
  // The handle numbers fall into columns and rows: 1, 4 and 7 move the left side, 1, 2 and 3 the
  // top, and 5 moves all four sides.
  const bool movesLeft = handle == 1 || handle == 4 || handle == 7 || handle == 5;
  const bool movesRight = handle == 3 || handle == 6 || handle == 9 || handle == 5;
  const bool movesTop = handle == 1 || handle == 2 || handle == 3 || handle == 5;
  const bool movesBottom = handle == 7 || handle == 8 || handle == 9 || handle == 5;
  if (movesLeft) left = g.left + dx;
  if (movesRight) right = g.right + dx;
  if (movesTop) top = g.top + dy;
  if (movesBottom) bottom = g.bottom + dy;
  if (left < 0) left = 0, right = w;
  if (top < 0) top = 0, bottom = h;
  if (right > picW) right = picW, left = picW - w;
  if (bottom > picH) bottom = picH, top = picH - h;
  // A dragged side never passes the opposite one.
  if (handle == 1 || handle == 4 || handle == 7) left = qMin(left, right - 1);
  // With left at 10, a right side dragged to 4 ends at 11, so one pixel of width remains.
  if (handle == 3 || handle == 6 || handle == 9) right = qMax(right, left + 1);
  if (handle == 1 || handle == 2 || handle == 3) top = qMin(top, bottom - 1);
  if (handle == 7 || handle == 8 || handle == 9) bottom = qMax(bottom, top + 1);
}

// w and h are the size from before the change. A rectangle that crosses an edge is put back
// against it with that old size, which both stops a move at the edge and undoes growth beyond it.
void AreaSelection::clampKeepSize(int w, int h) {
  if (left < 0) left = 0, right = w;
  if (top < 0) top = 0, bottom = h;
  // For a picture 30 wide and an old width of 40, right becomes 30 and left -10; the last steps
  // then set left to 0, and the rectangle spans the full width.
  if (right > picW) right = picW, left = picW - w;
  if (bottom > picH) bottom = picH, top = picH - h;
  // Shrinking a one-pixel rectangle gives left 5 and right 5; left then becomes 4, so the width
  // stays 1.
  if (left >= right) left = right - 1;
  if (left >= right) right = left + 1;
  if (top >= bottom) top = bottom - 1;
  if (top >= bottom) bottom = top + 1;
  // A rectangle pushed past the top-left corner stays on the picture, one pixel at least.
  if (left < 0) left = 0, right = qMax(right, 1);
  if (top < 0) top = 0, bottom = qMax(bottom, 1);
}

// Without a modifier the rectangle moves. Ctrl moves only the right or bottom side, Alt only the
// left or top one, and Shift moves both sides of an axis: Up and Right grow it, Down and Left
// shrink it. When several are held, Ctrl goes before Alt and Alt before Shift.
void AreaSelection::key(int k, Qt::KeyboardModifiers m) {
  const int w = width(), h = height();
  const bool ctrl = m & Qt::ControlModifier, alt = m & Qt::AltModifier, shift = m & Qt::ShiftModifier;
  switch (k) {
    case Qt::Key_Up:
      if (ctrl) --bottom;
      else if (alt) --top;
      else if (shift) --top, ++bottom;
      else --top, --bottom;
      break;
    case Qt::Key_Down:
      if (ctrl) ++bottom;
      else if (alt) ++top;
      else if (shift) ++top, --bottom;
      else ++top, ++bottom;
      break;
    case Qt::Key_Left:
      if (ctrl) --right;
      else if (alt) --left;
      else if (shift) ++left, --right;
      else --left, --right;
      break;
    case Qt::Key_Right:
      if (ctrl) ++right;
      else if (alt) ++left;
      else if (shift) --left, ++right;
      else ++left, ++right;
      break;
    default: return;
  }
  // The size from before the key goes in: at left 0 and right 20, the Left key gives -1 and 19,
  // and this restores 0 and 20.
  clampKeepSize(w, h);
}

// Corrects only the size: an area 120 wide on a picture 100 wide becomes 0 to 100, while one that
// is small enough keeps its position. picW and picH must be set before.
void AreaSelection::fitToPicture() {
  if (width() > picW) left = 0, right = picW;
  if (height() > picH) top = 0, bottom = picH;
}

// The limits work with the size held before the call. For a rectangle 30 wide put at 90 on a
// picture 100 wide, right would be 120, so it ends at 70 to 100.
void AreaSelection::typed(int l, int t, int w0, int h0) {
  const int w = width(), h = height();
  left = l;
  top = t;
  right = l + w0;
  bottom = t + h0;
  clampKeepSize(w, h);
}

// ---- the dialog ----

namespace {
// The picture box: paints through the dialog only the part that is exposed.
class AreaCanvas : public QWidget {
 public:
  // The attribute tells Qt not to clear the background first, so paintPicture() has to cover the
  // whole exposed part itself, also when there is no picture.
  AreaCanvas(const TFormArea &area) : m_area(area) { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void paintEvent(QPaintEvent *e) override {
    QPainter p(this);
    m_area.paintPicture(p, e->rect());
  }

 private:
  const TFormArea &m_area;
};

QLineEdit *numberEdit(QWidget *parent, const char *name) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setMaximumWidth(80);
  return e;
}
// The typed integer; false for an empty text, letters, "-" alone or a value beyond 16 bits.
bool number(const QLineEdit *e, int *v) {
  bool ok = false;
  const int n = e->text().trimmed().toInt(&ok);
  // The limits are those of int16_t, the type in which btApplyClick() stores the values. On a
  // refusal *v is left alone.
  if (!ok || n < -32768 || n > 32767) return false;
  *v = n;
  return true;
}
}  // namespace

TFormArea::TFormArea(TFormMain &main, QWidget *parent) : QDialog(parent), m_main(main) {
  setObjectName(QStringLiteral("FormPropArea"));
  resize(595, 373);
  setMinimumSize(500, 400);
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  auto *outer = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  outer->addLayout(top, 1);
  ScrollBoxImage = new QScrollArea(this);
  ScrollBoxImage->setObjectName(QStringLiteral("ScrollBoxImage"));
  imInput = new AreaCanvas(*this);
  imInput->setObjectName(QStringLiteral("imInput"));
  // Needed to receive moves with no button down, which update the position fields and the cursor
  // shape.
  imInput->setMouseTracking(true);
  ScrollBoxImage->setWidget(imInput);
  top->addWidget(ScrollBoxImage, 1);
  auto *side = new QGridLayout;
  top->addLayout(side);
  lbInputPic = new QLabel(this);
  cbIDFile = new QComboBox(this);
  cbIDFile->setObjectName(QStringLiteral("cbIDFile"));
  lbAreaID = new QLabel(this);
  leAreaID = new QLineEdit(this);
  leAreaID->setObjectName(QStringLiteral("leAreaID"));
  seLeft = numberEdit(this, "seLeft");
  seTop = numberEdit(this, "seTop");
  seWidth = numberEdit(this, "seWidth");
  seHeight = numberEdit(this, "seHeight");
  lbLeft = new QLabel(this);
  lbTop = new QLabel(this);
  lbWidth = new QLabel(this);
  lbHeight = new QLabel(this);
  lbNote = new QLabel(this);
  lbNote->setObjectName(QStringLiteral("lbNote"));
  lbNote->setWordWrap(true);
  lbNote->setMaximumWidth(200);
  side->addWidget(lbInputPic, 0, 0, 1, 2);
  side->addWidget(cbIDFile, 1, 0, 1, 2);
  side->addWidget(lbAreaID, 2, 0, 1, 2);
  side->addWidget(leAreaID, 3, 0, 1, 2);
  side->addWidget(lbLeft, 4, 0);
  side->addWidget(seLeft, 4, 1);
  side->addWidget(lbTop, 5, 0);
  side->addWidget(seTop, 5, 1);
  side->addWidget(lbWidth, 6, 0);
  side->addWidget(seWidth, 6, 1);
  side->addWidget(lbHeight, 7, 0);
  side->addWidget(seHeight, 7, 1);
  side->addWidget(lbNote, 8, 0, 1, 2);
  side->setRowStretch(9, 1);
  auto *bottom = new QHBoxLayout;
  outer->addLayout(bottom);
  leCurPosX = numberEdit(this, "leCurPosX");
  leCurPosY = numberEdit(this, "leCurPosY");
  for (QLineEdit *e : {leCurPosX, leCurPosY}) e->setReadOnly(true);
  lbDark = new QLabel(this);
  seDark = numberEdit(this, "seDark");
  btApply = new QPushButton(this);
  btApply->setObjectName(QStringLiteral("btApply"));
  btCancel = new QPushButton(this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  bottom->addWidget(new QLabel(QStringLiteral("X:"), this));
  bottom->addWidget(leCurPosX);
  bottom->addWidget(new QLabel(QStringLiteral("Y:"), this));
  bottom->addWidget(leCurPosY);
  bottom->addWidget(lbDark);
  bottom->addWidget(seDark);
  bottom->addStretch();
  bottom->addWidget(btApply);
  bottom->addWidget(btCancel);
  // Enter is handled in eventFilter(), so neither button may act as the automatic default for it.
  btApply->setAutoDefault(false);
  btCancel->setAutoDefault(false);

  // textEdited comes only from the user's typing, not from setText(), so writeSpins() does not
  // call back into spinChanged().
  for (QLineEdit *e : {seLeft, seTop, seWidth, seHeight})
    connect(e, &QLineEdit::textEdited, this, [this, e] { spinChanged(e); });
  connect(seDark, &QLineEdit::textEdited, this, [this](const QString &t) {
    bool ok = false;
    const int v = t.toInt(&ok);
    if (ok) setDarkness(v);
  });
  // activated comes only from a choice by the user, so filling the list in FormShow() does not
  // load pictures.
  connect(cbIDFile, &QComboBox::activated, this, [this] { chooseImage(cbIDFile->currentText()); });
  connect(btApply, &QPushButton::clicked, this, [this] { btApplyClick(); });
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Installing the same filter again in the loop below only moves it to the front; mouse events
  // are not handled twice.
  imInput->installEventFilter(this);
  // Key preview: the arrow keys are taken before any control sees them.
  for (QWidget *w : findChildren<QWidget *>()) w->installEventFilter(this);
  // The loop reaches only child widgets that exist by now, so new controls must be created above
  // it. The dialog itself is added for keys that arrive there.
  installEventFilter(this);
  UpdateLang();
}

void TFormArea::UpdateLang() {
  const TLng &l = m_main.lng();
  lbInputPic->setText(l.get("PropArea.Entry"));
  lbAreaID->setText(l.get("PropArea.ID"));
  lbLeft->setText(l.get("Common.Left"));
  lbTop->setText(l.get("Common.Top"));
  lbWidth->setText(l.get("Common.Width"));
  lbHeight->setText(l.get("Common.Height"));
  btCancel->setText(l.get("Common.Cancel"));
  // The language text holds a backslash and an n as two characters; they become a real line break.
  lbNote->setText(l.get("PropArea.Note").replace(QLatin1String("\\n"), QLatin1String("\n")));
  lbDark->setText(l.get("PropArea.Shading"));
  btApply->setText(l.get(mode == 0 ? "Common.Add" : "Common.Apply"));
}

// The slot is taken from CurArea right after the successful lookup, and exec() shows the dialog,
// which runs FormShow() with the mode set here. The mode stays 2 afterwards.
bool TFormArea::editArea(TFormMain &main, const QString &imageId, const QString &areaId) {
  SkinModel &m = main.model();
  if (!main.FormArea || !m.FindImageArea(imageId, areaId)) return false;
  TFormArea &d = *main.FormArea;
  d.mode = 2;
  d.pickedArea = m.CurArea;
  return d.exec() == QDialog::Accepted;
}

void TFormArea::showEvent(QShowEvent *e) {
  FormShow();
  QDialog::showEvent(e);
}

void TFormArea::closeEvent(QCloseEvent *e) {
  m_armed = false;
  QDialog::closeEvent(e);
}

void TFormArea::FormShow() {
  SkinModel &m = m_main.model();
  const TLng &l = m_main.lng();
  // Keeps spinChanged() from acting until the rectangle, the picture and the fields agree again.
  m_armed = false;
  lastHint.clear();
  m_dragHandle = 0;
  cbIDFile->clear();
  cbIDFile->setEnabled(true);
  leAreaID->setEnabled(true);
  for (const st_FilesName &img : m.Images)
    if (img.Used) cbIDFile->addItem(img.ID);
  QString image;
  sel = AreaSelection{};
  if (mode == 0) {
    setWindowTitle(l.get("PropArea.0"));
    leAreaID->clear();
    const SlotRef s = TFormMain::slotOfNode(m_main.SelectedNode);
    if (s.kind == KindImage) image = m.Images[std::size_t(s.index)].ID;
  } else {
    setWindowTitle(l.get("PropArea.1"));
    int slot = -1;
    if (mode == 1) {
      const SlotRef s = TFormMain::slotOfNode(m_main.SelectedNode);
      if (s.kind == KindArea) slot = s.index;
      // Remembered apart from the tree selection, because chooseImage() may select a picture's
      // node while this area is still being edited.
      m_editedArea = slot;
      m.CurArea = slot;
    } else if (mode == 2) {
      slot = pickedArea;
      cbIDFile->setEnabled(false);
      leAreaID->setEnabled(false);
    }
    if (slot >= 0 && slot < kMaxAreas) {
      const st_InputArea &a = m.Areas[std::size_t(slot)];
      sel.left = a.PosX;
      sel.top = a.PosY;
      // An area at 10 with width 20 gives right 30, the first column outside it.
      sel.right = a.PosX + a.Width;
      sel.bottom = a.PosY + a.Height;
      leAreaID->setText(a.ID);
      image = a.ImageID;
    }
  }
  UpdateLang();
  // An id that is not in the list gives -1, which leaves nothing chosen in the box.
  cbIDFile->setCurrentIndex(cbIDFile->findText(image, Qt::MatchExactly | Qt::MatchCaseSensitive));
  m_plain = QImage();
  m_plainShown = false;
  // The order matters: loadPicture() scrolls to the rectangle read above and sets picW and picH,
  // which were reset with sel and which fitToPicture() needs.
  loadPicture(cbIDFile->currentText(), true);
  sel.fitToPicture();
  writeSpins();
  seDark->setText(QString::number(m_main.settings().Darkness));
  leCurPosX->setText(QStringLiteral("0"));
  leCurPosY->setText(QStringLiteral("0"));
  drawSelection();
  m_armed = true;
  if (leAreaID->isEnabled()) leAreaID->setFocus();
}

void TFormArea::loadPicture(const QString &id, bool scroll) {
  const SkinModel &m = m_main.model();
  const int i = m.findImage(id);
  if (i < 0 || !m.Images[std::size_t(i)].bitmap) return;  // the previous picture stays
  // renewShaded() reads the rows as QRgb values, so the picture must have this 32-bit format.
  m_plain = m.Images[std::size_t(i)].bitmap->convertToFormat(QImage::Format_RGB32);
  sel.picW = m_plain.width();
  sel.picH = m_plain.height();
  imInput->resize(m_plain.size());
  renewShaded();
  imInput->update();
  if (scroll) {
    // Leaves up to 100 pixels of surroundings before the rectangle. The scroll bar limits the
    // value itself, so left 40 gives -60 and ends at its minimum.
    ScrollBoxImage->horizontalScrollBar()->setValue(sel.left - 100);
    ScrollBoxImage->verticalScrollBar()->setValue(sel.top - 100);
  }
}

void TFormArea::renewShaded() {
  // Made once per picture and shading: reopening the dialog on the same picture reuses it.
  const int d = qBound(0, m_main.settings().Darkness, 100);
  // A bitmap already in Format_RGB32 is shared by the conversion and keeps its cache key, so the
  // shading can be reused. One that had to be converted gets a new key each time and is shaded
  // again.
  if (!m_shaded.isNull() && m_shadedOf == m_plain.cacheKey() && m_shadedDark == d) return;
  // The table holds the darkened value of each channel level, so the loop over the pixels needs no
  // arithmetic. At 30 percent, 200 becomes 140 and 255 becomes 179; at 100 percent all levels
  // become 0.
  uchar dark[256];
  for (int c = 0; c < 256; ++c) dark[c] = uchar(c - (c * d) / 100);
  m_shaded = QImage(m_plain.size(), QImage::Format_RGB32);
  for (int y = 0; y < m_plain.height(); ++y) {
    const auto *from = reinterpret_cast<const QRgb *>(m_plain.constScanLine(y));
    auto *to = reinterpret_cast<QRgb *>(m_shaded.scanLine(y));
    for (int x = 0; x < m_plain.width(); ++x)
      to[x] = qRgb(dark[qRed(from[x])], dark[qGreen(from[x])], dark[qBlue(from[x])]);
  }
  m_shadedOf = m_plain.cacheKey();
  m_shadedDark = d;
}

// The rectangle with its frame of one pixel around it. For left 10 and width 20 the frame stands
// in columns 9 and 30, and this covers 9 to 30.
QRect TFormArea::frameRect() const { return QRect(sel.left - 1, sel.top - 1, sel.width() + 2, sel.height() + 2); }

void TFormArea::paintPicture(QPainter &p, const QRect &clip) const {
  // While the right button is held, the whole picture is drawn unshaded.
  const QImage &outside = m_plainShown ? m_plain : m_shaded;
  if (outside.isNull()) {
    p.fillRect(clip, palette().window());
    return;
  }
  p.setClipRect(clip);
  // Source and target use the same coordinates, as the canvas shows the picture unscaled.
  p.drawImage(clip.topLeft(), outside, clip);
  // Opaque mode fills the gaps of the dotted line with white, so the frame stands out on dark and
  // light pictures alike.
  p.setBackgroundMode(Qt::OpaqueMode);
  p.setBackground(Qt::white);
  p.setPen(QPen(Qt::black, 1, Qt::DotLine));
  // A one-pixel pen covers one more column and row than the size given, hence + 1 here against + 2
  // in frameRect().
  p.drawRect(QRect(sel.left - 1, sel.top - 1, sel.width() + 1, sel.height() + 1));
  // The inside comes from the unshaded picture. It does not touch the frame, which lies one pixel
  // further out.
  const QRect inner = QRect(sel.left, sel.top, sel.width(), sel.height()) & clip;
  if (!inner.isEmpty()) p.drawImage(inner.topLeft(), m_plain, inner);
}

// Paints the whole picture as the canvas would show it into an image of its own; null while there
// is no shaded picture.
QImage TFormArea::shown() const {
  if (m_shaded.isNull()) return QImage();
  QImage img(m_shaded.size(), QImage::Format_RGB32);
  QPainter p(&img);
  paintPicture(p, img.rect());
  return img;
}

void TFormArea::drawSelection() {
  // Only the old and the new rectangle change.
  imInput->update(QRegion(m_painted) + QRegion(frameRect()));
  // Kept so that the next call can also repaint the place this frame leaves.
  m_painted = frameRect();
}

void TFormArea::writeSpins() {
  // The old state is restored rather than set to true, so a call from FormShow() does not arm the
  // fields too early.
  const bool was = m_armed;
  m_armed = false;
  seLeft->setText(QString::number(sel.left));
  seTop->setText(QString::number(sel.top));
  seWidth->setText(QString::number(sel.width()));
  seHeight->setText(QString::number(sel.height()));
  m_armed = was;
}

void TFormArea::spinChanged(QLineEdit *changed) {
  // What is typed stays as typed: the frame follows the four values once they make a
  // rectangle on the picture, and OK checks them (a value half typed is never rewritten).
  if (!m_armed) return;
  int v = 0;
  if (!number(changed, &v)) return;
  int l = 0, t = 0, w = 0, h = 0;
  if (!number(seLeft, &l) || !number(seTop, &t) || !number(seWidth, &w) || !number(seHeight, &h)) return;
  // The frame keeps its last valid form otherwise. With a picture 100 wide and left 10, typing
  // "95" as width first gives a frame 9 wide; the second digit would reach 105, so it stays at 9.
  if (!onPicture(l, t, w, h)) return;
  sel.left = l;
  sel.top = t;
  sel.right = l + w;
  sel.bottom = t + h;
  drawSelection();
}

bool TFormArea::onPicture(int l, int t, int w, int h) const {
  if (l < 0 || t < 0 || w < 1 || h < 1) return false;
  // Without a picture there is no edge to check against.
  return sel.picW <= 0 || sel.picH <= 0 || (l + w <= sel.picW && t + h <= sel.picH);
}

void TFormArea::setDarkness(int percent) {
  // Goes into the editor's settings at once, and Cancel does not put the old value back.
  m_main.settings().Darkness = qBound(0, percent, 100);
  if (percent > 100) seDark->setText(QStringLiteral("100"));
  renewShaded();
  imInput->update();
}

void TFormArea::chooseImage(const QString &id) {
  // The rectangle is not fitted to the new picture here; btApplyClick() refuses one that does not
  // fit.
  loadPicture(id, false);
  drawSelection();
  QTreeWidgetItem *files = m_main.root(1);
  for (int i = 0; i < files->childCount(); ++i) {
    const SlotRef s = TFormMain::slotOfNode(files->child(i));
    if (s.kind == KindImage && m_main.model().Images[std::size_t(s.index)].ID == id) {
      // The new selection is also where btApplyClick() hangs an added area, so it has to follow
      // the list.
      m_main.SelectedNode = files->child(i);
      m_main.tree()->setCurrentItem(files->child(i));
      break;
    }
  }
}

void TFormArea::mousePress(Qt::MouseButton b, const QPoint &p) {
  if (b == Qt::RightButton) {
    m_plainShown = true;
    imInput->update();
    return;
  }
  if (b != Qt::LeftButton) return;
  m_dragHandle = sel.hitTest(p.x(), p.y());
  if (m_dragHandle) {
    m_dragStart = p;
    // A copy of the rectangle at the press, from which drag() works until the button is released.
    m_grab = sel;
    return;
  }
  // A click elsewhere moves the top-left corner there, keeping the size.
  sel.typed(p.x(), p.y(), sel.width(), sel.height());
  writeSpins();
  drawSelection();
}

void TFormArea::mouseMove(const QPoint &p) {
  leCurPosX->setText(QString::number(p.x()));
  leCurPosY->setText(QString::number(p.y()));
  if (!m_dragHandle) {
    // Indexed by the result of hitTest(), so the order must follow its handle numbers, with the
    // plain arrow for 0.
    static const Qt::CursorShape shapes[10] = {Qt::ArrowCursor,  Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                               Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::SizeAllCursor,
                                               Qt::SizeHorCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor,
                                               Qt::SizeFDiagCursor};
    imInput->setCursor(shapes[sel.hitTest(p.x(), p.y())]);
    return;
  }
  sel.drag(m_dragHandle, m_grab, p.x() - m_dragStart.x(), p.y() - m_dragStart.y());
  writeSpins();
  drawSelection();
}

void TFormArea::mouseRelease(Qt::MouseButton b) {
  if (b == Qt::LeftButton) m_dragHandle = 0;
  if (b == Qt::RightButton) {
    m_plainShown = false;
    imInput->update();
  }
}

void TFormArea::keyArrow(int key, Qt::KeyboardModifiers mods) {
  sel.key(key, mods);
  writeSpins();
  drawSelection();
}

bool TFormArea::eventFilter(QObject *o, QEvent *e) {
  if (o == imInput) {
    // The cast is used only below, where the type shows a mouse event. These events are not
    // consumed and go on to the canvas.
    auto *me = static_cast<QMouseEvent *>(e);
    if (e->type() == QEvent::MouseButtonPress) mousePress(me->button(), me->position().toPoint());
    else if (e->type() == QEvent::MouseMove) mouseMove(me->position().toPoint());
    else if (e->type() == QEvent::MouseButtonRelease) mouseRelease(me->button());
  }
  if (e->type() == QEvent::KeyPress && isVisible()) {
    auto *ke = static_cast<QKeyEvent *>(e);
    switch (ke->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Left:
      case Qt::Key_Right:
        // Arrow keys move the rectangle even while a text field has the focus, so they do not move
        // the text cursor there.
        keyArrow(ke->key(), ke->modifiers());
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        btApplyClick();
        return true;
      case Qt::Key_Escape:
        reject();
        return true;
      default: break;
    }
  }
  return QDialog::eventFilter(o, e);
}

bool TFormArea::btApplyClick() {
  SkinModel &m = m_main.model();
  const TLng &l = m_main.lng();
  lastHint.clear();
  // Returns false so that a failed check can return its result directly. lastHint keeps the text
  // that was shown.
  auto refuseText = [&](QLineEdit *at, const QString &title, const QString &text) {
    lastHint = text;
    showBalloon(at, title, lastHint);
    return false;
  };
  auto refuse = [&](QLineEdit *at, const char *key) { return refuseText(at, l.get("BH.NoParam"), l.get(key)); };
  int x = 0, y = 0, w = 0, h = 0;
  if (leAreaID->text().isEmpty()) return refuse(leAreaID, "BH.TypeAreaID");
  if (!number(seLeft, &x)) return refuse(seLeft, "BH.TypeLeft");
  if (!number(seTop, &y)) return refuse(seTop, "BH.TypeTop");
  if (!number(seWidth, &w)) return refuse(seWidth, "BH.TypeWidth");
  if (!number(seHeight, &h)) return refuse(seHeight, "BH.TypeHeight");
  // The values are stored as typed, or refused when the rectangle would leave the picture:
  // never changed into others.
  const bool pic = sel.picW > 0 && sel.picH > 0;
  // Without a picture the largest 16-bit value takes the place of its size.
  const int maxW = pic ? sel.picW : 32767, maxH = pic ? sel.picH : 32767;
  const QString wrong = l.get("BH.WrongParam");
  if (x < 0 || x >= maxW) return refuseText(seLeft, wrong, l.get("BH.AreaLeft").arg(maxW - 1));
  if (y < 0 || y >= maxH) return refuseText(seTop, wrong, l.get("BH.AreaTop").arg(maxH - 1));
  // On a picture 100 wide with left 90, width 10 passes and 11 is refused, with 10 named as the
  // limit. Without a picture number() has already limited the width.
  if (w < 1 || (pic && x + w > maxW)) return refuseText(seWidth, wrong, l.get("BH.AreaWidth").arg(maxW - x));
  if (h < 1 || (pic && y + h > maxH)) return refuseText(seHeight, wrong, l.get("BH.AreaHeight").arg(maxH - y));
  sel.left = x;
  sel.top = y;
  sel.right = x + w;
  sel.bottom = y + h;
  drawSelection();
  m.SkinModified = true;
  auto store = [&](st_InputArea &a) {
    // number() held each value within 16 bits, so these casts lose nothing.
    a.PosX = int16_t(sel.left);
    a.PosY = int16_t(sel.top);
    a.Width = int16_t(sel.width());
    a.Height = int16_t(sel.height());
  };
  const QString image = cbIDFile->currentText(), id = leAreaID->text();
  // A second area of one picture with the same id (the player ignores letter case) is
  // stored all the same, after a warning: the player would only ever find the first.
  auto warnRepeated = [&](int self) {
    for (int i = 0; i < kMaxAreas; ++i) {
      const st_InputArea &a = m.Areas[std::size_t(i)];
      // self is the slot being edited, which must not match itself; a new area passes -1, so all
      // used slots are compared.
      if (i != self && a.Used && a.ImageID.compare(image, Qt::CaseInsensitive) == 0 &&
          a.ID.compare(id, Qt::CaseInsensitive) == 0) {
        platform::dialogs().message(this, l.get("Error.RepeatedAreaID") + QLatin1Char(' ') + id, QString(),
                                    platform::DialogIcon::Warning, {platform::DialogButton::Ok},
                                    platform::DialogButton::Ok);
        return;
      }
    }
  };
  if (mode == 1 && m_editedArea >= 0) {
    st_InputArea &a = m.Areas[std::size_t(m_editedArea)];
    warnRepeated(m_editedArea);
    // Must be found out before ImageID is overwritten in the next line.
    const bool moved = a.ImageID != image;
    a.ImageID = image;
    a.ID = id;
    store(a);
    QTreeWidgetItem *node = m_main.nodeFor({KindArea, m_editedArea});
    if (node) {
      node->setText(0, m_main.elementText({KindArea, m_editedArea}));
      // An area moved to another picture moves under that picture's node.
      const int img = m.findImage(image);
      QTreeWidgetItem *to = moved && img >= 0 ? m_main.nodeFor({KindImage, img}) : nullptr;
      if (to && node->parent() != to) {
        // Qt does not add an item that still has a parent, so it is taken out first.
        node->parent()->removeChild(node);
        to->addChild(node);
      }
    }
    accept();
    return true;
  }
  if (mode == 2 && pickedArea >= 0 && pickedArea < kMaxAreas) {
    // Only the rectangle is written, as the picture and the id were locked.
    store(m.Areas[std::size_t(pickedArea)]);
    accept();
    return true;
  }
  if (mode == 0) {
    const int slot = m.firstFree(KindArea);
    if (slot < 0) {
      platform::dialogs().message(this, noSpaceMessage(l, KindArea), QString(), platform::DialogIcon::Error,
                                  {platform::DialogButton::Ok}, platform::DialogButton::Ok);
      return false;
    }
    warnRepeated(-1);
    st_InputArea &a = m.Areas[std::size_t(slot)];
    // Clears what an earlier area may have left in the slot before it is filled.
    a = st_InputArea{};
    a.Kind = KindArea;
    a.Used = 1;
    a.ImageID = image;
    a.ID = id;
    store(a);
    m.CurArea = slot;
    QTreeWidgetItem *parent = m_main.SelectedNode;
    // When the selected node is not a picture, the node of the picture chosen in the list is used;
    // if there is none, the area is stored without a tree node.
    if (TFormMain::slotOfNode(parent).kind != KindImage) {
      const int img = m.findImage(image);
      parent = img >= 0 ? m_main.nodeFor({KindImage, img}) : nullptr;
    }
    if (parent) {
      m_main.addElementNode(parent, {KindArea, slot});
      parent->setExpanded(true);
    }
    return true;  // the dialog stays open for the next area
  }
  // Reached when mode 1 found no area in the selected node or mode 2 has a slot out of range; the
  // dialog stays open.
  return false;
}

}  // namespace qx::skineditor
