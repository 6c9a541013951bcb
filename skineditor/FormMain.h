#pragma once
// The editor's main window: owner of the skin being edited. Opens, saves and tests skin
// packages through its File menu, keeps the recent files and the settings in the registry
// store, shows the element tree on the left and the preview area (with its magnifier of the
// editor's own windows) on the right. Questions and messages go through platform::dialogs().
#include <QMainWindow>
#include <QStringList>
#include <array>

#include <QPointer>
#include <memory>

#include "skineditor/Lng.h"
#include "skineditor/PropDialogBase.h"
#include "skineditor/PreviewClock.h"
#include "skineditor/PreviewControls.h"
#include "skineditor/SkinModel.h"
#include "skineditor/TraceLog.h"

class QAction;
class QContextMenuEvent;
class QHelpEvent;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QSlider;
class QSplitter;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qx::skineditor {

class TFormAbout;
class TFormArea;
class TFormColors;
class TFormFont;
class TFormPictures;
class TFormSkinInfo;
class TFormPropMain;
class TFormPropMainPanel;
class TFormPropGfxBtn;
class TFormPropPanel;
class TFormPropSeeker;
class TFormPropSlider;
class TFormPropText;
class TFormSettings;
class PreviewBuilder;
class TFormQxAbout;
class TFormQxSkin;
class TFormFOD;

class TFormMain : public QMainWindow, public PreviewHost, public DialogHost {
  Q_OBJECT
 public:
  // `langsDir` and `traceFile` default to "Langs" beside the program and "log.txt" in the
  // current folder.
  explicit TFormMain(const QString &langsDir = QString(), const QString &traceFile = QString(),
                     QWidget *parent = nullptr);
  ~TFormMain() override;

  SkinModel &model() { return m_model; }
  const TLng &lng() const { return m_lng; }
  st_Settings &settings() { return EditorSettings; }
  TraceLog &traceLog() { return m_trace; }

  // Where the current skin came from; empty for a new skin.
  QString SkinFileName;
  bool SkinIsFolder = false;
  QString SkinFolder;

  // The program's arguments (without the program), looked at when the window is first shown.
  void setCommandLine(const QStringList &args) { m_args = args; }
  void handleCommandLine(const QStringList &args);
  // Files dropped on the window: the first one is opened when it is a ".qxs".
  void openDropped(const QStringList &files);
  // The system's request to end (SIGTERM, SIGINT, SIGHUP; a logout): ends as the editor's own
  // exit does, but asks nothing. An unsaved skin is kept in keptSkinsDir() for the next start
  // to offer, the windows' placement is stored and every event loop ends (a dialog's too); the
  // settings are stored when the window is destroyed. A second request only ends the loops.
  void endOnRequest();
  // The folder of unsaved skins kept at a termination request: "QXSE-unsaved" in the settings
  // folder ($XDG_CONFIG_HOME/Velvane), private to the user. Each kept skin is an archive
  // "skin-<pid>.qxs" with "skin-<pid>.txt" beside it: "archive" or "folder", a line break and
  // the file the skin came from (empty for a new skin).
  static QString keptSkinsDir();

  // File commands.
  void LoadFile(bool given, const QString &path = QString());
  void LoadDir(bool given, const QString &folder = QString());
  void mmNewClick();
  bool mmSaveClick();
  bool mmSaveAsClick();
  // Saves the skin into a folder the user picks (a folder holding another skin only after
  // asking); the skin is a folder skin from then on.
  bool mmSaveAsDirClick();
  void mmTestSkinClick();
  void LastFilesClick(int index);

  void AddRecentFile(const QString &name);
  void UpdateRecentMenu();
  QAction *recentAction(int i) const { return m_recent[i]; }

  void ReloadLang();
  void ApplyLangTexts();
  void UpdateLang();

  // The player program: the "QXpath" setting, else "QX" in the folder above the editor.
  QString playerPath() const;
  // Starts the repaint timer (done by the program once every window exists).
  void startRepaintTimer();
  // Magnifier factor 1-10 (track bar position 10 - factor).
  void setZoomLevel(int factor);
  int zoomFactor() const { return m_zoomFactor; }
  // One magnifier step at the given global position (the timer uses the cursor position).
  void zoomAt(const QPoint &globalPos);

