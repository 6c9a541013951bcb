#pragma once
// KeyboardPage ("CPKeyboard"): page 10 of the options dialog. The main tab shows the command
// table in a grid (one bold category row per category, then a row per command with its key
// chord and remote-control button); a key pressed on a key cell, or a remote button received
// while the grid has the focus, is captured into the current row, moving it away from another
// row after asking. The expert tab holds the number-key modes and their step sizes.
//
// The grid is a copy: the command table changes only on OK (and at once through "defaults" and
// "clear all", which the page's destruction undoes by reloading the stored bindings). While the
// page exists it owns the command table's remote-button capture hook.
//
// Chords of modifiers alone ("Ctrl+") are shown while the modifier is held and never stored.
#include "options/OptionsPage.h"

#include <memory>

class QLineEdit;
class QMenu;
class QTableWidget;
class QTabWidget;
class TCommandCenter;

namespace qx::options {

class OptionsForm;

class KeyboardPage : public OptionsPage {
  Q_OBJECT
 public:
  // Works on the running player's command table, or (no core) on a table of its own over `prefs`.
  KeyboardPage(CXMLPrefs *prefs, OptionsForm *dialog);
  ~KeyboardPage() override;

  void LoadSettings() override;
  void TranslateTexts() override;
  bool ApplyChanges(QString *error) override;
  void LoadExpertMode() override;
  void CaptureEscape() override;
  void CaptureKey(int &virtualKey, Qt::KeyboardModifiers modifiers) override;
  QStringList WrittenKeys() const override;

  // The grid's key capture: a virtual key with its shift state (ssShift | ssAlt | ssCtrl).
  // True when the key was consumed.
  bool KeyDown(int virtualKey, int shift);
  // The remote-button capture hook; true (consumed) while the grid has the focus.
  bool RemoteButtonCaptured(const QString &button);
  void ClearSelected();
  void ClearRemoteColumn();
  void ClearAll();
  void LoadDefaultKeys();

  // The grid row of a command (-1 when none) and its command (-1 for the heading and categories).
  int RowOf(int commandId) const;
  int CommandAt(int row) const;
  QTableWidget *Grid() const { return grid_; }
  TCommandCenter *Center() const { return center_; }

  // The step clamps of a mode (1..11) and the number a step field's text stands for.
  static int ClampStep(int mode, const QString &text);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void fillGrid();
  void storeGrid();
  void enableExpertControls(bool on);
  bool isCommandRow(int row) const;
  void putCaptured(int column, const QString &name);

  std::unique_ptr<TCommandCenter> ownCenter_;
  TCommandCenter *center_ = nullptr;
  QTabWidget *tabs_ = nullptr;
  QTableWidget *grid_ = nullptr;
  QMenu *pmClear_ = nullptr;
  QMenu *pmGrid_ = nullptr;
  QLineEdit *edtKey_ = nullptr;
  QVector<QLineEdit *> scaledSteps_;  // brightness, contrast, saturation (stored times 2 or 3)
  bool tableTouched_ = false;          // defaults or clear-all changed the live table
  int modifierRow_ = -1;               // a row showing a modifiers-only chord, and its chord before
  QString modifierPrev_;
};

}  // namespace qx::options
