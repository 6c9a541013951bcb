/*
 * Shows the subtitles of the player's current file, or of one the user opens, in a grid where they
 * can be retimed and saved. A file passes through keepCopies, which holds its original bytes, then
 * LoadIntoGrid, which fills the shared loaded list and copies it to the grid. Timing commands
 * change the grid alone; SaveSubs joins the list's texts with the grid's times, so row and item
 * numbers must stay equal. loaded_ guards the editing and saving commands, and updateButtons must
 * follow a change of it.
 */
#include "subtitles/SubsExplorer.h"

#include "core/LanguageManager.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/UserFiles.h"
#include "subtitles/MultilineGrid.h"
#include "subtitles/SubsAPI.h"
#include "subtitles/SubsFile.h"
#include "subtitles/SubsSave.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHideEvent>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QMenuBar>
#include <QPainter>
#include <QTemporaryFile>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

namespace dlg = qx::platform;

// Column 0 is the running number. The two Sync columns hold milliseconds as decimal text and are
// the times that count; the Time column is only built from them. The order must match the rows of
// fillGrid and the titles and widths of applyTexts.
constexpr int kColTime = 1, kColText = 2, kColSyncS = 3, kColSyncE = 4;
// List items take 32-bit times, so 2,147,483,647 ms, about 596 hours, is the end. Sums are made in
// 64 bits and clamped afterwards, so they cannot wrap.
constexpr qint64 kMaxTime = std::numeric_limits<std::int32_t>::max();

enum class Glyph { Save, Minus, Plus, FixTime, FixTimeAll, Find, AutoFind, AutoFindOn, Open };

// The 24 x 24 button pictures, drawn here: grey when nothing is loaded, blue when the action
// applies, green for auto-follow while it runs.
QIcon glyph(Glyph kind, bool enabled) {
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Disabled is asked first, so auto-follow is grey too while nothing is loaded, even with its
  // timer running.
  const QColor ink = !enabled ? QColor(160, 160, 160)
                     : kind == Glyph::AutoFindOn ? QColor(0, 150, 0)
                                                 : QColor(30, 80, 160);
  p.setPen(QPen(ink, 2));
  p.setBrush(Qt::NoBrush);
  switch (kind) {
    case Glyph::Open:
      p.drawRect(3, 8, 18, 12);
      p.drawLine(3, 8, 8, 4);
      p.drawLine(8, 4, 13, 4);
      break;
    case Glyph::Save:
      p.drawRect(4, 4, 16, 16);
      p.fillRect(8, 4, 8, 6, ink);
      break;
    case Glyph::Minus: p.drawLine(5, 12, 19, 12); break;
    case Glyph::Plus:
      p.drawLine(5, 12, 19, 12);
      p.drawLine(12, 5, 12, 19);
      break;
    case Glyph::FixTime:
      p.drawEllipse(4, 4, 16, 16);
      p.drawLine(12, 12, 12, 7);
      p.drawLine(12, 12, 16, 12);
      break;
    case Glyph::FixTimeAll:
      p.drawEllipse(2, 4, 14, 14);
      p.drawLine(9, 11, 9, 7);
      p.drawLine(17, 8, 22, 12);
      p.drawLine(17, 16, 22, 12);
      break;
    case Glyph::Find:
      p.drawEllipse(4, 4, 11, 11);
      p.drawLine(14, 14, 20, 20);
      break;
    case Glyph::AutoFind:
    case Glyph::AutoFindOn:
      p.drawEllipse(4, 4, 11, 11);
      p.drawLine(14, 14, 20, 20);
      p.drawLine(17, 3, 21, 7);
      p.drawLine(21, 7, 17, 11);
      break;
  }
  return QIcon(pm);
}

// The strip has no layout, so x places the button: neighbours in a group are 36 pixels apart (34
// wide and a gap of 2), a new group starts after 44.
QToolButton *speedButton(QWidget *strip, const char *name, int x) {
  auto *b = new QToolButton(strip);
  b->setObjectName(QLatin1String(name));
  b->setGeometry(x, 2, 34, 34);
  b->setIconSize(QSize(24, 24));
  b->setAutoRaise(true);
  return b;
}

}  // namespace

