#pragma once
// TQXNavigatorHistory: the back/forward folder history of one opening of the file-open dialog.
// The dialog records every folder change; a move back or forward marks itself as navigating,
// so the folder change it causes is not recorded again. GUI thread.
#include <QStringList>

class TQXNavigatorHistory {
 public:
  // Records `current` (the folder now shown) unless the change came from the history: later
  // entries are dropped and `current` appended when it differs from the entry at Index.
  // Clears Navigating in every case.
  void RecordFolder(const QString &current);
  // The folder to show for a move back / forward; empty (and nothing changed) at the ends.
  QString GoBack();
  QString GoForward();

  QStringList Folders;
  int Index = -1;
  bool Navigating = false;
};
