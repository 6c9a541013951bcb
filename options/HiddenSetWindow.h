#pragma once
// HiddenSetWindow: the hidden-settings editor's window over a HiddenSettings model. A grid of
// one row per setting (key, value, live value, note; type and category hidden), a filter strip
// below it (filter edit, filter button whose right-click menu chooses the categories, "show only
// different"), the comment of the current row, and the grid's menu (load, copy both ways, delete,
// save, save as). In table mode the value column is the live value and typing stores it at
// once; the file-only actions are disabled. Controls carry the object names the options dialog
// and the tests look for ("SG", "EFiltr", "BFilter", "cbR", "MComment", "N_Save_Ini", ...).
//
// Made and owned by its opener (the options dialog's System page), which keeps it between
// openings; GUI thread. Messages and file choosers go through the platform's dialog layer.
#include "core/HiddenSettings.h"

#include <QDialog>

#include <functional>

class CXMLPrefs;
class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QWidget;

class HiddenSetWindow : public QDialog {
  Q_OBJECT
 public:
  explicit HiddenSetWindow(CXMLPrefs *prefs, QWidget *parent = nullptr);
  ~HiddenSetWindow() override;

  // The entry point of the System page's button: opens the editor in table mode and shows it
  // modally (only when the table has rows). True when a live setting was changed: the caller
  // then asks for a restart and closes the options dialog.
  bool OpenFromOptions();
  // The opening steps without the modal loop (OpenFromOptions = Prepare + exec); tests show
  // the window themselves.
  void Prepare();

  HiddenSettings &Model() { return model_; }
  // Where the main window's bookmarks button is told of "Playlist.ShowBookmarks".
  void SetBookmarksHook(std::function<void(bool)> hook) { model_.onBookmarksChanged = std::move(hook); }

  // Reloads the grid from the model (after the model was driven directly).
  void Refresh();
  // The menu actions by object name, for tests.
  QAction *Action(const QString &name) const;

 public:
  // Closing asks first while file changes are unsaved, then keeps the window's layout.
  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void buildMenus();
  void applyMode();
  void applyLook();
  void fitCommentColumn();
  void updateCaption(const QString &busy = QString());
  void showCurrent();
  int currentModelRow() const;
  QVector<int> selectedModelRows() const;
  void commitCell(int gridRow);
  void loadFile();
  void saveFile();
  void saveAs();
  void deleteSelected();
  void deleteEqual();
  void copyFileToPlayer(bool all);
  void copyPlayerToFile(bool all);
  void markCategory(int category);
  void updateFromSource();
  void storeWindowState();

  CXMLPrefs *prefs_;
  HiddenSettings model_;
  QTableWidget *grid_ = nullptr;
  QSplitter *splitter_ = nullptr;
  QWidget *bottom_ = nullptr;
  QWidget *strip_ = nullptr;
  QLineEdit *filterEdit_ = nullptr;
  QPushButton *filterButton_ = nullptr;
  QCheckBox *onlyDifferent_ = nullptr;
  QLineEdit *keyEdit_ = nullptr;
  QPlainTextEdit *comment_ = nullptr;
  QMenu *gridMenu_ = nullptr;
  QMenu *filterMenu_ = nullptr;
  QMenu *updateMenu_ = nullptr;
  QList<QAction *> fileOnly_;
  QList<QAction *> categoryItems_;  // N_PFilter_1..4
  QList<QAction *> rowCategory_;    // NTekFilter1..4
  QAction *fromTemplate_ = nullptr;
  QAction *updSections_ = nullptr, *updValues_ = nullptr, *updComments_ = nullptr, *updTypes_ = nullptr,
          *updCategories_ = nullptr;
  bool filling_ = false;
  bool firstShow_ = true;
};
