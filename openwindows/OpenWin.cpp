/*
 * Shows a folder list beside a list of the folder's files and sends the chosen ones to the host's
 * playlist. Activate runs when the window becomes active: it reads texts, colours and settings,
 * picks a start folder and calls ShowFolder, which fills the folder list and has listFiles filter
 * the files by mask_. The file names live in files_, row for row the same as fileModel_, and
 * chosen turns the selected rows into full paths. The add commands call clearRule before they add
 * anything. Closing goes through done, which stores position, folder and filter for the next
 * opening.
 */
#include "openwindows/OpenWin.h"

#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "openwindows/AddRules.h"
#include "openwindows/Drives.h"
#include "openwindows/OpenWindowsHost.h"
#include "openwindows/WinSetings.h"
#include "openwindows/Zakladki.h"
#include "platform/Colors.h"
#include "platform/Files.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QShowEvent>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStringListModel>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace S = qx::settings;
using namespace qx::openwindows;
using qx::platform::colorFromTColor;

namespace {

// The resting colour of the bar's buttons; AddToListClick swaps it for another while it adds and
// then comes back to it.
constexpr int kButtonFace = 16247519;

// Sets the roles for windows, item views and buttons together, so one helper serves panels, lists
// and buttons alike. Auto-fill is needed because a plain child widget does not paint its own
// background otherwise.
void paint(QWidget *w, int background, int text) {
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, colorFromTColor(background));
  p.setColor(QPalette::Base, colorFromTColor(background));
  p.setColor(QPalette::Button, colorFromTColor(background));
  p.setColor(QPalette::WindowText, colorFromTColor(text));
  p.setColor(QPalette::Text, colorFromTColor(text));
  p.setColor(QPalette::ButtonText, colorFromTColor(text));
  w->setPalette(p);
}

QPushButton *panelButton(QWidget *parent, const char *name) {
  auto *b = new QPushButton(parent);
  b->setObjectName(QLatin1String(name));
  // Keeps the dialog from choosing this button for an Enter pressed in another control, such as
  // the mask box.
  b->setAutoDefault(false);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  QFont f(QStringLiteral("Arial"));
  f.setBold(true);
  b->setFont(f);
  paint(b, kButtonFace, 0);
  return b;
}

}  // namespace

