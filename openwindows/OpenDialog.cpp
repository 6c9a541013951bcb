/*
 * Runs a dialog that browses folders and adds what is chosen to the playlist of the host, and that
 * keeps a list of favourite folders. Folder changes meet in ShowFolder, which moves the tree, the
 * list model and the watcher and then records the folder in the history and the recent list. The
 * list is shown by two views over one filtering proxy with one shared selection; a folder that
 * changes is read into a second model that replaces the first once loaded. The widgets are built
 * in the constructor, but texts, settings and the first folder wait for the first show. Closing by
 * any result passes through done, which stores the settings and the favourites.
 */
#include "openwindows/OpenDialog.h"

#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "core/SessionLog.h"
#include "openwindows/AddRules.h"
#include "openwindows/FavoritesFile.h"
#include "openwindows/OpenWindowsHost.h"
#include "openwindows/SimpList.h"
#include "platform/FolderModelEnds.h"
#include "platform/Colors.h"
#include "platform/Files.h"
#include "platform/UserFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QToolButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace S = qx::settings;
using namespace qx::openwindows;

namespace {
// The recent-folder file is read up to this size (a larger one is left unread).
constexpr qint64 kMaxRecentFoldersFile = 1 << 20;
}  // namespace

namespace qx::openwindows {

// The list's items: ".." first, folders before files, names in natural order; files that do
// not match the mask and files named *.zip (any case) are left out; recent items are coloured.
class ListProxy : public QSortFilterProxyModel {
 public:
  explicit ListProxy(QObject *parent) : QSortFilterProxyModel(parent) {}

  QString mask = QStringLiteral("*");
  bool colouring = false;  // false while the dialog starts
  bool highlight = false;
  int lastDays = 0;
  QColor colour;

  // The cast is unchecked, so the source model has to be a QFileSystemModel; makeListModel builds
  // the ones given to this proxy.
  QFileSystemModel *fs() const { return static_cast<QFileSystemModel *>(sourceModel()); }

  // From what the model's own thread looked at (its information is cached with the item), so
  // the window's thread never looks at the file itself.
  QDateTime itemDate(const QModelIndex &src) const {
    const QDateTime modified = fs()->lastModified(src);
    if (!modified.isValid()) return QDateTime();  // not there (any more)
    if (fs()->isDir(src)) {
      // A folder counts by its creation time, because its modification time moves whenever
      // something is added to or removed from it. Where the file system reports no creation time,
      // the modification time stands in.
      const QDateTime born = fs()->fileInfo(src).birthTime();
      return born.isValid() ? born : modified;
    }
    return modified;
  }

  bool recent(const QModelIndex &src) const {
    return highlight && IsRecentItem(itemDate(src), lastDays, QDateTime::currentDateTime());
  }

  QVariant data(const QModelIndex &index, int role) const override {
    if (role == Qt::ForegroundRole && colouring) {
      // The item is looked up through column 0, so the cells of a row share one colour whichever
      // column is being painted. Until colouring is switched on the base class answers, and no
      // dates are compared while the dialog is filling.
      const QModelIndex src = mapToSource(index.siblingAtColumn(0));
      return recent(src) ? colour : QColor(Qt::black);
    }
    return QSortFilterProxyModel::data(index, role);
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex &parent) const override {
    const QModelIndex src = sourceModel()->index(row, 0, parent);
    // The model also holds the folders leading down to the shown one, and these rows must pass
    // whatever the mask says. If one of them were filtered out, mapFromSource would have no index
    // for the shown folder and the views would lose their root.
    if (fs()->filePath(parent) != fs()->rootPath()) return true;  // the tree above the folder
    const QString name = fs()->fileName(src);
    // Folders are let through before the name tests, so a folder called "old.zip" stays in the
    // list while a file of that name is dropped, and the mask applies to files alone.
    if (name == QStringLiteral("..") || fs()->isDir(src)) return true;
    if (name.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) return false;
    return MaskMatches(mask, name);
  }

  // Compares in steps: the parent entry, then folders against files, then the sorted column. After
  // the second step both items are of the same kind, so testing one of them is enough for the size
  // comparison. Column 1 is the size and column 3 the date in QFileSystemModel; other columns, and
  // folders sorted by size, fall back to the natural order of names, where "track2" precedes
  // "track10".
  bool lessThan(const QModelIndex &a, const QModelIndex &b) const override {
    const QString na = fs()->fileName(a), nb = fs()->fileName(b);
    const bool upA = na == QStringLiteral(".."), upB = nb == QStringLiteral("..");
    if (upA != upB) return upA;
    const bool da = fs()->isDir(a), db = fs()->isDir(b);
    if (da != db) return da;
    if (a.column() == 1 && !da) return fs()->size(a) < fs()->size(b);
    if (a.column() == 3) return fs()->lastModified(a) < fs()->lastModified(b);
    return qx::platform::naturalLess(na, nb);
  }
};

}  // namespace qx::openwindows

namespace {

// The standard colours of the highlight colour box, VCL values with their names.
const struct {
  // Red sits in the low byte and blue in the third, so 0x0000FF is red and 0xFF0000 blue. Qt
  // orders them the other way round, which is why the value goes through colorFromTColor before it
  // is painted, while the raw number is what the settings keep.
  int value;
  const char *name;
} kStandardColours[] = {{0x000000, "Black"},  {0x000080, "Maroon"}, {0x008000, "Green"},   {0x008080, "Olive"},
                        {0x800000, "Navy"},   {0x800080, "Purple"}, {0x808000, "Teal"},    {0x808080, "Gray"},
                        {0xC0C0C0, "Silver"}, {0x0000FF, "Red"},    {0x00FF00, "Lime"},    {0x00FFFF, "Yellow"},
                        {0xFF0000, "Blue"},   {0xFF00FF, "Fuchsia"}, {0xFFFF00, "Aqua"},   {0xFFFFFF, "White"}};

QPushButton *button(QWidget *parent, const char *name, const QString &text) {
  auto *b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  // In a QDialog a push button is auto-default unless told otherwise and would answer the Enter
  // key. Enter is handled by keyDown here, according to the control that has the focus.
  b->setAutoDefault(false);
  return b;
}

QToolButton *toolButton(QWidget *parent, const char *name, const QString &text) {
  auto *b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setText(text);
  b->setAutoRaise(true);
  b->setFixedSize(33, 22);
  return b;
}

QCheckBox *checkBox(QWidget *parent, const char *name) {
  auto *c = new QCheckBox(parent);
  c->setObjectName(QLatin1String(name));
  return c;
}

// A link that leads to a folder counts as a folder, since isDir follows links. The empty string is
// turned away first, so callers may pass the text of an empty path box.
bool isFolder(const QString &p) { return !p.isEmpty() && QFileInfo(p).isDir(); }

// A symbolic link's final target when it exists, else empty; looked at on a media-read thread
// (platform/UserFiles.h) within the window's wait: a link that does not answer is taken as is.
QString linkTarget(const QString &path) {
  // The lambda takes its own copy of the path, because it runs on another thread. Three outcomes
  // come back: no value when the wait ran out, an empty string for something that is no link or
  // whose target is gone, and the target otherwise. Callers treat the first two alike and keep the
  // path they had.
  const std::optional<QString> target = qx::platform::AskUserFile<QString>([path] {
    const QFileInfo fi(path);
    if (!fi.isSymLink()) return QString();
    const QString found = fi.canonicalFilePath();
    return found.isEmpty() || !qx::platform::LookAtUserFile(found).exists ? QString() : found;
  });
  if (!target) LogMsgW(QStringLiteral("OpenDialog: the link does not answer; taken as it is: ") + path);
  return target.value_or(QString());
}

}  // namespace

// Keeps a reference to the host, which therefore has to outlive the dialog, and hands isFolder to
// the recent list as its test for folders. Only the widgets are made here; texts and settings are
// filled in by the first showEvent, so the controls are still without captions when the
// constructor returns.
TfrmOpenDialog::TfrmOpenDialog(OpenWindowsHost &host, QWidget *parent)
    : QDialog(parent), host_(host), recent_(host.RecentPaths(), isFolder) {
  setObjectName(QStringLiteral("frmOpenDialog"));
  setSizeGripEnabled(true);
  setMinimumSize(800, 500);
  resize(812, 546);
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(8);
  setFont(f);
  build();
}

// The folder models end off the window's thread: a folder of a share that stopped answering may
// hold their reader threads.
TfrmOpenDialog::~TfrmOpenDialog() { qx::platform::EndFolderModelsOf(this); }


