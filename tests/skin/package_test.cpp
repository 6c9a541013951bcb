// Skin packages: the same sample skin read from a folder and from archives written by the real
// peers (Info-ZIP zip to a file and to a pipe, Python's zipfile to a file, to a pipe and with
// ZIP64 records) gives the same members and bytes; damaged and hostile archives fail safely.
#include "ZipFixture.h"

#include "core/SessionLog.h"
#include "skin/SkinLog.h"
#include "skin/SkinPackage.h"

#include <QElapsedTimer>

using namespace skintest;

namespace {

// Collects skin log lines while alive.
class TLogCapture {
public:
  // The sink holds this object's address, so a capture has to be created before the code whose log
  // lines it should see and must stay in place until it is destroyed.
  TLogCapture() {
    FPrevious = SetSkinLogSink([this](const QString &line) { Lines << line; });
  }
  // Putting the earlier sink back ends the use of this object's address. Nested captures must end
  // in reverse order, as they do when they are plain local variables.
  ~TLogCapture() { SetSkinLogSink(FPrevious); }
  // Matches a case-sensitive part of a single line. Text spread over two lines is not found by one
  // call.
  bool Has(const QString &part) const {
    for (const QString &l : Lines)
      if (l.contains(part)) return true;
    return false;
  }
  QStringList Lines;

private:
  std::function<void(const QString &)> FPrevious;
};

// Each call builds a new pack over a new buffer, so limits, extracted data and totals never carry
// over from one read to the next. The buffer is declared first so that it outlives the pack. The
// result of OpenMember is used without a null check, which relies on archives giving a stream even
// for missing members; ArchiveLookupRules checks that.
QByteArray ReadZipMember(const QByteArray &archive, const QString &name) {
  QBuffer buf;
  buf.setData(archive);
  buf.open(QIODevice::ReadOnly);
  TZIPStrPack pack(&buf);
  return pack.OpenMember(name)->readAll();
}

// Changes only a to z, for example 'a' (97) to 'A' (65). QString::toUpper would change letters
// such as ä as well, and member lookup does not fold those.
QString UpperAscii(const QString &s) {
  QString u = s;
  for (QChar &c : u)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  return u;
}

class PeerArchives : public ::testing::Test {
protected:
  // Runs once for the whole suite, because starting the outside tools is slow; the tests only read
  // the results. The folder must be written first, since the commands run inside it and pick the
  // files up by bare name. Output goes to "..", which keeps the archives and the script out of the
  // skin folder.
  static void SetUpTestSuite() {
    Members = new std::map<QString, QByteArray>(SampleSkinMembers());
    Dir = new QString(qxtest::freshDir("peers"));
    WriteFolder(*Members, *Dir + "/skin");
    // Must name the same members as SampleSkinMembers. The tests compare entry counts with
    // Members, so a sample member left out here makes every archive fail.
    const QString files = "interface.xml Main.bmp Color.bmp big.txt empty.txt rand.bin SkinInfo.txt";
    const QString skin = *Dir + "/skin";
    Shell("zip -q -X ../infozip.zip " + files, skin);
    Shell("zip -q -X -0 ../infozip-stored.zip " + files, skin);
    // The archive name "-" sends the output to stdout, and the pipe through cat makes that output
    // unseekable. zip then cannot go back to fill in sizes and has to write them after the data.
    // Redirecting straight to a file would lose this effect.
    Shell("zip -q -X - " + files + " | cat > ../infozip-stream.zip", skin);
    Shell("zip -q -X -0 - " + files + " | cat > ../infozip-stream-stored.zip", skin);
    // Arguments are the output path or the word "stream", then the method, then the member names.
    // A path ending in zip64.zip takes the force_zip64 branch, which writes ZIP64 fields even for
    // small members. In that branch a fresh ZipInfo defaults to stored, so the method argument has
    // no influence there.
    const QString py =
        "import sys, zipfile\n"
        "mode, method = sys.argv[1], zipfile.ZIP_STORED if sys.argv[2] == 'stored' else zipfile.ZIP_DEFLATED\n"
        "names = sys.argv[3:]\n"
        "target = sys.stdout.buffer if mode == 'stream' else open(mode, 'wb')\n"
        "with zipfile.ZipFile(target, 'w', method) as z:\n"
        "    for n in names:\n"
        "        if mode.endswith('zip64.zip'):\n"
        "            with z.open(zipfile.ZipInfo(n), 'w', force_zip64=True) as w: w.write(open(n, 'rb').read())\n"
        "        else:\n"
        "            z.write(n)\n";
    qxtest::writeFile(*Dir + "/mk.py", py.toUtf8());
    Shell("python3 ../mk.py ../py.zip deflated " + files, skin);
    Shell("python3 ../mk.py ../py-stored.zip stored " + files, skin);
    Shell("python3 ../mk.py stream deflated " + files + " | cat > ../py-stream.zip", skin);
    Shell("python3 ../mk.py stream stored " + files + " | cat > ../py-stream-stored.zip", skin);
    Shell("python3 ../mk.py ../py-zip64.zip stored " + files, skin);
  }
  static void TearDownTestSuite() {
    delete Members;
    delete Dir;
  }

