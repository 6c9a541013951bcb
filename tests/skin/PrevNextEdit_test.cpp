// The prev/next edit: its layout, its glyphs, the repeat counts of a held button, the click on
// release, and the wheel.
#include "skin/PrevNextEdit.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// The zero defaults let `counts = {}` reset both between cases; in the tables the order is prev,
// then next.
struct Counts {
  int prev = 0, next = 0;
};

class PrevNext : public ::testing::Test {
 protected:
  // At 80 by 17 the buttons are 17 pixels square, which the expected positions and the mouse point
  // 8,8 rely on.
  void SetUp() override {
    edit.resize(80, 17);
    edit.SetOnPrevClick([this] { ++counts.prev; });
    edit.SetOnNextClick([this] { ++counts.next; });
    edit.show();
  }
  // The event is delivered before this returns, so the counts can be checked at once. The last
  // button argument is the state after the event: left held on a press, none on a release.
  void mouse(QWidget *w, QEvent::Type type) {
    QMouseEvent e(type, QPointF(8, 8), w->mapToGlobal(QPointF(8, 8)), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  TPrevNextEdit edit;
  Counts counts;
};

TEST_F(PrevNext, ButtonsSitAtBothEnds) {
  EXPECT_EQ(edit.PrevButton()->geometry(), QRect(0, 0, 17, 17));
  // The button is as wide as the edit is high and ends at the right edge: 80 - 17 = 63, and after
  // the resize 100 - 20 = 80.
  EXPECT_EQ(edit.NextButton()->geometry(), QRect(63, 0, 17, 17));
  edit.resize(100, 20);
  EXPECT_EQ(edit.NextButton()->geometry(), QRect(80, 0, 20, 20));
}

TEST_F(PrevNext, GlyphsPointLeftAndRight) {
  const QImage prev = TPrevNextEdit::PrevGlyph(), next = TPrevNextEdit::NextGlyph();
  ASSERT_EQ(prev.size(), QSize(8, 7));
  const QRgb magenta = qRgb(255, 0, 255), black = qRgb(0, 0, 0);
  EXPECT_EQ(prev.pixel(0, 6), magenta);  // the transparent colour at the bottom left
  EXPECT_EQ(prev.pixel(1, 3), black);     // the tip at the left
  EXPECT_EQ(prev.pixel(5, 3), black);
  EXPECT_EQ(prev.pixel(1, 0), magenta);
  // The next glyph mirrors the previous one, x becoming 7 - x: the tip moves from 1 to 6.
  EXPECT_EQ(next.pixel(6, 3), black);     // the tip at the right
  EXPECT_EQ(next.pixel(2, 3), black);
  EXPECT_EQ(next.pixel(6, 0), magenta);
}

TEST_F(PrevNext, HeldButtonRepeatsFasterAndClicksOnRelease) {
  const struct {
    // Ticks 1 to 6 click once each, 7 to 11 twice and 12 to 14 five times: 6 + 5 * 2 + 3 * 5 = 31.
    int ticks, clicks;
  } cases[] = {{1, 1}, {6, 6}, {7, 8}, {11, 16}, {12, 21}, {14, 31}};
  for (const auto &c : cases) {
    counts = {};
    mouse(edit.NextButton(), QEvent::MouseButtonPress);
    EXPECT_TRUE(edit.NextButton()->RepeatTimer().isActive());
    EXPECT_EQ(edit.NextButton()->RepeatTimer().interval(), 300);
    // Ticks are called directly instead of waiting for the timer. The press itself adds no click,
    // and each new press starts again at the slow rate.
    for (int i = 0; i < c.ticks; ++i) edit.NextButton()->RepeatTick();
    EXPECT_EQ(counts.next, c.clicks) << c.ticks << " ticks";
    mouse(edit.NextButton(), QEvent::MouseButtonRelease);
    EXPECT_FALSE(edit.NextButton()->RepeatTimer().isActive());
    EXPECT_EQ(counts.next, c.clicks + 1) << "the click on release";
    EXPECT_EQ(counts.prev, 0);
  }
}

TEST_F(PrevNext, WheelPressesOneButtonPerNotch) {
  const struct {
    int delta;
    // Only a positive delta goes to the previous button; zero counts as next.
    Counts expected;
  } cases[] = {{-120, {0, 1}}, {0, {0, 1}}, {120, {1, 0}}};
  for (const auto &c : cases) {
    counts = {};
    QWheelEvent e(QPointF(40, 8), edit.mapToGlobal(QPointF(40, 8)), QPoint(), QPoint(0, c.delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&edit, &e);
    EXPECT_EQ(counts.prev, c.expected.prev) << c.delta;
    EXPECT_EQ(counts.next, c.expected.next) << c.delta;
  }
}

TEST_F(PrevNext, TextIsDrawnInTheBoxBetweenTheButtons) {
  edit.SetText("50");
  const QImage shot = edit.grab().toImage();
  // Only columns 18 to 61 and rows 1 to 15 are counted, which keeps the button glyphs and the
  // box's outermost pixels out.
  int dark = 0;
  for (int y = 1; y < 16; ++y)
    for (int x = 18; x < 62; ++x)
      if (qGray(shot.pixel(x, y)) < 100) ++dark;
  EXPECT_GT(dark, 5);
  EXPECT_EQ(edit.Text(), "50");
}

}  // namespace
