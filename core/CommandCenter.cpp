#include "core/CommandCenter.h"

#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"

namespace S = qx::settings;

TCommandCenter *Center = nullptr;

namespace {

// Chord names of virtual-key codes; codes not listed show as "<code>".
struct KeyNameEntry {
  int vk;
  const char *name;
};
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

const QList<TDefaultBinding> kDefaults = {
    // Files and media information
    {50, "F2", "Button_1"}, {51, "Ctrl+I", ""}, {52, "I", ""}, {53, "U", ""}, {56, "F3", ""},
    {57, "Alt+F3", ""},
    // Playback
    {100, "Alt+Q", ""}, {101, "X", ""}, {102, "Space", "Play/Pause"}, {103, "Ctrl+X", ""},
    {104, "V", ""}, {106, "F9", ""},
    // Seeking, bookmarks, A-B repeat
    {150, "Ctrl+Right", ""}, {151, "Ctrl+Left", ""}, {152, "Right", "Source"},
    {153, "Left", "Audio"}, {154, "Shift+Right", ""}, {155, "Shift+Left", ""}, {156, "BkSp", ""},
    {157, "B", ""}, {158, "O", ""}, {159, "L", ""}, {160, "Alt+R", ""},
    // Window modes
    {200, "`", "Mode"}, {201, "P", ""}, {202, "Enter", "Full_screen"}, {203, "Home", ""},
    {204, "A", ""}, {205, "End", ""}, {206, "Alt+Enter", ""}, {207, "Alt+P", ""},
    // Playlist
    {250, "PageDown", "Ch_Down"}, {251, "PageUp", "Ch_Up"}, {252, "Ctrl+Enter", ""},
    {253, "Insert", ""}, {254, "Shift+Insert", ""}, {255, "Delete", ""}, {256, "Shift+Delete", ""},
    {258, "Ctrl+Up", ""}, {259, "Ctrl+Down", ""}, {261, "Ctrl+Home", ""}, {262, "Ctrl+R", ""},
    {263, "R", ""}, {264, "\\", ""}, {265, "Ctrl+J", ""}, {266, "Ctrl+F", ""}, {267, "F8", ""},
    {268, "Shift+R", ""},
    // Picture, screenshots, window scale
    {300, "Shift+V", ""}, {301, "F12", ""}, {302, "Ctrl+F12", ""}, {305, "Alt+1", ""},
    {306, "Alt+2", ""}, {307, "Alt+4", ""}, {308, "Shift+`", ""}, {309, "Shift+1", ""},
    {310, "Shift+2", ""}, {311, "Shift+3", ""}, {312, "Shift+4", ""}, {313, "Shift+5", ""},
    {314, "Shift+6", ""}, {315, "Shift+7", ""}, {316, "=", ""}, {317, "-", ""},
    {318, "Shift+NP+", ""}, {319, "Shift+NP-", ""}, {320, "Ctrl+NP+", ""}, {321, "Ctrl+NP-", ""},
    {322, "Alt+NP+", ""}, {323, "Alt+NP-", ""}, {324, "NP*", ""}, {325, "Alt+`", ""},
    {326, "NP.", "Aspect"}, {327, "Q", ""}, {329, "Ctrl+Q", ""}, {330, "Alt+3", ""},
    // Subtitles
    {350, "Alt+S", "Button_2"}, {351, "S", ""}, {352, "Shift+S", ""}, {353, "Ctrl+,", ""},
    {354, "Ctrl+.", ""}, {355, "Ctrl+/", "Teletext"}, {356, "Shift+Q", ""}, {358, "Ctrl+S", ""},
    // Audio
    {400, "Shift+A", ""}, {401, "Up", "Vol_+"}, {402, "Down", "Vol_-"}, {403, "M", ""},
    {404, "Alt+A", ""}, {405, "/", "OK"}, {406, "NP+", ""}, {407, "NP-", ""},
    // Application and system
    {450, "F10", ""}, {451, "Ctrl+F1", ""}, {452, "F1", ""}, {453, "Esc", "Power"},
    {455, "", "Sleep"}, {456, "", "Freeze"}, {457, "H", ""}, {458, "Ctrl+P", ""},
    // DVD menus and chapters
    {500, "F4", ""}, {501, "F5", ""}, {506, "Ctrl+PageUp", ""}, {507, "Ctrl+PageDown", ""},
};

// The span of ids a help page lists for a category (wider than the table range).
bool inHelpSpan(int category, int id) {
  if (category == 0) return id < 100;
  if (category == 9) return id >= 500 && id <= 599;
  return id >= 50 * (category + 1) && id <= 50 * (category + 2) - 1;
}

}  // namespace

int CommandCategoryOf(int id) {
  for (int c = 0; c < CommandCategoryCount; ++c)
    if (id >= CategoryFirstId(c) && id < CategoryFirstId(c) + CategorySizes[c]) return c;
  return -1;
}

QList<int> AllCommandIds() {
  QList<int> ids;
  ids.reserve(CommandCount);
  for (int c = 0; c < CommandCategoryCount; ++c)
    for (int i = 0; i < CategorySizes[c]; ++i) ids.append(CategoryFirstId(c) + i);
  return ids;
}

const QList<TDefaultBinding> &DefaultBindings() { return kDefaults; }

