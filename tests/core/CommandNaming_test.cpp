// Commands are named, never numbered: the product sources spell no command id as a bare number
// where a command is taken, no built-in button slot as a number, and no command language key
// ("Command.101", "Hint.Command.452") as a literal; the catalogue, the model table and the slot
// enum name them. The scan is checked against a probe of every spelling it must find.
#include "core/CommandCatalogue.h"
#include "core/LanguageManager.h"
#include "core/ModelNames.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

// The source with its comments blanked (line breaks kept); literals stay.
QString codeOf(const QString &src) {
  QString out = src;
  const qsizetype n = src.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = src[i];
    const QChar next = i + 1 < n ? src[i + 1] : QChar();
    if (c == u'/' && next == u'/') {
      while (i < n && src[i] != u'\n') out[i++] = u' ';
    } else if (c == u'/' && next == u'*') {
      for (; i < n && !(src[i] == u'*' && i + 1 < n && src[i + 1] == u'/'); ++i)
        if (src[i] != u'\n') out[i] = u' ';
      if (i < n) out[i++] = u' ';
      if (i < n) out[i++] = u' ';
    } else if (c == u'R' && next == u'"') {
      // A raw string: R"delim( ... )delim".
      const qsizetype open = src.indexOf(u'(', i);
      const QString close = u')' + src.mid(i + 2, open - i - 2) + u'"';
      const qsizetype end = src.indexOf(close, open);
      i = end < 0 ? n : end + close.size();
    } else if (c == u'"' || c == u'\'') {
      for (++i; i < n && src[i] != c; ++i)
        if (src[i] == u'\\') ++i;
      ++i;
    } else {
      ++i;
    }
  }
  return out;
}

struct Rule {
  const char *what;
  QRegularExpression re;
};

const std::vector<Rule> &rules() {
  static const std::vector<Rule> r = {
      {"a command's language key written out",
       QRegularExpression(QStringLiteral("\"(Hint\\.)?Command\\.\\d"))},
      {"a command id as a number where a command is taken",
       QRegularExpression(QStringLiteral(
           "\\b(AddCommand|ExecuteCommand|ExecuteCommandNow|ExecuteNow|Execute|CenterExecute|post|PostCommand|"
           "KeyOf|IsCommandChecked|SayNotAvailableYet|CommandLangKey|CommandHintKey|FindCommandInfo)\\s*\\(\\s*"
           "(?:[A-Za-z_][\\w.>-]*\\s*,\\s*)?\\d{2,}\\b"))},
      {"command ids as numbers in a loop over commands",
       QRegularExpression(QStringLiteral("\\bfor\\s*\\(\\s*(?:const\\s+)?(?:int|auto|Cmd::Id)\\s+id\\s*(?::\\s*\\{\\s*|=\\s*)\\d{2,}"))},
      {"a built-in button slot as a number",
       QRegularExpression(QStringLiteral("\\b(SetButtonDown|ButtonDown|SetButtonEnabled|ButtonEnabled)\\s*\\(\\s*\\d"))},
  };
  return r;
}

QStringList findingsIn(const QString &path, const QString &where) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QString code = codeOf(QString::fromUtf8(f.readAll()));
  QStringList found;
  for (const Rule &rule : rules())
    for (auto it = rule.re.globalMatch(code); it.hasNext();) {
      const auto m = it.next();
      const int line = int(code.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
      found << QStringLiteral("%1:%2: %3: %4").arg(where).arg(line).arg(QLatin1String(rule.what), m.captured(0));
    }
  return found;
}

TEST(CommandNaming, SourcesNameEveryCommandSlotAndCommandKey) {
  // The catalogue spells the ids and builds the keys.
  const QSet<QString> exempt = {QStringLiteral("core/CommandCatalogue.h"), QStringLiteral("core/CommandCatalogue.cpp")};
  QStringList findings;
  int files = 0;
  for (const QString &rel : qxtest::productSources(qxtest::productFolders())) {
    if (exempt.contains(rel)) continue;
    ++files;
    findings << findingsIn(qxtest::sourceDir() + QLatin1Char('/') + rel, rel);
  }
  ASSERT_GT(files, 150);  // the scan saw the sources
  EXPECT_TRUE(findings.isEmpty()) << "name these through Cmd::, CommandLangKey/CommandHintKey or BuiltinSlot:\n"
                                  << findings.join(QLatin1Char('\n')).toStdString();
}

// The scan itself: every spelling is found; named ids, category keys, comments and other
// numbers are not.
TEST(CommandNaming, ScanFindsEverySpelling) {
  const QString dir = qxtest::freshDir(QStringLiteral("scan"));
  const QString path = qxtest::writeFile(dir + QStringLiteral("/probe.cpp"), R"(
    Translate("Command.101");                               // 2: a command key
    tr("Hint.Command.452");                                 // 3: a command hint key
    AddCommand(m, 252);                                     // 4: an id where a command is taken
    Core->ExecuteCommand(453);                              // 5
    for (int id : {401, 402}) AddCommand(m, id);            // 6: ids in a loop
    for (int id = 308; id <= 315; ++id) add(id);            // 7
    SetButtonDown(3, false);                                // 8: a slot
    host_.ButtonEnabled(11);                                // 9
    AddCommand(m, Cmd::PlayCursor);                         // named
    SetButtonDown(slotPause, false);                        // named
    Translate("Command.Category.0");                        // a category key
    // AddCommand(m, 252) and "Command.101" in a comment
    for (int t : {30, 40, 80}) out.push_back(t);            // other numbers
  )");
  QStringList lines;
  for (const QString &f : findingsIn(path, QStringLiteral("probe"))) lines << f.section(QLatin1Char(':'), 1, 1);
  lines.sort();
  EXPECT_EQ(lines, (QStringList{"2", "3", "4", "5", "6", "7", "8", "9"})) << lines.join(u' ').toStdString();
}

// The model table: unique names, posted commands that exist, and a hint key with an English
// text for every model that has one.
TEST(CommandNaming, ModelTableYieldsTheHintKeys) {
  CLanguageManager english;
  english.LoadFile(qxtest::sourceDir() + QStringLiteral("/resources/Langs/english.txt"));
  QSet<QString> names;
  for (const TModelRow &r : ModelTable()) {
    const QString name = QString::fromLatin1(r.name);
    EXPECT_FALSE(names.contains(name.toLower())) << r.name;
    names.insert(name.toLower());
    if (r.posts) EXPECT_NE(FindCommandInfo(r.command), nullptr) << r.name << " posts no command";
    if (r.hint != TModelHint::None) EXPECT_TRUE(english.Contains(ModelHintKey(name))) << r.name;
  }
  const struct {
    const char *link;
    const char *key;
  } cases[] = {
      {"App.About", "Hint.Command.452"},   {"app.about", "Hint.Command.452"},  {"App.Exit", "Command.453"},
      {"Window.Fullscreen", "Command.202"}, {"PlayList.Next", "Hint.Command.250"}, {"Window.FileInfo", "Hint.Command.051"},
      {"About.DevLink", "Command.1500"},   {"Application.OpenPlayPause", ""},   {"Player.Seeker", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(ModelHintKey(QString::fromLatin1(c.link)), QString::fromLatin1(c.key)) << c.link;
}

}  // namespace
