#pragma once
// Answers "does this path exist" and "is it a file" for many paths in a row (a list read, the
// check for vanished entries). A folder asked about often is read once with one directory
// listing, and later questions about its names are answered from that listing; the first
// questions about a folder (and every question about a symbolic link, whose target the listing
// does not show, or about a folder that cannot be listed) go to the file system, so a short
// list never pays for listing a large folder. The answers are those of the moment each folder
// was listed. Each look and listing goes through platform/UserFiles with a bounded wait: a folder
// whose look or listing does not answer in time is silent, and its names are taken as not there
// without another wait (a list of many entries on a share that stopped answering costs one wait).
// A folder that is gone answers for the folders below it too.
#include <QHash>
#include <QString>

namespace qx::playlist {

class FolderListings {
 public:
  bool Exists(const QString &path) { return kindOf(path, false) != Kind::None; }
  bool IsFile(const QString &path) { return kindOf(path, true) == Kind::File; }
  // Whether the folder of `path` did not answer a look or its listing (its names are then taken
  // as not there).
  bool Silent(const QString &path) const;

  // Questions about one folder before it is listed.
  static constexpr int kListAfter = 64;

 private:
  enum class Kind : char { None, File, Other, Ask };

  struct Folder {
    int asked = 0;
    bool listed = false;
    bool unreadable = false;  // the listing failed: every question goes to the file system
    bool silent = false;      // a look or its listing did not answer in time
    bool gone = false;        // the folder is not there: none of its names is, nor of folders below it
    bool there = false;       // a look found the folder there (not listed for it)
    QHash<QString, Kind> names;
  };

  Kind kindOf(const QString &path, bool needType);
  static Kind ask(const QString &path, bool needType, Folder *folder);
  static void list(const QString &dir, Folder &folder);
  // Whether a folder above `dir` is known to be gone.
  bool underGone(const QString &dir) const;
  // After `dir` was found gone: the folders above it are looked at up to the first one there, and
  // those gone are noted, so the names in other folders below them are answered without a look (a
  // list from another machine names thousands of folders of a disk not here).
  void noteGoneParents(QString dir);

  QHash<QString, Folder> folders_;
};

}  // namespace qx::playlist
