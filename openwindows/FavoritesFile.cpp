#include "openwindows/FavoritesFile.h"

#include "platform/Files.h"

#include <QDir>
#include <QFile>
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

FavoritesRead LoadFavorites(const QString &path) {
  QFile f(path);
  if (!f.exists()) {
    qx::platform::createPrivateFile(path);
    return {};
  }
  // A FIFO, a device or a /proc file in its place would hold the reader: regular files only.
  QByteArray bytes;
  if (!qx::platform::readRegularFile(path, kMaxFavoritesFile, &bytes)) return {{}, false};
  return ParseFavorites(bytes);
}

bool SaveFavorites(const QString &path, const QStringList &items, QString *error) {
  return qx::platform::writeFileAtomically(path, FormatFavorites(items), error);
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