TfrmOpenWin::TfrmOpenWin(OpenWindowsHost &host, QWidget *parent) : QDialog(parent), host_(host) {
  setObjectName(QStringLiteral("frmOpenWin"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setMinimumSize(600, 262);
  // The minimum size set just before wins, so this request for 592 by 235 gives 600 by 262 until
  // place() applies the stored size.
  resize(592, 235);
  LogMsg("FormCreate1");
  build();
}

void TfrmOpenWin::build() {
  auto *root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  PLT = new QWidget(this);
  PLT->setObjectName(QStringLiteral("PLT"));
  auto *top = new QHBoxLayout(PLT);
  top->setContentsMargins(4, 0, 4, 0);
  LT = new QLabel(PLT);
  LT->setObjectName(QStringLiteral("LT"));
  top->addWidget(LT);
  root->addWidget(PLT);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setHandleWidth(4);
  pnLeft = new QWidget(Splitter1);
  pnLeft->setObjectName(QStringLiteral("pnLeft"));
  pnLeft->setMinimumWidth(50);
  auto *left = new QVBoxLayout(pnLeft);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  Filtr1 = new QComboBox(pnLeft);
  Filtr1->setObjectName(QStringLiteral("Filtr1"));
  // The order matters: positions 1 and 2 are the video and audio groups, which the code recognises
  // by index, and the index is also what the settings store. Activate gives these two their masks
  // and names.
  Filtr1->addItems({QStringLiteral("*.*"), QStringLiteral("v"), QStringLiteral("a"), QStringLiteral("*.avi"),
                    QStringLiteral("*.mp3")});
  Filtr1->setMaxVisibleItems(10);
  Drive1 = new QComboBox(pnLeft);
  Drive1->setObjectName(QStringLiteral("Drive1"));
  // Stays disabled until fillDrives has put the drives in.
  Drive1->setEnabled(false);
  Katalog1 = new QListWidget(pnLeft);
  Katalog1->setObjectName(QStringLiteral("Katalog1"));
  left->addWidget(Filtr1);
  left->addWidget(Drive1);
  left->addWidget(Katalog1, 1);
  File1 = new QListView(Splitter1);
  File1->setObjectName(QStringLiteral("File1"));
  File1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  File1->setUniformItemSizes(true);
  File1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Batched layout places 500 items at a time and returns to the event loop in between, so a very
  // large folder does not hold up the window.
  File1->setLayoutMode(QListView::Batched);
  File1->setBatchSize(500);
  fileModel_ = new QStringListModel(this);
  File1->setModel(fileModel_);
  Splitter1->setStretchFactor(1, 1);
  root->addWidget(Splitter1, 1);

  pBot = new QWidget(this);
  pBot->setObjectName(QStringLiteral("pBot"));
  pBot->setFixedHeight(34);
  auto *bot = new QHBoxLayout(pBot);
  bot->setContentsMargins(4, 2, 4, 2);
  pnlAddToList = panelButton(pBot, "pnlAddToList");
  cbAll = new QCheckBox(pBot);
  cbAll->setObjectName(QStringLiteral("cbAll"));
  cbClose = new QCheckBox(pBot);
  cbClose->setObjectName(QStringLiteral("cbClose"));
  edMask = new QLineEdit(pBot);
  edMask->setObjectName(QStringLiteral("edMask"));
  pnlPlay = panelButton(pBot, "pnlPlay");
  pnlSetings = panelButton(pBot, "pnlSetings");
  pnlSetings->setText(QStringLiteral("..."));
  bot->addWidget(pnlAddToList);
  bot->addWidget(cbAll);
  bot->addWidget(cbClose);
  bot->addWidget(edMask, 1);
  bot->addStretch();
  bot->addWidget(pnlPlay);
  bot->addWidget(pnlSetings);
  root->addWidget(pBot);

  PMF = new QMenu(this);
  PMF->setObjectName(QStringLiteral("PMF"));
  // Activate sets the texts of these three actions by position, so a new action must go after them
  // or the indexes there must change too.
  QAction *select = PMF->addAction(QString());
  select->setObjectName(QStringLiteral("N_Select"));
  QAction *dir = PMF->addAction(QString());
  dir->setObjectName(QStringLiteral("N_Dir"));
  QAction *sub = PMF->addAction(QString());
  sub->setObjectName(QStringLiteral("N_AllSubDir"));
  connect(select, &QAction::triggered, this, &TfrmOpenWin::SelectClick);
  connect(dir, &QAction::triggered, this, &TfrmOpenWin::DirClick);
  connect(sub, &QAction::triggered, this, &TfrmOpenWin::AllSubDirClick);
  File1->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is adjusted just before it opens: the selection command needs a selected row, the
  // folder command needs a listed file, and the subfolder command needs a filter other than
  // \"*.*\".
  connect(File1, &QWidget::customContextMenuRequested, this, [this, select, dir, sub](const QPoint &at) {
    const bool any = !files_.isEmpty();
    dir->setEnabled(any);
    select->setEnabled(any && !File1->selectionModel()->selectedRows().isEmpty());
    sub->setEnabled(Filtr1->currentText() != QStringLiteral("*.*"));
    PMF->popup(File1->viewport()->mapToGlobal(at));
  });

  // Mouse events of a scrolling view arrive at its viewport, so the filter is installed there and
  // not on the view itself.
  Katalog1->viewport()->installEventFilter(this);
  edMask->installEventFilter(this);
  File1->viewport()->installEventFilter(this);
  pnlAddToList->installEventFilter(this);
  connect(pnlPlay, &QPushButton::clicked, this, &TfrmOpenWin::PlayClick);
  connect(pnlSetings, &QPushButton::clicked, this, &TfrmOpenWin::SettingsClick);
  connect(pnlAddToList, &QPushButton::clicked, this, &TfrmOpenWin::AddToListClick);
  // A double click or Enter on a file plays it.
  connect(File1, &QListView::activated, this, &TfrmOpenWin::PlayClick);
  // Selection and current row can change independently, and updateLT depends on both, so both
  // signals lead to it.
  connect(File1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateLT(); });
  connect(File1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateLT(); });
  // The path is read out of the item before the call, because ShowFolder clears the list and that
  // deletes the activated item.
  connect(Katalog1, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
    ShowFolder(item->data(Qt::UserRole).toString());
  });
  connect(Filtr1, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Activate sets the index itself and lists the files once afterwards; without this guard the
    // folder would be listed an extra time along the way.
    if (activating_) return;
    setMaskFromFilter();
    LogMsgW(QStringLiteral("OpenWin filter: ") + mask_);
    // A typed mask goes with the plain patterns; for the video and audio groups the box is hidden.
    edMask->setVisible(index != 1 && index != 2);
    listFiles();
  });
  connect(Drive1, &QComboBox::currentIndexChanged, this, [this](int) {
    if (activating_) return;
    const QString root = Drive1->currentData().toString();
    if (QFileInfo(root).isDir()) return ShowFolder(root);
    // The drive went away since the box was filled (a disc taken out, a stick pulled): the
    // box is read again and the lists stay where they are.
    LogMsgW(QStringLiteral("OpenWin: drive gone: ") + root);
    fillDrives(folder_);
  });
  connect(edMask, &QLineEdit::textEdited, this, [this](const QString &t) {
    // Each edit starts again from the filter's own mask, so earlier typing does not pile up. The
    // typed text then becomes a prefix of each pattern: \"ab\" over the pattern \"*.mp3\" gives
    // \"ab**.mp3\", which fits names that begin with \"ab\".
    setMaskFromFilter();
    if (!t.isEmpty()) {
      QStringList parts;
      for (const QString &p : MaskPatterns(mask_)) parts << t + QLatin1Char('*') + p;
      mask_ = parts.join(QLatin1Char(';'));
    }
    listFiles();
  });
}

