// The player program on a real X server, driven as a user drives it, on clips with sparse key
// frames: Space pauses and resumes, Play (X) resumes the paused entry instead of jumping to
// another, the playlist's highlighted row follows the playing entry, the caption's
// "[playing/count]" follows deletions, and a file that cannot be opened is struck out in the
// list and named on the display. Screenshots of each step are written beside the test
// (transport_*.png).
#include "XProgram.h"

using namespace xprogram;

namespace {

class Transport : public ProgramTest {};

// The highlighted row of the playlist panel: a band of a column near the window's right edge
// (right of the names and of the durations) that differs from the list's empty background.
struct Band {
  int top = -1;
  int height = 0;
};

Band cursorBand(const QImage &shot) {
  const int x = shot.width() - 12;
  const QRgb background = shot.pixel(x, shot.height() / 2);  // below the few rows
  for (int y = 20; y < shot.height() / 2; ++y) {
    if (diff(shot.pixel(x, y), background) <= 60) continue;
    Band b{y, 0};
    while (y + b.height < shot.height() && diff(shot.pixel(x, y + b.height), background) > 60) ++b.height;
    return b;
  }
  return {};
}

// Middle of the video, below the display texts and the time counter: the moving band and cross
// of the test picture pass through it.
QRect videoMiddle(const QImage &shot) {
  return QRect(shot.width() / 10, shot.height() * 35 / 100, shot.width() * 45 / 100, shot.height() * 30 / 100);
}

// Pixels near `color` inside `r`.
int pixelsNear(const QImage &shot, const QRect &r, QRgb color, int tolerance) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (shot.valid(x, y) && diff(shot.pixel(x, y), color) < tolerance) ++n;
  return n;
}

// Width of the display text at the top of the video panel: the span of columns holding the
// display's text colour (the default 0x22D9DD).
int displayTextWidth(const QImage &shot) {
  const QRgb text = qRgb(0xFF, 0xFF, 0xFF);  // the built-in skin's display colour
  int left = -1, right = -1;
  for (int x = 0; x < shot.width() * 3 / 4; ++x)
    for (int y = 20; y < 80 && y < shot.height(); ++y)
      if (diff(shot.pixel(x, y), text) < 90) {
        if (left < 0) left = x;
        right = x;
        break;
      }
  return left < 0 ? 0 : right - left + 1;
}

// Looks at `r` of window `id` until it has held still for two seconds (at most `ms`); how often
// it changed meanwhile, -1 when it never held still.
int changesUntilStill(quint64 id, const QRect &r, int ms = 20000) {
  QImage last = xsession::peek(id);
  int changes = 0;
  QElapsedTimer held;
  held.start();
  const bool still = waitFor(
      [&] {
        const QImage now = xsession::peek(id);
        if (changed(last, now, r) > 0) {
          ++changes;
          held.restart();
        }
        last = now;
        return held.elapsed() >= 2000;
      },
      ms);
  return still ? changes : -1;
}

