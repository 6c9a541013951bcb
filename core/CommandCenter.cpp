/*
 * Keeps a list of bindings, each an identifier with a chord and a remote button, and turns key
 * presses and button presses into a message to the main window. Bindings come from the settings or
 * the catalogue defaults and enter the list through SetBinding, which updates a record in place. A
 * press is looked up by text and the identifier found is sent by Execute. The rest of the player
 * is reached through hooks, which are tested before use because any of them may be empty.
 */
#include "core/CommandCenter.h"

#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"

namespace S = qx::settings;

namespace {

// Chord names of virtual-key codes; codes not listed show as "<code>".
struct KeyNameEntry {
  int vk;
  const char *name;
};
// Codes 0, 16, 17 and 18 have empty names on purpose, so that a modifier pressed alone shows just
// its prefix. Codes 111 and 191 both give "/", so one binding answers either key.
const KeyNameEntry kChordNames[] = {
    {0, ""},          {16, ""},          {17, ""},           {18, ""},
    {8, "BkSp"},      {9, "Tab"},        {12, "Clear"},      {13, "Enter"},
    {19, "Pause"},    {20, "CapsLock"},  {27, "Esc"},        {32, "Space"},
    {33, "PageUp"},   {34, "PageDown"},  {35, "End"},        {36, "Home"},
    {37, "Left"},     {38, "Up"},        {39, "Right"},      {40, "Down"},
    {41, "Select"},   {42, "Print"},     {43, "Exec"},       {44, "PrintScreen"},
    {45, "Insert"},   {46, "Delete"},    {47, "Help"},       {91, "LWin"},
    {92, "RWin"},     {93, "Apps"},      {95, "Sleep"},      {96, "NP0"},
    {97, "NP1"},      {98, "NP2"},       {99, "NP3"},        {100, "NP4"},
    {101, "NP5"},     {102, "NP6"},      {103, "NP7"},       {104, "NP8"},
    {105, "NP9"},     {106, "NP*"},      {107, "NP+"},       {108, "NP sep"},
    {109, "NP-"},     {110, "NP."},      {111, "/"},         {144, "NumLock"},
    {145, "ScrollLock"}, {166, "Back"},  {167, "Forward"},   {169, "Stop"},
    {170, "Search"},  {171, "Favorites"}, {172, "Web/Home"}, {180, "Mail"},
    {182, "MyComputer"}, {183, "Calculator"}, {186, ";"},    {187, "="},
    {188, ","},       {189, "-"},        {190, "."},         {191, "/"},
    {192, "`"},       {219, "["},        {220, "\\"},        {221, "]"},
    {222, "'"},       {226, "Macro"},
};

// The span of ids a help page lists for a category (wider than the table range).
bool inHelpSpan(int category, int id) {
  // Category 0 has no lower bound, and category 9 reaches 599 where the general formula would stop
  // at 549. For category 3 that formula gives 200 to 249, which also takes in 208 if it has a
  // record.
  if (category == 0) return id < 100;
  if (category == 9) return id >= 500 && id <= 599;
  return id >= 50 * (category + 1) && id <= 50 * (category + 2) - 1;
}

}  // namespace

// Starts from the "<code>" fallback and replaces it when a name is known. Only the low 16 bits
// select the name, but the fallback shows the full value passed in.
QString KeyName(int virtualKey, int shift) {
  QString name = QStringLiteral("<%1>").arg(virtualKey);
  const int code = virtualKey & 0xFFFF;
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) {
    // Digits and capital letters have their character code as key code, so 65 becomes "A".
    name = QString(QChar(code));
  } else if (code >= 112 && code <= 123) {
    // 112 gives "F1" and 123 gives "F12"; 124 is past the range and keeps "<124>".
    name = QStringLiteral("F%1").arg(code - 111);
  } else {
    for (const KeyNameEntry &e : kChordNames) {
      if (e.vk == code) {
        name = QString::fromLatin1(e.name);
        break;
      }
    }
  }
  // Each prefix goes in front of the last, so adding Ctrl at the end puts it first:
  // "Ctrl+Alt+Shift+F1". FindCommand compares whole texts, so stored chords must use this same
  // order.
  if (shift & qx::platform::ssShift) name.prepend(QStringLiteral("Shift+"));
  if (shift & qx::platform::ssAlt) name.prepend(QStringLiteral("Alt+"));
  if (shift & qx::platform::ssCtrl) name.prepend(QStringLiteral("Ctrl+"));
  return name;
}