void TfrmOpenWin::setMaskFromFilter() {
  // Items 1 and 2 show a name and carry their mask as item data; for the others the shown text is
  // the mask. If the data is empty, the shown text is used instead.
  const QString text = Filtr1->currentIndex() == 1 || Filtr1->currentIndex() == 2 ? Filtr1->currentData().toString()
                                                                                   : Filtr1->currentText();
  mask_ = text.isEmpty() ? Filtr1->currentText() : text;
}

bool TfrmOpenWin::event(QEvent *e) {
  // Also happens on return from a window opened from here, so the settings are applied again then.
  // The flag keeps an activation that arrives during Activate from starting it a second time.
  if (e->type() == QEvent::WindowActivate && !activating_) Activate();
  return QDialog::event(e);
}

void TfrmOpenWin::Activate() {
  // While this is set the handlers of the filter and drive boxes return at once, so filling the
  // boxes below causes no listing.
  activating_ = true;
  CXMLPrefs *p = host_.Prefs();
  setWindowTitle(Translate("Forms.OpenDialog"));
  pnlPlay->setText(Translate("Shell.Play"));
  pnlAddToList->setText(Translate("FOD.AddToList"));
  cbAll->setText(Translate("OpenWin.All"));
  cbAll->setToolTip(Translate("OpenWin.All.Hint"));
  cbClose->setText(Translate("OpenWin.Close"));
  edMask->setToolTip(Translate("OpenWin.edMask.Hint"));
  pnlSetings->setToolTip(Translate("OpenWin.Setings.Hint"));
  Filtr1->setToolTip(Translate("OpenWin.Filtr.Hint"));
  PMF->actions()[0]->setText(Translate("OpenWin.Select"));
  PMF->actions()[1]->setText(Translate("OpenWin.Dir"));
  PMF->actions()[2]->setText(Translate("OpenWin.AllSubDir"));
  for (QPushButton *b : {pnlAddToList, pnlPlay, pnlSetings}) paint(b, kButtonFace, 0);

  ApplyColours();
  cbAll->setChecked(S::OpenWin_cbAll.get(p));
  cbClose->setChecked(S::OpenWin_cbClose.get(p));

  // Filter items 1 and 2: the playlist's video masks and the audio masks.
  const QStringList filters = host_.FilterTexts();
  // Shown by their names ("Video files", "Audio files"), not by the bare letters that stand
  // for them.
  Filtr1->setItemData(1, filters.value(4).toLower());
  Filtr1->setItemData(2, QStringLiteral("*.aac;*.wav;*.ac3;*.mp3;*.ogg;*.dts;*.flac;*.mka;*.m4a"));
  if (!filters.value(5).isEmpty()) Filtr1->setItemText(1, filters.value(5));
  if (!filters.value(7).isEmpty()) Filtr1->setItemText(2, filters.value(7));

  // Start folder and file.
  QString start, startFile;
  // The playing entry is preferred over the one at the grid's cursor. If neither gives a usable
  // folder, the last opened folder is tried and finally the home folder.
  if (host_.Count() > 0 && host_.PlayingIndex() >= 0) startFile = host_.EntryPath(host_.PlayingIndex());
  else if (host_.Count() > 0 && host_.GridCursor() >= 0) startFile = host_.EntryPath(host_.GridCursor());
  if (!startFile.isEmpty()) start = QFileInfo(startFile).absolutePath();
  if (keepFolder_ && QFileInfo(folder_).isDir()) {
    // Back from the favourites window: the folder chosen there stays.
    start = folder_;
    // The file to select belonged to the folder that has just been replaced, so it is dropped with
    // it.
    startFile.clear();
  }
  // The kept folder counts for one activation; the next one follows the playlist again.
  keepFolder_ = false;
  if (start.isEmpty() || !QFileInfo(start).isDir()) {
    start = ExpandFolder(S::OpenWin_LastOpenDir.get(p));
    startFile.clear();
  }
  if (!QFileInfo(start).isDir()) start = QDir::homePath();

  LogMsg("UpdateDrive1");
  fillDrives(start);
  LogMsg("UpdateDrive3");

  const int filter = S::OpenWin_Filtr.get(p);
  // A stored index outside the list falls back to the first item: with five items, 4 is accepted
  // and 5 becomes 0.
  Filtr1->setCurrentIndex(filter >= 0 && filter < Filtr1->count() ? filter : 0);
  // The filter box's handler is silent during activation, so the mask is set by hand, and before
  // ShowFolder, which lists the files with it.
  setMaskFromFilter();
  folder_.clear();
  ShowFolder(start);

  place();
  ApplyFont(S::OpenWin_OpenWinFontSize.get(p), S::OpenWin_OpenWinFontBold.get(p));
  // Must come after ApplyFont, which turns the top line on when it finds the label taller than one
  // pixel; this call lets the setting have the last word.
  ApplyTopLine(S::OpenWin_ShowTop.get(p));

  // Replaces the first-file selection that listFiles made. The comparison ignores case, but the
  // name is passed on as it is listed, because SelectFiles matches exactly.
  if (!startFile.isEmpty()) {
    const QString name = QFileInfo(startFile).fileName();
    for (const QString &n : files_)
      if (n.compare(name, Qt::CaseInsensitive) == 0) {
        SelectFiles({n});
        break;
      }
  }
  // Repeats what the filter box's handler would have done, since that handler was held back above.
  edMask->setVisible(Filtr1->currentIndex() != 1 && Filtr1->currentIndex() != 2);
  pnlAddToList->setVisible(!host_.OpenMode());
  cbClose->setVisible(!host_.OpenMode());
  activating_ = false;
}

