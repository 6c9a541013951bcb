/*
 * Shows the settings rows held by model_ in a grid, either on their own (table mode) or as a
 * settings file beside the player's values (file mode). The model is the source of truth: handlers
 * change it and then call Refresh, which rewrites the cells, while an edit typed into a cell goes
 * back through commitCell. Grid row r stands for model row r, because filtered rows are hidden and
 * not removed. Prepare starts in table mode, loadFile hands the model a file, and applyMode fits
 * menus and columns to the mode. done asks about unsaved changes and then stores the layout.
 */
#include "options/HiddenSetWindow.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/Setting.h"
#include "core/SettingsSchema.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <QLabel>

namespace S = qx::settings;
using qx::platform::DialogButton;
using qx::platform::DialogIcon;

namespace {

// The order is shared with the header labels in the constructor and the texts array in Refresh, so
// a new column has to be added in all three places. fitCommentColumn also counts on ColMark to
// ColPlayer standing directly before ColNote.
enum Col { ColMark = 0, ColKey, ColFile, ColPlayer, ColNote, ColType, ColCategory, ColCount };

// The widget action takes ownership of the label. The action is returned so that a caller can hide
// the heading together with the items below it.
QAction *heading(QMenu *menu, const QString &text) {
  auto *label = new QLabel(text, menu);
  label->setContentsMargins(8, 4, 8, 4);
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  auto *a = new QWidgetAction(menu);
  a->setDefaultWidget(label);
  menu->addAction(a);
  return a;
}

// Without Core the result is empty, and the file dialogs are then offered a bare file name.
QString dataDir() { return Core ? Core->GetDataDir() : QString(); }

}  // namespace

