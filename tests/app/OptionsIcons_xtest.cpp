// The options dialog of the real player shows each category's icon in the category list and
// the chosen one's in the title bar.
#include "XProgram.h"

#include <QColor>

using namespace xprogram;

namespace {

using OptionsIcons = ProgramTest;

// True when the pixel at `at` is a strong colour (an icon's tile), not the list's white, grey
// or selection.
bool coloured(const QImage &shot, const QPoint &at) {
  return shot.valid(at) && QColor(shot.pixel(at)).hsvSaturation() > 90;
}

TEST_F(OptionsIcons, EveryCategoryShowsItsIconInTheListAndTheTitleBar) {
  start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("F10"));
  const quint64 d = findWindow(QStringLiteral("Settings"));
  ASSERT_NE(d, 0u);
  xsession::waitForFocus(d);
  xsession::peekUntil(d, QString(), QString(), dialogDrawn);
  click(d, QPoint(60, 16));  // the first category
  const QImage first = xsession::peekUntil(d, QString(), QStringLiteral("options_icons_first"),
                                           [](const QImage &s) { return coloured(s, QPoint(195, 13)); });
  EXPECT_TRUE(coloured(first, QPoint(195, 13))) << "no icon in the title bar";
  // Each row's icon tile, left of its symbol: rows follow the first at the list's row height.
  int rows = 0;
  const auto tile = [&](int y) {
    for (int x = 8; x <= 14; ++x)
      if (coloured(first, QPoint(x, y))) return true;
    return false;
  };
  for (int y = 1; y < 260; ++y)
    if (tile(y) && !tile(y - 1)) ++rows;
  EXPECT_EQ(rows, 13) << "icons in the category list";
  for (int i = 1; i < 13; ++i) key(d, QStringLiteral("Down"));
  const QImage last = xsession::peekUntil(d, QString(), QStringLiteral("options_icons_last"), [&](const QImage &s) {
    return coloured(s, QPoint(195, 13)) && s.pixel(195, 13) != first.pixel(195, 13);
  });
  EXPECT_NE(last.pixel(195, 13), first.pixel(195, 13)) << "the title bar's icon is not the page's";
}

}  // namespace
