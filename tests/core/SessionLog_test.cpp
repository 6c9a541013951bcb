/*
 * Runs whole sessions of the log against real files: a test prepares a program and a data folder,
 * opens the log, sends lines, closes it and compares the file read back. The log file has to be
 * put there first, since a start creates none. The close comes before the reading so that the end
 * line is in the file. The log and the flag for a consumed settings marker are shared by the whole
 * process, so the fixture closes the log after each test and the marker tests reset the flag
 * before they open.
 */
#include "core/SessionLog.h"

#include "TestEnv.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace {

// The two path methods only build names. A test writes the file it wants the start to find, and
// the absence of the other is part of the case.
struct LogFolders {
  QString program = qxtest::freshDir(QStringLiteral("prog"));
  QString data = qxtest::freshDir(QStringLiteral("data"));
  QString programLog() const { return QDir(program).filePath(QStringLiteral("QX.log")); }
  QString dataLog() const { return QDir(data).filePath(QStringLiteral("QX.log")); }
};

// The log's lines without their stamps; the raw bytes must start with the UTF-16 LE BOM.
QStringList readLogLines(const QString &path, QStringList *stamps = nullptr) {
  const QByteArray raw = qxtest::readFile(path);
  EXPECT_TRUE(raw.startsWith(QByteArray("\xFF\xFE", 2))) << "no UTF-16 LE byte-order mark";
  EXPECT_EQ(raw.size() % 2, 0);
  // Skips the two bytes of the mark and counts UTF-16 units, not bytes: 10 raw bytes give 4 units.
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData() + 2),
                                          (raw.size() - 2) / 2);
  EXPECT_TRUE(text.endsWith(QLatin1String("\r\n")));
  QStringList lines = text.split(QStringLiteral("\r\n"));
  // The text ends in CR LF, so the split leaves an empty piece after the last line.
  lines.removeLast();
  static const QRegularExpression stamp(QStringLiteral("^\\[\\d{3,}:\\d{2},\\d{4}\\]"));
  QStringList bodies;
  for (const QString &l : lines) {
    const auto m = stamp.match(l);
    EXPECT_TRUE(m.hasMatch()) << l.toStdString();
    if (stamps) *stamps << m.captured(0);
    // Only the stamp is cut off. The indent stays in the body, because the nesting tests compare
    // it.
    bodies << l.mid(m.capturedLength());
  }
  return bodies;
}

class SessionLogTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT has left the test early, so the next test does not start with this
  // log still open.
  void TearDown() override { CloseSessionLog(); }
  LogFolders dirs;
};

}  // namespace

TEST(SessionLogStamp, FormatsMinutesSecondsAndTenThousandths) {
  // 125.5 s is 2 * 60 + 5.5, and 61234 s is 1020 * 60 + 34; the part after the comma counts
  // ten-thousandths of a second.
  const struct {
    double seconds;
    const char *text;
  } cases[] = {
      {0.0, "[000:00,0000]"},
      {125.5, "[002:05,5000]"},
      {59.25, "[000:59,2500]"},
      {60.0, "[001:00,0000]"},
      {6000.0001, "[100:00,0001]"},  // minutes grow past three digits' padding
      {61234.0, "[1020:34,0000]"},
  };
  for (const auto &c : cases) EXPECT_EQ(FormatLogStamp(c.seconds), QLatin1String(c.text)) << c.seconds;
}

TEST_F(SessionLogTest, WithoutALogFileNothingIsCreated) {
  OpenSessionLog(dirs.program, dirs.data);
  EXPECT_FALSE(SessionLogOpen);
  LogMsg("+Step");
  LogMsgW(QStringLiteral(" note"));
  EXPECT_FALSE(QFile::exists(dirs.programLog()));
  EXPECT_FALSE(QFile::exists(dirs.dataLog()));
  EXPECT_TRUE(SessionLogPath().isEmpty());
}

