// Rich hints and the markup label: the extended-hint text, the words of the markup, colours
// (a malformed one ignored), the layout of titles, rules and wrapping, the hint's placement on
// the monitor, and the application's tooltips replaced by the hint window.
#include "skin/RichHint.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The key chord, the "(Space)" at the end, moves up to the title. With the first switch off, only
// the title and chord remain; the second switch puts a rule between that line and the description.
// The blank that stood before the chord stays behind, hence "Starts the file " with a blank at its
// end.
TEST(RichHint, ExtendedHintTextBySwitches) {
  const QString full = "<title>Play</title><img>1</img>Starts the file (Space)";
  const QString noChord = "<title>Play</title><img>1</img>Starts the file";
  const struct {
    QString hint;
    bool ext, two;
    QString text;
  } cases[] = {
      {full, true, true, "<title>Play</title> (Space)<hr><img>1</img>Starts the file "},
      {full, true, false, "<title>Play</title> (Space)<img>1</img>Starts the file "},
      {full, false, true, "<title>Play</title> (Space)"},
      {noChord, true, true, "<title>Play</title><hr><img>1</img>Starts the file"},
      {noChord, true, false, noChord},
      {noChord, false, false, "<title>Play</title>"},
      {"Play / Pause (Space)", false, true, "Play / Pause (Space)"},  // no icon: as it is
      {"<img>1</img>Only a tail (X)", true, true, "<img>1</img>Only a tail (X)"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ExtendedHintText(c.hint, c.ext, c.two), c.text) << c.hint.toStdString() << c.ext << c.two;
}

// A word keeps the blank that follows it, and a word touching a tag gets one added: "a<b>" gives
// "a " and "<b>". The blank after "</b>" has no word before it, so it becomes a word of its own.
TEST(RichHint, EveryTagIsAWordOfItsOwn) {
  EXPECT_EQ(MarkupWords(SpaceMarkup("a<b>bold</b> c")), (QStringList{"a ", "<b>", "bold ", "</b>", " ", "c"}));
  EXPECT_EQ(MarkupWords(SpaceMarkup("x<color=\"255,000,000\">red")),
            (QStringList{"x ", "<color=\"255,000,000\">", "red"}));
  EXPECT_TRUE(MarkupWords(QString()).isEmpty());
}

// A colour is accepted only in quotes, with three digits for each channel and no channel above
// 255. So "255,0,0" fails for its short channels and "999,000,000" for its range.
TEST(RichHint, MarkupColours) {
  const struct {
    const char *word;
    bool ok;
    QColor color;
  } cases[] = {
      {"<color=\"255,000,000\">", true, QColor(255, 0, 0)},
      {"<color=\"000,128,255\">", true, QColor(0, 128, 255)},
      {"<color=\"25x,000,000\">", false, {}},
      {"<color=\"999,000,000\">", false, {}},
      {"<color=\"255,0,0\">", false, {}},
      {"<color=255,000,000>", false, {}},
      {"<color=\"\">", false, {}},
      {"<color=\"-10,000,000\">", false, {}},
  };
  for (const auto &c : cases) {
    // The odd start colour shows that a refused word leaves the caller's colour untouched, which
    // is what lets the painter ignore a bad tag.
    QColor color(1, 2, 3);
    EXPECT_EQ(ParseMarkupColor(QLatin1String(c.word), &color), c.ok) << c.word;
    EXPECT_EQ(color, c.ok ? c.color : QColor(1, 2, 3)) << c.word;
  }
}

// Red pixels in a hint painted on white.
int redPixels(const QString &hint) {
  THintStyle style;
  style.Font = QFont("DejaVu Sans", 12);
  // A null painter only measures. The image must exist before anything can be drawn, so the hint
  // is laid out twice with the same style.
  const QSize size = PaintHint(nullptr, hint, style) + QSize(4, 4);
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  PaintHint(&p, hint, style);
  p.end();
  int red = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y);
      // The limits leave out the pale edges of smoothed letters: a pixel half covered by red on
      // white has green and blue near 128 and is not counted.
      if (qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80) ++red;
    }
  return red;
}

TEST(RichHint, ColourTagDrawsRedUntilItsEndAndBadValuesAreIgnored) {
  EXPECT_GT(redPixels("plain <color=\"255,000,000\">RED WORDS</color> black"), 40);
  // The coloured stretch is empty, so red here would mean that the end tag did not restore the
  // text colour.
  EXPECT_EQ(redPixels("plain <color=\"255,000,000\"></color> black again"), 0);
  EXPECT_EQ(redPixels("plain <color=\"2x5,000,000\">NOT RED</color>"), 0);
  // The tag is never closed; it must neither colour anything nor upset the drawing.
  EXPECT_EQ(redPixels("plain <color=\"255,000"), 0);
  EXPECT_EQ(redPixels("<img>x</img><img>99</img> icons that do not exist"), 0);
}

