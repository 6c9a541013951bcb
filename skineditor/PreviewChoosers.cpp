/*
 * Draws a mock file-open window whose colours all come from one 20-entry array held by TFormFOD.
 * The two lists keep a reference to that array and read it at each paint, so after a change they
 * need just a repaint. The caption and buttons carry copies in their palettes, which applyColors
 * has to rewrite; setColors does both. Hover picks between entries: the lists track it themselves,
 * the buttons through the window's event filter.
 */
#include "skineditor/PreviewChoosers.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include "skineditor/Lng.h"

namespace qx::skineditor {

namespace {

// Sized in pixels, not points, so the text keeps its proportion to the fixed pixel layout at any
// screen DPI.
QFont tahoma(int px) {
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(px);
  f.setBold(true);
  return f;
}

void paintLabel(QLabel *l, QRgb bg, QRgb fg) {
  QPalette p = l->palette();
  p.setColor(QPalette::Window, QColor(bg));
  p.setColor(QPalette::WindowText, QColor(fg));
  l->setPalette(p);
}

}  // namespace

// ---- lists ----

ChooserList::ChooserList(QWidget *parent, Kind kind, const std::array<QRgb, 20> &colors)
    : QWidget(parent), m_kind(kind), m_colors(colors) {
  setFont(tahoma(17));
  setAttribute(Qt::WA_Hover);
}

// The selected row takes entry 3 under the mouse and 4 otherwise, in both lists; other rows take 6
// or 8 for drives and 5 or 7 for folders. Hover counts for the whole list, not for the row under
// the pointer.
QRgb ChooserList::fillOf(int row) const {
  const bool sel = row == selectedRow;
  if (m_kind == Drives) return m_colors[m_hover ? (sel ? 3 : 6) : (sel ? 4 : 8)];
  return m_colors[m_hover ? (sel ? 3 : 5) : (sel ? 4 : 7)];
}

QRgb ChooserList::textOf(int row) const {
  if (row == selectedRow) return m_colors[0];
  if (m_kind == Drives) {
    if (row == 0 || row == 4) return m_colors[16];  // removable drives
    if (row == 3) return m_colors[17];              // optical drive
    return m_colors[15];                            // hard drives
  }
  // Rows 0 to 6 are the seven bracketed names set in the TFormFOD constructor; adding a folder
  // there means moving this bound.
  return m_colors[row <= 6 ? 1 : 2];  // folders, then files
}

void ChooserList::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // The list's own colour shows below the rows.
  p.fillRect(rect(), QColor(m_colors[m_kind == Drives ? (m_hover ? 6 : 8) : (m_hover ? 5 : 7)]));
  p.setFont(font());
  const int rowH = 30;
  // There is no scrolling: 16 rows need 480 pixels, so in a list 324 high the last ones are
  // clipped.
  for (int r = 0; r < rows.size(); ++r) {
    const QRect row(0, r * rowH, width(), rowH);
    p.fillRect(row, QColor(fillOf(r)));
    p.setPen(QColor(textOf(r)));
    p.drawText(row, Qt::AlignLeft | Qt::AlignTop, rows[r]);
  }
}

void ChooserList::enterEvent(QEnterEvent *) {
  m_hover = true;
  if (parentWidget()) parentWidget()->update();
  update();
}

void ChooserList::leaveEvent(QEvent *) {
  m_hover = false;
  if (parentWidget()) parentWidget()->update();
  update();
}

// ---- the window ----

