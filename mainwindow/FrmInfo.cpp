// The media information window: parsing its text, its layout, keys and clipboard actions.
#include "mainwindow/FrmInfo.h"

#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "mainwindow/FileInfoGrid.h"
#include "platform/Colors.h"

#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

namespace S = qx::settings;

TfrInfo::TfrInfo(QWidget *parent, CXMLPrefs &prefs, TSystemHelper &helper)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      prefs_(prefs),
      helper_(helper) {
  setObjectName(QStringLiteral("frInfo"));
  setWindowTitle(Translate("Info.Caption"));
  setMinimumSize(550, 425);
  sgInfo_ = new TQXFileInfoGrid(this);
  QPalette pal = sgInfo_->palette();
  pal.setColor(QPalette::Base, qx::platform::colorFromTColor(16775920));
  sgInfo_->setPalette(pal);
  sgInfo_->setContextMenuPolicy(Qt::CustomContextMenu);
  sgInfo_->verticalHeader()->setDefaultSectionSize(QFontMetrics(sgInfo_->font()).height() + 5);
  sgInfo_->horizontalHeader()->setStretchLastSection(true);
  // Both objects are watched because key events go to the grid itself but wheel events to its
  // viewport.
  sgInfo_->installEventFilter(this);
  sgInfo_->viewport()->installEventFilter(this);

  btOk_ = new QPushButton(QStringLiteral("OK"), this);
  btOk_->setObjectName(QStringLiteral("btOk"));
  btOk_->setDefault(true);
  btOk_->setAutoDefault(false);
  btOk_->resize(75, 25);
  connect(btOk_, &QPushButton::clicked, this, &QDialog::accept);
  btCopy_ = new QPushButton(Translate("Forms.Info.CopyBtn"), this);
  btCopy_->setObjectName(QStringLiteral("btCopy"));
  // Without this the copy button would take over Enter from OK while it has the focus.
  btCopy_->setAutoDefault(false);
  btCopy_->resize(110, 25);

  pmInfoFill_ = new QMenu(this);
  pmInfoFill_->setObjectName(QStringLiteral("pmInfoFill"));
  QAction *sel = pmInfoFill_->addAction(Translate("Forms.Info.CopySel") + QStringLiteral(" (Ctrl+C)"));
  sel->setObjectName(QStringLiteral("itmCopySel"));
  connect(sel, &QAction::triggered, this, [this] { CopySelection(); });
  QAction *all = pmInfoFill_->addAction(Translate("btnCopyCB"));
  all->setObjectName(QStringLiteral("itmCopyAll"));
  connect(all, &QAction::triggered, this, [this] { CopyAll(); });
  connect(btCopy_, &QPushButton::clicked, this, [this] { pmInfoFill_->popup(QCursor::pos()); });

  sgPopupMenu_ = new QMenu(this);
  sgPopupMenu_->setObjectName(QStringLiteral("sgPopupMenu"));
  QAction *n1 = sgPopupMenu_->addAction(Translate("Forms.Info.CopyRows"));
  n1->setObjectName(QStringLiteral("N1"));
  connect(n1, &QAction::triggered, this, [this] { CopySelectedRows(); });
  // For a scroll area the requested position is relative to the viewport, so it is mapped from
  // there and not from the grid.
  connect(sgInfo_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { sgPopupMenu_->popup(sgInfo_->viewport()->mapToGlobal(at)); });

  // A stored size below the minimum is raised: a width of 400 opens as 550.
  resize(qMax(550, S::Info_Width.get(prefs_)), qMax(425, S::Info_Height.get(prefs_)));
}

// Replaces the whole content, so it can be called again for each showing. rows_ is kept besides
// the grid because CopyAll builds its text from it.
void TfrInfo::Fill(const QString &text) {
  rows_ = ParseInfoText(text, Translate("Info.Stream"));
  sgInfo_->Clear();
  for (const TInfoRow &r : rows_) sgInfo_->AddRow(r.name, r.value, r.value, r.bold);
  // With the focus on the grid, Ctrl+C and Escape reach the event filter straight away.
  sgInfo_->setFocus();
  // An empty list is not searched for the codec row; row 0 is used, which then selects nothing.
  const int row = rows_.isEmpty() ? 0 : InitialInfoRow(rows_, Translate("Info.Codec"));
  sgInfo_->clearSelection();
  sgInfo_->setCurrentCell(row, 0);
  sgInfo_->selectRow(row);
}

