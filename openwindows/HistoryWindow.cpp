/*
 * Shows the play history in a grid where records can be filtered, sorted, commented and deleted,
 * their files moved to the trash, and entries exchanged with the playlist. LoadPlayHistory reads
 * the file, has MakeHistoryView filter and sort the records and passes them to fillGrid; commands
 * that change the file or the view come back to it. Grid row r shows rows_[r], and the record's
 * section is what finds it again in the file. While filling_ is set, cell changes are not taken
 * for a comment edit. Activate must run before the first load, which uses the settings it reads.
 */
#include "openwindows/HistoryWindow.h"

#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "openwindows/HistoryRecords.h"
#include "openwindows/OpenWindowsHost.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/MediaReadPool.h"
#include "platform/UserFiles.h"

#include <QAction>
#include <QPointer>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QDir>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace S = qx::settings;
using qx::platform::colorFromTColor;

// Shrinks the name (1) and the comment (4) in proportion until the columns fit; the path (5) is
// left alone and may run off to the right. With widths 50, 700, 80, 80, 200, 300 and 780
// available, 220 is fixed and 440 remains for the two, so the name gets 700 * 440 / 900 = 342 and
// the comment 98, raised to 100.
QList<int> FitHistoryColumns(const QList<int> &widths, int available) {
  if (widths.size() != 6) return widths;
  QList<int> w = widths;
  // The 10 is the width Activate gives the ColMissing column; the two must change together.
  const int fixed = 10 + w[0] + w[2] + w[3];
  const int room = available - fixed - 120;  // for the name and the comment
  const int name = w[1], comment = w[4];
  // The second test also keeps the division below from a zero sum.
  if (name + comment <= room || name + comment <= 0) return w;
  // In a very narrow window the room can be negative; the two columns still share 200 then.
  const int target = std::max(room, 200);
  w[1] = std::max(100, int((long long)name * target / (name + comment)));
  w[4] = std::max(100, target - w[1]);
  // The minimum of 100 must not widen a column that was narrower: a name of 60 stays 60.
  w[1] = std::min(w[1], name);
  w[4] = std::min(w[4], comment);
  return w;
}

// Returns the wanted rectangle unchanged if one area holds it whole. Otherwise it goes to the area
// it overlaps most, or to the first one when it overlaps none, and is cut and shifted to fit
// there.
QRect ClampToAreas(const QRect &wanted, const QList<QRect> &areas) {
  if (areas.isEmpty()) return wanted;
  for (const QRect &a : areas)
    if (a.contains(wanted)) return wanted;
  QRect area = areas.first();
  long long best = 0;
  for (const QRect &a : areas) {
    const QRect i = a.intersected(wanted);
    const long long size = i.isEmpty() ? 0 : (long long)i.width() * i.height();
    if (size > best) {
      best = size;
      area = a;
    }
  }
  QRect r = wanted;
  // The size is cut before the position is clamped: std::clamp needs an upper bound not below the
  // lower one. In an area 1920 wide from 0, a window 794 wide wanted at 1800 lands at 1126.
  r.setWidth(std::min(r.width(), area.width()));
  r.setHeight(std::min(r.height(), area.height()));
  r.moveLeft(std::clamp(r.left(), area.left(), area.left() + area.width() - r.width()));
  r.moveTop(std::clamp(r.top(), area.top(), area.top() + area.height() - r.height()));
  return r;
}

