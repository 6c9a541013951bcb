// libFuzzer target: the items of a drop, from the "text/uri-list" another program offers: every
// item names something (no empty path), holds no NUL, and is an absolute path or an address with
// a scheme.
#include "FuzzSupport.h"
#include "mainwindow/DroppedPaths.h"

#include <QMimeData>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  QMimeData mime;
  mime.setData(QStringLiteral("text/uri-list"), fuzz::Bytes(data, size));
  const QStringList paths = DroppedPaths(&mime);
  if (paths.size() > qsizetype(size) + 1) std::abort();
  for (const QString &path : paths) {
    if (path.isEmpty() || path.contains(QChar(u'\0'))) std::abort();
    if (!path.startsWith(u'/') && !path.contains(u':')) std::abort();
  }
  return 0;
}
