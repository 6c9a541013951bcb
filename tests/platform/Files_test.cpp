#include "platform/Files.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

using namespace qx::platform;

// ---- atomic writes ----

TEST(AtomicWrite, ReplacesContentKeepsModeAndLeavesNoTemporaryFiles) {
  const QString dir = qxtest::freshDir();
  const QString path = dir + "/QX.xml";
  ASSERT_TRUE(writeFileAtomically(path, "first"));
  EXPECT_EQ(qxtest::readFile(path), "first");
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ASSERT_TRUE(writeFileAtomically(path, QByteArray(100000, 'x')));
  EXPECT_EQ(qxtest::readFile(path), QByteArray(100000, 'x'));
  EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
  ASSERT_TRUE(writeFileAtomically(path, QByteArray()));
  EXPECT_EQ(QFileInfo(path).size(), 0);
  EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"QX.xml"});
}

TEST(AtomicWrite, WritesThroughALinkAndKeepsIt) {
  const QString dir = qxtest::freshDir();
  qxtest::writeFile(dir + "/real.txt", "old");
  ASSERT_TRUE(QFile::link(dir + "/real.txt", dir + "/link.txt"));
  ASSERT_TRUE(writeFileAtomically(dir + "/link.txt", "new"));
  EXPECT_TRUE(QFileInfo(dir + "/link.txt").isSymLink());
  EXPECT_EQ(qxtest::readFile(dir + "/real.txt"), "new");
}