// Puts the panels together from top to bottom. The navigator and the favourites panel both get the
// stretch factor 1 because they take turns in the same place. The controls are connected after
// they are made, and the event filters come last, since they need the finished widgets.
void TfrmOpenDialog::build() {
  auto *root = new QVBoxLayout(this);
  root->setContentsMargins(4, 2, 4, 4);
  root->setSpacing(3);

  buildNavigationBar();
  root->addWidget(pnlSubPanel);
  buildViewStyleMenu();
  buildFolderViews();
  root->addWidget(pnlNavigator, 1);
  buildFavoritesPanel();
  root->addWidget(pnlFavorites, 1);
  buildAddPanel();
  root->addWidget(pnlControls);

  // The filter box: the playlist's file-type filters in table order.
  const QStringList filters = host_.FilterTexts();
  // The host gives pairs of mask and description; the description becomes the visible text and the
  // mask the item's data. Four strings make two items, the first showing string 1 and carrying
  // string 0, and a last string without a partner is ignored. The box is filled before
  // connectControls, so no filter change is handled while the items arrive.
  for (int i = 0; i + 1 < filters.size(); i += 2) cbFilters->addItem(filters.at(i + 1), filters.at(i));
  connectControls();

  // The views and their viewports are both watched, because key events arrive at the view itself
  // while mouse presses and the wheel arrive at its viewport.
  for (QWidget *w : std::initializer_list<QWidget *>{
           this, SL, SLIcons, ShellTree, cbPath, cbFilters, clrHighlight, cbCloseAfterAdd, btnAddFolder, btnAddAll,
           btnAddSelected, btnClose, btnFavGo, btnFavAddPlaylist, btnFavDelete, FavList})
    w->installEventFilter(this);
  SL->viewport()->installEventFilter(this);
  SLIcons->viewport()->installEventFilter(this);
  ShellTree->viewport()->installEventFilter(this);
  // With an editable combo box the keys are typed into its inner line edit, so that widget needs
  // the filter as well; keyDown accepts either of the two as the path box.
  if (QLineEdit *e = cbPath->lineEdit()) e->installEventFilter(this);
}

// The navigation bar: back / forward / up, the view style, the path box and the favourites.
void TfrmOpenDialog::buildNavigationBar() {
  pnlSubPanel = new QWidget(this);
  pnlSubPanel->setObjectName(QStringLiteral("pnlSubPanel"));
  pnlSubPanel->setFixedHeight(27);
  auto *nav = new QHBoxLayout(pnlSubPanel);
  nav->setContentsMargins(0, 0, 0, 0);
  btnBack = toolButton(pnlSubPanel, "btnBack", QStringLiteral("\u2190"));
  btnForward = toolButton(pnlSubPanel, "btnForward", QStringLiteral("\u2192"));
  btnUp = toolButton(pnlSubPanel, "btnUp", QStringLiteral("\u2191"));
  btnViewStyle = toolButton(pnlSubPanel, "btnViewStyle", QStringLiteral("\u2261"));
  cbPath = new QComboBox(pnlSubPanel);
  cbPath->setObjectName(QStringLiteral("cbPath"));
  cbPath->setEditable(true);
  // Text typed by the user must not become an item by itself: the items mirror the recent-folder
  // list and are put in by syncPathBox.
  cbPath->setInsertPolicy(QComboBox::NoInsert);
  btnFavAdd = button(pnlSubPanel, "btnFavAdd", QString());
  btnFavorites = button(pnlSubPanel, "btnFavorites", QString());
  btnFavorites->setCheckable(true);
  btnFavAdd->setFixedSize(92, 22);
  btnFavorites->setFixedSize(92, 22);
  for (QWidget *w : {static_cast<QWidget *>(btnBack), static_cast<QWidget *>(btnForward),
                     static_cast<QWidget *>(btnUp), static_cast<QWidget *>(btnViewStyle)})
    nav->addWidget(w);
  nav->addWidget(cbPath, 1);
  nav->addWidget(btnFavAdd);
  nav->addWidget(btnFavorites);
}

void TfrmOpenDialog::buildViewStyleMenu() {
  pmViewStyle = new QMenu(this);
  pmViewStyle->setObjectName(QStringLiteral("pmViewStyle"));
  // The position in this array is the style number that setViewStyle takes and that is stored in
  // the settings: 0 icons, 1 list, 2 report. applyTexts relies on the same order when it sets the
  // captions.
  const char *viewNames[] = {"pmiIcons", "pmiList", "pmiReport"};
  for (int i = 0; i < 3; ++i) {
    QAction *a = pmViewStyle->addAction(QString());
    a->setObjectName(QLatin1String(viewNames[i]));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, i] { setViewStyle(i); });
  }
}

// Folder tree and file list.
void TfrmOpenDialog::buildFolderViews() {
  pnlNavigator = new QWidget(this);
  pnlNavigator->setObjectName(QStringLiteral("pnlNavigator"));
  auto *navLayout = new QVBoxLayout(pnlNavigator);
  navLayout->setContentsMargins(0, 0, 0, 0);
  splSplitter = new QSplitter(Qt::Horizontal, pnlNavigator);
  splSplitter->setObjectName(QStringLiteral("splSplitter"));
  splSplitter->setChildrenCollapsible(false);
  dirModel_ = new QFileSystemModel(this);
  // The tree reads a folder when it is expanded and does not watch it: a busy folder expanded
  // in it would be read again at every change of its files.
  dirModel_->setOption(QFileSystemModel::DontWatchForChanges, true);
  dirModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  dirModel_->setRootPath(QStringLiteral("/"));
  ShellTree = new QTreeView(splSplitter);
  ShellTree->setObjectName(QStringLiteral("ShellTree"));
  ShellTree->setModel(dirModel_);
  for (int c = 1; c < dirModel_->columnCount(); ++c) ShellTree->hideColumn(c);
  ShellTree->setHeaderHidden(true);
  ShellTree->setMinimumWidth(100);
  ShellTree->setIndentation(16);
  // The parent entry is wanted in the list, so only "." is excluded here, whereas the tree's
  // filter leaves out both dot entries. AllDirs keeps folders listed regardless of name filters.
  listModel_ = makeListModel(QDir::AllEntries | QDir::NoDot | QDir::AllDirs);
  folderWatch_ = new QFileSystemWatcher(this);
  rereadTimer_ = new QTimer(this);
  rereadTimer_->setSingleShot(true);
  rereadTimer_->setInterval(1000);
  connect(folderWatch_, &QFileSystemWatcher::directoryChanged, this, [this](const QString &dir) {
    // A running timer is not started again, so a folder that changes without pause is still read
    // about once a second instead of having its reading put off with every change. Reports about a
    // folder that is no longer shown are ignored.
    if (dir == folder_ && !rereadTimer_->isActive()) rereadTimer_->start();
  });
  connect(rereadTimer_, &QTimer::timeout, this, &TfrmOpenDialog::readFolderAgain);
  proxy_ = new ListProxy(this);
  proxy_->setSourceModel(listModel_);
  proxy_->setDynamicSortFilter(true);
  // The order is fixed to the name column, since sorting by clicking a header is turned off below.
  // With dynamic sorting on, rows that the model delivers later are put in their place as they
  // come.
  proxy_->sort(0);
  SL = new QTreeView(splSplitter);
  SL->setObjectName(QStringLiteral("SL"));
  SL->setModel(proxy_);
  SL->setRootIsDecorated(false);
  SL->setItemsExpandable(false);
  SL->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SL->setSelectionBehavior(QAbstractItemView::SelectRows);
  SL->setSortingEnabled(false);
  SL->setUniformRowHeights(true);
  SL->setMinimumWidth(100);
  SLIcons = new QListView(splSplitter);
  SLIcons->setObjectName(QStringLiteral("SLIcons"));
  SLIcons->setModel(proxy_);
  // Both views share one selection, so switching between them keeps what is selected, and
  // SL->selectionModel() answers for either. Qt accepts a foreign selection model only when it
  // works on the view's own model, hence the setModel call first.
  SLIcons->setSelectionModel(SL->selectionModel());
  SLIcons->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SLIcons->setResizeMode(QListView::Adjust);
  SLIcons->hide();
  for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(SL), static_cast<QAbstractItemView *>(SLIcons)}) {
    QPalette pal = v->palette();
    pal.setColor(QPalette::Base, qx::platform::colorFromTColor(16775920));
    pal.setColor(QPalette::Text, Qt::black);
    v->setPalette(pal);
    connect(v, &QAbstractItemView::doubleClicked, this, &TfrmOpenDialog::ListDoubleClick);
  }
  {
    QPalette pal = ShellTree->palette();
    pal.setColor(QPalette::Base, qx::platform::colorFromTColor(16775920));
    ShellTree->setPalette(pal);
  }
  splSplitter->setStretchFactor(1, 1);
  splSplitter->setStretchFactor(2, 1);
  navLayout->addWidget(splSplitter);
  // The tree and the list stay disabled until the first showEvent has something to fill them with.
  pnlNavigator->setEnabled(false);
}

// Favourites panel, shown in place of the tree and list.
void TfrmOpenDialog::buildFavoritesPanel() {
  pnlFavorites = new QWidget(this);
  pnlFavorites->setObjectName(QStringLiteral("pnlFavorites"));
  auto *favLayout = new QVBoxLayout(pnlFavorites);
  favLayout->setContentsMargins(0, 0, 0, 0);
  FavList = new CQXSimpList(pnlFavorites);
  FavList->setObjectName(QStringLiteral("FavList"));
  {
    QPalette pal = FavList->palette();
    pal.setColor(QPalette::Base, qx::platform::colorFromTColor(16775920));
    FavList->setPalette(pal);
  }
  favLayout->addWidget(FavList, 1);
  pnlAddFav = new QLabel(pnlFavorites);
  pnlAddFav->setObjectName(QStringLiteral("pnlAddFav"));
  pnlAddFav->setFixedHeight(26);
  pnlAddFav->hide();
  favLayout->addWidget(pnlAddFav);
  auto *favControls = new QWidget(pnlFavorites);
  favControls->setObjectName(QStringLiteral("pnlFavoritesControls"));
  auto *fc = new QHBoxLayout(favControls);
  fc->setContentsMargins(0, 0, 0, 0);
  btnFavGo = button(favControls, "btnFavGo", QString());
  btnFavAddPlaylist = button(favControls, "btnFavAddPlaylist", QString());
  btnFavDelete = button(favControls, "btnFavDelete", QString());
  fc->addWidget(btnFavGo);
  fc->addWidget(btnFavAddPlaylist);
  fc->addWidget(btnFavDelete);
  fc->addStretch();
  favLayout->addWidget(favControls);
  // The panel starts hidden, and the navigator takes the space. FavoritesClick and FavGoClick swap
  // the two, so that one is hidden whenever the other is shown.
  pnlFavorites->hide();
}

