/*
 * Lets the user bind keyboard chords and remote buttons to commands, and choose modes and step
 * sizes for the number keys. The table is a working copy: fillGrid() reads the command centre into
 * it, the event filter and the remote callback write captured names into cells, and ApplyChanges()
 * sends the differing rows back and saves them. Clearing everything and loading the defaults act
 * on the command centre at once instead, so a flag records that it has to be saved, and the
 * destructor reloads the stored bindings to drop what was not applied. While only modifier keys
 * are held, their names stand in the cell and modifierRow_ with modifierPrev_ remember what to put
 * back.
 */
#include "options/KeyboardPage.h"

#include "core/CommandCatalogue.h"
#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "options/OptionsForm.h"
#include "platform/Dialogs.h"
#include "platform/VirtualKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace S = qx::settings;
namespace P = qx::platform;

namespace qx::options {

namespace {

constexpr int kKeyColumn = 1;
constexpr int kRemoteColumn = 2;
constexpr int kVkEscape = 27;
// The identifier is kept in the item's data because the grid mixes command rows with category
// rows, so a row number says nothing about the command.
constexpr int kIdRole = Qt::UserRole + 1;  // command identifier of a row's column 0; -1 categories

// One mode of the number keys with its two step settings: the field names, the unit, the
// factor between the shown and the stored step.
struct StepMode {
  // Also the number in the text key "ExtHotKey.N" and in the object names lblModeN and lblUnitN,
  // so changing it here breaks those lookups.
  int mode;
  const char *field1, *field2;  // names of the two step fields
  const S::Setting<int> *first;
  const S::Setting<int> *second;
  const char *unit;
  // Stored step = shown step * factor. Only modes with another factor than 1 are loaded and stored
  // by this page itself; the page kit handles the rest.
  int factor;
  // Limits of the shown step, before the factor is applied: mode 9 shows 1 to 50 and so stores 3
  // to 150.
  int lo, hi;
};

const StepMode kStepModes[] = {
    {1, "HotKeyVolume1", "HotKeyVolume2", &S::ExtHotKey_HotKeyVolume_delta1, &S::ExtHotKey_HotKeyVolume_delta2, "%", 1, 1, 50},
    {2, "HotKeyJump1", "HotKeyJump2", &S::ExtHotKey_HotKeyJump_delta1, &S::ExtHotKey_HotKeyJump_delta2, "mSec", 1, 100, 300000},
    {3, "HotKeySpeed1", "HotKeySpeed2", &S::ExtHotKey_HotKeySpeed_delta1, &S::ExtHotKey_HotKeySpeed_delta2, "1/10", 1, 1, 10},
    {4, "HotKeyMove1", "HotKeyMove2", &S::ExtHotKey_HotKeyMove_delta1, &S::ExtHotKey_HotKeyMove_delta2, "pix", 1, 1, 50},
    {5, "HotKeySize1", "HotKeySize2", &S::ExtHotKey_HotKeySize_delta1, &S::ExtHotKey_HotKeySize_delta2, "pix", 1, 1, 50},
    {6, "HotKeyZoom1", "HotKeyZoom2", &S::ExtHotKey_HotKeyZoom_delta1, &S::ExtHotKey_HotKeyZoom_delta2, "%", 1, 1, 50},
    {7, "HotKeyB1", "HotKeyB2", &S::ExtHotKey_HotKeyB_delta1, &S::ExtHotKey_HotKeyB_delta2, "%", 2, 1, 50},
    {8, "HotKeyC1", "HotKeyC2", &S::ExtHotKey_HotKeyC_delta1, &S::ExtHotKey_HotKeyC_delta2, "%", 2, 1, 50},
    {9, "HotKeyS1", "HotKeyS2", &S::ExtHotKey_HotKeyS_delta1, &S::ExtHotKey_HotKeyS_delta2, "%", 3, 1, 50},
    {10, "HotKeyADelay1", "HotKeyADelay2", &S::ExtHotKey_HotKeyADelay_delta1, &S::ExtHotKey_HotKeyADelay_delta2, "mSec", 1, 100, 300000},
    {11, "HotKeySDelay1", "HotKeySDelay2", &S::ExtHotKey_HotKeySDelay_delta1, &S::ExtHotKey_HotKeySDelay_delta2, "mSec", 1, 100, 300000},
};

// Null for a mode without steps, such as item 0 of the choosers.
const StepMode *stepMode(int mode) {
  for (const StepMode &m : kStepModes)
    if (m.mode == mode) return &m;
  return nullptr;
}

// The position in the list is the mode number: item 0 has no row in kStepModes, items 1 to 11
// match its modes.
QStringList modeItems() {
  QStringList items;
  for (int i = 0; i < 12; ++i) items << QStringLiteral("ExtHotKey.%1").arg(i);
  return items;
}

// "Ctrl+", "Ctrl+Alt+": the chord of modifier keys pressed without a key.
bool modifiersOnly(const QString &chord) {
  // An empty cell means "no key" and must not count as a half-typed chord, or storeGrid() would
  // put the old key back and clearing a cell would have no effect.
  if (chord.isEmpty()) return false;
  QString rest = chord;
  // Each prefix is taken off once and in this order, so the chord has to name its modifiers as
  // Ctrl, Alt, Shift. "Ctrl+Alt+" leaves nothing and gives true; "Ctrl+A" leaves "A" and gives
  // false.
  for (const char *prefix : {"Ctrl+", "Alt+", "Shift+"})
    if (rest.startsWith(QLatin1String(prefix))) rest.remove(0, int(qstrlen(prefix)));
  return rest.isEmpty();
}

// The shift state of a key event; a modifier key's own press counts (X reports the state
// before the press).
int shiftOf(const QKeyEvent *ke) {
  int shift = P::shiftStateFromQt(ke->modifiers());
  if (ke->key() == Qt::Key_Shift) shift |= P::ssShift;
  if (ke->key() == Qt::Key_Control) shift |= P::ssCtrl;
  if (ke->key() == Qt::Key_Alt) shift |= P::ssAlt;
  return shift;
}

QTableWidgetItem *cell(const QString &text) {
  auto *item = new QTableWidgetItem(text);
  // Without Qt::ItemIsEditable the text changes only through the capture and clear code.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

// Turns typed text into a shown step within the mode's limits. Text that is no number counts as 0
// and so becomes the lower limit: for mode 7, "" gives 1 and "80" gives 50. Parsing in 64 bits
// lets a number too large for int still clamp to the upper limit. A mode without a row in
// kStepModes has no limits, so its number is not clamped.
int KeyboardPage::ClampStep(int mode, const QString &text) {
  const StepMode *m = stepMode(mode);
  bool ok = false;
  qint64 n = text.trimmed().toLongLong(&ok);
  if (!ok) n = 0;
  if (!m) return int(n);
  return int(std::clamp<qint64>(n, m->lo, m->hi));
}

KeyboardPage::KeyboardPage(CXMLPrefs *prefs, OptionsForm *dialog) : OptionsPage(prefs, QStringLiteral("CPKeyboard")) {
  (void)dialog;
  center_ = CoreCommandCenter();
  // With no command centre in the core the page makes its own. ownCenter_ holds the ownership,
  // while center_ is what the other methods use in both cases.
  if (!center_) {
    TCommandCenter::Hooks hooks;
    hooks.prefs = [prefs] { return prefs; };
    hooks.translate = [](const QString &key) { return ::Translate(key); };
    ownCenter_ = std::make_unique<TCommandCenter>(hooks);
    center_ = ownCenter_.get();
  }

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabWidget;
  tabs_->setObjectName(QStringLiteral("pcTabs"));
  outer->addWidget(tabs_);

  auto *tsMain = new QWidget;
  tsMain->setObjectName(QStringLiteral("tsMain"));
  auto *main = new QVBoxLayout(tsMain);
  grid_ = new QTableWidget(0, 3);
  grid_->setObjectName(QStringLiteral("sgCommands"));
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->hide();
  grid_->setColumnWidth(0, 270);
  grid_->setColumnWidth(1, 90);
  grid_->setColumnWidth(2, 65);
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->verticalHeader()->setDefaultSectionSize(std::abs(grid_->fontMetrics().height()) + 5);
  // Mouse moves must arrive without a pressed button, because the event filter gives the table the
  // focus on hovering.
  grid_->setMouseTracking(true);
  // Two filters are needed: key events reach the table itself, mouse events its viewport.
  grid_->installEventFilter(this);
  grid_->viewport()->installEventFilter(this);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  main->addWidget(grid_, 1);

  pmGrid_ = new QMenu(this);
  pmGrid_->setObjectName(QStringLiteral("pmGrid"));
  // The actions start without text; TranslateTexts() finds them by object name and fills it in.
  // The same holds for the buttons and most labels below.
  pmGrid_->addAction(QString(), this, &KeyboardPage::ClearSelected)->setObjectName(QStringLiteral("clearSelected"));
  // The position comes in viewport coordinates, so the viewport has to do the mapping.
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { pmGrid_->popup(grid_->viewport()->mapToGlobal(at)); });

  auto *buttons = new QHBoxLayout;
  auto *sbClear = new QPushButton;
  sbClear->setObjectName(QStringLiteral("sbClear"));
  pmClear_ = new QMenu(this);
  pmClear_->setObjectName(QStringLiteral("pmClear"));
  pmClear_->addAction(QString(), this, &KeyboardPage::ClearSelected)->setObjectName(QStringLiteral("ClearCur"));
  pmClear_->addAction(QString(), this, &KeyboardPage::ClearRemoteColumn)->setObjectName(QStringLiteral("ClearWinLIRC1"));
  pmClear_->addAction(QString(), this, &KeyboardPage::ClearAll)->setObjectName(QStringLiteral("ClearALL2"));
  connect(sbClear, &QPushButton::clicked, this, [this] { pmClear_->popup(QCursor::pos()); });
  auto *sbDefaultKeys = new QPushButton;
  sbDefaultKeys->setObjectName(QStringLiteral("sbDefaultKeys"));
  connect(sbDefaultKeys, &QPushButton::clicked, this, &KeyboardPage::LoadDefaultKeys);
  buttons->addWidget(sbClear);
  buttons->addWidget(sbDefaultKeys);
  buttons->addStretch();
  main->addLayout(buttons);
  Binder().Add({"cbUseNumberBook", S::GlobalKeys_UseNumberBook.row(), Kind::Check, "Keyboard.UseNumberBook"}, main);
  tabs_->addTab(tsMain, QString());

  auto *tsExpert = new QWidget;
  tsExpert->setObjectName(QStringLiteral("tsExpert"));
  auto *expert = new QVBoxLayout(tsExpert);
  QWidget *expertBox = Binder().Add(
      {"cbExpertHotKey", S::ExtHotKey_ExpertHotKey.row(), Kind::Check, "ExtHotKey.Expert", "ExtHotKey.Expert.Hint"}, expert);
  // Ticking the box enables or disables the choosers and steps at once, before anything is
  // applied.
  connect(static_cast<QCheckBox *>(static_cast<QWidget *>(expertBox)), &QCheckBox::toggled, this,
          &KeyboardPage::enableExpertControls);
  edtKey_ = new QLineEdit;
  edtKey_->setObjectName(QStringLiteral("edtKey"));
  edtKey_->setReadOnly(true);
  edtKey_->installEventFilter(this);
  edtKey_->hide();
  expert->addWidget(edtKey_);
  auto *lblReimHot = new QLabel;
  lblReimHot->setObjectName(QStringLiteral("lblReimHot"));
  expert->addWidget(lblReimHot);
  auto *modes = new QGridLayout;
  const QStringList items = modeItems();
  for (int n = 0; n < 10; ++n) {
    // For n = 0 this gives 1, for n = 8 it gives 9 and for n = 9 it gives 10 % 10 = 0, the order
    // of the keys on the keyboard.
    const int digit = (n + 1) % 10;  // choosers 1..9, then 0
    auto *label = new QLabel(QString::number(digit));
    label->setObjectName(QStringLiteral("lblHot%1").arg(digit));
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    static const char *const kChooserNames[10] = {"cbExtHotKey1", "cbExtHotKey2", "cbExtHotKey3", "cbExtHotKey4",
                                                  "cbExtHotKey5", "cbExtHotKey6", "cbExtHotKey7", "cbExtHotKey8",
                                                  "cbExtHotKey9", "cbExtHotKey0"};
    // The setting is indexed by position, not by digit: the chooser for key 0 uses index 10.
    Binder().Add({kChooserNames[n], S::ExtHotKey_User.at(n + 1).row(), Kind::Choice, nullptr, nullptr, items}, row);
    // Two columns of five: key 6 (n = 5) lands in row 0 of column 1.
    modes->addLayout(row, n % 5, n / 5);
  }
  expert->addLayout(modes);

  auto *gbDelta = new QGroupBox;
  gbDelta->setObjectName(QStringLiteral("gbDelta"));
  auto *steps = new QGridLayout(gbDelta);
  auto *lblStep1 = new QLabel;
  lblStep1->setObjectName(QStringLiteral("lblStep1"));
  auto *lblStep2 = new QLabel;
  lblStep2->setObjectName(QStringLiteral("lblStep2"));
  steps->addWidget(lblStep1, 0, 1);
  steps->addWidget(lblStep2, 0, 2);
  int line = 1;
  for (const StepMode &m : kStepModes) {
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("lblMode%1").arg(m.mode));
    steps->addWidget(label, line, 0);
    for (int k = 0; k < 2; ++k) {
      const char *name = k == 0 ? m.field1 : m.field2;
      auto *box = new QHBoxLayout;
      QLineEdit *field = nullptr;
      // The page kit stores a number as typed, so it can take only the steps without a factor. The
      // others become plain fields, kept in scaledSteps_ and converted in LoadSettings() and
      // ApplyChanges().
      if (m.factor == 1) {
        field = qobject_cast<QLineEdit *>(Binder().Add({name, (k == 0 ? m.first : m.second)->row(), Kind::Whole,
                                                        nullptr, nullptr, {}, m.lo, m.hi, NoFlag, {}, m.lo},
                                                       box));
      } else {
        field = new QLineEdit;
        field->setObjectName(QLatin1String(name));
        // The two properties lead from the field back to its setting: the mode picks the row of
        // kStepModes, "second" picks the first or second step.
        field->setProperty("mode", m.mode);
        field->setProperty("second", k == 1);
        scaledSteps_ << field;
        connect(field, &QLineEdit::editingFinished, this, [field, m] {
          field->setText(QString::number(ClampStep(m.mode, field->text())));
        });
        box->addWidget(field);
      }
      field->setMaximumWidth(80);
      steps->addLayout(box, line, k + 1);
    }
    auto *unit = new QLabel(QString::fromLatin1(m.unit));
    unit->setObjectName(QStringLiteral("lblUnit%1").arg(m.mode));
    steps->addWidget(unit, line, 3);
    ++line;
  }
  expert->addWidget(gbDelta);
  expert->addStretch();
  tabs_->addTab(tsExpert, QString());

