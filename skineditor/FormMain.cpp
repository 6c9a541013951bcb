/*
 * Implements the skin editor's main window: menus, element tree, preview, magnifier, and the
 * opening, saving and testing of the skin held in m_model. The constructor loads the settings
 * before it builds the widgets that read them; the first show then restores the layout, loads the
 * language and opens what the command line names. Opening first asks about unsaved edits, reads
 * into a separate model and hands it to afterLoad, which replaces the open skin only on success.
 * Saving and test copies pass through writeSkin, whose callers update the file fields once it has
 * succeeded. Two timers keep the display current, one for the magnifier and one for the caption
 * and preview.
 */
#include "skineditor/FormMain.h"
#include "platform/TerminationRequests.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/ScreenFit.h"
#include "platform/WindowFocus.h"
#include "skineditor/EditorSettingsStore.h"
#include "skineditor/FormAbout.h"
#include "skineditor/FormArea.h"
#include "skineditor/FormColors.h"
#include "skineditor/FormFont.h"
#include "skineditor/FormPictures.h"
#include "skineditor/FormSkinInfo.h"
#include "skineditor/FormPropMain.h"
#include "skineditor/FormSettings.h"
#include "skineditor/PreviewBuilder.h"
#include "skineditor/PreviewChoosers.h"
#include "skineditor/PreviewWindows.h"
#include "skineditor/SkinPackageReader.h"
#include "skineditor/SkinPackageWriter.h"
#include "skineditor/WorkBesideWindow.h"

namespace qx::skineditor {

namespace {

using platform::DialogButton;
using platform::DialogIcon;

const QString kCaption = QStringLiteral("Velvane Skin Editor [%1]");
const QString kNewSkin = QStringLiteral("NewSkin.qxs");
const QString kOpenFilter = QStringLiteral("QX skin (*.zip *.qxs *.qxz)");
const QString kSaveFilter =
    QStringLiteral("QX skin (*.qxs);;QX skin (*.qxz);;QX skin (*.zip)");

// The last part of a path: the file name, or the last folder name of a folder.
QString lastPart(const QString &path) {
  // Trailing slashes go first because QFileInfo gives an empty file name for a path that ends in
  // one: "/skins/Blue/" becomes "/skins/Blue" and yields "Blue". The size check stops the loop at
  // the root "/".
  QString p = path;
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return QFileInfo(p).fileName();
}

QColor fromTColor(uint32_t c) { return platform::colorFromTColor(std::int32_t(c)); }

// The preview area: empty until the preview windows are built; painted in the background colour.
class PreviewArea : public QWidget {
 public:
  explicit PreviewArea(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PreviewArea"));
  }
  // Grey only until buildImagePanel sets the colour from the settings; FormShow and setPreviewFace
  // replace it later.
  QColor face{0x80, 0x80, 0x80};
  std::function<void()> onClick;

 protected:
  void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), face); }
  // The base handler is not called, so the press stays accepted and does not travel on to the
  // scroll area. The mouse button is not looked at.
  void mousePressEvent(QMouseEvent *) override {
    if (onClick) onClick();
  }
};

}  // namespace

TFormMain::TFormMain(const QString &langsDir, const QString &traceFile, QWidget *parent)
    : QMainWindow(parent), m_lng(langsDir) {
  // The trace opens before the settings load, which writes to it.
  m_trace.open(traceFile.isEmpty() ? QStringLiteral("log.txt") : traceFile);
  m_trace.trace(QStringLiteral("+TFormMain::TFormMain"));
  // Must come before buildUi, which reads the zoom level and the background colour from the
  // settings.
  EditorSettingsStore::load(EditorSettings, &m_trace);
  PreviewClockObj.Reset(EditorSettings);
  m_trace.trace(QStringLiteral("-TFormMain::TFormMain"));

  m_trace.trace(QStringLiteral("+TFormMain::FormCreate()"));
  setObjectName(QStringLiteral("FormMain"));
  setAcceptDrops(true);
  SkinIsFolder = false;
  setCaptionFor(kNewSkin);
  buildUi();
  buildPreview();
  FormAbout = new TFormAbout(m_lng, this);
  FormSettings = new TFormSettings(*this);
  m_model.reset();
  // The preview starts at the size the skin's player window will have.
  resetPreview();
  m_trace.trace(QStringLiteral("Инициализация завершена. Главное окно показано."));
  m_trace.trace(QStringLiteral("-TFormMain::FormCreate()"));
}

TFormMain::~TFormMain() {
  // Another editor may have closed since this one started and stored its recent files: this
  // session's opens go on top of the list as it is stored now instead of replacing it.
  EditorSettings.LastFiles = EditorSettingsStore::storedLastFiles();
  // pushRecent is used rather than AddRecentFile, which would append to m_opened while this loop
  // walks it. The walk runs from the oldest open to the newest, so the newest ends on top: stored
  // A, B with C and then A opened gives A, C, B.
  for (const QString &name : std::as_const(m_opened)) pushRecent(name);
  // Entries beyond the allowed number are emptied before saving; the first one is kept even when
  // the setting is 0.
  for (int i = qBound(1, int(EditorSettings.NumLastFiles), 10); i < 10; ++i) EditorSettings.LastFiles[i].clear();
  EditorSettingsStore::save(EditorSettings, &m_trace);
  // Closed last, since the save above still traces.
  m_trace.close();
}

