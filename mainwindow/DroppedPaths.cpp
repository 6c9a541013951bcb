#include "mainwindow/DroppedPaths.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

QStringList DroppedPaths(const QMimeData *data) {
  QStringList paths;
  if (!data) return paths;
  for (const QUrl &url : data->urls()) {
    QString path;
    // A local file whose address holds no absolute path ("file:", "file:name") and an item
    // without a scheme are references relative to nothing the drop's source knew of: left out,
    // not resolved against the player's working folder.
    if (url.isLocalFile()) {
      path = url.toLocalFile();
      if (!QDir::isAbsolutePath(path)) continue;
    } else if (url.isValid() && !url.scheme().isEmpty()) {
      path = url.toString();
    }
    if (path.isEmpty() || path.contains(QChar(u'\0'))) continue;
    paths << path;
  }
  return paths;
}
