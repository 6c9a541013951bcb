/*
 * Keeps a caller's folder list and the box items drawn from it in step: Load and Add change the
 * list, then rebuild the box and its selected index. RecentFileLines turns a file's raw bytes into
 * lines that Load can take. Load fills the box from the end of the list, Add from its start.
 */
#include "openwindows/RecentFolders.h"

#include "platform/Files.h"

TRecentFolders::TRecentFolders(QStringList &paths, std::function<bool(const QString &)> isFolder)
    : paths_(paths), isFolder_(std::move(isFolder)) {}

void TRecentFolders::Load(const QStringList &fileLines) {
  paths_ = fileLines;
  Box.clear();
  BoxIndex = -1;
  // The box considers the first eleven entries only; later ones would never show.
  while (paths_.size() > kMaxEntries + 1) paths_.removeLast();
  // Going backwards keeps the lower indexes valid when removeAt drops an entry, and puts the last
  // listed folder first in the box.
  for (int i = paths_.size() - 1; i >= 0; --i) {
    const QString p = paths_.at(i);
    if (isFolder_(p)) {
      if (!Box.contains(p)) Box << p;
    } else {
      paths_.removeAt(i);
    }
  }
  if (!Box.isEmpty()) BoxIndex = 0;
  Loaded = true;
}

void TRecentFolders::Add(const QString &path) {
  if (path.isEmpty() || !isFolder_(path)) return;
  if (paths_.contains(path)) {
    const int at = IndexOf(path);
    if (at >= 0) {
      BoxIndex = at;
      return;
    }
    // Listed but not shown: the box is refilled below without listing it twice.
  } else {
    // The new path goes last, so trimming from the front cannot remove it.
    paths_ << path;
  }
  while (paths_.size() > kMaxEntries) paths_.removeFirst();
  Box.clear();
  for (const QString &p : paths_)
    if (!Box.contains(p)) Box << p;
  BoxIndex = Box.indexOf(path);
}

int TRecentFolders::IndexOf(const QString &path) const {
  if (paths_.isEmpty() || Box.isEmpty()) return -1;
  return Box.indexOf(path);
}

QStringList RecentFileLines(const QByteArray &bytes) {
  const QStringList all = qx::platform::readTextLines(bytes.left(1 << 20));
  QStringList out;
  for (const QString &line : all) {
    if (out.size() >= TRecentFolders::kMaxFileLines) break;
    // One such character, a tab included, drops the whole line, and dropped lines do not count
    // towards the limit.
    bool control = false;
    for (QChar c : line)
      if (c.unicode() < 0x20 || c == QChar(0xFFFD)) {
        control = true;
        break;
      }
    if (!control) out << line;
  }
  return out;
}