void TFormMain::buildUi() {
  // The window is still hidden, so Qt holds the resize event back until it is shown. resizeEvent
  // uses ImageZoom, which does not exist yet at this point.
  resize(792, 704);
  setMinimumSize(500, 500);

  buildMenus();

  m_split = new QSplitter(Qt::Horizontal, this);
  m_split->setHandleWidth(4);
  buildLeftPanel();
  buildImagePanel();

  m_split->addWidget(PanelLeft);
  m_split->addWidget(PanelImage);
  // With factors 0 and 1 a wider window gives its extra width to the preview side, and the tree
  // keeps the width the user chose.
  m_split->setStretchFactor(0, 0);
  m_split->setStretchFactor(1, 1);
  setCentralWidget(m_split);

  // The factor is a divisor in ResizeZoom and zoomAt, so a stored 0 must be raised to 1 before
  // either runs.
  m_zoomFactor = qBound(1, int(EditorSettings.ZoomLevel), 10);
  TimerZoom = new QTimer(this);
  TimerZoom->setObjectName(QStringLiteral("TimerZoom"));
  TimerZoom->setInterval(100);
  // The mouse is polled ten times a second instead of tracked through mouse events, because the
  // magnifier also follows it outside the editor's windows, where no such events arrive.
  connect(TimerZoom, &QTimer::timeout, this, [this] { zoomAt(QCursor::pos()); });
  TimerZoom->start();
  TimerRepaint = new QTimer(this);
  TimerRepaint->setObjectName(QStringLiteral("TimerRepaint"));
  // Only prepared here; it does not tick until startRepaintTimer is called.
  TimerRepaint->setInterval(100);
  connect(TimerRepaint, &QTimer::timeout, this, [this] { TimerRepaintTimer(); });
}

// Menus.
void TFormMain::buildMenus() {
  mmFile = menuBar()->addMenu(QString());
  mmFile->setObjectName(QStringLiteral("mmFile"));
  // Creates one menu entry and connects it with this window as context, so the connection ends
  // with the window. A null menu puts the entry straight on the menu bar. The text stays empty
  // until UpdateLang fills it.
  auto action = [&](QMenu *menu, const char *name, const QKeySequence &keys, auto slot) {
    QAction *a = menu ? menu->addAction(QString()) : menuBar()->addAction(QString());
    a->setObjectName(QLatin1String(name));
    if (!keys.isEmpty()) a->setShortcut(keys);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  mmNew = action(mmFile, "mmNew", QKeySequence(Qt::CTRL | Qt::Key_N), [this] { mmNewClick(); });
  mmOpen = action(mmFile, "mmOpen", QKeySequence(Qt::CTRL | Qt::Key_O), [this] { LoadFile(false); });
  mmOpenDir = action(mmFile, "mmOpenDir", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { LoadDir(false); });
  mmLastFiles = mmFile->addMenu(QString());
  mmLastFiles->setObjectName(QStringLiteral("mmLastFiles"));
  static const char *const recentNames[10] = {"N01", "N11", "N21", "N31", "N41",
                                              "N51", "N61", "N71", "N81", "N91"};
  for (int i = 0; i < 10; ++i) {
    // Entries 0 to 8 get Ctrl+1 to Ctrl+9 and entry 9 gets Ctrl+0, following the digit row of the
    // keyboard.
    const int key = i == 9 ? Qt::Key_0 : Qt::Key_1 + i;
    m_recent[i] = action(mmLastFiles, recentNames[i], QKeySequence(Qt::CTRL | key),
                         [this, i] { LastFilesClick(i); });
  }
  mmFile->addSeparator();
  mmTestSkin = action(mmFile, "mmTestSkin", QKeySequence(Qt::Key_F4), [this] { mmTestSkinClick(); });
  mmFile->addSeparator();
  mmSave = action(mmFile, "mmSave", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { mmSaveClick(); });
  mmSaveAs = action(mmFile, "mmSaveAs", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S),
                    [this] { mmSaveAsClick(); });
  mmSaveAsDir = action(mmFile, "mmSaveAsDir", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_P),
                       [this] { mmSaveAsDirClick(); });
  mmFile->addSeparator();
  // Goes through close() so that closeEvent can still ask about unsaved edits.
  mmExit = action(mmFile, "mmExit", QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
  // The settings item has no key: Ctrl+P belongs to mmOpenDir, which comes first.
  mmSkinInfo = action(nullptr, "mmSkinInfo", QKeySequence(Qt::CTRL | Qt::Key_I),
                      [this] { TFormSkinInfo::showInfo(*this); });
  mmSettings = action(nullptr, "mmSettings", QKeySequence(), [this] {
    // Shown without blocking the main window, unlike the About dialog with its exec(). The raise
    // is for a dialog that is already open behind another window, which show() alone leaves there.
    FormSettings->show();
    FormSettings->raise();
  });
  mmAbout = action(nullptr, "mmAbout", QKeySequence(Qt::CTRL | Qt::Key_A), [this] {
    FormAbout->exec();
  });
}

// Left: the element tree above the six colour-set buttons.
void TFormMain::buildLeftPanel() {
  PanelLeft = new QWidget(m_split);
  PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
  auto *left = new QVBoxLayout(PanelLeft);
  left->setContentsMargins(2, 2, 2, 2);
  TreeViewList = new QTreeWidget(PanelLeft);
  TreeViewList->setObjectName(QStringLiteral("TreeViewList"));
  TreeViewList->setHeaderHidden(true);
  // The roots are created in the order of m_roots, and UpdateLang names them by the same index:
  // entry files, fonts, main window, about window. The two must change together.
  for (auto &root : m_roots) root = new QTreeWidgetItem(TreeViewList);
  left->addWidget(TreeViewList, 1);
  auto *grid = new QWidget(PanelLeft);
  grid->setObjectName(QStringLiteral("GridPanelBtn"));
  auto *gl = new QGridLayout(grid);
  gl->setContentsMargins(0, 0, 0, 0);
  static const char *const colorNames[6] = {"bbColoPL",  "bbColoPopup", "bbColoFOD",
                                            "bbColoSOD", "bbColoCAP",   "bbColoOSD"};
  for (int i = 0; i < 6; ++i) {
    m_colorButtons[i] = new QPushButton(grid);
    m_colorButtons[i]->setObjectName(QLatin1String(colorNames[i]));
    m_colorButtons[i]->setEnabled(false);  // the preview enables a set's button when it exists
    // Two buttons to a row: index 3 goes to row 1, column 1.
    gl->addWidget(m_colorButtons[i], i / 2, i % 2);
  }
  left->addWidget(grid);
}

