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

QWidget *PageBinder::make(const ControlSpec &spec, QLabel **label) {
  QWidget *w = nullptr;
  *label = nullptr;
  switch (spec.kind) {
    case Kind::Check:
      w = new QCheckBox;
      break;
    case Kind::Choice: {
      auto *box = new QComboBox;
      for (int i = 0; i < spec.items.size(); ++i) box->addItem(QString());
      w = box;
      break;
    }
    case Kind::Number: {
      auto *spin = new QSpinBox;
      int lo = 0, hi = 0;
      clampRange(spec, &lo, &hi);
      spin->setRange(lo, hi);
      w = spin;
      break;
    }
    case Kind::Text:
      w = new QLineEdit;
      break;
    case Kind::Whole: {
      auto *edit = new QLineEdit;
      const int index = int(specs_.size());
      QObject::connect(edit, &QLineEdit::editingFinished, edit, [this, edit, index] { edit->setText(ControlValue(index)); });
      w = edit;
      break;
    }
  }
  w->setObjectName(QString::fromLatin1(spec.name));
  if (spec.kind != Kind::Check && spec.captionKey) {
    *label = new QLabel;
    (*label)->setObjectName(QString::fromLatin1(spec.name) + QStringLiteral("Label"));
    (*label)->setBuddy(w);
  }
  specs_.append(spec);
  controls_.append(w);
  labels_.append(*label);
  return w;
}

