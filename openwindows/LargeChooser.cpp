/*
 * Builds the full-screen chooser that lists drives beside a folder's contents and acts on the
 * chosen file. ShowChooser works out a start folder, and openFolder fills entries_, from which the
 * list draws its rows and Activate takes its choice. Activate opens a folder, plays a media file
 * or loads a subtitle file, depending on kind_. The folder lives in memory_, which the window only
 * refers to, so it outlasts the window. Play, subtitle load, Escape and the cancel button all end
 * in Cancel, which saves the place and schedules the deletion.
 */
#include "openwindows/LargeChooser.h"

#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/VersionInfo.h"
#include "openwindows/AddRules.h"
#include "openwindows/OpenWindowsHost.h"
#include "openwindows/SkinListBox.h"
#include "platform/Files.h"
#include "platform/UserFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>

#include <algorithm>

namespace S = qx::settings;

// ---------------------------------------------------------------------------------------------
// Drives and folders

QVector<TChooserDrive> ChooserDrives() {
  // Kinds seen here are 'D' for optical file systems, 'U' for network shares and removable
  // devices, and 'H' for the root added by hand. A volume that matches no test keeps the default
  // kind of TChooserDrive.
  QVector<TChooserDrive> out;
  bool haveRoot = false;
  for (const QStorageInfo &s : QStorageInfo::mountedVolumes()) {
    // A volume that is mounted but not ready has nothing to list, so it gets no row.
    if (!s.isValid() || !s.isReady()) continue;
    const QByteArray fs = s.fileSystemType();
    // RAM disks and pseudo file systems are no drives to choose media from.
    if (fs == "tmpfs" || fs == "ramfs" || fs == "devtmpfs" || fs == "squashfs" || fs == "proc" || fs == "sysfs")
      continue;
    TChooserDrive d;
    d.root = s.rootPath();
    // Every root ends in a slash, because preselectDrive compares by prefix: "/media/usb/" must
    // not match a folder below "/media/usb2/".
    if (!d.root.endsWith(QLatin1Char('/'))) d.root += QLatin1Char('/');
    if (fs == "iso9660" || fs == "udf") {
      d.kind = 'D';
    } else if (fs.startsWith("nfs") || fs == "cifs" || fs == "smb3" || fs.contains("sshfs")) {
      d.kind = 'U';
    } else {
      // A block device the kernel marks removable (USB sticks, card readers).
      const QString dev = QFileInfo(QString::fromLocal8Bit(s.device())).fileName();
      // The removable flag belongs to the whole disk, not to the partition, so trailing digits go
      // until the name is found in /sys/block: "sdb1" becomes "sdb", while "dm-0" exists as it is
      // and stays whole.
      QString base = dev;
      while (!base.isEmpty() && base.back().isDigit() && !QFile::exists(QStringLiteral("/sys/block/") + base)) base.chop(1);
      // NVMe partitions put a "p" before their number. "nvme0n1p2" leaves the loop as "nvme0n1p"
      // and is cut to "nvme0n1" here; a whole disk "nvme0n1" has no "p" and is left alone.
      if (base.startsWith(QLatin1String("nvme")) && base.contains(QLatin1Char('p')))
        base = base.left(base.lastIndexOf(QLatin1Char('p')));
      QFile removable(QStringLiteral("/sys/block/%1/removable").arg(base));
      // Where the flag file cannot be opened, as for a source that is no block device, the drive
      // simply keeps its default kind.
      if (!base.isEmpty() && removable.open(QIODevice::ReadOnly) && removable.readAll().trimmed() == "1") d.kind = 'U';
    }
    if (d.root == QLatin1String("/")) haveRoot = true;
    out << d;
  }
  // The root is offered even if the volume list left it out, so the result is never empty and
  // openDrive has a first drive to fall back on.
  if (!haveRoot) out.prepend({QStringLiteral("/"), 'H'});
  // "/" is a prefix of every other root and so sorts first. Volumes with equal roots stay in the
  // order in which the system reported them.
  std::stable_sort(out.begin(), out.end(), [](const TChooserDrive &a, const TChooserDrive &b) { return a.root < b.root; });
  return out;
}

