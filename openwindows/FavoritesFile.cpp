#include "openwindows/FavoritesFile.h"

#include "platform/Files.h"
#include "platform/UserFiles.h"

#include <QDir>
#include <QFileInfo>

namespace qx::openwindows {

FavoritesRead ParseFavorites(const QByteArray &bytes) {
  FavoritesRead r;
  if (bytes.size() > kMaxFavoritesFile || bytes.contains('\0')) {
    r.usable = false;
    return r;
  }
  QString text = QString::fromUtf8(bytes);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  for (const QString &line : text.split(QLatin1Char('\n')))
    if (!line.isEmpty()) r.items << line;
  return r;
}

QByteArray FormatFavorites(const QStringList &items) {
  QByteArray out;
  for (const QString &item : items) out += item.toUtf8() + "\r\n";
  return out;
}

FavoritesRead LoadFavorites(const QString &path, int waitMs) {
  // The look, the read and the making of a missing file run in one job on a media-read thread:
  // a data folder on a share that stopped answering holds that thread, not the caller.
  const std::optional<FavoritesRead> read = qx::platform::AskUserFile<FavoritesRead>(
      [path] {
        // A FIFO, a device or a /proc file in its place would hold the reader: regular files only.
        const qx::platform::TUserFileRead file = qx::platform::ReadUserFile(path, kMaxFavoritesFile);
        if (file.answer == qx::platform::FileAnswer::Answered && !file.exists) {
          qx::platform::createPrivateFile(path);
          return FavoritesRead{};
        }
        if (!file.ok()) return FavoritesRead{{}, false};
        return ParseFavorites(file.bytes);
      },
      waitMs);
  if (read) return *read;
  FavoritesRead none;
  none.usable = false;
  none.answered = false;
  return none;
}

bool SaveFavorites(const QString &path, const QStringList &items, QString *error, bool *finished, int waitMs) {
  const QByteArray bytes = FormatFavorites(items);
  const std::optional<std::pair<bool, QString>> written = qx::platform::AskUserFile<std::pair<bool, QString>>(
      [path, bytes] {
        QString why;
        const bool ok = qx::platform::writeFileAtomically(path, bytes, &why);
        return std::make_pair(ok, why);
      },
      waitMs);
  if (finished) *finished = written.has_value();
  if (!written) {
    if (error) *error = QStringLiteral("the data folder does not answer; the file may not have been written");
    return false;
  }
  if (error) *error = written->second;
  return written->first;
}

namespace {
// The separator: the first "|" that begins an absolute folder (the title is one name and holds
// no "/"), else the last "|", so "|" may stand in the title and in the folder alike.
int separatorAt(const QString &item) {
  const int abs = item.indexOf(QStringLiteral("|/"));
  return abs >= 0 ? abs : item.lastIndexOf(QLatin1Char('|'));
}
}  // namespace

QString FavoriteTitle(const QString &item) {
  const int bar = separatorAt(item);
  return bar < 0 ? item : item.left(bar);
}

QString FavoriteFolder(const QString &item) {
  const int bar = separatorAt(item);
  return bar < 0 ? QString() : item.mid(bar + 1);
}

QString FavoriteItem(const QString &folder) {
  if (folder.isEmpty() || folder.contains(QLatin1Char('\n')) || folder.contains(QLatin1Char('\r'))) return QString();
  QString clean = QDir::cleanPath(folder);
  const QString name = clean == QStringLiteral("/") ? QString() : QFileInfo(clean).fileName();
  return name + QLatin1Char('|') + folder;
}

}  // namespace qx::openwindows
