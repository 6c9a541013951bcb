#pragma once
// DvdPage ("CPDvd"): page 5 of the options dialog. Where the disc-folder command starts
// browsing, the preferred disc menu, audio and subtitle languages (the renderer library's
// language names), what the player does when a disc opens, and the folders searched for
// subtitle files (the list dialog, which writes the list when it closes; the renderer reads
// the list at every open, so the next file already uses it).
//
// A stored language the renderer does not offer (or any, when it offers none) is kept as a row
// of its own, never replaced. The page asks neither for a restart nor for a media reload.
#include "options/OptionsPage.h"

#include <functional>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace qx::options {

class OptionsForm;

class DvdPage : public OptionsPage {
  Q_OBJECT
 public:
  using LanguageList = std::function<QStringList()>;
  DvdPage(CXMLPrefs *prefs, OptionsForm *dialog, LanguageList languages = {});

  void LoadSettings() override;
  void TranslateTexts() override;
  bool ApplyChanges(QString *error) override;
  QStringList WrittenKeys() const override;

  void OpenSubtitleFolders();
  QComboBox *LanguageBox(int i) const { return langs_[i]; }

 private:
  void pathRules();

  LanguageList languages_;
  QRadioButton *rbLastUsed_ = nullptr, *rbUserDefined_ = nullptr;
  QLineEdit *edtPath_ = nullptr;
  QComboBox *langs_[3] = {};
  QButtonGroup *rgEventsDvd_ = nullptr;
};

}  // namespace qx::options
