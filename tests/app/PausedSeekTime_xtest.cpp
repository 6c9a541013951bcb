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
  QProcess *p = start({clip});
  const quint64 w = findWindow(QStringLiteral("paused.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(xprogram::waitForPosition(engine, 1.5)) << "the clip does not play";
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(xprogram::waitForPauseTaken(engine)) << "Space did not pause";

  // The control panel's seek bar and the time text right of it (as in the seek bar's test).
  const QImage first = grab(w, QStringLiteral("pausedseek_first"));
  ASSERT_FALSE(first.isNull());
  const QRect bar(4, first.height() - 70, first.width() * 52 / 100, 40);
  const QRect time(first.width() * 54 / 100, first.height() - 56, first.width() * 30 / 100, 28);
  const QRect both = bar | time;
  std::vector<QImage> shown{xprogram::grabStill(w, QStringLiteral("pausedseek_0"), both)};

  // Forward twice: each seek shows a time and a thumb other than the last.
  for (int i = 1; i <= 2; ++i) {
    const QImage before = shown.back();
    key(w, QStringLiteral("Right"));
    const QImage moved = grabUntil(w, QString(), QStringLiteral("pausedseek_%1").arg(i), [&](const QImage &shot) {
      return shot.size() == before.size() && changed(before, shot, time) > 0 && changed(before, shot, bar) > 0;
    }, 15000);
    ASSERT_FALSE(moved.isNull());
    ASSERT_GT(changed(before, moved, time), 0) << "the time text stays after seek " << i << " while paused";
    shown.push_back(xprogram::grabStill(w, QStringLiteral("pausedseek_%1").arg(i), both));
  }
  // Back twice: each place shows again what it showed before.
  for (int i = 1; i >= 0; --i) {
    key(w, QStringLiteral("Left"));
    const QImage back = grabUntil(w, QString(), QStringLiteral("pausedseek_back%1").arg(i), [&](const QImage &shot) {
      return shot.size() == shown[i].size() && changed(shown[i], shot, both) == 0;
    }, 15000);
    EXPECT_EQ(back.size(), shown[i].size());
    EXPECT_EQ(changed(shown[i], back, both), 0) << "back at place " << i << " the time or the bar differ from before";
  }

  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
}

}  // namespace
