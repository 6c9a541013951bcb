/*
 * Shows the chords of a fixed list of commands in a two-column grid and writes edited ones back to
 * the settings document. LoadSettings fills the key column from the stored rows, a key press on
 * the grid passes through eventFilter to KeyDown, which changes only the cell, and ApplyChanges
 * compares the cells with the document and sets NeedRestart when a row was written. Row 0 holds
 * the headings, so the command at index i sits in row i + 1. The global flag GlobalKeysSuspended
 * is raised while the page is shown and lowered when it is hidden or destroyed.
 */
#include "options/GlobalKeysPage.h"

#include "core/CommandCatalogue.h"
#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/GlobalKeys.h"
#include "core/LanguageManager.h"
#include "core/OptionsServices.h"
#include "core/Setting.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/VirtualKeys.h"

#include <QCheckBox>
#include <QLabel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMap>
#include <QTableWidget>
#include <QVBoxLayout>

#include <pugixml.hpp>

namespace S = qx::settings;
namespace P = qx::platform;

namespace qx::options {

namespace {

constexpr char kName[] = "Name";
constexpr char kKey[] = "Key";

// A missing attribute gives a null string, which compares equal to an empty one, so callers cannot
// tell the two apart.
QString attribute(const pugi::xml_node &row, const char *name) {
  const pugi::xml_attribute a = CXMLPrefs::FindAttribute(row, QString::fromLatin1(name));
  return a ? QString::fromUtf8(a.value()) : QString();
}

// The chord of each command that has a row (the first row of a command counts).
QMap<int, QString> storedChords(const CXMLPrefs *prefs, bool *listExists) {
  return prefs->WithDocument([listExists](pugi::xml_node root) {
    QMap<int, QString> chords;
    const pugi::xml_node list = S::FindList(root, S::GlobalKeys_List);
    if (listExists) *listExists = bool(list);
    for (pugi::xml_node row : list.children()) {
      if (!S::IsListItem(row, S::GlobalKeys_List)) continue;
      bool ok = false;
      // toInt returns 0 on failure, so ok must be tested; otherwise a row named "12a" would be
      // filed under command 0.
      const int id = attribute(row, kName).trimmed().toInt(&ok);
      if (ok && !chords.contains(id)) chords.insert(id, attribute(row, kKey));
    }
    return chords;
  });
}

QTableWidgetItem *cell(const QString &text) {
  auto *item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

// The position in this list is the link between grid and commands: loading, marking and saving all
// go by index, and the grid takes its row count from here.
const QVector<int> &GlobalKeysPage::Commands() {
  static const QVector<int> ids = {Cmd::PlayPause,  Cmd::SeekForward,      Cmd::SeekBackward,      Cmd::SeekForwardLarge,
                                   Cmd::SeekBackwardLarge, Cmd::VolumeUp, Cmd::VolumeDown,        Cmd::Mute,
                                   Cmd::NextFile,   Cmd::PrevFile,         Cmd::Minimize,          Cmd::Maximize,
                                   Cmd::HideFromBoss};
  return ids;
}

GlobalKeysPage::GlobalKeysPage(CXMLPrefs *prefs, OptionsForm *dialog) : OptionsPage(prefs, QStringLiteral("CPGlobalKeys")) {
  (void)dialog;
  auto *layout = new QVBoxLayout(this);
  QWidget *enabled = Binder().Add({"cbEnabled", S::Modules_GlobalKeys_enabled.row(), Kind::Check,
                                   "Config.GlobalKeys.Enabled", nullptr, {}, 1, 0, Restart},
                                  layout);
  QFont bold = enabled->font();
  bold.setBold(true);
  enabled->setFont(bold);
  Binder().Add({"cbMMKeys", S::Modules_GlobalKeys_MMKeys.row(), Kind::Check, "Config.GlobalKeys.MMKeys"}, layout);
  grid_ = new QTableWidget(1 + Commands().size(), 2);
  grid_->setObjectName(QStringLiteral("sgCommands"));
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->setColumnWidth(0, 222);
  grid_->setColumnWidth(1, 222);
  // Each cell gets its item now because the other methods use grid_->item() without a null test.
  for (int r = 0; r < grid_->rowCount(); ++r) {
    grid_->setItem(r, 0, cell(QString()));
    grid_->setItem(r, 1, cell(QString()));
  }
  grid_->installEventFilter(this);
  layout->addWidget(grid_, 1);
  heldNote_ = new QLabel;
  heldNote_->setObjectName(QStringLiteral("lbHeldKeys"));
  heldNote_->setWordWrap(true);
  heldNote_->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
  heldNote_->hide();
  layout->addWidget(heldNote_);
  // The cast is unchecked and relies on Kind::Check producing a QCheckBox. A disabled grid also
  // makes KeyDown return early.
  connect(static_cast<QCheckBox *>(enabled), &QCheckBox::toggled, grid_, &QWidget::setEnabled);
}

// Clears the flag here as well, so it cannot stay raised once the page is gone, whether or not a
// hide event came first.
GlobalKeysPage::~GlobalKeysPage() { GlobalKeysSuspended = false; }

void GlobalKeysPage::showEvent(QShowEvent *event) {
  GlobalKeysSuspended = true;
  OptionsPage::showEvent(event);
}

void GlobalKeysPage::hideEvent(QHideEvent *event) {
  GlobalKeysSuspended = false;
  OptionsPage::hideEvent(event);
}

void GlobalKeysPage::TranslateTexts() {
  OptionsPage::TranslateTexts();
  // The headings are ordinary cells of row 0, as the constructor hides the table's own header.
  grid_->item(0, 0)->setText(Translate("Config.GlobalKeys.Description"));
  grid_->item(0, 1)->setText(Translate("Config.GlobalKeys.Keys"));
  for (int i = 0; i < Commands().size(); ++i) grid_->item(i + 1, 0)->setText(Translate(CommandLangKey(Commands()[i])));
}

void GlobalKeysPage::LoadSettings() {
  OptionsPage::LoadSettings();
  const QMap<int, QString> chords = storedChords(Prefs(), nullptr);
  // A command without a stored row yields an empty string, so loading also clears chords that were
  // captured but not applied.
  for (int i = 0; i < Commands().size(); ++i) grid_->item(i + 1, 1)->setText(chords.value(Commands()[i]));
  // toggled fires only when the box changes state, so a box loaded with the state it already had
  // would not update the grid.
  grid_->setEnabled(S::Modules_GlobalKeys_enabled.get(Prefs()));
  markHeld();
}

void GlobalKeysPage::markHeld() {
  // Without Core, or with another kind of object in it, keys is null and no cell gets marked.
  const auto *keys = Core ? dynamic_cast<const TGlobalKeys *>(Core->GlobalKeys.get()) : nullptr;
  bool any = false;
  for (int i = 0; i < Commands().size(); ++i) {
    QTableWidgetItem *item = grid_->item(i + 1, 1);
    const QString name = HotKeyCommandName(Commands()[i]);
    bool held = false;
    // Both the command name and the chord now in the cell must match a held key. Capturing another
    // chord therefore removes the mark at once, and capturing the old one again brings it back.
    if (keys)
      for (const TGlobalKeys::TSysHotKey &k : keys->Keys())
        held = held || (k.Held && !item->text().isEmpty() && k.Name.compare(name, Qt::CaseInsensitive) == 0 &&
                        k.Chord.compare(item->text(), Qt::CaseInsensitive) == 0);
    // Unmarked cells have no colour of their own (an empty brush would hide the text).
    item->setData(Qt::ForegroundRole, held ? QVariant(QBrush(QColor(200, 0, 0))) : QVariant());
    item->setData(Qt::BackgroundRole, held ? QVariant(QBrush(QColor(255, 220, 220))) : QVariant());
    item->setToolTip(held ? Translate("Config.GlobalKeys.Held") : QString());
    any = any || held;
  }
  heldNote_->setText(Translate("Config.GlobalKeys.Held"));
  heldNote_->setVisible(any);
}

void GlobalKeysPage::KeyDown(int virtualKey, int shift) {
  if (!grid_->isEnabled() || grid_->currentColumn() != 1 || grid_->currentRow() < 1) return;
  // A trailing plus means no key followed the modifiers, except after "NP", where the plus belongs
  // to the key's own name.
  const QString name = KeyName(virtualKey, shift);
  // A modifier alone names no chord that could be grabbed.
  if (name.isEmpty() || (name.endsWith(QLatin1Char('+')) && !name.endsWith(QLatin1String("NP+")))) return;
  grid_->item(grid_->currentRow(), 1)->setText(name);
  markHeld();
}

bool GlobalKeysPage::ApplyChanges(QString *error) {
  bool listExists = false;
  // Called only for listExists; the returned chords are dropped.
  storedChords(Prefs(), &listExists);
  bool changed = false;
  if (listExists) {
    QMap<int, QString> wanted;
    for (int i = 0; i < Commands().size(); ++i) wanted.insert(Commands()[i], grid_->item(i + 1, 1)->text());
    changed = Prefs()->WithDocument([&](pugi::xml_node root) {
      bool any = false;
      pugi::xml_node list = S::FindList(root, S::GlobalKeys_List);
      QMap<int, bool> seen;
      for (pugi::xml_node row : list.children()) {
        if (!S::IsListItem(row, S::GlobalKeys_List)) continue;
        bool ok = false;
        const int id = attribute(row, kName).trimmed().toInt(&ok);
        if (!ok || !wanted.contains(id)) continue;
        seen.insert(id, true);
        // Rows that already match stay untouched, so applying without an edit asks for no restart.
        // Unlike loading, which takes the first row of a command, this loop brings duplicate rows
        // to the same chord.
        if (attribute(row, kKey) == wanted.value(id)) continue;
        pugi::xml_attribute a = CXMLPrefs::FindAttribute(row, QString::fromLatin1(kKey));
        if (!a) a = row.append_attribute(kKey);
        a.set_value(wanted.value(id).toUtf8().constData());
        any = true;
      }
      // Adds rows for commands that had none, but only when they have a chord. Clearing the chord
      // of an existing row leaves that row in place with an empty value.
      for (int id : Commands()) {
        if (seen.contains(id) || wanted.value(id).isEmpty()) continue;
        pugi::xml_node row = list.append_child(S::GlobalKeys_List.item);
        row.append_attribute(kName).set_value(QByteArray::number(id).constData());
        row.append_attribute(kKey).set_value(wanted.value(id).toUtf8().constData());
        any = true;
      }
      return any;
    });
  }
  if (!OptionsPage::ApplyChanges(error)) return false;
  if (changed) NeedRestart = true;
  return true;
}

bool GlobalKeysPage::eventFilter(QObject *watched, QEvent *event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    auto *ke = static_cast<QKeyEvent *>(event);
    const int vk = P::vkFromKeyEvent(*ke);
    if (vk) KeyDown(vk, P::shiftStateFromQt(ke->modifiers()));  // a modifier alone names no chord
    // Consumed even when vk is 0, so arrow keys and letters never move the table's current cell.
    return true;
  }
  return OptionsPage::eventFilter(watched, event);
}

}  // namespace qx::options
