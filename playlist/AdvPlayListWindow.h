#pragma once
// TfrAdvPList: the advanced playlist window. A separate tool window that shows the whole
// playlist in TPlayListView with a main menu, tool bars, a search box, transport buttons, a
// position bar and a volume bar, and edits the same playlist as the main window's grid.
//
// The main window creates it when shown and deletes it when hidden; what it does outside the
// playlist (the file dialogs, the main window's transport, mute and volume, commands bound to
// keys) goes through Hooks. Its place and size are kept in "PlayList.Pos" / "PlayList.Size".
//
// GUI thread only.
#include <QMainWindow>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;
class TPlayList;
class TPlayListView;

// Where the window goes when it is activated on `monitor`: on a monitor at the top of the
// desktop a negative top becomes 0; on one at its left a negative left becomes 0, the width
// shrinks to the monitor's and the right edge is kept within it.
QRect AdvPListActivationPlace(const QRect &window, const QRect &monitor);

class TfrAdvPList : public QMainWindow {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<TPlayList *()> list;
    std::function<void()> addFiles, addFolder, savePlayList, openFiles;
    // The main window's state (0 stopped, 1 playing, 3 paused, 4 speed play, 5 error).
    std::function<int()> playerState;
    std::function<void()> play, pause;
    // The main window's mute button: its state, and flipping it (with the volume applied).
    std::function<bool()> muted;
    std::function<void()> toggleMute;
    std::function<void(int)> setVolume;
    std::function<void(std::int64_t)> seek;
    // The command bound to a key press (-1 none), and running one.
    std::function<int(QKeyEvent *)> commandOfKey;
    std::function<void(int)> execute;
    // The grid's cursor and its selection of one entry.
    std::function<int()> gridCursor;
    std::function<void(int)> gridSelect;
    // The rectangle of the main window's monitor (empty: unknown).
    std::function<QRect()> monitor;
    // The window closed itself (Esc): the owner hides and deletes it.
    std::function<void()> closeRequested;
    std::function<QString(const char *)> translate;
  };

  TfrAdvPList(Hooks hooks, QWidget *parent = nullptr);
  ~TfrAdvPList() override;

  TPlayListView *View() const { return view_; }
  // Selects the playing entry and sets the transport buttons.
  void Refresh();
  // The total-duration label.
  void UpdateTotal();
  void SetTexts();
  // The playlist changed.
  void PlayListChanged();
  // The position bar and label (the main window's tick) and the volume bar.
  void SetPosition(std::int64_t pos, std::int64_t duration, const QString &text);
  void SetVolume(int value);
  void FlipShuffle();
  void FlipMute();
  QAction *Action(const QString &name) const;
  QLabel *TotalLabel() const { return lbTotalDur_; }
  QLineEdit *SearchEdit() const { return edSearch_; }

 protected:
  void closeEvent(QCloseEvent *e) override;
  bool event(QEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  QWidget *buildListView();
  void createActions();
  void buildMenus();
  void buildToolBars();
  void buildListPanel(QWidget *pnList);
  QAction *add(const char *name, const QString &caption, const QString &icon, std::function<void()> run);
  void setTransport();
  void play();
  void pauseAction();
  void placeFromSettings();

  Hooks hooks_;
  TPlayListView *view_ = nullptr;
  QLineEdit *edSearch_ = nullptr;
  QToolButton *sbFind_ = nullptr;
  QLabel *lbTotalDur_ = nullptr, *lblCurPos_ = nullptr;
  QSlider *tbPos_ = nullptr, *tbVol_ = nullptr;
  bool settingBars_ = false;
  bool totalDue_ = false;  // the total is made on the next turn of the event loop
};