  static std::map<QString, QByteArray> *Members;
  static QString *Dir;
};
std::map<QString, QByteArray> *PeerArchives::Members = nullptr;
QString *PeerArchives::Dir = nullptr;

// These names must match the output files of SetUpTestSuite. A new archive has to be added in both
// places to be tested.
const char *const ArchiveNames[] = {"infozip.zip", "infozip-stored.zip", "infozip-stream.zip",
                                    "infozip-stream-stored.zip", "py.zip", "py-stored.zip",
                                    "py-stream.zip", "py-stream-stored.zip", "py-zip64.zip"};

// Every member, asked for in its own case and in upper case, has the folder's bytes.
void ExpectSameMembers(TStreamPack &pack, const std::map<QString, QByteArray> &members) {
  for (const auto &[name, data] : members) {
    SCOPED_TRACE(name.toStdString());
    // A missing member also reads as empty bytes, so this comparison alone cannot show that an
    // empty member exists. The archive tests compare the entry count as well.
    EXPECT_EQ(pack.ReadMember(name), data);
    EXPECT_EQ(pack.ReadMember(UpperAscii(name)), data);
  }
}

// The position of the central directory (from the end record).
qsizetype CentralDirectoryOffset(const QByteArray &zip) {
  // Searches from the back because the end record closes the archive, while the same four bytes
  // could also turn up earlier inside member data.
  const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
  if (end < 0) return -1;
  const auto *p = reinterpret_cast<const uchar *>(zip.constData() + end + 16);
  // The offset is a little-endian 32-bit number 16 bytes into the end record: bytes 10 02 00 00
  // give 0x0210, which is 528. Widening each byte to quint32 before the shift keeps the top byte
  // out of the sign bit of an int.
  const quint32 off = quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
  // All ones means that the real offset is kept in a ZIP64 record. The first central header
  // signature is searched for instead of parsing that record.
  if (off == 0xFFFFFFFF) return zip.indexOf(QByteArray("PK\x01\x02", 4));
  return qsizetype(off);
}

}  // namespace

