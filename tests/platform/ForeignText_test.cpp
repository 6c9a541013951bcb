// Text other programs wrote: the legacy code page taken from the user's locale as Windows takes
// its own, and the decoding of such files (byte-order marks, UTF-8, else that code page) with
// their encoding kept so that they are written back byte for byte. The code pages are checked
// against glibc's iconv, an independent converter.
#include "platform/ForeignText.h"
#include "support/ScopedEnvironment.h"

#include <QProcess>
#include <gtest/gtest.h>


using namespace qx::platform;
using qxtest::ScopedEnvironment;

namespace {

// `bytes` converted by iconv from `codePage` to UTF-8; empty with `ok` false when it failed.
QString iconvDecode(const QByteArray &bytes, const char *codePage, bool *ok) {
  QProcess iconv;
  iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QString::fromLatin1(codePage), QStringLiteral("-t"), QStringLiteral("UTF-8")});
  *ok = iconv.waitForStarted();
  if (!*ok) return QString();
  iconv.write(bytes);
  iconv.closeWriteChannel();
  *ok = iconv.waitForFinished() && iconv.exitCode() == 0;
  return QString::fromUtf8(iconv.readAllStandardOutput());
}

}  // namespace

TEST(LegacyCodePage, ChosenFromTheLanguageAsWindowsDoes) {
  const struct Case {
    const char *locale;
    const char *codePage;
  } cases[] = {
      {"ru_RU.UTF-8", "windows-1251"},   {"uk_UA.UTF-8", "windows-1251"},   {"be_BY", "windows-1251"},
      {"bg_BG.UTF-8", "windows-1251"},   {"sr_RS", "windows-1251"},         {"sr_RS@latin", "windows-1250"},
      {"mk_MK.UTF-8", "windows-1251"},   {"kk_KZ", "windows-1251"},         {"cs_CZ.UTF-8", "windows-1250"},
      {"pl_PL.ISO-8859-2", "windows-1250"}, {"sk_SK", "windows-1250"},      {"sl_SI", "windows-1250"},
      {"hu_HU.UTF-8", "windows-1250"},   {"hr_HR", "windows-1250"},         {"ro_RO", "windows-1250"},
      {"bs_BA", "windows-1250"},         {"sq_AL.UTF-8", "windows-1250"},   {"el_GR.UTF-8", "windows-1253"},
      {"tr_TR.UTF-8", "windows-1254"},   {"az_AZ", "windows-1254"},         {"uz_UZ@cyrillic", "windows-1251"},
      {"he_IL.UTF-8", "windows-1255"},   {"ar_EG.UTF-8", "windows-1256"},   {"fa_IR", "windows-1256"},
      {"ur_PK", "windows-1256"},         {"et_EE.UTF-8", "windows-1257"},   {"lv_LV", "windows-1257"},
      {"lt_LT", "windows-1257"},         {"vi_VN", "windows-1258"},         {"th_TH.UTF-8", "windows-874"},
      {"zh_CN.UTF-8", "GB18030"},        {"zh_SG", "GB18030"},              {"zh", "GB18030"},
      {"zh_TW.UTF-8", "Big5"},           {"zh_HK.Big5-HKSCS", "Big5"},      {"ja_JP.UTF-8", "Shift_JIS"},
      {"ko_KR.EUC-KR", "windows-949"},   {"fr_FR.UTF-8", "windows-1252"},   {"de_DE@euro", "windows-1252"},
      {"en_US.UTF-8", "windows-1252"},   {"pt_BR", "windows-1252"},         {"ka_GE", "windows-1252"},
      {"C", "windows-1252"},             {"C.UTF-8", "windows-1252"},       {"POSIX", "windows-1252"},
      {"", "windows-1252"},              {"RU_ru.utf8", "windows-1251"},    {"sr-Latn-RS", "windows-1250"},
  };
  for (const Case &c : cases) EXPECT_EQ(legacyCodePageOf(QString::fromLatin1(c.locale)), QByteArray(c.codePage)) << c.locale;
}

TEST(LegacyCodePage, LocaleFromLcAllThenLcCtypeThenLang) {
  const struct Case {
    const char *lcAll, *lcCtype, *lang;
    const char *locale;
  } cases[] = {
      {"ru_RU.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", "ru_RU.UTF-8"},
      {nullptr, "fr_FR.UTF-8", "ru_RU.UTF-8", "fr_FR.UTF-8"},
      {"", "", "el_GR.UTF-8", "el_GR.UTF-8"},  // empty ones do not count
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Case &c : cases) {
    ScopedEnvironment env({{"LC_ALL", c.lcAll}, {"LC_CTYPE", c.lcCtype}, {"LANG", c.lang}});
    EXPECT_EQ(localeFromEnvironment(), QString::fromLatin1(c.locale)) << c.locale;
    EXPECT_EQ(userLegacyCodePage(), legacyCodePageOf(QString::fromLatin1(c.locale)));
  }
}