// Returns full paths: "..", then the folders, then the files, each group in natural order. An
// empty, missing or unreadable folder gives an empty list without even "..", which callers must
// expect.
QStringList ChooserListFolder(const QString &folder, const QString &mask) {
  QStringList out;
  QDir dir(folder);
  if (folder.isEmpty() || !dir.exists() || !dir.isReadable()) return out;
  auto byName = [](const QString &a, const QString &b) { return qx::platform::naturalLess(a, b); };
  QStringList dirs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  std::sort(dirs.begin(), dirs.end(), byName);
  const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  // The parent entry is stored as a path ending in "/..", the form isParentEntry recognises. It is
  // left out at the root, which has no parent.
  if (!dir.isRoot()) out << base + QStringLiteral("..");
  for (const QString &d : dirs) out << base + d;
  QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
  std::sort(files.begin(), files.end(), byName);
  // The mask narrows only the files; folders are always listed, so that the user can still walk
  // through one without matching files.
  for (const QString &f : files)
    if (mask.isEmpty() || qx::openwindows::MaskMatches(mask, f)) out << base + f;
  return out;
}

namespace {

bool isParentEntry(const QString &path) { return path.endsWith(QLatin1String("/..")); }
// The parent test comes first and needs only the text. Any other entry costs a look at the disk on
// each call, also when a row is drawn.
bool isFolderEntry(const QString &path) { return isParentEntry(path) || QFileInfo(path).isDir(); }

// The colour roles when the skin has none: the built-in skin's.
const QRgb kDefaultColors[18] = {0xffffff, 0xe0c070, 0xc9ced6, 0x3d9bff, 0x3a4250, 0x15171b,
                                 0x1b1e23, 0x121418, 0x16181c, 0x0e0f12, 0x262a31, 0xd7dbe0,
                                 0x3d9bff, 0x1b1e23, 0xe6e9ee, 0x9fb4cc, 0x9fd28a, 0xe0a0ff};

QString css(const QColor &c) { return c.name(QColor::HexRgb); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The window

TfrmChooserTV::TfrmChooserTV(Kind kind, OpenWindowsHost &host, TChooserMemory &memory, QWidget *parent)
    : QDialog(parent), kind_(kind), host_(host), memory_(memory) {
  setObjectName(kind == Kind::Media ? QStringLiteral("frmOpenExDialog") : QStringLiteral("frmSubsExDialog"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(800, 200);
  setAutoFillBackground(true);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 3, 12, 0);
  outer->setSpacing(0);
  stCurrPath_ = new QLabel(QStringLiteral("<>"), this);
  stCurrPath_->setObjectName(QStringLiteral("stCurrPath"));
  stCurrPath_->setFixedHeight(41);
  stCurrPath_->setAutoFillBackground(true);
  QFont pathFont(QStringLiteral("Arial"));
  pathFont.setPixelSize(19);
  pathFont.setBold(true);
  stCurrPath_->setFont(pathFont);
  outer->addWidget(stCurrPath_);

  auto *lists = new QHBoxLayout;
  lists->setSpacing(6);
  lbDriversList_ = new TjsListBox(this);
  lbDriversList_->setObjectName(QStringLiteral("lbDriversList"));
  QFont driveFont(QStringLiteral("Arial"));
  driveFont.setPixelSize(19);
  driveFont.setBold(true);
  lbDriversList_->SetShowSign(false);
  lbDriversList_->SetListFont(driveFont);
  lbDriversList_->SetItemHeight(49);
  lbDriversList_->SetWheelScroll(false);
  lbDriversList_->setFixedWidth(160);
  lbOpenExList_ = new TjsListBox(this);
  lbOpenExList_->setObjectName(QStringLiteral("lbOpenExList"));
  QFont listFont(QStringLiteral("Arial"));
  listFont.setPixelSize(24);
  listFont.setBold(true);
  lbOpenExList_->SetShowSign(false);
  lbOpenExList_->SetListFont(listFont);
  lbOpenExList_->SetItemHeight(55);
  lbOpenExList_->SetWheelScroll(false);
  lists->addWidget(lbDriversList_);
  lists->addWidget(lbOpenExList_, 1);
  outer->addLayout(lists, 1);

  auto *bottom = new QWidget(this);
  bottom->setObjectName(QStringLiteral("Panel2"));
  bottom->setFixedHeight(52);
  auto *buttons = new QHBoxLayout(bottom);
  buttons->setContentsMargins(0, 7, 0, 8);
  auto makeButton = [&](const char *name, int width) {
    auto *b = new QPushButton(bottom);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(width, 37);
    // As no button is an auto-default one, QDialog does not pick one for Enter; keyPressEvent
    // clicks just the button that has the focus.
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(driveFont);
    b->installEventFilter(this);
    return b;
  };
  if (kind_ == Kind::Media) {
    pnlAddToList_ = makeButton("pnlAddToList", 203);
    buttons->addWidget(pnlAddToList_);
    // Offered unless the last of the open and add commands was the open.
    pnlAddToList_->setVisible(!host_.OpenMode());
    connect(pnlAddToList_, &QPushButton::clicked, this, &TfrmChooserTV::AddToList);
  }
  buttons->addStretch();
  pnlPlay_ = makeButton("pnlPlay", kind_ == Kind::Media ? 180 : 210);
  pnlCancel_ = makeButton("pnlCancel", 180);
  buttons->addWidget(pnlPlay_);
  buttons->addSpacing(8);
  buttons->addWidget(pnlCancel_);
  outer->addWidget(bottom);
  // Activate may already have closed the window through Cancel. The members can still be used
  // after it, since deleteLater destroys the window only when control is back in the event loop.
  connect(pnlPlay_, &QPushButton::clicked, this, [this] {
    Activate();
    if (S::Modules_WinLIRC_Sound_Enabled.get(host_.Prefs())) host_.PlayClick();
  });
  connect(pnlCancel_, &QPushButton::clicked, this, &TfrmChooserTV::Cancel);

  // The list keeps only a count and asks here for the text of each row. Folders are put in
  // brackets, so "/media/films" shows as "[films]"; an index outside entries_ leaves the text
  // untouched.
  lbOpenExList_->OnGetItems = [this](int i, QColor *, QString *text, QImage *) {
    if (i < 0 || i >= entries_.size()) return;
    const QString &e = entries_[i];
    *text = isParentEntry(e) ? QStringLiteral("[..]")
            : isFolderEntry(e) ? QStringLiteral("[") + QFileInfo(e).fileName() + QStringLiteral("]")
                               : QFileInfo(e).fileName();
  };
  // The drive's kind picks the colour role: 17 for 'D', 16 for 'U' and 15 for the rest.
  lbDriversList_->OnGetItems = [this](int i, QColor *color, QString *text, QImage *) {
    if (i < 0 || i >= drives_.size()) return;
    *text = QStringLiteral("[") + drives_[i].root + QStringLiteral("]");
    *color = colors_[drives_[i].kind == 'D' ? 17 : drives_[i].kind == 'U' ? 16 : 15];
  };
  // Both events are needed: a click on the drive that is already current changes no index, yet has
  // to lead back from a subfolder to the drive's root.
  lbDriversList_->OnItemIndexChange = [this] { openDrive(); };
  lbDriversList_->OnClick = [this] { openDrive(); };
  lbOpenExList_->OnDblClick = [this] { Activate(); };
  lbOpenExList_->OnItemIndexChange = [this] {
    if (const int i = SelectedIndex(); i >= 0) LogMsgW(QStringLiteral("Chooser: selected ") + entries_.value(i));
  };
  for (TjsListBox *l : {lbDriversList_, lbOpenExList_}) {
    // Without tracking, moves arrive only while a button is held, and eventFilter could not give
    // the focus to the list under the pointer.
    l->setMouseTracking(true);
    l->installEventFilter(this);
  }
  // The built-in colours stand until ShowChooser reads the skin, so the row callbacks never meet
  // unset ones.
  for (int i = 0; i < 18; ++i) colors_[std::size_t(i)] = QColor::fromRgb(kDefaultColors[i]);
}

// The skin's picture is a colour table: the pixel at column 0, row i is role i. A shorter picture
// is allowed; with 16 rows, roles 16 and 17 come from the built-in colours. Call applyColors
// afterwards to make a change visible.
void TfrmChooserTV::readColors() {
  const QImage pic = host_.SkinPicture(kind_ == Kind::Media ? QStringLiteral("Color.FOD_TV") : QStringLiteral("Color.SOD_TV"));
  for (int i = 0; i < 18; ++i)
    colors_[std::size_t(i)] = pic.width() > 0 && i < pic.height() ? pic.pixelColor(0, i) : QColor::fromRgb(kDefaultColors[i]);
}

void TfrmChooserTV::applyColors() {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, colors_[9]);
  pal.setColor(QPalette::WindowText, colors_[14]);
  setPalette(pal);
  QPalette top = stCurrPath_->palette();
  top.setColor(QPalette::Window, colors_[13]);
  top.setColor(QPalette::WindowText, colors_[14]);
  stCurrPath_->setPalette(top);
  lbDriversList_->BackColor = colors_[8];
  lbDriversList_->SelectedColor = colors_[6];
  lbDriversList_->DirectoriesColor = lbDriversList_->FilesColor = QColor();
  lbDriversList_->FontColorUnderSelected = colors_[0];
  lbOpenExList_->BackColor = colors_[7];
  lbOpenExList_->SelectedColor = colors_[5];
  lbOpenExList_->DirectoriesColor = colors_[1];
  lbOpenExList_->FilesColor = colors_[2];
  lbOpenExList_->FontColorUnderSelected = colors_[0];
  resetHighlight(nullptr);
}

// Puts the controls back to their unfocused look. The buttons are always reset, and `keep` spares
// only a list; focusButton passes its button, so both lists are dimmed, and then styles that
// button itself.
void TfrmChooserTV::resetHighlight(QWidget *keep) {
  for (QPushButton *b : {pnlAddToList_, pnlPlay_, pnlCancel_})
    if (b)
      b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; }")
                           .arg(css(colors_[10]), css(colors_[11])));
  if (keep != lbOpenExList_) {
    lbOpenExList_->BackColor = colors_[7];
    lbOpenExList_->SelectedColor = colors_[4];
  }
  if (keep != lbDriversList_) {
    lbDriversList_->BackColor = colors_[8];
    lbDriversList_->SelectedColor = colors_[4];
  }
  lbOpenExList_->update();
  lbDriversList_->update();
}

