// Title macros of skin texts: clock, position, duration and title.
#include "core/Core.h"

#include <gtest/gtest.h>

namespace {

// Position and duration are in milliseconds: 65000 expands to 0:01:05. The second is even, so a
// clock in these texts would show its colon.
TitleTagInputs playing(std::int64_t pos, std::int64_t dur) {
  TitleTagInputs in;
  in.now = QTime(9, 5, 8);
  in.hasPlayer = true;
  in.position = pos;
  in.duration = dur;
  return in;
}

// The separator follows the parity of the second: 7 gives a blank and 8 a colon. The seconds
// themselves are not shown.
TEST(TitleTags, ClockBlinksItsSeparatorBySecond) {
  TitleTagInputs in;
  in.now = QTime(9, 5, 7);
  EXPECT_EQ(TCore::ExpandTitleTagsWith(QStringLiteral("[{TIME}] {TIME}"), in), QStringLiteral("[09 05] 09 05"));
  in.now = QTime(9, 5, 8);
  EXPECT_EQ(TCore::ExpandTitleTagsWith(QStringLiteral("{TIME}"), in), QStringLiteral("09:05"));
}

TEST(TitleTags, PositionAndDuration) {
  struct Case {
    const char *name;
    TitleTagInputs in;
    const char *templ, *expected;
  } cases[] = {
      {"no player", TitleTagInputs{}, "{POS} / {DUR}", "0:00:00 / 0:00:00"},
      {"playing", playing(65000, 3725000), "{POS} / {DUR}", "0:01:05 / 1:02:05"},
      {"position past end", playing(9000000, 3725000), "{POS}", "1:02:05"},
  };
  // A position beyond the duration is cut to it: 9000000 ms would be 2:30:00 but reads 1:02:05.
  for (const Case &c : cases)
    EXPECT_EQ(TCore::ExpandTitleTagsWith(QLatin1String(c.templ), c.in), QLatin1String(c.expected)) << c.name;
}

// The time left is shown, 125000 - 65000 = 60000 ms, and its "<" follows "at" directly, without
// the template's blank.
TEST(TitleTags, ReverseTimeDropsTheFirstBlank) {
  TitleTagInputs in = playing(65000, 125000);
  in.reversePlayTime = true;
  EXPECT_EQ(TCore::ExpandTitleTagsWith(QStringLiteral("at {POS}"), in), QStringLiteral("at<0:01:00"));
}

// Skin names are compared without regard to case, so VIDEO.qxs counts as the video skin. There
// {DUR} swaps its leading "0:" for two blanks and keeps its width; under another skin only {POS}
// is shortened.
TEST(TitleTags, RemoveZerosDependsOnTheVideoSkin) {
  TitleTagInputs in = playing(65000, 125000);
  in.removeZerosOfTime = true;
  in.currentSkinName = QStringLiteral("Audio.qxs");
  in.videoSkinName = QStringLiteral("video.qxs");
  EXPECT_EQ(TCore::ExpandTitleTagsWith(QStringLiteral("{POS}|"), in), QStringLiteral("01:05 |"));
  EXPECT_EQ(TCore::ExpandTitleTagsWith(QStringLiteral("{DUR}|"), in), QStringLiteral("0:02:05") + QString(16, QLatin1Char(' ')) + QStringLiteral("|"));
  in.currentSkinName = QStringLiteral("VIDEO.qxs");
  EXPECT_EQ(TCore::ExpandTitleTagsWith(QStringLiteral("{POS}|"), in), QStringLiteral(" 01:05 |"));
  EXPECT_EQ(TCore::ExpandTitleTagsWith(QStringLiteral("{DUR}|"), in),
            QStringLiteral("  02:05") + QString(16, QLatin1Char(' ')) + QStringLiteral("|"));
}

// Without a main window the title falls back to the program's name.
TEST(TitleTags, TitleFromTheSkinCaption) {
  TitleTagInputs in;
  EXPECT_EQ(TCore::ExpandTitleTagsWith(QStringLiteral("{TITLE}!"), in), QStringLiteral("Velvane!"));
  in.hasMainWindow = true;
  in.skinTitle = QStringLiteral("film.mkv");
  EXPECT_EQ(TCore::ExpandTitleTagsWith(QStringLiteral("{TITLE} {TITLE}"), in), QStringLiteral("film.mkv film.mkv"));
  EXPECT_EQ(TCore::ExpandTitleTagsWith(QStringLiteral("plain"), in), QStringLiteral("plain"));
}

}  // namespace