HiddenSetWindow::HiddenSetWindow(CXMLPrefs *prefs, QWidget *parent) : QDialog(parent), prefs_(prefs), model_(prefs) {
  setObjectName(QStringLiteral("frmHiddenSet"));
  setMinimumSize(750, 300);
  setSizeGripEnabled(true);

  grid_ = new QTableWidget(this);
  grid_->setObjectName(QStringLiteral("SG"));
  grid_->setColumnCount(ColCount);
  grid_->verticalHeader()->hide();
  grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // These triggers cover the whole grid; which cells really open an editor is decided by the item
  // flags that Refresh sets.
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  grid_->setWordWrap(false);
  grid_->horizontalHeader()->setStretchLastSection(false);
  grid_->setHorizontalHeaderLabels({QString(), Translate("HiddenSet.Col.Variable"), Translate("HiddenSet.Col.File"),
                                    Translate("HiddenSet.Col.Player"), Translate("HiddenSet.Col.Note"),
                                    Translate("HiddenSet.Col.Type"), Translate("HiddenSet.Col.Section")});
  grid_->setColumnHidden(ColType, true);
  grid_->setColumnHidden(ColCategory, true);

  bottom_ = new QWidget(this);
  bottom_->setObjectName(QStringLiteral("pBottom"));
  bottom_->setAutoFillBackground(true);
  QPalette bp = bottom_->palette();
  bp.setColor(QPalette::Window, QColor(0, 128, 128));
  bottom_->setPalette(bp);
  strip_ = new QWidget(bottom_);
  strip_->setObjectName(QStringLiteral("p1"));
  strip_->setAutoFillBackground(true);
  strip_->setFixedHeight(32);
  filterEdit_ = new QLineEdit(strip_);
  filterEdit_->setObjectName(QStringLiteral("EFiltr"));
  filterEdit_->setToolTip(Translate("HiddenSet.FilterHint"));
  filterButton_ = new QPushButton(Translate("HiddenSet.Filter"), strip_);
  filterButton_->setObjectName(QStringLiteral("BFilter"));
  filterButton_->setToolTip(Translate("HiddenSet.FilterButtonHint"));
  filterButton_->setContextMenuPolicy(Qt::CustomContextMenu);
  onlyDifferent_ = new QCheckBox(Translate("HiddenSet.OnlyDifferent"), strip_);
  onlyDifferent_->setObjectName(QStringLiteral("cbR"));
  onlyDifferent_->setToolTip(Translate("HiddenSet.OnlyDifferentHint"));
  keyEdit_ = new QLineEdit(strip_);
  keyEdit_->setObjectName(QStringLiteral("EditRazdel"));
  keyEdit_->setFixedWidth(160);
  auto *stripLayout = new QHBoxLayout(strip_);
  stripLayout->setContentsMargins(4, 2, 4, 2);
  stripLayout->addWidget(filterEdit_, 1);
  stripLayout->addWidget(filterButton_);
  stripLayout->addWidget(keyEdit_);
  stripLayout->addStretch();
  stripLayout->addWidget(onlyDifferent_);
  comment_ = new QPlainTextEdit(bottom_);
  comment_->setObjectName(QStringLiteral("MComment"));
  comment_->setReadOnly(true);
  comment_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  comment_->setContextMenuPolicy(Qt::CustomContextMenu);
  auto *bottomLayout = new QVBoxLayout(bottom_);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  bottomLayout->setSpacing(0);
  bottomLayout->addWidget(strip_);
  bottomLayout->addWidget(comment_, 1);

  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setHandleWidth(4);
  splitter_->addWidget(grid_);
  splitter_->addWidget(bottom_);
  // Extra height goes to the grid, while the comment pane keeps its size when the window grows.
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);

  buildMenus();

  connect(grid_, &QTableWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { gridMenu_->popup(grid_->viewport()->mapToGlobal(at)); });
  connect(filterButton_, &QPushButton::customContextMenuRequested, this, [this](const QPoint &at) {
    const int r = currentModelRow();
    const int cat = r >= 0 ? model_.rows()[r].category : 1;
    // A category outside 1 to 4, say 7, is set to 1 in the model as the menu opens, so the item
    // checked below agrees with the row. Without a current row, item 1 is checked and the model
    // stays as it is.
    if (r >= 0 && (cat < 1 || cat > 4)) model_.setRowsCategory({r}, 1);
    for (int i = 0; i < 4; ++i) rowCategory_[i]->setChecked(i + 1 == (cat >= 1 && cat <= 4 ? cat : 1));
    filterMenu_->popup(filterButton_->mapToGlobal(at));
  });
  connect(comment_, &QPlainTextEdit::customContextMenuRequested, this, [this](const QPoint &at) {
    if (!model_.tableMode()) updateMenu_->popup(comment_->mapToGlobal(at));
  });
  // The text typed into the filter box reaches the model only here, by the button or by Enter in
  // the box; the check box below filters at once.
  connect(filterButton_, &QPushButton::clicked, this, [this] {
    model_.setFilterText(filterEdit_->text());
    model_.filter();
    Refresh();
  });
  connect(filterEdit_, &QLineEdit::returnPressed, filterButton_, &QPushButton::click);
  connect(onlyDifferent_, &QCheckBox::toggled, this, [this](bool on) {
    model_.setOnlyDifferent(on);
    model_.filter();
    Refresh();
  });
  // Refresh writes cells with setText, which emits itemChanged too. Without the filling_ test each
  // of those writes would come back as an edit, and commitCell would call Refresh again.
  connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
    if (!filling_ && item->column() == ColFile) commitCell(item->row());
  });
  connect(grid_, &QTableWidget::currentCellChanged, this, [this] { showCurrent(); });
  // Key cells are not editable, so a double click on one is free to copy the key to the edit box
  // and the clipboard.
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (col != ColKey) return;
    const QString key = grid_->item(row, ColKey)->text();
    keyEdit_->setText(key);
    keyEdit_->selectAll();
    QApplication::clipboard()->setText(key);
  });
  grid_->installEventFilter(this);
}

HiddenSetWindow::~HiddenSetWindow() = default;