// Add panel.
void TfrmOpenDialog::buildAddPanel() {
  pnlControls = new QWidget(this);
  pnlControls->setObjectName(QStringLiteral("pnlControls"));
  auto *controls = new QVBoxLayout(pnlControls);
  controls->setContentsMargins(0, 0, 0, 0);
  gbAddPlaylist = new QGroupBox(pnlControls);
  gbAddPlaylist->setObjectName(QStringLiteral("gbAddPlaylist"));
  auto *gb = new QVBoxLayout(gbAddPlaylist);
  auto *row1 = new QHBoxLayout;
  btnAddFolder = button(gbAddPlaylist, "btnAddFolder", QString());
  btnAddAll = button(gbAddPlaylist, "btnAddAll", QString());
  btnAddSelected = button(gbAddPlaylist, "btnAddSelected", QString());
  for (QPushButton *b : {btnAddFolder, btnAddAll, btnAddSelected}) {
    b->setFixedHeight(24);
    b->setMinimumWidth(191);
    row1->addWidget(b);
  }
  FileNameFiltr = new QLineEdit(QStringLiteral("*"), gbAddPlaylist);
  FileNameFiltr->setObjectName(QStringLiteral("FileNameFiltr"));
  row1->addWidget(FileNameFiltr, 1);
  btnMin = toolButton(gbAddPlaylist, "btnMin", QStringLiteral("\u25bc"));
  btnMax = toolButton(gbAddPlaylist, "btnMax", QStringLiteral("\u25b2"));
  btnMin->setFixedSize(24, 24);
  btnMax->setFixedSize(24, 24);
  btnMax->hide();
  row1->addWidget(btnMin);
  row1->addWidget(btnMax);
  gb->addLayout(row1);
  pnlLower = new QWidget(gbAddPlaylist);
  auto *lower = new QGridLayout(pnlLower);
  lower->setContentsMargins(0, 0, 0, 0);
  cbDblClick = checkBox(pnlLower, "cbDblClick");
  cbRespectAIR = checkBox(pnlLower, "cbRespectAIR");
  // The box only displays the playlist's replace setting, which loadSettings translates into its
  // tick. The user cannot change it here, and saveSettings does not write it.
  cbRespectAIR->setEnabled(false);
  cbAlwaysFavs = checkBox(pnlLower, "cbAlwaysFavs");
  cbShowHidden = checkBox(pnlLower, "cbShowHidden");
  cbCloseAfterAdd = checkBox(pnlLower, "cbCloseAfterAdd");
  lower->addWidget(cbDblClick, 0, 0);
  lower->addWidget(cbRespectAIR, 1, 0);
  lower->addWidget(cbAlwaysFavs, 2, 0);
  lower->addWidget(cbShowHidden, 0, 1);
  lower->addWidget(cbCloseAfterAdd, 1, 1);
  // The group is made as a child of pnlLower, so pnlLower has to exist before this call, and the
  // call has to come before GroupBox1 is placed in the grid.
  buildHighlightGroup();
  lower->addWidget(GroupBox1, 0, 2, 3, 1);
  cbFilters = new QComboBox(pnlLower);
  cbFilters->setObjectName(QStringLiteral("cbFilters"));
  btnClose = button(pnlLower, "btnClose", QString());
  lower->addWidget(cbFilters, 3, 0, 1, 2);
  lower->addWidget(btnClose, 3, 2, Qt::AlignRight);
  gb->addWidget(pnlLower);
  controls->addWidget(gbAddPlaylist);
}

// The highlight of recently changed items.
void TfrmOpenDialog::buildHighlightGroup() {
  GroupBox1 = new QGroupBox(pnlLower);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  // The check box on a line of its own: beside the other controls it does not fit the form's
  // width and its text ran under the next label.
  auto *gl = new QVBoxLayout(GroupBox1);
  cbHighlight = checkBox(GroupBox1, "cbHighlight");
  gl->addWidget(cbHighlight);
  auto *hl = new QHBoxLayout;
  gl->addLayout(hl);
  lblLastDays = new QLabel(GroupBox1);
  lblLastDays->setObjectName(QStringLiteral("lblLastDays"));
  edtLastDays = new QLineEdit(QStringLiteral("0"), GroupBox1);
  edtLastDays->setObjectName(QStringLiteral("edtLastDays"));
  edtLastDays->setMaxLength(3);
  edtLastDays->setFixedWidth(40);
  UpDown1 = new QScrollBar(Qt::Vertical, GroupBox1);
  UpDown1->setObjectName(QStringLiteral("UpDown1"));
  // The range matches the three digits that edtLastDays accepts, so a number typed there can be
  // shown by the bar without being cut.
  UpDown1->setRange(0, 999);
  UpDown1->setInvertedControls(true);
  UpDown1->setInvertedAppearance(true);
  UpDown1->setFixedSize(16, 22);
  lblDays = new QLabel(GroupBox1);
  lblDays->setObjectName(QStringLiteral("lblDays"));
  lblColor = new QLabel(GroupBox1);
  lblColor->setObjectName(QStringLiteral("lblColor"));
  clrHighlight = new QComboBox(GroupBox1);
  clrHighlight->setObjectName(QStringLiteral("clrHighlight"));
  for (const auto &c : kStandardColours) {
    QPixmap swatch(12, 12);
    swatch.fill(qx::platform::colorFromTColor(c.value));
    // The item's data holds the raw colour number, not the converted colour; loadSettings looks up
    // the stored colour by it and the change handler reads it back into highlightColor_.
    clrHighlight->addItem(QIcon(swatch), QLatin1String(c.name), c.value);
  }
  for (QWidget *w : {static_cast<QWidget *>(lblLastDays),
                     static_cast<QWidget *>(edtLastDays), static_cast<QWidget *>(UpDown1),
                     static_cast<QWidget *>(lblDays), static_cast<QWidget *>(lblColor),
                     static_cast<QWidget *>(clrHighlight)})
    hl->addWidget(w);
}

// Wiring.
void TfrmOpenDialog::connectControls() {
  // The history has already moved its Index and set Navigating when it returns a folder. The
  // ShowFolder call ends in RecordFolder, which sees that mark and leaves the list of folders as
  // it is. An empty answer means the oldest entry is already shown.
  connect(btnBack, &QToolButton::clicked, this, [this] {
    const QString f = history_.GoBack();
    if (!f.isEmpty()) ShowFolder(f);
  });
  connect(btnForward, &QToolButton::clicked, this, [this] {
    const QString f = history_.GoForward();
    if (!f.isEmpty()) ShowFolder(f);
  });
  connect(btnUp, &QToolButton::clicked, this, &TfrmOpenDialog::goUp);
  // The ticks are set again each time the menu opens, so they follow the view in use even when the
  // stored style, rather than a menu click, has chosen it.
  connect(btnViewStyle, &QToolButton::clicked, this, [this] {
    const int style = viewStyle();
    const QList<QAction *> items = pmViewStyle->actions();
    for (int i = 0; i < items.size(); ++i) items[i]->setChecked(i == style);
    pmViewStyle->popup(btnViewStyle->mapToGlobal(btnViewStyle->rect().bottomLeft()));
  });
  // The signal comes from the user's choice of an item, and the flag covers the time in which
  // syncPathBox rebuilds the box itself. Text that names no folder is ignored and stays in the
  // box.
  connect(cbPath, &QComboBox::textActivated, this, [this](const QString &t) {
    if (!pathBoxSync_ && isFolder(t)) ShowFolder(t);
  });
  // Moving through the tree by mouse or keys shows the folder at once. The comparison with folder_
  // stops the handler when the tree reports the folder that is already in the list.
  connect(ShellTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &i) {
    const QString p = dirModel_->filePath(i);
    if (!p.isEmpty() && p != folder_) ShowFolder(p);
  });
  connect(cbFilters, &QComboBox::currentIndexChanged, this, [this](int) { filtersChange(); });
  connect(FileNameFiltr, &QLineEdit::textEdited, this, [this](const QString &t) { setMask(t); });
  // The clicked signal comes from the user alone and not from setChecked, which is why
  // loadSettings has to set both model filters itself after ticking the box. The two filters
  // repeat those given when the models were built, with the hidden entries added or not.
  connect(cbShowHidden, &QCheckBox::clicked, this, [this](bool on) {
    const QDir::Filters hidden = on ? QDir::Hidden : QDir::Filters();
    dirModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives | hidden);
    listModel_->setFilter(QDir::AllEntries | QDir::NoDot | QDir::AllDirs | hidden);
  });
  connect(cbHighlight, &QCheckBox::clicked, this, [this] { highlightChanged(); });
  // Fires for changes made in code too; loadSettings therefore blocks the box while it selects the
  // stored colour.
  connect(clrHighlight, &QComboBox::currentIndexChanged, this, [this](int) {
    highlightColor_ = clrHighlight->currentData().toInt();
    highlightChanged();
  });
  connect(UpDown1, &QScrollBar::valueChanged, this, [this](int v) {
    edtLastDays->setText(QString::number(v));
    lastDays_ = v;
    refreshList();
  });
  // The textEdited signal is not sent for setText, so the bar's handler can write the number here
  // without starting this one. Text that is not a number, such as an empty field, counts as 0
  // while the user is typing.
  connect(edtLastDays, &QLineEdit::textEdited, this, [this](const QString &t) {
    bool ok = false;
    const int v = t.toInt(&ok);
    lastDays_ = ok ? v : 0;
    refreshList();
  });
  connect(edtLastDays, &QLineEdit::editingFinished, this, [this] {
    edtLastDays->setText(NormalizeLastDays(edtLastDays->text()));
    lastDays_ = edtLastDays->text().toInt();
    // The bar is muted while it takes over the typed number; otherwise its valueChanged handler
    // would write the text and refresh the list a second time.
    const QSignalBlocker block(UpDown1);
    UpDown1->setValue(lastDays_);
    refreshList();
  });
  connect(btnAddFolder, &QPushButton::clicked, this, &TfrmOpenDialog::AddFolderClick);
  connect(btnAddAll, &QPushButton::clicked, this, &TfrmOpenDialog::AddAllClick);
  connect(btnAddSelected, &QPushButton::clicked, this, &TfrmOpenDialog::AddSelectedClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  // The collapsed state is stored here, in the handlers of the two buttons, and not in
  // collapsePanel. That way showEvent can apply the stored state without writing it again.
  connect(btnMin, &QToolButton::clicked, this, [this] {
    collapsePanel(true);
    S::OpenDialog_PanelMin.set(host_.Prefs(), true);
  });
  connect(btnMax, &QToolButton::clicked, this, [this] {
    collapsePanel(false);
    S::OpenDialog_PanelMin.set(host_.Prefs(), false);
  });
  connect(btnFavorites, &QPushButton::clicked, this, &TfrmOpenDialog::FavoritesClick);
  connect(btnFavAdd, &QPushButton::clicked, this, &TfrmOpenDialog::FavAddClick);
  connect(btnFavGo, &QPushButton::clicked, this, &TfrmOpenDialog::FavGoClick);
  connect(btnFavAddPlaylist, &QPushButton::clicked, this, &TfrmOpenDialog::FavAddPlaylistClick);
  connect(btnFavDelete, &QPushButton::clicked, this, &TfrmOpenDialog::FavDeleteClick);
  connect(FavList, &QListWidget::itemDoubleClicked, this, [this] { FavGoClick(); });
  connectListModel();
}

