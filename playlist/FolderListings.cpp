#include "playlist/FolderListings.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>

namespace qx::playlist {

FolderListings::Kind FolderListings::kindOf(const QString &path, bool needType) {
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0 || slash == path.size() - 1) return ask(path, needType);
  const QStringView name = QStringView(path).sliced(slash + 1);
  // A listing holds neither "." nor "..".
  if (name == u"." || name == u"..") return ask(path, needType);
  // Keys for lookups refer to the path's characters; only a new folder's key is copied.
  const QString dirKey = slash == 0 ? QStringLiteral("/") : QString::fromRawData(path.constData(), slash);
  auto at = folders_.find(dirKey);
  if (at == folders_.end()) at = folders_.insert(slash == 0 ? dirKey : path.left(slash), Folder());
  Folder &folder = *at;
  if (!folder.listed && ++folder.asked > kListAfter) list(at.key(), folder);
  if (!folder.listed || folder.unreadable) return ask(path, needType);
  const auto it = folder.names.constFind(QString::fromRawData(name.data(), name.size()));
  if (it == folder.names.cend()) return Kind::None;
  return *it == Kind::Ask ? ask(path, needType) : *it;
}

FolderListings::Kind FolderListings::ask(const QString &path, bool needType) {
  const QFileInfo info(path);
  if (!info.exists()) return Kind::None;
  return !needType || info.isFile() ? Kind::File : Kind::Other;
}

void FolderListings::list(const QString &dir, Folder &folder) {
  folder.listed = true;
  DIR *d = opendir(QFile::encodeName(dir).constData());
  if (!d) {
    // Gone, or searchable without being readable: the file system answers name by name.
    folder.unreadable = true;
    return;
  }
  while (const dirent *e = readdir(d)) {
    const char *n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    Kind kind = Kind::Other;
    if (e->d_type == DT_REG) kind = Kind::File;
    else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) kind = Kind::Ask;
    folder.names.insert(QFile::decodeName(n), kind);
  }
  closedir(d);
}

}  // namespace qx::playlist
