#include "playlist/FolderListings.h"

#include "platform/UserFiles.h"

#include <QFile>

#include <memory>

#include <cerrno>

#include <dirent.h>

namespace qx::playlist {

FolderListings::Kind FolderListings::kindOf(const QString &path, bool needType) {
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0 || slash == path.size() - 1) return ask(path, needType, nullptr);
  const QStringView name = QStringView(path).sliced(slash + 1);
  // A listing holds neither "." nor "..".
  if (name == u"." || name == u"..") return ask(path, needType, nullptr);
  // Keys for lookups refer to the path's characters; only a new folder's key is copied.
  const QString dirKey = slash == 0 ? QStringLiteral("/") : QString::fromRawData(path.constData(), slash);
  auto at = folders_.find(dirKey);
  if (at == folders_.end()) {
    Folder fresh;
    fresh.gone = underGone(dirKey);
    at = folders_.insert(slash == 0 ? dirKey : path.left(slash), fresh);
  }
  Folder &folder = *at;
  if (folder.silent || folder.gone) return Kind::None;
  if (!folder.listed && ++folder.asked > kListAfter) list(at.key(), folder);
  if (folder.gone) {
    noteGoneParents(path.left(slash));  // `folder` may move: not used after
    return Kind::None;
  }
  if (folder.silent) return Kind::None;
  if (!folder.listed || folder.unreadable) {
    const Kind kind = ask(path, needType, &folder);
    // A name that is not there has its folder listed at once: a folder that is gone then answers
    // every other name of it without a look (a list of names in folders that are gone asked each).
    if (kind == Kind::None && !folder.listed && !folder.silent) {
      list(at.key(), folder);
      if (folder.gone) noteGoneParents(path.left(slash));
    }
    return kind;
  }
  const auto it = folder.names.constFind(QString::fromRawData(name.data(), name.size()));
  if (it == folder.names.cend()) return Kind::None;
  return *it == Kind::Ask ? ask(path, needType, &folder) : *it;
}

bool FolderListings::underGone(const QString &dir) const {
  for (qsizetype slash = dir.lastIndexOf(u'/'); slash > 0; slash = dir.lastIndexOf(u'/', slash - 1)) {
    const auto at = folders_.constFind(QString::fromRawData(dir.constData(), slash));
    if (at == folders_.cend()) continue;
    if (at->gone) return true;
    if (at->there) return false;
  }
  return false;
}

void FolderListings::noteGoneParents(QString dir) {
  for (qsizetype slash = dir.lastIndexOf(u'/'); slash > 0; slash = dir.lastIndexOf(u'/')) {
    dir.truncate(slash);
    Folder &parent = folders_[dir];
    if (parent.gone || parent.there || parent.silent) return;
    const qx::platform::TUserFileLook look = qx::platform::LookAtUserFile(dir, qx::platform::kDataFileWaitMs);
    if (look.answer == qx::platform::FileAnswer::NotAnswering) {
      parent.silent = true;
      return;
    }
    if (look.exists) {
      parent.there = true;
      return;
    }
    parent.gone = true;
  }
}

bool FolderListings::Silent(const QString &path) const {
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0) return false;
  const auto at = folders_.constFind(slash == 0 ? QStringLiteral("/") : path.left(slash));
  return at != folders_.cend() && at->silent;
}

FolderListings::Kind FolderListings::ask(const QString &path, bool needType, Folder *folder) {
  const qx::platform::TUserFileLook look = qx::platform::LookAtUserFile(path, qx::platform::kDataFileWaitMs);
  if (look.answer == qx::platform::FileAnswer::NotAnswering) {
    // Its folder is taken as silent: the rest of its names are not waited for again.
    if (folder) folder->silent = true;
    return Kind::None;
  }
  if (!look.exists) return Kind::None;
  return !needType || look.isFile ? Kind::File : Kind::Other;
}

void FolderListings::list(const QString &dir, Folder &folder) {
  folder.listed = true;
  struct Listing {
    bool opened = false;
    bool gone = false;
    QHash<QString, Kind> names;
  };
  auto listing = std::make_shared<Listing>();
  const QByteArray name = QFile::encodeName(dir);
  const bool ended = qx::platform::RunUserFileJob(
      [listing, name] {
        DIR *d = opendir(name.constData());
        if (!d) {
          listing->gone = errno == ENOENT || errno == ENOTDIR;
          return;
        }
        listing->opened = true;
        while (const dirent *e = readdir(d)) {
          const char *n = e->d_name;
          if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
          Kind kind = Kind::Other;
          if (e->d_type == DT_REG) kind = Kind::File;
          else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) kind = Kind::Ask;
          listing->names.insert(QFile::decodeName(n), kind);
        }
        closedir(d);
      },
      qx::platform::kDataFileWaitMs);
  if (!ended) {
    folder.silent = true;
    return;
  }
  // Searchable without being readable: the file system answers name by name.
  if (listing->gone) folder.gone = true;
  else if (!listing->opened) folder.unreadable = true;
  else folder.names = std::move(listing->names);
}

}  // namespace qx::playlist
