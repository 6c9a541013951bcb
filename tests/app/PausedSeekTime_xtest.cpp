// The time text and the seek bar of the real player follow each seek made while paused: the
// player learns the new position from libmpv's notices, and a notice from before a seek must
// never stay on the screen after it. Each arrow key seeks 3 s; coming back to a place shows
// what was shown there before, exactly.
#include "XProgram.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace xsession;
using xprogram::changed;
using xprogram::grab;

using PausedSeekTime = xprogram::ProgramTest;

TEST_F(PausedSeekTime, TimeTextAndBarFollowEachSeekWhilePaused) {
  // One key frame per frame: every seek lands where it was asked.
  const QString clip = xprogram::patternClip(QStringLiteral("paused.mkv"), 40, 1);
  ASSERT_FALSE(clip.isEmpty());
  prepareSettings([](CXMLPrefs &prefs) {
    prefs.SetInteger(QStringLiteral("Seek.KeySeek"), 3);
    prefs.SetBool(QStringLiteral("Seek.AdvancedKey"), false);
  });
  if (HasFatalFailure()) return;
  const QString engine = xdg + QStringLiteral("/mpv.sock");
  rendererOptions += xprogram::engineSocketOption(engine);
  const QString log = xprogram::enableSessionLog(xdg);
  QProcess *p = start({clip});
  const quint64 w = findWindow(QStringLiteral("paused.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(xprogram::waitForPosition(engine, 1.5)) << "the clip does not play";
  // Each step is looked at once the window's ticks have gone dormant after it: they do so only
  // when the shown time stayed the same for a while, paused, so what shows then is what stays.
  // A key wakes the ticks: the dormancy looked for is the first after the key.
  const auto pressAndRest = [&](const char *name) {
    const int pressed = int(xprogram::sessionLogLines(log).size());
    key(w, QString::fromLatin1(name));
    const bool rested = xprogram::waitForRest(log, pressed) >= 0;
    EXPECT_TRUE(rested) << "the ticks never went dormant after " << name;
    return rested;
  };
  ASSERT_TRUE(pressAndRest("space"));
  ASSERT_TRUE(xprogram::waitForPauseTaken(engine)) << "Space did not pause";

  // The control panel's seek bar and the time text right of it (as in the seek bar's test).
  const QImage first = grab(w, QStringLiteral("pausedseek_0"));
  ASSERT_FALSE(first.isNull());
  const QRect bar(4, first.height() - 70, first.width() * 52 / 100, 40);
  const QRect time(first.width() * 54 / 100, first.height() - 56, first.width() * 30 / 100, 28);
  const QRect both = bar | time;
  std::vector<QImage> shown{first};

  // Forward twice: each seek shows a time and a thumb other than the last.
  for (int i = 1; i <= 2; ++i) {
    ASSERT_TRUE(pressAndRest("Right"));
    const QImage moved = grab(w, QStringLiteral("pausedseek_%1").arg(i));
    ASSERT_EQ(moved.size(), shown.back().size());
    EXPECT_GT(changed(shown.back(), moved, time), 0) << "the time text stays after seek " << i << " while paused";
    EXPECT_GT(changed(shown.back(), moved, bar), 0) << "the thumb stays after seek " << i << " while paused";
    shown.push_back(moved);
  }
  // Back twice: each place shows again what it showed before.
  for (int i = 1; i >= 0; --i) {
    ASSERT_TRUE(pressAndRest("Left"));
    const QImage back = grab(w, QStringLiteral("pausedseek_back%1").arg(i));
    ASSERT_EQ(back.size(), shown[i].size());
    EXPECT_EQ(changed(shown[i], back, both), 0) << "back at place " << i << " the time or the bar differ from before";
  }

  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
}

}  // namespace
