#include "skineditor/PreviewControls.h"

#include <QMouseEvent>
#include <QPainter>

#include "skineditor/OptiFont.h"
#include "skineditor/PreviewClock.h"
#include "skineditor/PreviewPaint.h"

namespace qx::skineditor {

OptiControl::OptiControl(PreviewHost *host, QWidget *parent, const QColor &plain)
    : QWidget(parent), m_host(host), m_plain(plain) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(false);
}

void OptiControl::mousePressEvent(QMouseEvent *e) {
  Dragging = e->button() != Qt::LeftButton;
  pressed(e->button(), e->position().toPoint());
  if (m_host) m_host->CtlMouseDown(this, e->button(), e->position().toPoint());
  Focused = true;
  update();
}

void OptiControl::mouseMoveEvent(QMouseEvent *e) {
  if (Dragging && m_host) m_host->CtlMouseMove(this, e->position().toPoint());
  moved(e->position().toPoint());
}

void OptiControl::mouseReleaseEvent(QMouseEvent *) {
  Dragging = false;
  released();
  update();
}

void OptiControl::mouseDoubleClickEvent(QMouseEvent *) {
  if (m_host) m_host->PropertyClick(this);
}

void OptiControl::paintPlain(QPainter &p) { p.fillRect(rect(), m_plain); }

void OptiControl::paintFocus(QPainter &p) {
  if (!Focused) return;
  QPen pen(Qt::black);
  pen.setStyle(Qt::DotLine);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- button ----

TOptiBtn::TOptiBtn(PreviewHost *host, QWidget *parent) : OptiControl(host, parent, Qt::green) {}

void TOptiBtn::pressed(Qt::MouseButton, const QPoint &) {
  Pressed = true;
  Down = !Down;
}

void TOptiBtn::paintEvent(QPaintEvent *) {
  QPainter p(this);
  paintPlain(p);
  const bool hover = forcedHover >= 0 ? forcedHover != 0 : underMouse();
  const int row = (hover ? 1 : 0) + (Pressed ? 1 : 0);
  QRect src = rect().translated(0, (height() + 1) * row);
  if (Toggle && Down) src.translate(width() + 1, 0);
  if (!Picture.isNull()) p.drawImage(QPoint(0, 0), Picture, src);
  paintFocus(p);
}

// ---- panel ----

TOptiPanel::TOptiPanel(PreviewHost *host, QWidget *parent) : OptiControl(host, parent, Qt::green) {}

void TOptiPanel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  paintPlain(p);
  DrawAt(Picture, p, 0, 0);
  paintFocus(p);
}

// ---- seek bar ----

SeekScale seekScale(int R, int64_t length) {
  SeekScale out;
  if (length <= 0) return out;
  const int S = R - 28;
  const int n = S / 34 - 1;
  const int64_t sec = 1000000;
  int64_t step = length;
  if (n > 0) {
    step = length / n;
    static const int64_t ladder[] = {10, 50, 100, 150, 300, 600, 3000, 6000, 9000, 18000, 36000, 72000, 180000};
    if (step < 10 * sec) step = 10 * sec;
    for (std::size_t i = 0; i + 1 < std::size(ladder); ++i)
      if (step > ladder[i] * sec && step < ladder[i + 1] * sec) {
        step = ladder[i + 1] * sec;
        break;
      }
  }
  out.step = step;
  for (int64_t j = 0; j <= length / step; ++j) out.labelX.push_back(int(14 + (j * S * step) / length));
  return out;
}

TOptiSeeker::TOptiSeeker(PreviewHost *host, QWidget *parent) : OptiControl(host, parent, Qt::red) {}

void TOptiSeeker::SetPositionFromX(int x) {
  const int span = width() - 24;
  int64_t p = span > 0 ? (int64_t(x - 12) * Length) / span : 0;
  p = qBound<int64_t>(0, p, Length);
  Position = p;
  if (m_host) m_host->previewClock().Position = p;
  update();
}

void TOptiSeeker::pressed(Qt::MouseButton b, const QPoint &pos) {
  if (b != Qt::LeftButton) return;
  if (m_host) Length = m_host->previewClock().Duration;
  SetPositionFromX(pos.x());
  Scrubbing = true;
}

void TOptiSeeker::moved(const QPoint &pos) {
  if (Scrubbing) SetPositionFromX(pos.x());
}