  // ---- element tree and editing on the preview ----
  // Builds the element nodes under the four roots from the tables.
  void FillTree();
  // Deletes every element node; the roots stay.
  void clearTree();
  QTreeWidget *tree() const { return TreeViewList; }
  QTreeWidgetItem *root(int marker) const { return m_roots[std::size_t(marker - 1)]; }
  // The node showing a slot, or null.
  QTreeWidgetItem *nodeFor(SlotRef slot) const;
  static SlotRef slotOfNode(const QTreeWidgetItem *node);
  QTreeWidgetItem *SelectedNode = nullptr;
  QPointer<OptiControl> GrabbedControl;
  QPoint GrabPoint;
  void TreeViewListClick();
  void ScrollBoxSkinClick();
  PreviewBuilder &previewBuilder() { return *m_builder; }
  TFormQxSkin *previewMain() const { return FormQxSkin; }
  TFormQxAbout *previewAbout() const { return FormQxAbout; }
  // The file-open and subtitle-open previews.
  TFormFOD *previewFOD() const { return FormFOD; }
  TFormFOD *previewSOD() const { return FormSOD; }
  // Shows preview window 0-3 (main, About, file-open, subtitle-open).
  void showPreviewWindow(int i);
  // The scroll box's range: the shown preview window's right and bottom edges plus 20.
  void updatePreviewRange();
  // Lays out the preview from the tables now (the repaint timer does it every 100 ms).
  void rebuildPreview();
  // Empties the preview's pictures and gives its windows their starting sizes (the main
  // window the size the skin opens at), so nothing of a previous skin stays on it.
  void resetPreview();
  // The two chooser previews take the builder's current colour sets and repaint.
  void refreshChoosers();
  // Moves the grabbed control by one pixel within its parent and stores its position.
  void nudgeGrabbed(int dx, int dy);
  // Adds a node for `slot` under `parent` with the slot's tree text; the text of a slot's node.
  QTreeWidgetItem *addElementNode(QTreeWidgetItem *parent, SlotRef slot) { return addNode(parent, slot); }
  QString elementText(SlotRef slot) const { return nodeText(slot); }
  // The picture, area, font, colour-set, skin information and picture-file dialogs.
  TFormArea *FormArea = nullptr;
  TFormFont *FormFont = nullptr;
  TFormColors *FormColors = nullptr;
  TFormSkinInfo *FormSkinInfo = nullptr;
  TFormPictures *FormPictures = nullptr;

  // PreviewHost
  void CtlMouseDown(QWidget *sender, Qt::MouseButton button, const QPoint &pos) override;
  void CtlMouseMove(QWidget *sender, const QPoint &pos) override;
  void PropertyClick(QWidget *sender) override;
  PreviewClock &previewClock() override { return PreviewClockObj; }
  QColor previewColor(int row) const override;
  bool editorActive() const override;

  // ---- the tree's pop-up menu and the property dialogs ----
  // Sets SelectedNode from the tree and the menu items' state by its kind.
  void tvMenuPopup();
  // Plain "Add": the dialog that adds a child of the selected root or picture.
  void tvAddClick();
  // Shows `dialog` modally in `mode` (0 add under SelectedNode, 1 edit its element).
  void openDialog(PropDialogBase *dialog, int mode);
  // "Delete": the selected node, its children first, each freeing its slot.
  void tvDelClick();
  void TreeViewListDeletion(QTreeWidgetItem *node);
  void treeContextMenu(const QContextMenuEvent &e, bool onViewport);
  QMenu *tvMenu = nullptr, *tvAddControl = nullptr;
  QAction *tvAdd = nullptr, *tvProperty = nullptr, *tvDel = nullptr, *tvAddBtn = nullptr,
          *tvAddText = nullptr, *tvAddSeeker = nullptr, *tvAddSlider = nullptr, *tvAddPanel = nullptr;
  TFormPropMainPanel *FormPropMainPanel = nullptr;
  TFormPropGfxBtn *FormPropGfxBtn = nullptr;
  TFormPropPanel *FormPropPanel = nullptr;
  TFormPropSeeker *FormPropSeeker = nullptr;
  TFormPropSlider *FormPropSlider = nullptr;
  TFormPropText *FormPropText = nullptr;

  // DialogHost
  SlotRef selectedSlot() const override { return slotOfNode(SelectedNode); }
  int selectedRoot() const override;
  void placeNode(SlotRef slot) override;
  const TOptiFont *findFont(const QString &id) const override;
  bool editArea(int image, int area) override;
  PreviewHost &previewHost() override { return *this; }

 Q_SIGNALS:
  // Emitted by the repaint timer every 100 ms, before the preview area repaints.
  void previewRebuild();