TEST_F(SessionLogTest, NestsStepsAndEmptiesThePreviousSession) {
  // These bytes carry no byte-order mark, so a start that appended to them would fail in
  // readLogLines.
  qxtest::writeFile(dirs.programLog(), QByteArray(5000, 'x'));  // an old session's log
  OpenSessionLog(dirs.program, dirs.data);
  ASSERT_TRUE(SessionLogOpen);
  EXPECT_EQ(SessionLogPath(), dirs.programLog());
  // A "+" line is written at the current indent and then deepens it by three spaces; a "-" line
  // takes three off first. So " x" after "+A" gets three spaces plus its own, and "-B" lines up
  // with "+B". The empty text leaves no line in the expected list.
  for (const char *t : {"+A", " x", "+B", "-B", "-A", "-stray", " after", ""}) LogMsg(t);
  // The literal is split before the "e" because a hex escape would take that letter as another of
  // its digits.
  LogMsg(QByteArray("+Gr\xC3\xBC\xC3\x9F" "e"));  // 8-bit text is UTF-8
  LogMsgW(QStringLiteral("-Grüße"));
  CloseSessionLog();
  EXPECT_FALSE(SessionLogOpen);
  const QStringList expected = {
      QStringLiteral("= Session Start ="),
      QStringLiteral("+A"),
      QStringLiteral("    x"),
      QStringLiteral("   +B"),
      QStringLiteral("   -B"),
      QStringLiteral("-A"),
      QStringLiteral("-stray"),  // no indent to remove: stays at the margin
      QStringLiteral(" after"),
      QStringLiteral("+Grüße"),
      QStringLiteral("-Grüße"),
      QStringLiteral("= Session End ="),
  };
  EXPECT_EQ(readLogLines(dirs.programLog()), expected);
}