TfrmSubsExplorer::TfrmSubsExplorer(SubsExplorerHost &host, QWidget *parent)
    : QMainWindow(parent), host_(host) {
  setObjectName(QStringLiteral("frmSubsExplorer"));
  auto *central = new QWidget(this);
  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto *strip = new QWidget(central);
  strip->setObjectName(QStringLiteral("cbPageCaption"));
  strip->setFixedHeight(40);
  strip->setAutoFillBackground(true);
  QPalette sp = strip->palette();
  sp.setColor(QPalette::Window, QColor(243, 243, 243));
  strip->setPalette(sp);
  btnOpen_ = speedButton(strip, "btnOpen", 3);
  btnSave_ = speedButton(strip, "btnSave", 39);
  btnMinus_ = speedButton(strip, "btnMinus", 83);
  btnPlus_ = speedButton(strip, "btnPlus", 119);
  btnMove_ = speedButton(strip, "btnMove", 163);
  btnMoveAll_ = speedButton(strip, "btnMoveAll", 199);
  btnFind_ = speedButton(strip, "btnFind", 243);
  btnAutoFind_ = speedButton(strip, "btnAutoFind", 279);
  btnAutoFind_->setCheckable(true);
  btnOpen_->setIcon(glyph(Glyph::Open, true));
  layout->addWidget(strip);

  grid_ = new TQXMultilineGrid(central);
  grid_->setObjectName(QStringLiteral("sgSubsStrings"));
  QPalette gp = grid_->palette();
  gp.setColor(QPalette::Base, Qt::black);
  gp.setColor(QPalette::Text, QColor(192, 192, 192));
  grid_->setPalette(gp);
  QFont cellFont(QStringLiteral("Tahoma"));
  cellFont.setPixelSize(11);
  grid_->SetCellFont(cellFont);
  QFont caption(QStringLiteral("MS Sans Serif"));
  caption.setPixelSize(13);
  caption.setBold(true);
  grid_->SetCaptionFont(caption);
  grid_->AutoHeightColumn = kColText;
  grid_->SelectedColor = QColor(128, 128, 128);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Shift moves whole ranges from the first to the last selected row, so a selection with gaps
  // would move the rows in between as well.
  grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // Cells change through the commands alone, which keep the Time column in step with the
  // milliseconds.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  grid_->setShowGrid(true);
  // Must come before any row is filled: cells beyond the column count read as empty and writes to
  // them are dropped.
  grid_->SetColCount(5);
  layout->addWidget(grid_, 1);
  lblEmpty_ = new QLabel(grid_);
  lblEmpty_->setObjectName(QStringLiteral("lblEmpty"));
  lblEmpty_->setAlignment(Qt::AlignCenter);
  lblEmpty_->setWordWrap(true);
  // The label lies over the grid's cells, so clicks and the wheel have to go through it.
  lblEmpty_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette lp = lblEmpty_->palette();
  lp.setColor(QPalette::WindowText, QColor(192, 192, 192));
  lblEmpty_->setPalette(lp);
  QFont emptyFont(QStringLiteral("Tahoma"));
  emptyFont.setPixelSize(13);
  lblEmpty_->setFont(emptyFont);
  grid_->installEventFilter(this);
  setCentralWidget(central);

  // Menus and actions are made without text; applyTexts gives them their words at each reload.
  mgFile_ = menuBar()->addMenu(QString());
  miOpen_ = mgFile_->addAction(QString());
  connect(miOpen_, &QAction::triggered, this, &TfrmSubsExplorer::Open);
  miSave_ = mgFile_->addAction(QString());
  connect(miSave_, &QAction::triggered, this, &TfrmSubsExplorer::Save);
  miSaveAs_ = mgFile_->addAction(QString());
  connect(miSaveAs_, &QAction::triggered, this, &TfrmSubsExplorer::SaveAs);
  mgFile_->addSeparator();
  miConvert_ = mgFile_->addAction(QString());
  connect(miConvert_, &QAction::triggered, this, &TfrmSubsExplorer::ConvertToSubRip);
  mgFile_->addSeparator();
  miClose_ = mgFile_->addAction(QString());
  connect(miClose_, &QAction::triggered, this, &QWidget::hide);
  mgSync_ = menuBar()->addMenu(QString());
  miDefSync_ = mgSync_->addAction(QString());
  connect(miDefSync_, &QAction::triggered, this, &TfrmSubsExplorer::RestoreTiming);
  miMoveSync_ = mgSync_->addAction(QString());
  connect(miMoveSync_, &QAction::triggered, this, &TfrmSubsExplorer::MovePhrase);
  miSyncAll_ = mgSync_->addAction(QString());
  connect(miSyncAll_, &QAction::triggered, this, &TfrmSubsExplorer::MoveAllFollowing);
  mgSync_->addSeparator();
  miFind_ = mgSync_->addAction(QString());
  connect(miFind_, &QAction::triggered, this, &TfrmSubsExplorer::MarkCurrent);
  miAutoFollow_ = mgSync_->addAction(QString());
  connect(miAutoFollow_, &QAction::triggered, this, &TfrmSubsExplorer::AutoFollowFromMenu);
  miAutoFollow_->setCheckable(true);
  const std::pair<QAction *, const char *> names[] = {
      {miOpen_, "miOpen"},         {miSave_, "miSave"},         {miSaveAs_, "miSaveAs"},
      {miConvert_, "miConvertToText"}, {miClose_, "miClose"},   {miDefSync_, "miDefSync"},
      {miMoveSync_, "miMoveSync"}, {miSyncAll_, "miSyncAll"},   {miFind_, "N2"},
      {miAutoFollow_, "N3"}};
  for (const auto &[action, name] : names) action->setObjectName(QLatin1String(name));
  mgFile_->setObjectName(QStringLiteral("mgFile"));
  mgSync_->setObjectName(QStringLiteral("mgSync"));

  connect(btnOpen_, &QToolButton::clicked, this, &TfrmSubsExplorer::Open);
  connect(btnSave_, &QToolButton::clicked, this, &TfrmSubsExplorer::Save);
  // The lambdas carry the step of 100 ms. Connected directly, Shift would get the click's checked
  // flag as its number.
  connect(btnMinus_, &QToolButton::clicked, this, [this] { Shift(-100); });
  connect(btnPlus_, &QToolButton::clicked, this, [this] { Shift(100); });
  connect(btnMove_, &QToolButton::clicked, this, &TfrmSubsExplorer::MovePhrase);
  connect(btnMoveAll_, &QToolButton::clicked, this, &TfrmSubsExplorer::MoveAllFollowing);
  connect(btnFind_, &QToolButton::clicked, this, &TfrmSubsExplorer::MarkCurrent);
  connect(btnAutoFind_, &QToolButton::clicked, this, &TfrmSubsExplorer::AutoFollowFromButton);
  connect(grid_, &QAbstractItemView::doubleClicked, this, &TfrmSubsExplorer::SeekToPhrase);

  // Looks for the current phrase twice a second. The timer runs on when the file is dropped and
  // its ticks then do nothing, so following goes on by itself with the next file loaded.
  autoFind_ = new QTimer(this);
  autoFind_->setInterval(500);
  connect(autoFind_, &QTimer::timeout, this, [this] {
    if (loaded_) MarkCurrent();
  });

  auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::hide);

  resize(645, 536 + menuBar()->sizeHint().height());
  reload_ = 0;
  // Has to come last: it fills texts and icons of the widgets made above and asks autoFind_
  // whether it is running.
  ReloadFromPlayer();
}

