/*
 * Walks and trims a folder history: with three folders and Index 1, a new folder replaces the
 * third and Index becomes 2, while a folder reached by GoBack or GoForward leaves the list alone.
 */
#include "openwindows/NavigatorHistory.h"

void TQXNavigatorHistory::RecordFolder(const QString &current) {
  if (!Navigating) {
    while (Folders.size() > Index + 1) Folders.removeLast();
    const QString at = Index >= 0 && Index < Folders.size() ? Folders.at(Index) : QString();
    if (current != at) {
      Folders << current;
      ++Index;
    }
  }
  Navigating = false;
}

QString TQXNavigatorHistory::GoBack() {
  if (Index <= 0) return QString();
  --Index;
  Navigating = true;
  return Folders.at(Index);
}

QString TQXNavigatorHistory::GoForward() {
  if (Index >= Folders.size() - 1) return QString();
  ++Index;
  Navigating = true;
  return Folders.at(Index);
}