void TfrmChooserTV::focusList(TjsListBox *list) {
  // The remote's moves keep the chooser over the player, whatever raised the player meanwhile.
  if (isVisible()) raise();
  // The reset comes first, since it repaints the other controls' state; the colours of the focused
  // list are set on top of it.
  resetHighlight(list);
  list->setFocus();
  list->BackColor = list == lbOpenExList_ ? colors_[5] : colors_[6];
  list->SelectedColor = colors_[3];
  list->update();
}

void TfrmChooserTV::focusButton(QPushButton *b) {
  resetHighlight(b);
  b->setFocus();
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; }")
                       .arg(css(colors_[12]), css(colors_[11])));
}

// An empty mask means that all files are shown. Media files are filtered only while the host's
// ExtPrecise is on, subtitles always by these four extensions.
QString TfrmChooserTV::mask() const {
  if (kind_ == Kind::Subtitles) return QStringLiteral("*.srt;*.ass;*.ssa;*.sub");
  return host_.ExtPrecise() ? host_.FilterTexts().value(2) : QString();
}

// Selects the drive with the longest root that begins the path: for "/media/usb/films/" both "/"
// and "/media/usb/" fit, and the second wins. `folder` must end in a slash, or a drive's own root
// would not match it.
void TfrmChooserTV::preselectDrive(const QString &folder) {
  int best = -1;
  for (int i = 0; i < drives_.size(); ++i)
    if (folder.startsWith(drives_[i].root) && (best < 0 || drives_[i].root.size() > drives_[best].root.size())) best = i;
  if (best < 0) return;
  // The flag makes openDrive ignore the index change caused here. Otherwise the drive's root would
  // be opened in place of the folder the caller is about to show.
  preselecting_ = true;
  lbDriversList_->SetItemIndex(best);
  preselecting_ = false;
}

