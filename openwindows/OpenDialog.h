#pragma once
// TfrmOpenDialog: the player's own resizable dialog for putting media into the playlist: a
// folder tree and a file list over the file system, a path box with the recent folders,
// back / forward / up, a view-style menu, the favourites panel, file-type filters and a mask,
// hidden items, colouring of recently changed items and three add buttons. Everything chosen
// ends in the host's playlist operations.
//
// Made by the file-open windows for one opening (shown modally, then freed), so every opening
// starts with an empty history and re-reads its settings, favourites and recent folders. GUI
// thread; the host outlives the dialog.
#include "openwindows/NavigatorHistory.h"
#include "openwindows/RecentFolders.h"

#include <QDialog>
#include <QDir>
#include <QDateTime>
#include <QModelIndex>

#include <memory>

class CQXSimpList;
class OpenWindowsHost;
class QAbstractItemView;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QFileSystemWatcher;
class QTimer;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QScrollBar;
class QSplitter;
class QToolButton;
class QTreeView;
class QWidget;

namespace qx::openwindows {
class ListProxy;
}

class TfrmOpenDialog : public QDialog {
  Q_OBJECT
 public:
  TfrmOpenDialog(OpenWindowsHost &host, QWidget *parent);
  ~TfrmOpenDialog() override;

  // Set before showing: start in the folder of the playlist grid's cursor entry.
  bool StartAtCursorEntry = false;

  // The folder tree's folder; showing one moves tree and list there (records history and the
  // recent folder).
  QString Folder() const;
  void ShowFolder(const QString &path);
  // The list's items (".." included) in list order, as full paths, once the folder is read.
  QStringList ListPaths() const;
  bool ListLoaded() const;
  // Selects the list items with these paths (others deselected); the first becomes current.
  void SelectPaths(const QStringList &paths);
  // The list's filter mask (the filter box's mask or the typed mask).
  QString Mask() const { return mask_; }
  // Whether the item at `path` is drawn in the highlight colour.
  bool IsHighlighted(const QString &path) const;

  // The add operations and the double click of the list (on the current item).
  void AddFolderClick();
  void AddAllClick();
  void AddSelectedClick();
  void ListDoubleClick(const QModelIndex &proxyIndex);

  // Favourites panel.
  void FavoritesClick();
  void FavAddClick();
  void FavGoClick();
  void FavAddPlaylistClick();
  void FavDeleteClick();
  QStringList FavoriteItems() const;

  TRecentFolders &Recent() { return recent_; }
  TQXNavigatorHistory &History() { return history_; }

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;
  bool eventFilter(QObject *watched, QEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;

 private:
  void build();
  void buildNavigationBar();
  void buildViewStyleMenu();
  void buildFolderViews();
  void buildFavoritesPanel();
  void buildAddPanel();
  void buildHighlightGroup();
  void connectControls();
  void applyTexts();
  void loadSettings();
  void saveSettings();
  void loadRecentFolders();
  void syncPathBox();
  void folderChanged();
  void filtersChange();
  void setMask(const QString &mask);
  void refreshList();
  void highlightChanged();
  void selectCurrentEntry();
  void selectEntryFolderItem();
  void closeAfterAdd();
  void clearRule();
  void playStart(int countBefore);
  void setViewStyle(int style);
  int viewStyle() const;
  void collapsePanel(bool collapsed);
  void enableAddButtons(bool enable);
  void goUp();
  QAbstractItemView *view() const;
  QString pathOf(const QModelIndex &proxyIndex) const;
  bool isParentItem(const QModelIndex &proxyIndex) const;
  QModelIndexList selectedRows() const;
  QString currentEntryPath();
  bool keyDown(QObject *watched, int key);
  void saveFavorites();
  // The file list's model over the shown folder: read once, not watched by itself (a busy
  // folder would be read again at every change). One watcher on the shown folder asks for a
  // fresh read at most once a second; the fresh model takes the old one's place once read,
  // keeping the chosen items, the current one and the scroll position.
  QFileSystemModel *makeListModel(QDir::Filters filter);
  void connectListModel();
  void watchShownFolder();
  void readFolderAgain();
  void takeFreshList(QFileSystemModel *fresh);

  OpenWindowsHost &host_;
  TRecentFolders recent_;
  TQXNavigatorHistory history_;
  QString folder_;
  QString mask_ = QStringLiteral("*");
  bool starting_ = true;
  bool lastClickInList_ = true;
  bool mouseOverTree_ = false, mouseOverList_ = false;
  bool favoritesUsable_ = true;
  bool pathBoxSync_ = false;
  int lastDays_ = -1;
  int highlightColor_ = 16711680;

  QFileSystemModel *dirModel_ = nullptr;
  QFileSystemModel *listModel_ = nullptr;
  QFileSystemModel *freshModel_ = nullptr;  // a read of the shown folder under way
  QFileSystemWatcher *folderWatch_ = nullptr;
  QTimer *rereadTimer_ = nullptr;
  QStringList listedFolders_;  // the folders the list's model has read (what it shows of them may be old)
  qx::openwindows::ListProxy *proxy_ = nullptr;

  QWidget *pnlSubPanel = nullptr;
  QToolButton *btnBack = nullptr, *btnForward = nullptr, *btnUp = nullptr, *btnViewStyle = nullptr;
  QComboBox *cbPath = nullptr;
  QPushButton *btnFavAdd = nullptr, *btnFavorites = nullptr;
  QWidget *pnlNavigator = nullptr;
  QSplitter *splSplitter = nullptr;
  QTreeView *ShellTree = nullptr;
  QTreeView *SL = nullptr;       // report view
  QListView *SLIcons = nullptr;  // icon and list views over the same items
  QWidget *pnlFavorites = nullptr;
  CQXSimpList *FavList = nullptr;
  QPushButton *btnFavGo = nullptr, *btnFavAddPlaylist = nullptr, *btnFavDelete = nullptr;
  QLabel *pnlAddFav = nullptr;
  QWidget *pnlControls = nullptr;
  QGroupBox *gbAddPlaylist = nullptr;
  QPushButton *btnAddFolder = nullptr, *btnAddAll = nullptr, *btnAddSelected = nullptr;
  QLineEdit *FileNameFiltr = nullptr;
  QCheckBox *cbDblClick = nullptr, *cbRespectAIR = nullptr, *cbAlwaysFavs = nullptr, *cbShowHidden = nullptr,
            *cbCloseAfterAdd = nullptr, *cbHighlight = nullptr;
  QGroupBox *GroupBox1 = nullptr;
  QLabel *lblLastDays = nullptr, *lblDays = nullptr, *lblColor = nullptr;
  QLineEdit *edtLastDays = nullptr;
  QScrollBar *UpDown1 = nullptr;
  QComboBox *clrHighlight = nullptr;
  QToolButton *btnMin = nullptr, *btnMax = nullptr;
  QWidget *pnlLower = nullptr;  // the rows below the add buttons, hidden while collapsed
  QComboBox *cbFilters = nullptr;
  QPushButton *btnClose = nullptr;
  QMenu *pmViewStyle = nullptr;
};