void TfrmOpenWin::place() {
  CXMLPrefs *p = host_.Prefs();
  // On the main window's monitor.
  QScreen *screen = host_.MainWidget() && host_.MainWidget()->screen() ? host_.MainWidget()->screen()
                                                                       : QApplication::primaryScreen();
  const QRect monitor = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
  // The kept position is the frame's, so that the title bar stays on the screen at 0,0.
  const QRect placed = OpenWinPlacement(
      QRect(S::OpenWin_OpenWinL.get(p), S::OpenWin_OpenWinT.get(p), S::OpenWin_OpenWinW.get(p), S::OpenWin_OpenWinH.get(p)),
      monitor);
  resize(placed.size());
  move(placed.topLeft());
  const int leftWidth = S::OpenWin_OpenWinPnLeftW.get(p);
  // Leaves room for the file list: in a window 600 wide, a stored 580 fails the test and becomes
  // 550, so 46 pixels remain beside the 4-pixel handle.
  const int lw = leftWidth + 50 < width() ? leftWidth : width() - 50;
  Splitter1->setSizes({lw, width() - lw - 4});
}

void TfrmOpenWin::showEvent(QShowEvent *e) {
  // Placed before the window is mapped: it never shows at its built size while the window
  // manager's activation, which runs the other activation steps, is still to come.
  place();
  QDialog::showEvent(e);
}