void TfrmChooserTV::openDrive() {
  if (preselecting_ || drives_.isEmpty()) return;
  int i = lbDriversList_->ItemIndex();
  // With no valid selection the first drive is opened.
  if (i < 0 || i >= drives_.size()) i = 0;
  openFolder(drives_[i].root);
}

// Fills the window and picks the start folder, in this order: that of the playing or cursor entry,
// the one last used, the home folder. Colours and drives are read first, because the steps below
// draw on them.
void TfrmChooserTV::ShowChooser() {
  readColors();
  drives_ = ChooserDrives();
  lbDriversList_->SetItemsCount(int(drives_.size()));
  pnlCancel_->setText(Translate("Common.Cancel"));
  pnlPlay_->setText(Translate(kind_ == Kind::Media ? "Shell.Play" : "SubsProps.Load"));
  if (pnlAddToList_) pnlAddToList_->setText(Translate("FOD.AddToList"));
  applyColors();
  setWindowTitle(ProgramVersion().Expand(QStringLiteral("Velvane v{maj}.{min}{ri}")));
  // The whole screen of the player's window, also where no window manager makes it full screen.
  QScreen *screen = host_.MainWidget() && host_.MainWidget()->screen() ? host_.MainWidget()->screen()
                                                                       : QGuiApplication::primaryScreen();
  if (screen) setGeometry(screen->geometry());

  // The playing entry's folder, else the grid cursor's.
  QString start = host_.EntryPath(host_.PlayingIndex());
  if (start.isEmpty() && host_.GridCursor() >= 0) start = host_.EntryPath(host_.GridCursor());
  const QFileInfo startInfo(start);
  const QString folder = start.isEmpty() ? QString() : startInfo.absolutePath() + QLatin1Char('/');
  // A copy, because memory_.currentFolder is cleared and overwritten below while this value is
  // still needed.
  QString kept = memory_.currentFolder;
  // The entry, its folder and the folder of the last use are looked at on a media-read thread
  // within the window's wait: what does not answer is passed over as if it were not there.
  struct TStartLooks {
    bool startIsFile = false, folderIsDir = false, keptIsDir = false;
  };
  // The captures are copies, so a look-up that outlasts the wait does not touch this function's
  // variables. Each look is made only if the ones before it failed; an entry that is a file
  // already proves its folder.
  const std::optional<TStartLooks> looks = qx::platform::AskUserFile<TStartLooks>([start, folder, kept] {
    TStartLooks l;
    if (!start.isEmpty()) l.startIsFile = qx::platform::LookAtUserFile(start).isFile;
    if (!folder.isEmpty() && !l.startIsFile) l.folderIsDir = qx::platform::LookAtUserFile(folder).isDir;
    if (!kept.isEmpty() && !l.startIsFile && !l.folderIsDir) l.keptIsDir = qx::platform::LookAtUserFile(kept).isDir;
    return l;
  });
  if (!looks) LogMsgW(QStringLiteral("The chooser's start folder does not answer: ") + (start.isEmpty() ? kept : start));
  // No answer counts as "nothing exists", which leads to the home folder in the last branch.
  const TStartLooks look = looks.value_or(TStartLooks{});
  if (kind_ == Kind::Media && !start.isEmpty() && look.startIsFile) {
    preselectDrive(folder);
    openFolder(folder);
    showFullScreen();
    // Looks for the start file by name, ignoring case. If the mask has hidden it, the first row
    // stays selected, as openFolder left it.
    for (int i = 0; i < entries_.size(); ++i)
      if (QFileInfo(entries_[i]).fileName().compare(startInfo.fileName(), Qt::CaseInsensitive) == 0) {
        lbOpenExList_->SetItemIndex(i);
        break;
      }
    focusList(lbOpenExList_);
  } else if (!folder.isEmpty() && (look.folderIsDir || look.startIsFile)) {
    preselectDrive(folder);
    openFolder(folder);
    showFullScreen();
    focusList(lbOpenExList_);
  } else {
    // The folder of the last use, else the home folder, with its drive.
    if (kept.isEmpty() || !look.keptIsDir) kept = QDir::homePath() + QLatin1Char('/');
    preselectDrive(kept);
    // With the kept folder cleared, the target in openFolder differs from it, so the early return
    // there cannot skip the listing.
    memory_.currentFolder.clear();
    openFolder(kept);
    showFullScreen();
    // Here the drives get the focus, as there is no entry to start from and the user is likely to
    // choose a place first.
    focusList(lbDriversList_);
  }
  raise();
  activateWindow();
  LogMsgW(QStringLiteral("Chooser: shown at ") + memory_.currentFolder);
}

