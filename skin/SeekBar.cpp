/*
 * Draws the seek bar with its time scale, bookmarks and thumb, and turns presses and drags into
 * player positions. CurrentLook gathers the player's state into a Look; Refresh compares it with
 * the one last painted and asks for a repaint of the whole bar or of a narrow strip. paintEvent
 * copies the chosen Look into Position and Duration, which DrawScale relies on. The mouse handlers
 * raise SeekRequested, and SeekTo lowers it when it sends a position. The wrapper at the end fills
 * a new bar from the attributes of a skin node.
 */
#include "skin/SeekBar.h"

#include "core/ModelManager.h"
#include "skin/SkinHost.h"
#include "skin/SkinServices.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

bool TOptiSeeker::SeekRequested = false;
// Raised for the second DrawScale of a paint, which then draws labels without ticks.
bool TOptiSeeker::TicksHidden = false;

namespace {

// The units are 100 ns, 10000 to a millisecond, while the player's calls use milliseconds.
constexpr qint64 kSecond = 10000LL * 1000;  // one second in the bar's units
const char *const kMarkerSkin = "XP_BLUEM.QXS";

QString two(qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

}  // namespace

TOptiSeeker::TOptiSeeker(QWidget *parent) : QWidget(parent), FMarker(5, 3, QImage::Format_RGB32) {
  setMouseTracking(true);
  FMarker.fill(Qt::black);
  if (TBlindNotifier *n = SkinServices().Notifier())
    n->Add(TBlindHandler(this, [this] { Refresh(); }, 3));
}

void TOptiSeeker::Refresh() {
  const Look now = CurrentLook();
  if (!(now != FPainted)) return;
  // The position must stay zero or stay non-zero, because the fill is drawn only for a non-zero
  // one; its appearing or vanishing changes more than the strip.
  const bool thumbOnly = now.loaded == FPainted.loaded && now.withPlayer == FPainted.withPlayer &&
                         now.duration == FPainted.duration && now.width == FPainted.width &&
                         (now.position != 0) == (FPainted.position != 0) && now.width == width();
  // Kept for paintEvent: if a partial repaint read a newer position, the thumb could fall outside
  // the strip computed here and leave old pixels behind.
  FWanted = now;
  if (!thumbOnly) {
    update();
    return;
  }
  // Only the thumb and the end of the fill moved: the strip from the old places to the new
  // ones (the thumb's left edge is 2 px right of its place, the fill ends 16 px right of it
  // with its right cap) is all that differs.
  const qint64 lo = std::min(now.thumb, FPainted.thumb), hi = std::max(now.thumb, FPainted.thumb);
  // With the thumb going from 100 to 104, a fill picture 6 wide and a thumb picture 10 wide, the
  // strip runs from min(102, 110) = 102 to max(116, 120) = 120.
  const int left = int(std::min(lo + 2, lo + 16 - std::max(Fill.Width(), 1)));
  const int right = int(std::max(hi + 2 + Thumb.Width(), hi + 16));
  update(QRect(left, 0, right - left, height()));
}

TOptiSeeker::~TOptiSeeker() {
  // The registered handler captured this object, so it must be gone before the bar is.
  if (TBlindNotifier *n = SkinServices().Notifier()) n->RemoveObject(this);
}

qint64 TOptiSeeker::ScaleStep(qint64 duration, int f, bool largeFont) {
  const int labelWidth = largeFont ? 42 : 34;
  // The number of labels that fit. For two hours on 900 pixels in the small font this is 26, so a
  // step needs at least 7200 / 25 = 288 s and the ladder gives 300 s.
  const qint64 n = f / labelWidth;
  // Too narrow for two labels: one step covers the whole duration. The minimum of 1 here and at
  // the end keeps callers from dividing by zero.
  if (n <= 1) return std::max<qint64>(duration, 1);
  qint64 s = duration / (n - 1);
  static const qint64 ladder[] = {1, 5, 10, 15, 30, 60, 300, 600, 900, 1800, 3600, 7200, 18000};
  for (qint64 step : ladder)
    if (s <= step * kSecond) return step * kSecond;
  return std::max<qint64>(s, 1);  // above 5 h the step stays as computed
}

QString TOptiSeeker::LabelText(qint64 t, int i, bool largeFont) {
  // Rounds to the nearest second, so 2.6 s reads as 3. In the large font 3599 s shows as "59:59"
  // and 3600 s as "01:00:00".
  const qint64 secs = (t + kSecond / 2) / kSecond;
  const qint64 h = secs / 3600, m = secs / 60 % 60, s = secs % 60;
  if (largeFont) {
    if (i == 0) return QStringLiteral("00:00");
    if (secs >= 3600) return two(h) + ':' + two(m) + ':' + two(s);
    return two(secs / 60) + ':' + two(s);
  }
  return two(h) + ':' + two(m) + ':' + two(s);
}

qint64 TOptiSeeker::TargetForX(int x, qint64 d) const {
  const int span = width() - 24;
  if (span <= 0) return 0;
  // At a width of 624 the span is 600: x = 12 gives 0, x = 312 half of d and x = 612 all of it.
  // The result is in the units of d, which must not be negative, since clamp needs its lower bound
  // first.
  return std::clamp<qint64>(qint64(x - 12) * d / span, 0, d);
}

TOptiSeeker::Look TOptiSeeker::CurrentLook() const {
  ISkinServices &s = SkinServices();
  Look look;
  look.loaded = !s.CurrentFileName().isEmpty() && SkinWindowState().ControlPanelVisible;
  if (look.loaded) {
    const qint64 pos = s.PlayerPosition(), d = s.PlayerDuration();
    if (d >= pos) look.position = pos * 10000;
    if (d > 999) look.duration = d * 10000;
    // The order matters: while the duration is still 0 this also brings the position down to 0.
    // The 100 set next only gives the later divisions a divisor.
    look.position = std::min(look.position, look.duration);
    if (look.duration == 0) look.duration = 100;
    look.withPlayer = s.HasPlayer();
  }
  look.width = width();
  look.thumb = look.duration ? qint64(width() - 29) * look.position / look.duration : 0;
  return look;
}

void TOptiSeeker::paintEvent(QPaintEvent *e) {
  ISkinServices &s = SkinServices();
  TSkinWindowState &st = SkinWindowState();
  QPainter p(this);
  // A part of the bar shows the look its repaint was asked for; a whole bar the look of now.
  if (e->rect().contains(rect()) || FWanted.width != width()) FWanted = CurrentLook();
  FPainted = FWanted;
  Position = FPainted.position;
  Duration = FPainted.duration;
  const bool loaded = FPainted.loaded;
  Bar = rect();
  st.SeekBarGeometry.Width = width();
  st.SeekBarGeometry.Height = height();
  DrawAreaNineSlice(Background, p, Bar, Split);
  const int barRight = Bar.x() + Bar.width();
  // A non-zero position implies a non-zero duration, because CurrentLook limits the one to the
  // other, so the division is valid.
  if (Position != 0) {
    const qint64 right = qint64(barRight - 29) * Position / Duration + 16;
    DrawAreaNineSlice(Fill, p, QRect(Bar.x(), Bar.y(), int(right) - Bar.x(), Bar.height()), Split);
  }
  if (loaded && s.HasPlayer()) {
    DrawScale(p);
    const int tx = int(qint64(barRight - 29) * Position / Duration + 2);
    DrawArea(Thumb, p, QPoint(tx, height() - Thumb.Height()));
    // The scale is drawn again over the thumb so that its labels stay readable; the ticks are left
    // out, as they would cross the thumb.
    const bool was = TicksHidden;
    TicksHidden = true;
    DrawScale(p);
    TicksHidden = was;
  }
}

void TOptiSeeker::DrawScale(QPainter &p) {
  const bool large = SkinWindowState().LargeFontTimeLine;
  const int L = Bar.x(), right = Bar.x() + Bar.width();
  const qint64 f = right - L - 28;
  // An empty label draws just the tick at the right end, even when there is no duration to scale.
  DrawLabel(p, QString(), right - 14);
  if (f <= 0 || Duration <= 0) return;
  const qint64 s = ScaleStep(Duration, int(f), large);
  for (qint64 i = 0; i <= Duration / s; ++i) {
    // For two hours at a width of 628, f is 600 and the small font's step 600 s, so i = 6 (one
    // hour) lands at 6 * 600 * 600 / 7200 + 14 = 314.
    const int x = int(L + i * f * s / Duration + 14);
    if (!TicksHidden)
      for (int j = 1; j <= 4; ++j) {
        // Four low ticks divide each step into fifths; those at or past the end are skipped.
        const qint64 t = i * s + s * j / 5;
        if (t < Duration) DrawArea(LowTick, p, QPoint(int(L + f * t / Duration + 14), 7));
      }
    DrawLabel(p, LabelText(i * s, int(i), large), x);
  }
  const bool markerSkin =
      SkinWindowState().CurrentSkinName.toUpper() == QLatin1String(kMarkerSkin);
  for (qint64 ms : SkinServices().PlayingBookmarks()) {
    const int x = int(L + f * (ms * 10000) / Duration + 14);
    if (markerSkin) {
      if (!TicksHidden) p.drawImage(QPoint(x - 2, 15), FMarker);
    } else {
      DrawArea(HighTick, p, QPoint(x - 1, 18));
      DrawArea(HighTick, p, QPoint(x + 1, 18));
    }
  }
}

QFont TOptiSeeker::LargeLabelFont() {
  // "Tahoma" 7 pt where it exists; a stand-in font is taller, so the size steps down until
  // the digits fit the label band.
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(7);
  font.setStyleStrategy(QFont::NoAntialias);
  const auto fits = [](const QFont &f) {
    return QFontMetrics(f).tightBoundingRect(QStringLiteral("00:00:00")).height() <= kLabelBand;
  };
  // Starts one pixel below the size really in use and gives up at 6, even if the digits are still
  // too tall.
  for (int px = QFontInfo(font).pixelSize() - 1; !fits(font) && px >= 6; --px)
    font.setPixelSize(px);
  return font;
}

int TOptiSeeker::LargeLabelBaseline(const QFont &font) {
  // The digits end on the band's last row, above the ticks.
  const QRect r = QFontMetrics(font).tightBoundingRect(QStringLiteral("00:00:00"));
  // r.bottom() counts from the baseline. For digits ending at -1 the baseline is kLabelBand, which
  // puts their last row at kLabelBand - 1.
  return kLabelBand - 1 - r.bottom();
}

void TOptiSeeker::DrawLabel(QPainter &p, const QString &text, int x) {
  const TSkinWindowState &st = SkinWindowState();
  const int right = Bar.x() + Bar.width();
  if (!FMarkerPainted && st.CurrentSkinName.toUpper() == QLatin1String(kMarkerSkin)) {
    // Painted the first time a label is drawn, with the bar's own first pixel (the top-left
    // pixel of its background, which the bar has just drawn unscaled at (0, 0)).
    const QImage self = AreaImage(Background);
    const QRgb bg = self.isNull() ? qRgb(0, 0, 0) : self.pixel(0, 0);
    const QRgb aqua = qRgb(0, 255, 255), black = qRgb(0, 0, 0);
    const QRgb rows[3][5] = {{black, black, aqua, black, black},
                             {bg, aqua, aqua, aqua, bg},
                             {aqua, aqua, aqua, aqua, aqua}};
    for (int y = 0; y < 3; ++y)
      for (int c = 0; c < 5; ++c) FMarker.setPixel(c, y, rows[y][c]);
    FMarkerPainted = true;
  }
  if (st.LargeFontTimeLine) {
    // Comes before the test for an empty text, so the end mark still gets its tick.
    if (!TicksHidden) DrawArea(HighTick, p, QPoint(x, 7));
    if (text.isEmpty()) return;
    static const QFont font = LargeLabelFont();
    // Static text is placed by its top edge, so the ascent is taken off the baseline.
    static const int top = LargeLabelBaseline(font) - QFontMetrics(font).ascent();
    p.setFont(font);
    p.setPen(st.TimeLabelColor);
    const int left = text.size() == 7 ? x - 14 : x - 11;
    p.setClipRect(QRect(left, 0, right - left, kLabelBand));
    p.drawStaticText(QPoint(left, top), LabelLayout(text, font));
    p.setClipping(false);
  } else {
    if (Font) Font->DrawText(text, p, QRect(x - 12, Bar.y(), right - (x - 12), 5 - Bar.y()));
    if (!TicksHidden) DrawArea(HighTick, p, QPoint(x, 7));
  }
}

const QStaticText &TOptiSeeker::LabelLayout(const QString &text, const QFont &font) {
  // The text alone is the key, so all calls must pass the same font. The returned reference should
  // be used before the next call, which may clear the cache.
  auto it = FLabelLayouts.find(text);
  if (it == FLabelLayouts.end()) {
    if (FLabelLayouts.size() >= 256) FLabelLayouts.clear();  // another duration's labels
    QStaticText layout(text);
    layout.setTextFormat(Qt::PlainText);
    layout.prepare(QTransform(), font);
    it = FLabelLayouts.insert(text, layout);
  }
  return *it;
}

void TOptiSeeker::SeekTo(int x) {
  ISkinServices &s = SkinServices();
  if (!s.HasPlayer() || s.CurrentFileName().isEmpty()) return;
  const qint64 t = TargetForX(x, s.PlayerDuration());
  // A drag event at an unchanged x leaves the flag down, so the same position is not sent twice.
  if (SeekRequested) {
    s.SetPlayerPosition(t);
    SeekRequested = false;
    // The time texts and the thumb show the new position now, not at the next tick.
    if (TBlindNotifier *n = s.Notifier()) n->Notify();
  }
  update();
}

void TOptiSeeker::mousePressEvent(QMouseEvent *e) {
  if (e->button() == Qt::RightButton) {
    SkinWindowState().SeekBarRightButton = true;
    e->ignore();  // the context menu of the window underneath
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  FLastX = int(e->position().x());
  SeekRequested = true;
  SeekTo(FLastX);
  Dragging = true;
}

void TOptiSeeker::mouseMoveEvent(QMouseEvent *e) {
  SkinServices().ResetMouseHideCounter();
  if (!Dragging) return;
  const int x = int(e->position().x());
  if (x != FLastX) SeekRequested = true;
  SeekTo(x);
  FLastX = x;
}

void TOptiSeeker::mouseReleaseEvent(QMouseEvent *e) {
  Dragging = false;
  SeekRequested = true;
  SkinWindowState().SeekBarRightButton = false;
  // Passed on like the press, so the parent sees both halves of the click.
  if (e->button() == Qt::RightButton) e->ignore();
}

void TOptiSeekerWrapper::Build() {
  // As a child of ParentControl the bar is deleted along with it.
  Seeker = new TOptiSeeker(ParentControl);
  Control = Seeker;
  Seeker->Background = AreaAttr(QStringLiteral("bg"));
  Seeker->Fill = AreaAttr(QStringLiteral("bgfill"));
  const QString split = Node->GetAttr(u"bgsplit");
  if (!split.isEmpty()) Seeker->Split = ParseSkinPoint(split);
  Seeker->Thumb = AreaAttr(QStringLiteral("thumb"));
  Seeker->LowTick = AreaAttr(QStringLiteral("lotick"));
  Seeker->HighTick = AreaAttr(QStringLiteral("hitick"));
  const QString font = Node->GetAttr(u"font");
  if (!font.isEmpty()) {
    Seeker->Font = Resource->GetFont(font);
    // A font without a bitmap is dropped, and DrawLabel then skips the small labels through its
    // null test.
    if (Seeker->Font && !Seeker->Font->Bitmap) Seeker->Font.reset();
  }
  ApplyPosSize();
}
