/*
 * Asks `exists` about an entry only after the cheaper tests, so addresses, null entries and
 * entries already marked cost no file lookup.
 */
#include "mainwindow/MissingFiles.h"

#include "playlist/PlayEntry.h"

int MarkMissingFiles(TPlayEntryList &entries, const std::function<bool(const QString &)> &exists) {
  int marked = 0;
  for (int i = 0; i < entries.Count(); ++i) {
    TPlayEntry *e = entries.At(i);
    if (!e || e->IsAddress || e->FullPath.contains(QLatin1String("://"))) continue;
    if (e->Missing || exists(e->FullPath)) continue;
    e->Missing = true;
    ++marked;
  }
  return marked;
}
