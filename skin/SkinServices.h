#pragma once
// What the skin engine needs of the rest of the player, behind one replaceable interface: the
// application installs its implementation at start (SetSkinServices), tests install fakes.
// Every member has a harmless default (nothing loaded, nothing executed), so the skin engine
// works before the core, the player or the main window exist.
#include "core/Setting.h"
#include "core/XMLPrefs.h"

#include <QList>
#include <QString>
#include <QtGlobal>

class TModelManager;
class TBlindNotifier;

class ISkinServices {
 public:
  virtual ~ISkinServices() = default;

  // --- Core ---------------------------------------------------------------------------
  // The model registry (skin buttons bind to and execute models by name); may be null.
  virtual TModelManager *Models() { return nullptr; }
  // The core's 100 ms notifier the seek bar, slider and texts refresh on; may be null.
  virtual TBlindNotifier *Notifier() { return nullptr; }
  // Posts the player command `id` to the main window (runs after the current event).
  virtual void PostCommand(int id) { Q_UNUSED(id); }  // no main window to post to yet
  // Runs the player command `id` at once (the command table's Execute).
  virtual void ExecuteCommand(int id) { Q_UNUSED(id); }  // no command table yet
  // The key chord bound to command `id` ("Ctrl+O"); empty when none.
  virtual QString KeyOf(int id) {
    Q_UNUSED(id);
    return {};
  }
  // The text of a language key in the current language.
  virtual QString Translate(const QString &key);
  // Settings, named through the schema: the stored text of one key (empty when missing), and
  // its typed readings by the settings store's rules.
  virtual QString SettingText(const qx::settings::Row &row) {
    Q_UNUSED(row);
    return {};
  }
  QString Get(const qx::settings::Setting<QString> &s) { return s.bound() ? SettingText(*s.row()) : QString(); }
  int Get(const qx::settings::Setting<int> &s) {
    return s.bound() ? CXMLPrefs::ParseInteger(SettingText(*s.row()), nullptr) : 0;
  }
  bool Get(const qx::settings::Setting<bool> &s) {
    return s.bound() && CXMLPrefs::ParseBool(SettingText(*s.row()));
  }
  // The program folder ("Skins" and "Logo" lie below it).
  virtual QString ProgramDir();
  // Title template expansion ("{TIME}", "{POS}", "{DUR}", "{TITLE}").
  virtual QString ExpandTitleTags(const QString &text) { return text; }

  // --- Playback -------------------------------------------------------------------------
  // The loaded media file; empty when none.
  virtual QString CurrentFileName() { return {}; }
  virtual bool HasPlayer() { return false; }
  virtual qint64 PlayerPosition() { return 0; }  // milliseconds
  virtual qint64 PlayerDuration() { return 0; }  // milliseconds
  virtual void SetPlayerPosition(qint64 ms) { Q_UNUSED(ms); }  // no player yet
  // Volume 0..100.
  virtual int GetVolume() { return 0; }
  virtual void SetVolume(int v) { Q_UNUSED(v); }  // no player yet
  // Bookmark times (ms) of the playing playlist entry; empty when none plays.
  virtual QList<qint64> PlayingBookmarks() { return {}; }

  // --- Main window ----------------------------------------------------------------------
  // The fallback before the program installs its services has no main window: nothing to do.
  virtual void ResetMouseHideCounter() {}  // no main window hides the mouse yet
  // The advanced playlist window's volume bar follows the main window's (when it is open).
  virtual void SyncAdvancedPlaylistVolume() {}  // no advanced playlist window exists yet
};

// The installed services; a default instance when none was installed. Never null.
ISkinServices &SkinServices();
// Installs `services` (not owned; null restores the default).
void SetSkinServices(ISkinServices *services);
