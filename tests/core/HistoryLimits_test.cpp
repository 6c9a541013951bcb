// The history files are never written over when they could not be read, and never written
// larger than they can be read back.
#include "core/MediaHistory.h"
#include "core/PlayHistory.h"
#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

bool anyPathExists(const QString &) { return true; }

// "MH.txt" that the load refused: no addition, no save, no clearing reaches it, and a later
// load of a mended file opens the list again.
TEST(HistoryLimits, ARefusedMediaHistoryIsNeverWrittenOver) {
  const QString dir = qxtest::freshDir();
  QByteArray big(int(TMediaHistory::MaxFileBytes) + 10, 'a');
  big[100] = '\n';
  const struct Case {
    const char *what;
    QByteArray bytes;
  } cases[] = {
      {"a NUL byte", QByteArray("/m/a.mkv\r\n/m/\0b.mkv\r\n", 21)},
      {"over the size limit", big},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = qxtest::writeFile(dir + QStringLiteral("/MH.txt"), c.bytes);
    TMediaHistory mh(path);
    EXPECT_FALSE(mh.Load(10));
    EXPECT_FALSE(mh.Add(QStringLiteral("/m/new.mkv"), true, 10, anyPathExists));
    EXPECT_FALSE(mh.Save());
    EXPECT_FALSE(mh.Clear());
    EXPECT_FALSE(mh.Load(10)) << "the same file, refused again";
    EXPECT_FALSE(mh.Add(QStringLiteral("/m/new.mkv"), true, 10, anyPathExists));
    EXPECT_EQ(qxtest::readFile(path), c.bytes);

    // Mended by the user: read, added to and saved again.
    qxtest::writeFile(path, "/m/kept.mkv\r\n");
    ASSERT_TRUE(mh.Load(10));
    EXPECT_TRUE(mh.Add(QStringLiteral("/m/new.mkv"), true, 10, anyPathExists));
    ASSERT_TRUE(mh.Save());
    EXPECT_EQ(qxtest::readFile(path), "/m/kept.mkv\r\n/m/new.mkv\r\n");
  }
}

// A history close to its read limit: the save that would pass it is refused and the file stays
// as it was (still readable); one that stays within it is written and reads back.
TEST(HistoryLimits, PlayHistoryIsNeverWrittenPastItsReadLimit) {
  const QString dir = qxtest::freshDir();
  const QByteArray head = "[k0]\r\nfName=a.mkv\r\nprim=";
  const QByteArray tail = "\r\n\r\n";
  const struct Case {
    const char *what;
    int room;  // bytes left below the limit before the play is added
    bool saved;
  } cases[] = {
      {"room enough", 4096, true},
      {"a few bytes short", 40, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray bytes =
        head + QByteArray(int(TPlayHistory::MaxFileBytes) - c.room - head.size() - tail.size(), 'c') + tail;
    const QString path = qxtest::writeFile(dir + QStringLiteral("/History.ini"), bytes);
    TPlayHistory h;
    ASSERT_TRUE(h.Load(path)) << h.Error().toStdString();
    h.AddPlay(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), QStringLiteral("/media/films/a new film.mkv"), 60,
              QDateTime(QDate(2026, 12, 13), QTime(20, 0)));
    EXPECT_EQ(h.Save(path), c.saved) << h.Error().toStdString();
    TPlayHistory again;
    EXPECT_TRUE(again.Load(path)) << again.Error().toStdString();
    if (c.saved) {
      EXPECT_EQ(again.SectionCount(), 2);
    } else {
      EXPECT_FALSE(h.Error().isEmpty());
      EXPECT_EQ(qxtest::readFile(path), bytes);
    }
  }
}

}  // namespace