TfrmSubsExplorer::~TfrmSubsExplorer() = default;

// reload_ at 1 asks for one reload at the next activation. It becomes 2 before the call, so an
// activation that arrives while the reload runs does not start another.
bool TfrmSubsExplorer::event(QEvent *e) {
  if (e->type() == QEvent::WindowActivate && reload_ == 1) {
    reload_ = 2;
    ReloadFromPlayer();
  }
  return QMainWindow::event(e);
}

bool TfrmSubsExplorer::eventFilter(QObject *watched, QEvent *e) {
  // The empty line keeps to the grid's cells below the title row.
  if (watched == grid_ && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) {
    const QRect cells = grid_->viewport()->geometry();
    lblEmpty_->setGeometry(cells.adjusted(24, 24, -24, -24));
  }
  return QMainWindow::eventFilter(watched, e);
}

void TfrmSubsExplorer::hideEvent(QHideEvent *e) {
  // A spontaneous hide comes from the window system, as when minimising, and leaves the noted
  // place alone.
  if (!e->spontaneous()) {
    keptPlace_ = pos();
    placeKept_ = true;
  }
  QMainWindow::hideEvent(e);
}

void TfrmSubsExplorer::showEvent(QShowEvent *e) {
  // Before the window is mapped: it reappears where the user left it.
  if (placeKept_ && !e->spontaneous()) move(keptPlace_);
  QMainWindow::showEvent(e);
}

QString TfrmSubsExplorer::EmptyText() const {
  if (loaded_) return QString();
  return Translate(embeddedOnly_ ? "SubsExpl.Empty.Embedded" : "SubsExpl.Empty.NoFile");
}

// The timer is the whole state of auto-follow; the checks on the button and the menu item are set
// to match it.
bool TfrmSubsExplorer::AutoFollowing() const { return autoFind_->isActive(); }

