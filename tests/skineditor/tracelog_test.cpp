// The trace log: its line format and nesting, and that it is written only when "log.txt"
// exists in the current folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TestEnv.h"
#include "skineditor/TraceLog.h"

using namespace qx::skineditor;

// One log object serves all the calls, and the nesting level carries over from each to the next,
// so their order matters.
TEST(TraceLog, FormatsElapsedTimeAndNesting) {
  TraceLog log;
  // 125250 ms is 2 min 5 s 250 ms, with the milliseconds padded to four digits. A closing line
  // without an opener must not push the level below zero, or "inside" would lose its indent.
  EXPECT_EQ(log.format(QStringLiteral("-early"), 125250), QStringLiteral("00:02:05.0250 -early"));
  EXPECT_EQ(log.format(QStringLiteral("+Step"), 0), QStringLiteral("00:00:00.0000 +Step"));
  EXPECT_EQ(log.format(QStringLiteral("inside"), 1), QStringLiteral("00:00:00.0001    inside"));
  // The closing line drops the level before it is formatted, so it lines up with "+Step".
  EXPECT_EQ(log.format(QStringLiteral("-Step"), 3723004), QStringLiteral("01:02:03.0004 -Step"));
  EXPECT_EQ(log.format(QStringLiteral("after"), 0), QStringLiteral("00:00:00.0000 after"));
}

TEST(TraceLog, WritesOnlyWhenTheFileExists) {
  const QString dir = qxtest::freshDir(QStringLiteral("trace"));
  TraceLog absent;
  absent.open(dir + QStringLiteral("/log.txt"));
  absent.trace(QStringLiteral("nothing"));
  EXPECT_FALSE(absent.isOpen());
  EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/log.txt")));

  qxtest::writeFile(dir + QStringLiteral("/log.txt"), "old contents\n");
  TraceLog present;
  present.open(dir + QStringLiteral("/log.txt"));
  present.trace(QStringLiteral("+A"));
  present.trace(QStringLiteral("b"));
  present.trace(QStringLiteral("-A"));
  present.close();
  const QList<QByteArray> lines = qxtest::readFile(dir + QStringLiteral("/log.txt")).split('\n');
  // Three lines plus the empty piece after the last newline make four; surviving old contents
  // would add a fifth.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].endsWith(" +A"));
  EXPECT_TRUE(lines[1].endsWith("    b"));
  EXPECT_TRUE(lines[2].endsWith(" -A"));
  // The time stamp "hh:mm:ss.zzzz" is 13 characters long, so the first space sits at index 13.
  EXPECT_EQ(lines[0].indexOf(' '), 13);
}
