/*
 * Checks the window title text that BuildCaption puts together from a TCaptionInputs, and the part
 * of it that CaptionEndMark makes for scheduled actions. Inputs are plain values, so each test
 * fills a struct, changes one field at a time and compares the whole string, blanks included. The
 * local tr stands in for the language lookup and is passed to both functions.
 */
#include "mainwindow/WindowCaption.h"

#include <gtest/gtest.h>

namespace {

// Language texts as their keys in braces, so the test sees which key was chosen.
QString tr(const QString &key) { return QLatin1Char('{') + key + QLatin1Char('}'); }

// The index counts from zero while the caption counts from one: index 2 of 10 is shown as [3/10].
// The version text is filled in so that a caption with a file would reveal it if it leaked in.
TCaptionInputs playing(int index, int count) {
  TCaptionInputs in;
  in.currentFile = QStringLiteral("/media/films/Clip One.mkv");
  in.playingIndex = index;
  in.entryCount = count;
  in.versionText = QStringLiteral("Velvane 4.6.5 ");
  return in;
}

TEST(WindowCaption, NoFileShowsVersionAndCpuTextOrTheCallersText) {
  TCaptionInputs in;
  in.versionText = QStringLiteral("Velvane 4.6.5 ");
  // One blank between the parts shown, none at the ends.
  EXPECT_EQ(BuildCaption(in, tr), QStringLiteral("Velvane 4.6.5"));
  // The CPU text brings its own leading blank and the version text its own trailing one, yet only
  // a single blank may stand between them.
  in.cpuText = QStringLiteral(" [CPU: 07%]");
  EXPECT_EQ(BuildCaption(in, tr), QStringLiteral("Velvane 4.6.5 [CPU: 07%]"));
  in.loggingEnabled = true;
  EXPECT_EQ(BuildCaption(in, tr), QStringLiteral("Velvane 4.6.5 (Logging Enabled) [CPU: 07%]"));
  in.cpuText.clear();
  EXPECT_EQ(BuildCaption(in, tr), QStringLiteral("Velvane 4.6.5 (Logging Enabled)"));
  // Logging is still on here, so this also shows that the caller's text replaces the version and
  // the logging mark together.
  in.text = QStringLiteral("Loading...");
  EXPECT_EQ(BuildCaption(in, tr), QStringLiteral("Loading..."));
  // With a file loaded the caller's text is ignored.
  TCaptionInputs file = playing(0, 1);
  // The two blanks at the end of the expected text are the separators before the CPU and DXVA
  // parts, which stay even when both parts are empty.
  file.text = QStringLiteral("Loading...");
  EXPECT_EQ(BuildCaption(file, tr), QStringLiteral("[1/1] Clip One.mkv  "));
}

TEST(WindowCaption, EndMarksFromTheScheduleAndTheEndFlags) {
  struct Case {
    const char *what;
    bool powerOff, onFileEnd;
    int action, onListEnd;
    bool sleep, hibernate, showPLEnd, alarm;
    // The mark starts with its own blank, so an empty one leaves no gap after the name.
    const char *mark;
  } cases[] = {
      {"nothing scheduled", false, false, 0, -1, false, false, true, false, ""},
      {"list end hibernate", false, false, 0, 1, false, false, true, false, " [{Caption.Hibernate}]"},
      {"list end hidden", false, false, 0, 1, false, false, false, false, ""},
      {"sleep flag alone", false, false, 0, -1, true, false, true, false, " [{Caption.Sleep}]"},
      {"hibernate flag alone", false, false, 0, -1, false, true, true, false, " [{Caption.Hibernate}]"},
      {"file end pause", true, true, 3, -1, false, false, true, false, " [{Caption.OnFileEnd.PausePlayback}]"},
      {"file end exit", false, true, 2, -1, false, false, true, false, " [{Caption.OnFileEnd.TurnOff}]"},
      {"timed power off", true, false, 0, -1, false, false, true, false, " [{Scheduler.Sleep}]"},
      {"timed exit", true, false, 2, -1, false, false, true, false, " [{Scheduler.TurnOff}]"},
      {"timed mode 4 has no text", true, false, 4, -1, false, false, true, false, ""},
      {"list end wins over the timed one", true, false, 2, 3, false, false, true, false, " [{Caption.PausePlayback}]"},
      {"alarm appended", true, false, 1, -1, false, false, true, true, " [{Scheduler.Hibernate}] [{Scheduler.Alarma}]"},
      {"alarm shown when the end is hidden", false, false, 0, 0, false, false, false, true, " [{Scheduler.Alarma}]"},
  };
  for (const Case &c : cases) {
    // Every row starts from fresh inputs, so no flag carries over from the row before.
    TCaptionInputs in = playing(2, 10);
    in.powerOffEnabled = c.powerOff;
    in.onFileEnd = c.onFileEnd;
    in.powerOffAction = c.action;
    in.onPlayListEnd = c.onListEnd;
    in.sleepAtEnd = c.sleep;
    in.hibernateAtEnd = c.hibernate;
    in.showPLEnd = c.showPLEnd;
    in.alarmEnabled = c.alarm;
    EXPECT_EQ(CaptionEndMark(in, tr), QString::fromUtf8(c.mark)) << c.what;
    // The mark must sit between the name and the two closing blanks.
    EXPECT_EQ(BuildCaption(in, tr), QStringLiteral("[3/10] Clip One.mkv") + QString::fromUtf8(c.mark) + QStringLiteral("  "))
        << c.what;
  }
}

TEST(WindowCaption, NameNumbersRepeatCpuAndDxva) {
  TCaptionInputs in = playing(2, 10);
  in.repeat = true;
  in.cpuText = QStringLiteral(" [CPU: 12%]");
  in.dxvaMark = QStringLiteral("[DXVA]");
  EXPECT_EQ(BuildCaption(in, tr), QStringLiteral("[3/10] Clip One.mkv [{Caption.RepeatIsOn}]  [CPU: 12%] [DXVA]"));
  // The blank after the numbers goes with them, so the caption starts directly with the name.
  in.showNumbers = false;
  EXPECT_EQ(BuildCaption(in, tr), QStringLiteral("Clip One.mkv [{Caption.RepeatIsOn}]  [CPU: 12%] [DXVA]"));

  // Tags: the playing entry's title, even an empty one; not while no entry plays.
  TCaptionInputs tags = playing(0, 2);
  tags.captionFromTags = true;
  tags.playingTitle = QStringLiteral("Title From Tags");
  EXPECT_EQ(BuildCaption(tags, tr), QStringLiteral("[1/2] Title From Tags  "));
  // An empty title does not fall back to the file name: the blank after [1/2] and the two closing
  // blanks make three.
  tags.playingTitle.clear();
  EXPECT_EQ(BuildCaption(tags, tr), QStringLiteral("[1/2]   "));
  // Without a playing entry the numbers vanish too, and the name comes from the current file
  // again.
  tags.playingIndex = -1;
  EXPECT_EQ(BuildCaption(tags, tr), QStringLiteral("Clip One.mkv  "));
}

}  // namespace