// ---------------------------------------------------------------------------------------------
// Showing, settings, closing

void TfrmOpenDialog::applyTexts() {
  QString caption = Translate("Forms.OpenDialog");
  // The name of the playing file is added to the title only when the host has both a playing entry
  // and an open file. The caption is made at the first show and does not follow a later change of
  // film.
  if (host_.PlayingIndex() >= 0 && !host_.CurrentFileName().isEmpty())
    caption += QLatin1Char(' ') +
               Translate("Forms.OpenDialog.CurrentLoaded").arg(QFileInfo(host_.EntryPath(host_.PlayingIndex())).fileName());
  setWindowTitle(caption);
  cbAlwaysFavs->setText(Translate("OpenDialog.AlwaysFavs"));
  btnClose->setText(Translate("SubsProps.Close"));
  btnClose->setToolTip(Translate("Forms.OpenDialog.btnClose.Hint"));
  cbShowHidden->setText(Translate("Forms.OpenDialog.cbShowHidden"));
  cbCloseAfterAdd->setText(Translate("Forms.OpenDialog.cbCloseAfterAdd"));
  cbRespectAIR->setText(Translate("Forms.OpenDialog.cbRespectAIR"));
  cbDblClick->setText(Translate("Forms.OpenDialog.cbDblClick"));
  gbAddPlaylist->setTitle(Translate("Forms.OpenDialog.gbAddPlaylist"));
  btnAddFolder->setText(Translate("Forms.OpenDialog.btnAddFolder"));
  btnAddAll->setText(Translate("Forms.OpenDialog.btnAddAll"));
  btnAddSelected->setText(Translate("Forms.OpenDialog.btnAddSelected"));
  btnFavorites->setText(Translate("Forms.OpenDialog.btnFavorites"));
  btnFavAdd->setText(Translate("Forms.OpenDialog.btnFavoritesAdd"));
  btnFavGo->setText(Translate("Forms.OpenDialog.btnFavoritesGo"));
  btnFavAddPlaylist->setText(Translate("Forms.OpenDialog.btnFavoritesAddPlaylist"));
  btnFavDelete->setText(Translate("Forms.OpenDialog.btnFavoritesDel"));
  GroupBox1->setTitle(Translate("OpenDialog.Highlight"));
  cbHighlight->setText(Translate("OpenDialog.Highlight.Check"));
  lblLastDays->setText(Translate("OpenDialog.Highlight.LastDays"));
  lblColor->setText(Translate("OpenDialog.Highlight.Color"));
  lblDays->setText(Translate("OpenDialog.Highlight.Days"));
  btnAddAll->setToolTip(Translate("Forms.OpenDialog.btnAddAll.Hint"));
  btnAddSelected->setToolTip(Translate("Forms.OpenDialog.btnAddSelected.Hint"));
  btnAddFolder->setToolTip(Translate("Forms.OpenDialog.btnAddFolder.Hint"));
  btnFavAdd->setToolTip(Translate("Forms.OpenDialog.btnFavoritesAdd.Hint"));
  btnFavGo->setToolTip(Translate("Forms.OpenDialog.btnFavoritesGo.Hint"));
  btnFavAddPlaylist->setToolTip(Translate("Forms.OpenDialog.btnFavoritesAddPlaylist.Hint"));
  btnFavDelete->setToolTip(Translate("Forms.OpenDialog.btnFavoritesDel.Hint"));
  btnBack->setToolTip(Translate("Forms.OpenDialog.btnBack.Hint"));
  btnForward->setToolTip(Translate("Forms.OpenDialog.btnForward.Hint"));
  btnUp->setToolTip(Translate("Forms.OpenDialog.btnUp.Hint"));
  btnViewStyle->setToolTip(Translate("Forms.OpenDialog.btnViewStyle.Hint"));
  FileNameFiltr->setToolTip(Translate("Forms.OpenDialog.FileNameFiltr.Hint"));
  btnMin->setToolTip(Translate("Forms.OpenDialog.btnMin.Hint"));
  btnMax->setToolTip(Translate("Forms.OpenDialog.btnMax.Hint"));
  const QList<QAction *> items = pmViewStyle->actions();
  // The items are addressed by position and have to be in the order in which buildViewStyleMenu
  // added them.
  items[0]->setText(Translate("Forms.OpenDialog.ViewIcons"));
  items[1]->setText(Translate("Forms.OpenDialog.ViewList"));
  items[2]->setText(Translate("Forms.OpenDialog.ViewReport"));
}

// Does the start-up work at the first show only; later show events end at the starting_ test. The
// steps depend on each other: the settings choose the folder and the view, the collapsed panel
// follows, and the colouring goes on last, followed by one refresh of the complete list.
void TfrmOpenDialog::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!starting_) return;
  applyTexts();
  pnlNavigator->setEnabled(true);
  loadSettings();
  collapsePanel(S::OpenDialog_PanelMin.get(host_.Prefs()));
  // Gives the keyboard a current row if the folder has been read by now. If its rows arrive later,
  // the handler set by connectListModel does the same.
  if (!view()->currentIndex().isValid() && proxy_->rowCount(view()->rootIndex()) > 0)
    view()->setCurrentIndex(proxy_->index(0, 0, view()->rootIndex()));
  starting_ = false;
  proxy_->colouring = true;
  refreshList();
  view()->setFocus();
  // This follows setFocus on purpose: opening the favourites moves the focus on to their list.
  if (cbAlwaysFavs->isChecked() && !pnlFavorites->isVisible()) FavoritesClick();
}