void TfrmSubsExplorer::applyTexts() {
  setWindowTitle(Translate("SubsExpl"));
  btnOpen_->setToolTip(Translate("SubsExpl.OpenSubs"));
  btnSave_->setToolTip(Translate("SubsExpl.SaveSubs"));
  btnMinus_->setToolTip(Translate("SubsExpl.Minus"));
  btnPlus_->setToolTip(Translate("SubsExpl.Plus"));
  btnMove_->setToolTip(Translate("SubsExpl.SyncTimingPhrase"));
  btnMoveAll_->setToolTip(Translate("SubsExpl.SyncTimingALL"));
  btnFind_->setToolTip(Translate("SubsExpl.MarkCurrent"));
  btnAutoFind_->setToolTip(Translate("SubsExpl.AutoFollow"));
  mgFile_->setTitle(Translate("Command.Category.0"));
  miOpen_->setText(Translate("SubsExpl.OpenSubs"));
  miSave_->setText(Translate("SubsExpl.SaveSubs"));
  miSaveAs_->setText(Translate("SubsExpl.SaveAsSubs"));
  miConvert_->setText(Translate("SubsExpl.ConvertSubs"));
  miClose_->setText(Translate("SubsProps.Close"));
  mgSync_->setTitle(Translate("SubsExpl.Sync"));
  miDefSync_->setText(Translate("SubsExpl.RestoreTiming"));
  miMoveSync_->setText(Translate("SubsExpl.SyncTimingPhrase"));
  miSyncAll_->setText(Translate("SubsExpl.SyncTimingAll"));
  miFind_->setText(Translate("SubsExpl.MarkCurrent"));
  miAutoFollow_->setText(Translate("SubsExpl.AutoFollow"));
  grid_->SetColumnsNames({QStringLiteral("#"), Translate("SubsExpl.Time"), Translate("SubsExpl.Text"),
                          Translate("SubsExpl.SyncS"), Translate("SubsExpl.SyncE")});
  // The Time column takes its longest text whole (SubRip's separator, times below zero after a
  // shift); the Text column gives up what that needs beyond the designed width.
  const QFontMetrics fm(grid_->font());
  // If the longest time needs 176 + 8 = 184 pixels, Time gets 184 and Text 290 - 24 = 266, so the
  // two still make 450 together. Text stops shrinking at 120.
  const int time = std::max(160, fm.horizontalAdvance(QStringLiteral("-00:00:00.00 --> -00:00:00.00")) + 8);
  const int widths[] = {40, time, std::max(120, 290 - (time - 160)), 70, 70};
  for (int c = 0; c < 5; ++c) grid_->setColumnWidth(c, widths[c]);
}

// The tool buttons only turn grey and can still be clicked, so their handlers must check loaded_
// themselves; menu items are really disabled.
void TfrmSubsExplorer::updateButtons() {
  mgSync_->menuAction()->setEnabled(loaded_);
  miSave_->setEnabled(loaded_);
  miSaveAs_->setEnabled(loaded_);
  miConvert_->setEnabled(loaded_);
  btnSave_->setIcon(glyph(Glyph::Save, loaded_));
  btnMinus_->setIcon(glyph(Glyph::Minus, loaded_));
  btnPlus_->setIcon(glyph(Glyph::Plus, loaded_));
  btnMove_->setIcon(glyph(Glyph::FixTime, loaded_));
  btnMoveAll_->setIcon(glyph(Glyph::FixTimeAll, loaded_));
  btnFind_->setIcon(glyph(Glyph::Find, loaded_));
  btnAutoFind_->setIcon(glyph(autoFind_->isActive() ? Glyph::AutoFindOn : Glyph::AutoFind, loaded_));
  lblEmpty_->setText(EmptyText());
  lblEmpty_->setVisible(!loaded_);
}

void TfrmSubsExplorer::clearGrid() { grid_->SetRowCount(0); }

// Everything is emptied first, so each early return below leaves a consistent window without a
// file. Unsaved grid times are lost here.
void TfrmSubsExplorer::ReloadFromPlayer() {
  loaded_ = false;
  tempCopy_.reset();
  source_.clear();
  file_.clear();
  embeddedOnly_ = false;
  clearGrid();
  applyTexts();
  updateButtons();
  if (host_.CurrentFileName().isEmpty() || host_.SubsStreamsCount() == 0) return;
  source_ = host_.ExternalSubsFileName();
  const qx::platform::TUserFileLook look =
      source_.isEmpty() ? qx::platform::TUserFileLook{} : qx::platform::LookAtUserFile(source_);
  if (!look.isFile) {
    // Reached with subtitle streams present: no external name means they are all inside the video,
    // while a name that is not a file keeps the other empty text.
    embeddedOnly_ = source_.isEmpty();
    updateButtons();
    if (look.answer == qx::platform::FileAnswer::NotAnswering && !source_.isEmpty()) alertNotAnswering(source_);
    return;
  }
  // False means that the file did not answer and the user has been told, so loading it is not
  // tried.
  if (!keepCopies(source_)) return;
  file_ = source_;
  LoadIntoGrid(file_);
}

void TfrmSubsExplorer::alertNotAnswering(const QString &fileName) {
  host_.Alert(Translate("SubsExpl.NotAnswering").replace(QLatin1String("%s"), fileName));
}

QString TfrmSubsExplorer::TempCopyPath() const { return tempCopy_ ? tempCopy_->fileName() : QString(); }

