#pragma once
// InterfacePage ("CPInterface"): page 0 of the options dialog. Three tabs: the skin list (the
// built-in skin and every skin package or skin folder beside the program), the interface
// options (a table of the page kit) and the language list (Langs/*.txt beside the program).
// Storing writes the chosen skin and reloads it when it changed, writes the chosen language
// (asking for a restart and for the dialog to reload the language), then the table. The open
// tab is kept in "Config.ActiveTabInterface" when the page is freed.
#include "options/OptionsPage.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QLabel;

namespace qx::options {

class OptionsForm;
class SkinListView;

class InterfacePage : public OptionsPage {
  Q_OBJECT
 public:
  // The built-in skin's name in the skin list and in "FrontEnd.Skin".
  static constexpr char kBuiltinSkin[] = "<DX-47>";

  InterfacePage(CXMLPrefs *prefs, OptionsForm *dialog);
  ~InterfacePage() override;

  void LoadSettings() override;
  void TranslateTexts() override;
  bool ApplyChanges(QString *error) override;
  void UpdateHiddenOptions() override;
  // The two aspect-ratio boxes show only in expert mode.
  void LoadExpertMode() override;
  QStringList WrittenKeys() const override;

 protected:
  // Showing the page shows the dialog's skin-editor or expert button, as a tab change does.
  void showEvent(QShowEvent *event) override;

 public:
  // The skins and languages listed, by name, in list order.
  QStringList SkinNames() const;
  QStringList LanguageNames() const;
  // Opens a skin's web address: only http and https are opened. True when it was opened.
  static bool OpenSkinLink(const QString &address);

 private:
  void fillSkins();
  void fillLangs();
  void applySkin();
  void setLanguage();
  void previewSkin(QListWidgetItem *item);
  void tabChanged();
  void applyEnableRules();

  OptionsForm *dialog_;
  QTabWidget *tabs_ = nullptr;
  SkinListView *skinList_ = nullptr;
  int loadedSkinRow_ = -1;  // the entry the stored name chose when the list was filled
  SkinListView *langList_ = nullptr;
  QPushButton *btnApply_ = nullptr;
  QLabel *lblSkinsLink_ = nullptr;
  QWidget *deltaScroll_ = nullptr;
};

}  // namespace qx::options