// Each kind of file decodes to its text, is said to be in the encoding it is in, matches what
// iconv makes of it, and is written back byte for byte.
TEST(ForeignText, DecodedByMarkUtf8OrCodePageAndWrittenBackTheSame) {
  using K = TextEncoding::Kind;
  const struct Case {
    const char *what;
    QByteArray bytes;
    const char *codePage;  // the user's
    QString text;
    TextEncoding encoding;
    const char *iconvName;  // null: not an 8-bit code page
  } cases[] = {
      {"French in Windows-1252", "1\r\n\xC9V\xC9NEMENTS \x80 \x93ok\x94\r\n", "windows-1252",
       QString::fromUtf8("1\r\nÉVÉNEMENTS € “ok”\r\n"), {K::CodePage, false, "windows-1252"}, "CP1252"},
      {"Russian in Windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xB8 \xB9", "windows-1251", QString::fromUtf8("Привет, ё №"),
       {K::CodePage, false, "windows-1251"}, "CP1251"},
      {"Czech in Windows-1250", "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD", "windows-1250", QString::fromUtf8("Příliš žluťoučký"),
       {K::CodePage, false, "windows-1250"}, "CP1250"},
      {"Greek in Windows-1253", "\xC3\xE5\xE9\xDC", "windows-1253", QString::fromUtf8("Γειά"), {K::CodePage, false, "windows-1253"},
       "CP1253"},
      {"Chinese in GB18030", "\xD6\xD0\xCE\xC4\xD7\xD6\xC4\xBB", "GB18030", QString::fromUtf8("中文字幕"),
       {K::CodePage, false, "GB18030"}, "GB18030"},
      {"Chinese in Big5", "\xA4\xA4\xA4\xE5\xA6\x72\xB9\xF5", "Big5", QString::fromUtf8("中文字幕"), {K::CodePage, false, "Big5"},
       "BIG5"},
      {"Japanese in Shift_JIS", "\x93\xFA\x96\x7B\x8C\xEA", "Shift_JIS", QString::fromUtf8("日本語"), {K::CodePage, false, "Shift_JIS"},
       "SHIFT_JIS"},
      {"Korean in CP949", "\xC7\xD1\xB1\xB9\xBE\xEE", "windows-949", QString::fromUtf8("한국어"), {K::CodePage, false, "windows-949"},
       "CP949"},
      {"UTF-8 whatever the code page", QString::fromUtf8("ÉVÉNEMENTS Привет").toUtf8(), "windows-1251",
       QString::fromUtf8("ÉVÉNEMENTS Привет"), {K::Utf8, false, {}}, nullptr},
      {"ASCII", "00:00:01,000 --> 00:00:02,000\r\n", "GB18030", QStringLiteral("00:00:01,000 --> 00:00:02,000\r\n"),
       {K::Utf8, false, {}}, nullptr},
      {"UTF-8 with its mark", "\xEF\xBB\xBF\xC3\x89t\xC3\xA9", "windows-1252", QString::fromUtf8("Été"), {K::Utf8, true, {}}, nullptr},
      {"UTF-16 LE with its mark", QByteArray("\xFF\xFE\xC9\x00t\x00\xE9\x00", 8), "windows-1252", QString::fromUtf8("Été"),
       {K::Utf16LE, true, {}}, nullptr},
      {"UTF-16 BE with its mark", QByteArray("\xFE\xFF\x00\xC9\x00t\x00\xE9", 8), "windows-1251", QString::fromUtf8("Été"),
       {K::Utf16BE, true, {}}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TextEncoding found;
    const QString text = decodeForeignText(c.bytes, c.codePage, &found);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(found, c.encoding);
    EXPECT_EQ(encodeForeignText(text, found), c.bytes);
    if (c.iconvName) {
      bool ok = false;
      const QString byIconv = iconvDecode(c.bytes, c.iconvName, &ok);
      ASSERT_TRUE(ok) << "iconv cannot read " << c.iconvName;
      EXPECT_EQ(text, byIconv);
    }
  }
}

// Every byte of the single-byte code pages reads back as itself, and text the code page lacks is
// written as '?', one per character.
TEST(ForeignText, SingleByteCodePagesKeepEveryAssignedByte) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(char(b));
  for (const char *codePage : {"windows-1250", "windows-1251", "windows-1252", "windows-1254", "windows-1256",
                               "windows-1258", "windows-874"})
    EXPECT_EQ(encodeCodePage(decodeCodePage(all, codePage), codePage), all) << codePage;
  EXPECT_EQ(encodeCodePage(QString::fromUtf8("Été, Ёж 日 😀!"), "windows-1252"), QByteArray("\xC9t\xE9, ?? ? ?!"));
  EXPECT_EQ(encodeCodePage(QString::fromUtf8("Ёж €"), "windows-1251"), QByteArray("\xA8\xE6 \x88"));
}

// The user's code page decides for 8-bit text: the same bytes are French for a French user and
// Russian for a Russian one.
TEST(ForeignText, EightBitTextFollowsTheUsersLanguage) {
  const QByteArray bytes = "\xC9V\xC9NEMENTS";
  {
    ScopedEnvironment env(qxtest::userLanguage("fr_FR.UTF-8"));
    EXPECT_EQ(decodeForeignText(bytes), QString::fromUtf8("ÉVÉNEMENTS"));
  }
  {
    ScopedEnvironment env({{"LC_ALL", "ru_RU.UTF-8"}, {"LC_CTYPE", nullptr}, {"LANG", "fr_FR.UTF-8"}});
    EXPECT_EQ(decodeForeignText(bytes), QString::fromUtf8("ЙVЙNEMENTS"));
  }
}