void HiddenSetWindow::buildMenus() {
  gridMenu_ = new QMenu(this);
  gridMenu_->setObjectName(QStringLiteral("PGrid"));
  // The object name given here is what Action() looks up, so renaming an item breaks its callers.
  auto add = [this](QMenu *menu, const char *name, const QString &text, auto slot) {
    QAction *a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  add(gridMenu_, "N_Load_Alternativa", Translate("HiddenSet.Load") + QStringLiteral("   [F3]"), [this] { loadFile(); });
  // Separators are listed in fileOnly_ as well, so that no stray lines remain when the items
  // between them are hidden. Loading and saving under a new name stay available in both modes.
  fileOnly_ << gridMenu_->addSeparator();
  fileOnly_ << add(gridMenu_, "N_IniToXml", Translate("HiddenSet.FileToPlayer"), [this] { copyFileToPlayer(false); });
  fileOnly_ << add(gridMenu_, "N_All_IniToXml", Translate("HiddenSet.FileToPlayerAll"), [this] { copyFileToPlayer(true); });
  fileOnly_ << gridMenu_->addSeparator();
  fileOnly_ << add(gridMenu_, "N_XmlToIni", Translate("HiddenSet.PlayerToFile"), [this] { copyPlayerToFile(false); });
  fileOnly_ << add(gridMenu_, "N_All_XmlToIni", Translate("HiddenSet.PlayerToFileAll"), [this] { copyPlayerToFile(true); });
  fileOnly_ << gridMenu_->addSeparator();
  fileOnly_ << add(gridMenu_, "N_Del_Selected", Translate("HiddenSet.DeleteRows") + QStringLiteral("   [F8]"),
                   [this] { deleteSelected(); });
  fileOnly_ << add(gridMenu_, "N_Del_Ravno", Translate("HiddenSet.DeleteEqual"), [this] { deleteEqual(); });
  fileOnly_ << gridMenu_->addSeparator();
  fileOnly_ << add(gridMenu_, "N_Save_Ini", Translate("HiddenSet.Save") + QStringLiteral("   [F2]"), [this] { saveFile(); });
  add(gridMenu_, "N_Save_New", Translate("HiddenSet.SaveAs"), [this] { saveAs(); });

  filterMenu_ = new QMenu(this);
  filterMenu_->setObjectName(QStringLiteral("PFilter"));
  heading(filterMenu_, Translate("HiddenSet.ShowCategories"));
  const QString categoryNames[4] = {Translate("HiddenSet.Category.1"), Translate("HiddenSet.Category.2"),
                                    Translate("HiddenSet.Category.3"), Translate("HiddenSet.Category.4")};
  for (int n = 1; n <= 4; ++n) {
    QAction *a = filterMenu_->addAction(categoryNames[n - 1]);
    a->setObjectName(QStringLiteral("N_PFilter_%1").arg(n));
    a->setCheckable(true);
    // toggled also fires when code changes the check mark, which is why applyMode blocks signals
    // while it sets these items.
    connect(a, &QAction::toggled, this, [this, n](bool on) {
      model_.setCategory(n, on);
      model_.filter();
      Refresh();
    });
    categoryItems_ << a;
  }
  QList<QAction *> rowCatGroup;
  rowCatGroup << filterMenu_->addSeparator();
  rowCatGroup << heading(filterMenu_, Translate("HiddenSet.RowCategory"));
  auto *group = new QActionGroup(this);
  for (int n = 1; n <= 4; ++n) {
    QAction *a = filterMenu_->addAction(QString::number(n));
    a->setObjectName(QStringLiteral("NTekFilter%1").arg(n));
    a->setCheckable(true);
    group->addAction(a);
    // triggered, unlike toggled, is not emitted by setChecked, so the handler that checks the
    // current row's category before the popup does not run markCategory.
    connect(a, &QAction::triggered, this, [this, n] { markCategory(n); });
    rowCategory_ << a;
    rowCatGroup << a;
  }
  fileOnly_ << rowCatGroup;

  updateMenu_ = new QMenu(this);
  updateMenu_->setObjectName(QStringLiteral("PNew"));
  heading(updateMenu_, Translate("HiddenSet.UpdateFrom"));
  // The group is exclusive, so updateFromSource needs to test only fromTemplate_: when it is
  // unchecked, the file item is the chosen one.
  auto *src = new QActionGroup(this);
  fromTemplate_ = updateMenu_->addAction(Translate("HiddenSet.FromTemplate"));
  fromTemplate_->setObjectName(QStringLiteral("N_Shabl"));
  QAction *fromFile = updateMenu_->addAction(Translate("HiddenSet.FromFile"));
  fromFile->setObjectName(QStringLiteral("NExtFile"));
  for (QAction *a : {fromTemplate_, fromFile}) {
    a->setCheckable(true);
    src->addAction(a);
  }
  fromTemplate_->setChecked(true);
  heading(updateMenu_, Translate("HiddenSet.WhatToUpdate"));
  // These items do nothing when clicked; updateFromSource reads their check marks when it runs. At
  // first only new sections and comments are taken over.
  auto check = [this](const char *name, const char *key, bool on) {
    QAction *a = updateMenu_->addAction(Translate(key));
    a->setObjectName(QLatin1String(name));
    a->setCheckable(true);
    a->setChecked(on);
    return a;
  };
  updSections_ = check("N_Razdel", "HiddenSet.NewSections", true);
  updValues_ = check("N_Value", "HiddenSet.Values", false);
  updComments_ = check("N_Comment", "HiddenSet.Comments", true);
  updTypes_ = check("N_Type", "HiddenSet.Types", false);
  updCategories_ = check("N_UserFilter", "HiddenSet.Categories", false);
  updateMenu_->addSeparator();
  add(updateMenu_, "N_GO_NEW", Translate("HiddenSet.UpdateNow"), [this] { updateFromSource(); });
}

// Returns null when no action below this window has that object name.
QAction *HiddenSetWindow::Action(const QString &name) const { return findChild<QAction *>(name); }

void HiddenSetWindow::Prepare() {
  // The size is capped at 18, and zero or less keeps the current font. Row height follows from it:
  // a stored 10 gives 24 pixels, a stored 30 becomes 18 and gives 40.
  const int size = qMin(S::OpenWin_OpenWinFontSize.get(prefs_), 18);
  if (size > 0) {
    QFont f = grid_->font();
    f.setPointSize(size);
    grid_->setFont(f);
    filterEdit_->setFont(f);
    grid_->verticalHeader()->setDefaultSectionSize(2 * size + 4);
  }
  keyEdit_->setVisible(S::HiddenSet_ShowEditRazdel.get(prefs_));
  // Unchecking a box that was on fires toggled, which filters and refreshes the old rows, so this
  // comes before the model is set up and filled.
  onlyDifferent_->setChecked(false);
  model_.setCurrentFile(HiddenSettings::TableMarker());
  const bool one = S::HiddenSet_UserFilter1.get(prefs_) != 0;
  const bool two = S::HiddenSet_UserFilter2.get(prefs_) != 0;
  // Category 1 is forced on when both stored filters are off, so the list does not start with
  // every category switched off. Stored values 0 and 0 show category 1, while 0 and 1 show only
  // category 2.
  model_.setCategory(1, one || !two);
  model_.setCategory(2, two);
  model_.setCategory(3, false);
  model_.setCategory(4, false);
  model_.setTableMode(true);
  model_.setFilterText(QString());
  model_.setOnlyDifferent(false);
  filterEdit_->clear();
  model_.fill();
  // Cleared after filling, so that the flag returned by OpenFromOptions covers only what happens
  // from here on.
  model_.setLiveChanged(false);
  onlyDifferent_->hide();
  applyMode();
  Refresh();
  // Picks the first row the filter left visible, since row 0 may be hidden.
  for (int r = 0; r < grid_->rowCount(); ++r)
    if (!grid_->isRowHidden(r)) {
      grid_->setCurrentCell(r, ColFile);
      break;
    }
  showCurrent();
}

// With no rows the dialog is not opened at all. The unsaved flag is cleared afterwards because
// done lets the user close with unsaved edits, and these should not raise a question about a file
// that is no longer in use.
bool HiddenSetWindow::OpenFromOptions() {
  Prepare();
  if (!model_.rows().isEmpty()) exec();
  model_.setUnsaved(false);
  return model_.liveChanged();
}

void HiddenSetWindow::applyMode() {
  const bool file = !model_.tableMode();
  for (QAction *a : fileOnly_) a->setVisible(file);
  for (QAction *a : fileOnly_) a->setEnabled(file);
  grid_->setColumnHidden(ColPlayer, !file);
  if (file) {
    // The stored width is read again because a hidden column reports a width of 0. Values below 20
    // count as unset: 0 gives 80, while 150 is kept.
    int w = S::HiddenSet_Columns_ColWidth3.get(prefs_);
    grid_->setColumnWidth(ColPlayer, w < 20 ? 80 : w);
  }
  for (int n = 1; n <= 4; ++n) {
    // Without the blocker, each changed check mark would filter the model and rebuild the grid
    // through the toggled handler.
    const QSignalBlocker block(categoryItems_[n - 1]);
    categoryItems_[n - 1]->setChecked(model_.category(n));
  }
}

// Runs at each show, so colours changed in the settings since the last opening take effect. It
// starts from the grid's current font and thus keeps the point size set by Prepare.
void HiddenSetWindow::applyLook() {
  QFont f = grid_->font();
  f.setBold(S::OpenWin_OpenWinFontBold.get(prefs_) != 0);
  grid_->setFont(f);
  comment_->setFont(f);
  QPalette gp = grid_->palette();
  gp.setColor(QPalette::Base, qx::platform::colorFromTColor(S::OpenWin_OpenWinColor1.get(prefs_)));
  gp.setColor(QPalette::Text, qx::platform::colorFromTColor(S::OpenWin_OpenWinColor1f.get(prefs_)));
  grid_->setPalette(gp);
  comment_->setPalette(gp);
  QPalette sp = strip_->palette();
  sp.setColor(QPalette::Window, qx::platform::colorFromTColor(S::OpenWin_OpenWinColor3.get(prefs_)));
  strip_->setPalette(sp);
}

void HiddenSetWindow::showEvent(QShowEvent *event) {
  applyLook();
  // Size, position and column widths come from the settings only once; later shows keep what the
  // user has arranged.
  if (firstShow_) {
    firstShow_ = false;
    grid_->setColumnWidth(ColMark, 10);
    int w1 = S::HiddenSet_Columns_ColWidth1.get(prefs_), w2 = S::HiddenSet_Columns_ColWidth2.get(prefs_),
        w3 = S::HiddenSet_Columns_ColWidth3.get(prefs_);
    grid_->setColumnWidth(ColKey, w1 < 50 ? 285 : w1);
    grid_->setColumnWidth(ColFile, w2 < 20 ? 80 : w2);
    grid_->setColumnWidth(ColPlayer, w3 < 20 ? 80 : w3);
    const int left = S::HiddenSet_Forms_HSLeft.get(prefs_), top = S::HiddenSet_Forms_HSTop.get(prefs_);
    // The limits work in two steps: a stored height of 0 becomes 200 here and then 300 through the
    // minimum size in setGeometry, and a width of 0 becomes 400 and then 750.
    const int height = qMax(200, S::HiddenSet_Forms_HSHeight.get(prefs_));
    const int width = qMax(400, S::HiddenSet_Forms_HSWidth.get(prefs_));
    setGeometry(left, top, qMax(width, minimumWidth()), qMax(height, minimumHeight()));
    const int bottomHeight = qMax(40, S::HiddenSet_Forms_pBottomHeight.get(prefs_));
    // this-> is needed because the local height is the stored value, before the minimum size was
    // applied. The 4 is the splitter handle: a window 600 high with a bottom of 100 leaves 496 for
    // the grid.
    splitter_->setSizes({qMax(50, this->height() - bottomHeight - 4), bottomHeight});
  }
  // Must come before the column fit below, which skips the player column when it is hidden.
  applyMode();
  QDialog::showEvent(event);
  fitCommentColumn();
}

void HiddenSetWindow::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  fitCommentColumn();
}

