// The application's rich hints in the real player on a real X server: resting the mouse on a
// skin button shows its hint (the command's text and its key chord) in the player's own hint
// window, white with a sky-blue frame, below and right of the pointer. The two hint switches
// change what the hint shows: the description with its icon, under a rule or beside the title.
// Screenshots are written beside the test (richhint_*.png).
#include "XProgram.h"

namespace {

using namespace xprogram;

bool isPlayBlue(QRgb c) { return qBlue(c) > 200 && qGreen(c) > 100 && qGreen(c) < 200 && qRed(c) < 90; }
bool isNearWhite(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }
bool isSkyBlue(QRgb c) { return diff(c, qRgb(166, 202, 240)) < 20; }
bool isIconBlue(QRgb c) { return diff(c, qRgb(40, 120, 220)) < 40; }

QImage grabRoot(const QString &tag) {
  const QString path = QDir::currentPath() + QLatin1Char('/') + tag + QStringLiteral(".png");
  QFile::remove(path);
  run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
  return QImage(path).convertToFormat(QImage::Format_RGB32);
}

struct Shown {
  QImage screen;
  QRect hint;
  int icon = 0;  // pixels of the hint's information icon
};

class RichHintsProgram : public ProgramTest {
 protected:
  // Starts the player, rests the mouse on the play button and returns the hint it shows; the
  // player is ended again.
  Shown hoverPlay(const QString &tag) {
    Shown shown;
    // The pointer away from where the button will be, so that it does not show hovered.
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    QProcess *p = start({});
    const quint64 main = findWindow(QStringLiteral("Velvane"), 20000);
    EXPECT_NE(main, 0u);
    if (!main) return shown;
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
    EXPECT_FALSE(play.isEmpty()) << "no play button found";
    const QPoint at = g.topLeft() + play.center();
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x() - 3), QString::number(at.y() - 3)});
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    waitFor([&] {
      shown.screen = grabRoot(tag);
      // The hint window: white inside a sky-blue frame, 10 right and 20 below the pointer.
      const QPoint corner = at + QPoint(10, 20);
      if (shown.screen.valid(corner) && isSkyBlue(shown.screen.pixel(corner))) {
        int right = corner.x(), bottom = corner.y();
        while (shown.screen.valid(right + 1, corner.y()) && isSkyBlue(shown.screen.pixel(right + 1, corner.y()))) ++right;
        while (shown.screen.valid(corner.x(), bottom + 1) && isSkyBlue(shown.screen.pixel(corner.x(), bottom + 1))) ++bottom;
        shown.hint = QRect(corner, QPoint(right, bottom));
      }
      return !shown.hint.isEmpty();
    }, 10000);
    for (int y = shown.hint.top() + 1; y < shown.hint.bottom(); ++y)
      for (int x = shown.hint.left() + 1; x < shown.hint.right(); ++x) shown.icon += isIconBlue(shown.screen.pixel(x, y));
    key(main, QStringLiteral("Escape"));
    EXPECT_TRUE(p->waitForFinished(15000));
    return shown;
  }
};

TEST_F(RichHintsProgram, SkinButtonShowsItsRichHint) {
  // The title and chord alone: no description.
  prepareSettings([](CXMLPrefs &prefs) { prefs.SetBool(QStringLiteral("FrontEnd.ShowExtHints"), false); });
  if (HasFatalFailure()) return;
  const Shown s = hoverPlay(QStringLiteral("richhint_shown"));
  const QRect &hint = s.hint;
  ASSERT_FALSE(hint.isEmpty()) << "no hint beside the pointer";
  // "Play / Pause (Space)" in one line of text: wider than the title alone, one line high.
  EXPECT_GT(hint.width(), 100);
  EXPECT_LT(hint.height(), 40);
  int white = 0, dark = 0;
  for (int y = hint.top() + 1; y < hint.bottom(); ++y)
    for (int x = hint.left() + 1; x < hint.right(); ++x) {
      if (isNearWhite(s.screen.pixel(x, y))) ++white;
      if (qGray(s.screen.pixel(x, y)) < 80) ++dark;
    }
  EXPECT_GT(white, hint.width() * hint.height() / 2);
  EXPECT_GT(dark, 50) << "the hint shows no text";
  EXPECT_LT(s.icon, 20) << "the description's icon shows without extended hints";
}

// Extended two-line hints (the defaults): title and chord, a rule, then the icon and the
// description. Extended one-line hints: all of it on one line. Without them: the title only.
TEST_F(RichHintsProgram, HintSwitchesChangeTheHint) {
  prepareSettings([](CXMLPrefs &) {});
  if (HasFatalFailure()) return;
  const Shown twoLines = hoverPlay(QStringLiteral("richhint_extended"));
  editSettings([](CXMLPrefs &prefs) { prefs.SetBool(QStringLiteral("FrontEnd.TwoLineHints"), false); });
  if (HasFatalFailure()) return;
  const Shown oneLine = hoverPlay(QStringLiteral("richhint_oneline"));
  editSettings([](CXMLPrefs &prefs) { prefs.SetBool(QStringLiteral("FrontEnd.ShowExtHints"), false); });
  if (HasFatalFailure()) return;
  const Shown plain = hoverPlay(QStringLiteral("richhint_plain"));
  ASSERT_FALSE(twoLines.hint.isEmpty());
  ASSERT_FALSE(oneLine.hint.isEmpty());
  ASSERT_FALSE(plain.hint.isEmpty());
  EXPECT_GT(twoLines.icon, 50) << "no icon before the description";
  EXPECT_GT(oneLine.icon, 50) << "no icon before the description";
  EXPECT_LT(plain.icon, 20);
  EXPECT_GT(twoLines.hint.height(), oneLine.hint.height() + 10) << "no second line under a rule";
  EXPECT_GT(oneLine.hint.width(), plain.hint.width() + 100) << "no description beside the title";
  EXPECT_GT(twoLines.hint.height(), plain.hint.height() + 10);
}

}  // namespace
