/*
 * Checks the play history, an INI file with one section for each played file, from reading and
 * adding plays to filtered and sorted views. The tests mostly write a file or bytes, load them,
 * change the history and compare records, returned totals or raw bytes. Saving is explicit in the
 * history itself, while the writer takes plays, updates the file on a worker and is finished with
 * them when Wait returns or it is destroyed. Throughout, content that cannot be read must be
 * refused and the file left as it was.
 */
#include "core/PlayHistory.h"
#include "core/PlayHistoryWriter.h"
#include "platform/Files.h"
#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A fixed time without milliseconds, so it comes back equal after being written as text to the
// second.
const QDateTime kNoon(QDate(2026, 12, 12), QTime(12, 0, 0));

TEST(PlayHistory, AddPlayAccumulatesKeepsOrderCommentAndUnknownKeys) {
  const QString path = qxtest::freshDir() + QStringLiteral("/History.ini");
  qxtest::writeFile(path, QByteArray("[B2]\r\nfName=b.mkv\r\nfpatch=/m/b.mkv\r\nprosm=40\r\n"
                                     "EndPlay=01.02.2020 10:11:12\r\nprim=keep me\r\nextra=1\r\n\r\n"
                                     "[A1]\r\nfName=a.mkv\r\nfpatch=/m/a.mkv\r\n"));
  TPlayHistory h;
  ASSERT_TRUE(h.Load(path)) << h.Error().toStdString();
  // AddPlay returns the total from before this play: 40 here, and 40 + 30 = 70 is what gets
  // stored. The new path replaces the old one.
  EXPECT_EQ(h.AddPlay(QStringLiteral("B2"), QStringLiteral("/n/b.mkv"), 30, kNoon), 40);
  // An unknown section is made at the end and reports 0; its file name is taken from the last part
  // of the path.
  EXPECT_EQ(h.AddPlay(QStringLiteral("C3"), QStringLiteral("/m/Ж c.mkv"), 31, kNoon), 0);
  ASSERT_TRUE(h.Save(path));

  // A second object reads the file back, so the checks below see what was saved and not what was
  // left in memory.
  TPlayHistory again;
  ASSERT_TRUE(again.Load(path));
  const auto r = again.Records();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].section, QStringLiteral("B2"));
  EXPECT_EQ(r[0].seconds, 70);
  EXPECT_EQ(r[0].path, QStringLiteral("/n/b.mkv"));
  EXPECT_EQ(r[0].comment, QStringLiteral("keep me"));
  EXPECT_EQ(r[0].lastPlayed, kNoon);
  // A key the history has no field for must survive a load and a save.
  EXPECT_EQ(again.Value(QStringLiteral("B2"), QStringLiteral("extra")), QStringLiteral("1"));
  EXPECT_EQ(r[1].section, QStringLiteral("A1"));
  EXPECT_EQ(r[1].seconds, 0);  // absent reads as 0
  // A record without EndPlay gets this fixed date instead of an invalid one.
  EXPECT_EQ(r[1].lastPlayed, QDateTime(QDate(2010, 1, 1), QTime(1, 1, 1)));
  EXPECT_EQ(r[2].fileName, QStringLiteral("Ж c.mkv"));
  // Dates are written as ISO 8601, texts as UTF-8.
  const QByteArray bytes = qxtest::readFile(path);
  EXPECT_TRUE(bytes.contains("EndPlay=2026-12-12T12:00:00")) << bytes.constData();
  EXPECT_TRUE(bytes.contains(QStringLiteral("fName=Ж c.mkv").toUtf8()));

  EXPECT_TRUE(again.Remove(QStringLiteral("A1")));
  // The second removal finds nothing and says so.
  EXPECT_FALSE(again.Remove(QStringLiteral("A1")));
  again.SetComment(QStringLiteral("C3"), QStringLiteral("note"));
  // With A1 gone, C3 has moved up from index 2 to 1.
  EXPECT_EQ(again.Records()[1].comment, QStringLiteral("note"));
  EXPECT_EQ(again.AddPlay(QStringLiteral("C3"), QStringLiteral("/m/c.mkv"), 1, kNoon), 31);
}

TEST(PlayHistory, DatesOfEveryFormAreRead) {
  struct Case {
    const char *text;
    QDateTime want;
  } cases[] = {
      {"2026-12-12T12:00:00", kNoon},
      {"12.12.2026 12:00:00", kNoon},
      {"12.12.2026 9:05:07", QDateTime(QDate(2026, 12, 12), QTime(9, 5, 7))},
      {"12/12/2026 12:00:00", kNoon},
      {"not a date", QDateTime()},
  };
  // Text in none of the known forms gives an invalid date, equal to a default QDateTime; a
  // one-digit hour is accepted.
  for (const Case &c : cases) EXPECT_EQ(TPlayHistory::ParseDate(QString::fromLatin1(c.text)), c.want) << c.text;
}

