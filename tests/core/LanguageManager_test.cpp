// The language table: lookup rules, file decoding, and Translate before the core exists.
#include "core/LanguageManager.h"
#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct LookupCase {
  const char *key;
  const char *expected;
};

TEST(LanguageManager, LookupRulesOfTheFile) {
  CLanguageManager lang;
  lang.LoadText(QStringLiteral(
      "Menu.Open=Open first\r\n"
      "MENU.OPEN=Open second\r\n"
      "Spaced =with blank\r\n"
      "Formula=a=b=c\r\n"
      "Trailing=  kept  \r\n"
      "no separator here\r\n"
      "Empty=\r\n"
      "=value of empty key\n"));
  const LookupCase cases[] = {
      {"menu.open", "Open first"},          // first line wins whatever the case
      {"MENU.OPEN", "Open first"},
      {"Spaced", ""},                       // the blank before "=" belongs to the key
      {"Spaced ", "with blank"},
      {"Formula", "a=b=c"},                 // only the first "=" separates
      {"Trailing", "  kept  "},             // the value is kept exactly
      {"no separator here", ""},            // lines without "=" are never found
      {"Empty", ""},
      {"Missing.Key", ""},
  };
  for (const LookupCase &c : cases)
    EXPECT_EQ(lang.Get(QString::fromUtf8(c.key)), QString::fromUtf8(c.expected)) << c.key;
  EXPECT_TRUE(lang.Contains(QStringLiteral("empty")));
  EXPECT_FALSE(lang.Contains(QStringLiteral("no separator here")));
}

TEST(LanguageManager, DecodesByteOrderMarksAndCodePage) {
  const QString dir = qxtest::freshDir(QStringLiteral("langs"));
  // UTF-16 LE with BOM, Windows-1251 without BOM, UTF-8 without BOM.
  QByteArray utf16("\xFF\xFE", 2);
  const QString text = QStringLiteral("Title=Привет\r\n");
  utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
  qxtest::writeFile(dir + QStringLiteral("/u16.txt"), utf16);
  qxtest::writeFile(dir + QStringLiteral("/cp.txt"), QByteArray("Title=\xCF\xF0\xE8\xE2\xE5\xF2\r\n"));
  qxtest::writeFile(dir + QStringLiteral("/u8.txt"), QStringLiteral("Title=Привет\n").toUtf8());
  for (const char *file : {"u16.txt", "cp.txt", "u8.txt"}) {
    CLanguageManager lang;
    lang.LoadFile(dir + QLatin1Char('/') + QLatin1String(file));
    EXPECT_EQ(lang.Get(QStringLiteral("title")), QStringLiteral("Привет")) << file;
  }
}

TEST(LanguageManager, MissingFileRaisesAndLeavesTableEmpty) {
  CLanguageManager lang;
  lang.LoadText(QStringLiteral("A=1"));
  EXPECT_THROW(lang.LoadFile(qxtest::freshDir() + QStringLiteral("/none.txt")), CLanguageManager::LoadError);
  EXPECT_EQ(lang.Get(QStringLiteral("A")), QString());
}

// A language file that is a FIFO never ended the read; a huge one was read whole. Both are
// refused before a byte is read; a link to a regular file is still followed.
TEST(LanguageManager, OnlyRegularFilesWithinTheLimitAreRead) {
  const QString dir = qxtest::freshDir();
  const QString fifo = dir + QStringLiteral("/fifo.txt");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString huge = dir + QStringLiteral("/huge.txt");
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Key=value\n");
    ASSERT_TRUE(f.resize(CLanguageManager::kMaxFileBytes + 1));  // sparse: no disk taken
  }
  const QString real = qxtest::writeFile(dir + QStringLiteral("/real.txt"), "Key=value\n");
  const QString link = dir + QStringLiteral("/link.txt");
  ASSERT_TRUE(QFile::link(real, link));
  for (const QString &refused : {fifo, huge, QStringLiteral("/dev/zero")}) {
    CLanguageManager lang;
    EXPECT_THROW(lang.LoadFile(refused), CLanguageManager::LoadError) << refused.toStdString();
    EXPECT_TRUE(lang.Lines().isEmpty());
  }
  CLanguageManager lang;
  lang.LoadFile(link);
  EXPECT_EQ(lang.Get(QStringLiteral("Key")), QStringLiteral("value"));
}

TEST(LanguageManager, FindsLanguageFileWithoutRegardToCase) {
  const QString dir = qxtest::freshDir(QStringLiteral("Langs"));
  qxtest::writeFile(dir + QStringLiteral("/english.txt"), "A=1");
  EXPECT_EQ(CLanguageManager::FindLanguageFile(QStringLiteral("English"), dir), dir + QStringLiteral("/english.txt"));
  EXPECT_EQ(CLanguageManager::FindLanguageFile(QStringLiteral("german"), dir), QString());
  EXPECT_EQ(CLanguageManager::FindLanguageFile(QString(), dir), QString());
  EXPECT_EQ(CLanguageManager::FindLanguageFile(QStringLiteral("../english"), dir), QString());
}

TEST(LanguageManager, TranslateShowsKeyInBracesWithoutCore) {
  EXPECT_EQ(Translate("Caption.PlaylistLoading"), QStringLiteral("{Caption.PlaylistLoading}"));
}

}  // namespace