TFormFOD::TFormFOD(QWidget *parent, bool subtitles) : QWidget(parent), m_subtitles(subtitles) {
  setObjectName(QLatin1String(subtitles ? "FormSOD" : "FormFOD"));
  setMinimumSize(600, 400);
  setAutoFillBackground(false);
  lbCaption = new QLabel(this);
  lbCaption->setObjectName(QStringLiteral("lbCaption"));
  lbCaption->setAlignment(Qt::AlignCenter);
  lbCaption->setAutoFillBackground(true);
  lbCaption->setFont(tahoma(15));
  lbCaption->setText(subtitles ? QStringLiteral("[Film 1.srt]  /home/user/Video/Films")
                               : QStringLiteral("[Film 1.avi]  /home/user/Video/Films"));
  // Pass the member itself: the lists keep a reference to it, so a temporary would dangle.
  lbDrive = new ChooserList(this, ChooserList::Drives, Colors);
  lbDrive->setObjectName(QStringLiteral("lbDrive"));
  lbDrive->rows = {QStringLiteral("[A:\\]"), QStringLiteral("[C:\\]"), QStringLiteral("[D:\\]"),
                   QStringLiteral("[E:\\]"), QStringLiteral("[F:\\]")};
  lbDir = new ChooserList(this, ChooserList::Dirs, Colors);
  lbDir->setObjectName(QStringLiteral("lbDir"));
  lbDir->rows = {QStringLiteral("[..]"),     QStringLiteral("[Cartoons]"), QStringLiteral("[Concerts]"),
                 QStringLiteral("[Films]"),  QStringLiteral("[Music]"),    QStringLiteral("[Serials]"),
                 QStringLiteral("[Travel]")};
  const int files = subtitles ? 6 : 9;
  for (int i = 1; i <= files; ++i)
    lbDir->rows << (subtitles ? QStringLiteral("Film %1.srt") : QStringLiteral("Film %1.avi")).arg(i);
  auto button = [this](const char *name, int x) {
    auto *b = new QLabel(this);
    b->setObjectName(QLatin1String(name));
    b->setAlignment(Qt::AlignCenter);
    b->setAutoFillBackground(true);
    b->setFont(tahoma(17));
    b->setGeometry(x, 362, 180, 38);
    b->setAttribute(Qt::WA_Hover);
    b->installEventFilter(this);
    return b;
  };
  if (!subtitles) bt1 = button("bt1", 8);
  bt2 = button("bt2", 228);
  bt3 = button("bt3", 420);
  resize(608, 408);
  applyColors();
}

void TFormFOD::UpdateLang(const TLng &l) {
  if (bt1) bt1->setText(l.get("Forms.FOD.AddPL"));
  bt2->setText(m_subtitles ? l.get("Forms.SOD.AddSubs") : l.get("Forms.FOD.Play"));
  bt3->setText(l.get("Common.Cancel"));
}

// The lists cannot notice a change made through their reference, hence their explicit updates.
void TFormFOD::setColors(const std::array<QRgb, 20> &colors) {
  if (colors == Colors) return;
  Colors = colors;
  applyColors();
  update();
  lbDrive->update();
  lbDir->update();
}

void TFormFOD::applyColors() {
  paintLabel(lbCaption, Colors[13], Colors[14]);
  // underMouse keeps the hover colour when the set changes while the pointer rests on a button.
  for (QLabel *b : {bt1, bt2, bt3})
    if (b) paintLabel(b, b->underMouse() ? Colors[12] : Colors[10], Colors[11]);
}

void TFormFOD::paintEvent(QPaintEvent *) {
  QPainter(this).fillRect(rect(), QColor(Colors[9]));
}

// Each show puts the selection back on the second drive and on "[Films]", the folder named in the
// caption.
void TFormFOD::showEvent(QShowEvent *) {
  lbDrive->selectedRow = 1;
  lbDir->selectedRow = 3;
}

// Offsets are taken from the 608 x 408 base size. At 700 x 500 both are 92: the caption becomes
// 684 wide and the buttons move down to y 454, keeping their x and width.
void TFormFOD::resizeEvent(QResizeEvent *) {
  const int dw = width() - 608, dh = height() - 408;
  lbCaption->setGeometry(8, 8, 592 + dw, 25);
  lbDrive->setGeometry(8, 32, 65, 324 + dh);
  lbDir->setGeometry(79, 32, 521 + dw, 324 + dh);
  for (QLabel *b : {bt1, bt2, bt3})
    if (b) b->move(b->x(), 362 + dh);
}

bool TFormFOD::eventFilter(QObject *o, QEvent *e) {
  auto *b = qobject_cast<QLabel *>(o);
  if (b && (b == bt1 || b == bt2 || b == bt3)) {
    if (e->type() == QEvent::Enter) paintLabel(b, Colors[12], Colors[11]);
    if (e->type() == QEvent::Leave) paintLabel(b, Colors[10], Colors[11]);
  }
  return QWidget::eventFilter(o, e);
}

}  // namespace qx::skineditor