TEST(RichHint, TitlesRulesAndWrappingGrowTheHint) {
  THintStyle style;
  style.Font = QFont("DejaVu Sans", 10);
  const int line = QFontMetrics(style.Font).height();
  const QSize one = PaintHint(nullptr, "Play / Pause (Space)", style);
  // One line of text with 4 pixels above and 4 below; the sums further down build on this.
  EXPECT_EQ(one.height(), 4 + line + 4);
  const QSize titled = PaintHint(nullptr, "<title>Play</title>Description", style);
  // The title and the description are two lines, with 5 + 3 more pixels between them for the rule.
  // A plain line break, tested next, adds no such gap.
  EXPECT_EQ(titled.height(), 4 + line + 5 + 3 + line + 4);
  const QSize broken = PaintHint(nullptr, "one<br>two", style);
  EXPECT_EQ(broken.height(), 4 + line + line + 4);
  // Text wraps once x passes MaxHeight.
  style.MaxHeight = 60;
  const QSize wrapped = PaintHint(nullptr, "a few words that run on and on", style);
  EXPECT_GT(wrapped.height(), 3 * line);
  // A word begun before the limit is still drawn whole, so the width may pass 60, but by less than
  // one word.
  EXPECT_LT(wrapped.width(), 60 + QFontMetrics(style.Font).horizontalAdvance("words "));
}

TEST(RichHint, ExtendedTwoLineHintShowsChordOnTheTitleLine) {
  THintStyle style;
  style.Font = QFont("DejaVu Sans", 10);
  QFont bold = style.Font;
  bold.setBold(true);
  const QString hint = "<b>Play</b><img>1</img>Starts the file (Space)";
  style.ShowExtHints = true;
  const QSize extended = PaintHint(nullptr, hint, style);
  style.ShowExtHints = false;
  const QSize plain = PaintHint(nullptr, hint, style);
  // Without extended hints: one line, the title, a blank and the chord.
  EXPECT_EQ(plain.height(), 4 + QFontMetrics(style.Font).height() + 4);
  // The words are measured one by one, as they are drawn: "Play " in bold with its added blank,
  // then the blank and the chord in the plain font.
  EXPECT_EQ(plain.width(), 4 + QFontMetrics(bold).horizontalAdvance("Play ") +
                               QFontMetrics(style.Font).horizontalAdvance(" ") +
                               QFontMetrics(style.Font).horizontalAdvance("(Space)"));
  // With them: a rule and the description below.
  EXPECT_GT(extended.height(), plain.height() + QFontMetrics(style.Font).height());
}

TEST(RichHint, LabelStartsAWordThatDoesNotFitOnANewLine) {
  QFont font("DejaVu Sans", 10);
  const int line = QFontMetrics(font).height();
  const int wide = PaintMarkupLabel(nullptr, "short wordthatislong", font, Qt::blue, Qt::white, QSize(400, 50));
  const int narrow = PaintMarkupLabel(nullptr, "short wordthatislong", font, Qt::blue, Qt::white, QSize(90, 50));
  // Only the difference is compared. At 400 pixels both words share a line; at 90 the second one
  // moves down, which adds exactly one line height.
  EXPECT_EQ(narrow - wide, line);
}

// The hint goes 10 right of and 20 below the pointer, and each axis is corrected by itself. At x
// 780 it would end at 990, so it moves to 800 - 200 - 10 = 590; at y 590 it would end at 660, so
// it moves to 530.
TEST(RichHint, PlacementStaysOnTheMonitor) {
  const QRect monitor(0, 0, 800, 600);
  const struct {
    QPoint pointer;
    QPoint at;
  } cases[] = {
      {{100, 100}, {110, 120}},
      {{780, 100}, {800 - 200 - 10, 120}},
      {{100, 590}, {110, 600 - 50 - 20}},
  };
  for (const auto &c : cases) EXPECT_EQ(HintPlacement(c.pointer, QSize(200, 50), monitor), c.at);
}

TEST(RichHint, ApplicationTooltipsBecomeRichHints) {
  TVsHint hints(nullptr);
  QPushButton button("b");
  button.setToolTip("<b>Play</b> (Space)");
  button.show();
  // Sending the event by hand avoids waiting for Qt's tooltip delay.
  QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), button.mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(&button, &event);
  ASSERT_NE(hints.Window(), nullptr);
  EXPECT_EQ(hints.Window()->Hint(), "<b>Play</b> (Space)");
  // The window is 4 pixels larger each way than the measured text, the same allowance redPixels
  // makes.
  EXPECT_EQ(hints.Window()->size(), PaintHint(nullptr, "<b>Play</b> (Space)", hints.Style) + QSize(4, 4));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&button, &leave);
  EXPECT_EQ(hints.Window(), nullptr);
}

}  // namespace