// The hooks must be in place before LoadBindings, which asks them for the settings at once. If
// there are none yet, the table stays empty until it is loaded or filled later.
TCommandCenter::TCommandCenter(Hooks hooks) : hooks_(std::move(hooks)) { LoadBindings(); }

TCommandCenter::~TCommandCenter() = default;

// Folds three cases into nullptr: no hook, no store, and a store that is not usable.
CXMLPrefs *TCommandCenter::prefs() const {
  CXMLPrefs *p = hooks_.prefs ? hooks_.prefs() : nullptr;
  return p && p->IsUsable() ? p : nullptr;
}

void TCommandCenter::LoadBindings() {
  for (int id : AllCommandIds()) {
    CXMLPrefs *p = prefs();
    if (!p) return;
    const QString value = S::Command_Binding.at(id).get(p);
    // Only the first bar splits: "F2|Button_1" gives chord "F2" and button "Button_1", and any
    // later bar stays in the button text.
    const qsizetype bar = value.indexOf(QLatin1Char('|'));
    if (bar < 0) SetBinding(id, value, QString());
    else SetBinding(id, value.left(bar), value.mid(bar + 1));
  }
}

// The bar is written even for an unbound record, which is stored as "|" and loads back as two
// empty texts.
void TCommandCenter::SaveBindings() {
  CXMLPrefs *p = prefs();
  if (!p) return;
  for (const TCommand &c : commands_)
    S::Command_Binding.at(c.Id).set(p, c.Key + QLatin1Char('|') + c.Lirc);
}

// Records are emptied, not removed, so they keep their place and a following SaveBindings
// overwrites the old stored values.
void TCommandCenter::ClearBindings(bool skip) {
  if (skip) return;
  for (int id : AllCommandIds()) SetBinding(id, QString(), QString());
}

// Clearing comes first because the defaults list only commands that have one; otherwise a command
// without a default, such as EntryInfo, would keep its earlier binding.
void TCommandCenter::LoadDefaults() {
  ClearBindings(false);
  for (const TDefaultBinding &b : DefaultBindings())
    SetBinding(b.id, QString::fromLatin1(b.key), QString::fromLatin1(b.lirc));
}

// Searches from the end, as KeyOf and RemoteButtonOf do, so all three agree on the record. It does
// not look for the same chord under another identifier; FindCommand settles such a clash.
void TCommandCenter::SetBinding(int id, const QString &key, const QString &lirc) {
  for (qsizetype i = commands_.size() - 1; i >= 0; --i) {
    if (commands_[i].Id == id) {
      commands_[i].Key = key;
      commands_[i].Lirc = lirc;
      return;
    }
  }
  commands_.append(TCommand{id, key, lirc});
}

// An empty result means either an unbound command or no record at all.
QString TCommandCenter::KeyOf(int id) const {
  for (qsizetype i = commands_.size() - 1; i >= 0; --i)
    if (commands_[i].Id == id) return commands_[i].Key;
  return QString();
}

QString TCommandCenter::RemoteButtonOf(int id) const {
  for (qsizetype i = commands_.size() - 1; i >= 0; --i)
    if (commands_[i].Id == id) return commands_[i].Lirc;
  return QString();
}

QString TCommandCenter::CommandName(int id) const {
  const QString key = CommandLangKey(id);
  return hooks_.translate ? hooks_.translate(key) : Translate(key);
}

QString TCommandCenter::CategoryName(int index) const {
  const QString key = CategoryLangKey(index);
  return hooks_.translate ? hooks_.translate(key) : Translate(key);
}

// Runs through the whole list without stopping, so if two records share "F2" the later one wins.
// Either text is enough for a match. Empty arguments are skipped, as they would otherwise equal
// every unbound record.
int TCommandCenter::FindCommand(const QString &key, const QString &lirc) const {
  int result = NoCommand;
  for (const TCommand &c : commands_) {
    if (!key.isEmpty() && c.Key.compare(key, Qt::CaseInsensitive) == 0) result = c.Id;
    if (!lirc.isEmpty() && c.Lirc.compare(lirc, Qt::CaseInsensitive) == 0) result = c.Id;
  }
  return result;
}

// A handle set through SetMainWindowHandle takes precedence over the hook. The identifier is not
// checked here.
void TCommandCenter::Execute(int id) {
  qx::platform::WindowHandle target = mainWindowHandle_;
  if (!target && hooks_.mainWindow) target = hooks_.mainWindow();
  if (!target) return;
  // Casting through the signed pointer-sized type keeps the sign, so -1 can be recovered by the
  // receiver.
  qx::platform::sendMessage(target, qx::platform::WM_PLAYERCOMMAND,
                            static_cast<std::uintptr_t>(static_cast<std::intptr_t>(id)), 0);
}