// Returns false just for a file that does not answer. When the reading, the backup or the
// temporary copy fails otherwise, it returns true and loading goes on, with originalOf_ or
// tempCopy_ left empty to show what is absent.
bool TfrmSubsExplorer::keepCopies(const QString &fileName) {
  tempCopy_.reset();
  originalOf_.clear();
  originalKept_ = false;
  // Read once, never blocking: a FIFO or device in the file's place is not copied.
  const qx::platform::TUserFileRead read = qx::platform::ReadUserFile(fileName, TSubtitleFile::kMaxFileBytes);
  if (read.answer == qx::platform::FileAnswer::NotAnswering) {
    alertNotAnswering(fileName);
    return false;
  }
  if (!read.ok()) return true;
  const QByteArray &bytes = read.bytes;
  // The bytes stay in memory as well, because the first save may still have to write the backup.
  original_ = bytes;
  originalOf_ = fileName;
  // Written beside the user's file: a folder that does not answer leaves it to the first save.
  const QString backup = BackupName(fileName, 1);
  // The job gets copies of name and bytes, since it may outlast this call. No answer counts as not
  // kept, and so does a backup name already taken; keepOriginal then looks for another name at the
  // first save.
  originalKept_ = qx::platform::AskUserFile<bool>([backup, bytes] { return qx::platform::writeNewFileAtomically(backup, bytes); })
                      .value_or(false);
  // A file of its own (made exclusively, for this user alone) in a folder only the user can
  // enter; the previous copy goes with its object.
  const QString temp = qx::platform::privateTempDir();
  if (temp.isEmpty()) return true;
  auto copy = std::make_unique<QTemporaryFile>(
      temp + u'/' + qx::platform::fitFileName(QStringLiteral("tmp") + QFileInfo(fileName).fileName(), QStringLiteral(".XXXXXX")));
  // A short write, as on a full disk, drops the partial copy together with the local object.
  if (!copy->open() || copy->write(bytes) != bytes.size()) return true;
  // Closing flushes the bytes but leaves the file on disk, so that it can be read by its path
  // until tempCopy_ is reset.
  copy->close();
  tempCopy_ = std::move(copy);
  return true;
}

// film.srt gives film.srt.bak for n = 1 and film.srt.3.bak for n = 3, in the same folder.
QString TfrmSubsExplorer::BackupName(const QString &fileName, int n) {
  // A long name gives up the end of its base, never its extension or the backup's suffix.
  const QFileInfo info(fileName);
  const QString ext = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
  const QString suffix = n <= 1 ? QStringLiteral(".bak") : QStringLiteral(".%1.bak").arg(n);
  return info.path() + u'/' + qx::platform::fitFileName(info.completeBaseName(), ext + suffix);
}

// Runs inside a file job that may outlast the window's call, so it takes everything as arguments
// and uses no member. True means that a backup with exactly these bytes exists.
bool TfrmSubsExplorer::keepOriginal(const QString &of, const QByteArray &original) {
  // Whether something (a file, a folder, a link, even a dangling one) has the name.
  const auto taken = [](const QString &name) {
    return qx::platform::LookAtUserFile(name).exists || QFileInfo(name).isSymLink();
  };
  // The next free backup name, by the names alone: the older backups are never read (twenty of
  // a large file took seconds). Only the newest one is looked into, when its size is the file's,
  // so that a file shown again unchanged keeps its one backup.
  int n = 1;
  for (; n <= 999; ++n)
    if (!taken(BackupName(of, n))) break;
  // With film.srt.bak and film.srt.2.bak present, n has stopped at 3 and number 2 is compared;
  // equal bytes need no third backup. With all 999 names taken n is 1000, the loop below does not
  // run and the answer is false.
  if (n > 1) {
    const QString newest = BackupName(of, n - 1);
    const qx::platform::TUserFileLook look = qx::platform::LookAtUserFile(newest);
    if (look.isFile && !QFileInfo(newest).isSymLink() && look.size == original.size()) {
      const qx::platform::TUserFileRead held = qx::platform::ReadUserFile(newest, TSubtitleFile::kMaxFileBytes);
      if (held.ok() && held.bytes == original) return true;
    }
  }
  // A name taken meanwhile (another program) moves the backup on to the next one.
  for (; n <= 999; ++n) {
    const QString name = BackupName(of, n);
    if (qx::platform::writeNewFileAtomically(name, original)) return true;
    if (!taken(name)) break;  // full or refused
  }
  return false;
}

// The link question comes first, as a job that can go unanswered; then the file is recognised,
// loaded, recognised again and shown. A failure after that leaves the grid empty and loaded_
// false, with the user told why.
bool TfrmSubsExplorer::LoadIntoGrid(const QString &fileName) {
  loaded_ = false;
  const std::optional<bool> link =
      fileName.isEmpty() ? std::optional<bool>(false)
                         : qx::platform::AskUserFile<bool>([fileName] { return QFileInfo(fileName).isSymLink(); });
  // Remembered so that SaveSubs can tell a link the user opened from one put in the file's place
  // later.
  fileWasLink_ = link.value_or(false);
  updateButtons();
  clearGrid();
  if (fileName.isEmpty()) return false;
  if (!link) {
    alertNotAnswering(fileName);
    return false;
  }
  const int detected = DetectSubtitleFormat(fileName);
  // A fresh load replaces the shared list, so a failure here does not bring the previous subtitles
  // back.
  if (!LoadSubtitles(fileName, detected, false, false) || !LoadedSubtitles() ||
      LoadedSubtitles()->Count() == 0) {
    host_.Alert(Translate("SubsExpl.Error.1"));
    updateButtons();
    return false;
  }
  const int again = DetectSubtitleFormat(fileName);
  bool ok = false;
  // Formats 1 to 3 can be edited here. Format 4 is loaded but refused with a message of its own,
  // and format_ keeps its earlier value.
  if (again == 1 || again == 2 || again == 3) {
    format_ = again;
    fillGrid();
    loaded_ = ok = true;
  } else {
    host_.Alert(Translate(again == 4 ? "SubsExpl.Error.6" : "SubsExpl.Error.2"));
  }
  updateButtons();
  return ok;
}