TEST(AtomicWrite, FailureLeavesTheOldFileWhole) {
  const QString dir = qxtest::freshDir();
  struct Case {
    const char *what;
    QString path;
    bool needsNonRoot;
  };
  QDir().mkpath(dir + "/isdir");
  qxtest::writeFile(dir + "/isdir/keep.txt", "inside");
  QDir().mkpath(dir + "/locked");
  qxtest::writeFile(dir + "/locked/old.txt", "old content");
  QFile::setPermissions(dir + "/locked", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const Case cases[] = {
      {"path is a folder", dir + "/isdir", false},
      {"folder missing", dir + "/missing/sub/file.txt", false},
      {"folder not writable", dir + "/locked/old.txt", true},
      {"empty path", QString(), false},
  };
  for (const Case &c : cases) {
    if (c.needsNonRoot && geteuid() == 0) continue;  // root writes anywhere
    QString error;
    EXPECT_FALSE(writeFileAtomically(c.path, "new", &error)) << c.what;
    EXPECT_FALSE(error.isEmpty()) << c.what;
  }
  EXPECT_EQ(qxtest::readFile(dir + "/isdir/keep.txt"), "inside");
  EXPECT_TRUE(QFileInfo(dir + "/isdir").isDir());
  EXPECT_EQ(qxtest::readFile(dir + "/locked/old.txt"), "old content");
  EXPECT_EQ(QDir(dir + "/locked").entryList(QDir::Files | QDir::Hidden), QStringList{"old.txt"});
  QFile::setPermissions(dir + "/locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// ---- case-insensitive lookup ----

TEST(FindFileNoCase, ResolvesEveryPartIgnoringCase) {
  const QString dir = qxtest::freshDir();
  qxtest::writeFile(dir + "/Skins/Dark Blue/Button.BMP", "b");
  qxtest::writeFile(dir + "/Skins/Dark Blue/button.bmp", "exact");
  qxtest::writeFile(dir + "/Logo/Logo.PNG", "l");
  struct Case {
    QString name;
    QString expected;  // relative to dir; empty: not found
  } cases[] = {
      {"skins/DARK BLUE/BUTTON.bmp", "Skins/Dark Blue/Button.BMP"},
      {"Skins/Dark Blue/button.bmp", "Skins/Dark Blue/button.bmp"},  // exact match wins
      {"logo/logo.png", "Logo/Logo.PNG"},
      {"LOGO", "Logo"},
      {"logo//logo.png", "Logo/Logo.PNG"},
      {"Skins/../logo/LOGO.png", "Logo/Logo.PNG"},
      {"logo/missing.png", ""},
      {"nothing/logo.png", ""},
      {"", ""},
  };
  QStringList names;
  for (const Case &c : cases) {
    const QString got = findFileNoCase(dir, c.name);
    EXPECT_EQ(got, c.expected.isEmpty() ? QString() : QDir::cleanPath(dir + "/" + c.expected)) << c.name.toStdString();
    names << c.name;
  }
  // All names at once (one listing per folder) give the same answers, in order.
  const QStringList all = findFilesNoCase(dir, names);
  ASSERT_EQ(all.size(), names.size());
  for (int i = 0; i < names.size(); ++i)
    EXPECT_EQ(all[i], findFileNoCase(dir, names[i])) << names[i].toStdString();
}

// The folder's names are compared as bytes where that decides (ASCII names against an ASCII
// name); a name past ASCII is compared as text, since case folding takes some characters past
// ASCII to ASCII letters (the Kelvin sign to "k", the long s to "s").
TEST(FindFileNoCase, NamesPastAsciiAreComparedAsText) {
  const QString dir = qxtest::freshDir();
  for (const char *name : {"\u212Aelvin.txt", "\u017Fub/x.srt", "video_ts.ifo.bak", "\u00DCn\u00EF.srt", "ab", "a\u00E9"})
    qxtest::writeFile(dir + "/" + QString::fromUtf8(name), "x");
  const struct {
    const char *name, *expected;  // relative to dir; empty: not found
  } cases[] = {
      {"kelvin.TXT", "\u212Aelvin.txt"}, {"SUB/X.SRT", "\u017Fub/x.srt"}, {"VIDEO_TS.IFO", ""},
      {"\u00FCN\u00CF.SRT", "\u00DCn\u00EF.srt"}, {"AB", "ab"}, {"A", ""}, {"abc", ""}, {"A\u00C9", "a\u00E9"},
      {"AE", ""},
  };
  for (const auto &c : cases) {
    const QString expected = QString::fromUtf8(c.expected);
    EXPECT_EQ(findFileNoCase(dir, QString::fromUtf8(c.name)), expected.isEmpty() ? QString() : dir + "/" + expected)
        << c.name;
  }
}

// Among several case variants of a name, the first in natural order is taken, whichever order
// the folder lists them in.
TEST(FindFileNoCase, CaseVariantsChooseTheNaturalFirst) {
  const QString dir = qxtest::freshDir();
  for (const char *name : {"Ab 10.txt", "ab 10.TXT", "AB 10.txt", "sub/Video_TS.ifo", "SUB/VIDEO_TS.IFO"})
    qxtest::writeFile(dir + "/" + name, "x");
  EXPECT_EQ(findFileNoCase(dir, "aB 10.txt"), dir + "/AB 10.txt");
  EXPECT_EQ(findFilesNoCase(dir, {"Sub/video_ts.IFO", "aB 10.txt", "none"}),
            (QStringList{dir + "/SUB/VIDEO_TS.IFO", dir + "/AB 10.txt", QString()}));
}

// ---- natural order ----

// `names` as `sort -f -V` orders them in the C locale (GNU's version sort, case folded); empty
// when sort cannot be run.
QStringList sortedBySortV(const QStringList &names) {
  QProcess sort;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LC_ALL", "C");
  sort.setProcessEnvironment(env);
  sort.start("sort", {"-f", "-V"});
  if (!sort.waitForStarted()) return {};
  sort.write(names.join('\n').toUtf8() + '\n');
  sort.closeWriteChannel();
  if (!sort.waitForFinished()) return {};
  return QString::fromUtf8(sort.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(NaturalOrder, AgreesWithVersionSort) {
  const QStringList names = {
      "S1E10.mkv", "S10E1.mkv", "S1E2.mkv", "s1e1.mkv", "S2E1.mkv", "Movie.mkv", "movie 2.mkv",
      "Movie 10.mkv", "movie10.mkv", "x01", "x1", "x001", "x0", "x10", "x9", "a", "A", "b", "B",
      "a.mkv", "a1.mkv", "a.b.c", "a.tar.gz", "a1.tar.gz", "file~", "file", "file-1", "file_1",
      "file 1", "file.1", "12345678901234567890123.avi", "9.avi", "123456789012345678901234.avi",
      "track 007.mp3", "track 7a.mp3", "track 07b.mp3", "Track 8.mp3", ".hidden", ".", "..",
      "~tilde", "zeta", "Zeta2", "zeta10", "1.0.2", "1.0.10", "1.0", "1.0a", "v1.2-rc1", "v1.2",
  };
  QStringList ours = names;
  std::sort(ours.begin(), ours.end(), naturalLess);

  EXPECT_EQ(ours, sortedBySortV(names));
}

TEST(NaturalOrder, NumbersOfAnyLengthAndLetterCase) {
  struct Case {
    const char *a, *b;
    int sign;
  } cases[] = {
      {"S1E10", "S10E1", -1},
      {"s1e9", "S1E10", -1},
      {"file99999999999999999999999", "file100000000000000000000000", -1},
      {"x007", "x7", -1},  // equal numbers: the exact text decides
      {"x007", "x8", -1},
      {"ABC", "abc", -1},
      {"abc", "abd", -1},
      {"a", "a", 0},
      {"", "a", -1},
      {"Фильм 2", "фильм 10", -1},
  };
  for (const Case &c : cases) {
    const int r = naturalCompare(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    const int back = naturalCompare(QString::fromUtf8(c.b), QString::fromUtf8(c.a));
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
  }
}

// Names that share their beginning: the comparison starts past the shared characters, backed
// up to the start of a number, so a shared part ending inside a number ("x1" of "x19" and
// "x100") or in its leading zeros still compares the numbers whole. The keyed comparison (each
// name's length before its extension taken once) and sortNaturally agree with the plain one.
TEST(NaturalOrder, SharedBeginningsCompareWholeNumbers) {
  struct Case {
    const char *a, *b;
    int sign;
  } cases[] = {
      {"x19", "x100", -1},
      {"Ep 19.mkv", "Ep 1100.mkv", -1},
      {"Ep 0010.mkv", "Ep 009.mkv", 1},
      {"Ep 007.mkv", "Ep 7.mkv", -1},  // equal numbers: the exact text decides
      {"x100", "x1000", -1},
      {"S01E09", "S01E10", -1},
      {"S01E10", "S1E10", -1},
      {"a1b", "a1B", 1},
      {"Ep 2.MKV", "ep 2.mkv", -1},
      {"film 2.mkv", "film 10.avi", -1},  // the extension counts only between equal names
      {"film.mkv", "film.avi", 1},
      {"Серия 9.mkv", "Серия 10.mkv", -1},
      {"серия 10.mkv", "Серия 9.mkv", 1},
      {"é1", "É2", -1},
      {"same", "same", 0},
  };
  for (const Case &c : cases) {
    const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
    const auto sign = [](int r) { return (r > 0) - (r < 0); };
    EXPECT_EQ(sign(naturalCompare(a, b)), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(naturalCompare(b, a)), -c.sign) << c.b << " vs " << c.a;
    EXPECT_EQ(sign(naturalCompare(a, naturalPrefixLength(a), b, naturalPrefixLength(b))), c.sign)
        << c.a << " vs " << c.b << " (keyed)";
  }

  QStringList names;
  for (const char *prefix : {"Ep ", "ep ", "Ep 0", "S1E", "s01e", "x"})
    for (int n : {0, 1, 9, 10, 19, 99, 100, 101, 1000})
      for (const char *suffix : {".mkv", ".avi", "", "a.mkv", " part 2.mkv"})
        names << QString::fromLatin1(prefix) + QString::number(n) + QString::fromLatin1(suffix);
  QStringList keyed = names;
  sortNaturally(keyed);
  QStringList plain = names;
  std::sort(plain.begin(), plain.end(), naturalLess);
  EXPECT_EQ(keyed, plain);
  EXPECT_EQ(keyed, sortedBySortV(names));
}

TEST(ListFolder, SortsNaturallyAndFiltersKinds) {
  const QString dir = qxtest::freshDir();
  for (const char *f : {"ep10.mkv", "ep2.mkv", "Ep1.mkv", ".hidden.mkv"}) qxtest::writeFile(dir + "/" + f, "x");
  QDir().mkpath(dir + "/Season 10");
  QDir().mkpath(dir + "/Season 9");
  EXPECT_EQ(listFolder(dir), (QStringList{".hidden.mkv", "Ep1.mkv", "ep2.mkv", "ep10.mkv"}));
  EXPECT_EQ(listFolder(dir, false, true), (QStringList{"Season 9", "Season 10"}));
  EXPECT_EQ(listFolder(dir, true, true).size(), 6);
  EXPECT_TRUE(listFolder(dir + "/missing").isEmpty());
}

// ---- reading only regular files ----

// A file whose read would block or never end is refused before it is opened (a FIFO, also
// behind a link; a device) or before it is read (a file of /proc or /sys), with the reason.
// The FIFO has no writer: were it opened for reading without care, the test would hang.
TEST(ReadRegularFile, RefusesWhatIsNotAPlainFileAndReadsWhatIs) {
  const QString dir = qxtest::freshDir();
  qxtest::writeFile(dir + "/plain.xml", "<skin/>");
  qxtest::writeFile(dir + "/big.xml", QByteArray(2000, 'x'));
  qxtest::writeFile(dir + "/empty.xml", "");
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/fifo.xml").constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(dir + "/fifo.xml", dir + "/link-to-fifo.xml"));
  ASSERT_TRUE(QFile::link(dir + "/plain.xml", dir + "/link-to-plain.xml"));
  ASSERT_TRUE(QFile::link("/proc/self/status", dir + "/link-to-proc.xml"));
  struct Case { QString path; bool ok; QByteArray bytes; const char *why; };
  const Case cases[] = {
      {dir + "/plain.xml", true, "<skin/>", ""},
      {dir + "/link-to-plain.xml", true, "<skin/>", ""},
      {dir + "/empty.xml", true, "", ""},
      {dir + "/big.xml", false, "", "larger than 1000 bytes"},
      {dir + "/fifo.xml", false, "", "not a regular file"},
      {dir + "/link-to-fifo.xml", false, "", "not a regular file"},
      {"/dev/zero", false, "", "not a regular file"},
      {dir, false, "", "not a regular file"},
      {dir + "/missing.xml", false, "", "cannot be read"},
      {"/proc/self/status", false, "", "/proc"},  // regular, size 0, yet holds text
      {dir + "/link-to-proc.xml", false, "", "/proc"},
      {"/sys/kernel/mm/transparent_hugepage/enabled", false, "", "/proc"},
  };
  for (const Case &c : cases) {
    if (c.path.startsWith(QLatin1String("/sys/")) && !QFileInfo::exists(c.path)) continue;  // no sysfs here
    QByteArray bytes = "left over";
    QString why;
    EXPECT_EQ(readRegularFile(c.path, 1000, &bytes, &why), c.ok) << c.path.toStdString();
    if (c.ok) EXPECT_EQ(bytes, c.bytes) << c.path.toStdString();
    EXPECT_TRUE(why.contains(QLatin1String(c.why))) << c.path.toStdString() << ": " << why.toStdString();
  }
  // openRegularFile gives a stream to read at leisure (a skin archive).
  QFile f;
  ASSERT_TRUE(openRegularFile(f, dir + "/link-to-plain.xml"));
  EXPECT_EQ(f.readAll(), QByteArray("<skin/>"));
  EXPECT_FALSE(openRegularFile(f, dir + "/fifo.xml"));
  EXPECT_FALSE(f.isOpen());
}

// ---- text decoding ----

TEST(DecodeText, ByteOrderMarksUtf8AndWindows1251) {
  const QString text = QString::fromUtf8("Привет, ё 😀");
  QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
  for (QChar c : text) {
    const char16_t u = c.unicode();
    le.append(char(u & 0xFF)).append(char(u >> 8));
    be.append(char(u >> 8)).append(char(u & 0xFF));
  }
  struct Case {
    const char *what;
    QByteArray bytes;
    QString expected;
  } cases[] = {
      {"UTF-8 BOM", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), text},
      {"UTF-16 LE BOM", le, text},
      {"UTF-16 BE BOM", be, text},
      {"UTF-8 without BOM", text.toUtf8(), text},
      {"ASCII", "plain [Text]=1\r\n", "plain [Text]=1\r\n"},
      {"Windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xB8 \xB9", QString::fromUtf8("Привет, ё №")},
      {"broken UTF-8 is 1251", "\xD0\xCF", QString::fromUtf8("РП")},
      {"empty", QByteArray(), QString()},
      {"BOM only", "\xEF\xBB\xBF", QString()},
      {"odd UTF-16 tail", QByteArray("\xFF\xFE" "A\0B", 5), QStringLiteral("A") + QChar(QChar::ReplacementCharacter)},
  };
  for (const Case &c : cases) EXPECT_EQ(decodeText(c.bytes), c.expected) << c.what;
}

TEST(Windows1251, TableMatchesIconvAndRoundTrips) {
  QByteArray high;
  for (int b = 0x80; b <= 0xFF; ++b)
    if (b != 0x98) high.append(char(b));  // 0x98 is unassigned
  QProcess iconv;
  iconv.start("iconv", {"-f", "CP1251", "-t", "UTF-8"});
  ASSERT_TRUE(iconv.waitForStarted()) << "iconv is missing";
  iconv.write(high);
  iconv.closeWriteChannel();
  ASSERT_TRUE(iconv.waitForFinished());
  ASSERT_EQ(iconv.exitCode(), 0);
  EXPECT_EQ(decodeWindows1251(high), QString::fromUtf8(iconv.readAllStandardOutput()));

  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(char(b));
  EXPECT_EQ(encodeWindows1251(decodeWindows1251(all)), all);
  EXPECT_EQ(encodeWindows1251(QString::fromUtf8("Ёж € 日本 😀!")), QByteArray("\xA8\xE6 \x88 ?? ?!"));
}
