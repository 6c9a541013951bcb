/*
 * Turns stored hot-key rows into keyboard grabs and presses into player commands. The constructor
 * reads the rows, translates each command identifier into a name and hands chord and name to
 * RegisterKey, which parses the chord and asks the grabber for it. A press comes back through the
 * grabber's callback with the binding's number, is looked up in keys_, and Fire turns the stored
 * name back into command identifiers for the postCommand hook. Parsing and naming of keys both go
 * through plainName, so the two directions agree on spelling.
 */
#include "core/GlobalKeys.h"

#include "core/CommandCatalogue.h"
#include "core/Core.h"
#include "core/MainWindowServices.h"
#include "core/OptionsServices.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/MessageBus.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"

#include <cstdint>

namespace S = qx::settings;
using qx::platform::HotKeyGrabber;

namespace {

struct GlobalKeyNameEntry {
  int code;
  const char *name;
};

// The hot keys' key names; codes not listed are written "<code>".
const GlobalKeyNameEntry kKeyNames[] = {
    {0, "Zilch"},       {8, "BackSpace"},   {9, "Tab"},          {12, "Clear"},      {13, "Enter"},
    {16, ""},           {17, ""},           {18, ""},            {19, "Pause"},      {20, "CapsLock"},
    {27, "Esc"},        {32, "Space"},      {33, "PageUp"},      {34, "PageDown"},   {35, "End"},
    {36, "Home"},       {37, "Left"},       {38, "Up"},          {39, "Right"},      {40, "Down"},
    {41, "Select"},     {42, "Print"},      {43, "Exec"},        {44, "PrintScreen"}, {45, "Insert"},
    {46, "Delete"},     {47, "Help"},       {91, "LWin"},        {92, "RWin"},       {93, "Apps"},
    {95, "Sleep"},      {106, "NP*"},       {107, "NP+"},        {108, "NP sep"},    {109, "NP-"},
    {110, "NP."},       {111, "NP/"},       {144, "NumLock"},    {145, "ScrollLock"}, {166, "Back"},
    {167, "Forward"},   {169, "Stop"},      {170, "Search"},     {171, "Favorites"}, {172, "Web/Home"},
    {180, "Mail"},      {182, "MyComputer"}, {183, "Calculator"}, {186, ";"},        {187, "="},
    {188, ","},         {189, "-"},         {190, "."},          {191, "/"},         {192, "`"},
    {219, "["},         {220, "\\"},        {221, "]"},          {222, "'"},         {226, "Macro"},
};

// The key name without modifiers.
QString plainName(int code) {
  // Digits and capital letters have key codes equal to their character codes, so they need no
  // table entry.
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return QString(QChar(code));
  // Keypad digits: code 100 gives "NP4".
  if (code >= 96 && code <= 105) return QStringLiteral("NP%1").arg(code - 96);
  // Function keys: code 112 gives "F1" and 123 gives "F12".
  if (code >= 112 && code <= 123) return QStringLiteral("F%1").arg(code - 111);
  for (const GlobalKeyNameEntry &e : kKeyNames)
    if (e.code == code) return QString::fromLatin1(e.name);
  return QStringLiteral("<%1>").arg(code);
}

struct HotKeyCommand {
  Cmd::Id id;
  const char *name;
};

// The commands a hot key can post, with their hot-key command names.
const HotKeyCommand kHotKeyCommands[] = {
    {Cmd::PlayPause, "Player.PlayPause"},        {Cmd::SeekForward, "Seek.Forward"},
    {Cmd::SeekBackward, "Seek.Backward"},         {Cmd::SeekForwardLarge, "Seek.JumpForward"},
    {Cmd::SeekBackwardLarge, "Seek.JumpBackward"}, {Cmd::VolumeUp, "Sound.VolumeUp"},
    {Cmd::VolumeDown, "Sound.VolumeDown"},        {Cmd::Mute, "Sound.Mute"},
    {Cmd::PrevFile, "PlayList.Prev"},             {Cmd::NextFile, "PlayList.Next"},
    {Cmd::Minimize, "App.Minimize"},              {Cmd::Maximize, "App.Maximize"},
    {Cmd::HideFromBoss, "App.HideFromBoss"},
};

// No entry of kHotKeyCommands has this name, so a binding that carries it can be grabbed but finds
// no command to post.
const QString kWrongResult = QStringLiteral("wrong result");

}  // namespace