// Takes a folder or a parent entry. For "/media/films/..", chopping two characters gives
// "/media/films/"; `left` becomes "/media/films" and the target "/media/", where the row of the
// folder just left is then selected.
void TfrmChooserTV::openFolder(const QString &path) {
  QString target;
  QString left;
  if (isParentEntry(path)) {
    const QString current = path.chopped(2);
    left = QDir::cleanPath(current);
    // The parent of a root is the root.
    target = QDir(current).isRoot() ? left : QDir::cleanPath(current + QStringLiteral(".."));
  } else {
    target = QDir::cleanPath(path);
  }
  // currentFolder always ends in a slash after this. UpLevel relies on it when it appends "..",
  // and so does the comparison below.
  if (!target.endsWith(QLatin1Char('/'))) target += QLatin1Char('/');
  // Opening the folder already shown keeps its selection and scroll position, and does not read it
  // again. An empty listing is read anew, so a folder that could not be read can be tried once
  // more.
  if (target == memory_.currentFolder && !entries_.isEmpty()) return;
  memory_.currentFolder = target;
  LogMsgW(QStringLiteral("Chooser: folder ") + target);
  entries_ = ChooserListFolder(target, mask());
  lbOpenExList_->SetItemsCount(int(entries_.size()));
  // The first row is the default, and the list starts at its top, before the folder just left is
  // looked for; otherwise the position in the former folder would carry over.
  lbOpenExList_->SetItemIndex(0);
  lbOpenExList_->Scroll()->SetPosition(0);
  if (!left.isEmpty())
    for (int i = 0; i < entries_.size(); ++i)
      if (QDir::cleanPath(entries_[i]).compare(left, Qt::CaseInsensitive) == 0) {
        lbOpenExList_->SetItemIndex(i);
        break;
      }
  lbOpenExList_->update();
  showPath();
}