void TfrmOpenWin::ApplyFont(int size, bool bold) {
  fontSize_ = OpenWinFontSize(size);
  QFont f = font();
  f.setPointSize(fontSize_);
  f.setBold(bold);
  for (QWidget *w : std::initializer_list<QWidget *>{Filtr1, Drive1, Katalog1, File1, LT, edMask}) w->setFont(f);
  // A height above 1 means that the top line is shown, and it must be measured again for the new
  // font.
  if (LT->height() > 1) ApplyTopLine(true);
}

// The hidden line is kept one pixel high instead of being hidden; ApplyFont reads that height to
// tell whether the line is on.
void TfrmOpenWin::ApplyTopLine(bool shown) {
  const int h = shown ? QFontMetrics(LT->font()).height() + 4 : 1;
  LT->setFixedHeight(h);
  PLT->setFixedHeight(h);
}

void TfrmOpenWin::ApplyColours() {
  CXMLPrefs *p = host_.Prefs();
  paint(Katalog1, S::OpenWin_OpenWinColor1.get(p), S::OpenWin_OpenWinColor1f.get(p));
  paint(File1, S::OpenWin_OpenWinColor2.get(p), S::OpenWin_OpenWinColor2f.get(p));
  paint(PLT, S::OpenWin_OpenWinColor3.get(p), S::OpenWin_OpenWinColor3f.get(p));
  paint(pBot, S::OpenWin_OpenWinColor3.get(p), S::OpenWin_OpenWinColor3f.get(p));
}

// Reads the colours back from the palettes, so the result is what is on the screen now. The order
// is background then text for the folder list, the file list and the bars; the two bars are
// painted alike, so one pair stands for both.
QList<int> TfrmOpenWin::Colours() const {
  using qx::platform::tcolorFromColor;
  return {tcolorFromColor(Katalog1->palette().color(QPalette::Base)),
          tcolorFromColor(Katalog1->palette().color(QPalette::Text)),
          tcolorFromColor(File1->palette().color(QPalette::Base)),
          tcolorFromColor(File1->palette().color(QPalette::Text)),
          tcolorFromColor(pBot->palette().color(QPalette::Window)),
          tcolorFromColor(pBot->palette().color(QPalette::WindowText))};
}

void TfrmOpenWin::fillDrives(const QString &startFolder) {
  // Clearing and filling the box changes its current index, and the handler would answer by moving
  // the window to a drive's root folder.
  const QSignalBlocker block(Drive1);
  Drive1->clear();
  const QList<DriveItem> drives = ListDrives();
  for (const DriveItem &d : drives) Drive1->addItem(d.text, d.root);
  const int at = DriveIndexOf(drives, startFolder);
  // A start folder that matches none of the drives leaves the first one shown, while the folder
  // itself is not changed.
  Drive1->setCurrentIndex(at >= 0 ? at : 0);
  Drive1->setEnabled(true);
}

void TfrmOpenWin::ShowFolder(const QString &path) {
  const QFileInfo fi(path);
  // A path that is not an existing folder leaves the lists and folder_ as they were.
  if (!fi.isDir()) return;
  folder_ = QDir::cleanPath(fi.absoluteFilePath());
  Katalog1->clear();
  QDir d(folder_);
  // At the root there is no parent to go to, so the entry for going up is left out.
  if (d.cdUp() && d.absolutePath() != folder_) {
    auto *up = new QListWidgetItem(QStringLiteral("[..]"), Katalog1);
    up->setData(Qt::UserRole, d.absolutePath());
  }
  QStringList dirs = QDir(folder_).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  std::sort(dirs.begin(), dirs.end(), qx::platform::naturalLess);
  for (const QString &name : dirs) {
    auto *item = new QListWidgetItem(QStringLiteral("[") + name + QLatin1Char(']'), Katalog1);
    // The full path travels with the item, so the brackets around the shown name never need to be
    // taken off again.
    item->setData(Qt::UserRole, folder_ + QLatin1Char('/') + name);
  }
  listFiles();
}

void TfrmOpenWin::listFiles() {
  files_.clear();
  const QStringList patterns = MaskPatterns(mask_);
  // Reads this one folder without its subfolders, and leaves hidden files out because the filter
  // does not ask for them.
  QDirIterator it(folder_, QDir::Files | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    const QString name = it.fileName();
    if (MaskMatches(mask_, name)) files_ << name;
  }
  std::sort(files_.begin(), files_.end(), qx::platform::naturalLess);
  // Must follow the sort directly: chosen and SelectFiles use a position in files_ as the row in
  // the model. Setting the list also resets the view's selection, which is why the first file is
  // selected next.
  fileModel_->setStringList(files_);
  selectFirstFile();
}

