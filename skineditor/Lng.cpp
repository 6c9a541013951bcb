/*
 * Loads a key=value language file into a table with lower-cased keys and looks texts up in it.
 * Load clears the table, reads the chosen file and then the built-in English one. Since loadText
 * doesn't overwrite a key, the second file only fills gaps, and swapping the two would turn the
 * texts English.
 */
#include "skineditor/Lng.h"

#include <QFile>
#include <QRegularExpression>

#include "platform/Files.h"
#include "platform/Paths.h"

// Q_INIT_RESOURCE has to be used outside a namespace, so this wrapper stands at global scope.
static void initEditorLangs() { Q_INIT_RESOURCE(editorlangs); }

namespace qx::skineditor {

namespace {
const QString kBuiltInEnglish = QStringLiteral(":/skineditor/Langs/english.txt");
}  // namespace

TLng::TLng(QString langsDir)
    : m_dir(langsDir.isEmpty() ? platform::programDir() + QStringLiteral("/Langs") : langsDir) {}

QString TLng::fileOf(const QString &name) const {
  return platform::findFileNoCase(m_dir, name + QStringLiteral(".txt"));
}

bool TLng::hasFile(const QString &name) const { return !fileOf(name).isEmpty(); }

bool TLng::Load(const QString &name, const std::function<void(const QString &)> &notify) {
  m_values.clear();
  m_langName = name.isEmpty() ? QStringLiteral("Russian") : name;
  QString path = fileOf(m_langName);
  if (path.isEmpty() && m_langName.compare(QLatin1String("English"), Qt::CaseInsensitive) == 0) {
    initEditorLangs();
    path = kBuiltInEnglish;
  }
  QFile f(path);
  if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
    if (notify) notify(QStringLiteral("No language files found!"));
    return false;
  }
  loadText(platform::decodeText(f.readAll()));
  // A file that lacks keys (an older or partial translation) shows the English text for them.
  if (path != kBuiltInEnglish) {
    initEditorLangs();
    QFile english(kBuiltInEnglish);
    if (english.open(QIODevice::ReadOnly)) loadText(platform::decodeText(english.readAll()));
  }
  return true;
}

void TLng::loadText(const QString &text) {
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  for (const QString &line : text.split(lineEnd)) {
    // Only the first '=' splits: "A=b=c" gives key "a" and value "b=c". Nothing is trimmed, and a
    // line without '=' is skipped.
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString key = line.left(eq).toLower();
    // A key with an empty value counts as present, so the English text doesn't replace it.
    if (!m_values.contains(key)) m_values.insert(key, line.mid(eq + 1));
  }
}

QString TLng::get(const QString &key) const { return m_values.value(key.toLower()); }

}  // namespace qx::skineditor