namespace {

// Title language keys of columns 1 to 6.
const char *const kTitleKeys[] = {"History.Col0", "History.Col1", "History.Col2",
                                  "History.Col3", "History.Col4", "History.Col5"};

QPushButton *button(QWidget *parent, const char *name, const QString &text) {
  auto *b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  // Push buttons in a QDialog are auto-default, so Enter in the filter field would also press one
  // of them.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// Builds the widgets and connections. Button and menu texts, fonts and colours stay unset here,
// because Activate sets them each time the window is shown.
TfrmHistory::TfrmHistory(OpenWindowsHost &host, QWidget *parent) : QDialog(parent), host_(host) {
  setObjectName(QStringLiteral("frmHistory"));
  setWindowTitle(Translate("History.Caption"));
  resize(794, 461);
  setMinimumSize(500, 200);

  auto *v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  pTop_ = new QWidget(this);
  pTop_->setObjectName(QStringLiteral("pTop"));
  pTop_->setFixedHeight(36);
  pTop_->setAutoFillBackground(true);
  auto *h = new QHBoxLayout(pTop_);
  h->setContentsMargins(4, 0, 4, 0);
  EFiltr_ = new QLineEdit(pTop_);
  EFiltr_->setObjectName(QStringLiteral("EFiltr"));
  EFiltr_->setFixedWidth(270);
  cbTypFilter_ = new QComboBox(pTop_);
  cbTypFilter_->setObjectName(QStringLiteral("cbTypFilter"));
  BFilter_ = button(pTop_, "BFilter", QString());
  BDel_ = button(pTop_, "BDel", QString());
  BFirst_ = button(pTop_, "BFirst", QString());
  BLast_ = button(pTop_, "BLast", QString());
  h->addWidget(EFiltr_);
  h->addWidget(cbTypFilter_);
  h->addWidget(BFilter_);
  h->addStretch();
  h->addWidget(BDel_);
  h->addWidget(BFirst_);
  h->addWidget(BLast_);
  v->addWidget(pTop_);
  // With the history switched off nothing is recorded: say so, and where to switch it on.
  if (!S::History_EnableHistory.get(host_.Prefs())) {
    auto *off = new QLabel(Translate("History.Off"), this);
    off->setObjectName(QStringLiteral("lblHistoryOff"));
    off->setWordWrap(true);
    off->setContentsMargins(6, 4, 6, 4);
    v->addWidget(off);
  }

  SG_ = new QTableWidget(0, ColCount, this);
  SG_->setObjectName(QStringLiteral("SG"));
  SG_->verticalHeader()->hide();
  SG_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  SG_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed);
  SG_->setContextMenuPolicy(Qt::CustomContextMenu);
  SG_->setStyleSheet(QStringLiteral("QTableWidget::item:selected { background: black; color: white; }"));
  // Mouse events of a table go to its viewport, so the middle click is caught there and not on
  // SG_.
  SG_->viewport()->installEventFilter(this);
  v->addWidget(SG_, 1);

  PM1_ = new QMenu(this);
  PM1_->setObjectName(QStringLiteral("PM1"));
  N_In_PL_ = PM1_->addAction(QString(), this, &TfrmHistory::N_In_PLClick);
  N_ToPL_ = PM1_->addAction(QString(), this, &TfrmHistory::N_ToPLClick);
  PM1_->addSeparator();
  NDelete_ = PM1_->addAction(QString(), this, &TfrmHistory::NDeleteClick);
  N_DeleteFile_ = PM1_->addAction(QString(), this, &TfrmHistory::N_DeleteFileClick);
  N_In_PL_->setObjectName(QStringLiteral("N_In_PL"));
  N_ToPL_->setObjectName(QStringLiteral("N_ToPL"));
  NDelete_->setObjectName(QStringLiteral("NDelete"));
  N_DeleteFile_->setObjectName(QStringLiteral("N_DeleteFile"));

  connect(SG_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { PM1_->popup(SG_->viewport()->mapToGlobal(at)); });
  connect(BFilter_, &QPushButton::clicked, this, &TfrmHistory::BFilterClick);
  connect(BDel_, &QPushButton::clicked, this, &TfrmHistory::NDeleteClick);
  connect(BFirst_, &QPushButton::clicked, this, &TfrmHistory::BFirstClick);
  connect(BLast_, &QPushButton::clicked, this, &TfrmHistory::BLastClick);
  connect(EFiltr_, &QLineEdit::returnPressed, this, &TfrmHistory::BFilterClick);
  // An edit of a comment ends when the user moves to another cell, leaves the grid or presses
  // Enter; each of these commits the cell, and the file gets the comments then.
  connect(SG_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
    // itemChanged also comes when code sets a cell's text or colours, hence the filling_ test;
    // without it, filling the grid would write the file over and over.
    if (filling_ || item->column() != ColComment) return;
    SaveComments();
  });
  connect(SG_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (hints_ && row >= 0 && row < int(rows_.size())) SG_->setToolTip(rows_[std::size_t(row)].path);
  });

  missingColor_ = S::History_Comment_DeleteFileColor.get(host_.Prefs());
  // A colour of 0 is taken as not set and replaced by mid grey (0x808080).
  if (missingColor_ == 0) missingColor_ = 8421504;
}

// Must name the same file as RecordInHistory writes, since N_In_PLClick records there and then
// reloads from here.
QString TfrmHistory::historyPath() const { return host_.DataDir() + QStringLiteral("History.ini"); }

