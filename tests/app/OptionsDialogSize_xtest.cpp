// The options dialog in the real player on an X server keeps its size and place: going down
// the whole category list on a fresh profile never resizes or moves it (a page taller than the
// page panel scrolls inside it), and the dialog opened again shows where and as large as it was.
#include "XProgram.h"

namespace {

using namespace xprogram;

class OptionsDialogSize : public ProgramTest {
 protected:
  // Opens the dialog by its key and waits until it has the keyboard and is drawn.
  quint64 openOptions(quint64 w) {
    key(w, QStringLiteral("F10"));
    const quint64 d = findWindow(QStringLiteral("Settings"));
    if (d) {
      EXPECT_TRUE(xsession::waitForFocus(d)) << "the options dialog did not take the keyboard";
      xsession::peekUntil(d, QString(), QString(), dialogDrawn);
    }
    return d;
  }
};

// A window's place and size as "WxH+X+Y", so that a failure shows them.
std::string placeOf(quint64 id) {
  const QRect g = windowGeometry(id);
  return QStringLiteral("%1x%2+%3+%4").arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y()).toStdString();
}

// The title bar above the page: its text and icon name the shown category.
const QRect kTitle(185, 6, 300, 32);

TEST_F(OptionsDialogSize, EveryCategoryShowsInADialogOfOneSizeAndPlace) {
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  const quint64 d = openOptions(w);
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  const std::string first = placeOf(d);
  ASSERT_TRUE(windowGeometry(d).isValid());
  // The first category, then each next one: every page is shown once, the tallest included.
  click(d, QPoint(60, 16));
  QImage shown = xsession::peek(d);
  for (int i = 1; i < 13; ++i) {
    key(d, QStringLiteral("Down"));
    shown = xsession::peekUntil(d, QString(), QStringLiteral("size_page_%1").arg(i, 2, 10, QLatin1Char('0')),
                                [&](const QImage &s) { return s.size() != shown.size() || changed(shown, s, kTitle) > 30; });
    EXPECT_EQ(placeOf(d), first) << "category " << i << " resized or moved the dialog";
  }
  // Back to the first: any late resize from a page has reached the server by now.
  key(d, QStringLiteral("Home"));
  xsession::peekUntil(d, QString(), QString(), [&](const QImage &s) { return changed(shown, s, kTitle) > 30; });
  EXPECT_EQ(placeOf(d), first);

  // Opened again (a new dialog): the same size and place.
  key(d, QStringLiteral("Escape"));
  ASSERT_TRUE(waitFor([] { return findWindow(QStringLiteral("Settings"), 200) == 0; }, 10000));
  const quint64 again = openOptions(w);
  ASSERT_NE(again, 0u) << "the options dialog did not open again";
  EXPECT_EQ(placeOf(again), first) << "the dialog reopened elsewhere or in another size";
  key(again, QStringLiteral("Escape"));
  ASSERT_TRUE(waitFor([] { return findWindow(QStringLiteral("Settings"), 200) == 0; }, 10000));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
}

}  // namespace
