/*
 * Turns a page's table of control rows into widgets and moves values between them and the settings
 * store. The binder keeps definitions, controls and labels in three parallel lists, so one index
 * names a row in loading, comparing, storing and translating. Values are compared as text: the
 * control's value is normalised first, and only a row whose text differs from the stored one is
 * written and adds its flags. The page base runs these steps as its default virtual methods and
 * turns the collected flags into restart and reload requests.
 */
#include "options/OptionsPage.h"

#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <limits>

namespace S = qx::settings;

namespace qx::options {

namespace {

QString tr(const char *key) { return key ? ::Translate(key) : QString(); }

}  // namespace

// Makes the bare control and registers it; the two Add overloads only place it in a layout. *label
// stays null for a check box, which shows its own caption, and for a row without a caption key.
// That null is stored too, so the lists stay in step.
QWidget *PageBinder::make(const ControlDef &def, QLabel **label) {
  QWidget *w = nullptr;
  *label = nullptr;
  switch (def.kind) {
    case Kind::Check:
      w = new QCheckBox;
      break;
    case Kind::Choice: {
      auto *box = new QComboBox;
      // The items start empty and get their texts in Translate, but their number must be right
      // from here on, because Load checks the index against it.
      for (int i = 0; i < def.items.size(); ++i) box->addItem(QString());
      w = box;
      break;
    }
    case Kind::Number: {
      auto *spin = new QSpinBox;
      int lo = 0, hi = 0;
      clampRange(def, &lo, &hi);
      spin->setRange(lo, hi);
      w = spin;
      break;
    }
    case Kind::Text:
      w = new QLineEdit;
      break;
    case Kind::Whole: {
      auto *edit = new QLineEdit;
      // Taken before the row is appended, so it is the row's final position. The lambda also keeps
      // a pointer to this binder, which must therefore stay in place while the field can emit.
      const int index = int(defs_.size());
      QObject::connect(edit, &QLineEdit::editingFinished, edit, [this, edit, index] { edit->setText(ControlValue(index)); });
      w = edit;
      break;
    }
  }
  w->setObjectName(QString::fromLatin1(def.name));
  if (def.kind != Kind::Check && def.captionKey) {
    *label = new QLabel;
    (*label)->setObjectName(QString::fromLatin1(def.name) + QStringLiteral("Label"));
    (*label)->setBuddy(w);
  }
  defs_.append(def);
  controls_.append(w);
  labels_.append(*label);
  return w;
}

QWidget *PageBinder::Add(const ControlDef &def, QBoxLayout *layout) {
  QLabel *label = nullptr;
  QWidget *w = make(def, &label);
  if (label) {
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(w, 1);
    layout->addLayout(row);
  } else {
    layout->addWidget(w);
  }
  return w;
}

QWidget *PageBinder::Add(const ControlDef &def, QFormLayout *layout) {
  QLabel *label = nullptr;
  QWidget *w = make(def, &label);
  if (label) layout->addRow(label, w);
  else layout->addRow(w);
  return w;
}

// The row's own limits win when lo <= hi; the defaults 1 and 0 fail that test and select the
// schema's range. Without either, the whole int range applies.
void PageBinder::clampRange(const ControlDef &def, int *lo, int *hi) const {
  if (def.lo <= def.hi) {
    *lo = def.lo;
    *hi = def.hi;
    return;
  }
  constexpr qint64 kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  if (def.row && def.row->hasRange) {
    *lo = int(std::clamp<qint64>(def.row->lo, kMin, kMax));
    *hi = def.row->hi == S::kNoUpperBound ? int(kMax) : int(std::clamp<qint64>(def.row->hi, kMin, kMax));
  } else {
    *lo = int(kMin);
    *hi = int(kMax);
  }
}

// Gives the stored setting in the same text form as ControlValue, so that the two can be compared
// as strings. The row must have a setting; callers test def.row first.
QString PageBinder::storedValue(const CXMLPrefs *prefs, int index) const {
  const ControlDef &def = defs_[index];
  switch (def.kind) {
    case Kind::Check:
      return S::ReadBool(prefs, *def.row) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Choice:
    case Kind::Number:
    case Kind::Whole:
      return QString::number(S::ReadInt(prefs, *def.row));
    case Kind::Text:
      return S::ReadText(prefs, *def.row);
  }
  return QString();
}

QString PageBinder::ControlValue(int index) const {
  const ControlDef &def = defs_[index];
  QWidget *w = controls_[index];
  if (!w) return QString();
  switch (def.kind) {
    case Kind::Check:
      return static_cast<QCheckBox *>(w)->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Choice: {
      const int i = static_cast<QComboBox *>(w)->currentIndex();
      if (i < 0) return QString();  // no choice: nothing to store
      // With values {0, 5, 10} the second item stores 5; without a values list it stores its
      // index, 1.
      return QString::number(i < def.values.size() ? def.values[i] : i);
    }
    case Kind::Number: {
      auto *spin = static_cast<QSpinBox *>(w);
      // Text typed but not yet taken (the field still has the focus) counts; what cannot be
      // read as a number keeps the last value. Either way the result is clamped.
      bool ok = false;
      const qint64 typed = spin->cleanText().trimmed().toLongLong(&ok);
      int lo = 0, hi = 0;
      clampRange(def, &lo, &hi);
      const qint64 v = ok ? typed : spin->value();
      return QString::number(std::clamp<qint64>(v, lo, hi));
    }
    case Kind::Text:
      return static_cast<QLineEdit *>(w)->text();
    case Kind::Whole: {
      bool ok = false;
      qint64 v = static_cast<QLineEdit *>(w)->text().trimmed().toLongLong(&ok);
      if (!ok) v = 0;
      // Zero passes the floor untouched. With floor 5, "3" and "-2" become 5, "0" stays 0, and
      // text such as "abc" has already become 0; the range is applied afterwards.
      if (v != 0 && v < def.floor) v = def.floor;
      int lo = 0, hi = 0;
      clampRange(def, &lo, &hi);
      return QString::number(std::clamp<qint64>(v, lo, hi));
    }
  }
  return QString();
}

void PageBinder::Load(const CXMLPrefs *prefs) {
  for (int i = 0; i < defs_.size(); ++i) {
    const ControlDef &def = defs_[i];
    QWidget *w = controls_[i];
    if (!w || !def.row) continue;
    switch (def.kind) {
      case Kind::Check:
        static_cast<QCheckBox *>(w)->setChecked(S::ReadBool(prefs, *def.row));
        break;
      case Kind::Choice: {
        const int v = S::ReadInt(prefs, *def.row);
        // An empty values list means the stored number is the index. Otherwise it is looked up:
        // with values {0, 5, 10} a stored 5 gives index 1, and a stored 7 gives -1, which shows no
        // choice.
        int index = def.values.isEmpty() ? v : int(def.values.indexOf(v));
        auto *box = static_cast<QComboBox *>(w);
        if (index < 0 || index >= box->count()) index = -1;
        box->setCurrentIndex(index);
        break;
      }
      case Kind::Number: {
        auto *spin = static_cast<QSpinBox *>(w);
        spin->setValue(S::ReadInt(prefs, *def.row));  // QSpinBox clamps to its range
        break;
      }
      case Kind::Text:
        static_cast<QLineEdit *>(w)->setText(S::ReadText(prefs, *def.row));
        break;
      case Kind::Whole:
        static_cast<QLineEdit *>(w)->setText(S::ReadText(prefs, *def.row).trimmed());
        break;
    }
  }
}

bool PageBinder::Differs(const CXMLPrefs *prefs) const {
  for (int i = 0; i < defs_.size(); ++i) {
    const QString v = ControlValue(i);
    if (defs_[i].row && !(defs_[i].kind == Kind::Choice && v.isEmpty()) && v != storedValue(prefs, i))
      return true;
  }
  return false;
}

unsigned PageBinder::Store(CXMLPrefs *prefs) const {
  unsigned flags = NoFlag;
  for (int i = 0; i < defs_.size(); ++i) {
    const ControlDef &def = defs_[i];
    if (!def.row || !controls_[i]) continue;
    const QString v = ControlValue(i);
    // An empty text means no item is chosen, and the stored value is kept. For a Text row an empty
    // string is a real value and is written.
    if (def.kind == Kind::Choice && v.isEmpty()) continue;
    if (v == storedValue(prefs, i)) continue;
    switch (def.kind) {
      case Kind::Check:
        S::WriteBool(prefs, *def.row, v == QLatin1String("1"));
        break;
      case Kind::Choice:
      case Kind::Number:
      case Kind::Whole:
        S::WriteInt64(prefs, *def.row, v.toLongLong());
        break;
      case Kind::Text:
        S::WriteText(prefs, *def.row, v);
        break;
    }
    flags |= def.flags;
  }
  return flags;
}

void PageBinder::Translate() {
  for (int i = 0; i < defs_.size(); ++i) {
    const ControlDef &def = defs_[i];
    QWidget *w = controls_[i];
    if (!w) continue;
    if (def.kind == Kind::Check && def.captionKey)
      static_cast<QCheckBox *>(w)->setText(tr(def.captionKey));
    if (labels_[i]) labels_[i]->setText(tr(def.captionKey));
    if (def.hintKey) w->setToolTip(tr(def.hintKey));
    if (def.kind == Kind::Choice) {
      auto *box = static_cast<QComboBox *>(w);
      for (int k = 0; k < def.items.size() && k < box->count(); ++k)
        box->setItemText(k, ::Translate(def.items[k]));
    }
  }
}

QStringList PageBinder::Keys() const {
  QStringList keys;
  for (const ControlDef &def : defs_)
    if (def.row) keys << S::KeyOf(*def.row);
  return keys;
}

QWidget *PageBinder::Control(const QString &name) const {
  for (const auto &w : controls_)
    if (w && w->objectName() == name) return w;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------

OptionsPage::OptionsPage(CXMLPrefs *prefs, const QString &name, QWidget *parent)
    : QWidget(parent), prefs_(prefs) {
  setObjectName(name);
}

// Runs virtual steps, so it must be called after the derived constructor has finished: during
// construction the derived overrides would not be reached, and order_ might not be set yet.
void OptionsPage::Setup() {
  if (order_ == SetupOrder::LoadFirst) {
    LoadSettings();
    LoadExpertMode();
    TranslateTexts();
  } else {
    TranslateTexts();
    LoadSettings();
    LoadExpertMode();
  }
}

void OptionsPage::LoadSettings() { binder_.Load(prefs_); }

void OptionsPage::TranslateTexts() { binder_.Translate(); }

// Checks the store before writing anything, so a refusal leaves the settings untouched. The two
// requests are only raised here, not cleared, so they survive a second call that finds nothing
// changed.
bool OptionsPage::ApplyChanges(QString *error) {
  if (prefs_ && !prefs_->IsUsable()) {
    if (error) *error = QStringLiteral("the settings store is not usable");
    return false;
  }
  const unsigned flags = binder_.Store(prefs_);
  if (flags & Restart) NeedRestart = true;
  if (flags & Reload) NeedReloadMedia = true;
  return true;
}

void OptionsPage::LoadExpertMode() { Expert = S::FrontEnd_Expert.get(prefs_); }

}  // namespace qx::options
