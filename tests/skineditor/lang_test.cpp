// The editor's language table: lookup rules, and every key the editor's code names is in its
// English file.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "TestEnv.h"
#include "skineditor/Lng.h"
#include "skineditor/SkinModel.h"
#include "SkinFixture.h"

using namespace qx::skineditor;

// One small text covers the parsing rules together. Lines may end in CR LF, a lone CR or a lone
// LF, and only the first equals sign splits key from value, so "File=Datei" survives whole. X and
// x are the same key, and the earlier value, 1, wins. A line without an equals sign yields empty
// text.
TEST(EditorLanguage, LookupIgnoresCaseAndTakesTheFirstLine) {
  TLng lng;
  lng.loadText(QStringLiteral(";Common\r\ncommon.ok=OK\rMain.Menu.File=File=Datei\nX=1\nx=2\nNoEquals\n"));
  EXPECT_EQ(lng.get(QStringLiteral("Common.Ok")), QStringLiteral("OK"));
  EXPECT_EQ(lng.get(QStringLiteral("Main.Menu.File")), QStringLiteral("File=Datei"));
  EXPECT_EQ(lng.get(QStringLiteral("X")), QStringLiteral("1"));
  EXPECT_EQ(lng.get(QStringLiteral("NoEquals")), QString());
  EXPECT_EQ(lng.get(QStringLiteral(";Common")), QString());
}

TEST(EditorLanguage, MissingEnglishFileFallsBackToTheBuiltInCopy) {
  struct Case {
    const char *what;
    QString name;
    bool loaded;
  };
  const Case cases[] = {
      {"English", QStringLiteral("English"), true},
      {"English in other letter case", QStringLiteral("english"), true},
      {"Russian (the empty name)", QString(), false},
      {"another language", QStringLiteral("German"), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty directory, so a successful load can only come from the
    // built-in copy.
    TLng lng(qxtest::freshDir(QStringLiteral("langs")));
    QString shown;
    // The callback receives the message that Load wants to show the user. It must stay silent on
    // success, and on failure the table must also remain empty.
    EXPECT_EQ(lng.Load(c.name, [&](const QString &t) { shown = t; }), c.loaded);
    EXPECT_EQ(lng.isEmpty(), !c.loaded);
    if (c.loaded) {
      EXPECT_TRUE(shown.isEmpty());
      EXPECT_EQ(lng.get(QStringLiteral("Main.Menu.File")), QStringLiteral("&File"));
      EXPECT_EQ(lng.get(QStringLiteral("Error.SkippedElements")),
                skinfixture::englishLng().get(QStringLiteral("Error.SkippedElements")));
    } else {
      EXPECT_EQ(shown, QStringLiteral("No language files found!"));
    }
  }
}

TEST(EditorLanguage, EnglishFileHasEveryKeyTheCodeUses) {
  const QString src = qxtest::sourceDir() + QStringLiteral("/skineditor");
  TLng lng(src + QStringLiteral("/Langs"));
  ASSERT_TRUE(lng.Load(QStringLiteral("English")));
  // Command names are dotted like language keys and would match the pattern below, so they are
  // gathered first and left out of the search.
  QSet<QString> notKeys;
  for (const auto &c : commandTable()) notKeys.insert(QString::fromLatin1(c.Name));
  // Matches only a whole quoted literal with a known prefix, and group 1 is the key without its
  // quotes. A literal containing a space or a %1 placeholder does not match, so keys assembled at
  // run time need their own check.
  static const QRegularExpression key(QStringLiteral(
      "\"((?:Common|Settings|Main|Error|SkinInfo|BH|Prop[A-Za-z]*|FormPropMain|Forms|Colors|About|"
      "QxSkin)\\.[A-Za-z0-9_.]+)\""));
  QStringList missing;
  int found = 0;
  QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    for (auto m = key.globalMatch(text); m.hasNext();) {
      const QString k = m.next().captured(1);
      // File names such as "Main.xml" have the same shape as a key and are passed over.
      if (notKeys.contains(k) || k.endsWith(QLatin1String(".txt")) || k.endsWith(QLatin1String(".xml")))
        continue;
      ++found;
      // Failures are collected with the name of the source file, so one run reports all of them.
      if (lng.get(k).isEmpty()) missing << k + QStringLiteral(" (") + QFileInfo(f).fileName() + QLatin1Char(')');
    }
  }
  // Guards against an empty pass: if the path or the pattern stopped matching, nothing would be
  // missing either. The count is of occurrences, so a key used twice counts twice.
  EXPECT_GT(found, 40);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
  // Command captions are looked up by number, from Command.0 to Command.(kCommandCount - 1), so
  // the search through the sources cannot find them.
  for (int i = 0; i < kCommandCount; ++i)
    EXPECT_FALSE(lng.get(QStringLiteral("Command.%1").arg(i)).isEmpty()) << i;
}

TEST(EditorLanguage, PartialFileShowsEnglishForTheKeysItLacks) {
  const QString dir = qxtest::freshDir(QStringLiteral("langs"));
  // One key has text, one is present but empty, and the rest are absent. Only absent keys fall
  // back to English; an empty value is kept as given.
  qxtest::writeFile(dir + QStringLiteral("/German.txt"), "Main.Menu.File=Datei\nCommon.Ok=\n");
  TLng lng(dir);
  ASSERT_TRUE(lng.Load(QStringLiteral("German")));
  // Expected texts are read from the English table, so rewording them does not break this test.
  const TLng english = skinfixture::englishLng();
  const struct {
    const char *key;
    QString expected;
  } cases[] = {
      {"Main.Menu.File", QStringLiteral("Datei")},                 // the file's own text
      {"Common.Ok", QString()},                                    // given empty on purpose
      {"Main.Menu.SaveAs", english.get(QStringLiteral("Main.Menu.SaveAs"))},  // lacking
      {"Error.BadQXS", english.get(QStringLiteral("Error.BadQXS"))},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(lng.get(QLatin1String(c.key)), c.expected);
  }
  // Without this check, the comparison above would also pass if both tables returned empty text.
  EXPECT_FALSE(lng.get(QStringLiteral("Main.Menu.SaveAs")).isEmpty());
}