// Brings the stored settings into the controls. Setting a check box in code sends no clicked
// signal, so the effect of the hidden-files and highlight boxes is applied by hand. The folder is
// shown before the filter, favourites and recent folders are dealt with, because the later steps
// use folder_.
void TfrmOpenDialog::loadSettings() {
  CXMLPrefs *p = host_.Prefs();
  // The filter index is kept as an integer (the defaults' "1" reads like a switch).
  const int filter = qx::settings::ReadInt(p, *S::OpenDialog_Filters.row());
  {
    const QSignalBlocker block(cbFilters);
    // An index outside the box falls back to the second filter: with four filters, a stored 4 or
    // -1 selects index 1. The box is muted, as filtersChange is called further down once the
    // folder is known.
    cbFilters->setCurrentIndex(filter >= 0 && filter < cbFilters->count() ? filter : 1);
  }
  cbCloseAfterAdd->setChecked(S::OpenDialog_CloseAfterAdd.get(p));
  cbDblClick->setChecked(S::OpenDialog_DblClick.get(p));
  cbRespectAIR->setChecked(S::Playlist_AddReplacing.get(p) == 0);
  cbShowHidden->setChecked(S::OpenDialog_ShowHidden.get(p));
  if (cbShowHidden->isChecked()) {
    dirModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives | QDir::Hidden);
    listModel_->setFilter(QDir::AllEntries | QDir::NoDot | QDir::AllDirs | QDir::Hidden);
  }
  cbAlwaysFavs->setChecked(S::OpenDialog_AlwaysFavs.get(p));
  QString start = ExpandFolder(S::FrontEnd_MediaDir.get(p));
  // With StartAtCursorEntry set, the folder of the playlist entry under the grid cursor takes the
  // place of the stored media folder. A cursor outside the list leaves the stored one in force.
  if (StartAtCursorEntry && host_.Count() > 0) {
    const int c = host_.GridCursor();
    if (c >= 0 && c < host_.Count()) start = QFileInfo(host_.EntryPath(c)).absolutePath();
  }
  resize(qMax(800, S::OpenDialog_Width.get(p)), qMax(500, S::OpenDialog_Height.get(p)));
  // The splitter has three children, the tree and the two list views, of which one list is hidden.
  // Both get the same stored width, so the setting holds whichever of them is shown.
  splSplitter->setSizes({qMax(100, S::OpenDialog_ShellTree_Width.get(p)), qMax(100, S::OpenDialog_ShellList_Width.get(p)),
                         qMax(100, S::OpenDialog_ShellList_Width.get(p))});
  cbHighlight->setChecked(S::OpenDialog_Highlight_Enabled.get(p));
  highlightColor_ = S::OpenDialog_Highlight_Color.get(p);
  lastDays_ = qBound(0, S::OpenDialog_Highlight_LastDays.get(p), 999);
  {
    const QSignalBlocker b1(clrHighlight), b2(UpDown1);
    // A stored colour outside the standard ones gets an item of its own, named by its hexadecimal
    // value: 255 less one, 254, would appear as "$0000fe". Without it the box could not show the
    // colour in use.
    int at = clrHighlight->findData(highlightColor_);
    if (at < 0) {
      QPixmap swatch(12, 12);
      swatch.fill(qx::platform::colorFromTColor(highlightColor_));
      clrHighlight->addItem(QIcon(swatch), QStringLiteral("$%1").arg(highlightColor_, 6, 16, QLatin1Char('0')),
                            highlightColor_);
      at = clrHighlight->count() - 1;
    }
    clrHighlight->setCurrentIndex(at);
    UpDown1->setValue(lastDays_);
  }
  edtLastDays->setText(QString::number(lastDays_));
  // The proxy works on its own copies of the highlight settings, so they are handed over here; the
  // handlers that would do it were blocked above.
  highlightChanged();
  // The stored style is held between 0 and 3, though the menu offers only 0 to 2. Style 3 shows
  // small icons that flow from left to right, with no menu item ticked.
  setViewStyle(qBound(0, S::OpenDialog_ShellList_ViewStyle.get(p), 3));
  // A stored folder that has gone, or whose drive is not mounted, is replaced by the program's own
  // folder, so that the list has something to show.
  if (!isFolder(start)) start = QCoreApplication::applicationDirPath();
  ShowFolder(start);
  filtersChange();
  pnlFavorites->hide();
  btnFavorites->setChecked(false);
  const FavoritesRead favs = LoadFavorites(host_.DataDir() + QStringLiteral("QX.favorites"));
  // Remembered for closing: saveFavorites writes nothing while this is false, so a file that could
  // not be read or understood is not replaced by the empty list shown in its place.
  favoritesUsable_ = favs.usable;
  if (!favs.answered) {
    // Not written over either: the file stays as it is until it can be read.
    LogMsgW(QStringLiteral("OpenDialog: QX.favorites does not answer; the favourites are not shown"));
    host_.Alert(Translate("Forms.OpenDialog.Error.FavoritesNotAnswering"));
  } else if (!favs.usable) {
    LogMsgW(QStringLiteral("OpenDialog: QX.favorites is not a favourites file; left as it is"));
    host_.Alert(Translate("Forms.OpenDialog.Error.FavoritesUnreadable"));
  }
  FavList->clear();
  FavList->addItems(favs.items);
  loadRecentFolders();
  // The recent list was loaded from its file a line above, after ShowFolder had already added the
  // folder once. It is added again so that the loaded list contains it, and then the path box is
  // brought into line.
  recent_.Add(folder_);
  syncPathBox();
  selectCurrentEntry();
  // The font size is applied to both views, limited to 6 to 40 points, so an odd stored value
  // cannot make the list unreadable.
  QFont listFont = SL->font();
  listFont.setPointSize(qBound(6, S::OpenDialog_SL_Font_Size.get(p), 40));
  SL->setFont(listFont);
  SLIcons->setFont(listFont);
  SL->setColumnWidth(0, S::OpenDialog_WidthCol_0.get(p));
  SL->setColumnWidth(1, S::OpenDialog_WidthCol_1.get(p));
  SL->setColumnWidth(2, S::OpenDialog_WidthCol_2.get(p));
  SL->setColumnWidth(3, S::OpenDialog_WidthCol_3.get(p));
}

void TfrmOpenDialog::saveSettings() {
  CXMLPrefs *p = host_.Prefs();
  if (proxy_->rowCount(view()->rootIndex()) > 1) view()->clearSelection();
  S::FrontEnd_MediaDir.set(p, folder_);
  // Written as an integer by the same row that loadSettings reads with ReadInt; the two calls have
  // to stay a pair.
  qx::settings::WriteInt64(p, *S::OpenDialog_Filters.row(), cbFilters->currentIndex());
  S::OpenDialog_CloseAfterAdd.set(p, cbCloseAfterAdd->isChecked());
  S::OpenDialog_DblClick.set(p, cbDblClick->isChecked());
  S::OpenDialog_ShowHidden.set(p, cbShowHidden->isChecked());
  S::OpenDialog_AlwaysFavs.set(p, cbAlwaysFavs->isChecked());
  S::OpenDialog_Highlight_Enabled.set(p, cbHighlight->isChecked());
  S::OpenDialog_Highlight_LastDays.set(p, UpDown1->value());
  S::OpenDialog_Highlight_Color.set(p, highlightColor_);
  S::OpenDialog_Width.set(p, width());
  S::OpenDialog_Height.set(p, height());
  for (int c = 0; c < 4; ++c) {
    const int w = SL->columnWidth(c);
    if (c == 0) S::OpenDialog_WidthCol_0.set(p, w);
    if (c == 1) S::OpenDialog_WidthCol_1.set(p, w);
    if (c == 2) S::OpenDialog_WidthCol_2.set(p, w);
    if (c == 3) S::OpenDialog_WidthCol_3.set(p, w);
  }
  const QList<int> sizes = splSplitter->sizes();
  S::OpenDialog_ShellTree_Width.set(p, sizes.value(0));
  // The counterpart of the three sizes set in loadSettings: a hidden splitter child has the size
  // 0, so the width is taken from the list view that is visible.
  S::OpenDialog_ShellList_Width.set(p, SL->isVisible() ? sizes.value(1) : sizes.value(2));
  S::OpenDialog_ShellTree_Height.set(p, ShellTree->height());
  S::OpenDialog_ShellList_Height.set(p, view()->height());
  S::OpenDialog_ShellList_ViewStyle.set(p, viewStyle());
  saveFavorites();
}

// Writes the favourites in the order of the list. Nothing else in this dialog writes them, so
// additions and deletions reach the file when the dialog closes. A failed write is always logged,
// but the user is told only when the write did not finish.
void TfrmOpenDialog::saveFavorites() {
  if (!favoritesUsable_) return;
  QStringList items;
  for (int i = 0; i < FavList->count(); ++i) items << FavList->item(i)->text();
  QString error;
  bool finished = true;
  if (!SaveFavorites(host_.DataDir() + QStringLiteral("QX.favorites"), items, &error, &finished)) {
    LogMsgW(QStringLiteral("OpenDialog: QX.favorites not written: ") + error);
    if (!finished) host_.Alert(Translate("Forms.OpenDialog.Error.FavoritesNotWritten"));
  }
}

// QDialog brings accept and reject here, so each way of closing stores the settings. They are
// saved before the base call because that hides the window, and saveSettings asks which list view
// is visible in order to pick the right width.
void TfrmOpenDialog::done(int r) {
  saveSettings();
  QDialog::done(r);
}

void TfrmOpenDialog::resizeEvent(QResizeEvent *e) {
  QDialog::resizeEvent(e);
  // A resize shows the full panel; the stored state applies again at the next showing.
  if (pnlLower && !pnlLower->isVisible() && isVisible()) pnlLower->show();
}

// Shows either the lower panel with the button that folds it or the other button alone, so just
// one of the two buttons is visible afterwards.
void TfrmOpenDialog::collapsePanel(bool collapsed) {
  pnlLower->setVisible(!collapsed);
  btnMin->setVisible(!collapsed);
  btnMax->setVisible(collapsed);
}

// ---------------------------------------------------------------------------------------------
// Folders, recent folders, filters

QString TfrmOpenDialog::Folder() const { return folder_; }

// Builds a model for the file list in one fixed way, for the first reading as well as for each
// later one. It does not watch its folders, because folderWatch_ does so for the shown folder, and
// it is read-only, so files cannot be renamed from the list.
QFileSystemModel *TfrmOpenDialog::makeListModel(QDir::Filters filter) {
  auto *m = new QFileSystemModel(this);
  m->setOption(QFileSystemModel::DontWatchForChanges, true);
  m->setFilter(filter);
  m->setReadOnly(true);
  return m;
}

// The connection belongs to one model object and has to be made again for each model that takes
// its place. Folders are read in the background, so the first row can become current only when the
// model reports the folder as loaded; a current row chosen by then is left alone.
void TfrmOpenDialog::connectListModel() {
  connect(listModel_, &QFileSystemModel::directoryLoaded, this, [this](const QString &dir) {
    if (dir != folder_) return;
    if (!view()->currentIndex().isValid() && proxy_->rowCount(view()->rootIndex()) > 0)
      view()->setCurrentIndex(proxy_->index(0, 0, view()->rootIndex()));
  });
}