// The recorder's writes run on the writer's worker: every play asked for is in the file once
// Wait returns (plays that piled up while one update ran go in together), keys written with
// other letter case keep their place, and a history that cannot be read is never written over.
TEST(PlayHistoryWriter, EveryPlayLandsAndAnUnreadableFileIsLeftAlone) {
  const QString dir = qxtest::freshDir();
  const QString path = dir + QStringLiteral("/History.ini");
  // The odd letter case of FNAME and Prosm is there on purpose: an update must find these keys and
  // not add second ones.
  qxtest::writeFile(path, QByteArray("[A1]\r\nFNAME=a.mkv\r\nfpatch=/m/a.mkv\r\nProsm=5\r\nprim=note\r\n\r\n"));
  {
    TPlayHistoryWriter writer(path);
    // Queued faster than the file can be written, so several may share one update; no play may be
    // lost: 5 + 20 * 10 = 205.
    for (int i = 0; i < 20; ++i) writer.Add({QStringLiteral("A1"), QStringLiteral("/m/a.mkv"), 10, kNoon});
    writer.Add({QStringLiteral("B2"), QStringLiteral("/m/b.mkv"), 30, kNoon});
    writer.Wait();
    TPlayHistory h;
    ASSERT_TRUE(h.Load(path)) << h.Error().toStdString();
    EXPECT_EQ(h.Value(QStringLiteral("A1"), QStringLiteral("prosm")), QStringLiteral("205"));
    EXPECT_EQ(h.Value(QStringLiteral("A1"), QStringLiteral("prim")), QStringLiteral("note"));
    EXPECT_EQ(h.Value(QStringLiteral("B2"), QStringLiteral("prosm")), QStringLiteral("30"));
    // The old keys keep their spelling and their places; just the number has changed.
    EXPECT_TRUE(qxtest::readFile(path).startsWith("[A1]\r\nFNAME=a.mkv\r\nfpatch=/m/a.mkv\r\nProsm=205\r\n"));
    // Queued last: the writer's end waits for it.
    writer.Add({QStringLiteral("B2"), QStringLiteral("/m/b.mkv"), 1, kNoon});
  }
  TPlayHistory h;
  ASSERT_TRUE(h.Load(path));
  // 30 + 1: the play queued right before the writer's end was still written.
  EXPECT_EQ(h.Value(QStringLiteral("B2"), QStringLiteral("prosm")), QStringLiteral("31"));

  // The length is given because the text has a zero byte inside, at which a plain literal would
  // stop.
  const QByteArray binary("[A1]\r\nfName=a\0b\r\n", 17);
  qxtest::writeFile(path, binary);
  TPlayHistoryWriter writer(path);
  writer.Add({QStringLiteral("A1"), QStringLiteral("/m/a.mkv"), 10, kNoon});
  writer.Wait();
  // The play is dropped: writing it would mean replacing content that could not be read.
  EXPECT_EQ(qxtest::readFile(path), binary);
}

TEST(PlayHistory, PlayedText) {
  // 3725 = 1 * 3600 + 2 * 60 + 5.
  EXPECT_EQ(TPlayHistory::PlayedText(3725), QStringLiteral("01:02:05"));
  // Hours do not roll over into days, and they take a third digit when needed.
  EXPECT_EQ(TPlayHistory::PlayedText(360000), QStringLiteral("100:00:00"));
  EXPECT_EQ(TPlayHistory::PlayedText(0), QStringLiteral("00:00:00"));
}

TEST(PlayHistory, BadFilesAreRefusedAndNeverRewritten) {
  const QString dir = qxtest::freshDir();
  TPlayHistory h;
  // Missing: empty and fine.
  EXPECT_TRUE(h.Load(dir + QStringLiteral("/none.ini")));
  EXPECT_EQ(h.SectionCount(), 0);
  // Binary.
  QByteArray binary(4096, '\0');
  // Steps of 7 wrap around at 256, so the buffer has every byte value, zero included.
  for (int i = 0; i < binary.size(); ++i) binary[i] = char(i * 7);
  EXPECT_FALSE(h.LoadBytes(binary));
  EXPECT_FALSE(h.Error().isEmpty());
  // Too large.
  const QString big = dir + QStringLiteral("/big.ini");
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte over the limit; resizing makes the size without writing the content.
    ASSERT_TRUE(f.resize(TPlayHistory::MaxFileBytes + 1));
  }
  EXPECT_FALSE(h.Load(big));
  // Truncated in the middle of a key: what was complete is kept.
  ASSERT_TRUE(h.LoadBytes("[A]\nfName=a\nprosm=12\n[B]\nfNa"));
  // Section B has no complete key and gives no record, while A before it is whole.
  ASSERT_EQ(h.Records().size(), 1u);
  EXPECT_EQ(h.Records()[0].seconds, 12);
  // A non-numeric total reads as 0 and is marked, and adding to it starts at 0.
  ASSERT_TRUE(h.LoadBytes("[A]\nfName=a\nprosm=lots\n"));
  EXPECT_FALSE(h.Records()[0].secondsValid);
  // The unreadable total counts as 0, so 0 is returned as the earlier total.
  EXPECT_EQ(h.AddPlay(QStringLiteral("A"), QStringLiteral("/a"), 5, kNoon), 0);
}

