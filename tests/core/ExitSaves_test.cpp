// The exit's watchdog and the exit's saves: the watchdog never ends the process while the saves
// run, and counts its delay from their end; a process still held after them ends.
#include "core/ExitSaves.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <thread>

namespace {

using Clock = TExitSaves::Clock;
using std::chrono::milliseconds;

TEST(ExitSaves, DeadlineCountsFromTheLaterOfTheStartAndTheSavesEnd) {
  const Clock::time_point armed = Clock::time_point() + std::chrono::hours(1);
  const milliseconds delay(10000);
  const struct {
    const char *what;
    bool saving;
    std::optional<milliseconds> savesEnded;  // after `armed`
    std::optional<milliseconds> due;         // after `armed`; none: not while saving
  } cases[] = {
      {"no saves", false, std::nullopt, milliseconds(10000)},
      {"saves under way", true, std::nullopt, std::nullopt},
      {"saves under way again after earlier ones", true, milliseconds(3000), std::nullopt},
      {"saves ended 8 s on", false, milliseconds(8000), milliseconds(18000)},
      {"saves ended after the delay", false, milliseconds(12000), milliseconds(22000)},
      {"saves ended before the watchdog began", false, milliseconds(-5000), milliseconds(10000)},
  };
  for (const auto &c : cases) {
    const auto ended = c.savesEnded ? std::optional<Clock::time_point>(armed + *c.savesEnded) : std::nullopt;
    const auto due = TExitSaves::Deadline(armed, delay, c.saving, ended);
    ASSERT_EQ(due.has_value(), c.due.has_value()) << c.what;
    if (due) EXPECT_EQ(*due - armed, *c.due) << c.what;
  }
}

// A save five times as long as the delay runs to its end; the process, held after it, still ends
// (exit code 1).
TEST(ExitSavesDeathTest, ASaveLongerThanTheDelayEndsBeforeTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        {
          TExitSaves::TScope saving;
          TExitSaves::EndProcessLater(milliseconds(100));
          std::this_thread::sleep_for(milliseconds(500));
          std::fputs("saved\n", stderr);
          std::fflush(stderr);
        }
        for (;;) ::pause();  // held after its saves, until the watchdog ends it
      },
      ::testing::ExitedWithCode(1), "saved");
}

// The exit's own end waits for the saves begun after it was armed, however late they begin and
// however long they take, then ends a process held after them with the code given then.
TEST(ExitSavesDeathTest, TheExitsEndComesAfterItsSavesWithTheirCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int code = 0;
        TExitSaves::EndExitAfterSaves(milliseconds(50), [&code] { return code; });
        std::this_thread::sleep_for(milliseconds(300));  // no save yet: the process stays
        {
          TExitSaves::TScope saving;
          std::this_thread::sleep_for(milliseconds(300));
          code = 3;  // a save failed
          std::fputs("saved\n", stderr);
          std::fflush(stderr);
        }
        for (;;) ::pause();  // held after its saves (a join of a thread a file holds)
      },
      ::testing::ExitedWithCode(3), "saved");
}

}  // namespace
