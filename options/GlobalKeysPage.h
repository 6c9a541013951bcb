#pragma once
// GlobalKeysPage ("CPGlobalKeys"): page 12 of the options dialog. The system-wide hot keys of
// the thirteen commands that can have one, in a grid whose key column captures the chord of
// the key pressed on it, the switch that registers them at start and the multimedia-keys
// switch. The hot keys are grabbed once at start, so a changed chord or a changed main switch
// asks for a restart. While the page is shown the running hot keys do nothing.
//
// The chords live in the rows "Keys" (Name = command identifier, Key = chord) of the element
// "GlobalKeys" below the settings' root; a command without its row gets one when it is given a
// chord. GUI thread only.
#include "options/OptionsPage.h"

class QLabel;
class QTableWidget;

namespace qx::options {

class OptionsForm;

class GlobalKeysPage : public OptionsPage {
  Q_OBJECT
 public:
  GlobalKeysPage(CXMLPrefs *prefs, OptionsForm *dialog);
  ~GlobalKeysPage() override;

  void LoadSettings() override;
  void TranslateTexts() override;
  bool ApplyChanges(QString *error) override;

  // The grid's key capture (virtual key, ssShift | ssAlt | ssCtrl); keys are always consumed.
  void KeyDown(int virtualKey, int shift);
  QTableWidget *Grid() const { return grid_; }
  // The commands of the rows, in row order (row 1 is the first).
  static const QVector<int> &Commands();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

 private:
  // Marks the chords the running player could not grab because another program holds them.
  void markHeld();

  QTableWidget *grid_ = nullptr;
  QLabel *heldNote_ = nullptr;
};

}  // namespace qx::options