TEST(PlayHistory, HundredThousandRecordsLoadAndFindQuickly) {
  QByteArray bytes;
  // Each total equals its index, so the right answer for K99999 is known: 99999.
  for (int i = 0; i < 100000; ++i)
    bytes += "[K" + QByteArray::number(i) + "]\r\nfName=f" + QByteArray::number(i) + ".mkv\r\nprosm=" +
             QByteArray::number(i) + "\r\nEndPlay=2026-01-01T00:00:00\r\n";
  TPlayHistory h;
  ASSERT_TRUE(h.LoadBytes(bytes));
  EXPECT_EQ(h.SectionCount(), 100000);
  EXPECT_EQ(h.AddPlay(QStringLiteral("K99999"), QStringLiteral("/x"), 1, kNoon), 99999);
  const THistoryView view = MakeHistoryView(h.Records(), THistoryFilter::None, QString(), 1);
  EXPECT_TRUE(view.tooMany);
  // The view is cut to its limit and says so through tooMany; it keeps the front of the list,
  // starting with K0.
  EXPECT_EQ(int(view.records.size()), MaxViewRecords);
  EXPECT_EQ(view.records.front().section, QStringLiteral("K0"));
}

TEST(PlayHistory, ViewFiltersAndSorts) {
  auto rec = [](const char *name, const char *path, int seconds, int day, const char *comment) {
    THistoryRecord r;
    r.section = QString::fromLatin1(name);
    r.fileName = QString::fromLatin1(name);
    r.path = QString::fromLatin1(path);
    r.seconds = seconds;
    r.lastPlayed = QDateTime(QDate(2026, 1, day), QTime(0, 0));
    r.comment = QString::fromLatin1(comment);
    return r;
  };
  // The three records are chosen so that the order given, the names and the paths each sort
  // differently.
  const std::vector<THistoryRecord> all = {rec("c.mkv", "/z/c.mkv", 600, 3, "good"),
                                           rec("a.mkv", "/y/a.mkv", 60, 1, "Bad"),
                                           rec("b.mkv", "/x/b.mkv", 3600, 2, "good too")};
  auto names = [](const THistoryView &v) {
    QStringList n;
    for (const auto &r : v.records) n << r.fileName;
    return n.join(QLatin1Char(','));
  };
  // Column 1 keeps the order given. Columns 2 and 3 both give a, b, c, which is the order of the
  // names and of the days alike; column 5 fits the seconds 60, 600, 3600, and column 6 the folders
  // /x, /y, /z.
  EXPECT_EQ(names(MakeHistoryView(all, THistoryFilter::None, QString(), 1)), QStringLiteral("c.mkv,a.mkv,b.mkv"));
  EXPECT_EQ(names(MakeHistoryView(all, THistoryFilter::None, QString(), 2)), QStringLiteral("a.mkv,b.mkv,c.mkv"));
  EXPECT_EQ(names(MakeHistoryView(all, THistoryFilter::None, QString(), 3)), QStringLiteral("a.mkv,b.mkv,c.mkv"));
  EXPECT_EQ(names(MakeHistoryView(all, THistoryFilter::None, QString(), 5)), QStringLiteral("a.mkv,c.mkv,b.mkv"));
  EXPECT_EQ(names(MakeHistoryView(all, THistoryFilter::None, QString(), 6)), QStringLiteral("b.mkv,a.mkv,c.mkv"));
  // Text filters look for a part of the field and ignore letter case.
  EXPECT_EQ(names(MakeHistoryView(all, THistoryFilter::FileName, QStringLiteral("A.M"), 1)), QStringLiteral("a.mkv"));
  // The limit is in minutes and inclusive: 600 s is exactly 10 minutes and stays, 60 s goes.
  EXPECT_EQ(names(MakeHistoryView(all, THistoryFilter::MinMinutes, QStringLiteral("10"), 1)),
            QStringLiteral("c.mkv,b.mkv"));
  // A minimum of 0 lets everything through.
  EXPECT_EQ(names(MakeHistoryView(all, THistoryFilter::MinMinutes, QStringLiteral("0"), 1)),
            QStringLiteral("c.mkv,a.mkv,b.mkv"));
  EXPECT_EQ(names(MakeHistoryView(all, THistoryFilter::Comment, QStringLiteral("GOOD"), 1)),
            QStringLiteral("c.mkv,b.mkv"));
  EXPECT_EQ(names(MakeHistoryView(all, THistoryFilter::Path, QStringLiteral("/y/"), 1)), QStringLiteral("a.mkv"));
}

}  // namespace