// Right: the preview area with its window buttons, above the magnifier.
void TFormMain::buildImagePanel() {
  PanelImage = new QWidget(m_split);
  PanelImage->setObjectName(QStringLiteral("PanelImage"));
  auto *right = new QVBoxLayout(PanelImage);
  right->setContentsMargins(0, 0, 0, 0);
  m_rightSplit = new QSplitter(Qt::Vertical, PanelImage);
  m_rightSplit->setObjectName(QStringLiteral("SplitterZoom"));
  m_rightSplit->setHandleWidth(5);
  right->addWidget(m_rightSplit);
  auto *top = new QWidget(m_rightSplit);
  auto *topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->setSpacing(0);
  auto *buttons = new QHBoxLayout;
  buttons->setContentsMargins(2, 2, 2, 2);
  // A QButtonGroup is exclusive by default, so checking one window button unchecks the one before
  // it.
  auto *group = new QButtonGroup(this);
  static const char *const speedNames[4] = {"sbMain", "sbAbout", "sbFOD", "sbSOD"};
  for (int i = 0; i < 4; ++i) {
    m_speedButtons[i] = new QToolButton(top);
    m_speedButtons[i]->setObjectName(QLatin1String(speedNames[i]));
    m_speedButtons[i]->setCheckable(true);
    m_speedButtons[i]->setToolButtonStyle(Qt::ToolButtonTextOnly);
    group->addButton(m_speedButtons[i]);
    buttons->addWidget(m_speedButtons[i]);
  }
  m_speedButtons[0]->setChecked(true);
  buttons->addStretch();
  topLayout->addLayout(buttons);
  ScrollBoxSkin = new QScrollArea(top);
  ScrollBoxSkin->setObjectName(QStringLiteral("ScrollBoxSkin"));
  auto *preview = new PreviewArea(ScrollBoxSkin);
  preview->face = fromTColor(EditorSettings.BackgroundFaceColor);
  preview->onClick = [this] { ScrollBoxSkinClick(); };
  m_previewArea = preview;
  ScrollBoxSkin->setWidget(m_previewArea);
  // Lets the area grow with the scroll box, so the background colour fills the visible part.
  ScrollBoxSkin->setWidgetResizable(true);
  topLayout->addWidget(ScrollBoxSkin, 1);

  PanelZoom = new QWidget(m_rightSplit);
  PanelZoom->setObjectName(QStringLiteral("PanelZoom"));
  PanelZoom->setMinimumHeight(50);
  auto *zoom = new QHBoxLayout(PanelZoom);
  zoom->setContentsMargins(2, 2, 2, 2);
  ImageZoom = new QLabel(PanelZoom);
  ImageZoom->setObjectName(QStringLiteral("ImageZoom"));
  ImageZoom->setMinimumSize(1, 1);
  // The label shows a pixmap made to its own size. With the usual policy that pixmap would set the
  // label's size hint and keep the panel from being made smaller again; ignoring the hint leaves
  // the size to the splitter.
  ImageZoom->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  ImageZoom->setStyleSheet(QStringLiteral("background: black;"));
  ImageZoom->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  zoom->addWidget(ImageZoom, 1);
  auto *zoomSide = new QVBoxLayout;
  tbZoomLevel = new QSlider(Qt::Vertical, PanelZoom);
  tbZoomLevel->setObjectName(QStringLiteral("tbZoomLevel"));
  tbZoomLevel->setRange(0, 9);
  // A vertical slider has its minimum at the bottom; inverted, position 0 is at the top. Since the
  // factor is 10 minus the position, the top means factor 10 and the bottom factor 1.
  tbZoomLevel->setInvertedAppearance(true);
  lbZoomLevel = new QLabel(PanelZoom);
  lbZoomLevel->setObjectName(QStringLiteral("lbZoomLevel"));
  lbZoomLevel->setAlignment(Qt::AlignCenter);
  zoomSide->addWidget(tbZoomLevel, 1, Qt::AlignHCenter);
  zoomSide->addWidget(lbZoomLevel);
  zoom->addLayout(zoomSide);
  connect(tbZoomLevel, &QSlider::valueChanged, this, [this](int pos) { setZoomLevel(10 - pos); });
  // Dragging the splitter changes the label's height without resizing the window, so resizeEvent
  // does not cover it.
  connect(m_rightSplit, &QSplitter::splitterMoved, this, [this] { ResizeZoom(); });
  m_rightSplit->setStretchFactor(0, 1);
  m_rightSplit->setStretchFactor(1, 0);
}

void TFormMain::startRepaintTimer() { TimerRepaint->start(); }

// Polls instead of being told: each tick brings the caption and the preview in line with the
// model, so code that edits the model need not ask for a repaint.
void TFormMain::TimerRepaintTimer() {
  updateCaption();
  Q_EMIT previewRebuild();
  rebuildPreview();
  m_previewArea->update();
}

void TFormMain::showEvent(QShowEvent *e) {
  QMainWindow::showEvent(e);
  // Show events come again whenever the window is hidden and shown, but the start-up steps must
  // run once. The flag is set before FormShow because message boxes opened there run their own
  // event loop, in which another show event may arrive.
  if (!m_shown) {
    m_shown = true;
    FormShow();
  }
}