QString TfrmSubsExplorer::separator() const {
  return format_ == 2 ? QStringLiteral(" --> ") : QStringLiteral(",");
}

// Builds all rows aside and hands them over at once, so the grid resets a single time. Row i is
// item i of the list, which SaveSubs counts on.
void TfrmSubsExplorer::fillGrid() {
  const TSubtitles *list = LoadedSubtitles();
  const int n = list ? list->Count() : 0;
  std::vector<QStringList> rows;
  rows.reserve(std::size_t(n));
  const QString sep = separator();
  for (int i = 0; i < n; ++i) {
    const TSubtitleItem &it = list->At(i);
    rows.push_back({QString::number(i + 1), GridTimeText(it.Start) + sep + GridTimeText(it.Stop), it.Text,
                    QString::number(it.Start), QString::number(it.Stop)});
  }
  grid_->SetRows(std::move(rows));
}

// The sign is taken off first, so that the divisions work on a positive number: -1500 becomes
// -00:00:01.50. Hundredths are cut, not rounded: 3723456 gives 01:02:03.45. Hours do not wrap at
// 24.
QString TfrmSubsExplorer::GridTimeText(qint64 ms) {
  const bool negative = ms < 0;
  if (negative) ms = -ms;
  const qint64 seconds = ms / 1000, minutes = seconds / 60, hours = minutes / 60;
  auto two = [](qint64 v) { return QString::number(v).rightJustified(2, u'0'); };
  return (negative ? QStringLiteral("-") : QString()) + two(hours) + u':' + two(minutes % 60) + u':' +
         two(seconds % 60) + u'.' + two((ms % 1000) / 10);
}

// A cell without a number gives 0 for its time and false for the row. A row outside the grid reads
// as empty cells and so is false too.
bool TfrmSubsExplorer::rowTimes(int row, qint64 *start, qint64 *stop) const {
  bool okS = false, okE = false;
  *start = grid_->Cell(kColSyncS, row).toLongLong(&okS);
  *stop = grid_->Cell(kColSyncE, row).toLongLong(&okE);
  return okS && okE;
}

// Each end is clamped by itself: 500 to 2500 moved by -1000 becomes 0 to 1500, half a second
// shorter, and moving it back does not restore the length. RestoreTiming does.
void TfrmSubsExplorer::setRowTimes(int row, qint64 start, qint64 stop) {
  grid_->SetCell(kColSyncS, row, QString::number(std::clamp<qint64>(start, 0, kMaxTime)));
  grid_->SetCell(kColSyncE, row, QString::number(std::clamp<qint64>(stop, 0, kMaxTime)));
  refreshRowTime(row);
}

void TfrmSubsExplorer::refreshRowTime(int row) {
  qint64 s = 0, e = 0;
  rowTimes(row, &s, &e);
  grid_->SetCell(kColTime, row, GridTimeText(s) + separator() + GridTimeText(e));
}

// Both ends count as inside, and of overlapping phrases the first row wins. Between two phrases
// nothing matches and the current row stays where it was.
void TfrmSubsExplorer::MarkCurrent() {
  if (!loaded_) return;
  const qint64 position = host_.Position();
  for (int row = 0; row < grid_->RowCount(); ++row) {
    qint64 s = 0, e = 0;
    if (rowTimes(row, &s, &e) && s <= position && position <= e) {
      grid_->SetCurrentRow(row);
      return;
    }
  }
}

void TfrmSubsExplorer::AutoFollowFromButton() {
  if (!loaded_) return;
  if (autoFind_->isActive()) autoFind_->stop();
  else autoFind_->start();
  // setChecked does not emit triggered or clicked, so the two handlers do not call each other.
  miAutoFollow_->setChecked(autoFind_->isActive());
  btnAutoFind_->setChecked(autoFind_->isActive());
  updateButtons();
}

