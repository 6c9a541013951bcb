/*
 * Copies one filter from a supplied source into the page's candidate lists for the checked
 * formats. On showing, Refill reloads and sorts records_, and Search rebuilds the visible rows
 * together with shown_, which Add uses to get from a row back to its record. updateAdd recomputes
 * the button state after rows, selection or check marks change. The formats have to be set before
 * the window is shown, and the page has to outlive it, because Add writes straight into the page's
 * lists in memory.
 */
#include "options/CustomCodecsForm.h"

#include "core/LanguageManager.h"
#include "options/DirectShowPage.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qx::options {

CustomCodecsForm::CustomCodecsForm(DirectShowPage *page, FilterSource source, QWidget *parent)
    : QDialog(parent), page_(page), source_(std::move(source)) {
  setObjectName(QStringLiteral("frmCustomCodecs"));
  setModal(true);
  gbFilterList_ = new QGroupBox;
  gbFilterList_->setObjectName(QStringLiteral("gbFilterList"));
  lbSysFilters_ = new QListWidget;
  lbSysFilters_->setObjectName(QStringLiteral("lbSysFilters"));
  edtSearch_ = new QLineEdit;
  edtSearch_->setObjectName(QStringLiteral("edtSearch"));
  QPalette grey = edtSearch_->palette();
  grey.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
  edtSearch_->setPalette(grey);
  edtSearch_->installEventFilter(this);
  auto *filters = new QVBoxLayout(gbFilterList_);
  filters->addWidget(lbSysFilters_, 1);
  filters->addWidget(edtSearch_);

  gbFormatList_ = new QGroupBox;
  gbFormatList_->setObjectName(QStringLiteral("gbFormatList"));
  chlbFormats_ = new QListWidget;
  chlbFormats_->setObjectName(QStringLiteral("chlbFormats"));
  (new QVBoxLayout(gbFormatList_))->addWidget(chlbFormats_);

  bAdd_ = new QPushButton;
  bAdd_->setObjectName(QStringLiteral("bAdd"));
  bAdd_->setDefault(true);
  bAdd_->setEnabled(false);
  bCancel_ = new QPushButton;
  bCancel_->setObjectName(QStringLiteral("bCancel"));
  btnFromFile_ = new QPushButton;
  btnFromFile_->setObjectName(QStringLiteral("btnFromFile"));
  btnFromFile_->hide();

  auto *lists = new QHBoxLayout;
  lists->addWidget(gbFilterList_, 3);
  lists->addWidget(gbFormatList_, 2);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnFromFile_);
  buttons->addStretch(1);
  buttons->addWidget(bAdd_);
  buttons->addWidget(bCancel_);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(lists, 1);
  layout->addLayout(buttons);
  resize(560, 380);

  // textEdited fires for typing only, so code that clears the field has to call Search itself, as
  // SetFixedFormat and eventFilter do.
  connect(edtSearch_, &QLineEdit::textEdited, this, &CustomCodecsForm::Search);
  connect(lbSysFilters_, &QListWidget::itemSelectionChanged, this, &CustomCodecsForm::updateAdd);
  connect(chlbFormats_, &QListWidget::itemChanged, this, &CustomCodecsForm::updateAdd);
  connect(bAdd_, &QPushButton::clicked, this, &CustomCodecsForm::Add);
  connect(bCancel_, &QPushButton::clicked, this, &QDialog::reject);
  TranslateTexts();
}

void CustomCodecsForm::TranslateTexts() {
  setWindowTitle(Translate("CustomCF"));
  bAdd_->setText(Translate("CustomCF.Add"));
  bCancel_->setText(Translate("CustomCF.Cancel"));
  btnFromFile_->setText(Translate("CustomCF.FromFile"));
  gbFilterList_->setTitle(Translate("CustomCF.Filters"));
  gbFormatList_->setTitle(Translate("CustomCF.Containers"));
  edtSearch_->setPlaceholderText(Translate("CustomF.Search"));
}