 protected:
  bool eventFilter(QObject *o, QEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  void showEvent(QShowEvent *e) override;
  void dragEnterEvent(QDragEnterEvent *e) override;
  void dropEvent(QDropEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;

 private:
  void buildUi();
  void buildMenus();
  void buildLeftPanel();
  void buildImagePanel();
  void FormShow();
  void setCaptionFor(const QString &fileName);
  void updateCaption();
  void treeToolTip(const QHelpEvent &e);
  // Save question before the skin is replaced or the window closes. True: go on.
  bool askToSave(const QString &text);
  QString modifiedQuestion() const;
  // Saves as an archive under a name the user picks; false when cancelled or failed.
  bool saveAsArchiveChosen(QString *chosen = nullptr);
  // Writes the skin; an error is shown and gives false.
  bool writeSkin(const QString &path, bool toFolder, bool clearsModified);
  // Warns that the player will not use the skin when it lacks a main-window container; each
  // save and test command ends with it once the skin is written (it is written all the same).
  void warnIfIncomplete();
  // Shows the reader's messages; takes `loaded` as the skin when the load succeeded (null: the
  // open skin stays as it was).
  // `remember`: the file goes on the recent list.
  void afterLoad(const SkinModel *loaded, const QString &path, bool folder, const QStringList &messages,
                 bool remember = true);
  // Writes the unsaved skin into keptSkinsDir(); nothing when the skin has no unsaved changes.
  void keepUnsavedSkin();
  // At the start: offers a skin that an editor ended by the system kept (the oldest, taken from
  // the folder so that no other editor offers it too). Yes opens it as it was, unsaved, with the
  // file it came from; either answer removes it from the folder.
  void offerKeptSkin();
  void showMessage(const QString &text);
  void ResizeZoom();
  void TimerRepaintTimer();
  // Stores and restores the bounds and state of the 14 placed windows (main window first, in
  // the order of the settings' placement names). A window never shown keeps its stored bounds;
  // empty stored bounds are never applied.
  void StoreFormPlacement();
  void RestoreFormPlacement();
  std::array<QWidget *, st_Settings::kForms> placedWindows();

  void buildPreview();
  QString nodeText(SlotRef slot) const;
  // The tree texts of the elements that go with `node` (its children) or use it (its picture,
  // area or font), in tree order; empty when nothing depends on it.
  QStringList dependentsOf(QTreeWidgetItem *node) const;
  QTreeWidgetItem *addNode(QTreeWidgetItem *parent, SlotRef slot);
  void storePosition(QWidget *control);
  void buildDialogs();
  void updateDialogTexts();
  QList<PropDialogBase *> propDialogs() const;

  SkinModel m_model;
  PreviewClock PreviewClockObj;
  TFormQxSkin *FormQxSkin = nullptr;
  TFormQxAbout *FormQxAbout = nullptr;
  TFormFOD *FormFOD = nullptr, *FormSOD = nullptr;
  std::unique_ptr<PreviewBuilder> m_builder;
  TLng m_lng;
  TraceLog m_trace;
  st_Settings EditorSettings;
  TFormAbout *FormAbout = nullptr;
 public:
  TFormPropMain *FormPropMain = nullptr;
  TFormSettings *FormSettings = nullptr;
  // The colour of the area around the preview windows.
  void setPreviewFace(const QColor &c);

 private:
  QStringList m_args;
  bool m_endingOnRequest = false;  // the system asked the editor to end: nothing more is asked
  void pushRecent(const QString &name);  // to the top of the recent list
  QStringList m_opened;  // the files and folders this session added to the recent list, in order
  bool m_shown = false;

  // Controls, named as the window's layout names them.
  QSplitter *m_split = nullptr, *m_rightSplit = nullptr;
  QWidget *PanelLeft = nullptr, *PanelImage = nullptr, *PanelZoom = nullptr;
  QTreeWidget *TreeViewList = nullptr;
  std::array<QTreeWidgetItem *, 4> m_roots{};
  std::array<QPushButton *, 6> m_colorButtons{};
  QScrollArea *ScrollBoxSkin = nullptr;
  QWidget *m_previewArea = nullptr;
  std::array<QToolButton *, 4> m_speedButtons{};
  QLabel *ImageZoom = nullptr, *lbZoomLevel = nullptr;
  QSlider *tbZoomLevel = nullptr;
  QTimer *TimerZoom = nullptr, *TimerRepaint = nullptr;
  // The file part the caption shows ("NewSkin.qxs" for a new skin).
  QString m_captionFile;
  QMenu *mmFile = nullptr, *mmLastFiles = nullptr;
  QAction *mmNew = nullptr, *mmOpen = nullptr, *mmOpenDir = nullptr, *mmTestSkin = nullptr,
          *mmSave = nullptr, *mmSaveAs = nullptr, *mmSaveAsDir = nullptr, *mmExit = nullptr, *mmSkinInfo = nullptr,
          *mmSettings = nullptr, *mmAbout = nullptr;
  std::array<QAction *, 10> m_recent{};
  int m_zoomFactor = 4;
  int m_zoomW = 0, m_zoomH = 0;
};

}  // namespace qx::skineditor