// Marked text comes first; when there is none the selected rows are copied, so Ctrl+C still works
// with a mere row selection.
void TfrInfo::CopySelection() {
  const QString text = sgInfo_->GetSelectionText();
  if (!text.isEmpty()) {
    helper_.PutStringIntoClipboard(text);
    return;
  }
  CopySelectedRows();
}

void TfrInfo::CopyAll() { helper_.PutStringIntoClipboard(AllRowsText(rows_)); }

// Takes the first selected block only. The lower right corner is passed before the upper left:
// rows 2 to 4 over columns 0 to 1 go out as 4, 1, 2, 0.
void TfrInfo::CopySelectedRows() {
  const QList<QTableWidgetSelectionRange> ranges = sgInfo_->selectedRanges();
  if (ranges.isEmpty()) return;
  const QTableWidgetSelectionRange &r = ranges.first();
  helper_.CopyGridToClipboard(*sgInfo_->model(), 0, 0, r.bottomRow(), r.rightColumn(), r.topRow(), r.leftColumn());
}

// The lowest 40 pixels are kept for the buttons. At 550 by 425 the grid is 385 high, its first
// column 550 / 3 - 20 = 163 wide, and the buttons stand at x 138 and 285, y 393.
void TfrInfo::resizeEvent(QResizeEvent *e) {
  QDialog::resizeEvent(e);
  const int w = width();
  sgInfo_->setGeometry(0, 0, w, height() - 40);
  sgInfo_->setColumnWidth(0, sgInfo_->width() / 3 - 20);
  btOk_->move(w / 2 - btOk_->width() / 2 - 100, sgInfo_->y() + sgInfo_->height() + 8);
  btCopy_->move(w / 2 - btCopy_->width() / 2 + 65, btOk_->y());
}

void TfrInfo::storeSize() {
  S::Info_Width.set(prefs_, width());
  S::Info_Height.set(prefs_, height());
}

// For a visible window the base handler goes on through reject() to done(), which stores the same
// size once more.
void TfrInfo::closeEvent(QCloseEvent *e) {
  storeSize();
  QDialog::closeEvent(e);
}

void TfrInfo::done(int result) {
  storeSize();
  // The window is kept for later showings, and the release of Ctrl may go to another window once
  // this one has closed. A flag left set would make the wheel jump at the next opening.
  ctrlHeld_ = false;
  QDialog::done(result);
}

bool TfrInfo::eventFilter(QObject *watched, QEvent *e) {
  if (watched == sgInfo_ && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
    auto *k = static_cast<QKeyEvent *>(e);
    // The wheel branch below relies on this flag. A press with Ctrl down sets it, and the release
    // of any key clears it.
    ctrlHeld_ = e->type() == QEvent::KeyPress && (k->modifiers() & Qt::ControlModifier);
    // Acts on the press but swallows the release too, so neither reaches the grid.
    if (k->key() == Qt::Key_Escape) {
      if (e->type() == QEvent::KeyPress) reject();
      return true;
    }
    // Consumed here so that the grid's own key handling does not run as well.
    if (k->key() == Qt::Key_C && (k->modifiers() & Qt::ControlModifier)) {
      if (e->type() == QEvent::KeyPress) CopySelection();
      return true;
    }
  } else if (watched == sgInfo_->viewport() && e->type() == QEvent::Wheel && ctrlHeld_) {
    // With Ctrl held the wheel moves two extra rows; the grid's own step follows.
    auto *w = static_cast<QWheelEvent *>(e);
    const int row = sgInfo_->currentRow();
    // The jump is made only if it stays inside the rows, and upwards only if it ends below row 0:
    // from row 3 it goes to 1, from row 2 there is none. The event is not consumed, which lets the
    // grid's step follow.
    if (w->angleDelta().y() < 0 && row + 2 < sgInfo_->rowCount()) sgInfo_->selectRow(row + 2);
    else if (w->angleDelta().y() > 0 && row - 2 > 0) sgInfo_->selectRow(row - 2);
  }
  return QDialog::eventFilter(watched, e);
}
