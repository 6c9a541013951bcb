/*
 * Exercises CXMLPrefs, a settings store that holds an XML document in memory and reaches its
 * attributes through dotted keys such as FrontEnd.Skin. The fixture's tests load kDoc from a file,
 * then read or change the store. To prove what reached the disk they call Save first and load the
 * same file into a second store, since the first would answer from memory. The remaining tests
 * build their own stores for unbound, missing and broken files, unquoted attributes and use by
 * several threads.
 */
#include "core/XMLPrefs.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The document is built around ambiguities: Playlist and PlayList differ only in case, Video
// occurs twice, XVID is both an attribute and a child of the first Video, and a second FrontEnd
// sits deeper. It starts with a UTF-8 byte order mark, and its stamps are older than the
// program's, so a stamp written by Save can be told from the loaded one.
const char kDoc[] =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<APP name=\"Velvane\" version=\"4.6.4\" build=\"36\">\n"
    "  <!-- dropped on reading -->\n"
    "  <FrontEnd Skin=\" &lt;DX-47&gt; \" Language=\"english\" Expert=\"0\" Mute=\"False\" "
    "Neg=\"-1\" Empty=\"\" Zeros=\"00\" />\n"
    "  <Playlist RepeatFileColor=\"$00FFFF\" Hex0x=\"0x10\" AllBits=\"$FFFFFFFF\" TooWide=\"$1FFFFFFFF\" Big=\"5000000000\" Junk=\"12ab\" "
    "Neg=\"-42\" Ratio=\"0.0012\" NotNum=\"abc\" />\n"
    "  <PlayList Shadow=\"second\" />\n"
    "  <Codecs UseInternal=\"1\">\n"
    "    <Video XVID=\"1\"><XVID SelectedIndex=\"3\"/></Video>\n"
    "    <Video XVID=\"0\" Second=\"yes\"/>\n"
    "  </Codecs>\n"
    "  <Nested><FrontEnd Skin=\"deeper\"/></Nested>\n"
    "  <Unicode Text=\"Grüße 日本\" />\n"
    "</APP>\n";

// GoogleTest builds a new fixture for each test, so changes to prefs do not carry over to the next
// one.
class XMLPrefsTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the tests can rely on a loaded
  // document.
  void SetUp() override {
    dir = qxtest::freshDir(QStringLiteral("prefs"));
    file = QDir(dir).filePath(QStringLiteral("QX.xml"));
    qxtest::writeFile(file, kDoc);
    QString why;
    ASSERT_TRUE(prefs.LoadPrefsFromFile(file, QStringLiteral("APP"), &why)) << why.toStdString();
  }
  QString dir, file;
  CXMLPrefs prefs;
};

}  // namespace