void TfrmHistory::ShowModal() {
  // The missing-file check and the comment colours apply to the rows being loaded.
  Activate();
  // The column widths set by Activate are also needed here, as loading fits them to the titles and
  // the window. exec() runs Activate once more through showEvent, but without its first-time part.
  LoadPlayHistory(S::History_SortTyp.get(host_.Prefs()));
  exec();
}

void TfrmHistory::showEvent(QShowEvent *e) {
  Activate();
  QDialog::showEvent(e);
}

// Takes over the settings, language texts and colours. It can run repeatedly; placement, column
// widths, hints and comment colours are read the first time and then kept, so a later call does
// not undo what the user moved or resized.
void TfrmHistory::Activate() {
  CXMLPrefs *p = host_.Prefs();
  const bool hasEntries = host_.Count() > 0;
  N_In_PL_->setVisible(hasEntries);
  N_ToPL_->setVisible(hasEntries);

  const int size = std::clamp(S::OpenWin_OpenWinFontSize.get(p), 6, 72);
  QFont f = SG_->font();
  f.setPointSize(size);
  f.setBold(S::OpenWin_OpenWinFontBold.get(p) != 0);
  SG_->setFont(f);
  QFont small = EFiltr_->font();
  small.setPointSize(size);
  EFiltr_->setFont(small);
  cbTypFilter_->setFont(small);
  // Rows are twice the point size high, or as high as the font needs plus 4 pixels if that is
  // more, so large fonts are not cut.
  SG_->verticalHeader()->setDefaultSectionSize(std::max(2 * size, QFontMetrics(f).height() + 4));

  BFilter_->setText(Translate("History.BFilter"));
  BDel_->setText(Translate("History.Del"));
  BFirst_->setText(Translate("History.BFirst"));
  BLast_->setText(Translate("History.BLast"));
  BFilter_->setToolTip(Translate("History.BFilter.Hint"));
  // The key is part of the text and no shortcut of the action; keyReleaseEvent handles it.
  NDelete_->setText(Translate("History.NDelete") + QStringLiteral(" [F8]"));
  checkExist_ = S::History_ChekFileExist.get(p);
  N_DeleteFile_->setText(Translate("History.NDeleteFile"));
  N_DeleteFile_->setVisible(checkExist_);
  BFirst_->setToolTip(Translate("History.BFirst.Hint"));
  BLast_->setToolTip(Translate("History.BLast.Hint"));
  setWindowTitle(Translate("History.Caption"));
  N_In_PL_->setText(Translate("History.NInPL"));
  N_ToPL_->setText(Translate("History.NToPL"));
  BDel_->setToolTip(Translate("History.Del.Hint"));
  {
    const QSignalBlocker block(cbTypFilter_);
    cbTypFilter_->clear();
    // The order is fixed by THistoryFilter: BFilterClick casts the index straight to it. The
    // entries are name, seconds played above a limit, comment and path.
    cbTypFilter_->addItems({Translate("History.Col1"), Translate("History.Col3") + QStringLiteral(" >"),
                            Translate("History.Col4"), Translate("History.Col5")});
    const int mode = S::History_TypFilter.get(p);
    // A stored mode outside 0 to 3, such as 7, selects entry 1.
    cbTypFilter_->setCurrentIndex(mode >= 0 && mode <= 3 ? mode : 1);
  }

  QPalette grid = SG_->palette();
  grid.setColor(QPalette::Base, colorFromTColor(S::OpenWin_OpenWinColor1.get(p)));
  grid.setColor(QPalette::Text, colorFromTColor(S::OpenWin_OpenWinColor1f.get(p)));
  SG_->setPalette(grid);
  QPalette top = pTop_->palette();
  top.setColor(QPalette::Window, colorFromTColor(S::OpenWin_OpenWinColor3.get(p)));
  pTop_->setPalette(top);

  if (firstActivation_) {
    firstActivation_ = false;
    hints_ = S::History_ShowHint.get(p) != 0;
    // Free texts, read as written (their defaults "1", "2", "3" look like numbers).
    const QString texts[3] = {S::History_Comment_Text1.text(p), S::History_Comment_Text2.text(p),
                              S::History_Comment_Text3.text(p)};
    const int colors[3] = {S::History_Comment_Color1.get(p), S::History_Comment_Color2.get(p),
                           S::History_Comment_Color3.get(p)};
    for (int i = 0; i < 3; ++i) {
      commentText_[i] = texts[i];
      commentColor_[i] = colors[i];
    }
    const S::Setting<int> widths[] = {S::History_HColWidth0, S::History_HColWidth1, S::History_HColWidth2,
                                      S::History_HColWidth3, S::History_HColWidth4, S::History_HColWidth5};
    // The kept place (of the frame), moved onto a screen when the screens changed since it was
    // stored. None kept yet (0,0): the middle of the main window's screen.
    QRect wanted(S::History_HLeft.get(p), S::History_HTop.get(p), std::max(S::History_HWidth.get(p), 400),
                 std::max(S::History_HHeight.get(p), 200));
    QList<QRect> areas;
    for (QScreen *s : QGuiApplication::screens()) areas << s->availableGeometry();
    if (wanted.topLeft() == QPoint(0, 0)) {
      QWidget *main = host_.MainWidget();
      QScreen *screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
      if (screen) wanted.moveCenter(screen->availableGeometry().center());
    }
    // Done before the columns are fitted, because they are measured against the width the window
    // really gets.
    const QRect placed = ClampToAreas(wanted, areas);
    resize(placed.size());
    move(placed.topLeft());

    QList<int> kept;
    for (int i = 0; i < 6; ++i) {
      const int w = widths[i].get(p);
      // A stored 0 for the number column means 50; negative widths of the others become 0.
      kept << (i == 0 && w == 0 ? 50 : std::max(w, 0));
    }
    // Wide kept columns (the name's default is 700) would push the others off the window.
    const int scrollBar = SG_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QList<int> fitted = FitHistoryColumns(kept, placed.width() - 2 * SG_->frameWidth() - scrollBar);
    SG_->setColumnWidth(ColMissing, 10);
    for (int i = 0; i < 6; ++i) SG_->setColumnWidth(ColNumber + i, fitted[i]);
    // The section key stays in the grid but is practically invisible at one pixel.
    SG_->setColumnWidth(ColKey, 1);
  }
}

