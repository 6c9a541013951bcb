/*
 * Gathers the custom records of the page's format lists once, in the constructor, and on Delete
 * takes the selected ones out of those lists. A row of the widget and the entry of filters_ with
 * the same number are added together and describe the same filter, so the widget must not be
 * sorted or filtered on its own. The page's lists are changed in place, so the page has to outlive
 * the dialog.
 */
#include "options/DelCustomCodecsForm.h"

#include "core/LanguageManager.h"
#include "options/DirectShowPage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qx::options {

DelCustomCodecsForm::DelCustomCodecsForm(DirectShowPage *page, QWidget *parent) : QDialog(parent), page_(page) {
  setObjectName(QStringLiteral("frmDelCustomCodecs"));
  setModal(true);
  setWindowTitle(Translate("DelCustomCF"));
  gbFilters_ = new QGroupBox(Translate("DelCustomCF.Filters"));
  gbFilters_->setObjectName(QStringLiteral("gbFilters"));
  lbSysFilters_ = new QListWidget;
  lbSysFilters_->setObjectName(QStringLiteral("lbSysFilters"));
  lbSysFilters_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  (new QVBoxLayout(gbFilters_))->addWidget(lbSysFilters_);
  btnDelete_ = new QPushButton(Translate("DelCustomCF.Delete"));
  btnDelete_->setObjectName(QStringLiteral("btnDelete"));
  btnDelete_->setDefault(true);
  btnDelete_->setEnabled(false);
  btnCancel_ = new QPushButton(Translate("DelCustomCF.Cancel"));
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnDelete_);
  buttons->addWidget(btnCancel_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(gbFilters_, 1);
  layout->addLayout(buttons);
  resize(360, 300);

  for (int i = 0; i < kFormatListCount; ++i)
    for (const TCodecPr &r : page_->Codecs(i)) {
      if (!r.IsCustom) continue;
      // A filter added to two formats gets one row, with the name of the copy met first.
      if (std::any_of(filters_.begin(), filters_.end(), [&](const TCodecPr &f) { return f.Clsid == r.Clsid; })) continue;
      filters_.append(r);
      lbSysFilters_->addItem(r.Name);
    }
  connect(lbSysFilters_, &QListWidget::itemSelectionChanged, this,
          [this] { btnDelete_->setEnabled(!lbSysFilters_->selectedItems().isEmpty()); });
  connect(btnDelete_, &QPushButton::clicked, this, &DelCustomCodecsForm::Delete);
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void DelCustomCodecsForm::Delete() {
  for (int row = 0; row < lbSysFilters_->count(); ++row) {
    if (!lbSysFilters_->item(row)->isSelected()) continue;
    // filters_ is left unchanged, so row numbers stay valid while several rows are handled; copies
    // whose name differs go too, as only Clsid and IsCustom count.
    const QString clsid = filters_[row].Clsid;
    // Only custom candidates go: a built-in one with the same (empty) Clsid stays.
    for (int i = 0; i < kFormatListCount; ++i)
      page_->Codecs(i).removeIf([&](const TCodecPr &r) { return r.IsCustom && r.Clsid == clsid; });
  }
  page_->FillCodecCombos();
  accept();
}

}  // namespace qx::options
