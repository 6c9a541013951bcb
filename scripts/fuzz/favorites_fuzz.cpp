// libFuzzer target: the open dialog's favourites file "QX.favorites" and the own open window's
// "Favorite.ini", as the windows read them. What is written back must read as the same items.
#include "FuzzSupport.h"
#include "openwindows/FavoriteFolders.h"
#include "openwindows/FavoritesFile.h"

#include <cstdlib>

namespace ow = qx::openwindows;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArray bytes = fuzz::Bytes(data, size);

  const ow::FavoritesRead read = ow::ParseFavorites(bytes);
  if (read.usable) {
    // Lines are kept as they are: written and read again they are the same lines (but for a
    // first line that starts with a second byte-order mark, which the reading takes for one).
    const ow::FavoritesRead again = ow::ParseFavorites(ow::FormatFavorites(read.items));
    const bool markFirst = !read.items.isEmpty() && read.items.first().startsWith(QChar(0xFEFF));
    if (!again.usable || (again.items != read.items && !markFirst)) std::abort();
    for (const QString &item : read.items) {
      ow::FavoriteTitle(item);
      ow::FavoriteFolder(item);
    }
  }

  ow::IniDocument ini = ow::IniDocument::Parse(bytes);
  const QStringList folders = ow::ReadFavoriteFolders(ini);
  if (folders.size() != 10) std::abort();
  ow::WriteFavoriteFolders(ini, folders);
  const ow::IniDocument written = ow::IniDocument::Parse(ini.Format());
  // The folders come back as written: line breaks, which no value line can hold, left out.
  QStringList expected = folders;
  for (QString &f : expected) f.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
  if (ow::ReadFavoriteFolders(written) != expected) std::abort();
  return 0;
}