// Accepting, rejecting and closing a QDialog all end here, so the placement is stored whichever
// way the window goes, and while it is still shown.
void TfrmHistory::done(int r) {
  storePlacement();
  QDialog::done(r);
}

void TfrmHistory::storePlacement() {
  CXMLPrefs *p = host_.Prefs();
  const QRect g = geometry();
  // pos() includes the window frame while the size from geometry() does not. Activate restores
  // them with move() and resize(), which use the same measures, so the window does not creep from
  // one opening to the next.
  S::History_HLeft.set(p, pos().x());
  S::History_HTop.set(p, pos().y());
  S::History_HHeight.set(p, g.height());
  S::History_HWidth.set(p, g.width());
  const S::Setting<int> widths[] = {S::History_HColWidth0, S::History_HColWidth1, S::History_HColWidth2,
                                    S::History_HColWidth3, S::History_HColWidth4, S::History_HColWidth5};
  for (int i = 0; i < 6; ++i) widths[i].set(p, SG_->columnWidth(ColNumber + i));
  S::History_SortTyp.set(p, sortKind_);
  S::History_TypFilter.set(p, cbTypFilter_->currentIndex());
}

// ---------------------------------------------------------------------------------------------
// Loading and drawing

void TfrmHistory::LoadPlayHistory(int sortKind) {
  // Remembered for later reloads and for storePlacement, so a filter or a deletion keeps the order
  // and the next opening starts with it.
  sortKind_ = sortKind;
  QStringList titles{QString()};
  for (const char *k : kTitleKeys) titles << Translate(k);
  titles << QStringLiteral("Hash");
  // Sort kinds are column numbers: 2 name, 3 date, 5 comment, 6 path. With kind 3 the date title
  // gets the mark; other values mark no title.
  const int sortedColumn = sortKind == 2 || sortKind == 3 || sortKind == 5 || sortKind == 6 ? sortKind : -1;
  if (sortedColumn > 0) titles[sortedColumn] = QStringLiteral("[*] ") + titles[sortedColumn];
  SG_->setHorizontalHeaderLabels(titles);
  // The narrow columns are at least as wide as their titles, so no title is cut.
  const QFontMetrics header = SG_->horizontalHeader()->fontMetrics();
  for (int c : {int(ColNumber), int(ColDate), int(ColPlayed)})
    SG_->setColumnWidth(c, std::max(SG_->columnWidth(c), header.horizontalAdvance(titles[c]) + 16));
  // What they took comes from the name and the comment when the columns no longer fit.
  QList<int> now;
  for (int i = 0; i < 6; ++i) now << SG_->columnWidth(ColNumber + i);
  const int scrollBar = SG_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Measured again because the mark can widen the date title, and the user may have resized the
  // window since the last load.
  const QList<int> fitted = FitHistoryColumns(now, width() - 2 * SG_->frameWidth() - scrollBar);
  for (int i = 0; i < 6; ++i) SG_->setColumnWidth(ColNumber + i, fitted[i]);

  THistoryView view;
  const QString path = historyPath();
  // A history known to be absent shows an empty grid without an alert. If the look gets no answer,
  // loading is tried anyway, so that a failure is reported and not passed off as an empty history.
  if (qx::platform::UserFileExists(path).value_or(true)) {
    TPlayHistory history;
    if (!history.Load(path)) {
      LogMsgW(QStringLiteral("!LoadPlayHistory: ") + history.Error());
      host_.Alert(Translate("History.Unreadable").arg(history.Error()));
    } else {
      view = MakeHistoryView(history.Records(), filterMode_, filterText_, sortKind);
    }
  }
  if (view.tooMany) host_.Alert(Translate("History.TooMany").arg(MaxViewRecords));
  fillGrid(view);
  LogMsgW(QStringLiteral("History: %1 records shown").arg(rows_.size()));
}