QString KeyName(int virtualKey, int shift) {
  QString name = QStringLiteral("<%1>").arg(virtualKey);
  const int code = virtualKey & 0xFFFF;
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) {
    name = QString(QChar(code));
  } else if (code >= 112 && code <= 123) {
    name = QStringLiteral("F%1").arg(code - 111);
  } else {
    for (const KeyNameEntry &e : kChordNames) {
      if (e.vk == code) {
        name = QString::fromLatin1(e.name);
        break;
      }
    }
  }
  if (shift & qx::platform::ssShift) name.prepend(QStringLiteral("Shift+"));
  if (shift & qx::platform::ssAlt) name.prepend(QStringLiteral("Alt+"));
  if (shift & qx::platform::ssCtrl) name.prepend(QStringLiteral("Ctrl+"));
  return name;
}

TCommandCenter::TCommandCenter(Hooks hooks) : hooks_(std::move(hooks)) {
  if (!Center) Center = this;
  LoadBindings();
}

TCommandCenter::~TCommandCenter() {
  if (Center == this) Center = nullptr;
}

CXMLPrefs *TCommandCenter::prefs() const {
  CXMLPrefs *p = hooks_.prefs ? hooks_.prefs() : nullptr;
  return p && p->IsUsable() ? p : nullptr;
}

void TCommandCenter::LoadBindings() {
  for (int id : AllCommandIds()) {
    CXMLPrefs *p = prefs();
    if (!p) return;
    const QString value = S::Command_Binding.at(id).get(p);
    const qsizetype bar = value.indexOf(QLatin1Char('|'));
    if (bar < 0) SetBinding(id, value, QString());
    else SetBinding(id, value.left(bar), value.mid(bar + 1));
  }
}

void TCommandCenter::SaveBindings() {
  CXMLPrefs *p = prefs();
  if (!p) return;
  for (const TCommand &c : commands_)
    S::Command_Binding.at(c.Id).set(p, c.Key + QLatin1Char('|') + c.Lirc);
}

void TCommandCenter::ClearBindings(bool skip) {
  if (skip) return;
  for (int id : AllCommandIds()) SetBinding(id, QString(), QString());
}

void TCommandCenter::LoadDefaults() {
  ClearBindings(false);
  for (const TDefaultBinding &b : kDefaults)
    SetBinding(b.id, QString::fromLatin1(b.key), QString::fromLatin1(b.lirc));
}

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
  const QString key = QStringLiteral("Command.%1").arg(id, 3, 10, QLatin1Char('0'));
  return hooks_.translate ? hooks_.translate(key) : Translate(key);
}

QString TCommandCenter::CategoryName(int index) const {
  const QString key = QStringLiteral("Command.Category.%1").arg(index);
  return hooks_.translate ? hooks_.translate(key) : Translate(key);
}

int TCommandCenter::FindCommand(const QString &key, const QString &lirc) const {
  int result = NoCommand;
  for (const TCommand &c : commands_) {
    if (!key.isEmpty() && c.Key.compare(key, Qt::CaseInsensitive) == 0) result = c.Id;
    if (!lirc.isEmpty() && c.Lirc.compare(lirc, Qt::CaseInsensitive) == 0) result = c.Id;
  }
  return result;
}

void TCommandCenter::Execute(int id) {
  qx::platform::WindowHandle target = mainWindowHandle_;
  if (!target && hooks_.mainWindow) target = hooks_.mainWindow();
  if (!target) return;
  qx::platform::sendMessage(target, qx::platform::WM_PLAYERCOMMAND,
                            static_cast<std::uintptr_t>(static_cast<std::intptr_t>(id)), 0);
}

void TCommandCenter::ExecuteKey(const QString &key) {
  if (key.isEmpty()) return;
  FromRemote = false;
  Execute(FindCommand(key, QString()));
}

void TCommandCenter::ExecuteRemote(const QString &button) {
  if (OnRemoteButton && OnRemoteButton(button)) return;
  const int id = FindCommand(QString(), button);
  if (id >= 0) {
    FromRemote = true;
    Execute(id);
    if (S::Modules_WinLIRC_Focus.get(prefs()) && hooks_.forceForeground)
      hooks_.forceForeground(hooks_.stayOnTopDown && hooks_.stayOnTopDown());
  } else if (S::Modules_WinLIRC_ShowUnhandled.get(prefs()) && hooks_.showOSD) {
    hooks_.showOSD(QStringLiteral("WinLIRC command: [ ") + button + QStringLiteral(" ]"));
  }
}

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

bool TCommandCenter::IsCommandChecked(int id) const {
  bool checked = hooks_.buttonDownFor && hooks_.buttonDownFor(id);
  if (id == 351 && hooks_.subtitlesShown) checked = hooks_.subtitlesShown();
  if (id == 457 && hooks_.hibernateAtEnd) checked = hooks_.hibernateAtEnd();
  if (id == 458 && hooks_.powerOffAtEnd) checked = hooks_.powerOffAtEnd();
  if (id == 268) checked = S::Playlist_RepeatOneFile.get(prefs());
  if (id == 461)
    checked = S::Scheduler_PowerOff_Enabled.get(prefs()) || S::Scheduler_Alarma_Enabled.get(prefs());
  if (id >= 308 && id <= 315 && hooks_.aspectRatio) {
    if (const auto ar = hooks_.aspectRatio()) {
      const auto [x, y] = *ar;
      const bool is169 = x == 16 && y == 9;
      const bool is43 = x == 4 && y == 3;
      switch (id) {
        case 308: checked = x == 0 && y == 0; break;
        case 309: checked = is169; break;
        case 310: checked = is43; break;
        case 311: checked = x == 1 && y == 0; break;
        case 312: checked = x == 0 && y == 1; break;
        case 315: checked = x < 0 && y < 0; break;
        case 313: checked = x > 0 && y > 0 && !is169 && !is43; break;
        default: break;  // 314 keeps the earlier result
      }
    }
  }
  return checked;
}