TEST_F(PeerArchives, FolderAndEveryArchiveGiveTheSameMembers) {
  TDirStrPack folder(*Dir + "/skin");
  ExpectSameMembers(folder, *Members);
  for (const char *name : ArchiveNames) {
    SCOPED_TRACE(name);
    QFile f(*Dir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TZIPStrPack pack(&f);
    // Catches extra or repeated entries, which lookups by name would not reveal.
    EXPECT_EQ(pack.Zip().Entries().size(), Members->size());
    ExpectSameMembers(pack, *Members);
  }
}

// The fixtures really are what they claim: pipes give members whose sizes follow their data.
TEST_F(PeerArchives, StreamedArchivesCarryDataDescriptors) {
  for (const char *name : {"infozip-stream.zip", "py-stream.zip", "py-stream-stored.zip"}) {
    SCOPED_TRACE(name);
    QFile f(*Dir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TPKZIP zip;
    ASSERT_TRUE(zip.Scan(&f));
    ASSERT_FALSE(zip.Entries().empty());
    // Bit 3 of the flags (value 8) says that the CRC and sizes follow the data in a descriptor.
    for (const TZIPEntry &e : zip.Entries()) EXPECT_TRUE(e.Flags & 8) << e.Name.constData();
  }
}

// Without a usable central directory (cut off, or its end record damaged) the local headers
// are walked, data descriptors included, with the same result.
TEST_F(PeerArchives, LocalHeaderWalkGivesTheSameMembers) {
  for (const char *name : ArchiveNames) {
    SCOPED_TRACE(name);
    const QByteArray zip = qxtest::readFile(*Dir + "/" + name);
    const qsizetype cd = CentralDirectoryOffset(zip);
    ASSERT_GT(cd, 0);
    QByteArray damagedEnd = zip;
    const qsizetype end = damagedEnd.lastIndexOf(QByteArray("PK\x05\x06", 4));
    // Breaks the end record's signature only. The central directory itself is still in the file,
    // so the walk must stop there and not count its headers as members. Writing here detaches the
    // copy, so zip stays intact for the other variant.
    damagedEnd[end + 2] = 'X';
    for (const QByteArray &variant : {zip.left(cd), damagedEnd}) {
      QBuffer buf;
      buf.setData(variant);
      buf.open(QIODevice::ReadOnly);
      TZIPStrPack pack(&buf);
      EXPECT_EQ(pack.Zip().Entries().size(), Members->size());
      ExpectSameMembers(pack, *Members);
    }
  }
}

TEST_F(PeerArchives, TruncatedArchiveKeepsTheMembersBeforeTheCut) {
  const QByteArray zip = qxtest::readFile(*Dir + "/py-stream.zip");
  // The odd step puts the cuts at varied places in headers, data and descriptors. The first cut,
  // at 0, gives an empty archive.
  for (qsizetype cut = 0; cut < zip.size(); cut += 331) {
    QBuffer buf;
    buf.setData(zip.left(cut));
    buf.open(QIODevice::ReadOnly);
    TZIPStrPack pack(&buf);
    for (const auto &[name, data] : *Members) {
      const QByteArray got = pack.ReadMember(name);
      // A member is whole or absent, never damaged.
      EXPECT_TRUE(got.isEmpty() || got == data) << name.toStdString() << " cut " << cut;
    }
  }
}

TEST(SkinPackage, ArchiveLookupRules) {
  // The last member's payload replaces its packed bytes, while its declared size still comes from
  // "xxxx". That is why reading it gives four question marks and not eight, the payload's length.
  const QByteArray zip = MakeZip({{"INTERFACE.XML", "upper"},
                                  {"sub/Main.bmp", "in a folder"},
                                  {"dup.txt", "first, longer"},
                                  {"dup.txt", "second"},
                                  {"\xC3\x84pfel.txt", "non-ascii"},
                                  {"zero.txt", ""},
                                  {"bzip.bin", "xxxx", 12, false, QByteArray("BZh9....")}});
  EXPECT_EQ(ReadZipMember(zip, "interface.xml"), "upper");
  EXPECT_EQ(ReadZipMember(zip, "Main.bmp"), "");          // a folder is part of the name
  EXPECT_EQ(ReadZipMember(zip, "sub/main.BMP"), "in a folder");
  // The first copy is the longer one, so bytes left over from it would show up in the result.
  EXPECT_EQ(ReadZipMember(zip, "dup.txt"), "second");      // the later member, alone
  EXPECT_EQ(ReadZipMember(zip, "\xC3\x84pfel.txt"), "non-ascii");
  EXPECT_EQ(ReadZipMember(zip, "\xC3\xA4pfel.txt"), "");   // only ASCII letters fold
  EXPECT_EQ(ReadZipMember(zip, "zero.txt"), "");
  EXPECT_EQ(ReadZipMember(zip, "missing.txt"), "");
  EXPECT_EQ(ReadZipMember(zip, "bzip.bin"), "????");       // unknown method: declared size of "?"

  QBuffer buf;
  buf.setData(zip);
  buf.open(QIODevice::ReadOnly);
  TZIPStrPack pack(&buf);
  EXPECT_NE(pack.OpenMember("missing.txt"), nullptr);  // an archive always gives a stream
}

TEST(SkinPackage, Zip64CentralDirectory) {
  const QByteArray big(70000, 'q');
  // The stored 70000 bytes push c.txt and the central directory past the 64 KiB mark.
  const QByteArray zip = MakeZip({{"a.txt", "alpha"}, {"b.txt", big, 0}, {"c.txt", "gamma"}}, true, true);
  QBuffer buf;
  buf.setData(zip);
  buf.open(QIODevice::ReadOnly);
  TZIPStrPack pack(&buf);
  ASSERT_EQ(pack.Zip().Entries().size(), 3u);
  EXPECT_EQ(pack.Zip().Entries()[1].UncompressedSize, 70000u);
  // Listed from the central directory: data positions are only looked up on extraction.
  EXPECT_EQ(pack.Zip().Entries()[2].DataOffset, -1);
  EXPECT_EQ(pack.ReadMember("a.txt"), "alpha");
  EXPECT_EQ(pack.ReadMember("b.txt"), big);
  EXPECT_EQ(pack.ReadMember("c.txt"), "gamma");
  // Behind a stub, too.
  QBuffer stubbed;
  // The offsets recorded in the archive do not know about the 13 added bytes, so the reader has to
  // work out the shift itself, both to find the directory and to extract.
  stubbed.setData(QByteArray(13, 'S') + zip);
  stubbed.open(QIODevice::ReadOnly);
  TPKZIP z;
  ASSERT_TRUE(z.Scan(&stubbed));
  ASSERT_EQ(z.Entries().size(), 3u);
  EXPECT_EQ(z.Entries()[2].DataOffset, -1);
  ASSERT_TRUE(z.Extract(2));
  EXPECT_EQ(z.Entries()[2].Data, "gamma");
}

TEST(SkinPackage, BytesBeforeTheArchiveAreSkipped) {
  const QByteArray zip = MakeZip({{"a.txt", "alpha"}, {"b.txt", QByteArray(70000, 'b')}});
  // 1, 3 and 4097 leave the archive off a 4-byte boundary, while 4 keeps it on one.
  for (int prefix : {1, 3, 4, 4097}) {
    SCOPED_TRACE(prefix);
    const QByteArray stub(prefix, 'S');
    EXPECT_EQ(ReadZipMember(stub + zip, "b.txt"), QByteArray(70000, 'b'));
    // Without the central directory: found by the byte-by-byte search, not only at multiples of 4.
    const QByteArray noCd = stub + MakeZip({{"a.txt", "alpha"}, {"b.txt", "beta"}}, false);
    EXPECT_EQ(ReadZipMember(noCd, "a.txt"), "alpha");
    EXPECT_EQ(ReadZipMember(noCd, "b.txt"), "beta");
  }
}

TEST(SkinPackage, CrcMismatchFailsOnlyThatMemberAndIsLogged) {
  TZipMember bad{"bad.txt", "the real contents"};
  // The data stays intact and only the recorded CRC is wrong, so the member inflates to its full
  // size before it is refused.
  bad.Crc = ZCrc("other contents");
  TZipMember badStored{"stored.txt", "stored contents", 0};
  // The payload differs in its last letter but has the same length, so the sizes agree and only
  // the CRC can reveal the change.
  badStored.Payload = QByteArray("stored contentz");
  const QByteArray zip = MakeZip({{"good.txt", "fine"}, bad, badStored});
  for (bool withCd : {true, false}) {
    const QByteArray archive = withCd ? zip : MakeZip({{"good.txt", "fine"}, bad, badStored}, false);
    TLogCapture log;
    EXPECT_EQ(ReadZipMember(archive, "good.txt"), "fine");
    EXPECT_EQ(ReadZipMember(archive, "bad.txt"), "");
    EXPECT_EQ(ReadZipMember(archive, "stored.txt"), "");
    EXPECT_TRUE(log.Has("bad.txt") && log.Has("CRC"));
    EXPECT_TRUE(log.Has("stored.txt"));
  }
}

// The refusal reaches the player's session log file.
TEST(SkinPackage, CrcMismatchIsWrittenToTheSessionLog) {
  const QString dir = qxtest::freshDir("log");
  qxtest::writeFile(dir + "/QX.log", "");
  OpenSessionLog(dir, dir);
  ASSERT_TRUE(SessionLogOpen.load());
  TZipMember bad{"broken-member.bmp", "contents"};
  bad.Crc = 1234;
  EXPECT_EQ(ReadZipMember(MakeZip({bad}), "broken-member.bmp"), "");
  // The flush has to come before the file is read, or the line might not have reached the disk
  // yet.
  ASSERT_TRUE(FlushSessionLog());
  const QByteArray raw = qxtest::readFile(SessionLogPath());
  // The log holds UTF-16 text, so the number of code units is half the number of bytes.
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()), raw.size() / 2);
  EXPECT_TRUE(text.contains("broken-member.bmp")) << text.toStdString();
}

