#pragma once
// The command table: every way of driving the player (key chord, remote-control button, hot
// key, menu, button) ends as one numeric command identifier. TCommandCenter binds a key chord
// and a remote-control button to each of the 125 identifiers of the ten categories, stores
// the bindings in the settings ("Command.c050" = "F2|Button_1"), turns key presses into chord
// text, looks chords and buttons up, and runs an identifier by sending WM_PLAYERCOMMAND to the
// main window, whose handler passes it to the command executor.
//
// The identifiers, their categories and default bindings come from the command catalogue.
// The core owns the running player's table (TCore::Center); GUI thread only.
#include "core/CommandCatalogue.h"
#include "core/Modules.h"
#include "platform/MessageBus.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <utility>

class CXMLPrefs;

// One binding. Key and Lirc are empty when unbound.
struct TCommand {
  int Id = -1;
  QString Key;   // chord text ("Ctrl+I", "Space", "Shift+NP+")
  QString Lirc;  // remote-control button name as the remote-control server reports it
};

// Chord text of a virtual-key code and a shift state (ssShift | ssAlt | ssCtrl): the key's
// name ("Enter", "F1", "NP+", "<124>" for unnamed codes) after the prefixes "Ctrl+", "Alt+",
// "Shift+" in that order. A modifier key alone yields only its prefixes ("Shift+").
QString KeyName(int virtualKey, int shift);

class TCommandCenter : public CommandCenterModule {
 public:
  // What the table needs from the rest of the player; empty members mean "absent" and read as
  // false / do nothing.
  struct Hooks {
    // The settings store (nullptr when none exists yet).
    std::function<CXMLPrefs *()> prefs;
    // The main window's message handle for WM_PLAYERCOMMAND (0: none, Execute does nothing).
    std::function<qx::platform::WindowHandle()> mainWindow;
    // Text of a language key.
    std::function<QString(const QString &key)> translate;
    // On-screen display text (unhandled remote buttons).
    std::function<void(const QString &text)> showOSD;
    // Brings the application to the front keeping its topmost state.
    std::function<void(bool topMost)> forceForeground;
    // Whether any built-in button bound to `id` is down (check marks) / the stay-on-top button.
    std::function<bool(int id)> buttonDownFor;
    // Whether the built-in button in `slot` is enabled (commands gated by a button).
    std::function<bool(int slot)> buttonEnabled;
    std::function<bool()> stayOnTopDown;
    // Check-mark state kept elsewhere: subtitles shown, hibernate / power off at playlist end.
    std::function<bool()> subtitlesShown;
    std::function<bool()> hibernateAtEnd;
    std::function<bool()> powerOffAtEnd;
    // The picture-settings aspect-ratio pair, when the main window has that model.
    std::function<std::optional<std::pair<int, int>>()> aspectRatio;
  };

  // Empty table, then LoadBindings; FromRemote false, HelpCategory -1.
  explicit TCommandCenter(Hooks hooks = Hooks());
  ~TCommandCenter() override;
  TCommandCenter(const TCommandCenter &) = delete;
  TCommandCenter &operator=(const TCommandCenter &) = delete;

  // The hooks the table was made with.
  const Hooks &GetHooks() const { return hooks_; }

  // Reads "Command.c%.3d" of every identifier in category order and splits it at the first
  // "|" into chord and button (no "|": all chord). Without a settings store nothing is read.
  void LoadBindings();
  // Writes "Command.c%.3d" := Key + "|" + Lirc for every record (does not save the file).
  void SaveBindings();
  // Unbinds all 125 identifiers (creating missing records) unless `skip`.
  void ClearBindings(bool skip = false);
  // ClearBindings, then the default chords and buttons.
  void LoadDefaults();
  // Stores the binding in the last record with this Id, appending one when none.
  void SetBinding(int id, const QString &key, const QString &lirc);
  QString KeyOf(int id) const;
  QString RemoteButtonOf(int id) const;
  // Language texts "Command.%.3d" / "Command.Category.%d".
  QString CommandName(int id) const;
  QString CategoryName(int index) const;
  // The identifier bound to the chord and/or button (letter case ignored, last match wins);
  // NoCommand when none. Empty texts never match.
  int FindCommand(const QString &key, const QString &lirc) const;

  // Sends WM_PLAYERCOMMAND (wParam id) to the main window and returns when it has run.
  void Execute(int id) override;
  // FromRemote := false; Execute(FindCommand(key, "")). Nothing for an empty chord.
  void ExecuteKey(const QString &key);
  // A remote-control button press: the capture hook, else the bound command (FromRemote set,
  // optional bring-to-front), else the unhandled-button text on the on-screen display.
  void ExecuteRemote(const QString &button);
  // The remote-control help page of the current category; advances the category.
  QString HelpText();
  // Whether a menu shows a check mark beside the command (its catalogue check rule).
  bool IsCommandChecked(int id) const;
  // Whether a menu offers the command: a command gated by a built-in button is enabled while
  // that button is (true when nothing tells otherwise); -1 and unknown identifiers never are.
  bool IsCommandEnabled(int id) const;

  // The bindings in insertion order.
  const QList<TCommand> &Commands() const { return commands_; }
  void SetMainWindowHandle(qx::platform::WindowHandle handle) { mainWindowHandle_ = handle; }
  qx::platform::WindowHandle MainWindowHandle() const { return mainWindowHandle_; }

  int HelpCategory = -1;
  bool FromRemote = false;
  // Set while the keyboard options page captures a remote button; returns true when consumed.
  std::function<bool(const QString &button)> OnRemoteButton;

 private:
  CXMLPrefs *prefs() const;

  Hooks hooks_;
  QList<TCommand> commands_;
  qx::platform::WindowHandle mainWindowHandle_ = 0;
};

// The running player's command table (TCore::Center); nullptr while the core has none.
TCommandCenter *CoreCommandCenter();

// Says that a command cannot act because its window or service is not built yet: the
// on-screen display shows "OSD.NotAvailableYet" with the command's display name, and the
// session log keeps " Command <id> not available yet: <name>". Every command whose window is
// missing reports through here, so none is silently dead.
void SayNotAvailableYet(int id);