void TFormMain::FormShow() {
  static_cast<PreviewArea *>(m_previewArea)->face = fromTColor(EditorSettings.BackgroundFaceColor);
  tbZoomLevel->setValue(10 - m_zoomFactor);
  // Needed beside the line above: the slider starts at position 0, so for factor 10 setValue
  // changes nothing and sends no signal, and the label and the zoom size would stay unset.
  setZoomLevel(m_zoomFactor);
  // The preview side gets what the left panel leaves, but at least 100: a window 792 wide with a
  // left width of 200 asks for 592.
  m_split->setSizes({EditorSettings.PanelLeftWidth, qMax(100, width() - EditorSettings.PanelLeftWidth)});
  m_rightSplit->setSizes(
      {qMax(100, height() - EditorSettings.PanelZoomHeight), EditorSettings.PanelZoomHeight});
  if (EditorSettings.SevePosSize) {
    RestoreFormPlacement();
  } else if (QScreen *screen = this->screen()) {
    // Without a kept position the window is centred by its frame, title bar included, in the part
    // of the screen that panels and docks leave free.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  // Kept or built larger than the screen (a small or scaled one), or kept on a monitor that is
  // gone: the window is fitted to the screen, its title bar and menus reachable.
  platform::FitOntoScreen(this);
  UpdateRecentMenu();
  // Comes before the command line is handled, because loading a skin can show questions and errors
  // whose texts come from the language.
  ReloadLang();
  offerKeptSkin();
  if (!m_args.isEmpty()) handleCommandLine(m_args);
}

void TFormMain::setPreviewFace(const QColor &c) {
  // The cast holds because buildImagePanel creates m_previewArea as a PreviewArea. The colour is a
  // plain field, so the repaint has to be asked for.
  static_cast<PreviewArea *>(m_previewArea)->face = c;
  m_previewArea->update();
}

void TFormMain::setCaptionFor(const QString &fileName) {
  // Remembered because updateCaption rebuilds the whole title later, when only the modified flag
  // has changed.
  m_captionFile = fileName;
  updateCaption();
}

// The caption carries a "*" while the skin has unsaved changes; the dialogs, the tree and the
// preview only set the model's flag, so the repaint timer brings the caption up to date.
void TFormMain::updateCaption() {
  // The mark follows the closing bracket: a changed Blue.qxs shows as "[Blue.qxs]*".
  setWindowTitle(kCaption.arg(m_captionFile) + (m_model.SkinModified ? QStringLiteral("*") : QString()));
}

void TFormMain::showMessage(const QString &text) {
  platform::dialogs().message(this, text, QString(), DialogIcon::None, {DialogButton::Ok},
                              DialogButton::Ok);
}

// ---- language ----

void TFormMain::ReloadLang() {
  const QString l = EditorSettings.Language;
  auto notify = [this](const QString &t) { showMessage(t); };
  // A stored language whose file is gone falls back to English (built in when its file is
  // gone too) and is replaced by it in the settings.
  if (m_lng.hasFile(l)) {
    // Problems found while loading are passed to notify, which shows them in a message box.
    m_lng.Load(l, notify);
  } else {
    m_trace.trace(QStringLiteral("ReloadLang: No \"%1\" language file was found! Loading default "
                                 "one: English")
                      .arg(l));
    m_lng.Load(QStringLiteral("English"), notify);
    EditorSettings.Language = QStringLiteral("English");
  }
  ApplyLangTexts();
}

void TFormMain::ApplyLangTexts() {
  // UpdateLang covers this window alone; the calls after it pass the language on to the others.
  // The pointers are used unchecked, so the dialogs and preview windows must exist before the
  // first call, which FormShow makes through ReloadLang.
  UpdateLang();
  FormAbout->UpdateLang();
  FormQxSkin->UpdateLang(m_lng);
  FormFOD->UpdateLang(m_lng);
  FormSOD->UpdateLang(m_lng);
  FormPropMain->UpdateLang();
  FormSettings->UpdateLang();
  FormArea->UpdateLang();
  FormFont->UpdateLang();
  FormColors->UpdateLang();
  FormSkinInfo->UpdateLang();
  FormPictures->UpdateLang();
  updateDialogTexts();
}

void TFormMain::UpdateLang() {
  const TLng &l = m_lng;
  mmFile->setTitle(l.get("Main.Menu.File"));
  mmNew->setText(l.get("Main.Menu.New"));
  mmOpen->setText(l.get("Main.Menu.Open"));
  mmOpenDir->setText(l.get("Main.Menu.OpenDir"));
  mmLastFiles->setTitle(l.get("Main.Menu.RecentFiles"));
  mmTestSkin->setText(l.get("Main.Menu.Test"));
  mmSave->setText(l.get("Main.Menu.Save"));
  mmSaveAs->setText(l.get("Main.Menu.SaveAs"));
  mmSaveAsDir->setText(l.get("Main.Menu.SaveAsDir"));
  mmExit->setText(l.get("Main.Menu.Exit"));
  mmSkinInfo->setText(l.get("Main.Menu.SkinInfo"));
  mmSettings->setText(l.get("Main.Menu.Settings"));
  mmAbout->setText(l.get("Main.Menu.About"));
  // Matched by index to the names in buildLeftPanel; a changed order in one list needs the same
  // change in the other.
  const char *const colorKeys[6] = {"Main.ColoPL",  "Main.ColoPopup", "Main.ColoFOD",
                                    "Main.ColoSOD", "Main.ColoCAP",   "Main.ColoOSD"};
  for (int i = 0; i < 6; ++i) m_colorButtons[i]->setText(l.get(colorKeys[i]));
  // Same order as the window buttons made in buildImagePanel.
  const char *const speedKeys[4] = {"Main.MainWindow", "Main.AboutWindow", "Main.FODWindow",
                                    "Main.SODWindow"};
  for (int i = 0; i < 4; ++i) m_speedButtons[i]->setText(l.get(speedKeys[i]));
  const char *const rootKeys[4] = {"Main.List.EntryFiles", "Main.List.Fonts", "Main.List.MainWnd",
                                   "Main.List.WndAbout"};
  for (int i = 0; i < 4; ++i) m_roots[i]->setText(0, l.get(rootKeys[i]));
  // Visits the whole tree and renames the nodes that stand for a slot of the skin. The roots were
  // named just above.
  for (QTreeWidgetItemIterator it(TreeViewList); *it; ++it) {
    const SlotRef s = slotOfNode(*it);
    if (!s.isNull()) (*it)->setText(0, nodeText(s));
  }
}

// ---- magnifier ----

void TFormMain::setZoomLevel(int factor) {
  // Clamped to 1 to 10, which keeps the divisions in ResizeZoom valid and fits the byte stored in
  // the settings. The destructor writes that setting, so the level returns at the next start.
  m_zoomFactor = qBound(1, factor, 10);
  EditorSettings.ZoomLevel = uint8_t(m_zoomFactor);
  lbZoomLevel->setText(QString::number(m_zoomFactor));
  ResizeZoom();
}

void TFormMain::ResizeZoom() {
  const int f = m_zoomFactor;
  // The picture size is the label's size rounded down to a multiple of the factor: 250 pixels at
  // factor 4 give 248. A label smaller than the factor gives 0, on which zoomAt draws nothing.
  m_zoomW = f * (ImageZoom->width() / f);
  m_zoomH = f * (ImageZoom->height() / f);
  ImageZoom->clear();
}

void TFormMain::resizeEvent(QResizeEvent *e) {
  QMainWindow::resizeEvent(e);
  ResizeZoom();
}

void TFormMain::zoomAt(const QPoint &global) {
  // The label can get a new size without the window's resize event or the splitter's signal, for
  // instance when the layout settles later, so the stored size is checked on every tick.
  if (m_zoomW != m_zoomFactor * (ImageZoom->width() / m_zoomFactor) ||
      m_zoomH != m_zoomFactor * (ImageZoom->height() / m_zoomFactor))
    ResizeZoom();
  if (isMinimized() || m_zoomW <= 0 || m_zoomH <= 0) return;
  // hw and hh are half the shown part, in source pixels: a picture 248 wide at factor 4 gives hw =
  // 124 / 4 = 31, so 62 source pixels are copied and stretched to 248.
  const int f = m_zoomFactor, hw = (m_zoomW / 2) / f, hh = (m_zoomH / 2) / f;
  // The part of `area` around `at` that the magnifier shows, kept inside `area`.
  auto around = [&](const QPoint &at, const QRect &area) {
    // Centred on the mouse, then pushed back inside. Right and bottom are corrected last, so a
    // rectangle larger than the area keeps to those edges and sticks out at the left and top.
    QRect r(at.x() - hw, at.y() - hh, 2 * hw, 2 * hh);
    if (r.left() < area.left()) r.moveLeft(area.left());
    if (r.top() < area.top()) r.moveTop(area.top());
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    return r;
  };
  QPixmap shot;
  QPoint p;
  QRect src;
  // On X11 the screen itself is copied wherever the mouse is (any program, the desktop);
  // elsewhere (Wayland, no display) only the editor's own windows can be.
  QScreen *screen = QGuiApplication::platformName() == QLatin1String("xcb") ? QGuiApplication::screenAt(global) : nullptr;
  if (screen) {
    // The mouse position and this rectangle are in desktop coordinates, while grabWindow counts
    // from the screen's own corner. For a second screen starting at x = 1920, desktop x = 2000 is
    // column 80.
    const QRect g = screen->geometry();
    src = around(global, g);
    if (src.width() <= 0 || src.height() <= 0) return;
    shot = screen->grabWindow(0, src.x() - g.x(), src.y() - g.y(), src.width(), src.height());
    p = global;
  }
  // Reached without an X11 screen and also when the screen copy came back empty. From here p and
  // src are both in the window's coordinates, so the cross-hair sum below holds for either source.
  if (shot.isNull()) {
    QWidget *w = QApplication::topLevelAt(global);
    // The mouse is over no window of the editor: the last picture stays in the magnifier.
    if (!w) return;
    p = w->mapFromGlobal(global);
    src = around(p, w->rect());
    if (src.width() <= 0 || src.height() <= 0) return;
    shot = w->grab(src);
  }
  QImage out(m_zoomW, m_zoomH, QImage::Format_RGB32);
  out.fill(Qt::black);
  QPainter painter(&out);
  painter.drawPixmap(QRect(0, 0, m_zoomW, m_zoomH), shot);
  painter.end();
  // The cross-hair inverts what lies under it, so it shows on any colour.
  const int cx = (p.x() - src.left()) * f, cy = (p.y() - src.top()) * f;
  // The bounds check is needed near a screen edge. There the shown part is shifted while the mouse
  // is not, so the cross leaves the middle: one pixel from the left edge at factor 4, cx is 4 and
  // the left arm would reach -6. The mask flips the colour bits and leaves alpha alone.
  auto invert = [&out](int x, int y) {
    if (x >= 0 && y >= 0 && x < out.width() && y < out.height())
      out.setPixel(x, y, out.pixel(x, y) ^ 0x00ffffff);
  };
  for (int d = -10; d <= 10; ++d) {
    // The vertical arm covers the centre. The horizontal one skips it, since inverting it twice
    // would restore the old colour.
    invert(cx, cy + d);
    if (d != 0) invert(cx + d, cy);
  }
  ImageZoom->setPixmap(QPixmap::fromImage(out));
}

// ---- recent files ----

void TFormMain::AddRecentFile(const QString &name) {
  pushRecent(name);
  // Kept apart from the list in the settings so that the destructor can replay this session's
  // opens onto the list as stored by then.
  m_opened.append(name);
}

void TFormMain::pushRecent(const QString &name) {
  auto &e = EditorSettings.LastFiles;
  const int n = qBound(1, int(EditorSettings.NumLastFiles), 10);
  // Starts at the last allowed entry, which is the one pushed out when the name is new. With four
  // entries A, B, C, D, adding C gives C, A, B, D, while adding E gives E, A, B, C and drops D.
  // Names are compared exactly, so two spellings of one path count as two entries.
  int pos = n - 1;
  for (int i = 0; i < n; ++i)
    if (e[i] == name) {
      pos = i;
      break;
    }
  for (int i = pos; i > 0; --i) e[i] = e[i - 1];
  e[0] = name;
}

void TFormMain::UpdateRecentMenu() {
  const int n = EditorSettings.NumLastFiles;
  for (int i = 0; i < 10; ++i) {
    QString &entry = EditorSettings.LastFiles[i];
    // Surplus entries are emptied in the settings, not merely hidden, so raising the number later
    // does not bring them back.
    if (i >= n) entry.clear();
    // The name with its folder: skins of one name in several folders stay apart.
    const QString folder = QFileInfo(QDir::cleanPath(entry)).absolutePath();
    // For the folder skin "/skins/Blue/" this gives "Blue  (/skins)". Without cleanPath above, the
    // trailing slash would make Qt name "/skins/Blue" as the folder.
    m_recent[i]->setText(entry.isEmpty() ? QString() : lastPart(entry) + QStringLiteral("  (") + folder + QLatin1Char(')'));
    m_recent[i]->setVisible(i < n && !entry.isEmpty());
  }
}

void TFormMain::LastFilesClick(int i) {
  if (i < 0 || i >= 10) return;
  const QString entry = EditorSettings.LastFiles[i];
  if (entry.isEmpty()) return;
  // What is on disk now decides, since the list does not store the kind. A path that no longer
  // exists is not a folder and goes to LoadFile.
  if (QFileInfo(entry).isDir())
    LoadDir(true, entry);
  else
    LoadFile(true, entry);
}

// ---- opening ----

bool TFormMain::askToSave(const QString &text) {
  // True means the caller may drop the open skin: nothing was changed, the user chose No, or the
  // save succeeded. False means the caller must stop, after Cancel or a save that failed or was
  // given up.
  if (!m_model.SkinModified) return true;
  const DialogButton b = platform::dialogs().message(
      this, text, m_lng.get("Common.Warning"), DialogIcon::Question,
      {DialogButton::Yes, DialogButton::No, DialogButton::Cancel}, DialogButton::Yes);
  if (b == DialogButton::Cancel) return false;
  if (b == DialogButton::No) return true;
  // A skin that has a file is saved there; only a new skin asks for a name.
  if (SkinFileName.isEmpty()) return mmSaveAsClick();
  if (!writeSkin(SkinFileName, SkinIsFolder, true)) return false;
  warnIfIncomplete();
  return true;
}

bool TFormMain::saveAsArchiveChosen(QString *chosen) {
  QString name = platform::dialogs().saveFile(this, QString(), QDir::currentPath(), kSaveFilter);
  if (name.isEmpty()) return false;
  // "Blue" is saved as "Blue.qxs", while a name that already has a suffix is taken as typed.
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".qxs");
  if (!writeSkin(name, false, true)) return false;
  // Filled only after the file was written, so a caller does not take over the name of a failed
  // save.
  if (chosen) *chosen = name;
  return true;
}

