// The MPRIS object's rules without a bus: where a Seek by any offset lands (saturated; past the
// end it is a Next), and what Play and Next promise with and without a file loaded.
#include "mainwindow/MouseWheel.h"
#include "mainwindow/MprisService.h"
#include "mainwindow/TaskbarState.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

TTaskbarInputs inputs(bool loaded, int state, int index, int count, bool search) {
  TTaskbarInputs in;
  in.fileLoaded = loaded;
  in.playerState = state;
  in.playingIndex = index;
  in.entryCount = count;
  in.searchForNewFiles = search;
  return in;
}

TEST(MprisService, SeekBySaturatesAndGoesToTheNextEntryPastTheEnd) {
  constexpr qlonglong kMax = std::numeric_limits<qlonglong>::max();
  constexpr qlonglong kMin = std::numeric_limits<qlonglong>::min();
  struct Case {
    const char *what;
    qint64 durationMs;
    qlonglong offsetUs;
    qint64 seekMs;  // -1: no seek
    bool next;
  } cases[] = {
      {"largest forward", 60000, kMax, -1, true},
      {"largest back", 60000, kMin, 0, false},
      {"within the file", 60000, 5000000, 15000, false},
      {"back past the start", 60000, -20000000, 0, false},
      {"to the end exactly", 60000, 50000000, 60000, false},
      {"just past the end", 60000, 50001000, -1, true},
      {"largest forward, length unknown", -1, kMax, kMax / 1000, false},
  };
  for (const Case &c : cases) {
    TMprisService service;
    std::vector<qint64> seeks;
    std::vector<int> keys;
    TMprisService::Hooks h;
    h.position = [] { return qint64(10000); };
    h.duration = [&c] { return c.durationMs; };
    h.seek = [&seeks](qint64 ms) { seeks.push_back(ms); };
    h.mediaKey = [&keys](int command) { keys.push_back(command); };
    service.SetHooks(h);
    const TTaskbarInputs in = inputs(true, 1, 0, 2, false);
    service.Update(ComputeTaskbarState(in, {}), in, QStringLiteral("a.mkv"), QStringLiteral("/m/a.mkv"));
    ASSERT_TRUE(service.CanSeek()) << c.what;
    service.SeekBy(c.offsetUs);
    if (c.seekMs >= 0) EXPECT_EQ(seeks, std::vector<qint64>{c.seekMs}) << c.what;
    else EXPECT_TRUE(seeks.empty()) << c.what;
    EXPECT_EQ(keys, c.next ? std::vector<int>{TMouseWheel::acNext} : std::vector<int>{}) << c.what;
  }
}

TEST(MprisService, PlayAndNextWithAndWithoutAFileLoaded) {
  struct Case {
    const char *what;
    TTaskbarInputs in;
    bool play, next, pause;
  } cases[] = {
      {"empty list", inputs(false, 0, -1, 0, true), false, false, false},
      {"stopped, entries, none current", inputs(false, 0, -1, 2, false), true, true, false},
      {"stopped on the first of two", inputs(false, 0, 0, 2, false), true, true, false},
      {"stopped on the last", inputs(false, 0, 1, 2, false), true, false, false},
      {"stopped on the last, new files searched", inputs(false, 0, 1, 2, true), true, true, false},
      {"playing the last", inputs(true, 1, 1, 2, false), true, false, true},
      {"paused on the first", inputs(true, 3, 0, 2, false), true, true, true},
  };
  for (const Case &c : cases) {
    TMprisService service;
    service.Update(ComputeTaskbarState(c.in, {}), c.in, QString(), QString());
    EXPECT_EQ(service.CanPlay(), c.play) << c.what;
    EXPECT_EQ(service.CanGoNext(), c.next) << c.what;
    EXPECT_EQ(service.CanPause(), c.pause) << c.what;
  }
  // The taskbar's state hidden by the setting: nothing is offered.
  TTaskbarInputs hidden = inputs(false, 0, 0, 2, true);
  hidden.showState = false;
  TMprisService service;
  service.Update(ComputeTaskbarState(hidden, {}), hidden, QString(), QString());
  EXPECT_FALSE(service.CanPlay() || service.CanGoNext());
}

}  // namespace