// Gives the note column whatever width is left, but at least 200. With 445 used in a viewport of
// 746 it gets 746 - 445 - 2 = 299; in one of 600 the rest is too small, so it gets 200 and the
// grid scrolls sideways.
void HiddenSetWindow::fitCommentColumn() {
  int used = 0;
  for (int c = ColMark; c <= ColPlayer; ++c)
    if (!grid_->isColumnHidden(c)) used += grid_->columnWidth(c);
  const int width = grid_->viewport()->width();
  grid_->setColumnWidth(ColNote, used + 200 < width ? width - used - 2 : 200);
}

// A text replaces the whole caption during a save; an empty one brings back the file name and the
// count of visible rows.
void HiddenSetWindow::updateCaption(const QString &busy) {
  if (!busy.isEmpty()) {
    setWindowTitle(busy);
    return;
  }
  setWindowTitle(Translate("HiddenSet.Caption") + QStringLiteral("  [") + model_.currentFile() + QStringLiteral("] ") +
                 QString::number(model_.visibleCount()));
}

void HiddenSetWindow::Refresh() {
  filling_ = true;
  const auto &rows = model_.rows();
  // Read before setRowCount, because shrinking the table can move the current cell. The position
  // is kept by index, so after a deletion the row that moved up becomes current.
  const int keepRow = grid_->currentRow(), keepCol = grid_->currentColumn();
  grid_->setRowCount(int(rows.size()));
  const QColor different = qx::platform::colorFromTColor(S::HiddenSet_ColorDifferent.get(prefs_));
  const QString errorText = Translate("HiddenSet.Error");
  for (int r = 0; r < rows.size(); ++r) {
    const auto &row = rows[r];
    const QString player = row.missing ? errorText : row.player;
    const QString texts[ColCount] = {QString(), row.key, row.file, player, row.comment, row.type,
                                     QString::number(row.category)};
    for (int c = 0; c < ColCount; ++c) {
      QTableWidgetItem *item = grid_->item(r, c);
      if (!item) {
        item = new QTableWidgetItem;
        grid_->setItem(r, c, item);
      }
      item->setText(texts[c]);
      Qt::ItemFlags flags = c == ColMark ? Qt::ItemIsEnabled : (Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      // In table mode a missing row cannot be edited, while in file mode its file value still can.
      if (c == ColFile && !(model_.tableMode() && row.missing)) flags |= Qt::ItemIsEditable;
      item->setFlags(flags);
      // Items are reused from one refresh to the next, so marks from the previous contents must be
      // cleared first.
      item->setData(Qt::BackgroundRole, QVariant());
      item->setData(Qt::ForegroundRole, QVariant());
      // Missing rows win over differing ones, cell by cell. In file mode a missing row with file
      // value 5 gets a red key and player cell, but its file cell falls through to the second test
      // and takes the "different" colour, since 5 is not the error text.
      if (row.missing && (c == ColKey || c == ColPlayer || (c == ColFile && model_.tableMode()))) {
        item->setBackground(QColor(Qt::red));
        item->setForeground(QColor(Qt::black));
      } else if (c == ColFile && !model_.tableMode() && row.file != player) {
        item->setBackground(different);
        item->setForeground(QColor(Qt::black));
      }
    }
    grid_->setRowHidden(r, !row.visible);
  }
  filling_ = false;
  if (keepRow >= 0 && keepRow < grid_->rowCount()) grid_->setCurrentCell(keepRow, keepCol < 0 ? ColFile : keepCol);
  updateCaption();
  // Called directly because setting the same current cell again emits no signal, although the
  // row's comment or key may have changed.
  showCurrent();
  fitCommentColumn();
}

void HiddenSetWindow::showCurrent() {
  const int r = currentModelRow();
  if (r < 0) return;
  comment_->setPlainText(model_.rows()[r].comment);
  keyEdit_->setText(model_.rows()[r].key);
}

// Checked against the model and not the grid, since the two can differ in row count between a
// change of the model and the next Refresh. -1 means no usable row.
int HiddenSetWindow::currentModelRow() const {
  const int r = grid_->currentRow();
  return r >= 0 && r < model_.rows().size() ? r : -1;
}

// Several ranges can touch the same row, so each row is taken once. Without a selection the
// current row stands in for it, and the result is empty only when there is no current row either.
QVector<int> HiddenSetWindow::selectedModelRows() const {
  QVector<int> rows;
  for (const QTableWidgetSelectionRange &range : grid_->selectedRanges())
    for (int r = range.topRow(); r <= range.bottomRow(); ++r)
      if (!rows.contains(r)) rows << r;
  if (rows.isEmpty() && currentModelRow() >= 0) rows << currentModelRow();
  return rows;
}

void HiddenSetWindow::commitCell(int gridRow) {
  const QString text = grid_->item(gridRow, ColFile)->text();
  const auto result = model_.setValue(gridRow, text);
  if (result == HiddenSettings::Result::NotNumber)
    qx::platform::dialogs().message(this, Translate("HiddenSet.NotNumber").arg(text, model_.rows()[gridRow].key),
                                    Translate("HiddenSet.Caption"), DialogIcon::Warning, {DialogButton::Ok},
                                    DialogButton::Ok);
  // Runs after a refused value too, so the cell again shows what the model holds and not the typed
  // text.
  Refresh();
}

void HiddenSetWindow::copyFileToPlayer(bool all) {
  if (model_.tableMode()) return;
  QVector<int> rows;
  // With all set the list stays empty. The early return keeps a missing current row from sending
  // that same empty list to the model by accident.
  if (!all) {
    if (currentModelRow() < 0) return;
    rows << currentModelRow();
  }
  if (model_.fileToPlayer(rows) == HiddenSettings::Result::NotNumber)
    qx::platform::dialogs().message(this, Translate("HiddenSet.NotCopied"), Translate("HiddenSet.Caption"),
                                    DialogIcon::Warning, {DialogButton::Ok}, DialogButton::Ok);
  Refresh();
}

void HiddenSetWindow::copyPlayerToFile(bool all) {
  if (model_.tableMode()) return;
  QVector<int> rows;
  if (!all) {
    if (currentModelRow() < 0) return;
    rows << currentModelRow();
  }
  model_.playerToFile(rows);
  Refresh();
}

void HiddenSetWindow::markCategory(int category) {
  if (model_.tableMode()) return;
  // A selection drawn across filtered rows also contains the hidden ones; these are dropped so
  // that only rows the user can see change category.
  QVector<int> rows;
  for (int r : selectedModelRows())
    if (!grid_->isRowHidden(r)) rows << r;
  model_.setRowsCategory(rows, category);
  Refresh();
}

void HiddenSetWindow::saveFile() {
  // F2 gets here in table mode as well, although the menu item is hidden then, so the mode has to
  // be tested here.
  if (model_.tableMode()) return;
  updateCaption(Translate("HiddenSet.Writing"));
  QString error;
  if (!model_.save(&error)) qx::platform::dialogs().error(this, CantSaveText(model_.currentFile()) + u'\n' + error);
  // Puts the normal caption back after success and failure alike.
  updateCaption();
}

void HiddenSetWindow::saveAs() {
  const QString path = qx::platform::dialogs().saveFile(this, Translate("HiddenSet.SaveTitle"),
                                                        dataDir() + QStringLiteral("UserSet.ini"),
                                                        QStringLiteral("*.ini"));
  if (path.isEmpty()) return;
  // Tested before the model is asked to write, so a forbidden file is refused without being
  // touched.
  if (HiddenSettings::IsForbiddenFile(path)) {
    qx::platform::dialogs().error(this, Translate("HiddenSet.Forbidden"));
    return;
  }
  updateCaption(Translate("HiddenSet.WritingNew"));
  QString error;
  if (!model_.saveAs(path, &error)) qx::platform::dialogs().error(this, CantSaveText(path) + u'\n' + error);
  updateCaption();
}

void HiddenSetWindow::loadFile() {
  // Asked before the file dialog opens. No is the default, and any answer but Yes keeps the edits
  // and the current file.
  if (model_.unsaved() &&
      qx::platform::dialogs().message(this, Translate("HiddenSet.AskUnsavedOpen"), Translate("HiddenSet.Warning"),
                                      DialogIcon::Question, {DialogButton::Yes, DialogButton::No},
                                      DialogButton::No) != DialogButton::Yes)
    return;
  const QString path = qx::platform::dialogs().openFile(this, Translate("HiddenSet.OpenTitle"),
                                                        dataDir() + QStringLiteral("UserSet.ini"),
                                                        QStringLiteral("*.ini"));
  if (path.isEmpty()) return;
  if (HiddenSettings::IsForbiddenFile(path)) {
    qx::platform::dialogs().error(this, Translate("HiddenSet.Forbidden"));
    return;
  }
  model_.load(path);
  // applyMode goes first, because Refresh ends by fitting the note column to the columns then
  // visible.
  applyMode();
  Refresh();
  onlyDifferent_->show();
}

void HiddenSetWindow::deleteSelected() {
  if (model_.tableMode()) return;
  const QVector<int> rows = selectedModelRows();
  if (rows.isEmpty()) return;
  if (qx::platform::dialogs().message(this, Translate("HiddenSet.AskDelete").arg(rows.size()),
                                      Translate("HiddenSet.Warning"), DialogIcon::Question,
                                      {DialogButton::Yes, DialogButton::No}, DialogButton::No) != DialogButton::Yes)
    return;
  model_.deleteRows(rows);
  Refresh();
}

void HiddenSetWindow::deleteEqual() {
  if (model_.tableMode()) return;
  // Counts over all rows, including those the filter hides, so the number in the question can
  // exceed what is on screen. With none equal, no question is asked.
  int equal = 0;
  for (const auto &row : model_.rows()) equal += row.differs() ? 0 : 1;
  if (equal == 0) return;
  if (qx::platform::dialogs().message(this, Translate("HiddenSet.AskDelete").arg(equal),
                                      Translate("HiddenSet.Warning"), DialogIcon::Question,
                                      {DialogButton::Yes, DialogButton::No}, DialogButton::No) != DialogButton::Yes)
    return;
  model_.deleteEqualRows();
  Refresh();
}

void HiddenSetWindow::updateFromSource() {
  if (model_.tableMode()) return;
  // An empty source stands for the template, which is why a cancelled file dialog must return and
  // not carry on with an empty path.
  QString source;
  if (!fromTemplate_->isChecked()) {
    source = qx::platform::dialogs().openFile(this, Translate("HiddenSet.OpenTitle"), dataDir(),
                                              QStringLiteral("*.ini"));
    if (source.isEmpty()) return;
    // Absolute paths are compared, so a file is recognised as the current one even if one of the
    // two paths is relative.
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(model_.currentFile()).absoluteFilePath()) {
      qx::platform::dialogs().error(this, Translate("HiddenSet.SameSource"));
      return;
    }
  }
  HiddenSettings::UpdateWhat what;
  what.newSections = updSections_->isChecked();
  what.values = updValues_->isChecked();
  what.comments = updComments_->isChecked();
  what.types = updTypes_->isChecked();
  what.categories = updCategories_->isChecked();
  QString error;
  if (!model_.update(source, what, &error)) qx::platform::dialogs().error(this, error);
  Refresh();
}

