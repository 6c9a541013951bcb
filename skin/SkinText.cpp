/*
 * Keeps an expanded copy of the template and draws it in one of two ways. On a notifier tick
 * Refresh calls Expand, which replaces Shown only when the result differs, and then asks for a
 * repaint. paintEvent draws the background, then either hands Shown to the bitmap font and stops,
 * or draws the layout from layoutFor, which measures again only when one of its inputs changed.
 * The system font's style lives in the shared window state, where Build fills the parts still
 * empty.
 */
#include "skin/SkinText.h"

#include "core/ModelManager.h"
#include "skin/SkinHost.h"
#include "skin/SkinServices.h"

#include <QPainter>

TOptiText::TOptiText(QWidget *parent) : QWidget(parent) {
  if (TBlindNotifier *n = SkinServices().Notifier())
    n->Add(TBlindHandler(this, [this] { Refresh(); }, 3));
}

TOptiText::~TOptiText() {
  if (TBlindNotifier *n = SkinServices().Notifier()) n->RemoveObject(this);
}

void TOptiText::Refresh() {
  if (Expand()) update();
}

bool TOptiText::Expand() {
  QString text = SkinServices().ExpandTitleTags(Template);
  if (text == Shown) return false;
  Shown = std::move(text);
  return true;
}

QFont TOptiText::SystemFont() {
  const TSkinWindowState &st = SkinWindowState();
  QFont f(st.SkinFontName.isEmpty() ? QStringLiteral("Tahoma") : st.SkinFontName);
  // Bold is the default: an unset value counts as "1", and other values give normal weight.
  f.setBold(st.SkinFontBold.isEmpty() || st.SkinFontBold == QLatin1String("1"));
  bool ok = false;
  const int size = st.SkinFontSize.toInt(&ok);
  // A missing, non-numeric or non-positive size becomes 8 points.
  f.setPointSize(ok && size > 0 ? size : 8);
  return f;
}

QString TOptiText::Elide(const QString &text, const QFontMetrics &fm, int room, bool *cut) {
  if (cut) *cut = false;
  if (fm.horizontalAdvance(text) <= room) return text;
  QString s = text;
  while (!s.isEmpty() && fm.horizontalAdvance(s + QStringLiteral("...")) > room) s.chop(1);
  // When not even one character fits beside the dots, the result is empty and cut stays false.
  if (s.isEmpty()) return s;
  if (cut) *cut = true;
  return s + QStringLiteral("...");
}

void TOptiText::paintEvent(QPaintEvent *) {
  const TSkinWindowState &st = SkinWindowState();
  QPainter p(this);
  if (!Background.IsEmpty())
    DrawAreaNineSlice(Background, p, rect(), Split);
  else
    p.fillRect(rect(), QColor(0, 0, 128));
  if (Font) {
    Font->DrawText(Shown, p, rect());
    return;
  }
  // Without a brand border the caption keeps the active colour.
  p.setPen(!st.HasBrandBorder || st.BrandBorderActive ? st.CaptionTextActive
                                                      : st.CaptionTextInactive);
  const bool minimal = st.MinAudioList && !st.CurrentSkinName.isEmpty() &&
                       st.CurrentSkinName.compare(st.AudioSkinName, Qt::CaseInsensitive) == 0;
  const Layout &l = layoutFor(minimal);
  p.setFont(l.font);
  p.drawText(l.at, l.text);
}

const TOptiText::Layout &TOptiText::layoutFor(bool minimal) {
  const QFont font = SystemFont();
  const int top = SkinWindowState().SkinTopDelta.toInt();
  if (layout_.width == width() && layout_.top == top && layout_.minimal == minimal && layout_.shown == Shown &&
      layout_.font == font)
    return layout_;
  const QFontMetrics fm(font);
  const int room = minimal ? width() : width() - 29;
  bool cut = false;
  layout_.text = Elide(Shown, fm, room, &cut);
  // Centring uses the full width, not the reduced room: at width 200 a text of 171 pixels starts
  // at (200 - 171) / 2 = 14. A cut text in minimal mode starts at 0.
  layout_.at = QPoint((minimal && cut) ? 0 : (width() - fm.horizontalAdvance(layout_.text)) / 2, top + fm.ascent());
  layout_.shown = Shown;
  layout_.width = width();
  layout_.top = top;
  layout_.minimal = minimal;
  layout_.font = font;
  return layout_;
}

void TOptiTextWrapper::Build() {
  TSkinWindowState &st = SkinWindowState();
  Text = new TOptiText(ParentControl);
  Control = Text;
  const QString font = Node->GetAttr(u"font");
  if (!font.isEmpty()) {
    Text->Font = Resource->GetFont(font);
    // Dropping a font without a bitmap sends paintEvent down the system font path.
    if (Text->Font && !Text->Font->Bitmap) Text->Font.reset();
  }
  Text->Template = Node->GetAttr(u"text");
  if (st.SkinFontSize.isEmpty()) st.SkinFontSize = Node->GetAttr(u"fontsz");
  if (st.SkinFontName.isEmpty()) st.SkinFontName = font;
  if (st.SkinTopDelta.isEmpty()) st.SkinTopDelta = Node->GetAttr(u"top_delta");
  if (st.SkinFontBold.isEmpty()) st.SkinFontBold = Node->GetAttr(u"bold");
  Text->Background = AreaAttr(QStringLiteral("bg"));
  const QString split = Node->GetAttr(u"bgsplit");
  if (!split.isEmpty()) Text->Split = ParseSkinPoint(split);
  ApplyPosSize();
  // Needs Template set; it fills Shown now rather than at the next tick.
  Text->Refresh();
}