// The last part of a key names an attribute and the parts before it walk down from the root. So
// Codecs.Video.XVID reads the attribute "1", while codecs.video.xvid.selectedindex passes through
// the child element of the same name. The walk takes the first match at each level and does not go
// back to try a sibling.
TEST_F(XMLPrefsTest, KeysMatchWithoutRegardToCaseAndFirstElementWins) {
  const struct {
    const char *key;
    const char *value;
  } cases[] = {
      {"FrontEnd.Skin", " <DX-47> "},
      {"frontend.skin", " <DX-47> "},
      {"FRONTEND.SKIN", " <DX-47> "},
      {"FrontEnd.LANGUAGE", "english"},
      {"Playlist.Shadow", ""},          // the first "playlist" has no such attribute
      {"Codecs.Video.XVID", "1"},       // first of two sibling elements
      {"Codecs.Video.Second", ""},      // ... so the second is never reached
      {"codecs.video.xvid.selectedindex", "3"},
      {"Nested.FrontEnd.Skin", "deeper"},
      {"Unicode.Text", "Grüße 日本"},
      {"APP.FrontEnd.Skin", ""},        // the root is never part of a key
      {"FrontEnd", ""},                 // one part: no element
      {"Missing.Key", ""},
      {"FrontEnd.Missing", ""},
      {".Skin", ""},
      {"FrontEnd.", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(prefs.GetString(QString::fromUtf8(c.key)), QString::fromUtf8(c.value)) << c.key;
  EXPECT_TRUE(prefs.KeyExists(QStringLiteral("frontend.skin")));
  EXPECT_FALSE(prefs.KeyExists(QStringLiteral("FrontEnd.Missing")));
  // The element exists, but a key without an attribute part does not count as existing.
  EXPECT_FALSE(prefs.KeyExists(QStringLiteral("FrontEnd")));
  // Root attributes are out of reach for dotted keys and have their own getter, which ignores case
  // too.
  EXPECT_EQ(prefs.GetRootAttribute(QStringLiteral("BUILD")), QStringLiteral("36"));
  EXPECT_EQ(prefs.GetRootAttribute(QStringLiteral("nothing")), QString());
}

// GetBool looks at the text, not the number: missing, empty or starting with "0" is false,
// anything else here is true. So "12ab" is true though it reads as 0, and "0x10" is false though
// it reads as 16. A "$" or "0x" prefix means hexadecimal. $FFFFFFFF fills 32 bits and becomes -1
// as an integer but 4294967295 as a 64-bit value; one digit more no longer fits and gives 0.
TEST_F(XMLPrefsTest, TypedReadsNeverThrow) {
  const struct {
    const char *key;
    int i;
    qint64 i64;
    bool b;
  } cases[] = {
      {"Playlist.RepeatFileColor", 0xFFFF, 0xFFFF, true},
      {"Playlist.Hex0x", 16, 16, false},  // starts with "0"
      {"Playlist.AllBits", -1, 0xFFFFFFFFLL, true},
      {"Playlist.TooWide", 0, 0x1FFFFFFFFLL, true},
      {"Playlist.Big", 0, 5000000000LL, true},  // too big for 32 bits
      {"Playlist.Junk", 0, 0, true},            // digits followed by letters
      {"Playlist.Neg", -42, -42, true},
      {"Playlist.NotNum", 0, 0, true},
      {"FrontEnd.Mute", 0, 0, true},            // "False" reads true
      {"FrontEnd.Neg", -1, -1, true},
      {"FrontEnd.Expert", 0, 0, false},
      {"FrontEnd.Zeros", 0, 0, false},
      {"FrontEnd.Empty", 0, 0, false},
      {"Missing.Key", 0, 0, false},
  };
  for (const auto &c : cases) {
    const QString key = QString::fromUtf8(c.key);
    EXPECT_EQ(prefs.GetInteger(key), c.i) << c.key;
    EXPECT_EQ(prefs.GetInt64(key), c.i64) << c.key;
    EXPECT_EQ(prefs.GetBool(key), c.b) << c.key;
  }
  EXPECT_DOUBLE_EQ(prefs.GetFloat(QStringLiteral("Playlist.Ratio")), 0.0012);
  EXPECT_DOUBLE_EQ(prefs.GetFloat(QStringLiteral("Playlist.NotNum")), 0.0);
  EXPECT_DOUBLE_EQ(prefs.GetFloat(QStringLiteral("Missing.Key")), 0.0);
}

// Changes an attribute under another spelling of its key, appends one and then reloads the file,
// so both the lookup and the written text are checked.
TEST_F(XMLPrefsTest, WritesReplaceOrAppendAttributes) {
  prefs.SetBool(QStringLiteral("frontend.expert"), true);      // existing, other case
  prefs.SetBool(QStringLiteral("FrontEnd.NewFlag"), false);    // appended
  prefs.SetInteger(QStringLiteral("Playlist.Neg"), -7);
  // Seven thousand million does not fit in 32 bits, so it has to be written and read through the
  // 64-bit calls.
  prefs.SetInt64(QStringLiteral("Playlist.Big"), 7000000000LL);
  // Quotes, angle brackets and the ampersand must be escaped in the file for the same text to come
  // back.
  prefs.SetString(QStringLiteral("Unicode.Text"), QStringLiteral("a \"quoted\" <text> & more"));
  EXPECT_EQ(prefs.GetString(QStringLiteral("FrontEnd.Expert")), QStringLiteral("1"));
  EXPECT_EQ(prefs.GetString(QStringLiteral("FrontEnd.NewFlag")), QStringLiteral("0"));
  ASSERT_TRUE(prefs.Save());

  CXMLPrefs again;
  ASSERT_TRUE(again.LoadPrefsFromFile(file));
  EXPECT_TRUE(again.GetBool(QStringLiteral("FrontEnd.Expert")));
  EXPECT_TRUE(again.KeyExists(QStringLiteral("FrontEnd.NewFlag")));
  EXPECT_EQ(again.GetInteger(QStringLiteral("Playlist.Neg")), -7);
  EXPECT_EQ(again.GetInt64(QStringLiteral("Playlist.Big")), 7000000000LL);
  EXPECT_EQ(again.GetString(QStringLiteral("Unicode.Text")), QStringLiteral("a \"quoted\" <text> & more"));
  // The new attribute follows the element's existing ones; the attribute kept its own case.
  again.WithDocument([](pugi::xml_node root) {
    // FindElement takes a path of elements only, with no attribute part at the end.
    const pugi::xml_node fe = CXMLPrefs::FindElement(root, QStringLiteral("frontend"));
    EXPECT_STREQ(fe.last_attribute().name(), "NewFlag");
    // pugixml compares names exactly, so this fails if the write through "frontend.expert" had
    // renamed the attribute.
    EXPECT_STREQ(fe.attribute("Expert").value(), "1");
  });
}

// Codecs and Video exist, so only New and Deep are created and Value becomes an attribute of Deep.
TEST_F(XMLPrefsTest, WriteToAMissingElementCreatesItAndKeepsEverything) {
  prefs.SetString(QStringLiteral("Codecs.Video.New.Deep.Value"), QStringLiteral("v"));
  prefs.SetInteger(QStringLiteral("Brand.New"), 5);
  EXPECT_EQ(prefs.GetString(QStringLiteral("Codecs.Video.New.Deep.Value")), QStringLiteral("v"));
  EXPECT_EQ(prefs.GetInteger(QStringLiteral("Brand.New")), 5);
  // Created below the first existing ancestor; nothing else lost.
  prefs.WithDocument([](pugi::xml_node root) {
    // FindElement returns the first Video; finding New below it shows that neither the second
    // Video nor a fresh branch was used.
    const pugi::xml_node video = CXMLPrefs::FindElement(root, QStringLiteral("Codecs.Video"));
    EXPECT_TRUE(video.child("New").child("Deep"));
  });
  EXPECT_EQ(prefs.GetString(QStringLiteral("FrontEnd.Skin")), QStringLiteral(" <DX-47> "));
  ASSERT_TRUE(prefs.Save());
  EXPECT_TRUE(QFile::exists(file));
  CXMLPrefs again;
  ASSERT_TRUE(again.LoadPrefsFromFile(file));
  EXPECT_EQ(again.GetInteger(QStringLiteral("Brand.New")), 5);
  EXPECT_EQ(again.GetString(QStringLiteral("Nested.FrontEnd.Skin")), QStringLiteral("deeper"));
}

TEST_F(XMLPrefsTest, SavedLayoutAndStamps) {
  ASSERT_TRUE(prefs.Save());
  const QByteArray saved = qxtest::readFile(file);
  // The strict start also shows that the byte order mark of kDoc is not written back.
  EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<APP "));
  EXPECT_FALSE(saved.contains("dropped on reading"));
  EXPECT_TRUE(saved.contains("\r\n  <FrontEnd "));
  // Two blanks per level: XVID lies three levels below the root, hence six.
  EXPECT_TRUE(saved.contains("\r\n      <XVID SelectedIndex=\"3\""));
  EXPECT_EQ(saved.count("\n"), saved.count("\r\n"));  // every line ends with CR LF
  // Save updates the stamps in the store itself, as these reads come from memory and not from the
  // file.
  EXPECT_EQ(prefs.GetRootAttribute(QStringLiteral("version")), QStringLiteral("4.6.5"));
  EXPECT_EQ(prefs.GetRootAttribute(QStringLiteral("build")), QStringLiteral("37"));

  // NoStamp keeps the document's own stamps.
  qxtest::writeFile(file, kDoc);
  // The file had to be reset to kDoc because the first Save had already put 4.6.5 and 37 into it.
  CXMLPrefs plain;
  ASSERT_TRUE(plain.LoadPrefsFromFile(file));
  plain.SetNoStamp(true);
  ASSERT_TRUE(plain.Save());
  CXMLPrefs check;
  ASSERT_TRUE(check.LoadPrefsFromFile(file));
  EXPECT_EQ(check.GetRootAttribute(QStringLiteral("build")), QStringLiteral("36"));
  EXPECT_EQ(check.GetRootAttribute(QStringLiteral("version")), QStringLiteral("4.6.4"));
}

// An XML reader turns raw line breaks and tabs in an attribute into blanks, and the CR LF layout
// could alter a lone LF. The text comes back only if Save writes these characters in escaped form.
TEST_F(XMLPrefsTest, LineBreaksInValuesSurviveTheCrLfLayout) {
  const QString text = QStringLiteral("line1\nline2\r\nline3\ttab");
  prefs.SetString(QStringLiteral("Unicode.Text"), text);
  ASSERT_TRUE(prefs.Save());
  CXMLPrefs again;
  ASSERT_TRUE(again.LoadPrefsFromFile(file));
  EXPECT_EQ(again.GetString(QStringLiteral("Unicode.Text")), text);
}

// Save returns true even though no file is bound, so its result alone does not prove that anything
// was written.
TEST(XMLPrefs, UnusableStoreReadsNothingAndWritesNothing) {
  CXMLPrefs prefs;
  EXPECT_FALSE(prefs.IsUsable());
  prefs.SetString(QStringLiteral("FrontEnd.Skin"), QStringLiteral("x"));
  EXPECT_EQ(prefs.GetString(QStringLiteral("FrontEnd.Skin")), QString());
  EXPECT_TRUE(prefs.Save());  // no file to write to: nothing happens
}

// A missing file is no error: loading succeeds, remembers the name and leaves an empty store that
// the first write fills.
TEST(XMLPrefs, MissingFileBindsAndSaveCreatesIt) {
  const QString file = QDir(qxtest::freshDir()).filePath(QStringLiteral("QX.xml"));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(file));
  EXPECT_TRUE(prefs.IsUsable());
  EXPECT_EQ(prefs.FileName(), file);
  prefs.SetString(QStringLiteral("A.B"), QStringLiteral("c"));  // root and element are created
  ASSERT_TRUE(prefs.Save());
  CXMLPrefs again;
  ASSERT_TRUE(again.LoadPrefsFromFile(file));
  EXPECT_EQ(again.GetString(QStringLiteral("a.b")), QStringLiteral("c"));
}

// The FrontEnd tag is never closed. Unlike a missing file, this one leaves the store unbound, and
// its bytes stay as they were.
TEST(XMLPrefs, BrokenFileIsReportedAndNotBound) {
  const QString file = qxtest::writeFile(QDir(qxtest::freshDir()).filePath(QStringLiteral("QX.xml")),
                                         "<APP><FrontEnd Skin=\"x\"></APP>");
  CXMLPrefs prefs;
  QString why;
  EXPECT_FALSE(prefs.LoadPrefsFromFile(file, QStringLiteral("APP"), &why));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_FALSE(prefs.IsUsable());
  EXPECT_EQ(qxtest::readFile(file), QByteArray("<APP><FrontEnd Skin=\"x\"></APP>"));
}

TEST(XMLPrefs, AcceptsAttributeValuesWithoutQuotes) {
  CXMLPrefs prefs;
  QString why;
  ASSERT_TRUE(prefs.LoadFromData(
      "<APP><OpenWin><Favorites FLeft=0 FWidth=300 Path0=C:\\ Mixed=\"a b\"/></OpenWin>"
      "<Next Value='q'>t</Next></APP>",
      QStringLiteral("APP"), &why))
      << why.toStdString();
  EXPECT_EQ(prefs.GetInteger(QStringLiteral("OpenWin.Favorites.FWidth")), 300);
  EXPECT_EQ(prefs.GetString(QStringLiteral("OpenWin.Favorites.Path0")), QStringLiteral("C:\\"));
  EXPECT_EQ(prefs.GetString(QStringLiteral("OpenWin.Favorites.Mixed")), QStringLiteral("a b"));
  EXPECT_EQ(prefs.GetString(QStringLiteral("Next.Value")), QStringLiteral("q"));
}

TEST(XMLPrefs, ReadersAndAWriterOnSeveralThreads) {
  const QString file = QDir(qxtest::freshDir()).filePath(QStringLiteral("QX.xml"));
  CXMLPrefs prefs;
  // The counter needs a number before the readers start, because an empty value would count as
  // bad.
  ASSERT_TRUE(prefs.LoadFromData("<APP><Counter Value=\"0\"/></APP>"));
  ASSERT_TRUE(prefs.Save(file));
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      // Each value read must parse as a whole number; a missing or half-written one raises the
      // count checked after the threads have ended.
      while (!stop) {
        const QString v = prefs.GetString(QStringLiteral("Counter.Value"));
        bool ok = false;
        v.toInt(&ok);
        if (!ok) ++bad;
        // The result is dropped. The lookup matters because the writer may be appending attributes
        // to the same element at that moment.
        prefs.GetString(QStringLiteral("Counter.Extra%1").arg(v));
      }
    });
  for (int i = 1; i <= 2000; ++i) {
    prefs.SetInteger(QStringLiteral("Counter.Value"), i);
    // The remainder gives fifty names, Extra0 to Extra49, so the first fifty passes append
    // attributes and later ones replace them.
    prefs.SetBool(QStringLiteral("Counter.Extra%1").arg(i % 50), true);
    if (i % 500 == 0) prefs.Save();
  }
  // Must come before the joins, or the readers would loop for ever.
  stop = true;
  for (auto &t : readers) t.join();
  EXPECT_EQ(bad, 0);
  // There is a single writer, so the last value set is the one that remains.
  EXPECT_EQ(prefs.GetInteger(QStringLiteral("Counter.Value")), 2000);
}