// Moves the watch to the folder now shown. A pending reading and a half-loaded second model belong
// to the folder just left, so both are dropped before the new folder is watched.
void TfrmOpenDialog::watchShownFolder() {
  if (!folderWatch_->directories().isEmpty()) folderWatch_->removePaths(folderWatch_->directories());
  rereadTimer_->stop();
  if (freshModel_) {
    qx::platform::EndFolderModel(freshModel_);
    freshModel_ = nullptr;
  }
  if (folder_.isEmpty()) return;
  folderWatch_->addPath(folder_);
  // A folder the model read before is read again: it was not watched since.
  if (listedFolders_.contains(folder_)) QTimer::singleShot(0, this, [this] { readFolderAgain(); });
  else listedFolders_ << folder_;
}

// Reads the folder into a second model while the first stays on screen, so the list does not go
// blank in between. One reading runs at a time: while freshModel_ is set, further calls return.
// The filter is copied from the current model, which keeps the choice about hidden files.
void TfrmOpenDialog::readFolderAgain() {
  if (freshModel_ || folder_.isEmpty()) return;
  LogMsgW(QStringLiteral("OpenDialog: folder read again: ") + folder_);
  QFileSystemModel *fresh = makeListModel(listModel_->filter());
  freshModel_ = fresh;
  const QString folder = folder_;
  connect(fresh, &QFileSystemModel::directoryLoaded, this, [this, fresh, folder](const QString &dir) {
    // By the time the answer comes the user may have gone elsewhere or another reading may have
    // begun. The model is taken only if it is still the awaited one and its folder is still the
    // one shown.
    if (fresh == freshModel_ && dir == folder && folder == folder_) takeFreshList(fresh);
  });
  fresh->setRootPath(folder);
}

// Puts the newly read model in place of the old one without a visible jump. Setting a new source
// resets the proxy and with it the selection, the current row and the roots of both views, so
// these are noted as paths beforehand and put back afterwards.
void TfrmOpenDialog::takeFreshList(QFileSystemModel *fresh) {
  QAbstractItemView *v = view();
  QStringList chosen;
  // Paths are collected while listModel_ is still the old model: pathOf maps through the proxy and
  // then asks listModel_, and the two have to belong together. Indexes themselves would not
  // survive the exchange.
  for (const QModelIndex &i : selectedRows()) chosen << pathOf(i);
  const QString current = pathOf(v->currentIndex());
  const int scrolled = v->verticalScrollBar()->value();
  QFileSystemModel *old = listModel_;
  freshModel_ = nullptr;
  listModel_ = fresh;
  // The new model has read this folder and no other, so the list of folders already read starts
  // over with it.
  listedFolders_ = QStringList{folder_};
  proxy_->setSourceModel(fresh);
  const QModelIndex root = proxy_->mapFromSource(fresh->index(folder_));
  SL->setRootIndex(root);
  SLIcons->setRootIndex(root);
  connectListModel();
  SelectPaths(chosen);
  for (int r = 0; r < proxy_->rowCount(root); ++r) {
    const QModelIndex i = proxy_->index(r, 0, root);
    if (pathOf(i) != current) continue;
    // SelectPaths has made the first selected row the current one; this gives the place back to
    // the row that really was current, and NoUpdate leaves the selection untouched.
    v->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    break;
  }
  v->verticalScrollBar()->setValue(scrolled);
  // The old model is given up only now, when neither the proxy nor the members refer to it any
  // longer.
  qx::platform::EndFolderModel(old);
  refreshList();
}

// The one way to change the shown folder. The path is made absolute and cleaned first, so
// "/a/b/../c" and "/a/c" count as the same folder and a repeated request ends early, without a
// second history entry. folder_ is set before the widgets are moved, since the handlers compare
// against it.
void TfrmOpenDialog::ShowFolder(const QString &path) {
  if (!isFolder(path)) return;
  const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  if (clean == folder_) return;
  folder_ = clean;
  const QModelIndex treeIndex = dirModel_->index(folder_);
  if (treeIndex.isValid()) {
    // The tree follows the list with its selection model muted, so that this move is not taken for
    // a choice made by the user in the tree.
    const QSignalBlocker block(ShellTree->selectionModel());
    ShellTree->setCurrentIndex(treeIndex);
    ShellTree->scrollTo(treeIndex);
  }
  view()->clearSelection();
  // The proxy compares a row's parent with the model's root path, so the new root has to be set
  // before the folder's index is mapped through the proxy.
  listModel_->setRootPath(folder_);
  watchShownFolder();
  const QModelIndex listRoot = proxy_->mapFromSource(listModel_->index(folder_));
  // Both views get the new root, the hidden one too, so a change of view style needs no further
  // work to show the right folder.
  SL->setRootIndex(listRoot);
  SLIcons->setRootIndex(listRoot);
  folderChanged();
}

// Notes the new folder in the history and in the recent list and has the host store the latter.
// RecordFolder is called for moves through the history as well, because that call clears the
// Navigating mark.
void TfrmOpenDialog::folderChanged() {
  history_.RecordFolder(folder_);
  if (!recent_.Loaded) loadRecentFolders();
  recent_.Add(folder_);
  syncPathBox();
  host_.SaveRecentPaths();
}

void TfrmOpenDialog::loadRecentFolders() {
  const QString path = host_.DataDir() + QStringLiteral("LP.txt");
  // Read on a media-read thread within the window's wait (regular files only: a FIFO would hold
  // the reader; at most 1 MiB, as the start reads it); made when missing.
  const std::optional<qx::platform::TUserFileRead> read = qx::platform::AskUserFile<qx::platform::TUserFileRead>([path] {
    qx::platform::TUserFileRead r = qx::platform::ReadUserFile(path, kMaxRecentFoldersFile);
    if (r.answer == qx::platform::FileAnswer::Answered && !r.exists) qx::platform::createPrivateFile(path);
    return r;
  });
  if (!read || read->answer == qx::platform::FileAnswer::NotAnswering) {
    // The list stays as the start read it, and is read again with the next folder shown.
    LogMsgW(QStringLiteral("OpenDialog: LP.txt does not answer; the recent folders are read later"));
    return;
  }
  // A file that answers but cannot be read is treated like an empty one, in contrast to one that
  // does not answer, where Load is not called.
  recent_.Load(RecentFileLines(read->ok() ? read->bytes : QByteArray()));
}

// Makes the path box show the recent folders with the current one in its line. The items are
// replaced only if they differ. The text is set last, because choosing an index changes it: the
// line has to show folder_ whatever item the index points to.
void TfrmOpenDialog::syncPathBox() {
  pathBoxSync_ = true;
  const QSignalBlocker block(cbPath);
  QStringList current;
  for (int i = 0; i < cbPath->count(); ++i) current << cbPath->itemText(i);
  if (current != recent_.Box) {
    cbPath->clear();
    cbPath->addItems(recent_.Box);
  }
  cbPath->setCurrentIndex(recent_.BoxIndex);
  if (cbPath->lineEdit()) cbPath->lineEdit()->setText(folder_);
  pathBoxSync_ = false;
}

void TfrmOpenDialog::filtersChange() {
  // An editable or freshly filled box can be without a choice; the first filter is then taken, so
  // that currentData below yields a mask.
  if (cbFilters->currentIndex() < 0 && cbFilters->count() > 0) cbFilters->setCurrentIndex(0);
  setMask(cbFilters->currentData().toString());
}

// The filter box and the name field both end here, so the one used last decides. The mask is kept
// twice: the proxy filters the list with its copy, and the adding operations pass on mask_, which
// makes them take files by the same rule as the list shows them.
void TfrmOpenDialog::setMask(const QString &mask) {
  mask_ = mask;
  proxy_->mask = mask;
  proxy_->invalidate();
}

void TfrmOpenDialog::refreshList() {
  proxy_->invalidate();
  SL->viewport()->update();
  SLIcons->viewport()->update();
}

// Copies the highlight settings from the dialog to the proxy and enables the related fields only
// while the highlight is on. The proxy has to be given its values before refreshList makes the
// views ask for colours.
void TfrmOpenDialog::highlightChanged() {
  const bool on = cbHighlight->isChecked();
  edtLastDays->setEnabled(on);
  UpDown1->setEnabled(on);
  clrHighlight->setEnabled(on);
  proxy_->highlight = on;
  proxy_->lastDays = lastDays_;
  proxy_->colour = qx::platform::colorFromTColor(highlightColor_);
  refreshList();
}

// Answers by asking the proxy for the text colour, just as the views do, instead of repeating the
// date rule here. A path the model does not know is not highlighted.
bool TfrmOpenDialog::IsHighlighted(const QString &path) const {
  const QModelIndex src = listModel_->index(path);
  if (!src.isValid()) return false;
  proxy_->lastDays = lastDays_;
  return proxy_->data(proxy_->mapFromSource(src), Qt::ForegroundRole).value<QColor>() != QColor(Qt::black);
}

// Shows the parent and selects the folder that was left: from "/a/b" the list goes to "/a" with
// "/a/b" selected. The old path is copied first, since ShowFolder changes folder_. At the top of
// the tree cdUp fails and nothing happens.
void TfrmOpenDialog::goUp() {
  QDir d(folder_);
  const QString left = folder_;
  if (!d.cdUp()) return;
  ShowFolder(d.absolutePath());
  SelectPaths({left});
}