void TOptiSeeker::label(QPainter &p, int x, const QString &text) {
  if (Font && !text.isEmpty()) Font->DrawString(text, p, QRect(QPoint(x - 12, 0), QPoint(width() - 1, 4)));
  DrawAt(HiTickPicture, p, x, 7);
}

void TOptiSeeker::paintEvent(QPaintEvent *) {
  QPainter p(this);
  paintPlain(p);
  if (m_host) {
    Length = m_host->previewClock().Duration;
    Position = m_host->previewClock().Position;
  }
  const int R = width(), H = height();
  StretchSplit(BgPicture, p, rect(), SplitX, SplitY);
  if (Position != 0) {
    const int F = Length > 0 ? int((int64_t(R - 29) * Position) / Length + 16) : 14;
    if (F > 0) StretchSplit(FillPicture, p, QRect(0, 0, F, H), SplitX, SplitY);
  }
  label(p, R - 14, QString());
  if (Length > 0) {
    const int S = R - 28;
    const SeekScale sc = seekScale(R, Length);
    for (std::size_t j = 0; j < sc.labelX.size(); ++j) {
      for (int k = 1; k <= 4; ++k) {
        const int64_t t = int64_t(j) * sc.step + (sc.step * k) / 5;
        if (t < Length) DrawAt(LoTickPicture, p, int(14 + (S * t) / Length), 7);
      }
      label(p, sc.labelX[j],
            PreviewClock::FormatTime(QStringLiteral("{H}:{M}:{S}"), true, (int64_t(j) * sc.step) / 1000));
    }
    if (m_host)
      for (int64_t b : m_host->previewClock().Bookmarks) {
        const int x = int(14 + (S * (b * 10000)) / Length);
        DrawAt(HiTickPicture, p, x - 1, 18);
        DrawAt(HiTickPicture, p, x + 1, 18);
      }
  }
  const int tx = Length > 0 ? int((int64_t(R - 29) * Position) / Length + 2) : 0;
  DrawAt(ThumbPicture, p, tx, H - ThumbPicture.height());
  paintFocus(p);
}

// ---- slider ----

TOptiSlider::TOptiSlider(PreviewHost *host, QWidget *parent) : OptiControl(host, parent, Qt::red) {}

void TOptiSlider::SetPercentFromX(int x) {
  const int span = width() - 10;
  const int v = span > 0 ? (100 * x - 400) / span : (x >= width() / 2 ? 100 : 0);
  Percent = qBound(0, v, 100);
  update();
}

void TOptiSlider::pressed(Qt::MouseButton b, const QPoint &pos) {
  if (b != Qt::LeftButton) return;
  SetPercentFromX(pos.x());
  Scrubbing = true;
}

void TOptiSlider::moved(const QPoint &pos) {
  if (Scrubbing) SetPercentFromX(pos.x());
}

void TOptiSlider::paintEvent(QPaintEvent *) {
  QPainter p(this);
  paintPlain(p);
  StretchSplit(BgPicture, p, rect(), SplitX, SplitY);
  const int d = (width() - 10) * Percent / 100;
  if (Percent != 0 && d + 5 > 0) StretchSplit(FillPicture, p, QRect(0, 0, d + 5, height()), SplitX, SplitY);
  DrawAt(ThumbPicture, p, d, 0);
  paintFocus(p);
}

// ---- text ----

TOptiText::TOptiText(PreviewHost *host, QWidget *parent) : OptiControl(host, parent, Qt::white) {}

void TOptiText::paintEvent(QPaintEvent *) {
  QPainter p(this);
  paintPlain(p);
  ShownText = m_host ? m_host->previewClock().ExpandTags(Text) : Text;
  StretchSplit(Picture, p, rect(), SplitX, SplitY);
  if (BitmapFont) {
    BitmapFont->DrawString(ShownText, p, rect());
  } else {
    QFont f(FontName);
    f.setPointSize(qMax(1, FontSize));
    f.setBold(Bold == 1);
    p.setFont(f);
    p.setPen(m_host ? m_host->previewColor(m_host->editorActive() ? 40 : 41) : QColor(Qt::black));
    const QFontMetrics fm(f);
    QString t = width() < 16 ? QString() : ShownText;
    while (!t.isEmpty() && fm.horizontalAdvance(t) > width() - 15) t.chop(1);
    if (!t.isEmpty()) p.drawText((width() - fm.horizontalAdvance(t)) / 2, TopDelta + fm.ascent(), t);
  }
  paintFocus(p);
}

}  // namespace qx::skineditor