// One wording for every save question (New, Open, Open folder, close).
QString TFormMain::modifiedQuestion() const {
  return m_lng.get("Main.Modified0") + QStringLiteral("\n\n") + m_lng.get("Main.Modified1");
}

bool TFormMain::writeSkin(const QString &path, bool toFolder, bool clearsModified) {
  QString error;
  bool saved = false;
  // The pictures are encoded and packed beside the window, from a copy of the skin.
  const SkinModel snapshot = m_model;
  m_trace.trace(QStringLiteral("+TFormMain::writeSkin()"));
  // The lambda works on this function's locals by reference, and the result is read right after
  // the call, so the work must be finished when runBesideWindow returns.
  runBesideWindow([&] { saved = SkinPackageWriter(snapshot, &m_trace).SaveSkin(path, toFolder, &error, &m_lng); });
  m_trace.trace(QStringLiteral("-TFormMain::writeSkin()"));
  // The failure is reported here; callers only have to stop on false.
  if (!saved) {
    platform::dialogs().message(this, m_lng.get("Error.UnableToSaveSkin") + QLatin1Char('\n') + error,
                                QString(), DialogIcon::Error, {DialogButton::Ok}, DialogButton::Ok);
    return false;
  }
  // Left set for a test copy, because the skin's own file does not hold the edits yet.
  if (clearsModified) m_model.SkinModified = false;
  updateCaption();
  return true;
}

