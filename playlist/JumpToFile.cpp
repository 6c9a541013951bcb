/*
 * Lets the user narrow a list of playlist texts by typing and plays the chosen one. The
 * constructor copies the texts out of the playlist; each change of the search edit runs Search(),
 * which rebuilds the shown rows and resets the model. Row r of the view stands for playlist entry
 * shown_[r], so shown_ and shownTitles_ must change together. Key presses in the edit and the list
 * reach eventFilter() first, which moves the focus between the two and ends in choose() and
 * Jump().
 */
#include "playlist/JumpToFile.h"

#include "core/CommandCatalogue.h"
#include "core/LanguageManager.h"
#include "platform/VirtualKeys.h"
#include "playlist/PlayList.h"

#include <QAbstractListModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

// The listed titles, supplied on demand.
class TJumpListModel : public QAbstractListModel {
 public:
  // Keeps a reference, not a copy: the string list must stay alive while the model is in use, and
  // a change to it must be followed by reset(), or the view works with stale rows.
  explicit TJumpListModel(const QStringList &titles, QObject *parent)
      : QAbstractListModel(parent), titles_(titles) {}
  int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(titles_.size()); }
  QVariant data(const QModelIndex &index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= titles_.size()) return {};
    return titles_[index.row()];
  }
  void reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  const QStringList &titles_;
};

TfrJumpToFile::TfrJumpToFile(TPlayList *list, const QString &caption, QWidget *parent)
    : QDialog(parent), list_(list) {
  setObjectName(QStringLiteral("frJumpToFile"));
  setWindowTitle(caption.isEmpty() ? Translate(CommandLangKey(Cmd::JumpToFile)) : caption);
  resize(407, 388);
  setMinimumSize(200, 300);

  auto *group = new QGroupBox(this);
  edtSearch_ = new QLineEdit(group);
  edtSearch_->setObjectName(QStringLiteral("edtSearch"));
  auto *gl = new QVBoxLayout(group);
  gl->addWidget(edtSearch_);
  lstFiles_ = new QListView(this);
  lstFiles_->setObjectName(QStringLiteral("lstFiles"));
  lstFiles_->setUniformItemSizes(true);
  lstFiles_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  model_ = new TJumpListModel(shownTitles_, this);
  lstFiles_->setModel(model_);
  btnJump_ = new QPushButton(Translate(CommandLangKey(Cmd::Play)), this);
  btnJump_->setObjectName(QStringLiteral("btnJump"));
  btnClose_ = new QPushButton(Translate("Common.Cancel"), this);
  btnClose_->setObjectName(QStringLiteral("btnClose"));
  // With auto-default on, Enter in a dialog could press a button; here eventFilter() alone decides
  // what Enter does.
  btnJump_->setAutoDefault(false);
  btnClose_->setAutoDefault(false);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnJump_);
  buttons->addWidget(btnClose_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(lstFiles_, 1);
  layout->addLayout(buttons);

  // all_, titles_ and shown_ are filled in step, so before the first search row i is entry i. A
  // null playlist leaves the window empty.
  if (list_)
    for (int i = 0; i < list_->Count(); ++i) {
      const TPlayEntry *e = list_->Entries.At(i);
      all_ << (list_->Tags ? e->Title : e->Name());
      titles_ << all_.last().toCaseFolded();
      shown_ << i;
    }
  shownTitles_ = all_;
  model_->reset();

  connect(edtSearch_, &QLineEdit::textChanged, this, [this] { Search(); });
  connect(btnJump_, &QPushButton::clicked, this, [this] { Jump(); });
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
  connect(lstFiles_, &QListView::doubleClicked, this, [this] { Jump(); });
  edtSearch_->installEventFilter(this);
  lstFiles_->installEventFilter(this);
}

TfrJumpToFile::~TfrJumpToFile() = default;

void TfrJumpToFile::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
  edtSearch_->setFocus();
}

// Folds the typed text the way titles_ was folded, so a plain contains() ignores case: "ET"
// becomes "et" and finds only the second of "Alpha", "Beta", "Gamma", giving shown_ = {1}. The
// reset also drops the current row, so one must be chosen again before Jump() can play.
void TfrJumpToFile::Search() {
  const QString p = edtSearch_->text().toCaseFolded();
  shownTitles_.clear();
  shown_.clear();
  for (int i = 0; i < titles_.size(); ++i)
    if (p.isEmpty() || titles_[i].contains(p)) {
      shown_ << i;
      shownTitles_ << all_[i];
    }
  model_->reset();
}

void TfrJumpToFile::choose(int row) {
  // Key_Up in the edit passes -1 when nothing is listed; the range check turns that into no
  // choice.
  if (row < 0 || row >= shown_.size()) return;
  lstFiles_->setCurrentIndex(model_->index(row));
}

void TfrJumpToFile::Jump() {
  const int row = lstFiles_->currentIndex().isValid() ? lstFiles_->currentIndex().row() : -1;
  if (row >= 0 && row < shown_.size() && list_ && list_->Count() > 0) {
    const int index = shown_[row];
    accept();
    // The list may have changed while the window was open; PlayIndex ignores a stale index.
    if (index < list_->Count()) list_->PlayIndex(index, -1, true);
  }
}

// Codes 48 to 57 and 65 to 90 equal the characters "0" to "9" and "A" to "Z", so they convert
// directly. Capitals do no harm, as Search() folds case.
QChar TfrJumpToFile::KeyChar(int vk) {
  if ((vk >= 48 && vk <= 57) || (vk >= 65 && vk <= 90)) return QChar(vk);
  switch (vk) {
    case 12: return QLatin1Char('5');
    case 106: return QLatin1Char('*');
    case 107: return QLatin1Char('+');
    case 109: return QLatin1Char('-');
    case 110: return QLatin1Char('.');
    case 111: return QLatin1Char('/');
    case 186: return QLatin1Char(';');
    case 187: return QLatin1Char('+');
    case 188: return QLatin1Char(',');
    case 189: return QLatin1Char('-');
    case 190: return QLatin1Char('.');
    case 191: return QLatin1Char('/');
    case 192: return QLatin1Char('~');
    case 219: return QLatin1Char('[');
    case 220: return QLatin1Char('\\');
    case 221: return QLatin1Char(']');
    case 222: return QLatin1Char('\'');
    default: return QChar();
  }
}

bool TfrJumpToFile::eventFilter(QObject *watched, QEvent *e) {
  if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, e);
  auto *k = static_cast<QKeyEvent *>(e);
  const int key = k->key();
  if (key == Qt::Key_Escape) {
    reject();
    return true;
  }
  if (watched == edtSearch_) {
    switch (key) {
      case Qt::Key_Down:
        choose(0);
        lstFiles_->setFocus();
        return true;
      case Qt::Key_Up:
        choose(int(shown_.size()) - 1);
        lstFiles_->setFocus();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Enter in the edit plays the first match; without a match choose() does nothing and
        // Jump() finds no row.
        choose(0);
        Jump();
        return true;
      default:
        // Other keys go on to the edit itself, whose textChanged then runs the search.
        return false;
    }
  }
  if (watched == lstFiles_) {
    switch (key) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        Jump();
        return true;
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        return false;
      default: {
        const int vk = qx::platform::vkFromKeyEvent(*k);
        edtSearch_->setFocus();
        const QChar c = KeyChar(vk);
        // setText() fires textChanged, so the list narrows at once. A key that KeyChar() does not
        // know only moves the focus to the edit.
        if (!c.isNull()) edtSearch_->setText(edtSearch_->text() + c);
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, e);
}