// Report uses the tree view; the other styles are arrangements of the one icon view. Style 0 has
// large icons in rows, style 1 small icons in columns that run downwards. The number is stored as
// a property of the icon view, as its view mode alone could not tell viewStyle which one was set.
void TfrmOpenDialog::setViewStyle(int style) {
  const QList<QAction *> items = pmViewStyle->actions();
  for (int i = 0; i < items.size(); ++i) items[i]->setChecked(i == style);
  const bool report = style == 2;
  if (!report) {
    SLIcons->setViewMode(style == 0 ? QListView::IconMode : QListView::ListMode);
    SLIcons->setIconSize(style == 0 ? QSize(48, 48) : QSize(16, 16));
    SLIcons->setFlow(style == 1 ? QListView::TopToBottom : QListView::LeftToRight);
    SLIcons->setWrapping(true);
    SLIcons->setProperty("viewStyle", style);
  }
  SL->setVisible(report);
  SLIcons->setVisible(!report);
}

int TfrmOpenDialog::viewStyle() const {
  // isVisibleTo asks whether the view would be seen if the dialog were, so the answer does not
  // depend on the dialog being on screen. The const_cast is needed only because Qt's parameter is
  // not const.
  if (SL->isVisibleTo(const_cast<TfrmOpenDialog *>(this))) return 2;
  return SLIcons->property("viewStyle").toInt();
}

QAbstractItemView *TfrmOpenDialog::view() const {
  if (SLIcons->isVisibleTo(const_cast<TfrmOpenDialog *>(this))) return SLIcons;
  return SL;
}

// ---------------------------------------------------------------------------------------------
// List items

QString TfrmOpenDialog::pathOf(const QModelIndex &proxyIndex) const {
  if (!proxyIndex.isValid()) return QString();
  const QModelIndex src = proxy_->mapToSource(proxyIndex.siblingAtColumn(0));
  if (listModel_->fileName(src) == QStringLiteral("..")) return QDir::cleanPath(folder_ + QStringLiteral("/.."));
  return listModel_->filePath(src);
}

bool TfrmOpenDialog::isParentItem(const QModelIndex &proxyIndex) const {
  return proxyIndex.isValid() &&
         listModel_->fileName(proxy_->mapToSource(proxyIndex.siblingAtColumn(0))) == QStringLiteral("..");
}

// An empty row count may mean that the folder is still being read, so it is reported as not
// loaded; beyond that the model must have nothing left to fetch for the folder.
bool TfrmOpenDialog::ListLoaded() const {
  return proxy_->rowCount(view()->rootIndex()) > 0 && !listModel_->canFetchMore(listModel_->index(folder_));
}

QStringList TfrmOpenDialog::ListPaths() const {
  QStringList out;
  const QModelIndex root = view()->rootIndex();
  for (int r = 0; r < proxy_->rowCount(root); ++r) out << pathOf(proxy_->index(r, 0, root));
  return out;
}

// Walks the rows from top to bottom instead of asking the selection model for its list, so files
// are added in the order in which they are displayed and not in the order in which they were
// clicked.
QModelIndexList TfrmOpenDialog::selectedRows() const {
  QModelIndexList rows;
  const QModelIndex root = view()->rootIndex();
  for (int r = 0; r < proxy_->rowCount(root); ++r) {
    const QModelIndex i = proxy_->index(r, 0, root);
    if (SL->selectionModel()->isSelected(i)) rows << i;
  }
  return rows;
}

// Replaces the selection by the rows whose paths are given; paths without a row are passed over,
// and the first match also becomes the current row. Only rows already in the proxy are found, so a
// folder still being read may yield nothing.
void TfrmOpenDialog::SelectPaths(const QStringList &paths) {
  QItemSelectionModel *sel = SL->selectionModel();
  sel->clearSelection();
  const QModelIndex root = view()->rootIndex();
  bool first = true;
  for (int r = 0; r < proxy_->rowCount(root); ++r) {
    const QModelIndex i = proxy_->index(r, 0, root);
    if (!paths.contains(pathOf(i))) continue;
    if (first) sel->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    sel->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    first = false;
  }
}

// The playing entry comes first, and the one under the grid cursor is used when no file is open.
// An empty list or a cursor of -1 gives an empty path.
QString TfrmOpenDialog::currentEntryPath() {
  if (host_.Count() == 0) return QString();
  if (!host_.CurrentFileName().isEmpty() && host_.PlayingIndex() >= 0) return host_.EntryPath(host_.PlayingIndex());
  const int c = host_.GridCursor();
  return c >= 0 ? host_.EntryPath(c) : QString();
}

// Selects the playlist's current entry in the list if it lies in the shown folder, and otherwise
// the item of the folder that contains it. A cursor of -1 is read as the first entry here.
void TfrmOpenDialog::selectCurrentEntry() {
  if (host_.Count() == 0) return;
  QString entry;
  if (!host_.CurrentFileName().isEmpty() && host_.PlayingIndex() >= 0) entry = host_.EntryPath(host_.PlayingIndex());
  else entry = host_.EntryPath(qMax(0, host_.GridCursor()));
  if (entry.isEmpty()) return;
  // The folder may not be read yet: select once its items are there.
  auto select = [this, entry] {
    const QStringList items = ListPaths();
    if (items.contains(entry)) SelectPaths({entry});
    else if (items.contains(QFileInfo(entry).absolutePath())) SelectPaths({QFileInfo(entry).absolutePath()});
  };
  select();
  auto *once = new QMetaObject::Connection;
  *once = connect(listModel_, &QFileSystemModel::directoryLoaded, this, [this, select, once](const QString &dir) {
    if (dir != folder_) return;
    QObject::disconnect(*once);
    delete once;
    select();
  });
}

void TfrmOpenDialog::selectEntryFolderItem() {
  const QString entry = currentEntryPath();
  if (entry.isEmpty() || ListPaths().isEmpty()) return;
  const QString dir = QFileInfo(entry).absolutePath();
  if (ListPaths().contains(dir)) SelectPaths({dir});
  refreshList();
}

// ---------------------------------------------------------------------------------------------
// Adding

void TfrmOpenDialog::clearRule() {
  if (TakeClearOnFirstAdd(host_.ReplaceOnNextAdd(), S::Playlist_AddReplacing.get(host_.Prefs()), host_.OpenMode()))
    host_.Clear();
}

// Playback starts only if the list went from empty to filled: from 0 to 12 entries plays entry 0,
// from 3 to 15 leaves the player alone. The host is told that the start came from opening before
// the entry is played.
void TfrmOpenDialog::playStart(int countBefore) {
  if (countBefore == 0 && host_.Count() > 0) {
    host_.SetPlayStartedByOpen();
    host_.PlayIndex(0);
  }
}

// Either ends the dialog through reject, which also stores the settings, or brings it back to the
// front so that the user can go on adding.
void TfrmOpenDialog::closeAfterAdd() {
  if (cbCloseAfterAdd->isChecked()) reject();
  else {
    raise();
    activateWindow();
  }
}

void TfrmOpenDialog::enableAddButtons(bool enable) {
  btnAddFolder->setEnabled(enable);
  btnAddAll->setEnabled(enable);
  btnAddSelected->setEnabled(enable);
}

// Adds one folder: the one chosen in the list if the last click fell there, else the folder being
// shown. The parent entry never counts as the choice, and a click in the tree switches back to the
// shown folder even though a row may still be selected in the list.
void TfrmOpenDialog::AddFolderClick() {
  enableAddButtons(false);
  clearRule();
  const int n = host_.Count();
  QString folder = folder_;
  const QModelIndex current = view()->currentIndex();
  if (lastClickInList_ && !selectedRows().isEmpty() && current.isValid() && !isParentItem(current)) {
    folder = pathOf(current);
    const QString target = linkTarget(folder);
    if (!target.isEmpty() && isFolder(target)) folder = target;
  }
  host_.AddFolder(folder, mask_);
  playStart(n);
  // Clicks made while the host was busy are delivered now, with the add buttons still disabled,
  // and so are lost. If the buttons were enabled first, a double click would add the folder twice.
  QCoreApplication::processEvents();
  enableAddButtons(true);
  closeAfterAdd();
}

void TfrmOpenDialog::AddAllClick() {
  clearRule();
  const bool wasEmpty = host_.Count() == 0;
  QStringList paths;
  for (const QString &path : ListPaths()) {
    // Folders, including the parent entry, are left out: this adds the files of the shown folder
    // and does not go down into others.
    if (isFolder(path)) continue;
    if (!MaskMatches(mask_, QFileInfo(path).fileName())) continue;
    paths << path;
  }
  // A list file is read on a worker: the play step waits for its entries, and may run after
  // the dialog has closed (the host stays).
  OpenWindowsHost *host = &host_;
  // The lambda holds the host and a plain value but not the dialog, which may be gone when it
  // runs. Whether the list was empty was noted after clearRule and before the adding, as it could
  // not be told afterwards.
  host_.AddEntriesThen(paths, [host, wasEmpty] {
    if (wasEmpty && host->Count() > 0) {
      host->SetPlayStartedByOpen();
      host->PlayIndex(0);
    }
  });
  QCoreApplication::processEvents();
  closeAfterAdd();
}