// Replaces all rows. The order comes from the view; the table must not sort by itself, or its rows
// would no longer match rows_.
void TfrmHistory::fillGrid(const THistoryView &view) {
  filling_ = true;
  rows_ = view.records;
  SG_->clearContents();
  SG_->setRowCount(int(rows_.size()));
  const QLocale locale;
  for (int r = 0; r < int(rows_.size()); ++r) {
    const THistoryRecord &rec = rows_[std::size_t(r)];
    // One text per column, in the order of the column numbers.
    const QString texts[ColCount] = {
        QString(),  // marked by markMissing once looked up
        QString::number(r + 1),
        rec.fileName,
        locale.toString(rec.lastPlayed.date(), QLocale::ShortFormat),
        rec.secondsValid ? TPlayHistory::PlayedText(rec.seconds) : QString(),
        rec.comment,
        rec.path,
        rec.section};
    for (int c = 0; c < ColCount; ++c) {
      auto *item = new QTableWidgetItem(texts[c]);
      Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
      // The comment is the one cell the user can edit.
      if (c == ColComment) flags |= Qt::ItemIsEditable;
      item->setFlags(flags);
      SG_->setItem(r, c, item);
    }
    paintRow(r);
  }
  filling_ = false;
  // An answer names rows by number, and those of an earlier fill mean other records now. So a new
  // round begins with each fill, even if no look follows.
  existReads_.Begin();
  if (checkExist_ && !rows_.empty()) lookForMissing();
}

// Starts the look for missing files and returns at once. The job works on its own copy of the
// paths and answers with row numbers: if the second of three files is gone, the answer is {1}.
void TfrmHistory::lookForMissing() {
  // The files may lie on a share that stopped answering: they are looked up on a media-read
  // thread, and their rows marked when the answer comes (none while the share holds it).
  QStringList paths;
  for (const THistoryRecord &rec : rows_) paths << rec.path;
  const bool queued = existReads_.Read<std::vector<int>>(
      [paths] {
        // One job of platform/UserFiles for all the looks (they run at once there); a share that
        // holds it longer than a data file's wait leaves the rows unmarked.
        const std::optional<std::vector<int>> missing = qx::platform::AskUserFile<std::vector<int>>(
            [paths] {
              // Compared with a definite false, so a file whose look got no answer is not counted
              // as missing.
              std::vector<int> gone;
              for (int r = 0; r < paths.size(); ++r)
                if (qx::platform::UserFileExists(paths[r]) == std::optional<bool>(false)) gone.push_back(r);
              return gone;
            },
            qx::platform::kDataFileWaitMs);
        if (!missing) LogMsgW(QStringLiteral("!History: the files do not answer; none is marked missing"));
        // No answer becomes an empty list, which marks nothing.
        return missing.value_or(std::vector<int>());
      },
      [this](std::vector<int> missing) { markMissing(missing); });
  if (!queued) LogMsgW(QStringLiteral("!History: %1 files are not looked up: %2").arg(paths.size()).arg(QLatin1String(qx::platform::MediaReadRefusal())));
}