QWidget *PageBinder::Add(const ControlSpec &spec, QBoxLayout *layout) {
  QLabel *label = nullptr;
  QWidget *w = make(spec, &label);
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

QWidget *PageBinder::Add(const ControlSpec &spec, QFormLayout *layout) {
  QLabel *label = nullptr;
  QWidget *w = make(spec, &label);
  if (label) layout->addRow(label, w);
  else layout->addRow(w);
  return w;
}

void PageBinder::clampRange(const ControlSpec &spec, int *lo, int *hi) const {
  if (spec.lo <= spec.hi) {
    *lo = spec.lo;
    *hi = spec.hi;
    return;
  }
  constexpr qint64 kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  if (spec.row && spec.row->hasRange) {
    *lo = int(std::clamp<qint64>(spec.row->lo, kMin, kMax));
    *hi = spec.row->hi == S::kNoUpperBound ? int(kMax) : int(std::clamp<qint64>(spec.row->hi, kMin, kMax));
  } else {
    *lo = int(kMin);
    *hi = int(kMax);
  }
}

QString PageBinder::storedValue(const CXMLPrefs *prefs, int index) const {
  const ControlSpec &spec = specs_[index];
  switch (spec.kind) {
    case Kind::Check:
      return S::ReadBool(prefs, *spec.row) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Choice:
    case Kind::Number:
    case Kind::Whole:
      return QString::number(S::ReadInt(prefs, *spec.row));
    case Kind::Text:
      return S::ReadText(prefs, *spec.row);
  }
  return QString();
}

QString PageBinder::ControlValue(int index) const {
  const ControlSpec &spec = specs_[index];
  QWidget *w = controls_[index];
  if (!w) return QString();
  switch (spec.kind) {
    case Kind::Check:
      return static_cast<QCheckBox *>(w)->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Choice: {
      const int i = static_cast<QComboBox *>(w)->currentIndex();
      if (i < 0) return QString();  // no choice: nothing to store
      return QString::number(i < spec.values.size() ? spec.values[i] : i);
    }
    case Kind::Number: {
      auto *spin = static_cast<QSpinBox *>(w);
      // Text typed but not yet taken (the field still has the focus) counts; what cannot be
      // read as a number keeps the last value. Either way the result is clamped.
      bool ok = false;
      const qint64 typed = spin->cleanText().trimmed().toLongLong(&ok);
      int lo = 0, hi = 0;
      clampRange(spec, &lo, &hi);
      const qint64 v = ok ? typed : spin->value();
      return QString::number(std::clamp<qint64>(v, lo, hi));
    }
    case Kind::Text:
      return static_cast<QLineEdit *>(w)->text();
    case Kind::Whole: {
      bool ok = false;
      qint64 v = static_cast<QLineEdit *>(w)->text().trimmed().toLongLong(&ok);
      if (!ok) v = 0;
      if (v != 0 && v < spec.floor) v = spec.floor;
      int lo = 0, hi = 0;
      clampRange(spec, &lo, &hi);
      return QString::number(std::clamp<qint64>(v, lo, hi));
    }
  }
  return QString();
}

void PageBinder::Load(const CXMLPrefs *prefs) {
  for (int i = 0; i < specs_.size(); ++i) {
    const ControlSpec &spec = specs_[i];
    QWidget *w = controls_[i];
    if (!w || !spec.row) continue;
    switch (spec.kind) {
      case Kind::Check:
        static_cast<QCheckBox *>(w)->setChecked(S::ReadBool(prefs, *spec.row));
        break;
      case Kind::Choice: {
        const int v = S::ReadInt(prefs, *spec.row);
        int index = spec.values.isEmpty() ? v : int(spec.values.indexOf(v));
        auto *box = static_cast<QComboBox *>(w);
        if (index < 0 || index >= box->count()) index = -1;
        box->setCurrentIndex(index);
        break;
      }
      case Kind::Number: {
        auto *spin = static_cast<QSpinBox *>(w);
        spin->setValue(S::ReadInt(prefs, *spec.row));  // QSpinBox clamps to its range
        break;
      }
      case Kind::Text:
        static_cast<QLineEdit *>(w)->setText(S::ReadText(prefs, *spec.row));
        break;
      case Kind::Whole:
        static_cast<QLineEdit *>(w)->setText(S::ReadText(prefs, *spec.row).trimmed());
        break;
    }
  }
}

bool PageBinder::Differs(const CXMLPrefs *prefs) const {
  for (int i = 0; i < specs_.size(); ++i) {
    const QString v = ControlValue(i);
    if (specs_[i].row && !(specs_[i].kind == Kind::Choice && v.isEmpty()) && v != storedValue(prefs, i))
      return true;
  }
  return false;
}

unsigned PageBinder::Store(CXMLPrefs *prefs) const {
  unsigned flags = NoFlag;
  for (int i = 0; i < specs_.size(); ++i) {
    const ControlSpec &spec = specs_[i];
    if (!spec.row || !controls_[i]) continue;
    const QString v = ControlValue(i);
    if (spec.kind == Kind::Choice && v.isEmpty()) continue;
    if (v == storedValue(prefs, i)) continue;
    switch (spec.kind) {
      case Kind::Check:
        S::WriteBool(prefs, *spec.row, v == QLatin1String("1"));
        break;
      case Kind::Choice:
      case Kind::Number:
      case Kind::Whole:
        S::WriteInt64(prefs, *spec.row, v.toLongLong());
        break;
      case Kind::Text:
        S::WriteText(prefs, *spec.row, v);
        break;
    }
    flags |= spec.flags;
  }
  return flags;
}

void PageBinder::Translate() {
  for (int i = 0; i < specs_.size(); ++i) {
    const ControlSpec &spec = specs_[i];
    QWidget *w = controls_[i];
    if (!w) continue;
    if (spec.kind == Kind::Check && spec.captionKey)
      static_cast<QCheckBox *>(w)->setText(tr(spec.captionKey));
    if (labels_[i]) labels_[i]->setText(tr(spec.captionKey));
    if (spec.hintKey) w->setToolTip(tr(spec.hintKey));
    if (spec.kind == Kind::Choice) {
      auto *box = static_cast<QComboBox *>(w);
      for (int k = 0; k < spec.items.size() && k < box->count(); ++k)
        box->setItemText(k, ::Translate(spec.items[k]));
    }
  }
}

QStringList PageBinder::Keys() const {
  QStringList keys;
  for (const ControlSpec &spec : specs_)
    if (spec.row) keys << S::KeyOf(*spec.row);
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