// Adds the selected rows and sorts out subtitle files on the way. With a film open and "film.srt"
// selected, the file is loaded for that film and no entry is added. With nothing open, "film.avi"
// and "film.srt" both go into the list and, if it was empty, entry 0 is played with the subtitles
// loaded.
void TfrmOpenDialog::AddSelectedClick() {
  clearRule();
  const bool loaded = !host_.CurrentFileName().isEmpty();
  QStringList paths;
  QString subtitle;
  for (const QModelIndex &i : selectedRows()) {
    QString path = pathOf(i);
    if (isParentItem(i)) continue;
    const QString target = linkTarget(path);
    if (!target.isEmpty()) path = target;
    if (host_.IsSubtitleFile(path)) {
      // Only the first subtitle file is loaded; when a film is open the others are skipped as well
      // and do not end up in the playlist.
      if (subtitle.isEmpty()) subtitle = path;
      // A subtitle file goes to the film that plays, not into the playlist.
      if (loaded) continue;
    }
    paths << path;
  }
  const bool wasEmpty = host_.Count() == 0;
  // A list file is read on a worker: the play step waits for its entries, and may run after
  // the dialog has closed (the host stays).
  OpenWindowsHost *host = &host_;
  const auto play = [host, wasEmpty, loaded, subtitle] {
    if (wasEmpty && host->Count() > 0) {
      host->SetPlayStartedByOpen();
      host->PlayIndex(0);
      // The subtitles follow PlayIndex because they are meant for the film that it starts.
      if (!subtitle.isEmpty()) host->LoadExternalSubs(subtitle);
    } else if (loaded && !subtitle.isEmpty()) {
      host->LoadExternalSubs(subtitle);
    }
  };
  // With nothing to add there is no adding to wait for, so the step runs at once; this is the case
  // when only subtitle files are selected for an open film.
  if (!paths.isEmpty()) host_.AddListThen(paths, mask_, play);
  else play();
  closeAfterAdd();
}

// Handles a double click, and Enter on a folder. The parent entry goes up, a folder is entered,
// and a link is treated as what it leads to. A file is added and, if the user wants it, played;
// with several rows selected a file does nothing here.
void TfrmOpenDialog::ListDoubleClick(const QModelIndex &proxyIndex) {
  clearRule();
  if (!proxyIndex.isValid()) return;
  if (isParentItem(proxyIndex)) {
    goUp();
    return;
  }
  QString name = pathOf(proxyIndex);
  const QString target = linkTarget(name);
  if (!target.isEmpty()) name = target;
  if (isFolder(name)) {
    ShowFolder(name);
    return;
  }
  if (selectedRows().size() > 1) return;
  if (host_.IsSubtitleFile(name) && !host_.CurrentFileName().isEmpty()) {
    // A subtitle file goes to the film that plays, not into the playlist.
    host_.LoadExternalSubs(name);
    // Closes without regard to the close-after-adding box, since nothing was added to the
    // playlist.
    reject();
    return;
  }
  const bool listed = host_.Contains(name);
  // The count before the adding is also the index of the first new entry: with 5 entries before
  // and 6 afterwards, index 5 is played. If the count has not grown and the file was listed
  // already, the existing entry is played instead.
  const int n = host_.Count();
  const bool playOnDouble = cbDblClick->isChecked();
  OpenWindowsHost *host = &host_;
  // A list file is read on a worker: this step waits for its entries.
  host_.AddListThen({name}, mask_, [host, n, listed, playOnDouble, name] {
    if (playOnDouble && host->Count() > n) {
      host->SetPlayStartedByOpen();
      host->PlayIndex(n);
    } else if (playOnDouble && listed) {
      host->SetPlayStartedByOpen();
      host->PlayIndex(host->IndexOfPath(name));
    } else if (host->Count() > 0) {
      // Without playing, the cursor goes to the new entry. If nothing was added it goes to the
      // last one: 5 entries before and after give row 4.
      const int row = n < host->Count() ? n : host->Count() - 1;
      host->SetGridCursor(row);
      host->SelectOnlyInGrid(row);
    }
  });
  closeAfterAdd();
}

// ---------------------------------------------------------------------------------------------
// Favourites

QStringList TfrmOpenDialog::FavoriteItems() const {
  QStringList out;
  for (int i = 0; i < FavList->count(); ++i) out << FavList->item(i)->text();
  return out;
}

// Swaps the favourites and the navigator. The button's tick is set from the panel's state and not
// from the click, because showEvent calls this too. The first row is made current so that the keys
// and buttons of the panel have something to act on.
void TfrmOpenDialog::FavoritesClick() {
  const bool open = !pnlFavorites->isVisible();
  btnFavorites->setChecked(open);
  pnlFavorites->setVisible(open);
  pnlNavigator->setVisible(!open);
  if (open) {
    FavList->setFocus();
    if (FavList->count() > 0) FavList->setCurrentRow(0);
  }
}

// Compares the folders behind the items, not their texts, so a folder is not listed twice under
// different names. An empty result of FavoriteItem means that no item could be made for this
// folder, and the user is told.
void TfrmOpenDialog::FavAddClick() {
  if (!isFolder(folder_)) return;
  for (const QString &item : FavoriteItems())
    if (FavoriteFolder(item) == folder_) return;
  const QString item = FavoriteItem(folder_);
  if (item.isEmpty()) {
    host_.Alert(Translate("Forms.OpenDialog.Error.FavoriteName").arg(folder_));
    return;
  }
  FavList->addItem(item);
}

// Goes to the chosen favourite. An item can be current without being selected, and then nothing
// happens. A folder that no longer exists is reported and its item removed; in either case the
// navigator returns in place of the panel.
void TfrmOpenDialog::FavGoClick() {
  QListWidgetItem *item = FavList->currentItem();
  if (!item || !item->isSelected()) return;
  const QString folder = FavoriteFolder(item->text());
  if (isFolder(folder)) {
    ShowFolder(folder);
  } else {
    host_.Alert(Translate("Forms.OpenDialog.Error.DirectoryExistNot").arg(folder));
    delete FavList->takeItem(FavList->row(item));
  }
  pnlFavorites->hide();
  pnlNavigator->show();
  btnFavorites->setChecked(false);
}

void TfrmOpenDialog::FavAddPlaylistClick() {
  QListWidgetItem *item = FavList->currentItem();
  if (!item || !item->isSelected()) return;
  pnlAddFav->show();
  // The host does its adding on this thread, so the notice has to be painted first or it would not
  // appear until the work is over.
  QCoreApplication::processEvents();
  host_.AddEntry(FavoriteFolder(item->text()));
  pnlAddFav->hide();
}

void TfrmOpenDialog::FavDeleteClick() {
  QListWidgetItem *item = FavList->currentItem();
  if (!item || !item->isSelected()) return;
  const int row = FavList->row(item);
  delete FavList->takeItem(row);
  if (FavList->count() > 0) {
    // The item that moved up into the gap becomes current, or the last one if the end was deleted:
    // with 5 items, deleting row 4 leads to row 3. It is selected too, so pressing Delete again
    // removes the next item.
    FavList->setCurrentRow(qMin(row, FavList->count() - 1));
    FavList->currentItem()->setSelected(true);
  }
}

// ---------------------------------------------------------------------------------------------
// Keys and mouse

bool TfrmOpenDialog::eventFilter(QObject *watched, QEvent *e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
      if (watched == SL->viewport() || watched == SLIcons->viewport()) lastClickInList_ = true;
      if (watched == ShellTree->viewport()) lastClickInList_ = false;
      break;
    case QEvent::Enter:
      if (watched == SL || watched == SLIcons) mouseOverList_ = true;
      if (watched == ShellTree) mouseOverTree_ = true;
      break;
    case QEvent::Leave:
      if (watched == SL || watched == SLIcons) mouseOverList_ = false;
      if (watched == ShellTree) mouseOverTree_ = false;
      break;
    case QEvent::Wheel:
      // The wheel reaches the control under the mouse first: the tree or the list under it
      // takes the focus, and the wheel goes on to it.
      if (watched == ShellTree->viewport() || (watched == this && mouseOverTree_)) ShellTree->setFocus();
      else if (watched == SL->viewport() || watched == SLIcons->viewport() || (watched == this && mouseOverList_))
        view()->setFocus();
      break;
    case QEvent::KeyPress:
      return keyDown(watched, static_cast<QKeyEvent *>(e)->key());
    case QEvent::KeyRelease:
      if (watched == FavList) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) FavGoClick();
        else if (k == Qt::Key_Delete) FavDeleteClick();
      }
      break;
    default:
      break;
  }
  return QDialog::eventFilter(watched, e);
}

// Decides what a key does from the control that has the focus; true means the key is used up and
// reaches neither the control nor the dialog's own handling. Escape closes from everywhere, while
// keys not named here go on as usual.
bool TfrmOpenDialog::keyDown(QObject *watched, int key) {
  if (key == Qt::Key_Escape) {
    reject();
    return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (watched == cbPath || (cbPath->lineEdit() && watched == cbPath->lineEdit())) {
      const QString t = cbPath->currentText();
      if (isFolder(t)) ShowFolder(t);
      // Enter is used up even if the text names no folder; otherwise the dialog would take it for
      // the command to add the selection.
      return true;
    }
    if (watched == ShellTree) {
      const QModelIndex i = ShellTree->currentIndex();
      // Enter in the tree opens or closes the branch; the folder itself is already shown, because
      // moving in the tree does that.
      ShellTree->setExpanded(i, !ShellTree->isExpanded(i));
      return true;
    }
    if (watched == SL || watched == SLIcons) {
      const QModelIndex current = view()->currentIndex();
      // Nothing selected means nothing to add, and the current row alone does not count as a
      // choice.
      if (selectedRows().isEmpty()) return true;
      if (current.isValid() && (isParentItem(current) || isFolder(pathOf(current)))) {
        ListDoubleClick(current);  // the list enters the folder
        return true;
      }
      AddSelectedClick();
      return true;
    }
    AddSelectedClick();
    return true;
  }
  // Backspace goes up only from the list views, so that it still deletes characters in the text
  // fields.
  if (key == Qt::Key_Backspace && (watched == SL || watched == SLIcons)) {
    selectEntryFolderItem();
    goUp();
    return true;
  }
  return false;
}