void TfrmHistory::markMissing(const std::vector<int> &missing) {
  // Marking repaints the whole row including the comment cell, which would otherwise set off
  // SaveComments.
  filling_ = true;
  for (int r : missing)
    if (QTableWidgetItem *item = SG_->item(r, ColMissing)) {
      item->setText(QStringLiteral("*"));
      paintRow(r);
    }
  filling_ = false;
  LogMsgW(QStringLiteral("History: %1 files missing").arg(missing.size()));
}

// Colours a row from its own cells: a comment equal to one of the three set texts colours the name
// cell, the first match winning. With the second text "2", a comment "2" gives the name
// commentColor_[1]. Brushes left empty clear earlier colours.
void TfrmHistory::paintRow(int row) {
  const bool missing = checkExist_ && SG_->item(row, ColMissing) && SG_->item(row, ColMissing)->text() == QLatin1String("*");
  const QString comment = SG_->item(row, ColComment) ? SG_->item(row, ColComment)->text() : QString();
  for (int c = 0; c < ColCount; ++c) {
    QTableWidgetItem *item = SG_->item(row, c);
    if (!item) continue;
    QBrush back, fore;
    if (c == ColName && !comment.isEmpty())
      for (int i = 0; i < 3; ++i)
        if (comment == commentText_[i]) {
          back = colorFromTColor(commentColor_[i]);
          fore = QColor(Qt::black);
          break;
        }
    // Comes after the comment colour on purpose: the missing colour covers the whole row, name
    // included.
    if (missing) back = colorFromTColor(missingColor_);
    item->setBackground(back);
    item->setForeground(fore);
  }
}

// ---------------------------------------------------------------------------------------------
// Commands

void TfrmHistory::BFilterClick() {
  // The mode and text take effect here, not while they are being edited; later reloads use the
  // values kept from this point.
  filterMode_ = static_cast<THistoryFilter>(cbTypFilter_->currentIndex());
  filterText_ = EFiltr_->text();
  LoadPlayHistory(sortKind_);
}

void TfrmHistory::BFirstClick() {
  // Column 1 at least: without a current cell the column is -1, and column 0 just holds the
  // missing mark.
  if (!rows_.empty()) SG_->setCurrentCell(0, std::max(SG_->currentColumn(), 1));
}

void TfrmHistory::BLastClick() {
  if (!rows_.empty()) SG_->setCurrentCell(int(rows_.size()) - 1, std::max(SG_->currentColumn(), 1));
}

void TfrmHistory::SortByCurrentColumn() {
  if (rows_.empty()) return;
  const int c = SG_->currentColumn();
  // The number, the seconds played, the missing mark and the key are no sort kinds; a call from
  // there changes nothing.
  if (c != ColName && c != ColDate && c != ColComment && c != ColPath) return;
  LoadPlayHistory(c);
  SG_->setCurrentCell(0, c);
}

// Row numbers in rising order, each once, even if ranges overlap. Without a selection the current
// row counts, so the commands also work on a mere cursor position.
QList<int> TfrmHistory::chosenRows() const {
  std::set<int> rows;
  for (const QTableWidgetSelectionRange &r : SG_->selectedRanges())
    for (int i = r.topRow(); i <= r.bottomRow(); ++i) rows.insert(i);
  if (rows.empty() && SG_->currentRow() >= 0) rows.insert(SG_->currentRow());
  QList<int> out;
  for (int r : rows)
    if (r < int(rows_.size())) out << r;
  return out;
}

// Writes the comments of all shown rows, not just the edited one. The file is loaded afresh first,
// so records hidden by the filter or added since the grid was filled are kept.
void TfrmHistory::SaveComments() {
  if (rows_.empty()) return;
  for (int r = 0; r < int(rows_.size()); ++r)
    if (QTableWidgetItem *item = SG_->item(r, ColComment)) rows_[std::size_t(r)].comment = item->text();
  TPlayHistory history;
  if (!history.Load(historyPath())) {
    host_.Alert(Translate("History.Unreadable").arg(history.Error()));
    return;
  }
  for (const THistoryRecord &rec : rows_) history.SetComment(rec.section, rec.comment);
  if (!history.Save(historyPath())) host_.Alert(Translate("History.NotSaved").arg(history.Error()));
  // The new comment may match a set text, or no longer match one, so the colours are worked out
  // again.
  for (int r = 0; r < int(rows_.size()); ++r) paintRow(r);
}

