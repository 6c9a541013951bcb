#pragma once
// The favourites of the file-open dialog and their file "QX.favorites" in the data folder: one
// favourite a line, "display name|folder", every line ended by CR LF, UTF-8 without a byte-order
// mark. The display name is the folder's last component (empty for the root). "|" is legal in
// names, so a line splits where its absolute folder begins (the first "|/"), else at its last
// "|"; a line without one is all title and no folder. Widget-free.
#include "platform/UserFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qx::openwindows {

// Files larger than this are not read (and so never rewritten): the list starts empty.
constexpr qint64 kMaxFavoritesFile = 1 << 20;

struct FavoritesRead {
  QStringList items;   // the lines, unchanged
  bool usable = true;  // false: the file is binary or too large and must not be overwritten
  bool answered = true;  // false: the read did not end in time (not usable either)
};

// The items of a favourites file's bytes; CR, LF and CR LF all end a line; empty lines are
// left out. Bytes with a NUL make the file unusable.
FavoritesRead ParseFavorites(const QByteArray &bytes);
QByteArray FormatFavorites(const QStringList &items);
// Reads the file at `path`, creating an empty one when it is missing, on a media-read thread
// (platform/UserFiles.h), waiting for it at most `waitMs`; a read that does not end in time is
// neither answered nor usable.
FavoritesRead LoadFavorites(const QString &path, int waitMs = qx::platform::kUserFileWaitMs);
// Writes the items (atomically) on a media-read thread, waiting at most `waitMs`; false with the
// reason on failure or when the write did not end in time (a write begun goes on, unwaited, one
// still queued is dropped; `finished` tells that case).
bool SaveFavorites(const QString &path, const QStringList &items, QString *error = nullptr, bool *finished = nullptr,
                   int waitMs = qx::platform::kUserFileWaitMs);

// Field 1 (title) and field 2 (folder) of an item.
QString FavoriteTitle(const QString &item);
QString FavoriteFolder(const QString &item);
// The item for a folder; empty when the folder cannot be kept in a line (a line break in it).
QString FavoriteItem(const QString &folder);

}  // namespace qx::openwindows