void TfrmSubsExplorer::AutoFollowFromMenu() {
  if (!loaded_) {
    // The click has toggled the check already; this puts it back to what the timer does.
    miAutoFollow_->setChecked(autoFind_->isActive());
    return;
  }
  // The action has toggled its own check already.
  btnAutoFind_->setChecked(miAutoFollow_->isChecked());
  if (miAutoFollow_->isChecked()) autoFind_->start();
  else autoFind_->stop();
  updateButtons();
}

// Moves the phrase to the player's position and keeps its length: 10000 to 12500 with the player
// at 11000 becomes 11000 to 13500. The change goes to the file at once.
void TfrmSubsExplorer::MovePhrase() {
  if (!loaded_) return;
  const int row = grid_->CurrentRow();
  qint64 s = 0, e = 0;
  if (row < 0 || !rowTimes(row, &s, &e)) return;
  const qint64 position = host_.Position();
  setRowTimes(row, position, position + (e - s));
  SaveSubs(file_);
}

void TfrmSubsExplorer::MoveAllFollowing() {
  if (!loaded_) return;
  const int current = grid_->CurrentRow();
  qint64 s = 0, e = 0;
  if (current < 0 || !rowTimes(current, &s, &e)) return;
  // Taken once, before the loop reuses s and e. A current start of 10000 with the player at 11200
  // gives 1200, added to this row and all later ones; earlier rows stay.
  const qint64 delta = host_.Position() - s;
  for (int row = current; row < grid_->RowCount(); ++row)
    if (rowTimes(row, &s, &e)) setRowTimes(row, s + delta, e + delta);
  SaveSubs(file_);
}

// Works on the selected range, or on the current row when no more than one is selected. Without a
// current row top is -1 and nothing is saved.
void TfrmSubsExplorer::Shift(int deltaMs) {
  if (!loaded_) return;
  const auto [top, bottom] = grid_->SelectedRows();
  if (top < 0) return;
  for (int row = top; row <= bottom; ++row) {
    qint64 s = 0, e = 0;
    if (rowTimes(row, &s, &e)) setRowTimes(row, s + deltaMs, e + deltaMs);
  }
  SaveSubs(file_);
}

// The loaded list is not touched by edits, so refilling the grid brings back the times as loaded.
// The file keeps the edited times until the next save.
void TfrmSubsExplorer::RestoreTiming() {
  if (!loaded_) return;
  const int row = grid_->CurrentRow();
  fillGrid();
  // The refill has dropped the current row, hence the number noted before; -1 is ignored.
  grid_->SetCurrentRow(row);
}

void TfrmSubsExplorer::SeekToPhrase() {
  if (host_.CurrentFileName().isEmpty()) return;
  const int row = grid_->CurrentRow();
  bool ok = false;
  const qint64 start = grid_->Cell(kColSyncS, row).toLongLong(&ok);
  if (row >= 0 && ok) host_.SetPosition(start);
}

// Writes in format_, whatever the name's extension says. The lists are joined here on the window's
// thread, and the job then works on its own copies. True means that the file was written.
bool TfrmSubsExplorer::SaveSubs(const QString &fileName) {
  if (format_ == 4 || fileName.isEmpty()) return false;
  const TSubtitles *loaded = LoadedSubtitles();
  // The loaded texts with the grid's times; the loaded list itself keeps its times.
  auto edited = std::make_shared<TSubtitles>();
  if (loaded) {
    edited->SetCapacity(loaded->Count());
    for (int i = 0; i < loaded->Count(); ++i) {
      TSubtitleItem it = loaded->At(i);
      qint64 s = it.Start, e = it.Stop;
      // Items without a grid row keep their loaded times.
      if (i < grid_->RowCount()) rowTimes(i, &s, &e);
      edited->Add(std::int32_t(std::clamp<qint64>(s, 0, kMaxTime)), std::int32_t(std::clamp<qint64>(e, 0, kMaxTime)),
                  it.Text, false);
    }
    edited->Format = loaded->Format;
    edited->Encoding = loaded->Encoding;
  }
  // The checks, the backup and the write touch the user's file and its folder: they run as one
  // job of the user's files, so a share that stopped answering holds that job, never the window.
  enum class Saved { Written, LinkKept, NoBackup, NotWritten };
  const bool swappedForLink = fileName == file_ && !fileWasLink_;
  // One backup per file shown: later saves find originalKept_ set, and a save under another name
  // needs none.
  const bool needsBackup = fileName == originalOf_ && !originalKept_;
  // The lambda holds copies and a shared list but no window, because the job may still be running
  // after this call gave up waiting.
  const std::optional<Saved> saved = qx::platform::AskUserFile<Saved>(
      [fileName, swappedForLink, needsBackup, of = originalOf_, original = original_, edited, format = format_] {
        // The file shown was swapped for a link since: the save replaces the link, never the file
        // it leads to.
        if (swappedForLink && QFileInfo(fileName).isSymLink() && !QFile::remove(fileName)) return Saved::LinkKept;
        // The file as it was shown is kept beside it before the first change replaces it.
        if (needsBackup && !keepOriginal(of, original)) return Saved::NoBackup;
        return WriteSubtitles(edited.get(), fileName, format, 0, -1) ? Saved::Written : Saved::NotWritten;
      });
  if (!saved) {
    // It may still end once the share answers; the texts stay shown, to be saved again.
    host_.Alert(Translate("SubsExpl.SaveNotAnswering").replace(QLatin1String("%s"), fileName));
    return false;
  }
  // Any other result means that the backup step has run. A failed write therefore still counts the
  // original as kept, and the next save makes no second backup; NoBackup takes the mark off again
  // below.
  if (*saved != Saved::LinkKept && needsBackup) originalKept_ = true;
  if (*saved == Saved::NoBackup) {
    originalKept_ = false;
    host_.Alert(Translate("SubsExpl.Error.Backup"));
    return false;
  }
  if (*saved != Saved::Written) {
    host_.Alert(Translate("SubsExpl.Error.3"));
    return false;
  }
  return true;
}

