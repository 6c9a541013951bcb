#pragma once
// TRecentFolders: the recent-folder list of the file-open dialog. It works on the core's list
// (TCore::RecentPaths, oldest first, kept at no more than ten entries through the dialog) and
// keeps the items of the dialog's path box. Widget-free; the dialog mirrors Box into its combo
// box. GUI thread.
#include <QStringList>

#include <functional>

class TRecentFolders {
 public:
  static constexpr int kMaxEntries = 10;
  // Lines read from a recent-folder file beyond this many are ignored (a huge file).
  static constexpr int kMaxFileLines = 1000;

  // `paths` is the core's list (not owned, outlives this); `isFolder` tells an existing folder.
  TRecentFolders(QStringList &paths, std::function<bool(const QString &)> isFolder);

  // Replaces the list by `fileLines` (the file's lines, oldest first) and fills the box: from
  // the 11th entry (or the last when fewer) back to the first, each existing folder once, the
  // entries whose folder is gone dropped from the list; entries past the 11th are dropped too,
  // since the box never shows them. Selects box item 0 when there is one.
  void Load(const QStringList &fileLines);
  // Records a visit of `path` (nothing unless it is an existing folder): a path already listed
  // and shown only gets selected; otherwise it is appended (when not listed yet), the oldest
  // entry goes when more than ten remain, and the box is refilled oldest first with `path`
  // selected.
  void Add(const QString &path);
  // The box index of `path`; -1 when the list or the box is empty or the box lacks it.
  int IndexOf(const QString &path) const;

  QStringList Box;    // items of the path box, in their order
  int BoxIndex = -1;  // selected box item, -1 none
  bool Loaded = false;

 private:
  QStringList &paths_;
  std::function<bool(const QString &)> isFolder_;
};

// The lines of a recent-folder file's bytes: at most TRecentFolders::kMaxFileLines lines, read
// from at most 1 MiB (the rest of a huge or binary file is ignored); lines with control
// characters are left out.
QStringList RecentFileLines(const QByteArray &bytes);
