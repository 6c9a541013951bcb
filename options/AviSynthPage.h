#pragma once
// AviSynthPage ("CPAviSynth"): page 14 of the options dialog (expert mode). Whether files open
// through a script made from a template, and which template ("*.avs" in "Plugins/AviSynth"
// beside the program, any letter case, sorted). The page keeps its settings; this player does
// not play such scripts (the README says so), and the page says it too.
//
// The stored template is selected by its exact name; a stored name that is not listed is kept
// (not replaced by the first template). The template's text is shown, read only.
#include "options/OptionsPage.h"

class QListWidget;
class QPlainTextEdit;

namespace qx::options {

class OptionsForm;

class AviSynthPage : public OptionsPage {
  Q_OBJECT
 public:
  AviSynthPage(CXMLPrefs *prefs, OptionsForm *dialog);

  void LoadSettings() override;
  void TranslateTexts() override;
  bool ApplyChanges(QString *error) override;
  QStringList WrittenKeys() const override;

  static QString TemplateFolder();
  QListWidget *Templates() const { return lbScript_; }
  QPlainTextEdit *Text() const { return mmScript_; }

 private:
  void showTemplate();

  QListWidget *lbScript_ = nullptr;
  QPlainTextEdit *mmScript_ = nullptr;
};

}  // namespace qx::options