void TFormMain::warnIfIncomplete() {
  const QStringList missing = m_model.missingMainContainers();
  if (missing.isEmpty()) return;
  // The language text spells a line break as a backslash and an n. The replacement comes before
  // arg, so the inserted names are left as they are.
  platform::dialogs().message(this,
                              m_lng.get("Warning.NoContainer").replace(QLatin1String("\\n"), QLatin1String("\n"))
                                  .arg(missing.join(QStringLiteral(", "))),
                              m_lng.get("Common.Warning"), DialogIcon::Warning, {DialogButton::Ok}, DialogButton::Ok);
}

void TFormMain::LoadFile(bool given, const QString &path) {
  m_trace.trace(QStringLiteral("+TFormMain::LoadFile()"));
  QString file = path;
  // Asked before the file dialog, so a Cancel here ends the whole action. With given set the path
  // is used as passed, otherwise the dialog's choice replaces it and an empty choice means
  // cancelled.
  if (askToSave(modifiedQuestion())) {
    if (!given)
      file = platform::dialogs().openFile(this, QString(), platform::programDir(), kOpenFilter);
    if (!file.isEmpty()) {
      // What a save cut off by a crash or a kill left beside the package goes first.
      SkinPackageWriter::RemoveLeftovers(file, false);
      // The reader fills a model of its own and m_model is left alone meanwhile. afterLoad copies
      // the result, so this one may go when the function ends.
      auto loaded = std::make_unique<SkinModel>();
      LoadResult r;
      runBesideWindow([&] { r = SkinPackageReader(*loaded, m_lng, &m_trace).loadArchive(file); });
      // A null model tells afterLoad that reading failed. The messages are passed in both cases,
      // as a skin can load and still have something to report.
      afterLoad(r.ok ? loaded.get() : nullptr, file, false, r.messages);
    }
  }
  m_trace.trace(QStringLiteral("-TFormMain::LoadFile()"));
}