void TfrmOpenWin::selectFirstFile() {
  if (files_.isEmpty()) {
    LT->clear();
    return;
  }
  const QModelIndex first = fileModel_->index(0);
  File1->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
  updateLT();
}

void TfrmOpenWin::updateLT() {
  const QModelIndex current = File1->currentIndex();
  // The current row can remain after its selection is taken away; the label then goes empty
  // instead of naming a file that is not selected.
  if (!files_.isEmpty() && current.isValid() && !File1->selectionModel()->selectedRows().isEmpty())
    LT->setText(files_.value(current.row()));
  else
    LT->clear();
}

void TfrmOpenWin::SelectFiles(const QStringList &names) {
  QItemSelectionModel *sel = File1->selectionModel();
  sel->clearSelection();
  bool first = true;
  for (int i = 0; i < files_.size(); ++i) {
    if (!names.contains(files_.at(i))) continue;
    const QModelIndex idx = fileModel_->index(i);
    // NoUpdate moves the current row without touching the selection, which the next line extends
    // item by item. The first match in list order becomes current, whatever the order of the
    // names; names not listed are skipped.
    if (first) sel->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    sel->select(idx, QItemSelectionModel::Select);
    first = false;
  }
  updateLT();
}

// ---------------------------------------------------------------------------------------------
// Adding

void TfrmOpenWin::clearRule() {
  // Has to run before new entries are added, since a later clear would remove them as well.
  if (TakeClearOnFirstAdd(host_.ReplaceOnNextAdd(), S::Playlist_AddReplacing.get(host_.Prefs()), host_.OpenMode()))
    host_.Clear();
}

QStringList TfrmOpenWin::chosen(bool ignoreAll) {
  QList<bool> selected;
  selected.reserve(files_.size());
  QItemSelectionModel *sel = File1->selectionModel();
  for (int i = 0; i < files_.size(); ++i) selected << sel->isSelected(fileModel_->index(i));
  // The flags stand in the same order as files_, and the current row is -1 when there is none.
  // With ignoreAll the \"all\" box has no say, which is how the menu's selection command differs
  // from the buttons.
  QStringList names = OpenWinChosen(files_, selected, File1->currentIndex().row(), !ignoreAll && cbAll->isChecked());
  for (QString &n : names) n = folder_ + QLatin1Char('/') + n;
  return names;
}

void TfrmOpenWin::addAndPlay(const QStringList &paths, bool play) {
  clearRule();
  if (!paths.isEmpty()) host_.AddListAtEnd(paths);
  if (play && !paths.isEmpty()) {
    // The entry to play is looked up by the first path after adding; if the playlist does not hold
    // it, nothing is started.
    const int at = host_.IndexOfPath(paths.first());
    if (at >= 0) host_.PlayIndex(at);
  }
}

void TfrmOpenWin::SettingsClick() {
  // Made at the first use and kept as a child of this window; Prepare runs before each showing
  // because the same instance returns.
  if (!settings_) settings_ = new TfrmWinSetings(*this, host_.Prefs(), fontSize_, this);
  settings_->Prepare();
  settings_->exec();
}

void TfrmOpenWin::FavoritesClick() {
  if (!favorites_) favorites_ = new TfrmZakladki(host_, *this, this);
  favorites_->exec();
}

void TfrmOpenWin::GoToFavorite(const QString &folder) {
  fillDrives(folder);
  ShowFolder(folder);
  // Closing the favourites window activates this one again, and without the flag Activate would go
  // back to the playlist entry's folder.
  keepFolder_ = true;
}