void TCommandCenter::ExecuteKey(const QString &key) {
  if (key.isEmpty()) return;
  // Set before sending, because the command runs inside Execute. An unbound chord still sends
  // NoCommand.
  FromRemote = false;
  Execute(FindCommand(key, QString()));
}

void TCommandCenter::ExecuteRemote(const QString &button) {
  // The capture hook sees the button first; when it returns true, neither the lookup nor the
  // on-screen text follows.
  if (OnRemoteButton && OnRemoteButton(button)) return;
  const int id = FindCommand(QString(), button);
  if (id >= 0) {
    // Stays true after the command; within this class only ExecuteKey sets it back.
    FromRemote = true;
    Execute(id);
    // Comes after the command, so the stay-on-top state is read as the command left it.
    if (S::Modules_WinLIRC_Focus.get(prefs()) && hooks_.forceForeground)
      hooks_.forceForeground(hooks_.stayOnTopDown && hooks_.stayOnTopDown());
  } else if (S::Modules_WinLIRC_ShowUnhandled.get(prefs()) && hooks_.showOSD) {
    hooks_.showOSD(QStringLiteral("WinLIRC command: [ ") + button + QStringLiteral(" ]"));
  }
}

// The starting value -1 and the 10 reached after the last page both wrap to 0, so repeated calls
// cycle through the ten pages. An empty table returns before the category advances.
QString TCommandCenter::HelpText() {
  if (HelpCategory < 0 || HelpCategory > 9) HelpCategory = 0;
  if (commands_.isEmpty()) return QString();
  QString text = QStringLiteral("#%1: ").arg(HelpCategory) + CategoryName(HelpCategory);
  for (const TCommand &c : commands_) {
    if (c.Lirc.isEmpty() || !inHelpSpan(HelpCategory, c.Id)) continue;
    text += QStringLiteral("\r\n") + CommandName(c.Id) + QStringLiteral(" = ") + c.Lirc;
  }
  ++HelpCategory;
  return text;
}

// Starts from the state of the built-in buttons, which also stands when the hook a rule needs is
// absent.
bool TCommandCenter::IsCommandChecked(int id) const {
  bool checked = hooks_.buttonDownFor && hooks_.buttonDownFor(id);
  const TCommandInfo *info = FindCommandInfo(id);
  if (!info) return checked;
  switch (info->check) {
    case TCheckRule::Buttons: break;
    case TCheckRule::SubtitlesShown:
      if (hooks_.subtitlesShown) checked = hooks_.subtitlesShown();
      break;
    case TCheckRule::HibernateAtEnd:
      if (hooks_.hibernateAtEnd) checked = hooks_.hibernateAtEnd();
      break;
    case TCheckRule::PowerOffAtEnd:
      if (hooks_.powerOffAtEnd) checked = hooks_.powerOffAtEnd();
      break;
    case TCheckRule::RepeatOneFile: checked = S::Playlist_RepeatOneFile.get(prefs()); break;
    case TCheckRule::SchedulerOn:
      checked = S::Scheduler_PowerOff_Enabled.get(prefs()) || S::Scheduler_Alarma_Enabled.get(prefs());
      break;
    case TCheckRule::AspectPair:
    case TCheckRule::AspectCustom: {
      // Only with the picture-settings model; without it the buttons' rule stands.
      const auto ar = hooks_.aspectRatio ? hooks_.aspectRatio() : std::nullopt;
      if (!ar) break;
      const auto [x, y] = *ar;
      if (info->check == TCheckRule::AspectPair) {
        // Free stretching is any negative pair; the other pairs match exactly.
        if (info->aspectX < 0) checked = x < 0 && y < 0;
        else checked = x == info->aspectX && y == info->aspectY;
      } else {
        // 16:9 and 4:3 have rows of their own, so they are excluded here. A pair such as 21:9
        // checks the custom command, while the marker 1,0 fails the test for positive values.
        const bool is169 = x == 16 && y == 9, is43 = x == 4 && y == 3;
        checked = x > 0 && y > 0 && !is169 && !is43;
      }
      break;
    }
  }
  return checked;
}

// A row without a gate is enabled, and so is a gated one when no buttonEnabled hook exists. This
// covers outside rows too, since they are in the catalogue.
bool TCommandCenter::IsCommandEnabled(int id) const {
  const TCommandInfo *info = FindCommandInfo(id);
  if (!info) return false;
  return info->gateSlot < 0 || !hooks_.buttonEnabled || hooks_.buttonEnabled(info->gateSlot);
}
