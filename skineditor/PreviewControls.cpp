/*
 * Implements the widgets that imitate the player's button, panel, seek bar, slider and text.
 * OptiControl receives the mouse events, passes them to the host for selecting and moving, and
 * hands them to the subclass through pressed, moved and released. Each paintEvent works from back
 * to front: plain colour, pictures, then the focus frame on top. The seek bar and the texts share
 * the host's clock, so scrubbing the bar also changes the position the texts show.
 */
#include "skineditor/PreviewControls.h"

#include <QMouseEvent>
#include <algorithm>
#include <QPainter>

#include "skineditor/OptiFont.h"
#include "skineditor/PreviewClock.h"
#include "skineditor/PreviewPaint.h"

namespace qx::skineditor {

OptiControl::OptiControl(PreviewHost *host, QWidget *parent, const QColor &plain)
    : QWidget(parent), m_host(host), m_plain(plain) {
  // A control without a plain colour lets its parent show where its picture leaves room.
  setAttribute(Qt::WA_OpaquePaintEvent, plain.isValid());
  // Without tracking, move events arrive just while a button is held, which mouseMoveEvent relies
  // on.
  setMouseTracking(false);
}

// A button other than the left starts a drag of the control itself; the left one is left to
// pressed(). Focused is set after the host call, so the pressed control ends up focused whatever
// the host does to the flag.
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

// Does not call the base class, which would treat the second click as another press and flip a
// toggle button again.
void OptiControl::mouseDoubleClickEvent(QMouseEvent *) {
  if (m_host) m_host->PropertyClick(this);
}

void OptiControl::paintPlain(QPainter &p) {
  if (m_plain.isValid()) p.fillRect(rect(), m_plain);
}

void OptiControl::paintFocus(QPainter &p) {
  if (!Focused || s_snapshot) return;
  // Black dots on white: seen on dark and on light skins alike.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white));
  // drawRect with a one-pixel pen covers one pixel more than the given size, so without the -1 the
  // right and bottom edges would be cut off.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  QPen pen(Qt::black);
  pen.setStyle(Qt::DotLine);
  p.setPen(pen);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool OptiControl::s_snapshot = false;

// ---- button ----

TOptiBtn::TOptiBtn(PreviewHost *host, QWidget *parent) : OptiControl(host, parent, Qt::green) {}

void TOptiBtn::pressed(Qt::MouseButton b, const QPoint &) {
  // The right and middle buttons move the control; only a left click presses it.
  if (b != Qt::LeftButton) return;
  Pressed = true;
  Down = !Down;
}

void TOptiBtn::paintEvent(QPaintEvent *) {
  QPainter p(this);
  paintPlain(p);
  const bool hover = forcedHover >= 0 ? forcedHover != 0 : underMouse();
  // Picture frames are stacked with a one-pixel gap: row 0 is idle, row 1 hovered or pressed, row
  // 2 both; a second column holds the toggled state. A 40 x 20 button that is hovered, pressed and
  // toggled on reads from (41, 42).
  const int row = (hover ? 1 : 0) + (Pressed ? 1 : 0);
  QRect src = rect().translated(0, (height() + 1) * row);
  if (Toggle && Down) src.translate(width() + 1, 0);
  if (!Picture.isNull()) p.drawImage(QPoint(0, 0), Picture, src);
  paintFocus(p);
}

// ---- panel ----

// As the player draws a panel: its picture stretched over it at the first column and row.
TOptiPanel::TOptiPanel(PreviewHost *host, QWidget *parent) : OptiControl(host, parent, QColor()) {}

void TOptiPanel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  paintPlain(p);
  StretchSplit(Picture, p, rect(), 0, 0);
  paintFocus(p);
}

// ---- seek bar ----

SeekScale seekScale(int R, int64_t length) {
  // As the player scales its seek bar, so the preview's labels stand where the player's do:
  // one label per 34 pixels, the step rounded up to the next of 1 s, 5 s, ... 5 h.
  SeekScale out;
  if (length <= 0) return out;
  const int S = R - 28;
  const int64_t sec = 1000000;
  // For a width of 368, S is 340 and n is 10. A film of 5400 s gives s = 600 s, which is on the
  // ladder, so ten labels run from x 14 to x 354. With n of 1 or less the step is the whole
  // length, and above 5 h it stays unrounded.
  const int n = S / 34;
  int64_t step = length;
  if (n > 1) {
    const int64_t s = length / (n - 1);
    step = std::max<int64_t>(s, 1);
    static const int64_t ladder[] = {1, 5, 10, 15, 30, 60, 300, 600, 900, 1800, 3600, 7200, 18000};
    for (int64_t l : ladder)
      if (s <= l * sec) {
        step = l * sec;
        break;
      }
  }
  out.step = step;
  for (int64_t j = 0; j <= length / step; ++j) out.labelX.push_back(int(14 + (j * S * step) / length));
  return out;
}

QString seekLabel(int64_t t) {
  // Adding half a second rounds to the nearest one: 1500000 microseconds show as 00:00:02.
  const int64_t secs = (t + 500000) / 1000000;
  auto two = [](int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  return two(secs / 3600) + QLatin1Char(':') + two(secs / 60 % 60) + QLatin1Char(':') + two(secs % 60);
}

TOptiSeeker::TOptiSeeker(PreviewHost *host, QWidget *parent) : OptiControl(host, parent, Qt::red) {}

// Leaves 12 pixels free at each end: at width 324, x 162 is the middle of the film. The result
// must also go to the clock, because paintEvent copies Position back from there.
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
  // Refreshed first, since SetPositionFromX scales by Length.
  if (m_host) Length = m_host->previewClock().Duration;
  SetPositionFromX(pos.x());
  Scrubbing = true;
}

void TOptiSeeker::moved(const QPoint &pos) {
  // moved() also runs while another button drags the control; this flag keeps that from seeking.
  if (Scrubbing) SetPositionFromX(pos.x());
}

void TOptiSeeker::label(QPainter &p, int x, const QString &text) {
  // The text starts 12 pixels left of the tick and may run to the right edge. The tick is drawn
  // even when the text is empty.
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
    // The fill ends 14 pixels right of the thumb's left edge, computed below with the same term:
    // at width 368 and half the film it is 185 wide and the thumb stands at 171.
    const int F = Length > 0 ? int((int64_t(R - 29) * Position) / Length + 16) : 14;
    if (F > 0) StretchSplit(FillPicture, p, QRect(0, 0, F, H), SplitX, SplitY);
  }
  label(p, R - 14, QString());
  if (Length > 0) {
    const int S = R - 28;
    const SeekScale sc = seekScale(R, Length);
    for (std::size_t j = 0; j < sc.labelX.size(); ++j) {
      // Four small ticks split each step into fifths, every 120 s for a step of 600 s; the test
      // drops those past the end of the film.
      for (int k = 1; k <= 4; ++k) {
        const int64_t t = int64_t(j) * sc.step + (sc.step * k) / 5;
        if (t < Length) DrawAt(LoTickPicture, p, int(14 + (S * t) / Length), 7);
      }
      label(p, sc.labelX[j], seekLabel(int64_t(j) * sc.step));
    }
    if (m_host)
      for (int64_t b : m_host->previewClock().Bookmarks) {
        // Bookmarks are in hundredths of a second, so the factor 10000 brings them to the
        // microseconds of Length.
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
  // Inverse of the thumb position in paintEvent, with the pointer 4 pixels inside the thumb: at
  // width 110, x 54 gives 50 percent, drawn at 50. A slider 10 pixels wide or less has no travel,
  // so each half picks an end.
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

// Navy where no background is drawn, as in the player.
TOptiText::TOptiText(PreviewHost *host, QWidget *parent) : OptiControl(host, parent, QColor(0, 0, 128)) {}

void TOptiText::paintEvent(QPaintEvent *) {
  QPainter p(this);
  paintPlain(p);
  // Expanded anew at every paint, so the time tags follow the clock.
  ShownText = m_host ? m_host->previewClock().ExpandTags(Text) : Text;
  StretchSplit(Picture, p, rect(), SplitX, SplitY);
  if (BitmapFont) {
    BitmapFont->DrawString(ShownText, p, rect());
  } else {
    QFont f(FontName);
    f.setPointSize(qMax(1, FontSize));
    f.setBold(Bold == 1);
    p.setFont(f);
    p.setPen(m_host ? m_host->previewColor(s_snapshot || m_host->editorActive() ? 40 : 41) : QColor(Qt::black));
    const QFontMetrics fm(f);
    // Keeps 15 pixels free, so a narrower widget shows no text; otherwise characters are cut from
    // the end until the rest fits.
    QString t = width() < 16 ? QString() : ShownText;
    while (!t.isEmpty() && fm.horizontalAdvance(t) > width() - 15) t.chop(1);
    // drawText takes the baseline, so the ascent is added to make TopDelta the distance to the top
    // of the line.
    if (!t.isEmpty()) p.drawText((width() - fm.horizontalAdvance(t)) / 2, TopDelta + fm.ascent(), t);
  }
  paintFocus(p);
}

}  // namespace qx::skineditor