TEST(SkinPackage, HostileArchivesAreBounded) {
  // Names that would leave the package are dropped at scan time.
  {
    // Has to exist before the pack, because the dropped names are logged during the scan.
    TLogCapture log;
    const QByteArray zip = MakeZip({{"../evil.txt", "x"}, {"/abs.txt", "x"}, {"C:/win.txt", "x"},
                                    {"a/../../b.txt", "x"}, {"..\\back.txt", "x"}, {"ok.txt", "fine"}});
    QBuffer buf;
    buf.setData(zip);
    buf.open(QIODevice::ReadOnly);
    TZIPStrPack pack(&buf);
    ASSERT_EQ(pack.Zip().Entries().size(), 1u);
    EXPECT_EQ(pack.ReadMember("ok.txt"), "fine");
    EXPECT_EQ(pack.ReadMember("../evil.txt"), "");
    EXPECT_TRUE(log.Has("../evil.txt"));
  }
  // A member that inflates to more than it declares (a bomb) stops at its declared size.
  const QByteArray zeros(8 << 20, '\0');
  {
    TZipMember bomb{"bomb.bin", zeros};
    bomb.UncompressedSize = 1024;
    // This CRC fits the first 1024 bytes. Output simply cut at the declared size would therefore
    // pass the CRC check, so the empty result shows that the surplus itself is detected.
    bomb.Crc = ZCrc(zeros.left(1024));
    EXPECT_EQ(ReadZipMember(MakeZip({bomb}), "bomb.bin"), "");
  }
  // Declared sizes over the limits, and a total over the limit, fail without allocating them.
  {
    TZipMember huge{"huge.bin", "tiny"};
    // Just under 0xFFFFFFFF, the ZIP64 marker, so the value counts as a real size of almost 4 GiB.
    huge.UncompressedSize = 0xFFFFFFF0u;
    huge.CompressedSize = 0xFFFFFFF0u;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(ReadZipMember(MakeZip({huge}), "huge.bin"), "");
    EXPECT_EQ(ReadZipMember(MakeZip({huge}, false), "huge.bin"), "");
    EXPECT_LT(t.elapsed(), 5000);

    QBuffer buf;
    const QByteArray zip = MakeZip({{"a.bin", zeros}, {"b.bin", zeros}, {"c.bin", zeros}});
    buf.setData(zip);
    buf.open(QIODevice::ReadOnly);
    TZIPStrPack pack(&buf);
    TZipLimits limits;
    limits.MaxMemberSize = 9 << 20;
    limits.MaxTotalSize = 20 << 20;
    // The limits must be set before the first read. Each 8 MiB member fits the 9 MiB member limit,
    // and two of them make 16 MiB, still within the total.
    pack.Zip().SetLimits(limits);
    EXPECT_EQ(pack.ReadMember("a.bin").size(), zeros.size());
    EXPECT_EQ(pack.ReadMember("b.bin").size(), zeros.size());
    EXPECT_EQ(pack.ReadMember("c.bin"), "");  // 24 MiB in all would pass the 20 MiB limit
    limits.MaxMemberSize = 1 << 20;
    // A new pack is needed because the first one has already extracted a.bin and used up its
    // total. Here 8 MiB is over the 1 MiB member limit, though the total alone would allow it.
    TZIPStrPack small(&buf);
    small.Zip().SetLimits(limits);
    EXPECT_EQ(small.ReadMember("a.bin"), "");
  }
  // Damaged deflate data and a member cut short give an empty member, never garbage.
  {
    TZipMember broken{"broken.txt", "some text here"};
    broken.Payload = QByteArray::fromHex("07AABBCC");
    TZipMember cut{"cut.txt", QByteArray(5000, 'c')};
    // Claims far more packed bytes than the archive holds, so the member runs past the end of the
    // file.
    cut.CompressedSize = 100000;
    EXPECT_EQ(ReadZipMember(MakeZip({broken}), "broken.txt"), "");
    EXPECT_EQ(ReadZipMember(MakeZip({cut}), "cut.txt"), "");
  }
}