QString HotKeyName(int code, int modifiers) {
  QString name = plainName(code);
  // A modifier key has an empty name; returning here keeps a bare "Ctrl+" from being built.
  if (name.isEmpty()) return name;
  // Each prefix goes to the front, so they are added in reverse: Shift first and Ctrl last gives
  // "Ctrl+Alt+Shift+", the order ParseHotKey expects.
  if (modifiers & qx::platform::ssShift) name.prepend(QStringLiteral("Shift+"));
  if (modifiers & qx::platform::ssAlt) name.prepend(QStringLiteral("Alt+"));
  if (modifiers & qx::platform::ssCtrl) name.prepend(QStringLiteral("Ctrl+"));
  return name;
}

namespace {

// The chord-name bits (ssShift, ssAlt, ssCtrl) of hot-key modifier bits.
int shiftStateOf(int modifiers) {
  // Chords are parsed and grabbed with hk bits while HotKeyName takes ss bits; the log messages
  // need this translation.
  return (modifiers & qx::platform::hkShift ? qx::platform::ssShift : 0) |
         (modifiers & qx::platform::hkAlt ? qx::platform::ssAlt : 0) |
         (modifiers & qx::platform::hkControl ? qx::platform::ssCtrl : 0);
}

// Removes `prefix` (letter case ignored) from the front of `rest`; true when it was there.
bool takePrefix(QString &rest, QLatin1String prefix) {
  if (!rest.startsWith(prefix, Qt::CaseInsensitive)) return false;
  rest.remove(0, prefix.size());
  return true;
}

}  // namespace

THotKeyChord ParseHotKey(const QString &chord) {
  THotKeyChord out;
  QString rest = chord;
  // Each prefix is tried once, in this order. "Alt+Ctrl+A" loses only "Alt+", and the remaining
  // "Ctrl+A" matches no key name, so key stays 0.
  if (takePrefix(rest, QLatin1String("Ctrl+"))) out.modifiers |= qx::platform::hkControl;
  if (takePrefix(rest, QLatin1String("Alt+"))) out.modifiers |= qx::platform::hkAlt;
  if (takePrefix(rest, QLatin1String("Shift+"))) out.modifiers |= qx::platform::hkShift;
  // The modifier keys have no name of their own: a chord of modifiers alone names no key.
  if (rest.isEmpty()) return out;
  if (rest == QLatin1String("BkSp")) {
    out.key = 8;
    return out;
  }
  // Finds the code by building the name of every code and comparing, so "<173>" is read back as
  // 173. The walk stops above 0, which leaves "Zilch" as no key; the comparison is case-sensitive,
  // so "a" matches nothing.
  for (int code = 255; code > 0; --code)
    if (plainName(code) == rest) {
      out.key = code;
      break;
    }
  return out;
}

QList<int> HotKeyAlternateKeys(const QString &chord) {
  // 191 is the slash key and 111 the keypad's divide key: "Ctrl+/" yields 111 as a second key,
  // while "NP/" parses to 111 and gets none.
  return ParseHotKey(chord).key == 191 ? QList<int>{111} : QList<int>{};
}

QString HotKeyCommandName(int commandId) {
  for (const HotKeyCommand &c : kHotKeyCommands)
    if (c.id == commandId) return QString::fromLatin1(c.name);
  return kWrongResult;
}

QList<int> HotKeyCommandsNamed(const QString &name) {
  QList<int> out;
  for (const HotKeyCommand &c : kHotKeyCommands)
    if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) out << c.id;
  return out;
}