  const int tab = S::Config_ActiveTabKeyboard.get(Prefs());
  // Another stored value leaves the first tab open.
  if (tab == 0 || tab == 1) tabs_->setCurrentIndex(tab);
  // The callback holds this page's pointer in an object that can outlive it, so the destructor has
  // to take it away again.
  center_->OnRemoteButton = [this](const QString &button) { return RemoteButtonCaptured(button); };
}

KeyboardPage::~KeyboardPage() {
  const int tab = tabs_->currentIndex() == 1 ? 1 : 0;
  if (S::Config_ActiveTabKeyboard.get(Prefs()) != tab) S::Config_ActiveTabKeyboard.set(Prefs(), tab);
  // ClearAll() and LoadDefaultKeys() change the command centre directly. Reading the stored
  // bindings again undoes them when the dialog closes without applying; after applying, the saved
  // bindings are what is read.
  center_->LoadBindings();
  center_->OnRemoteButton = nullptr;
}

QStringList KeyboardPage::WrittenKeys() const {
  QStringList keys = OptionsPage::WrittenKeys();
  // These are the keys the page writes without the page kit: the open tab, the captured key code,
  // the command bindings and the steps with a factor. A new setting written by hand belongs here
  // too.
  keys << S::Config_ActiveTabKeyboard.key() << S::ExtHotKey_HotKeyEnableExpert.key();
  for (int id : AllCommandIds()) keys << S::Command_Binding.at(id).key();
  for (const StepMode &m : kStepModes)
    if (m.factor != 1) keys << m.first->key() << m.second->key();
  return keys;
}

bool KeyboardPage::isCommandRow(int row) const { return CommandAt(row) >= 0; }

int KeyboardPage::CommandAt(int row) const {
  // The heading, a row outside the table and a row without an item all give -1, and category rows
  // carry -1 as their data. Callers can therefore pass currentRow() unchecked, even when it is -1.
  if (row <= 0 || row >= grid_->rowCount() || !grid_->item(row, 0)) return -1;
  return grid_->item(row, 0)->data(kIdRole).toInt();
}

int KeyboardPage::RowOf(int commandId) const {
  for (int r = 1; r < grid_->rowCount(); ++r)
    if (CommandAt(r) == commandId) return r;
  return -1;
}

void KeyboardPage::fillGrid() {
  // The cells are about to be replaced, so a chord remembered for one of them no longer applies.
  modifierRow_ = -1;
  const QList<int> ids = AllCommandIds();
  // One heading, one row per category and one per command. This fits exactly as long as each
  // command belongs to one of the categories looped over below.
  grid_->setRowCount(1 + CommandCategoryCount + ids.size());
  auto *heading0 = cell(QString());
  heading0->setData(kIdRole, -1);
  // setItem() deletes the item that was in the cell, so a refill leaks nothing, but item pointers
  // must not be kept across it.
  grid_->setItem(0, 0, heading0);
  grid_->setItem(0, 1, cell(Translate("Config.10")));
  grid_->setItem(0, 2, cell(QStringLiteral("WinLIRC")));
  QFont bold = grid_->font();
  bold.setBold(true);
  const QBrush face = grid_->palette().button();
  int row = 1;
  for (int c = 0; c < CommandCategoryCount; ++c) {
    auto *name = cell(QStringLiteral("* ") + center_->CategoryName(c));
    name->setData(kIdRole, -1);
    name->setFont(bold);
    grid_->setItem(row, 0, name);
    for (int col = 1; col < 3; ++col) {
      auto *grey = cell(QString());
      grey->setBackground(face);
      grid_->setItem(row, col, grey);
    }
    ++row;
    // The whole list is scanned for each category, which keeps the commands of a category in the
    // order of AllCommandIds().
    for (int id : ids) {
      if (CommandCategoryOf(id) != c) continue;
      auto *name = cell(center_->CommandName(id));
      name->setData(kIdRole, id);
      grid_->setItem(row, 0, name);
      grid_->setItem(row, 1, cell(center_->KeyOf(id)));
      grid_->setItem(row, 2, cell(center_->RemoteButtonOf(id)));
      ++row;
    }
  }
}

void KeyboardPage::LoadSettings() {
  fillGrid();
  OptionsPage::LoadSettings();
  const bool showKey = S::ExtHotKey_ShowKeyKod.get(Prefs());
  const QString code = QString::number(S::ExtHotKey_HotKeyEnableExpert.get(Prefs()));
  edtKey_->setText(code);
  edtKey_->setToolTip(code);
  edtKey_->setVisible(showKey);
  for (QLineEdit *field : scaledSteps_) {
    const StepMode *m = stepMode(field->property("mode").toInt());
    const int stored = (field->property("second").toBool() ? m->second : m->first)->get(Prefs());
    // Back to the shown unit: a stored 30 with factor 3 shows as 10. The division is whole, so a
    // remainder is dropped.
    field->setText(QString::number(stored / m->factor));
  }
  // The box emits toggled() only when its state changes, so loading the state it already has would
  // leave the fields as they were.
  enableExpertControls(S::ExtHotKey_ExpertHotKey.get(Prefs()));
}

void KeyboardPage::enableExpertControls(bool on) {
  for (const ControlDef &def : Binder().Defs()) {
    const QString name = QString::fromLatin1(def.name);
    // The expert box itself, "cbExpertHotKey", matches neither prefix and stays enabled, so it can
    // be ticked again.
    if (name.startsWith(QLatin1String("cbExtHotKey")) || name.startsWith(QLatin1String("HotKey")))
      Binder().Control(name)->setEnabled(on);
  }
  // These fields are not among the binder's definitions, so the loop above misses them.
  for (QLineEdit *field : scaledSteps_) field->setEnabled(on);
}

void KeyboardPage::TranslateTexts() {
  OptionsPage::TranslateTexts();
  tabs_->setTabText(0, Translate("Config.Keyboard.tsMain"));
  tabs_->setTabText(1, Translate("Config.Keyboard.tsExpert"));
  // The lookups use the object names set in the constructor and the results are used without a
  // check, so a name has to be changed in both places.
  findChild<QPushButton *>(QStringLiteral("sbClear"))->setText(Translate("Config.Keyboard.Clear"));
  findChild<QPushButton *>(QStringLiteral("sbDefaultKeys"))->setText(Translate("Config.Keyboard.Default"));
  findChild<QAction *>(QStringLiteral("ClearCur"))->setText(Translate("Config.Keyboard.ClearCur"));
  findChild<QAction *>(QStringLiteral("ClearWinLIRC1"))->setText(Translate("Config.Keyboard.ClearWinLIRC"));
  findChild<QAction *>(QStringLiteral("ClearALL2"))->setText(Translate("Config.Keyboard.ClearAll"));
  findChild<QAction *>(QStringLiteral("clearSelected"))->setText(Translate("Config.Keyboard.ClearCur"));
  findChild<QLabel *>(QStringLiteral("lblReimHot"))->setText(Translate("ExtHotKey.lblReimHot"));
  findChild<QGroupBox *>(QStringLiteral("gbDelta"))->setTitle(Translate("ExtHotKey.gbDelta"));
  auto *step1 = findChild<QLabel *>(QStringLiteral("lblStep1"));
  step1->setText(Translate("ExtHotKey.lblStep1"));
  step1->setToolTip(Translate("ExtHotKey.lblStep1.Hint"));
  auto *step2 = findChild<QLabel *>(QStringLiteral("lblStep2"));
  step2->setText(Translate("ExtHotKey.lblStep2"));
  step2->setToolTip(Translate("ExtHotKey.lblStep2.Hint"));
  for (const StepMode &m : kStepModes) {
    const QString modeKey = QStringLiteral("ExtHotKey.%1").arg(m.mode);
    findChild<QLabel *>(QStringLiteral("lblMode%1").arg(m.mode))->setText(Translate(modeKey));
    auto *unit = findChild<QLabel *>(QStringLiteral("lblUnit%1").arg(m.mode));
    // The unit in kStepModes doubles as a marker here: "mSec" is replaced by a translated text,
    // while "%", "pix" and "1/10" stay as written.
    if (m.unit == QLatin1String("mSec")) {
      unit->setText(Translate("ExtHotKey.lblmSec"));
      unit->setToolTip(Translate("ExtHotKey.lblmSec.Hint"));
    } else if (m.mode == 3) {
      unit->setToolTip(Translate("ExtHotKey.lblSpeed.Hint"));
    }
  }
  for (int digit = 0; digit < 10; ++digit) {
    const QString labelHint = QStringLiteral("ExtHotKey.Hot%1.Hint").arg(digit);
    const QString chooserHint = QStringLiteral("ExtHotKey.cbExtHotKey%1.Hint").arg(digit);
    findChild<QLabel *>(QStringLiteral("lblHot%1").arg(digit))->setToolTip(Translate(labelHint));
    Binder().Control(QStringLiteral("cbExtHotKey%1").arg(digit))->setToolTip(Translate(chooserHint));
  }
  // Before the first fillGrid() the table has no rows and thus no heading item to write to.
  if (grid_->rowCount() > 0) grid_->item(0, 1)->setText(Translate("Config.10"));
}

void KeyboardPage::LoadExpertMode() {
  OptionsPage::LoadExpertMode();
  Binder().Control(QStringLiteral("cbUseNumberBook"))->setVisible(Expert);
  // Hiding the box does not stop its scaled steps from being stored; ApplyChanges() goes through
  // them whether they are visible or not.
  findChild<QGroupBox *>(QStringLiteral("gbDelta"))->setVisible(Expert);
}

void KeyboardPage::storeGrid() {
  // After ClearAll() or LoadDefaultKeys() the cells equal the command centre and no row below
  // differs. Only the flag then makes the bindings get saved.
  bool changed = tableTouched_;
  for (int r = 1; r < grid_->rowCount(); ++r) {
    const int id = CommandAt(r);
    if (id < 0) continue;
    QString key = grid_->item(r, kKeyColumn)->text();
    // A cell may still show bare modifiers such as "Ctrl+" when the settings are applied. In the
    // row being captured the remembered chord is stored; in a row that was left that way, the key
    // the command centre holds.
    if (modifiersOnly(key)) key = r == modifierRow_ ? modifierPrev_ : center_->KeyOf(id);
    const QString lirc = grid_->item(r, kRemoteColumn)->text();
    if (key == center_->KeyOf(id) && lirc == center_->RemoteButtonOf(id)) continue;
    center_->SetBinding(id, key, lirc);
    changed = true;
  }
  // Saved once after the loop, not for each changed row.
  if (changed) center_->SaveBindings();
  tableTouched_ = false;
}

bool KeyboardPage::ApplyChanges(QString *error) {
  // When the base class refuses the input, neither the bindings nor the scaled steps are touched.
  if (!OptionsPage::ApplyChanges(error)) return false;
  storeGrid();
  for (QLineEdit *field : scaledSteps_) {
    const StepMode *m = stepMode(field->property("mode").toInt());
    const S::Setting<int> *setting = field->property("second").toBool() ? m->second : m->first;
    // Clamped again because the focus may still be in the field, with editingFinished not yet
    // emitted. For mode 9, "60" becomes 50 and is stored as 150.
    const int stored = ClampStep(m->mode, field->text()) * m->factor;
    if (setting->get(Prefs()) != stored) setting->set(Prefs(), stored);
  }
  // Comes last, so that the main window finds the new values already written.
  if (frMain) frMain->ApplySettings();
  return true;
}

// Writes a captured name into the current row and settles duplicates. For another row with the
// same name the user is asked: yes empties that cell and moves the name here, no goes on to the
// next holder. If each one is declined, nothing changes. Callers must make sure that the current
// row is a command row and the name is not empty, since an empty name would match every empty
// cell.
void KeyboardPage::putCaptured(int column, const QString &name) {
  const int current = grid_->currentRow();
  bool held = false;
  for (int r = 1; r < grid_->rowCount(); ++r) {
    if (!isCommandRow(r) || r == current) continue;
    if (grid_->item(r, column)->text().compare(name, Qt::CaseInsensitive) != 0) continue;
    held = true;
    // The question names the other command (after the text when the language has no place for it).
    QString question = Translate("Config.Keyboard.AlreadySet");
    const QString other = grid_->item(r, 0)->text();
    question = question.contains(QLatin1String("%s")) ? question.replace(QStringLiteral("%s"), other) : question + QLatin1Char(' ') + other;
    if (qx::platform::dialogs().askYesNo(this, question, Translate("Config.Keyboard.AlreadySetCap"), false)) {
      grid_->item(r, column)->setText(QString());
      grid_->item(current, column)->setText(name);
      return;
    }
  }
  if (!held) grid_->item(current, column)->setText(name);
}

// Handles one key press in the key column. True means the press was used up and must go no
// further; false is returned only when the command already has this chord, so that the key can do
// its usual work.
bool KeyboardPage::KeyDown(int virtualKey, int shift) {
  const int row = grid_->currentRow();
  if (grid_->currentColumn() != kKeyColumn || !isCommandRow(row)) return true;
  const QString name = KeyName(virtualKey, shift);
  if (name.isEmpty()) return true;
  QTableWidgetItem *item = grid_->item(row, kKeyColumn);
  if (modifiersOnly(name)) {
    // Shown while the modifiers are held; the chord is taken when a key follows.
    if (modifierRow_ != row) {
      modifierRow_ = row;
      // Bare modifiers left over from an earlier capture are no chord worth restoring, so they
      // count as empty.
      modifierPrev_ = modifiersOnly(item->text()) ? QString() : item->text();
    }
    item->setText(name);
    return true;
  }
  const int wasRow = modifierRow_;
  modifierRow_ = -1;
  // The cell may show modifiers by now, so the comparison uses the chord from before they were
  // pressed.
  const QString before = wasRow == row ? modifierPrev_ : item->text();
  if (before == name) {
    item->setText(name);
    return false;
  }
  // Put back before the duplicate question, so that a "no" leaves the old chord in the cell and
  // not the bare modifiers.
  if (wasRow == row) item->setText(before);
  putCaptured(kKeyColumn, name);
  return true;
}

void KeyboardPage::CaptureEscape() {
  const int row = grid_->currentRow();
  if (grid_->currentColumn() == kKeyColumn && isCommandRow(row)) {
    // Forgetting the row keeps a later release of the modifiers from putting the old chord back
    // over this one. Escape goes in without the duplicate question and without modifiers.
    modifierRow_ = -1;
    grid_->item(row, kKeyColumn)->setText(KeyName(kVkEscape, 0));
  }
}

void KeyboardPage::CaptureKey(int &virtualKey, Qt::KeyboardModifiers modifiers) {
  // A used key is set to 0 for the caller; one that KeyDown() passes on keeps its value.
  if (KeyDown(virtualKey, P::shiftStateFromQt(modifiers))) virtualKey = 0;
}

// True tells the caller that the page has taken the button, which holds in any column while the
// table has the focus, so a press there does not count as a command. The name is entered only in
// the remote column of a command row.
bool KeyboardPage::RemoteButtonCaptured(const QString &button) {
  if (!grid_->hasFocus() || !isVisible()) return false;
  const int row = grid_->currentRow();
  if (grid_->currentColumn() == kRemoteColumn && isCommandRow(row) && !button.isEmpty())
    putCaptured(kRemoteColumn, button);
  return true;
}

void KeyboardPage::ClearSelected() {
  // From the name column the key is cleared, since the name is no binding. Without a current cell,
  // -1 becomes row 0, the heading, which is then left alone.
  if (grid_->currentColumn() != kRemoteColumn) grid_->setCurrentCell(std::max(grid_->currentRow(), 0), kKeyColumn);
  const int row = std::max(grid_->currentRow(), 0);
  // The heading and category rows keep their texts.
  if (isCommandRow(row)) grid_->item(row, grid_->currentColumn())->setText(QString());
  // If the row stayed noted, the next modifier press in it would not note the emptied cell, and
  // releasing it would bring the cleared chord back.
  if (row == modifierRow_) modifierRow_ = -1;
}

void KeyboardPage::ClearRemoteColumn() {
  // Only the cells change; the command centre learns of it in storeGrid(), unlike with ClearAll().
  for (int r = 1; r < grid_->rowCount(); ++r)
    if (isCommandRow(r)) grid_->item(r, kRemoteColumn)->setText(QString());
  grid_->item(0, kRemoteColumn)->setText(QStringLiteral("WinLIRC"));
}

void KeyboardPage::ClearAll() {
  center_->ClearBindings();
  // The refill makes the cells match the command centre again, so storeGrid() could not detect
  // this change without the flag.
  tableTouched_ = true;
  fillGrid();
}

void KeyboardPage::LoadDefaultKeys() {
  center_->LoadDefaults();
  tableTouched_ = true;
  // The refill also replaces cell edits that were not applied yet.
  fillGrid();
}

bool KeyboardPage::eventFilter(QObject *watched, QEvent *event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    auto *ke = static_cast<QKeyEvent *>(event);
    if (ke->key() == Qt::Key_Escape) {
      CaptureEscape();
      return true;  // the dialog stays open
    }
    const int vk = P::vkFromKeyEvent(*ke);
    // A key without a virtual key code is swallowed too, so the table does not act on it.
    if (!vk) return true;
    // Outside the key column KeyDown() returns true, so keys such as the arrows do not reach the
    // table there either.
    return KeyDown(vk, shiftOf(ke));
  }
  if (watched == grid_ && event->type() == QEvent::KeyRelease) {
    // All modifiers released without a key: the row gets its chord back.
    auto *ke = static_cast<QKeyEvent *>(event);
    // The state may still contain the modifier being released, and shiftOf() adds it in any case,
    // so it is masked out below. With Ctrl and Alt held, releasing Alt leaves Ctrl and nothing
    // happens; releasing Ctrl then gives 0 and the chord returns.
    int remaining = shiftOf(ke);
    if (ke->key() == Qt::Key_Shift) remaining &= ~P::ssShift;
    if (ke->key() == Qt::Key_Control) remaining &= ~P::ssCtrl;
    if (ke->key() == Qt::Key_Alt) remaining &= ~P::ssAlt;
    const int row = modifierRow_;
    if (remaining == 0 && row >= 0 && row < grid_->rowCount() && modifiersOnly(grid_->item(row, kKeyColumn)->text())) {
      grid_->item(row, kKeyColumn)->setText(modifierPrev_);
      modifierRow_ = -1;
    }
    return false;
  }
  if (watched == grid_->viewport() && event->type() == QEvent::MouseMove) {
    // Key and remote capture both depend on the table having the focus, so pointing at it is
    // enough to start.
    if (!grid_->hasFocus()) grid_->setFocus();
    return false;
  }
  if (watched == edtKey_ && event->type() == QEvent::KeyPress) {
    auto *ke = static_cast<QKeyEvent *>(event);
    const int vk = P::vkFromKeyEvent(*ke);
    const QString code = QString::number(vk);
    edtKey_->setText(code);
    edtKey_->setToolTip(code);
    // Written at once, not in ApplyChanges(), so it stays even when the dialog is closed without
    // applying.
    S::ExtHotKey_HotKeyEnableExpert.set(Prefs(), vk);
    return true;
  }
  return OptionsPage::eventFilter(watched, event);
}

}  // namespace qx::options
