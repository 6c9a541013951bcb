#pragma once
// DelCustomCodecsForm ("frmDelCustomCodecs"): lists the custom filters of the DirectShow page's
// 25 format lists once each (by Clsid) and removes the chosen ones from all of them; the
// built-in candidates and the custom and blocked filter lists are never touched. Lives for one
// showing; works on the page's lists in memory and refreshes the page. GUI thread.
#include "options/CodecChoices.h"

#include <QDialog>

class QGroupBox;
class QListWidget;
class QPushButton;

namespace qx::options {

class DirectShowPage;

class DelCustomCodecsForm : public QDialog {
  Q_OBJECT
 public:
  explicit DelCustomCodecsForm(DirectShowPage *page, QWidget *parent = nullptr);

  // Removes the selected filters from every format list, refreshes the page and closes.
  void Delete();

  QListWidget *Filters() const { return lbSysFilters_; }
  QPushButton *DeleteButton() const { return btnDelete_; }

 private:
  DirectShowPage *page_;
  CodecList filters_;  // one copy per distinct custom filter, in list order
  QGroupBox *gbFilters_ = nullptr;
  QListWidget *lbSysFilters_ = nullptr;
  QPushButton *btnDelete_ = nullptr, *btnCancel_ = nullptr;
};

}  // namespace qx::options
