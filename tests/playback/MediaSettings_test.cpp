// The per-file settings store: keys, caps, damaged files.
#include "playback/MediaSettings.h"
#include "playlist/PlayEntry.h"
#include "TestEnv.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The expected key comes from head and md5sum instead of Qt, so it checks HashFile independently.
// The path travels as $1 ("_" fills $0), so the shell does not parse spaces or quotes in it.
// md5sum prints the digest, then a file name; section keeps the digest, and toUpper matches the
// upper-case keys.
QString md5sumOfHead(const QString &path) {
  QProcess p;
  p.start("bash", {"-c", "head -c 32000 \"$1\" | md5sum", "_", path});
  p.waitForFinished(10000);
  return QString::fromLatin1(p.readAllStandardOutput()).section(' ', 0, 0).toUpper();
}

TEST(MediaSettings, KeyIsMd5OfTheFirst32000Bytes) {
  const QString dir = qxtest::freshDir("ms");
  QByteArray big;
  // The 251-byte cycle does not divide 32000 (32000 % 251 = 123), so hashing from another block or
  // a different length gives other bytes.
  for (int i = 0; i < 50000; ++i) big += char(i % 251);
  // 50000, 100 and 0 bytes: longer than the hashed head, shorter than it, and empty.
  const QString cases[] = {qxtest::writeFile(dir + "/big.bin", big),
                           qxtest::writeFile(dir + "/small.bin", big.left(100)),
                           qxtest::writeFile(dir + "/empty.bin", QByteArray())};
  for (const QString &path : cases) {
    EXPECT_EQ(TMediaSettings::HashFile(path), md5sumOfHead(path)) << path.toStdString();
    EXPECT_EQ(TMediaSettings::HashFile(path).size(), 32);
  }
  // Files sharing their first 32000 bytes share a key.
  const QString twin = qxtest::writeFile(dir + "/twin.bin", big.left(32000) + "different tail");
  EXPECT_EQ(TMediaSettings::HashFile(twin), TMediaSettings::HashFile(cases[0]));
  // A missing file gives an empty key, while the empty file above still has a 32-digit one.
  EXPECT_EQ(TMediaSettings::HashFile(dir + "/none.bin"), "");

  // The first callback gives the cap, the second says whether keying is on.
  TMediaSettings store(dir + "/ms.xml", [] { return 128; }, [] { return false; });
  TPlayEntry entry;
  entry.FullPath = cases[0];
  EXPECT_EQ(store.GetFileHash(&entry), "");  // keying off: nothing computed
  TMediaSettings keyed(dir + "/ms.xml", [] { return 128; }, [] { return true; });
  EXPECT_EQ(keyed.GetFileHash(&entry), md5sumOfHead(cases[0]));
  // The computed key is also stored in the entry itself.
  EXPECT_EQ(entry.MediaKey, md5sumOfHead(cases[0]));
}

TEST(MediaSettings, CapDropsTheOldestAndValuesSurviveSave) {
  const QString dir = qxtest::freshDir("ms");
  int cap = 2;
  TMediaSettings store(dir + "/ms.xml", [&] { return cap; }, [] { return true; });
  store.Load();
  // Load alone must leave a file on disk, before any Save.
  EXPECT_TRUE(QFile::exists(dir + "/ms.xml"));
  store.SetPlayPos("A", 1000);
  store.SetPlayPos("B", 2000);
  store.SetPlayPos("C", 3000);
  store.FindOrAddNode("A");  // a look-up does not save A from the cap
  store.SetSoundStream("C", "1");
  store.SetBCS("C", "");
  store.Save();
  // A second store reads the file back, so the values checked below have passed through the disk.
  TMediaSettings back(dir + "/ms.xml", [&] { return cap; }, [] { return true; });
  back.Load();
  EXPECT_EQ(back.Count(), 2);
  // With a cap of 2, A is the oldest of three and goes; an absent element reads as an empty
  // string.
  EXPECT_EQ(back.Value("A", "PlayPos"), "");
  EXPECT_EQ(back.Value("B", "PlayPos"), "2000");
  EXPECT_EQ(back.Value("C", "SoundStream"), "1");
  EXPECT_FALSE(back.Value("C", "used").isEmpty());
}

// A long run of distinct files: between saves the store holds at most kMaxHeld elements (the
// latest), however low the cap; a save then keeps the cap's worth.
TEST(MediaSettings, ALongRunOfDistinctFilesHoldsABoundedStore) {
  const QString dir = qxtest::freshDir("ms");
  TMediaSettings store(dir + "/ms.xml", [] { return 2; }, [] { return true; });
  store.Load();
  const int files = TMediaSettings::kMaxHeld + 500;
  for (int i = 0; i < files; ++i) store.SetPlayPos(QString::number(i), i);
  EXPECT_EQ(store.Count(), TMediaSettings::kMaxHeld);
  // kMaxHeld + 500 files push out numbers 0 to 499, so 500 is the oldest one left.
  EXPECT_EQ(store.Value("499", "PlayPos"), "");
  EXPECT_EQ(store.Value("500", "PlayPos"), "500");
  EXPECT_EQ(store.Value(QString::number(files - 1), "PlayPos"), QString::number(files - 1));
  store.Save();
  EXPECT_EQ(store.Count(), 2);
}

TEST(MediaSettings, DamagedFileStartsEmptyAndIsKeptUntilSave) {
  const QString dir = qxtest::freshDir("ms");
  qxtest::writeFile(dir + "/ms.xml.bad", "an older copy, replaced");
  // K1 is well-formed up to the break, yet nothing of it may be taken over: Count must be 0.
  const QByteArray damaged("<MEDIASETTINGS><MEDIA id=\"K1\" PlayPos=\"77\"> this is <not xml");
  const QString path = qxtest::writeFile(dir + "/ms.xml", damaged);
  TMediaSettings store(path, [] { return 128; }, [] { return true; });
  store.Load();
  EXPECT_EQ(store.Count(), 0);
  EXPECT_EQ(qxtest::readFile(path), damaged);
  store.SetPlayPos("K", 5);
  store.Save();
  TMediaSettings back(path, [] { return 128; }, [] { return true; });
  back.Load();
  EXPECT_EQ(back.Value("K", "PlayPos"), "5");
  // The user's damaged settings survive the save in a copy beside the store.
  EXPECT_EQ(qxtest::readFile(dir + "/ms.xml.bad"), damaged);
}

}  // namespace