void CustomCodecsForm::SetFormats(const QStringList &formats) {
  QStringList sorted = formats;
  sorted.sort();
  chlbFormats_->clear();
  chlbFormats_->setEnabled(true);
  for (const QString &f : sorted) {
    auto *item = new QListWidgetItem(f, chlbFormats_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
  }
  // clear() sends no itemChanged, so with an empty format list this call is what disables the
  // button.
  updateAdd();
}

void CustomCodecsForm::SetFixedFormat(const QString &format) {
  SetFormats({format});
  // Row 0 exists because SetFormats has just added the single format. The list is disabled after
  // that call, which enables it; Add still reads the check mark of a disabled list.
  chlbFormats_->item(0)->setCheckState(Qt::Checked);
  chlbFormats_->setEnabled(false);
  // The prompt shows again for the filter lists.
  edtSearch_->clear();
  Search(QString());
}

void CustomCodecsForm::Refill() {
  // Without a source the list is empty. The stable sort keeps the source's order among names that
  // fold to the same text.
  records_ = source_ ? source_() : CodecList();
  std::stable_sort(records_.begin(), records_.end(), [](const TCodecPr &a, const TCodecPr &b) {
    return a.Name.toCaseFolded() < b.Name.toCaseFolded();
  });
  Search(edtSearch_->text());
}

void CustomCodecsForm::Search(const QString &text) {
  const QString folded = text.toCaseFolded();
  shown_.clear();
  lbSysFilters_->clear();
  for (int i = 0; i < records_.size(); ++i) {
    if (!folded.isEmpty() && !records_[i].Name.toCaseFolded().contains(folded)) continue;
    // Maps the new row to its record: with AAC, FLAC and MP3 loaded, searching for "mp" leaves
    // shown_ as {2}, so row 0 stands for record 2.
    shown_.append(i);
    lbSysFilters_->addItem(records_[i].Name);
  }
  updateAdd();
}

void CustomCodecsForm::updateAdd() {
  bool checked = false;
  for (int i = 0; i < chlbFormats_->count(); ++i) checked = checked || chlbFormats_->item(i)->checkState() == Qt::Checked;
  // The current row and the selection are separate in Qt: a row can stay current while nothing is
  // selected, so both are tested.
  bAdd_->setEnabled(checked && lbSysFilters_->currentRow() >= 0 && !lbSysFilters_->selectedItems().isEmpty());
}

void CustomCodecsForm::Add() {
  const int row = lbSysFilters_->currentRow();
  if (row >= 0 && row < shown_.size() && !lbSysFilters_->selectedItems().isEmpty()) {
    const TCodecPr &filter = records_[shown_[row]];
    for (int i = 0; i < chlbFormats_->count(); ++i) {
      if (chlbFormats_->item(i)->checkState() != Qt::Checked) continue;
      // The row text is the lookup key, so it has to be the format text of kCodecLists; an unknown
      // one gives -1 and is skipped.
      const int index = CodecListIndex(chlbFormats_->item(i)->text());
      if (index < 0) continue;
      CodecList &list = page_->Codecs(index);
      const bool present = std::any_of(list.begin(), list.end(), [&](const TCodecPr &r) { return r.Clsid == filter.Clsid; });
      if (!present) list.append(filter);
      page_->NeedReloadMedia = true;
    }
    page_->FillCodecCombos();
  }
  // Reached without a usable row as well: then the window closes and the lists stay as they were.
  accept();
}

void CustomCodecsForm::showEvent(QShowEvent *event) {
  Refill();
  QDialog::showEvent(event);
}

bool CustomCodecsForm::eventFilter(QObject *watched, QEvent *event) {
  // Left empty or with blanks only: the prompt shows again and every filter is listed.
  if (watched == edtSearch_ && event->type() == QEvent::FocusOut && edtSearch_->text().trimmed().isEmpty() &&
      !edtSearch_->text().isEmpty()) {
    edtSearch_->clear();
    Search(QString());
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace qx::options