// Without a central directory, finding where streamed members end means decoding them: a run
// of streamed bombs stops the walk once the decoding budget is spent.
TEST(SkinPackage, StreamedBombsStopTheLocalWalk) {
  const QByteArray zeros(3 << 20, '\0');
  const QByteArray packed = RawDeflate(zeros);
  std::vector<TZipMember> members;
  // The shared packed bytes save deflating the same zeros 40 times. Decoding all members in full
  // would produce 120 MiB, against a total limit of 2 MiB.
  for (int i = 0; i < 40; ++i) members.push_back({"bomb" + QByteArray::number(i), zeros, 8, true, packed});
  QBuffer buf;
  // Two archives without central directories can simply be joined, since their local headers
  // follow one another. The small member comes first so that it is listed before the budget runs
  // out.
  buf.setData(MakeZip({{"first.txt", "ok", 8, true}}, false) + MakeZip(members, false));
  buf.open(QIODevice::ReadOnly);
  TPKZIP zip;
  TZipLimits limits;
  limits.MaxMemberSize = 1 << 20;
  limits.MaxTotalSize = 2 << 20;
  // Must come before Scan, because streamed members are already decoded during the walk.
  zip.SetLimits(limits);
  TLogCapture log;
  // The return value is left unchecked on purpose of the test's scope: what counts is that the
  // entries found before the stop remain usable.
  zip.Scan(&buf);
  ASSERT_GE(zip.Entries().size(), 1u);
  EXPECT_LE(zip.Entries().size(), 5u);
  ASSERT_TRUE(zip.Extract(0));
  EXPECT_EQ(zip.Entries()[0].Data, "ok");
  EXPECT_TRUE(log.Has("too much data"));
}