TEST_F(Transport, SpaceAndPlayResumeThePausedEntryAndTheListAndCaptionFollow) {
  // Four entries of a long-GOP clip, under names of their own.
  const QString dir = qxtest::freshDir(QStringLiteral("four"));
  QStringList files;
  for (const char *name : {"one", "two", "three", "four"}) {
    files << dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".mp4");
    ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), files.last()));
  }
  // The playlist panel open from the start, as a user leaves it.
  prepareSettings([](CXMLPrefs &p) { p.SetBool(QStringLiteral("PlayList.OpenState.wasClosed"), false); });
  if (HasFatalFailure()) return;
  const QString engine = xdg + QStringLiteral("/mpv.sock");
  rendererOptions += engineSocketOption(engine);
  QProcess *p = start(files);
  const quint64 w = findWindow(QStringLiteral("one.mp4"));
  ASSERT_NE(w, 0u);
  const auto rowShown = [](const QImage &shot) {
    const Band b = cursorBand(shot);
    return b.top >= 0 && b.height > 5;
  };
  const Band first = cursorBand(xsession::grabUntil(w, QString(), QStringLiteral("transport_first"), rowShown));
  ASSERT_GE(first.top, 0) << "no highlighted row";
  ASSERT_GT(first.height, 5);

  key(w, QStringLiteral("Next"));
  ASSERT_TRUE(waitForTitle(w, QStringLiteral("[2/4] two.mp4")).contains(QStringLiteral("[2/4] two.mp4")));
  key(w, QStringLiteral("Next"));
  ASSERT_TRUE(waitForTitle(w, QStringLiteral("[3/4] three.mp4")).contains(QStringLiteral("[3/4] three.mp4")));
  // The highlight on row `row` (from 0).
  const auto onRow = [&first](int row) {
    return [&first, row](const QImage &shot) {
      return std::abs(cursorBand(shot).top - (first.top + row * first.height)) <= 3;
    };
  };
  const auto highlight = [&](int row, const char *tag) {
    return onRow(row)(xsession::grabUntil(w, QString(), QLatin1String(tag), onRow(row)));
  };
  const Band third =
      cursorBand(xsession::grabUntil(w, QString(), QStringLiteral("transport_third"), onRow(2)));
  EXPECT_NEAR(third.top - first.top, 2 * first.height, 3) << "the highlighted row is not the playing entry";
  ASSERT_TRUE(waitForPlaying(engine, true)) << "the third entry does not play";

  // Space pauses, and Space again plays on. Once the engine has paused, the picture stops: a
  // frame the renderer was late to draw on a busy machine may still come, no more, and the
  // picture then holds still.
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(waitForPauseTaken(engine)) << "Space did not pause";
  const QImage a = grab(w, QStringLiteral("transport_paused"));
  const QRect video = videoMiddle(a);
  const int changes = changesUntilStill(w, video);
  EXPECT_GE(changes, 0) << "the picture moves while paused";
  EXPECT_LE(changes, 1) << "the picture ran on after the pause";
  // The picture moves: a shot that differs from the one before it.
  const auto moving = [&](const char *tag) {
    const QImage from = grab(w, QLatin1String(tag) + QStringLiteral("_a"));
    const QImage to = xsession::grabUntil(w, QString(), QLatin1String(tag) + QStringLiteral("_b"),
                                          [&](const QImage &shot) { return changed(from, shot, video) > 500; });
    return changed(from, to, video);
  };
  key(w, QStringLiteral("space"));
  EXPECT_TRUE(waitForPlaying(engine, true)) << "Space did not resume";
  EXPECT_GT(moving("transport_resumed"), 500) << "Space did not resume";

  // Play while paused resumes the paused entry.
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(waitForPauseTaken(engine)) << "Space did not pause";
  key(w, QStringLiteral("x"));
  EXPECT_TRUE(waitForPlaying(engine, true)) << "Play did not resume";
  EXPECT_TRUE(windowTitle(w).contains(QStringLiteral("[3/4] three.mp4"))) << windowTitle(w).toStdString();
  EXPECT_GT(moving("transport_played"), 500) << "Play did not resume";
  EXPECT_TRUE(windowTitle(w).contains(QStringLiteral("[3/4] three.mp4"))) << windowTitle(w).toStdString();

  // Paused, the 30 s clip cannot end (and the next entry start) while the rows below are
  // deleted on a slow machine; a paused file is still the loaded one.
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(waitForPauseTaken(engine)) << "Space did not pause";

  // Deleting a row above the playing one: the caption counts the list that is left.
  const int rowX = a.width() - 30;
  click(w, QPoint(rowX, first.top + first.height / 2));
  ASSERT_TRUE(highlight(0, "transport_clicked")) << "the click did not move the highlight to the first row";
  key(w, QStringLiteral("Delete"));
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[2/3] three.mp4")).contains(QStringLiteral("[2/3] three.mp4")))
      << windowTitle(w).toStdString();
  // The playing row stays while its file plays ("Playlist.NotDeletePlayFile" is on by default).
  click(w, QPoint(rowX, first.top + first.height * 3 / 2));
  ASSERT_TRUE(highlight(1, "transport_clicked_playing")) << "the click did not move the highlight to the playing row";
  key(w, QStringLiteral("Delete"));
  // The program takes its input in order: once a click on the first row shows, the Delete
  // before it has been handled.
  click(w, QPoint(rowX, first.top + first.height / 2));
  ASSERT_TRUE(highlight(0, "transport_deleted")) << "the click after Delete did not show";
  EXPECT_TRUE(windowTitle(w).contains(QStringLiteral("[2/3] three.mp4"))) << windowTitle(w).toStdString();

  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  EXPECT_EQ(p->exitCode(), 0);
  const QByteArray qxp = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
  ASSERT_GE(qxp.size(), 2);
  const QString kept = QString::fromUtf16(reinterpret_cast<const char16_t *>(qxp.constData() + 2), (qxp.size() - 2) / 2);
  EXPECT_FALSE(kept.contains(files[0]));
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(kept.contains(files[i])) << files[i].toStdString();
}

// `QX notmedia.mkv`: the entry is struck out in the missing colour (the built-in skin's
// 0xD06A6A), the caption names no file and the display names the file; a second unreadable
// file with a shorter name, handed to the running copy, gives a shorter display text.
TEST_F(Transport, AFileThatCannotBeOpenedIsMarkedMissingAndNamed) {
  prepareSettings([](CXMLPrefs &p) { p.SetBool(QStringLiteral("PlayList.OpenState.wasClosed"), false); });
  if (HasFatalFailure()) return;
  start({qxtest::media(QStringLiteral("notmedia.mkv"))});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  const QRgb missingColor = qRgb(0xD0, 0x6A, 0x6A);
  int marked = 0, longer = 0;
  QElapsedTimer t;
  t.start();
  while ((marked <= 30 || longer <= 100) && t.elapsed() < 10000) {
    pause(200);
    const QImage shot = grab(w, QStringLiteral("transport_cannot_open"));
    const QRect list(shot.width() * 3 / 4, 20, shot.width() / 4 - 4, shot.height() / 2 - 20);
    marked = std::max(marked, pixelsNear(shot, list, missingColor, 60));
    longer = std::max(longer, displayTextWidth(shot));
  }
  EXPECT_GT(marked, 30) << "the entry is not drawn as missing";
  EXPECT_GT(longer, 100) << "no display text";
  EXPECT_FALSE(windowTitle(w).contains(QStringLiteral("notmedia"))) << windowTitle(w).toStdString();

  QProcess *second = start({qxtest::media(QStringLiteral("text.mkv"))});
  ASSERT_TRUE(second->waitForFinished(15000));
  // The next text shown (the first may still show, or none for a moment).
  int shorter = 0;
  t.restart();
  while ((shorter <= 100 || shorter == longer) && t.elapsed() < 8000) {
    pause(200);
    const int width = displayTextWidth(grab(w, QStringLiteral("transport_cannot_open_second")));
    if (width > 100) shorter = width;
  }
  EXPECT_GT(shorter, 100) << "no display text";
  // "notmedia" has four letters more than "text".
  EXPECT_GT(longer - shorter, 25) << "the display does not name the file";
}

}  // namespace
