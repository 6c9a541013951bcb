#include "core/PortableSwitch.h"

#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace S = qx::settings;

namespace qx::core {

namespace {

QString withSlash(const QString &dir) { return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'); }

// The user's own write bit counts as well: the administrator could write a read-only folder,
// yet it was made read-only to stay as it is.
bool folderTakesFiles(const QString &dir) {
  if (!QDir().mkpath(dir)) return false;
  const QFileInfo info(dir);
  if (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner)) return false;
  QFile probe(withSlash(dir) + QStringLiteral("QX.temp"));
  if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  probe.close();
  probe.remove();
  return true;
}

// Renames an existing file aside so that nothing is written over it; true when `path` is free.
bool makeRoom(const QString &path, QStringList *moved) {
  if (!QFileInfo::exists(path)) return true;
  QString aside = path + QStringLiteral(".old");
  for (int n = 2; QFileInfo::exists(aside); ++n) aside = path + QStringLiteral(".old") + QString::number(n);
  if (!QFile::rename(path, aside)) return false;
  if (moved) *moved << QFileInfo(path).fileName() + QStringLiteral(" -> ") + QFileInfo(aside).fileName();
  return true;
}

bool moveFile(const QString &from, const QString &to) {
  if (QFile::rename(from, to)) return true;
  // Another file system: copy, then remove the original only when the copy is whole.
  if (!QFile::copy(from, to)) return false;
  if (QFileInfo(from).size() != QFileInfo(to).size()) {
    QFile::remove(to);
    return false;
  }
  QFile::remove(from);
  return true;
}

}  // namespace

QStringList PortableUserFiles() {
  return {QStringLiteral("QX.favorites"), QStringLiteral("QX.qxp"), QStringLiteral("QX.qxp.bak"),
          QStringLiteral("QX.log"), QStringLiteral("LP.txt"), QStringLiteral("mc.xml"),
          QStringLiteral("MH.txt"), QStringLiteral("ms.xml"), QStringLiteral("History.ini"),
          QStringLiteral("Favorite.ini"), QStringLiteral("QX_video.log")};
}

bool SwitchPortable(CXMLPrefs *prefs, const PortableMove &move, QString *error, QStringList *moved) {
  const QString from = withSlash(QDir::cleanPath(move.from)), to = withSlash(QDir::cleanPath(move.to));
  const QString marker = withSlash(move.programDir) + QStringLiteral("QX.portable");
  if (from != to) {
    if (!folderTakesFiles(to)) {
      if (error) *error = to + QStringLiteral(": the folder is read-only");
      return false;
    }
    // The settings first: when they cannot be written there, nothing else moves.
    const bool before = S::App_Portable.get(prefs);
    S::App_Portable.set(prefs, move.portable);
    QString why;
    if (!makeRoom(to + QStringLiteral("QX.xml"), moved) || !prefs->Save(to + QStringLiteral("QX.xml"), &why)) {
      S::App_Portable.set(prefs, before);
      if (error) *error = to + QStringLiteral("QX.xml: ") + (why.isEmpty() ? QStringLiteral("cannot be written") : why);
      return false;
    }
    const QString old = prefs->FileName();
    // Read back from there: the store is then bound to the new file.
    if (!prefs->LoadPrefsFromFile(to + QStringLiteral("QX.xml"), prefs->RootName(), &why)) {
      if (error) *error = to + QStringLiteral("QX.xml: ") + why;
      return false;
    }
    if (!old.isEmpty() && QFileInfo(old) != QFileInfo(to + QStringLiteral("QX.xml"))) QFile::remove(old);
    if (moved) *moved << QStringLiteral("QX.xml");
    for (const QString &name : PortableUserFiles()) {
      if (!QFileInfo::exists(from + name)) continue;
      if (makeRoom(to + name, moved) && moveFile(from + name, to + name) && moved) *moved << name;
    }
  } else if (S::App_Portable.get(prefs) != move.portable) {
    S::App_Portable.set(prefs, move.portable);
  }
  if (move.portable) {
    QFile f(marker);
    if (!f.exists() && f.open(QIODevice::WriteOnly)) f.close();
  } else {
    QFile::remove(marker);
  }
  return true;
}

}  // namespace qx::core
