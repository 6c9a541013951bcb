// The application's rich hints in the real player on a real X server: resting the mouse on a
// skin button shows its hint (the command's text and its key chord) in the player's own hint
// window, white with a sky-blue frame, below and right of the pointer. Screenshots are written
// beside the test (richhint_*.png).
#include "XProgram.h"

namespace {

using namespace xprogram;

bool isPlayBlue(QRgb c) { return qBlue(c) > 200 && qGreen(c) > 100 && qGreen(c) < 200 && qRed(c) < 90; }
bool isNearWhite(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }
bool isSkyBlue(QRgb c) { return diff(c, qRgb(166, 202, 240)) < 20; }

QImage grabRoot(const QString &tag) {
  const QString path = QDir::currentPath() + QLatin1Char('/') + tag + QStringLiteral(".png");
  QFile::remove(path);
  run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
  return QImage(path).convertToFormat(QImage::Format_RGB32);
}

using RichHintsProgram = ProgramTest;

TEST_F(RichHintsProgram, SkinButtonShowsItsRichHint) {
  start({});
  const quint64 main = findWindow(QStringLiteral("Velvane"), 20000);
  ASSERT_NE(main, 0u);
  // The round play button is the blue one in the control panel, once the window is drawn.
  QRect play;
  const auto findPlay = [&](const QImage &shot) {
    play = QRect();
    for (int y = shot.height() - 80; y < shot.height(); ++y)
      for (int x = 0; x < shot.width() / 3; ++x)
        if (y >= 0 && isPlayBlue(shot.pixel(x, y))) play = play.united(QRect(x, y, 1, 1));
    return !play.isEmpty();
  };
  xsession::grabUntil(main, QString(), QStringLiteral("richhint_window"), findPlay);
  const QRect g = windowGeometry(main);
  ASSERT_FALSE(play.isEmpty()) << "no play button found";
  const QPoint at = g.topLeft() + play.center();
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x() - 3), QString::number(at.y() - 3)});
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
  QImage screen;
  QRect hint;
  waitFor([&] {
    screen = grabRoot(QStringLiteral("richhint_shown"));
    // The hint window: white inside a sky-blue frame, 10 right and 20 below the pointer.
    const QPoint corner = at + QPoint(10, 20);
    if (screen.valid(corner) && isSkyBlue(screen.pixel(corner))) {
      int right = corner.x(), bottom = corner.y();
      while (screen.valid(right + 1, corner.y()) && isSkyBlue(screen.pixel(right + 1, corner.y()))) ++right;
      while (screen.valid(corner.x(), bottom + 1) && isSkyBlue(screen.pixel(corner.x(), bottom + 1))) ++bottom;
      hint = QRect(corner, QPoint(right, bottom));
    }
    return !hint.isEmpty();
  }, 10000);
  ASSERT_FALSE(hint.isEmpty()) << "no hint beside the pointer";
  // "Play / Pause (Space)" in one line of text: wider than the title alone, one line high.
  EXPECT_GT(hint.width(), 100);
  EXPECT_LT(hint.height(), 40);
  int white = 0, dark = 0;
  for (int y = hint.top() + 1; y < hint.bottom(); ++y)
    for (int x = hint.left() + 1; x < hint.right(); ++x) {
      if (isNearWhite(screen.pixel(x, y))) ++white;
      if (qGray(screen.pixel(x, y)) < 80) ++dark;
    }
  EXPECT_GT(white, hint.width() * hint.height() / 2);
  EXPECT_GT(dark, 50) << "the hint shows no text";
  key(main, QStringLiteral("Escape"));
}

}  // namespace