// Writes over the file shown if it still exists; one that has gone is not made anew.
void TfrmSubsExplorer::Save() {
  if (!loaded_) return;
  const std::optional<bool> there = qx::platform::UserFileExists(file_);
  if (!there) alertNotAnswering(file_);
  else if (*there) SaveSubs(file_);
}

// A free name needs no question. No value means that the file did not answer and the user knows;
// the callers take that as a no.
std::optional<bool> TfrmSubsExplorer::mayWrite(const QString &fileName) {
  const std::optional<bool> there = qx::platform::UserFileExists(fileName);
  if (!there) {
    alertNotAnswering(fileName);
    return std::nullopt;
  }
  return !*there || askOverwrite();
}

bool TfrmSubsExplorer::askOverwrite() {
  return dlg::dialogs().askYesNo(this, QStringLiteral("File exists, overwrite / Файл существует, перезаписать ?"),
                                 QString(), true);
}

void TfrmSubsExplorer::SaveAs() {
  if (!loaded_) return;
  static const char *const kFilters[] = {"", "Subtitle files (ass) (*.ass)", "Subtitle files (srt) (*.srt)",
                                         "Subtitle files (ssa) (*.ssa)", "Subtitle files (smi) (*.smi)"};
  static const char *const kExt[] = {"", ".ass", ".srt", ".ssa", ".smi"};
  // Both tables are indexed by format number, from 1 for ass to 4 for smi.
  const int f = std::clamp(format_, 1, 4);
  QString name = dlg::dialogs().saveFile(this, QStringLiteral("Сохранить файл субтитров"),
                                         QFileInfo(file_).absolutePath(), QLatin1String(kFilters[f]));
  if (name.isEmpty()) return;
  // The extension is added before the overwrite question, so that the question is about the final
  // name: film becomes film.srt in format 2. A typed extension stays.
  if (QFileInfo(name).suffix().isEmpty()) name += QLatin1String(kExt[f]);
  if (!mayWrite(name).value_or(false)) return;
  // file_ is left as it was, so later timing changes go on being saved to the file shown.
  SaveSubs(name);
}

void TfrmSubsExplorer::ConvertToSubRip() {
  if (!loaded_) return;
  const std::optional<bool> there = qx::platform::UserFileExists(file_);
  if (!there) alertNotAnswering(file_);
  if (!there.value_or(false)) return;
  if (format_ == 2) {
    host_.Alert(Translate("SubsExpl.Error.4"));
    return;
  }
  const int remembered = format_;
  // SaveSubs writes in format_, so it is 2 for the length of the conversion; each way out below
  // must put the old value back.
  format_ = 2;
  const QFileInfo info(file_);
  const QString target = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".srt");
  if (!mayWrite(target).value_or(false)) {
    format_ = remembered;
    return;
  }
  if (SaveSubs(target)) host_.Alert(Translate("SubsExpl.Error.5"));
  format_ = remembered;
}

// The window is emptied before the dialog opens, so cancelling leaves it without a file.
void TfrmSubsExplorer::Open() {
  loaded_ = false;
  file_.clear();
  clearGrid();
  updateButtons();
  const QString chosen = dlg::dialogs().openFile(
      this, Translate("SubsExpl.OpenSubs"), QString(),
      QStringLiteral("Subtitle files (ass, srt, ssa, smi, sami) (*.srt *.ass *.ssa *.smi *.sami)"));
  if (chosen.isEmpty()) return;
  const qx::platform::TUserFileLook look = qx::platform::LookAtUserFile(chosen);
  if (look.answer == qx::platform::FileAnswer::NotAnswering) {
    alertNotAnswering(chosen);
    return;
  }
  // The original must be kept before loading, as a timing command can save right afterwards.
  // Something that is no file goes on to LoadIntoGrid without copies.
  if (look.isFile && !keepCopies(chosen)) return;
  loaded_ = LoadIntoGrid(chosen);
  file_ = chosen;
}