// openFolder calls this on each change of folder, which also replaces whatever SetProgressText
// wrote into the same label.
void TfrmChooserTV::showPath() {
  const QString playing = host_.CurrentFileName();
  stCurrPath_->setText(playing.isEmpty() ? memory_.currentFolder
                                         : QStringLiteral("[") + QFileInfo(playing).fileName() +
                                               QStringLiteral("], ") + memory_.currentFolder);
}

void TfrmChooserTV::SetProgressText(const QString &text) { stCurrPath_->setText(text); }

int TfrmChooserTV::SelectedIndex() const { return entries_.isEmpty() ? -1 : lbOpenExList_->ItemIndex(); }

// Moving through the drives also opens them: the new index reaches openDrive through
// OnItemIndexChange. The file moves below change only the selection.
void TfrmChooserTV::DriveUp() {
  focusList(lbDriversList_);
  lbDriversList_->SetItemIndex(lbDriversList_->ItemIndex() - 1);
}

void TfrmChooserTV::DriveDown() {
  focusList(lbDriversList_);
  lbDriversList_->SetItemIndex(lbDriversList_->ItemIndex() + 1);
}

void TfrmChooserTV::FileUp() {
  focusList(lbOpenExList_);
  lbOpenExList_->SetItemIndex(lbOpenExList_->ItemIndex() - 1);
}

void TfrmChooserTV::FileDown() {
  focusList(lbOpenExList_);
  lbOpenExList_->SetItemIndex(lbOpenExList_->ItemIndex() + 1);
}

void TfrmChooserTV::UpLevel() { openFolder(memory_.currentFolder + QStringLiteral("..")); }

void TfrmChooserTV::Activate() {
  const int i = SelectedIndex();
  if (i < 0) return;
  // A copy, not a reference: openFolder replaces entries_ while the path is still in use.
  const QString entry = entries_[i];
  if (isFolderEntry(entry)) openFolder(entry);
  else if (kind_ == Kind::Media) playSelected(entry);
  else loadSubtitle(entry);
}

void TfrmChooserTV::playSelected(const QString &path) {
  LogMsgW(QStringLiteral("Chooser: play ") + path);
  // The decision to clear comes before the add, as clearing afterwards would remove the new entry
  // too. AddToList keeps the same order.
  if (qx::openwindows::TakeClearOnFirstAdd(host_.ReplaceOnNextAdd(), S::Playlist_AddReplacing.get(host_.Prefs()),
                                           host_.OpenMode()))
    host_.Clear();
  // A list file is read on a worker: the play step waits for its entries.
  OpenWindowsHost *host = &host_;
  // The step may run after this window is gone, so it captures the host and the path but not
  // `this`. A list file may not be found under its own path; then the last entry is played, index
  // 4 of 5. An empty playlist plays nothing.
  host_.AddListThen({path}, QString(), [host, path] {
    int index = host->IndexOfPath(path);
    if (index < 0) index = host->Count() - 1;
    if (index >= 0) host->PlayIndex(index);
  });
  Cancel();
}

