#pragma once
// CustomCodecsForm ("frmCustomCodecs"): offers the system's decoders as extra candidates of the
// DirectShow page's format lists. The filters are the libavcodec decoders the renderer library
// reports (Clsid holds the decoder's name in braces, Name its description), sorted by name and
// rebuilt at every showing; the search folds case for every script. "Add" copies the chosen
// filter into the list of every checked format (never twice with the same Clsid per list),
// marks the page for a media reload and refreshes it. The page creates the window once and
// fills its format list before each showing; the search text stays between showings.
// GUI thread.
#include "options/CodecChoices.h"

#include <QDialog>

#include <functional>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qx::options {

class DirectShowPage;

class CustomCodecsForm : public QDialog {
  Q_OBJECT
 public:
  // The system's filters as records; called at every showing.
  using FilterSource = std::function<CodecList()>;
  CustomCodecsForm(DirectShowPage *page, FilterSource source, QWidget *parent = nullptr);

  // The format check list: `formats` sorted, unchecked and enabled; `fixedRow` instead shows
  // the one row checked and disabled (the custom and blocked filter lists).
  void SetFormats(const QStringList &formats);
  void SetFixedFormat(const QString &format);
  // Rebuilds the filter records from the source and applies the search text.
  void Refill();
  // Shows the filters whose name contains `text` (case folded); empty shows all.
  void Search(const QString &text);
  // Adds the selected filter to the checked formats' lists, refreshes the page and closes.
  void Add();

  QListWidget *Filters() const { return lbSysFilters_; }
  QListWidget *Formats() const { return chlbFormats_; }
  QLineEdit *SearchEdit() const { return edtSearch_; }
  QPushButton *AddButton() const { return bAdd_; }
  void TranslateTexts();

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void updateAdd();

  DirectShowPage *page_;
  FilterSource source_;
  CodecList records_;        // sorted by name
  QVector<int> shown_;       // record index of each shown row
  QGroupBox *gbFilterList_ = nullptr, *gbFormatList_ = nullptr;
  QListWidget *lbSysFilters_ = nullptr, *chlbFormats_ = nullptr;
  QLineEdit *edtSearch_ = nullptr;
  QPushButton *bAdd_ = nullptr, *bCancel_ = nullptr, *btnFromFile_ = nullptr;
};

}  // namespace qx::options
