#include "core/MediaHistory.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <tuple>

namespace {

bool always(const QString &) { return true; }

TEST(MediaHistory, AddKeepsOrderDropsOldestAndSkipsDuplicates) {
  TMediaHistory mh(qxtest::freshDir() + QStringLiteral("/MH.txt"));
  ASSERT_TRUE(mh.Load(10));
  for (int i = 0; i < 11; ++i) EXPECT_TRUE(mh.Add(QStringLiteral("/m/%1.mkv").arg(i), true, 10, always));
  EXPECT_EQ(mh.Entries().size(), 11);  // the test runs before the addition: max + 1
  EXPECT_TRUE(mh.Add(QStringLiteral("/m/new.mkv"), true, 10, always));
  EXPECT_EQ(mh.Entries().size(), 11);
  EXPECT_EQ(mh.Entries().first(), QStringLiteral("/m/1.mkv"));
  EXPECT_EQ(mh.Entries().last(), QStringLiteral("/m/new.mkv"));
  // Already present: nothing changes, not even its place; other letter case is a new entry.
  EXPECT_FALSE(mh.Add(QStringLiteral("/m/5.mkv"), true, 10, always));
  EXPECT_EQ(mh.Entries().indexOf(QStringLiteral("/m/5.mkv")), 4);
  EXPECT_TRUE(mh.Add(QStringLiteral("/M/5.MKV"), true, 10, always));
  // Disabled, or a file that does not exist: nothing.
  EXPECT_FALSE(mh.Add(QStringLiteral("/m/x.mkv"), false, 10, always));
  EXPECT_FALSE(mh.Add(QStringLiteral("/does/not/exist.mkv"), true, 10));
}

TEST(MediaHistory, SaveLoadAndClear) {
  const QString path = qxtest::freshDir() + QStringLiteral("/MH.txt");
  TMediaHistory mh(path);
  ASSERT_TRUE(mh.Load(10));
  mh.Add(QStringLiteral("/m/a.mkv"), true, 10, always);
  mh.Add(QStringLiteral("/m/Ж.mkv"), true, 10, always);
  ASSERT_TRUE(mh.Save());
  EXPECT_EQ(qxtest::readFile(path), QStringLiteral("/m/a.mkv\r\n/m/Ж.mkv\r\n").toUtf8());

  TMediaHistory other(path);
  ASSERT_TRUE(other.Load(10));
  EXPECT_EQ(other.Entries(), (QStringList{QStringLiteral("/m/a.mkv"), QStringLiteral("/m/Ж.mkv")}));
  // Changed on disk by someone else: read again at the next load.
  qxtest::writeFile(path, "/m/b.mkv\r\n/m/c.mkv\r\n/m/d.mkv\r\n");
  ASSERT_TRUE(other.Load(10));
  EXPECT_EQ(other.Entries().size(), 3);

  ASSERT_TRUE(other.Clear());
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(QFile(path).size(), 0);
  EXPECT_TRUE(other.Entries().isEmpty());
}

TEST(MediaHistory, BadFilesAreRefusedAndLeftAlone) {
  const QString dir = qxtest::freshDir();
  struct Case {
    const char *what;
    QByteArray bytes;
    bool ok;
    int entries;
  } cases[] = {
      {"binary", QByteArray("\x01\x00\x02\x00garbage", 11), false, 0},
      {"truncated last line", QByteArray("/m/a.mkv\r\n/m/b.mk"), true, 2},
      {"windows-1251", QByteArray("/m/\xC0.mkv\r\n"), true, 1},
  };
  for (const Case &c : cases) {
    const QString path = dir + QLatin1Char('/') + QString::fromLatin1(c.what) + QStringLiteral(".txt");
    qxtest::writeFile(path, c.bytes);
    TMediaHistory mh(path);
    EXPECT_EQ(mh.Load(10), c.ok) << c.what;
    EXPECT_EQ(mh.Entries().size(), c.entries) << c.what;
    EXPECT_EQ(qxtest::readFile(path), c.bytes) << c.what;
  }
  // Too large.
  const QString big = dir + QStringLiteral("/big.txt");
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(TMediaHistory::MaxFileBytes + 1));
  }
  TMediaHistory mh(big);
  EXPECT_FALSE(mh.Load(10));
  // A folder that cannot be made stops the load.
  TMediaHistory nowhere(QStringLiteral("/proc/no/such/MH.txt"));
  EXPECT_FALSE(nowhere.Load(10));
}

// What is no regular file is refused unread, by the history's load and by every other reader of
// the file (the context menu): a FIFO with no writer held the reader for good.
TEST(MediaHistory, OnlyRegularFilesAreRead) {
  const QString dir = qxtest::freshDir();
  const QString fifo = dir + QStringLiteral("/fifo.txt");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString folder = dir + QStringLiteral("/folder.txt");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString text = qxtest::writeFile(dir + QStringLiteral("/text.txt"), "/m/a.mkv\r\n\r\n/m/b.mkv\r\n");
  const QString binary = qxtest::writeFile(dir + QStringLiteral("/binary.txt"), QByteArray("a\0b", 3));
  using R = TMediaHistory::FileRead;
  const struct {
    QString path;
    R result;
    int lines;
    bool loads;
  } cases[] = {
      {fifo, R::Refused, 0, false},     {folder, R::Refused, 0, false},
      {text, R::Read, 2, true},         {binary, R::Refused, 0, false},
      {dir + QStringLiteral("/none.txt"), R::Missing, 0, true},
  };
  for (const auto &c : cases) {
    // Bounded: a reader that hangs on the FIFO is freed by a writer and the case fails.
    auto read = QtConcurrent::run([&] {
      QStringList lines;
      QString why;
      const R r = TMediaHistory::ReadFile(c.path, lines, &why);
      TMediaHistory mh(c.path);
      return std::make_tuple(r, int(lines.size()), mh.Load(10), why);
    });
    if (!qxtest::spinUntil([&] { return read.isFinished(); }, 10000)) {
      ADD_FAILURE() << c.path.toStdString() << ": the reader hung";
      QFile writer(c.path);
      writer.open(QIODevice::WriteOnly);
      read.waitForFinished();
      continue;
    }
    const auto [r, lines, loads, why] = read.result();
    EXPECT_EQ(r, c.result) << c.path.toStdString();
    EXPECT_EQ(lines, c.lines) << c.path.toStdString();
    EXPECT_EQ(loads, c.loads) << c.path.toStdString();
    EXPECT_EQ(why.isEmpty(), r != R::Refused) << c.path.toStdString();
  }
  EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());  // left as it is
}

TEST(MediaHistory, ConcurrentAddsAndReadsStayConsistent) {
  TMediaHistory mh(qxtest::freshDir() + QStringLiteral("/MH.txt"));
  ASSERT_TRUE(mh.Load(10));
  auto adder = [&mh](int base) {
    for (int i = 0; i < 2000; ++i) mh.Add(QStringLiteral("/m/%1-%2").arg(base).arg(i), true, 50, always);
  };
  QFuture<void> a = QtConcurrent::run(adder, 1);
  QFuture<void> b = QtConcurrent::run(adder, 2);
  for (int i = 0; i < 2000; ++i) EXPECT_LE(mh.Entries().size(), 51);
  a.waitForFinished();
  b.waitForFinished();
  EXPECT_EQ(mh.Entries().size(), 51);
}

}  // namespace