TGlobalKeys::TGlobalKeys(const CXMLPrefs *prefs, std::unique_ptr<HotKeyGrabber> grabber, Hooks hooks)
    : grabber_(std::move(grabber)), hooks_(std::move(hooks)) {
  if (!grabber_) {
    LogMsg(" GlobalKeys: no X11 display, system-wide hot keys are not available");
    return;
  }
  // Set before the first grab below, so that no press can find the callback empty.
  grabber_->Pressed = [this](int id) { pressed(id); };
  if (!prefs) return;
  struct Binding {
    QString name, chord;
  };
  // The rows are copied into strings while the document is accessible; grabbing and its logging
  // happen after that access has ended.
  const QList<Binding> bindings = prefs->WithDocument([](pugi::xml_node root) {
    QList<Binding> out;
    for (pugi::xml_node row : S::FindList(root, S::GlobalKeys_List).children()) {
      if (!S::IsListItem(row, S::GlobalKeys_List)) continue;
      QString name, chord;
      for (pugi::xml_attribute a : row.attributes()) {
        const QString attr = QString::fromUtf8(a.name());
        // The first attribute of each name wins. The test is for null, not empty, so an empty
        // first value still counts and a later duplicate is ignored.
        if (name.isNull() && attr.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
          name = QString::fromUtf8(a.value());
        else if (chord.isNull() && attr.compare(QLatin1String("Key"), Qt::CaseInsensitive) == 0)
          chord = QString::fromUtf8(a.value());
      }
      bool ok = false;
      const int id = name.trimmed().toInt(&ok);
      // A missing or non-numeric identifier does not drop the row: it keeps its place and its
      // chord is still grabbed, under the name that fires nothing.
      out << Binding{ok ? HotKeyCommandName(id) : kWrongResult, chord};
    }
    return out;
  });
  for (const Binding &b : bindings) RegisterKey(b.chord, b.name);
}

TGlobalKeys::~TGlobalKeys() = default;

void TGlobalKeys::RegisterKey(const QString &chord, const QString &name) {
  // Numbers follow the position in keys_, starting at 1; they stay unique because entries are only
  // ever appended.
  const int id = int(keys_.size()) + 1;
  // Entered before anything can fail, so Keys() also lists bindings that were not grabbed. The
  // flags are filled in at the end through last().
  keys_ << TSysHotKey{id, name, chord, false};
  const THotKeyChord parsed = ParseHotKey(chord);
  if (parsed.key == 0) {
    LogMsgW(QStringLiteral(" GlobalKeys: \"%1\" names no key, %2 is not registered").arg(chord, name));
    return;
  }
  if (!grabber_) return;
  QList<int> codes{parsed.key};
  // Alternate keys are grabbed under the same id, so pressing either one fires this binding.
  codes << HotKeyAlternateKeys(chord);
  bool grabbed = false, held = false;
  for (int code : codes) {
    switch (grabber_->Grab(id, code, parsed.modifiers)) {
      case HotKeyGrabber::Result::Grabbed:
        grabbed = true;
        break;
      case HotKeyGrabber::Result::Taken:
        held = true;
        LogMsgW(QStringLiteral(" GlobalKeys: \"%1\" is held by another program, %2 is not registered")
                    .arg(HotKeyName(code, shiftStateOf(parsed.modifiers)), name));
        break;
      case HotKeyGrabber::Result::NoSuchKey:
        LogMsgW(QStringLiteral(" GlobalKeys: \"%1\" has no key on this keyboard, %2 is not registered")
                    .arg(HotKeyName(code, shiftStateOf(parsed.modifiers)), name));
        break;
    }
  }
  // One successful grab is enough. If "/" is held elsewhere but the keypad key is obtained,
  // Grabbed is true and Held false; Held needs every attempt to fail and at least one to be Taken.
  keys_.last().Grabbed = grabbed;
  keys_.last().Held = !grabbed && held;
}

void TGlobalKeys::Fire(const QString &name) {
  // Either hook may be unset: without this one presses are never suspended, and without
  // postCommand they do nothing.
  if (hooks_.suspended && hooks_.suspended()) return;
  for (int command : HotKeyCommandsNamed(name))
    if (hooks_.postCommand) hooks_.postCommand(command);
}

void TGlobalKeys::pressed(int id) {
  // Copies: a posted command never runs before this returns, but keep the walk independent.
  const QList<TSysHotKey> keys = keys_;
  for (const TSysHotKey &k : keys)
    if (k.Id == id) Fire(k.Name);
}

std::unique_ptr<GlobalKeysModule> MakeCoreGlobalKeys() {
  TGlobalKeys::Hooks hooks;
  hooks.postCommand = [](int command) {
    // frMain is looked up at each press, not captured, so a press while there is no main window or
    // no handle is dropped.
    if (frMain && frMain->Handle())
      qx::platform::postMessage(frMain->Handle(), qx::platform::WM_PLAYERCOMMAND, std::uintptr_t(command), 0);
  };
  // Read at each press, so suspending and resuming need no change to the grabs.
  hooks.suspended = [] { return GlobalKeysSuspended.load(); };
  return std::make_unique<TGlobalKeys>(CorePrefs(), qx::platform::makeX11HotKeyGrabber(), std::move(hooks));
}
