#pragma once
// TGlobalKeys: the system-wide hot keys. Created at start when "Modules.GlobalKeys.enabled" is
// on; reads the bindings once (the "Keys" rows of the settings element "GlobalKeys": "Name" a
// command identifier, "Key" a chord such as "Ctrl+Alt+PageDown"), grabs each chord through the
// platform's grabber and posts the bound player command to the main window for each press.
// Changes of the bindings take effect at the next start. Destroying it releases every grab.
//
// Only thirteen commands can be hot keys; a binding of any other identifier is grabbed under
// the name "wrong result" and fires nothing. A chord whose key name is unknown is not grabbed
// (a key code of 0 would take every chord with those modifiers); that, a key missing from the
// keyboard and a chord another program holds are logged.
//
// GUI thread only.
#include "core/Modules.h"
#include "platform/HotKeyGrabber.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CXMLPrefs;

// A parsed chord: hkAlt | hkControl | hkShift and a Windows virtual-key code (0: no key).
struct THotKeyChord {
  int modifiers = 0;
  int key = 0;
  bool operator==(const THotKeyChord &o) const { return modifiers == o.modifiers && key == o.key; }
};

// The hot keys' name of a key code ("PageDown", "NP/", "BackSpace", "`", "<173>" for codes the
// table lacks, empty for the modifier keys), preceded for a named key by "Ctrl+", "Alt+" and
// "Shift+" for the bits ssCtrl, ssAlt and ssShift of `modifiers` (the order in which chords
// are written).
QString HotKeyName(int code, int modifiers = 0);
// Reads a chord: the prefixes "Ctrl+", "Alt+", "Shift+" in this order (letter case ignored,
// another order is not recognised), then a key name compared exactly. Besides the names of
// HotKeyName the command table's spelling "BkSp" is accepted. Key 0 when the name is unknown.
THotKeyChord ParseHotKey(const QString &chord);
// Further keys a chord's key name stands for: the command table writes both the slash key and
// the keypad's divide key as "/", so a hot key "/" answers to both.
QList<int> HotKeyAlternateKeys(const QString &chord);
// The hot-key command name of a command identifier ("PlayList.Next" for 250), "wrong result"
// for identifiers that cannot be hot keys.
QString HotKeyCommandName(int commandId);
// The command identifiers whose hot-key command name equals `name` (letter case ignored).
QList<int> HotKeyCommandsNamed(const QString &name);

class TGlobalKeys : public GlobalKeysModule {
 public:
  struct Hooks {
    // Posts WM_PLAYERCOMMAND with the identifier to the main window.
    std::function<void(int commandId)> postCommand;
    // True while the options dialog shows its hot-key page: presses do nothing.
    std::function<bool()> suspended;
  };

  // Reads the bindings of `prefs` (none when it has no "GlobalKeys" element) and grabs them
  // through `grabber`; with no grabber (no X11 display) it logs that once and does nothing.
  TGlobalKeys(const CXMLPrefs *prefs, std::unique_ptr<qx::platform::HotKeyGrabber> grabber, Hooks hooks);
  ~TGlobalKeys() override;

  struct TSysHotKey {
    int Id;        // the grab's identifier, one per binding
    QString Name;  // the hot-key command name
    QString Chord;
    bool Grabbed;
    bool Held = false;  // not grabbed because another program holds the chord
  };
  // The bindings in the order they were read, grabbed or not.
  const QList<TSysHotKey> &Keys() const { return keys_; }

  // Grabs one chord under a command name.
  void RegisterKey(const QString &chord, const QString &name);
  // Posts every command named `name`, unless suspended.
  void Fire(const QString &name);

 private:
  void pressed(int id);

  std::unique_ptr<qx::platform::HotKeyGrabber> grabber_;
  Hooks hooks_;
  QList<TSysHotKey> keys_;
};

// The hot keys of the running player: the X11 grabber, commands posted to frMain, suspended
// while GlobalKeysSuspended is raised.
std::unique_ptr<GlobalKeysModule> MakeCoreGlobalKeys();
