// What the options dialog of the real player shows on an X server: the decoder page's locked
// codec-choice tabs are covered (no headers beside the first tab) until F9 (on the System page)
// opens them.
#include "XProgram.h"

#include "core/SettingsSchema.h"

namespace S = qx::settings;

namespace {

using namespace xprogram;

class OptionsLooks : public ProgramTest {};

// Pixels of `shot` inside `r` that differ from the dialog's plain background.
int drawnIn(const QImage &shot, const QRect &r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (shot.valid(x, y) && diff(shot.pixel(x, y), qRgb(239, 239, 239)) > 30) ++n;
  return n;
}

// The middle of the category list's row at `position`.
QPoint categoryRow(int position) { return QPoint(60, 13 + 17 * position); }

TEST_F(OptionsLooks, TheDecoderPageShowsItsLockedTabsOnlyOnceF9OpensThem) {
  prepareSettings([](CXMLPrefs &p) {
    S::FrontEnd_Expert.set(&p, true);
    S::Config_ActivePage.set(&p, 13);  // with the expert categories listed: the decoder page
  });
  ASSERT_FALSE(HasFatalFailure());
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("F10"));
  const quint64 d = findWindow(QStringLiteral("Settings"));
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  ASSERT_TRUE(xsession::waitForFocus(d));
  const QImage locked = xsession::peekUntil(d, QString(), QStringLiteral("looks_decoder_locked"), dialogDrawn);
  // The tab bar's row right of the first tab ("Built-in codecs", which ends near x 305), below
  // the title bar and above the tabs' pane.
  const QRect besideFirstTab(312, 50, locked.width() - 336, 24);
  EXPECT_LT(drawnIn(locked, besideFirstTab), 10) << "headers of locked tabs are shown";

  // F9 on the System page shows the hidden options; back on the decoder page its tabs are open.
  click(d, categoryRow(7));
  xsession::peekUntil(d, QString(), QString(), [&](const QImage &s) { return changed(locked, s, QRect(185, 6, 300, 32)) > 30; });
  key(d, QStringLiteral("F9"));
  click(d, categoryRow(13));
  const QImage open = xsession::peekUntil(d, QString(), QStringLiteral("looks_decoder_open"),
                                          [&](const QImage &s) { return drawnIn(s, besideFirstTab) > 100; });
  EXPECT_GT(drawnIn(open, besideFirstTab), 100) << "F9 did not show the codec-choice tabs";
  key(d, QStringLiteral("Escape"));
  ASSERT_TRUE(waitFor([] { return findWindow(QStringLiteral("Settings"), 200) == 0; }, 10000));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
}

}  // namespace
