#pragma once
// OptionsForm: the player's options dialog ("frConfig"). A category list on the left, the page
// of the chosen category on the right; each page (an OptionsPage) is made the first time its
// category is chosen and freed with the dialog. OK stores every made page (ApplyAll) and
// collects their restart and reload requests; Cancel and Escape close without storing;
// Defaults asks, then resets every setting and asks for a restart. The chosen category is kept
// in "Config.ActivePage"; "Config.UserCategory" with the mask "Config.UserString" and the
// expert mode ("FrontEnd.Expert") decide which categories are listed.
//
// PageTable() lists the fifteen pages in page order with their factories; a page not built yet
// has none, and its category shows a placeholder that says so. Tests go over the table.
//
// Made by the application logic's ShowPreferences through the factory the program body
// registers; GUI thread.
#include "core/OptionsServices.h"
#include "options/OptionsPage.h"

#include <QDialog>

#include <array>
#include <functional>
#include <vector>

class CXMLPrefs;
class QLabel;
class QPushButton;
class QStackedWidget;
class QPixmap;
class QTreeWidget;

namespace qx::options {

class OptionsForm;

struct PageEntry {
  int index;
  const char *name;   // category text before translation; also the page's object name "CP<name>"
  std::function<OptionsPage *(CXMLPrefs *, OptionsForm *)> make;  // empty: not built yet
};

const std::vector<PageEntry> &PageTable();

class OptionsForm : public QDialog, public OptionsDialog {
  Q_OBJECT
 public:
  // `table` replaces PageTable() (tests); it must list kPageCount pages in page order.
  explicit OptionsForm(CXMLPrefs *prefs, QWidget *parent = nullptr, const std::vector<PageEntry> *table = nullptr);
  ~OptionsForm() override;

  // OptionsDialog
  QWidget *Widget() override { return this; }
  void SetWindowTopMost(QWidget *window, bool onTop) override;
  bool KeepsOnTop() const override { return false; }
  bool NeedReloadMedia() const override { return needReloadMedia_; }
  void ShowPageOf(int pageIndex) override { SelectPage(pageIndex); }

  // Stores every made page and collects their requests. A page that fails is reported (one
  // message for all that failed) and the others are stored all the same. False when one failed.
  bool ApplyAll();
  // Closes without storing (also used by pages after they changed the settings themselves).
  void CancelClose();
  void ShowPage(int pageIndex);
  // Selects the category of `pageIndex` when it is listed.
  bool SelectPage(int pageIndex);
  // The 32 x 32 icon of page `pageIndex` in the category list and the title bar.
  static QPixmap CategoryIcon(int pageIndex);
  int ActivePageIndex() const { return activePage_; }
  OptionsPage *Page(int pageIndex) const;
  // Positions of the category list -> page index.
  const std::vector<int> &CategoryMap() const { return categoryMap_; }

  // Set by the Interface page when the language setting changed: ApplyAll reloads it.
  void SetLanguageChanged(bool on) { languageChanged_ = on; }
  bool ShowExpertMode() const { return showExpertMode_; }
  bool ShowDeltaScroll() const { return showDeltaScroll_; }
  QPushButton *RunSkinEditorButton() const { return btnRunSE_; }
  QPushButton *ExpertButton() const { return btnProMode_; }

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void buildCategories();
  void translateAll();
  void categoryChanged();
  void hideActivePage();
  void okClicked();
  void defaultsClicked();
  void runSkinEditorClicked();
  // Right click on the category list: the settings pack beside the program, then a restart.
  void applySettingsPack();
  void expertClicked();
  QString titleOf(int position) const;
  // The widget of the page panel that holds `page` (its scroll area).
  QWidget *pageFrame(OptionsPage *page) const;

  CXMLPrefs *prefs_;
  const std::vector<PageEntry> &table_;
  QTreeWidget *tvCategory_ = nullptr;
  QLabel *imPage_ = nullptr;
  QLabel *lbPage_ = nullptr;
  QStackedWidget *pnModuleForm_ = nullptr;
  QWidget *placeholder_ = nullptr;
  QLabel *placeholderText_ = nullptr;
  QPushButton *btnDefaults_ = nullptr;
  QPushButton *btnRunSE_ = nullptr;
  QPushButton *btnProMode_ = nullptr;
  QPushButton *btOK_ = nullptr;
  QPushButton *btCancel_ = nullptr;

  std::array<OptionsPage *, kPageCount> pages_{};
  std::vector<int> categoryMap_;
  int activePage_ = 0;
  bool building_ = true;
  bool expert_ = false;
  bool needReloadMedia_ = false;
  bool languageChanged_ = false;
  bool showExpertMode_ = false;
  bool showDeltaScroll_ = false;
};

}  // namespace qx::options
