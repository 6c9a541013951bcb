/*
 * Fills the language table from a file and answers key lookups from it. Load turns a name into a
 * path, LoadFile reads and decodes the bytes, and LoadText splits them into lines and builds the
 * index that Get and Contains search. The free functions at the end look up texts through the
 * core's table and build messages from them.
 */
#include "core/LanguageManager.h"

#include "core/Core.h"
#include "core/SystemHelper.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString foldKey(const QString &key) { return key.toCaseFolded(); }

}  // namespace

QString CLanguageManager::LanguageDir() {
  return qx::platform::programDir() + QStringLiteral("/Langs");
}

QString CLanguageManager::FindLanguageFile(const QString &name, const QString &langDir) {
  const QString dir = langDir.isEmpty() ? LanguageDir() : langDir;
  if (name.isEmpty() || name.contains(QLatin1Char('/'))) return QString();
  const QString exact = dir + QLatin1Char('/') + name + QStringLiteral(".txt");
  // The exact spelling is tried first; the search without regard to case runs only when that
  // fails.
  if (QFileInfo(exact).isFile()) return exact;
  const QString found = qx::platform::findFileNoCase(dir, name + QStringLiteral(".txt"));
  return (!found.isEmpty() && QFileInfo(found).isFile()) ? found : QString();
}

void CLanguageManager::Load(const QString &name) {
  const QString lang = name.isEmpty() ? QStringLiteral("Russian") : name;
  // The table is emptied and the name set before the search, so after a throw Language() already
  // gives the requested name.
  lines_.clear();
  index_.clear();
  language_ = lang;
  const QString path = FindLanguageFile(lang);
  if (path.isEmpty())
    throw LoadError("language file not found: " + lang.toStdString());
  LoadFile(path);
}

void CLanguageManager::LoadFile(const QString &path) {
  lines_.clear();
  index_.clear();
  // A link is followed to a regular file; a FIFO, device or /proc file would never end, and no
  // language file comes near the limit.
  QByteArray bytes;
  QString why;
  if (!qx::platform::readRegularFile(path, kMaxFileBytes, &bytes, &why))
    throw LoadError("language file " + path.toStdString() + " " + why.toStdString());
  LoadText(qx::platform::decodeText(bytes));
}

void CLanguageManager::LoadText(const QString &text) {
  lines_.clear();
  index_.clear();
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines_ = t.split(QLatin1Char('\n'));
  // A final line break leaves one empty piece: "a=1\n" splits into "a=1" and "", and the second is
  // dropped.
  if (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();
  for (const QString &line : lines_) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString key = foldKey(line.left(eq));
    // "A=1" followed by "a=2" indexes only "1", while lines_ keeps both; "x=a=b" gives the value
    // "a=b".
    if (!index_.contains(key)) index_.insert(key, line.mid(eq + 1));
  }
}

QString CLanguageManager::Get(const QString &key) const {
  return index_.value(foldKey(key));
}

bool CLanguageManager::Contains(const QString &key) const {
  return index_.contains(foldKey(key));
}

QString Translate(const QString &key) {
  if (!Core || !Core->LangMgr) return QLatin1Char('{') + key + QLatin1Char('}');
  return Core->LangMgr->Get(key);
}

QString Translate(const char *key) { return Translate(QString::fromUtf8(key)); }

QString CantOpenText(const QString &what) { return Translate("Error.CantOpen") + QStringLiteral(": ") + what; }

QString CantOpenFileText(const QString &path) {
  const QString name = QFileInfo(path).fileName();
  if (qx::platform::nameLostInDecoding(path))
    return QLatin1Char('"') + name + QStringLiteral("\" ") + Translate("Core.Alert.BadName");
  return CantOpenText(TSystemHelper::MessageName(path));
}

QString CantSaveText(const QString &what) { return Translate("Error.CantSave") + QStringLiteral(": ") + what; }