// A start beside a running session adds to its log; one that takes the log over (a restart
// beside the copy it replaces, which hangs) empties it all the same.
TEST_F(SessionLogTest, AStartBesideARunningSessionKeepsItsLinesUnlessItTakesTheLogOver) {
  const QString start = QStringLiteral("= Session Start ="), end = QStringLiteral("= Session End =");
  const struct {
    bool takeOver;
    QStringList lines;
  } cases[] = {
      {false, {start, start, QStringLiteral(" second copy"), end}},
      {true, {start, QStringLiteral(" second copy"), end}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.takeOver);
    // A running copy's session: its log, with the shared lock every session holds on it.
    QByteArray running("\xFF\xFE", 2);
    for (const QChar ch : QStringLiteral("[000:00,0000]= Session Start =\r\n")) running.append(reinterpret_cast<const char *>(&ch), 2);
    qxtest::writeFile(dirs.programLog(), running);
    // A flock belongs to the open file description, so this separate open stands for another
    // session although it is in the same process. It must stay open until the log is closed.
    const int other = ::open(QFile::encodeName(dirs.programLog()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    OpenSessionLog(dirs.program, dirs.data, c.takeOver);
    ASSERT_TRUE(SessionLogOpen);
    LogMsg(" second copy");
    CloseSessionLog();
    EXPECT_EQ(readLogLines(dirs.programLog()), c.lines);
    ::close(other);
  }
  // With no session left on it, the next start empties it again.
  OpenSessionLog(dirs.program, dirs.data);
  CloseSessionLog();
  // The lines of the round before are gone: one start and one end remain.
  EXPECT_EQ(readLogLines(dirs.programLog()), (QStringList{start, end}));
}

TEST_F(SessionLogTest, FallsBackToTheDataFolder) {
  qxtest::writeFile(dirs.dataLog(), QByteArray());
  OpenSessionLog(dirs.program, dirs.data);
  ASSERT_TRUE(SessionLogOpen);
  LogMsg(" here");
  CloseSessionLog();
  EXPECT_FALSE(QFile::exists(dirs.programLog()));
  // value(1) is the line after the session start; it gives an empty string, not a crash, if the
  // log is too short.
  EXPECT_EQ(readLogLines(dirs.dataLog()).value(1), QStringLiteral(" here"));
}

TEST_F(SessionLogTest, MarkersDeleteTheirFilesAtStart) {
  // Program folder: log and its deletion marker; data folder: a log and the settings marker.
  qxtest::writeFile(dirs.programLog(), "old");
  qxtest::writeFile(QDir(dirs.program).filePath(QStringLiteral("QX_log_del.txt")), "");
  qxtest::writeFile(QDir(dirs.program).filePath(QStringLiteral("QX.xml")), "<APP/>");
  qxtest::writeFile(dirs.dataLog(), "");
  qxtest::writeFile(QDir(dirs.data).filePath(QStringLiteral("QX.xml")), "<APP/>");
  qxtest::writeFile(QDir(dirs.data).filePath(QStringLiteral("QX_xml_to_del.txt")), "");
  SettingsMarkerConsumed = false;
  OpenSessionLog(dirs.program, dirs.data);
  // The marker removes the program folder's log before a log is chosen, which is why the data
  // folder's log is the one opened.
  EXPECT_FALSE(QFile::exists(dirs.programLog()));
  EXPECT_FALSE(QFile::exists(QDir(dirs.program).filePath(QStringLiteral("QX_log_del.txt"))));
  EXPECT_EQ(SessionLogPath(), dirs.dataLog());
  EXPECT_TRUE(SettingsMarkerConsumed);
  EXPECT_FALSE(QFile::exists(QDir(dirs.data).filePath(QStringLiteral("QX.xml"))));
  EXPECT_FALSE(QFile::exists(QDir(dirs.data).filePath(QStringLiteral("QX_xml_to_del.txt"))));
  // The program folder's settings are kept: the data folder's marker took precedence.
  EXPECT_TRUE(QFile::exists(QDir(dirs.program).filePath(QStringLiteral("QX.xml"))));
  SettingsMarkerConsumed = false;
}

// The same marker in the program folder deletes the settings there but leaves the flag false.
// Neither folder has a log here, so markers take effect without one.
TEST_F(SessionLogTest, ProgramFolderSettingsMarkerDoesNotCountAsConsumed) {
  qxtest::writeFile(QDir(dirs.program).filePath(QStringLiteral("QX.xml")), "<APP/>");
  qxtest::writeFile(QDir(dirs.program).filePath(QStringLiteral("QX_xml_to_del.txt")), "");
  SettingsMarkerConsumed = false;
  OpenSessionLog(dirs.program, dirs.data);
  EXPECT_FALSE(QFile::exists(QDir(dirs.program).filePath(QStringLiteral("QX.xml"))));
  EXPECT_FALSE(SettingsMarkerConsumed);
}

TEST_F(SessionLogTest, PlatformReportsGoIntoTheLog) {
  qxtest::writeFile(dirs.programLog(), "");
  OpenSessionLog(dirs.program, dirs.data);
  // The test connects nothing itself: opening the log has to be enough for platform reports to
  // reach it.
  qx::platform::platformLog(QStringLiteral(" from the platform layer"));
  CloseSessionLog();
  EXPECT_TRUE(readLogLines(dirs.programLog()).contains(QStringLiteral(" from the platform layer")));
}

TEST_F(SessionLogTest, ConcurrentThreadsWriteWholeLines) {
  qxtest::writeFile(dirs.programLog(), "");
  OpenSessionLog(dirs.program, dirs.data);
  constexpr int kThreads = 8, kLines = 1000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        // Balanced steps from every thread: the shared indent must come back to zero.
        LogMsgW(QStringLiteral("+T%1-%2").arg(t).arg(i));
        LogMsgW(QStringLiteral("-T%1-%2").arg(t).arg(i));
      }
    });
  for (auto &th : threads) th.join();
  CloseSessionLog();
  QStringList stamps;
  const QStringList lines = readLogLines(dirs.programLog(), &stamps);
  // 8 threads * 1000 rounds * 2 lines, plus start and end, make 16002.
  ASSERT_EQ(lines.size(), 2 + kThreads * kLines * 2);
  // Steps open in other threads may push a line in by any number of three-space levels. The thread
  // is a single digit, so this pattern holds for at most ten threads.
  static const QRegularExpression body(QStringLiteral("^( {3})*[+-]T(\\d)-(\\d+)$"));
  // Two counters a thread, one for "+" and one for "-": "-T3-17" uses slot 3 * 2 + 1 = 7 and must
  // find 17 there.
  std::vector<int> next(kThreads * 2, 0);
  for (int i = 1; i + 1 < lines.size(); ++i) {
    const auto m = body.match(lines[i]);
    ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
    // Lines of one thread keep their order.
    const int slot = m.captured(2).toInt() * 2 + (lines[i].trimmed().startsWith('-') ? 1 : 0);
    EXPECT_EQ(m.captured(3).toInt(), next[slot]++);
  }
  // The indent is not stripped, so this also shows that it came back to zero.
  EXPECT_EQ(lines.last(), QStringLiteral("= Session End ="));
  // Stamps never go backwards.
  for (int i = 1; i < stamps.size(); ++i) EXPECT_LE(stamps[i - 1], stamps[i]);
}
