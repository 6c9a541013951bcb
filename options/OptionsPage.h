#pragma once
// OptionsPage: the base of every page of the options dialog, and the declarative page kit.
//
// A page declares its plain controls once, in a table of ControlDef rows: the settings key
// (a schema row), the kind of control, the language keys of its caption, hint and items, the
// clamps of a number and whether a change asks for a restart or a media reload. The page's
// PageBinder makes one control per row (objectName = the row's name, so tests and the page's
// own code find it), and then does for every row alike:
//   load      read the setting into the control (a list index outside the items shows no
//             choice; a number outside its clamps shows the clamped value);
//   store     write the control back, clamped; only values that differ from the stored ones
//             are written, so OK without a change writes nothing; a changed row with the
//             Restart or Reload flag raises the page's NeedRestart / NeedReloadMedia;
//   translate set captions, hints and item texts from the language table (again after a
//             language change, keeping the chosen item);
//   keys      the keys the page may write (the generic tests check them against the defaults).
//
// A page class derives from OptionsPage, fills its table in its constructor through
// Binder().Add(...) into layouts of its own, and overrides the virtual steps only where it has
// real logic beyond the table (the skin list of the Interface page, for example); the base
// steps run the binder. The dialog calls Setup() once after making the page:
//   TranslateTexts, LoadSettings, LoadExpertMode (the System page: LoadSettings, LoadExpertMode,
//   TranslateTexts; pages say so by SetupOrder).
// LoadSettings may run again at any time (language change, expert switch) and shows the stored
// values again. ApplyChanges returns false with a reason when the page could not store; the
// dialog reports it and still stores the other pages.
//
// GUI thread only.
#include "core/Setting.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class CXMLPrefs;
class QBoxLayout;
class QFormLayout;
class QLabel;

namespace qx::options {

enum class Kind {
  Check,   // QCheckBox; boolean setting
  Choice,  // QComboBox of the items; the stored value is the item index (or a value of `values`)
  Number,  // QSpinBox; integer setting, clamped to lo..hi (or the schema's range when lo > hi)
  Text,    // QLineEdit; text setting
  Whole,   // QLineEdit holding a whole number: text that is no number is 0, a number other than 0
           // below `floor` becomes `floor`, then lo..hi as for Number; the field shows the
           // normalised number when it loses the focus
};

enum Flag : unsigned {
  NoFlag = 0,
  Restart = 1u << 0,  // a changed value takes effect after a restart
  Reload = 1u << 1,   // a changed value takes effect when the media is opened again
};

struct ControlDef {
  const char *name;                     // objectName of the control
  const qx::settings::Row *row;         // the setting
  Kind kind;
  const char *captionKey = nullptr;     // language key of the caption (check box text or label)
  const char *hintKey = nullptr;        // language key of the tool tip
  QStringList items = {};               // Choice: language keys of the items, in index order
  int lo = 1, hi = 0;                   // Number clamps; lo > hi: the schema's range
  unsigned flags = NoFlag;
  QVector<int> values = {};             // Choice: stored value of each item (empty: the index)
  int floor = 0;                        // Whole: the smallest number other than 0
};

class PageBinder {
 public:
  // Makes the control of `def` and adds it (with its label where it has one) to `layout`.
  QWidget *Add(const ControlDef &def, QBoxLayout *layout);
  QWidget *Add(const ControlDef &def, QFormLayout *layout);

  void Load(const CXMLPrefs *prefs);
  // Writes what changed; returns the OR of the changed rows' flags.
  unsigned Store(CXMLPrefs *prefs) const;
  void Translate();
  // True when a control shows a value other than the stored one.
  bool Differs(const CXMLPrefs *prefs) const;
  QStringList Keys() const;
  QWidget *Control(const QString &name) const;
  const QVector<ControlDef> &Defs() const { return defs_; }

  // The value a row's control would store (clamped), as text; for tests and pages.
  QString ControlValue(int index) const;

 private:
  QWidget *make(const ControlDef &def, QLabel **label);
  QString storedValue(const CXMLPrefs *prefs, int index) const;
  void clampRange(const ControlDef &def, int *lo, int *hi) const;

  QVector<ControlDef> defs_;
  QVector<QPointer<QWidget>> controls_;
  QVector<QPointer<QLabel>> labels_;
};

class OptionsPage : public QWidget {
  Q_OBJECT
 public:
  enum class SetupOrder { TranslateFirst, LoadFirst };

  OptionsPage(CXMLPrefs *prefs, const QString &name, QWidget *parent = nullptr);

  // The three set-up steps in the page's order; the dialog calls it once after making the page.
  void Setup();

  virtual void LoadSettings();
  virtual void TranslateTexts();
  // Stores the page; false with `error` set when it could not.
  virtual bool ApplyChanges(QString *error);
  // Runs once every page was stored: work that needs the complete settings. False with
  // `error` when it failed (reported like a page that could not store).
  virtual bool AfterAllStored(QString * /*error*/) { return true; }  // most pages have nothing more to do
  // Optional steps: only pages with hidden options or a key editor have anything to do here.
  virtual void UpdateHiddenOptions() {}  // pages without hidden options show nothing more
  virtual void CaptureEscape() {}  // only the key editor captures Escape
  virtual void CaptureKey(int & /*virtualKey*/, Qt::KeyboardModifiers) {}  // only the key editor takes keys
  virtual void LoadExpertMode();

  // Every settings key the page may write (table rows and the page's own).
  virtual QStringList WrittenKeys() const { return binder_.Keys(); }

  bool NeedReloadMedia = false;
  bool NeedRestart = false;
  bool Expert = false;

  PageBinder &Binder() { return binder_; }
  CXMLPrefs *Prefs() const { return prefs_; }

 protected:
  SetupOrder order_ = SetupOrder::TranslateFirst;

 private:
  CXMLPrefs *prefs_;
  PageBinder binder_;
};

}  // namespace qx::options