void HiddenSetWindow::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_F2: saveFile(); return;
    case Qt::Key_F3: loadFile(); return;
    case Qt::Key_F8: deleteSelected(); return;
    default: QDialog::keyPressEvent(event);
  }
}

// The grid has the focus most of the time and would take F2 itself as its edit key, so these three
// keys are passed to the window's handler first and then consumed.
bool HiddenSetWindow::eventFilter(QObject *watched, QEvent *event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_F2 || key == Qt::Key_F3 || key == Qt::Key_F8) {
      keyPressEvent(static_cast<QKeyEvent *>(event));
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Accepting, rejecting and closing the dialog all end here, so the question is asked in one place.
// Returning without calling the base class keeps the window open.
void HiddenSetWindow::done(int result) {
  if (model_.unsaved() &&
      qx::platform::dialogs().message(this, Translate("HiddenSet.AskUnsavedClose"), Translate("HiddenSet.Warning"),
                                      DialogIcon::Question, {DialogButton::Yes, DialogButton::No},
                                      DialogButton::No) != DialogButton::Yes)
    return;
  storeWindowState();
  QDialog::done(result);
}

void HiddenSetWindow::storeWindowState() {
  // geometry() leaves out the window frame, matching the setGeometry call in showEvent, so the
  // window does not creep between sessions.
  const QRect g = geometry();
  S::HiddenSet_Forms_HSLeft.set(prefs_, g.left());
  S::HiddenSet_Forms_HSTop.set(prefs_, g.top());
  S::HiddenSet_Forms_HSHeight.set(prefs_, g.height());
  S::HiddenSet_Forms_HSWidth.set(prefs_, g.width());
  S::HiddenSet_Forms_pBottomHeight.set(prefs_, bottom_->height());
  S::HiddenSet_Columns_ColWidth1.set(prefs_, grid_->columnWidth(ColKey));
  S::HiddenSet_Columns_ColWidth2.set(prefs_, grid_->columnWidth(ColFile));
  // In table mode the player column is hidden and reports 0; the test keeps that from overwriting
  // the width stored earlier.
  if (grid_->columnWidth(ColPlayer) > 10) S::HiddenSet_Columns_ColWidth3.set(prefs_, grid_->columnWidth(ColPlayer));
  S::HiddenSet_UserFilter1.set(prefs_, model_.category(1) ? 1 : 0);
  S::HiddenSet_UserFilter2.set(prefs_, model_.category(2) ? 1 : 0);
  S::HiddenSet_UserFilter3.set(prefs_, model_.category(3) ? 1 : 0);
  S::HiddenSet_UserFilter4.set(prefs_, model_.category(4) ? 1 : 0);
}
