// The player program on a real X server with clips whose key frames lie far apart (x264's
// default spacing), as ordinary files have them: arrow-key seeks by key frame move the way
// they are asked, the side subtitle file is drawn at the bottom of the picture, and the seek
// bar's thumb and time text follow a click or a drag at once while the picture is still being
// decoded. Screenshots are written beside the test (longgop_*.png).
#include "XProgram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using namespace xsession;


// The window's pixels as the screen shows them.
QImage grabFrame(quint64 id) {
  return QGuiApplication::primaryScreen()->grabWindow(WId(id)).toImage().convertToFormat(QImage::Format_RGB32);
}

// The bottom `rows` of a window of `size` (its control panel): quick enough to time a
// response in tens of milliseconds.
QImage grabBottom(quint64 id, const QSize &size, int rows = 60) {
  return QGuiApplication::primaryScreen()
      ->grabWindow(WId(id), 0, size.height() - rows, size.width(), rows)
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

QPoint windowOrigin(quint64 id) { return windowGeometry(id).topLeft(); }

// The built-in skin's control panel: the seek bar's thumb (white) sits in the rows around 41
// pixels above the window's bottom edge, the bar runs from x = 11 to 207 pixels short of
// the right edge, and the time text lies right of it in the same rows. (Measured from the
// bottom: the same for the whole window and for a grab of its bottom rows.)
QRect thumbBand(const QImage &w) { return QRect(0, w.height() - 48, w.width() - 205, 15); }
QRect timeText(const QImage &w) { return QRect(w.width() - 200, w.height() - 48, 105, 15); }
int barX(const QImage &w, double fraction) { return 11 + int(fraction * (w.width() - 218)); }

bool white(QRgb c, int least = 235) { return qRed(c) >= least && qGreen(c) >= least && qBlue(c) >= least; }

// Mean x of the thumb's white pixels; -1 when there is no thumb.
int thumbX(const QImage &w) {
  const QRect r = thumbBand(w);
  qint64 sum = 0, n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (white(w.pixel(x, y))) sum += x, ++n;
  return n >= 5 ? int(sum / n) : -1;
}

int changed(const QImage &a, const QImage &b, const QRect &r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (a.valid(x, y) && b.valid(x, y) && a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

// Milliseconds from `start` until `done` holds for a fresh picture from `shoot`; -1 when it
// never does within `ms`.
qint64 msUntil(const QElapsedTimer &start, const std::function<QImage()> &shoot,
               const std::function<bool(const QImage &)> &done, int ms = 5000) {
  while (start.elapsed() < ms) {
    if (done(shoot())) return start.elapsed();
    QThread::msleep(10);
  }
  return -1;
}

// How long the seek bar may take to show a click or a drag before the test calls it hung (it
// shows them at once, in tens of milliseconds).
constexpr int kShowGuardMs = 8000;

// The thumb's place once two grabs in a row agree; -1 when there is no thumb.
int steadyThumb(quint64 w) {
  int last = thumbX(grabFrame(w));
  xprogram::waitFor(
      [&] {
        const int now = thumbX(grabFrame(w));
        const bool same = now == last;
        last = now;
        return same;
      },
      10000);
  return last;
}

using LongGopProgram = xprogram::ProgramTest;

// Key frames at 0, 10 and 20 s, seeks by key frame, 5 s a key, paused near 1 s: Right goes
// to about 6 s (the key frame before the target is 0: exact), 10 s (a key frame ahead), 15 s
// (the key frame before the target is the position: exact), 20 s; Left to 10 s.
TEST_F(LongGopProgram, ArrowKeysByKeyFrameMoveTheAskedWay) {
  prepareSettings([](CXMLPrefs &prefs) {
    prefs.SetBool(QStringLiteral("Seek.KeyFrame"), true);
    prefs.SetInteger(QStringLiteral("Seek.KeySeek"), 5);
    prefs.SetBool(QStringLiteral("Seek.AdvancedKey"), false);
  });
  if (HasFatalFailure()) return;
  const QString engine = xdg + QStringLiteral("/mpv.sock");
  rendererOptions += xprogram::engineSocketOption(engine);
  QProcess *p = start({qxtest::media(QStringLiteral("longgop.mp4"))});
  const quint64 w = findWindow(QStringLiteral("longgop.mp4"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(xprogram::waitForPosition(engine, 0.8)) << "the clip does not play";
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(xprogram::waitForPauseTaken(engine)) << "Space did not pause";
  int before = steadyThumb(w);
  ASSERT_GE(before, 0) << "no seek bar thumb";
  const struct {
    const char *key;
    int sign;
  } steps[] = {{"Right", 1}, {"Right", 1}, {"Right", 1}, {"Right", 1}, {"Left", -1}};
  int i = 0;
  for (const auto &s : steps) {
    key(w, QString::fromLatin1(s.key));
    // The thumb leaves its place and comes to rest at the seek's target.
    xprogram::waitFor([&] { return std::abs(thumbX(grabFrame(w)) - before) > 10; }, 10000);
    const int after = steadyThumb(w);
    grabFrame(w).save(QStringLiteral("longgop_keys_%1.png").arg(++i));
    // A second is about 14 pixels of this bar; every step moves 3.5 s or more.
    EXPECT_GT(s.sign * (after - before), 25) << "step " << i << " (" << s.key << "): thumb " << before
                                             << " -> " << after;
    before = after;
  }
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  const std::optional<qint64> pos = playPos();
  ASSERT_TRUE(pos.has_value());
  EXPECT_NEAR(double(*pos + 5000), 10000.0, 600.0) << "kept 5 s before where it was left";
}

// The default subtitle alignment (bottom centre): the text of the side .srt lies in the
// bottom part of the picture, not at its top.
TEST_F(LongGopProgram, SideSubtitlesSitAtTheBottomOfThePicture) {
  QProcess *p = start({qxtest::media(QStringLiteral("longgop.mp4"))});
  const quint64 w = findWindow(QStringLiteral("longgop.mp4"));
  ASSERT_NE(w, 0u);
  // The picture: where the test pattern's saturated colours are.
  const auto pictureOf = [](const QImage &img) {
    QRect video;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c(img.pixel(x, y));
        if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) >= 200)
          video |= QRect(x, y, 1, 1);
      }
    return video;
  };
  // Rows of the text: rows of the picture with many white pixels (the pattern has none).
  const auto textRowsOf = [](const QImage &img, const QRect &video) {
    QList<int> rows;
    for (int y = video.top(); y <= video.bottom(); ++y) {
      int n = 0;
      for (int x = video.left(); x <= video.right(); ++x) n += white(img.pixel(x, y), 215);
      if (n >= 8) rows << y;
    }
    return rows;
  };
  // Shots until the picture and its subtitle show.
  QImage img;
  xprogram::waitFor(
      [&] {
        img = grabFrame(w);
        const QRect video = pictureOf(img);
        return video.height() > 200 && textRowsOf(img, video).size() >= 6;
      },
      15000);
  img.save(QStringLiteral("longgop_subtitles.png"));
  const QRect video = pictureOf(img);
  ASSERT_GT(video.height(), 200) << "no picture";
  const QList<int> textRows = textRowsOf(img, video);
  ASSERT_GE(textRows.size(), 6) << "no subtitle text in the picture";
  const double top = double(textRows.first() - video.top()) / video.height();
  const double bottom = double(textRows.last() - video.top()) / video.height();
  EXPECT_GT(top, 0.75) << "text starts at " << top << " of the picture's height";
  EXPECT_LT(bottom, 0.99) << "text ends at " << bottom << " (it keeps its bottom margin)";
  p->terminate();
}

// A 20 s 1080p clip with a single key frame: an exact seek near its end decodes for about a
// second. The thumb and the time text show a click's time at once, and the thumb follows the
// first move of a drag at once; the picture follows when decoded.
TEST_F(LongGopProgram, SeekBarClickAndDragShowAtOnce) {
  const QString clip = qxtest::freshDir(QStringLiteral("hd")) + QStringLiteral("/hd.mp4");
  run(QStringLiteral("ffmpeg"),
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
       QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=1920x1080:rate=25:duration=20"),
       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
       QStringLiteral("-g"), QStringLiteral("600"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip},
      120000);
  ASSERT_TRUE(QFile::exists(clip));
  const QString engine = xdg + QStringLiteral("/mpv.sock");
  rendererOptions += xprogram::engineSocketOption(engine);
  const QString log = qxtest::writeFile(dataFile(QStringLiteral("QX.log")), QByteArray());  // the session log on
  QProcess *p = start({clip});
  const quint64 w = findWindow(QStringLiteral("hd.mp4"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(xprogram::waitForPlaying(engine, true)) << "the clip does not play";
  const int pausedAt = int(xprogram::sessionLogLines(log).size());
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(xprogram::waitForPauseTaken(engine)) << "Space did not pause";
  // The panel at rest: once paused, the window's ticks go dormant (they never do while a clip
  // plays) when they have nothing more to show.
  ASSERT_GE(xprogram::waitForRest(log, pausedAt), 0)
      << "the window's ticks never went dormant after the pause";
  const QSize size = grabFrame(w).size();
  const auto panel = [&] { return grabBottom(w, size); };
  const QImage first = panel();
  first.save(QStringLiteral("longgop_bar_before.png"));
  ASSERT_GE(thumbX(first), 0) << "no seek bar thumb";
  const QPoint origin = windowOrigin(w);
  const int row = size.height() - 41;
  auto moveTo = [&](int x) {
    xdo({QStringLiteral("mousemove"), QString::number(origin.x() + x), QString::number(origin.y() + row)});
  };

  // Click at 85 %: the time text and the thumb change (at once; the bound guards a hang).
  const int clickX = barX(first, 0.85);
  moveTo(clickX);
  QElapsedTimer t;
  t.start();
  xdo({QStringLiteral("click"), QStringLiteral("1")});
  const qint64 shown = msUntil(t, panel, [&](const QImage &img) {
    return changed(first, img, timeText(img)) > 10 && thumbX(img) > clickX - 25;
  }, kShowGuardMs);
  panel().save(QStringLiteral("longgop_bar_clicked.png"));
  EXPECT_GE(shown, 0) << "the click never showed";
  // The picture of the new place is decoded.
  EXPECT_TRUE(xprogram::waitForSeekEnd(engine)) << "the seek never ended";

  // Drag from 30 % to 60 %: the thumb is under the pointer at once after the press and after
  // the first move.
  const int fromX = barX(first, 0.3), toX = barX(first, 0.6);
  auto under = [](int x) { return [x](const QImage &img) { return std::abs(thumbX(img) - x) < 25; }; };
  moveTo(fromX);
  t.restart();
  xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
  const qint64 pressed = msUntil(t, panel, under(fromX), kShowGuardMs);
  t.restart();
  moveTo(toX);
  const qint64 followed = msUntil(t, panel, under(toX), kShowGuardMs);
  panel().save(QStringLiteral("longgop_bar_dragged.png"));
  xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
  EXPECT_GE(pressed, 0) << "the thumb never came to the pressed place";
  EXPECT_GE(followed, 0) << "the thumb never followed the drag";
  p->terminate();
}

}  // namespace
