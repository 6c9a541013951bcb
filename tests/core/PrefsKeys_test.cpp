// Every settings key the player's sources read or write by its literal name must exist in the
// built-in default settings, so a fresh start never reads a made-up value or grows elements.
#include "core/XMLPrefs.h"
#include "support/TestEnv.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Keys that are deliberately not in the defaults.
const QSet<QString> &allowed() {
  static const QSet<QString> keys = {
      // Read with a default by the main window's settings cache.
      QStringLiteral("Mouse.Area.AreaLetfTop"),
      QStringLiteral("Keyboard.MMKeys"),
      // Read with a default: false / empty when absent.
      QStringLiteral("PlayList.GetNamesFromFileTags"),
      QStringLiteral("FileTypes.IconsContextName"),
      QStringLiteral("Subtitles.Poligonize"),
      // Read with a default (empty: no folder remembered yet), written after the first choice.
      QStringLiteral("FrontEnd.DVDFolder"),
      QStringLiteral("Playlist.PlaylistDir"),
  };
  return keys;
}

// Key prefixes completed at run time (codec and splitter flags by name).
bool allowedPrefix(const QString &key) { return key.startsWith(QLatin1String("Codecs."), Qt::CaseInsensitive); }

// Accessors that take a whole settings key as their first argument: the store's own and the
// small readers the subsystems wrap around it. Model calls (GetInt/SetInt) are not settings.
const char *const kReaders =
    "GetBool|GetInteger|GetString|GetInt64|GetFloat|SetBool|SetInteger|SetString|SetInt64|"
    "StoreBool|StoreString|StoreInt64|KeyExists|prefBool|prefInt|prefString|setPrefString|"
    "getBool|getInt|cachedBool|CoreBool|CoreInt|TextSetting";

struct Use {
  QString where, key;
  QStringList alternatives;  // other spellings that count as present
};

QString sourceText(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString place(const QString &path, const QString &text, qsizetype at) {
  const int line = static_cast<int>(text.left(at).count(QLatin1Char('\n'))) + 1;
  return QStringLiteral("%1:%2").arg(path.mid(qxtest::sourceDir().size() + 1)).arg(line);
}

void collect(const QString &path, QList<Use> &uses) {
  static const QString literal =
      QStringLiteral("\\(\\s*(?:QStringLiteral\\(|QLatin1String\\(|QLatin1StringView\\(|u8?)?\"([^\"\\\\]+)\"");
  static const QRegularExpression reader(QStringLiteral("\\b(?:%1)").arg(QLatin1String(kReaders)) + literal +
                                         QStringLiteral("\\s*\\)?\\s*[,)]"));
  // The main window's settings cache: B("Key", ...), I(...), T(...), C(...), R(...) and
  // {"Key", TCacheKind::...}.
  static const QRegularExpression cacheEntry(QStringLiteral("\\b[BITCR]\\(\\s*\"([^\"\\\\]+)\"\\s*,"));
  static const QRegularExpression cacheRecord(QStringLiteral("\\{\\s*\"([^\"\\\\]+)\"\\s*,\\s*TCacheKind::"));
  // The renderer records read through short lambdas; the subtitle ones add "Subtitles.".
  static const QRegularExpression record(QStringLiteral("\\b(?:i|iOr|flag|real|color)\\(\\s*\"([^\"\\\\]+)\"\\s*[,)]"));

  const QString text = sourceText(path);
  auto add = [&](const QRegularExpression &re, const QStringList &prefixes) {
    for (auto m = re.globalMatch(text); m.hasNext();) {
      const auto match = m.next();
      const QString key = match.captured(1);
      // A settings key names an element and an attribute (here or after a prefix); "%1" keys
      // are completed at run time.
      if ((prefixes.isEmpty() && !key.contains(QLatin1Char('.'))) || key.endsWith(QLatin1Char('.')) ||
          key.contains(QLatin1Char('%')))
        continue;
      Use u{place(path, text, match.capturedStart()), key, {}};
      for (const QString &p : prefixes) u.alternatives << p + key;
      uses << u;
    }
  };
  add(reader, {});
  if (path.endsWith(QLatin1String("mainwindow/MainSettingsCache.cpp"))) {
    add(cacheEntry, {});
    add(cacheRecord, {});
  }
  if (path.endsWith(QLatin1String("playback/RendererRecords.cpp"))) add(record, {QStringLiteral("Subtitles.")});
}

TEST(PrefsKeys, EveryLiteralKeyOfTheSourcesIsInTheDefaults) {
  CXMLPrefs defaults;
  ASSERT_TRUE(defaults.LoadFromData(qxtest::readFile(qxtest::sourceDir() + QStringLiteral("/resources/defaults/QX.xml"))));

  QList<Use> uses;
  for (const char *folder : {"core", "commands", "mainwindow", "playlist", "playback", "skin", "subtitles"}) {
    QDirIterator it(qxtest::sourceDir() + QLatin1Char('/') + QLatin1String(folder),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files);
    while (it.hasNext()) collect(it.next(), uses);
  }
  // The scan must see the accessors, or it proves nothing.
  ASSERT_GT(uses.size(), 300);

  QStringList missing;
  QSet<QString> allowedSeen;
  for (const Use &u : uses) {
    bool found = defaults.KeyExists(u.key);
    for (const QString &alt : u.alternatives) found = found || defaults.KeyExists(alt);
    if (found) continue;
    bool listed = false;
    for (const QString &k : QStringList{u.key} + u.alternatives) {
      if (!allowed().contains(k)) continue;
      allowedSeen.insert(k);
      listed = true;
    }
    if (listed) continue;
    if (allowedPrefix(u.key)) continue;
    missing << u.where + QStringLiteral(": ") + u.key;
  }
  EXPECT_TRUE(missing.isEmpty()) << "keys missing from resources/defaults/QX.xml:\n"
                                 << missing.join(QLatin1Char('\n')).toStdString();
  // An allowed key that the sources no longer read absent belongs off the list.
  for (const QString &key : allowed())
    EXPECT_TRUE(allowedSeen.contains(key)) << key.toStdString() << " is read nowhere (or now in the defaults)";
}

// The scan itself: each spelling of an accessor is found, and what is not a key is skipped.
TEST(PrefsKeys, ScannerRecognisesTheAccessorSpellings) {
  const QString dir = qxtest::freshDir(QStringLiteral("scan"));
  const QString path = qxtest::writeFile(dir + QStringLiteral("/probe.cpp"), R"(
    p->GetBool(QStringLiteral("A.One"));
    p->SetInteger(QLatin1String("A.Two"), 3);
    prefString("A.Three");
    m->GetInt("model.name");
    p->GetString(QStringLiteral("A.") + name);
    Translate("Popup.Text");
    p->GetBool(QStringLiteral("Eq.B%1").arg(n));
  )");
  QList<Use> uses;
  collect(path, uses);
  QStringList keys;
  for (const Use &u : uses) keys << u.key;
  EXPECT_EQ(keys, (QStringList{QStringLiteral("A.One"), QStringLiteral("A.Two"), QStringLiteral("A.Three")}));
}

}  // namespace
