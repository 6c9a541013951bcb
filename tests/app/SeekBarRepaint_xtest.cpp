// The seek bar and the time text of the player on a real X server while a clip plays: the thumb
// moves on and the shown time turns, and the bar repainted only where its thumb and fill moved
// shows one thumb with an unbroken fill up to it, as a whole repaint would.
#include "XProgram.h"

#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace xsession;
using xprogram::changed;
using xprogram::grab;

bool white(QRgb c) { return qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235; }
bool fillBlue(QRgb c) { return qBlue(c) > qRed(c) + 60 && qBlue(c) > 150; }

// The thumb inside `row`: the line with the most white pixels, and the runs of columns that hold
// white within 3 lines of it.
struct Thumb {
  int y = -1;
  std::vector<std::pair<int, int>> runs;  // [first, last] columns
};

Thumb findThumb(const QImage &shot, const QRect &row) {
  Thumb t;
  int best = 0;
  for (int y = row.top(); y <= row.bottom() && y < shot.height(); ++y) {
    int n = 0;
    for (int x = row.left(); x <= row.right(); ++x) n += white(shot.pixel(x, y));
    if (n > best) best = n, t.y = y;
  }
  if (t.y < 0) return t;
  int start = -1;
  for (int x = row.left(); x <= row.right() + 1; ++x) {
    bool hit = false;
    for (int y = std::max(row.top(), t.y - 3); x <= row.right() && y <= std::min(row.bottom(), t.y + 3); ++y)
      hit = hit || white(shot.pixel(x, y));
    if (hit && start < 0) start = x;
    if (!hit && start >= 0) t.runs.emplace_back(start, x - 1), start = -1;
  }
  return t;
}

// Columns of the thumb's line left of the thumb, from the fill's first blue pixel, that are not
// fill: a fill whose end was left behind by a repaint shows the track through it.
int fillGaps(const QImage &shot, const Thumb &t, const QRect &row) {
  if (t.runs.empty()) return -1;
  int x = row.left();
  while (x < t.runs.front().first && !fillBlue(shot.pixel(x, t.y))) ++x;
  int gaps = 0;
  for (; x < t.runs.front().first - 1; ++x) gaps += !fillBlue(shot.pixel(x, t.y));
  return gaps;
}

using SeekBarRepaint = xprogram::ProgramTest;

TEST_F(SeekBarRepaint, ThumbAndTimeMoveWhilePlayingAndTheBarHoldsOneThumb) {
  const QString clip = xprogram::patternClip(QStringLiteral("bar.mkv"), 40);
  ASSERT_FALSE(clip.isEmpty());
  const QString engine = xdg + QStringLiteral("/mpv.sock");
  rendererOptions += xprogram::engineSocketOption(engine);
  QProcess *p = start({clip});
  const quint64 w = findWindow(QStringLiteral("bar.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(xprogram::waitForPosition(engine, 1)) << "the clip does not play";

  const QImage a = grab(w, QStringLiteral("seekbar_a"));
  ASSERT_FALSE(a.isNull());
  // The seek bar: the top rows of the control panel (its labels and thumb, above the buttons),
  // left of the time text, which is right of it on the thumb's rows.
  const QRect seekRow(4, a.height() - 70, a.width() * 52 / 100, 40);
  const QRect timeText(a.width() * 54 / 100, a.height() - 56, a.width() * 30 / 100, 28);
  const Thumb at = findThumb(a, seekRow);
  ASSERT_EQ(at.runs.size(), 1u) << "no single thumb on the bar";

  // Playing, the thumb moves on by pixels and the shown second turns.
  const QImage b = grabUntil(w, QString(), QStringLiteral("seekbar_b"), [&](const QImage &shot) {
    const Thumb t = findThumb(shot, seekRow);
    return t.runs.size() == 1 && t.runs.front().first >= at.runs.front().first + 4 && changed(a, shot, timeText) > 0;
  }, 15000);
  const Thumb moved = findThumb(b, seekRow);
  ASSERT_EQ(moved.runs.size(), 1u) << "the thumb shows more than once while playing";
  EXPECT_GE(moved.runs.front().first, at.runs.front().first + 4) << "the thumb does not move while playing";
  EXPECT_GT(changed(a, b, timeText), 0) << "the shown time does not turn while playing";

  // Paused after many small moves: one thumb, no wider than the thumb itself, and the fill
  // unbroken up to it.
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(xprogram::waitForPauseTaken(engine)) << "Space did not pause";
  // The bar once it has held still over three of the player's position ticks (200 ms each): on a
  // busy machine a tick comes late, and two like looks could both come before the one that puts
  // the thumb where the engine stopped.
  const QImage c = xprogram::grabStill(w, QStringLiteral("seekbar_paused"), seekRow, 15000, 600);
  ASSERT_EQ(changed(c, grab(w, QStringLiteral("seekbar_paused_again")), seekRow), 0)
      << "the bar does not hold still while paused";
  const Thumb still = findThumb(c, seekRow);
  ASSERT_EQ(still.runs.size(), 1u) << "traces of earlier thumbs on the bar";
  EXPECT_EQ(still.runs.front().second - still.runs.front().first, at.runs.front().second - at.runs.front().first)
      << "the thumb is smeared";
  EXPECT_EQ(fillGaps(c, still, seekRow), 0) << "the fill is broken left of the thumb";
  // The control panel hidden and shown again ("`" twice) repaints the whole bar: it shows
  // what the repaints of its parts had left.
  key(w, QStringLiteral("grave"));
  ASSERT_FALSE(grabUntil(w, QString(), QStringLiteral("seekbar_nopanel"),
                         [&](const QImage &shot) { return !shot.isNull() && shot.height() < c.height(); })
                   .isNull());
  key(w, QStringLiteral("grave"));
  ASSERT_FALSE(grabUntil(w, QString(), QStringLiteral("seekbar_panel"),
                         [&](const QImage &shot) { return shot.size() == c.size(); })
                   .isNull());
  const QImage d = xprogram::grabStill(w, QStringLiteral("seekbar_whole"), seekRow);
  ASSERT_EQ(d.size(), c.size());
  EXPECT_EQ(changed(c, d, seekRow), 0) << "the bar's repaints of its parts differ from a whole repaint";

  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
}

}  // namespace