void TFormMain::LoadDir(bool given, const QString &folder) {
  m_trace.trace(QStringLiteral("+TFormMain::LoadDir()"));
  QString dir = folder;
  if (askToSave(modifiedQuestion())) {
    if (!given) dir = platform::dialogs().chooseFolder(this, QString(), platform::programDir());
    // Refused only when the folder exists and has neither interface.xml nor the .qxse-save entry.
    // The latter marks a save that was cut off, which RemoveLeftovers below has to deal with
    // first. A path that is not a folder skips this message and goes on to the reader.
    if (!dir.isEmpty() && QFileInfo(dir).isDir() && platform::findFileNoCase(dir, QStringLiteral("interface.xml")).isEmpty() &&
        !QFileInfo::exists(QDir(dir).filePath(QStringLiteral(".qxse-save")))) {
      // No skin here (an empty folder, say): said as such, with the way to make a folder skin.
      showMessage(m_lng.get("Error.NoSkinInFolder").replace(QLatin1String("\\n"), QLatin1String("\n")).arg(dir));
    } else if (!dir.isEmpty()) {
      // A save of this folder cut off by a crash or a kill is finished or undone first, so the
      // skin is read whole, old or new.
      SkinPackageWriter::RemoveLeftovers(dir, true);
      auto loaded = std::make_unique<SkinModel>();
      LoadResult r;
      runBesideWindow([&] { r = SkinPackageReader(*loaded, m_lng, &m_trace).loadFolder(dir); });
      afterLoad(r.ok ? loaded.get() : nullptr, dir, true, r.messages);
    }
  }
  m_trace.trace(QStringLiteral("-TFormMain::LoadDir()"));
}

void TFormMain::afterLoad(const SkinModel *loaded, const QString &path, bool folder,
                          const QStringList &messages, bool remember) {
  for (const QString &m : messages)
    platform::dialogs().message(this, m, QString(), DialogIcon::Error, {DialogButton::Ok},
                                DialogButton::Ok);
  // A package that failed to load replaces nothing: the skin that was open stays, with its
  // file and its unsaved edits.
  if (!loaded) return;
  clearTree();
  // The modified flag is part of the model and arrives with this copy.
  m_model = *loaded;
  resetPreview();
  SkinFileName = path;
  SkinIsFolder = folder;
  // The three file fields go together: for a folder skin SkinFolder equals SkinFileName, for an
  // archive it is empty. Save and Test choose their target by them.
  SkinFolder = folder ? path : QString();
  setCaptionFor(lastPart(path));
  m_trace.trace(QStringLiteral("+Заполнение списка"));
  FillTree();
  m_trace.trace(QStringLiteral("-Заполнение списка"));
  // The preview takes the size the skin defines for its main window, but at least 300 by 200, so a
  // missing or tiny size still leaves something to work on.
  FormQxSkin->resize(qMax(300, int(m_model.WndDefMain.Width)), qMax(200, int(m_model.WndDefMain.Height)));
  rebuildPreview();
  // A caller that passes false leaves the recent files as they were.
  if (!remember) return;
  AddRecentFile(path);
  UpdateRecentMenu();
}

void TFormMain::handleCommandLine(const QStringList &args) {
  if (args.isEmpty()) return;
  QString file = args.first();
  // Only the first argument counts, and anything but a .qxs name is passed over without a message,
  // unlike a dropped file.
  if (QFileInfo(file).suffix().toLower() != QLatin1String("qxs")) return;
  // A bare name is looked up beside the program: "Blue.qxs" becomes the program folder plus
  // "/Blue.qxs". A name with a slash, such as "./Blue.qxs", is left as given.
  if (!file.contains(QLatin1Char('/'))) file = platform::programDir() + QLatin1Char('/') + file;
  LoadFile(true, file);
}

void TFormMain::openDropped(const QStringList &files) {
  if (files.isEmpty()) return;
  // A skin dropped while one is read or written opens after that work, as the keys do.
  if (workingBesideWindow()) {
    m_trace.trace(QStringLiteral("Dropped during the work, opened after it"));
    // The list is captured by value because the call runs after this function has returned. It
    // then passes the same check again.
    afterWorkBesideWindow(this, [this, files] { openDropped(files); });
    return;
  }
  // Of several dropped files only the first is opened.
  const QString file = files.first();
  if (QFileInfo(file).suffix().toLower() == QLatin1String("qxs"))
    LoadFile(true, file);
  else
    showMessage(m_lng.get("Error.UnsupportedFile"));
}

void TFormMain::dragEnterEvent(QDragEnterEvent *e) {
  // Accepts whatever carries URLs; the kind of file is judged at the drop, where a message can
  // explain a refusal.
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent *e) {
  QStringList files;
  // Addresses that are not local files are left out. If none remain, openDropped returns without a
  // message.
  for (const QUrl &u : e->mimeData()->urls())
    if (u.isLocalFile()) files << u.toLocalFile();
  e->acceptProposedAction();
  openDropped(files);
}

// ---- new, save, test ----

void TFormMain::mmNewClick() {
  if (!askToSave(modifiedQuestion())) return;
  m_model.reset();
  clearTree();
  resetPreview();
  rebuildPreview();
  // With an empty name the next save asks where to write, as for a skin that was never saved.
  SkinFileName.clear();
  SkinFolder.clear();
  SkinIsFolder = false;
  setCaptionFor(kNewSkin);
}

bool TFormMain::mmSaveClick() {
  // An unchanged skin counts as saved without being written, which includes a new one that has no
  // file yet.
  if (!m_model.SkinModified) return true;
  if (SkinFileName.isEmpty()) return mmSaveAsClick();
  if (!writeSkin(SkinFileName, SkinIsFolder, true)) return false;
  warnIfIncomplete();
  return true;
}