TEST(SkinPackage, ScanOfNothing) {
  TPKZIP zip;
  EXPECT_FALSE(zip.Scan(nullptr));
  EXPECT_TRUE(zip.Entries().empty());
  QBuffer empty;
  empty.open(QIODevice::ReadOnly);
  // An empty device counts as a valid archive without members, unlike the junk below, which is
  // refused. Both leave the entry list empty.
  EXPECT_TRUE(zip.Scan(&empty));
  EXPECT_TRUE(zip.Entries().empty());
  QBuffer junk;
  junk.setData(QByteArray(1000, 'j'));
  junk.open(QIODevice::ReadOnly);
  EXPECT_FALSE(zip.Scan(&junk));
  EXPECT_TRUE(zip.Entries().empty());
}

TEST(SkinPackage, FolderPackage) {
  const QString dir = qxtest::freshDir("folder");
  qxtest::writeFile(dir + "/skin/Interface.XML", "desc");
  qxtest::writeFile(dir + "/skin/Pics/Main.bmp", "pic");
  // This file really exists, so a null result for the names that lead to it comes from refusing
  // the name and not from a missing file.
  qxtest::writeFile(dir + "/secret.txt", "outside");
  // A directory named like a picture must not open as a member.
  QDir().mkpath(dir + "/skin/folder.bmp");
  for (const QString &root : {dir + "/skin", dir + "/skin/"}) {
    TDirStrPack pack(root);
    EXPECT_EQ(pack.ReadMember("interface.xml"), "desc");
    EXPECT_EQ(pack.ReadMember("pics/MAIN.bmp"), "pic");
    EXPECT_EQ(pack.OpenMember("missing.bmp"), nullptr);
    EXPECT_EQ(pack.OpenMember("folder.bmp"), nullptr);
    // The second name climbs out through Pics, which exists, so the file system itself would
    // resolve it. The empty name would stand for the root folder.
    for (const QString &evil : {QString("../secret.txt"), QString("Pics/../../secret.txt"),
                                dir + "/secret.txt", QString("..\\secret.txt"), QString("")})
      EXPECT_EQ(pack.OpenMember(evil), nullptr) << evil.toStdString();
  }
  TStreamPack base;
  EXPECT_EQ(base.OpenMember("interface.xml"), nullptr);
}

TEST(SkinPackage, SafeMemberNames) {
  struct TCase {
    const char *Name;
    bool Safe;
  };
  // The rule works on whole path parts: "a..b.bmp" passes because its dots are inside a name,
  // while a part that is empty, "." or ".." fails. A leading slash of either kind and a drive-like
  // colon fail too.
  const TCase cases[] = {{"interface.xml", true}, {"sub/a.bmp", true}, {"a..b.bmp", true},
                         {"..", false},           {"../a", false},    {"a/../b", false},
                         {"a/..", false},         {"/a", false},      {"\\a", false},
                         {"c:a", false},          {"a//b", false},    {"./a", false},
                         {"", false}};
  for (const TCase &c : cases) EXPECT_EQ(IsSafeMemberName(c.Name), c.Safe) << c.Name;
}