// Unlike playing, this leaves the chooser open, so several entries can be added in turn. A folder
// is added as a whole, but the parent entry is refused.
void TfrmChooserTV::AddToList() {
  if (kind_ != Kind::Media) return;
  const int i = SelectedIndex();
  if (i < 0 || isParentEntry(entries_[i])) return;
  const QString entry = entries_[i];
  LogMsgW(QStringLiteral("Chooser: add ") + entry);
  if (qx::openwindows::TakeClearOnFirstAdd(host_.ReplaceOnNextAdd(), S::Playlist_AddReplacing.get(host_.Prefs()),
                                           host_.OpenMode()))
    host_.Clear();
  // The empty mask that means "all files" in the listing is spelled out as "*.*" for AddFolder.
  if (QFileInfo(entry).isDir()) host_.AddFolder(entry, mask().isEmpty() ? QStringLiteral("*.*") : mask());
  else host_.AddListThen({entry}, QString(), nullptr);
  if (S::Modules_WinLIRC_Sound_Enabled.get(host_.Prefs())) host_.PlayClick();
}

void TfrmChooserTV::loadSubtitle(const QString &path) {
  LogMsgW(QStringLiteral("Chooser: subtitles ") + path);
  host_.LoadExternalSubs(path);
  // The last stream is selected only after the load, so that it can be the one just added.
  host_.SelectLastSubsStream();
  S::Subtitles_LastDir.set(host_.Prefs(), QFileInfo(path).absolutePath() + QLatin1Char('/'));
  Cancel();
}

// The single way out. closed_ lets the body run once, so a second call neither saves again nor
// repeats OnClosed.
void TfrmChooserTV::Cancel() {
  if (closed_) return;
  closed_ = true;
  S::OpenDialog_TV_LastDir.set(host_.Prefs(), memory_.currentFolder);
  if (kind_ == Kind::Media) {
    const int i = SelectedIndex();
    // The selected row is stored as it is, be it a file, a folder or the parent entry; an empty
    // text means there was none.
    S::OpenDialog_TV_LastFile.set(host_.Prefs(), i >= 0 ? entries_.value(i) : QString());
  }
  LogMsg("Chooser: closed");
  hide();
  if (OnClosed) OnClosed();
  // Deletion is deferred because Cancel is often reached from a signal or event of the window's
  // own buttons and lists, which must outlive that call.
  deleteLater();
}

void TfrmChooserTV::keyPressEvent(QKeyEvent *e) {
  switch (e->key()) {
    case Qt::Key_Backspace: UpLevel(); return;
    // Handled here and not by QDialog, whose own Escape would reject the dialog without saving the
    // folder or calling OnClosed.
    case Qt::Key_Escape: Cancel(); return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: focusList(lbOpenExList_->hasFocus() ? lbDriversList_ : lbOpenExList_); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter is consumed even when no button has the focus, so it never reaches QDialog.
      if (auto *b = qobject_cast<QPushButton *>(focusWidget())) b->click();
      return;
    default: QDialog::keyPressEvent(e);
  }
}

bool TfrmChooserTV::eventFilter(QObject *watched, QEvent *e) {
  auto *list = dynamic_cast<TjsListBox *>(watched);
  // Hovering moves the focus, and with it the highlight. The focus test keeps further moves within
  // the same list from restyling everything.
  if (list && e->type() == QEvent::MouseMove && !list->hasFocus()) focusList(list);
  // After a double click opened a folder, the rest of that click does not select in it.
  if (list == lbOpenExList_ && e->type() == QEvent::MouseButtonDblClick) {
    // A double click arrives as press, release, double click, release. The flag is set before
    // Activate, so the last release is swallowed below and does not act on a row of the newly
    // opened folder. Returning true also keeps the list from handling the double click itself,
    // which could activate twice.
    lbOpenExList_->SetIgnoreClicks(true);
    Activate();
    return true;
  }
  if (list == lbOpenExList_ && e->type() == QEvent::MouseButtonRelease && lbOpenExList_->IgnoreClicks()) {
    lbOpenExList_->SetIgnoreClicks(false);
    return true;
  }
  if (auto *b = qobject_cast<QPushButton *>(watched); b && e->type() == QEvent::Enter) focusButton(b);
  return QDialog::eventFilter(watched, e);
}
