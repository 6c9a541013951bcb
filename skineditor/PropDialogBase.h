#pragma once
// Base of the editor's element property dialogs (containers, buttons, panels, seek bar,
// slider, texts). A dialog is created once by the main window, shown modally with its mode in
// Tag (0 add under the selected tree node, 1 edit the selected node's element), and on OK
// runs its checks in a fixed order (the first failure shows a balloon at its control and
// changes nothing), marks the skin modified, takes the first free slot of its table (or
// reports the full table and stays open), writes the record and lets the main window add,
// relabel or move the element's tree node. The preview follows the tables by itself.
// Shared pickers: picture then area (with the area's pixels), parent, command link and
// signed 16-bit number fields. GUI thread only.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "skineditor/PreviewControls.h"
#include "skineditor/SkinModel.h"

class QLabel;
class QPushButton;
class QGridLayout;

namespace qx::skineditor {

class TLng;
class TOptiFont;

// What a property dialog asks of the main window.
class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // The element of the selected tree node (null for a root or no node).
  virtual SlotRef selectedSlot() const = 0;
  // 1-4 when the selected node is a root, else 0.
  virtual int selectedRoot() const = 0;
  // Gives `slot` its tree node: a new node (mode 0) or the existing one relabelled; the node
  // sits under the node of the element's parent (a container under its window's root) and
  // that node is expanded.
  virtual void placeNode(SlotRef slot) = 0;
  // The preview's bitmap font of a FONT id; null when none.
  virtual const TOptiFont *findFont(const QString &id) const = 0;
  // Edits area `area` of picture `image` in place (the area dialog in its mode 2). False when
  // nothing was opened.
  virtual bool editArea(int image, int area) = 0;
  // The main window's side of the preview controls (clock, colours, double-click).
  virtual PreviewHost &previewHost() = 0;
};

// A text field for a signed 16-bit number.
bool parseInt16(const QString &text, int16_t *out);

class PropDialogBase : public QDialog {
  Q_OBJECT
 public:
  PropDialogBase(SkinModel &model, const TLng &lng, DialogHost &host, QWidget *parent);

  int Tag = 0;  // 0 add, 1 edit

  // Texts from the language table; called at start and after every language change.
  virtual void UpdateLang() = 0;
  // Fills the controls for the current mode.
  virtual void FormShow() = 0;
  // Runs the checks and applies; false when a check failed, the table is full or the mode
  // is unknown (the dialog then stays open).
  bool btOkClick();

  // The last balloon shown (title, text, control); tests read it.
  QString hintTitle, hintText;
  QPointer<QWidget> hintControl;

  QPushButton *btOk = nullptr, *btCancel = nullptr;

 protected:
  // One check on OK, in the dialog's order.
  struct Check {
    enum Rule { Filled, Number, NumberNot0, Custom };
    QWidget *control;
    const char *key;
    Rule rule = Filled;
    std::function<bool()> passes = {};
    const char *title = "BH.NoParam";
  };
  virtual Kind kind() const = 0;
  virtual std::vector<Check> checks() = 0;
  // Writes the controls into the record of `slot` (Used and Kind already set on adding).
  virtual void writeRecord(SlotRef slot) = 0;
  // The button dialog stays open after adding; the others close.
  virtual bool closesAfterAdd() const { return true; }
  // Called after the record was written and its node placed (warnings and the like).
  virtual void afterApply(SlotRef) {}  // most dialogs have nothing to add after writing
  // The control that has the focus when the dialog shows.
  virtual QWidget *firstField() const { return nullptr; }  // none: Qt focuses the first control

  // Shows a balloon at `control` and gives it the focus.
  void balloon(QWidget *control, const QString &title, const QString &text);
  bool runChecks(const std::vector<Check> &list);

  // ---- shared pickers ----
  struct AreaPicker {
    QComboBox *file = nullptr, *area = nullptr;
    QLabel *box = nullptr, *size = nullptr;
    QPushButton *change = nullptr;
    QImage picture;  // the chosen area's pixels
    int imageSlot = -1, areaSlot = -1;
    std::function<void()> changed;  // after a new area (or none) is shown
  };
  // Makes the two lists (and, where named, the picture box, size label and change button).
  void makePicker(AreaPicker &p, const QString &file, const QString &area, const QString &box,
                  const QString &size = QString(), const QString &change = QString());
  // Fills the picture list selecting `imageId` and, when it is found, the area list selecting
  // `areaId`; shows the area.
  void fillPicker(AreaPicker &p, const QString &imageId = QString(), const QString &areaId = QString());
  void clearPicker(AreaPicker &p);
  void pickerFileChanged(AreaPicker &p);
  // Cuts the chosen area into p.picture; false when no such area.
  bool pickerAreaChanged(AreaPicker &p);
  void pickerChangeArea(AreaPicker &p);

  // Parent list: containers, then (unless containersOnly) panels, with `select` chosen.
  void fillParents(QComboBox *cb, SlotRef select, bool containersOnly);
  // The element the parent list names; null when it names nothing (or a panel where only
  // containers are offered).
  SlotRef chosenParent(QComboBox *cb, bool containersOnly) const;
  // The 66 commands' texts, list index = command table index.
  void fillLinks(QComboBox *cb);

  QLineEdit *numField(const QString &name);
  static int16_t num(const QLineEdit *e);
  static void setNum(QLineEdit *e, int v);
  // Sets a caption and the OK button's text by mode from the keys "<prefix>.0"/"<prefix>.1".
  void showModeTexts(const char *prefix);
  // The full-table message; the dialog stays open.
  void reportFull();

  QLabel *label(const QString &name);
  // Tab moves through `order` in that order.
  static void tabOrder(std::initializer_list<QWidget *> order);
  // A preview control's host inside a dialog: clock, colours and double-click come from the
  // main window; presses and drags select or move nothing.
  PreviewHost *dialogPreviewHost();
  // Places `c` in `panel` from the seek bar's rules: a negative left counts from the right,
  // a negative width leaves that many pixels at the right; centred vertically, and
  // horizontally too when `centre`.
  static void layoutPreview(QWidget *c, const QWidget *panel, int left, int width, int height, bool centre);
  QString L(const char *key) const;

  void showEvent(QShowEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;

  SkinModel &m_model;
  const TLng &m_lng;
  DialogHost &m_host;

 private:
  std::unique_ptr<PreviewHost> m_previewHost;
};

}  // namespace qx::skineditor