// Removes the records of the chosen rows; the media files stay. F8, the button and the menu entry
// all come here.
void TfrmHistory::NDeleteClick() {
  if (!qx::platform::UserFileExists(historyPath()).value_or(true)) return;
  const QList<int> chosen = chosenRows();
  if (chosen.isEmpty()) return;
  TPlayHistory history;
  if (!history.Load(historyPath())) {
    host_.Alert(Translate("History.Unreadable").arg(history.Error()));
    return;
  }
  // Removal goes by section, so it hits the right records even if the file has changed since it
  // was shown.
  for (int r : chosen) history.Remove(rows_[std::size_t(r)].section);
  if (!history.Save(historyPath())) host_.Alert(Translate("History.NotSaved").arg(history.Error()));
  // Reloaded after a failed save too, so the grid shows what the file really holds.
  LoadPlayHistory(sortKind_);
}

void TfrmHistory::N_DeleteFileClick() {
  const QList<int> chosen = chosenRows();
  if (chosen.isEmpty()) return;
  if (!qx::platform::dialogs().askYesNo(this, Translate("History.DeleteFiles.Ask"), windowTitle(), false)) return;
  // The home trash lives in the data folder; Qt puts the files into a folder of the working
  // directory when that folder is missing.
  QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  QStringList failed;
  for (int r : chosen) {
    const QString path = rows_[std::size_t(r)].path;
    // Files already gone, or whose look gets no answer, are passed over and not listed as failed.
    if (!qx::platform::UserFileExists(path).value_or(false)) continue;
    // To the desktop's trash, so a wrong choice can be undone; the record stays.
    if (QFile::moveToTrash(path)) {
      LogMsgW(QStringLiteral("History: moved to the trash: ") + path);
    } else {
      LogMsgW(QStringLiteral("!History: cannot move to the trash: ") + path);
      failed << path;
    }
  }
  if (!failed.isEmpty()) host_.Alert(Translate("History.DeleteFiles.Failed") + QLatin1Char('\n') + failed.join(QLatin1Char('\n')));
  // The records are still there; the reload looks the files up again, so those just trashed can
  // get their missing mark.
  LoadPlayHistory(sortKind_);
}

void TfrmHistory::N_ToPLClick() {
  QStringList paths;
  for (int r : chosenRows()) paths << rows_[std::size_t(r)].path;
  if (!paths.isEmpty()) host_.AddListThen(paths, QString(), nullptr);  // a list file is read on a worker
}

void TfrmHistory::N_In_PLClick() {
  // Taken over now because the reloads that follow the tellings filter by these values.
  filterMode_ = static_cast<THistoryFilter>(cbTypFilter_->currentIndex());
  filterText_ = EFiltr_->text();
  // Entries whose keys are still to be read come later; each telling is recorded as it comes,
  // also once this window is closed (the host outlives it), and those still to be read when the
  // run ends are recorded at the next start.
  OpenWindowsHost *host = &host_;
  // Made once and copied into the callback, so that all tellings share one id, date and comment.
  const THistoryRequest request = NewHistoryRequest(host_);
  // The host is captured as a plain pointer and the window through a QPointer: recording goes on
  // without the window, and the grid is reloaded just while it exists.
  host_.SelectedEntryKeys([host, request, self = QPointer<TfrmHistory>(this)](const OpenWindowsHost::EntryKeys &keys) {
    const bool recorded = RecordInHistory(*host, request, keys);
    // A telling that recorded nothing changes nothing to show, except that the last one always
    // refreshes the grid.
    if (self && (recorded || keys.last)) self->LoadPlayHistory(self->sortKind_);
  });
}

// ---------------------------------------------------------------------------------------------
// Keys and mouse

void TfrmHistory::keyReleaseEvent(QKeyEvent *e) {
  // Acts on release, so holding F8 down does not act on each repeated press.
  if (e->key() == Qt::Key_F8) {
    NDeleteClick();
    return;
  }
  QDialog::keyReleaseEvent(e);
}

bool TfrmHistory::eventFilter(QObject *watched, QEvent *e) {
  // Sorts by the column of the current cell and consumes the event, so the table does not see this
  // release.
  if (watched == SG_->viewport() && e->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(e)->button() == Qt::MiddleButton) {
    SortByCurrentColumn();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}
