#pragma once
// TfrJumpToFile: a small modal window that finds a playlist entry by part of what the playlist
// shows of it (its title with "Playlist.Tags" on, else its file name) and plays it. It works on
// those texts as they were when it opened. Typing narrows the list
// (letter case folded the same way for every script); Enter, a double click or "Play" plays
// the chosen entry and closes the window.
//
// GUI thread only. Shown with exec() by its creator, which deletes it afterwards.
#include <QDialog>
#include <QStringList>
#include <QVector>

class QLineEdit;
class QListView;
class QPushButton;
class TPlayList;
class TJumpListModel;

class TfrJumpToFile : public QDialog {
  Q_OBJECT
 public:
  TfrJumpToFile(TPlayList *list, const QString &caption, QWidget *parent);
  ~TfrJumpToFile() override;

  // The indexes of the entries listed now, in list order.
  const QVector<int> &Shown() const { return shown_; }
  QLineEdit *SearchEdit() const { return edtSearch_; }
  QListView *List() const { return lstFiles_; }
  // Runs the search with the edit's text.
  void Search();
  // Plays the chosen item (nothing without one) and closes.
  void Jump();

  // The character a key appends to the search text from the list, 0 for none (virtual-key
  // codes: digits, letters as capitals, and the punctuation and keypad keys).
  static QChar KeyChar(int vk);

 protected:
  bool eventFilter(QObject *watched, QEvent *e) override;
  void showEvent(QShowEvent *e) override;

 private:
  void choose(int row);

  TPlayList *list_;
  QStringList all_;          // every entry's shown text
  QStringList titles_;       // the same, folded for the search
  QStringList shownTitles_;  // the titles listed
  QVector<int> shown_;
  QLineEdit *edtSearch_;
  QListView *lstFiles_;
  TJumpListModel *model_;
  QPushButton *btnJump_, *btnClose_;
};