bool TFormMain::mmSaveAsClick() {
  QString name;
  if (!saveAsArchiveChosen(&name)) return false;
  // Reached after a successful write only; a cancelled or failed save keeps the skin tied to its
  // former file. From here on Save writes to the new archive, even if the skin came from a folder.
  SkinFileName = name;
  SkinIsFolder = false;
  SkinFolder.clear();
  setCaptionFor(lastPart(name));
  AddRecentFile(name);
  UpdateRecentMenu();
  warnIfIncomplete();
  return true;
}

bool TFormMain::mmSaveAsDirClick() {
  const QString start = SkinFileName.isEmpty() ? QDir::currentPath() : QFileInfo(SkinFileName).absolutePath();
  // The menu text serves as the dialog title, so its "&" key marker is removed.
  const QString dir = platform::dialogs().chooseFolder(this, m_lng.get("Main.Menu.SaveAsDir").remove(QLatin1Char('&')), start);
  if (dir.isEmpty()) return false;
  // Another skin's folder is not overwritten unasked.
  if (!(SkinIsFolder && QFileInfo(dir) == QFileInfo(SkinFolder)) &&
      !platform::findFileNoCase(dir, QStringLiteral("interface.xml")).isEmpty() &&
      platform::dialogs().message(this, m_lng.get("Main.ReplaceFolderSkin").replace(QLatin1String("\\n"), QLatin1String("\n")).arg(dir),
                                  m_lng.get("Common.Warning"), DialogIcon::Question,
                                  {DialogButton::Yes, DialogButton::No}, DialogButton::No) != DialogButton::Yes)
    return false;
  // The file fields below change only after this succeeds, so a failed write leaves Save pointing
  // at the former place.
  if (!writeSkin(dir, true, true)) return false;
  SkinFileName = dir;
  SkinIsFolder = true;
  SkinFolder = dir;
  setCaptionFor(lastPart(dir));
  AddRecentFile(dir);
  UpdateRecentMenu();
  warnIfIncomplete();
  return true;
}

QString TFormMain::playerPath() const {
  if (!EditorSettings.QXpath.isEmpty()) return EditorSettings.QXpath;
  // Without a configured path the player is expected next to the editor's folder: for an editor in
  // /opt/editor this gives /opt/QX.
  return QDir::cleanPath(platform::programDir() + QStringLiteral("/../QX"));
}

void TFormMain::mmTestSkinClick() {
  const QString player = playerPath();
  if (player.isEmpty()) return;
  QString path;
  // The user's folder is rewritten only when asked; else a copy is tested, as for an archive.
  bool inFolder = SkinIsFolder;
  if (SkinIsFolder && m_model.SkinModified) {
    const DialogButton b = platform::dialogs().message(
        this, m_lng.get("Main.TestFolder").replace(QLatin1String("\\n"), QLatin1String("\n")).arg(SkinFolder),
        m_lng.get("Common.Warning"), DialogIcon::Question,
        {DialogButton::Yes, DialogButton::No, DialogButton::Cancel}, DialogButton::No);
    if (b == DialogButton::Cancel) return;
    inFolder = b == DialogButton::Yes;
    // The user agreed to save, so the modified flag is cleared as in a normal save. If writing
    // fails, the test ends instead of running the old files.
    if (inFolder && !writeSkin(SkinFolder, true, true)) return;
  }
  if (inFolder) {
    path = SkinFolder;
  } else {
    // Only the test copy is written: the skin's own file is not touched unasked, and the skin
    // stays modified, so its edits are still offered for saving at close.
    // A player folder without skins of its own has no Skins folder yet.
    const QString skins = QFileInfo(player).absolutePath() + QStringLiteral("/Skins");
    QDir().mkpath(skins);
    // One fixed name, so each test replaces the copy of the one before. For the player /opt/QX
    // this is /opt/Skins/Testskin.qxs.
    path = skins + QStringLiteral("/Testskin.qxs");
    if (!writeSkin(path, false, false)) return;
  }
  // Tested all the same: the player then tells what it did instead.
  warnIfIncomplete();
  QProcess proc;
  proc.setProgram(player);
  // Passed as a single argument without a shell, so spaces in the path need no quoting. The path
  // is made absolute so that it does not depend on a working directory.
  proc.setArguments({QStringLiteral("/SKIN=") + QFileInfo(path).absoluteFilePath()});
  qx::platform::StartWithTerminationSignalsOpen(proc);
  proc.start();
  if (!proc.waitForStarted()) {
    showMessage(QStringLiteral("Unable send skin file to QX"));
    return;
  }
  // The editor takes no input until the player ends, but keeps painting; then it takes the
  // keyboard back, at the control that had it.
  QPointer<QWidget> focused = QApplication::focusWidget();
  // The focused control was noted above because disabling the window takes the focus from it. It
  // is held in a QPointer, which turns null if the control is deleted while the player runs.
  setEnabled(false);
  // If the player has already ended, its finished signal is past and the loop would wait for it
  // without end.
  if (proc.state() != QProcess::NotRunning) {
    QEventLoop loop;
    connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
    // Waiting here also keeps proc alive: a QProcess that is destroyed while its program runs
    // kills that program.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  setEnabled(true);
  platform::takeKeyboardFocus(this);
  // Restored only if the control still exists and belongs to this window, so focus is not sent
  // into another dialog.
  if (focused && isAncestorOf(focused)) focused->setFocus(Qt::OtherFocusReason);
}

// ---- closing ----

void TFormMain::closeEvent(QCloseEvent *e) {
  // An ending on request skips the question. Otherwise a Cancel or a failed save ignores the
  // event, and the window stays open with its edits.
  if (m_model.SkinModified && !m_endingOnRequest && !askToSave(modifiedQuestion())) {
    e->ignore();
    return;
  }
  // Reached only when the close goes through, so a close that was called off stores no placement.
  StoreFormPlacement();
  e->accept();
}

}  // namespace qx::skineditor