bool TfrmOpenWin::eventFilter(QObject *watched, QEvent *e) {
  if (watched == Katalog1->viewport() && e->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(e)->button() == Qt::RightButton) {
    FavoritesClick();
    return true;
  }
  // The middle button on the files adds them (in the add mode); the right button on the add
  // button adds and closes the window.
  if (watched == File1->viewport() && e->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(e)->button() == Qt::MiddleButton && !host_.OpenMode()) {
    AddToListClick();
    return true;
  }
  // A push button reports clicked for the left button, so the right one has to be caught here.
  if (watched == pnlAddToList && e->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(e)->button() == Qt::RightButton) {
    AddToListClick();
    close();
    return true;
  }
  if (watched == edMask && e->type() == QEvent::MouseButtonDblClick) {
    edMask->clear();
    // Clearing the box from code does not send textEdited, so the signal is sent by hand; its
    // handler then restores the filter's plain mask and lists the files again.
    Q_EMIT edMask->textEdited(QString());
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void TfrmOpenWin::PlayClick() {
  QCoreApplication::processEvents();
  addAndPlay(chosen(false), true);
  close();
}

void TfrmOpenWin::AddToListClick() {
  clearRule();
  paint(pnlAddToList, 0x00FFFF, 0);
  // Lets the button's changed colour reach the screen before the adding keeps the thread busy.
  QCoreApplication::processEvents();
  const QStringList paths = chosen(false);
  if (!paths.isEmpty()) host_.AddListAtEnd(paths);
  // Leaves before the pause and without restoring the button's colour; Activate paints the buttons
  // afresh at the next activation.
  if (cbClose->isChecked()) {
    close();
    return;
  }
  if (S::Modules_WinLIRC_Sound_Enabled.get(host_.Prefs())) host_.PlayClick();
  // Holds the changed colour for a tenth of a second so that a quick add can still be seen; the
  // window does not respond meanwhile.
  QThread::msleep(100);
  paint(pnlAddToList, kButtonFace, 0);
  QCoreApplication::processEvents();
}

void TfrmOpenWin::SelectClick() {
  QCoreApplication::processEvents();
  // Takes the selection and leaves the \"all\" box out of account. In the open mode the first file
  // is played and the window closes; otherwise the files are just added.
  addAndPlay(chosen(true), host_.OpenMode());
  if (host_.OpenMode() || cbClose->isChecked()) close();
}

void TfrmOpenWin::DirClick() {
  QCoreApplication::processEvents();
  QStringList all;
  // Takes the names from files_, so the files are those the current mask lets through, not the
  // whole content of the folder.
  for (const QString &n : files_) all << folder_ + QLatin1Char('/') + n;
  addAndPlay(all, host_.OpenMode());
  if (host_.OpenMode() || cbClose->isChecked()) close();
}

void TfrmOpenWin::AllSubDirClick() {
  const QString caption = windowTitle();
  setWindowTitle(QStringLiteral("..."));
  QCoreApplication::processEvents();
  clearRule();
  // Counted after clearRule, so n is the index that the first new entry will get, provided that
  // AddFolder appends. With 12 entries and 5 added the count is 17 and index 12 is played; an
  // unchanged count plays nothing.
  const int n = host_.Count();
  if (Filtr1->currentText() != QStringLiteral("*.*")) host_.AddFolder(folder_, mask_);
  QCoreApplication::processEvents();
  setWindowTitle(caption);
  if (host_.OpenMode()) {
    if (host_.Count() > n) host_.PlayIndex(n);
    close();
  } else if (cbClose->isChecked()) {
    close();
  }
}

// ---------------------------------------------------------------------------------------------
// Closing and keys

void TfrmOpenWin::storeSettings() {
  CXMLPrefs *p = host_.Prefs();
  // Matches what place() reads back: width and height are the inner size given to resize, while x
  // and y are the frame's corner given to move.
  S::OpenWin_OpenWinW.set(p, width());
  S::OpenWin_OpenWinH.set(p, height());
  S::OpenWin_OpenWinL.set(p, x());
  S::OpenWin_OpenWinT.set(p, y());
  S::OpenWin_OpenWinPnLeftW.set(p, pnLeft->width());
  S::OpenWin_LastOpenDir.set(p, folder_);
  S::OpenWin_Filtr.set(p, Filtr1->currentIndex());
  S::OpenWin_cbAll.set(p, cbAll->isChecked());
  S::OpenWin_cbClose.set(p, cbClose->isChecked());
}

void TfrmOpenWin::done(int r) {
  // Stored before the base class hides the window, while its geometry and the left panel's width
  // are still those on the screen. Closing by the title bar comes here too, through the dialog's
  // reject.
  storeSettings();
  QDialog::done(r);
}

// Escape closes the window on its press (the dialog's own handling): the release of an Escape
// that closed a window opened from here must not close this one too.
void TfrmOpenWin::keyReleaseEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_F7) {
    FavoritesClick();
    return;
  }
  QDialog::keyReleaseEvent(e);
}
