// The settings schema: made by its generator from the built-in defaults (and current), every
// row true to the defaults, typed access by the store's rules, and the only place where the
// player's sources spell a settings key: a key the defaults lack cannot be named elsewhere.
#include "core/CommandCenter.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace S = qx::settings;

namespace {

QString defaultsPath() { return qxtest::sourceDir() + QStringLiteral("/resources/defaults/QX.xml"); }

CXMLPrefs &defaults() {
  static CXMLPrefs prefs;
  static const bool loaded = prefs.LoadFromData(qxtest::readFile(defaultsPath()));
  EXPECT_TRUE(loaded);
  return prefs;
}

// --- Generation --------------------------------------------------------------------------

TEST(SettingsSchema, CheckedInFilesAreWhatTheGeneratorWrites) {
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  ASSERT_FALSE(python.isEmpty()) << "python3 runs the settings generator";
  const QString out = qxtest::freshDir(QStringLiteral("schema"));
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(python, {qxtest::sourceDir() + QStringLiteral("/scripts/settings-gen/gen_settings.py"),
                   qxtest::sourceDir(), out});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
  for (const char *name : {"SettingsSchema.h", "SettingsSchema.cpp"}) {
    const QByteArray made = qxtest::readFile(out + QLatin1Char('/') + QLatin1String(name));
    ASSERT_FALSE(made.isEmpty()) << name;
    EXPECT_TRUE(made == qxtest::readFile(qxtest::sourceDir() + QStringLiteral("/core/") + QLatin1String(name)))
        << "core/" << name << " is out of date: run scripts/settings-gen/gen_settings.py";
  }
}

// The generator refuses an input that names a key the defaults lack, or declares absent a
// key the defaults have.
TEST(SettingsSchema, GeneratorRefusesKeysOutsideTheDefaults) {
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  ASSERT_FALSE(python.isEmpty());
  struct Case {
    const char *line, *reason;
  } cases[] = {
      {"int Zarar.NoSuchKey", "no key of the defaults"},
      {"range FrontEnd.Stiky 0 1", "no key of the defaults"},
      {"absent FrontEnd.Sticky bool 1", "is in the defaults"},
      {"refresh NoSuchElement.* Window", "no element"},
      {"refresh FrontEnd.Sticky Somewhere", "no refresh group"},
      {"family Nothing Zarar.Nope*", "matches no key"},
  };
  for (const Case &c : cases) {
    // A copy of the source tree's inputs with one bad line added.
    const QString root = qxtest::freshDir(QStringLiteral("badschema"));
    QDir().mkpath(root + QStringLiteral("/scripts/settings-gen"));
    QDir().mkpath(root + QStringLiteral("/resources/defaults"));
    QFile::copy(defaultsPath(), root + QStringLiteral("/resources/defaults/QX.xml"));
    const QByteArray input =
        qxtest::readFile(qxtest::sourceDir() + QStringLiteral("/scripts/settings-gen/schema.txt"));
    qxtest::writeFile(root + QStringLiteral("/scripts/settings-gen/schema.txt"), input + c.line + "\n");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(python, {qxtest::sourceDir() + QStringLiteral("/scripts/settings-gen/gen_settings.py"), root,
                     root + QStringLiteral("/out")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1) << c.line;
    EXPECT_TRUE(QString::fromUtf8(p.readAll()).contains(QLatin1String(c.reason))) << c.line;
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/out/SettingsSchema.h"))) << c.line;
  }
}

// --- The rows against the defaults --------------------------------------------------------

TEST(SettingsSchema, EveryRowIsTrueToTheDefaults) {
  CXMLPrefs &d = defaults();
  QSet<QString> seen;
  int absent = 0;
  for (const S::Row &row : S::AllRows()) {
    const QString key = S::KeyOf(row);
    EXPECT_FALSE(seen.contains(key.toLower())) << "twice: " << key.toStdString();
    seen.insert(key.toLower());
    // Present exactly when not declared absent, with the document's text as the default.
    EXPECT_EQ(d.KeyExists(key), !row.absent) << key.toStdString();
    if (!row.absent) EXPECT_EQ(d.GetString(key), S::DefaultText(row)) << key.toStdString();
    absent += row.absent ? 1 : 0;
    // The default reads cleanly as the row's type.
    const QString def = S::DefaultText(row);
    bool ok = true;
    switch (row.type) {
      case S::Type::Bool: ok = def == QLatin1String("0") || def == QLatin1String("1"); break;
      case S::Type::Int: CXMLPrefs::ParseInteger(def, &ok); break;
      case S::Type::Int64: CXMLPrefs::ParseInt64(def, &ok); break;
      case S::Type::Real: def.toDouble(&ok); break;
      case S::Type::Text: break;
    }
    EXPECT_TRUE(ok) << key.toStdString() << " = \"" << def.toStdString() << '"';
    // A range holds the default; choices name values.
    if (row.hasRange) {
      EXPECT_TRUE(row.type == S::Type::Int || row.type == S::Type::Int64) << key.toStdString();
      EXPECT_LE(row.lo, S::DefaultInt64(row)) << key.toStdString();
      EXPECT_GE(row.hi, S::DefaultInt64(row)) << key.toStdString();
    }
    for (const QString &choice : QString::fromLatin1(row.choices).split(QLatin1Char('|'), Qt::SkipEmptyParts))
      EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?\\d+=\\w+$")).match(choice).hasMatch()) << key.toStdString();
  }
  // The seven keys the defaults lack on purpose (read with a default, created by a write).
  EXPECT_EQ(absent, 7);
  // Every attribute of the defaults outside the list rows has its row.
  EXPECT_GT(S::kRowCount, 850);
}

TEST(SettingsSchema, FamiliesAndListsNameWhatTheDefaultsHold) {
  // Every command of the command table keeps its chord under a row of the family.
  for (int id : AllCommandIds()) EXPECT_TRUE(S::Command_Binding.contains(id)) << id;
  EXPECT_EQ(S::Command_Binding.at(202).key(), QStringLiteral("Command.c202"));
  EXPECT_EQ(S::Command_Binding.at(50).key(), QStringLiteral("Command.c050"));
  EXPECT_FALSE(S::Command_Binding.at(49).bound());
  EXPECT_EQ(S::ExtHotKey_User.size(), 10);
  EXPECT_EQ(S::ExtHotKey_KodNumPad_Key.at(0).key(), QStringLiteral("ExtHotKey.KodNumPad.Key0"));
  EXPECT_FALSE(S::ExtHotKey_KodNumPad_Key.contains(10));
  EXPECT_EQ(S::AudioSw_Eq_Band.size(), 10);
  // Named members match without regard to letter case.
  EXPECT_EQ(S::Codecs_Choice.find(QStringLiteral("splitters.mpeg")).key(),
            QStringLiteral("Codecs.Splitters.MPEG.SelectedIndex"));
  EXPECT_EQ(S::ElementOf(*S::Codecs_Choice.find(QStringLiteral("DVD.Navigator")).row()),
            QStringLiteral("Codecs.DVD.Navigator"));
  EXPECT_FALSE(S::Codecs_VideoFlag.find(QStringLiteral("SelectedIndex")).bound());
  EXPECT_EQ(S::ExtHotKey_Step1.find(QStringLiteral("Jump")).def(), 10000);
  // Each list exists with at least one row of its item element in the defaults.
  for (const S::Element &list : {S::FileTypes_List, S::Subtitles_Folder_List, S::Sound_ExternalFolders_List,
                                 S::Sound_DefaultAudioLang_List}) {
    const int rows = defaults().WithDocument([&](pugi::xml_node root) {
      int n = 0;
      for (pugi::xml_node c : S::FindList(root, list).children()) n += S::IsListItem(c, list) ? 1 : 0;
      return n;
    });
    EXPECT_GT(rows, 0) << list.path;
  }
  for (const S::Element &list : {S::Codecs_Blocked_List, S::Codecs_Custom_List})
    EXPECT_TRUE(defaults().WithDocument([&](pugi::xml_node root) { return bool(S::FindList(root, list)); }))
        << list.path;
}

// --- Typed access --------------------------------------------------------------------------

TEST(SettingsSchema, TypedAccessFollowsTheStoresRules) {
  CXMLPrefs p;
  ASSERT_TRUE(p.LoadFromData("<APP><FrontEnd Sticky=\"0\" DeltaScroll=\" \" Skin=\"x\"/>"
                             "<Sound Volume=\"$1F\"/><Video><Renderer><Sync CycleDelta=\"0.5\"/></Renderer></Video>"
                             "</APP>"));
  // Present keys read by the store's rules.
  EXPECT_FALSE(S::FrontEnd_Sticky.get(p));
  EXPECT_EQ(S::Sound_Volume.get(p), 31);
  EXPECT_DOUBLE_EQ(S::Video_Renderer_Sync_CycleDelta.get(p), 0.5);
  EXPECT_EQ(S::FrontEnd_Skin.get(&p), QStringLiteral("x"));
  // Missing keys read as nothing; orDefault reads the schema's default for missing or blank
  // numbers, but keeps a present text.
  EXPECT_FALSE(S::FrontEnd_HideLogo.get(p));
  EXPECT_TRUE(S::FrontEnd_HideLogo.orDefault(p));
  EXPECT_EQ(S::FrontEnd_DeltaScroll.get(p), 0);
  EXPECT_EQ(S::FrontEnd_DeltaScroll.orDefault(p), 4);
  EXPECT_EQ(S::Sound_Volume.orDefault(p), 31);
  EXPECT_EQ(S::FrontEnd_Skin.orDefault(p), QStringLiteral("x"));
  EXPECT_EQ(S::Playlist_Separator.orDefault(p), QStringLiteral(" - "));
  EXPECT_EQ(S::Mouse_Area_AreaLetfTop.orDefault(p), false);
  // No store: nothing, or the defaults; writing does nothing.
  const CXMLPrefs *none = nullptr;
  EXPECT_EQ(S::Sound_Volume.get(none), 0);
  EXPECT_EQ(S::Sound_Volume.orDefault(none), 50);
  S::Sound_Volume.set(static_cast<CXMLPrefs *>(nullptr), 3);
  // Writes store the store's texts and create a missing key.
  S::FrontEnd_Sticky.set(p, true);
  S::Sound_Volume.set(p, 70);
  S::Video_Renderer_Sync_CycleDelta.set(p, 0.25);
  S::Playlist_PlaylistDir.set(p, QStringLiteral("/music"));
  EXPECT_EQ(S::FrontEnd_Sticky.text(p), QStringLiteral("1"));
  EXPECT_EQ(S::Sound_Volume.text(p), QStringLiteral("70"));
  EXPECT_DOUBLE_EQ(S::Video_Renderer_Sync_CycleDelta.get(p), 0.25);
  EXPECT_TRUE(S::Playlist_PlaylistDir.exists(p));
  EXPECT_EQ(S::Playlist_PlaylistDir.get(p), QStringLiteral("/music"));
  // An unbound setting (a family member that does not exist) reads nothing and writes nothing.
  const S::Setting<QString> unbound = S::Command_Binding.at(999);
  unbound.set(p, QStringLiteral("F1|"));
  EXPECT_EQ(unbound.get(p), QString());
  EXPECT_FALSE(p.ToXml().contains("c999"));
  // Rows are found by name without regard to letter case.
  EXPECT_EQ(S::FindRow(u"playlist.repeat"), S::Playlist_Repeat.row());
  EXPECT_EQ(S::FindRow(u"Playlist.Nope"), nullptr);
}

// --- The sources name keys only through the schema ------------------------------------------

struct Literal {
  QString text;
  int line;
};

// The string literals of C++ source text, comments skipped; `code` receives the text with its
// comments blanked (line breaks kept).
QList<Literal> literalsOf(const QString &src, QString *code = nullptr) {
  QList<Literal> out;
  QString blanked = src;
  int line = 1;
  const qsizetype n = src.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = src[i];
    if (c == u'\n') {
      ++line;
    } else if (c == u'/' && i + 1 < n && src[i + 1] == u'/') {
      for (; i < n && src[i] != u'\n'; ++i) blanked[i] = u' ';
      --i;
    } else if (c == u'/' && i + 1 < n && src[i + 1] == u'*') {
      blanked[i] = blanked[i + 1] = u' ';
      i += 2;
      for (; i + 1 < n && !(src[i] == u'*' && src[i + 1] == u'/'); ++i) {
        if (src[i] == u'\n') ++line;
        else blanked[i] = u' ';
      }
      if (i + 1 < n) blanked[i] = blanked[i + 1] = u' ';
      ++i;
    } else if (c == u'\'') {
      for (++i; i < n && src[i] != u'\''; ++i)
        if (src[i] == u'\\') ++i;
    } else if (c == u'"') {
      const bool raw = i > 0 && src[i - 1] == u'R';
      QString text;
      if (raw) {
        const qsizetype open = src.indexOf(u'(', i);
        const QString close = u')' + src.mid(i + 1, open - i - 1) + u'"';
        const qsizetype end = src.indexOf(close, open);
        text = src.mid(open + 1, end - open - 1);
        line += int(text.count(u'\n'));
        i = end + close.size() - 1;
      } else {
        for (++i; i < n && src[i] != u'"'; ++i) {
          if (src[i] == u'\\' && i + 1 < n) text += src[i++];
          text += src[i];
        }
      }
      out << Literal{text, line};
    }
  }
  if (code) *code = blanked;
  return out;
}

// The language keys of the built-in language file.
const QSet<QString> &languageKeys() {
  static const QSet<QString> keys = [] {
    QSet<QString> k;
    const QString text =
        QString::fromUtf8(qxtest::readFile(qxtest::sourceDir() + QStringLiteral("/resources/Langs/english.txt")));
    for (const QString &l : text.split(QLatin1Char('\n')))
      if (l.contains(QLatin1Char('='))) k.insert(l.section(QLatin1Char('='), 0, 0).trimmed().toLower());
    return k;
  }();
  return keys;
}

// The dotted element paths of the defaults ("Codecs.Blocked", "Subtitles.Folder").
const QSet<QString> &elementPaths() {
  static const QSet<QString> paths = [] {
    QSet<QString> p;
    for (const S::Row &row : S::AllRows()) {
      QString e = S::ElementOf(row);
      for (; e.contains(QLatin1Char('.')); e = e.left(e.lastIndexOf(QLatin1Char('.')))) p.insert(e.toLower());
    }
    return p;
  }();
  return paths;
}

bool anyMatches(const QRegularExpression &re, const QStringList &names) {
  for (const QString &n : names)
    if (re.match(n).hasMatch()) return true;
  return false;
}

// Why a literal spells a settings key; empty when it does not.
QString keyReason(const QString &literal) {
  static const QStringList rowKeys = [] {
    QStringList k;
    for (const S::Row &row : S::AllRows()) k << S::KeyOf(row);
    return k;
  }();
  static const QStringList langKeys = languageKeys().values();
  // Names of the model registry that happen to equal a settings key.
  static const QSet<QString> modelNames = {QStringLiteral("subtitles.show")};
  const QString lower = literal.toLower();
  if (!literal.contains(QLatin1Char('.')) || modelNames.contains(lower)) return {};
  // A language key that spells like a settings key ("OpenDialog.AlwaysFavs" labels the box of
  // the setting): reading the setting by it would still need a store call, found below.
  if (languageKeys().contains(lower)) return {};
  if (S::FindRow(literal)) return QStringLiteral("a settings key");
  if (elementPaths().contains(lower)) return QStringLiteral("a settings element");
  // A key completed at run time: "Command.c%1", "AudioSw.Eq.B%1", "Codecs." + name.
  const bool completed = literal.contains(QLatin1Char('%')) || literal.endsWith(QLatin1Char('.'));
  if (!completed) return {};
  QStringList pieces;
  for (const QString &piece : literal.split(QRegularExpression(QStringLiteral("%\\d"))))
    pieces << QRegularExpression::escape(piece);
  QString pattern = pieces.join(QStringLiteral("\\w+"));
  if (literal.endsWith(QLatin1Char('.'))) pattern += QStringLiteral("[\\w.]+");
  const QRegularExpression re(u'^' + pattern + u'$', QRegularExpression::CaseInsensitiveOption);
  if (anyMatches(re, langKeys)) return {};  // a language key built at run time
  return anyMatches(re, rowKeys) ? QStringLiteral("a settings key built at run time") : QString();
}

// The store's members that take a whole settings key (FindElement: after the root), called
// with a literal.
const QRegularExpression &literalKeyCall() {
  static const QRegularExpression re(QStringLiteral(
      "\\b(GetBool|GetInteger|GetString|GetInt64|GetFloat|KeyExists|SetBool|SetInteger|SetString|SetInt64|"
      "StoreBool|StoreString|StoreInt64|FindElement)\\s*\\(\\s*(?:[A-Za-z_][\\w.>-]*\\s*,\\s*)?"
      "(?:QStringLiteral\\(|QLatin1String\\(|"
      "QLatin1StringView\\(|QString::fromLatin1\\(|u8?)?\""));
  return re;
}

// A call of the store's key members at all (only the schema's accessors call them).
const QRegularExpression &storeCall() {
  static const QRegularExpression re(QStringLiteral(
      "(?:->|\\.)\\s*(GetBool|GetInteger|GetString|GetInt64|GetFloat|KeyExists|SetBool|SetInteger|SetString|"
      "SetInt64|StoreBool|StoreString|StoreInt64)\\s*\\("));
  return re;
}

QStringList findingsIn(const QString &path, const QString &where, bool storeCallsAllowed = false) {
  QStringList found;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return found;
  QString src;
  for (const Literal &l : literalsOf(QString::fromUtf8(f.readAll()), &src)) {
    const QString why = keyReason(l.text);
    if (!why.isEmpty()) found << QStringLiteral("%1:%2: \"%3\" is %4").arg(where).arg(l.line).arg(l.text, why);
  }
  for (auto m = literalKeyCall().globalMatch(src); m.hasNext();) {
    const auto match = m.next();
    const int line = int(src.left(match.capturedStart()).count(QLatin1Char('\n'))) + 1;
    found << QStringLiteral("%1:%2: %3() is called with a literal key").arg(where).arg(line).arg(match.captured(1));
  }
  for (auto m = storeCall().globalMatch(src); !storeCallsAllowed && m.hasNext();) {
    const auto match = m.next();
    const int line = int(src.left(match.capturedStart()).count(QLatin1Char('\n'))) + 1;
    found << QStringLiteral("%1:%2: the store's %3() is called outside the schema's accessors")
                 .arg(where)
                 .arg(line)
                 .arg(match.captured(1));
  }
  return found;
}

TEST(SettingsSchema, SourcesSpellNoSettingsKeyOutsideTheSchema) {
  // The schema's own files and the store itself; the schema's accessors call the store.
  const QSet<QString> exempt = {QStringLiteral("core/SettingsSchema.h"), QStringLiteral("core/SettingsSchema.cpp"),
                                QStringLiteral("core/XMLPrefs.h"), QStringLiteral("core/XMLPrefs.cpp")};
  const QSet<QString> callers = {QStringLiteral("core/Setting.cpp")};
  QStringList findings;
  int files = 0;
  for (const QString &rel : qxtest::productSources(qxtest::productFolders())) {
    if (exempt.contains(rel)) continue;
    ++files;
    findings << findingsIn(qxtest::sourceDir() + QLatin1Char('/') + rel, rel, callers.contains(rel));
  }
  ASSERT_GT(files, 150);  // the scan saw the sources
  EXPECT_TRUE(findings.isEmpty()) << "name these settings through core/SettingsSchema.h:\n"
                                  << findings.join(QLatin1Char('\n')).toStdString();
}

// The scan itself: each way of spelling a key is found; language keys, model names,
// comments and ordinary texts are not.
TEST(SettingsSchema, ScanFindsEverySpellingOfAKey) {
  const QString dir = qxtest::freshDir(QStringLiteral("scan"));
  const QString path = qxtest::writeFile(dir + QStringLiteral("/probe.cpp"), R"(
    p->GetBool(QStringLiteral("FrontEnd.Sticky"));         // 2: key, and a call with a literal
    cache.Int("zarar.size.minwidthpl");                    // 3: key in another letter case
    const char *k = "Command.c%1";                         // 4: built at run time
    FindElement(root, QStringLiteral("Subtitles.Folder"));  // 5: element, and a call
    prefs.GetString(key);                                  // 6: no literal
    Translate("OSD.Seek.A");                               // 7: language key
    Translate(QStringLiteral("Command.%1").arg(id));       // 8: language key built at run time
    makeState("Subtitles.Show", 0);                        // 9: model name
    // "FrontEnd.Skin" in a comment
    /* "FrontEnd.Mute" in a block comment */
    m->GetInt("model.name");                               // 12: not a key
    p->SetString("App.Nothing", x);                        // 13: call with a literal
  )");
  QStringList lines;
  for (const QString &f : findingsIn(path, QStringLiteral("probe"))) lines << f.section(QLatin1Char(':'), 1, 1);
  // Literal keys, calls with a literal, then every call of the store (lines 2, 6 and 13).
  EXPECT_EQ(lines, (QStringList{"2", "3", "4", "5", "2", "5", "13", "2", "6", "13"}))
      << lines.join(u' ').toStdString();
}

}  // namespace
