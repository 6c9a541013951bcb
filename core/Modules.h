#pragma once
// The seam between the core object and the modules that other subsystems build: the skin
// engine, the playlist with its player, the playback facade, the per-file settings, the sound
// global, the global hot keys, the remote-control client, the command table, the command
// executor, the application logic and the main window.
//
// The program body registers one factory per module it links (Modules().makeX = ...) before
// the core object is created. A module whose factory is empty is absent: the core step that
// would create it logs " <module> absent" once and goes on, and every later use of it is
// skipped. Nothing else in the core tests for a module's presence.
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>
#include <memory>

class MainWindowServices;
class TModelManager;

// The skin engine as the core drives it.
class SkinModule {
 public:
  virtual ~SkinModule() = default;
  // Loads the skin by name ("-" the built-in one) and applies it to the main window.
  virtual void LoadSkin(const QString &name) = 0;
  // Shows the cover picture `name` ("" the one found for the media, "empty" none).
  virtual void LoadCover(const QString &name) = 0;
  virtual void RefreshVideoPanel() = 0;
};

// The kept playlist with its player (TPlayList).
class PlayListModule {
 public:
  virtual ~PlayListModule() = default;
  virtual void Clear() = 0;
  // Stops the playing entry (which saves the kept playlist when a file was loaded).
  virtual void Stop() = 0;
  // Reads / writes the own playlist format. A failed write leaves the file as it was and
  // gives the reason in `error`.
  virtual bool AddFromQXP(const QString &path) = 0;
  virtual bool SaveToQXP(const QString &path, QString *error = nullptr) = 0;
  // The same write, off the calling thread where the list can: `done` gets the result and the
  // reason of a failure on the calling thread, at once or later.
  virtual void SaveToQXPInBackground(const QString &path, std::function<void(bool, const QString &)> done) {
    QString error;
    const bool ok = SaveToQXP(path, &error);
    if (done) done(ok, error);
  }
  virtual int Count() const = 0;
  // Index of the entry carrying the playing mark, -1 when none.
  virtual int PlayingIndex() const = 0;
  // Path of the playing entry; empty when none.
  virtual QString PlayingPath() const = 0;
  virtual bool ShuffleOn() const = 0;
  virtual int IndexOfPath(const QString &path) const = 0;
  virtual void Delete(int index) = 0;
  // The object registered as the model "PlayList".
  virtual void *ModelObject() = 0;
  // Called after every change of the list (the core forwards it to the model's listeners).
  virtual void SetChangeHandler(std::function<void()> handler) = 0;
  // The program is ending: work in the background (a folder walk) stops and nothing more is
  // opened, so the end does not wait for the next file.
  virtual void PrepareToClose() = 0;
  // Reads the playlist's cached options from the settings again.
  virtual void ReadOptions() = 0;
};

// The playback facade (TDirectShowHelper).
class PlaybackFacadeModule {
 public:
  virtual ~PlaybackFacadeModule() = default;
  virtual void Stop() = 0;
  // Abandons an open under way (the call that opens it returns as cancelled); nothing else.
  virtual void AbandonOpen() = 0;
  // Position and duration of the loaded media in milliseconds (0 when none).
  virtual std::int64_t Position() const = 0;
  virtual std::int64_t Duration() const = 0;
  // Brightness, contrast and saturation of the picture.
  virtual int Brightness() const = 0;
  virtual int Contrast() const = 0;
  virtual int Saturation() const = 0;
  virtual void SetBCS(int brightness, int contrast, int saturation) = 0;
  // The renderer's audio outputs as (shown name, device name) pairs, the automatic choice
  // first; empty when the renderer offers none.
  virtual QVector<QPair<QString, QString>> AudioDevices() const = 0;
  // The language names the renderer offers for disc menus, audio and subtitles, in its order.
  virtual QStringList LanguageNames() const = 0;
  // Whether the renderer can draw through video renderer row `row` ("Video.Renderer.Type"):
  // 1 yes, 0 no, -1 when it does not say.
  virtual int VideoOutputAvailable(int row) const = 0;
  // What renderer row `row` makes the renderer do, in its own words; empty when it does not say.
  virtual QString RendererChoice(int row) const = 0;
  // The video and audio decoders the renderer offers as (decoder name, description) pairs.
  virtual QVector<QPair<QString, QString>> Decoders() const = 0;
};

// The per-file settings store "ms.xml".
class MediaSettingsModule {
 public:
  virtual ~MediaSettingsModule() = default;
  virtual void Load() = 0;
  // False when the file could not be written (it stays as it was); the reason in `error`.
  virtual bool Save(QString *error = nullptr) = 0;
  // The full path of the store.
  virtual QString FileName() const = 0;
};

// The sound global: the player's volume, the system master volume (0..1) and the click.
class SoundModule {
 public:
  virtual ~SoundModule() = default;
  // -1 when the system has no master volume to read.
  virtual double GetMasterVolume() = 0;
  virtual void SetMasterVolume(double volume) = 0;
  // The mute state the volume text shows (the main window's mute button).
  virtual void SetMuted(bool muted) = 0;
  // Stores the volume (clamped to 0..100), shows it when `showOSD`, sends the stream volume
  // and, when asked for, sets the system master volume too.
  virtual void SetVolume(int volume, bool showOSD) = 0;
  // Sends the stream volume: 0 when muted, else the volume bar's position.
  virtual void ApplyStreamVolume() = 0;
  // Plays the click sound (also of an accepted remote-control button) without waiting for it.
  virtual void PlayClick() = 0;
};

// The global hot keys: grabbed while the object lives.
class GlobalKeysModule {
 public:
  virtual ~GlobalKeysModule() = default;
};

// The remote-control client.
class RemoteControlModule {
 public:
  virtual ~RemoteControlModule() = default;
  virtual void LaunchServer() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual void StopServer() = 0;
};

// The command table (`Center`): runs a command at once through the main window.
class CommandCenterModule {
 public:
  virtual ~CommandCenterModule() = default;
  virtual void Execute(int commandId) = 0;
};

// The command executor: one case per command identifier; true when handled.
class CommandExecutorModule {
 public:
  virtual ~CommandExecutorModule() = default;
  virtual bool Execute(int commandId) = 0;
};

// The application logic: binds named commands and state models.
class AppLogicModule {
 public:
  virtual ~AppLogicModule() = default;
  virtual void LinkModels() = 0;
  virtual void UnlinkModels() = 0;
  // Stops the loaded media and opens the playlist's current entry again.
  virtual void ReloadMedia() = 0;
  // ReloadMedia that leaves the reopened file paused when `keepPause` and it was paused.
  virtual void ReloadMediaKeepingPause(bool keepPause) {
    (void)keepPause;
    ReloadMedia();
  }
};

struct TModules {
  std::function<std::unique_ptr<SoundModule>()> makeSound;
  std::function<std::unique_ptr<AppLogicModule>(TModelManager &models)> makeAppLogic;
  std::function<std::unique_ptr<CommandCenterModule>()> makeCommandCenter;
  std::function<std::unique_ptr<CommandExecutorModule>()> makeExecutor;
  // The main window (a top-level widget; it lives until the process ends).
  std::function<MainWindowServices *()> makeMainWindow;
  std::function<std::unique_ptr<SkinModule>()> makeSkin;
  std::function<std::unique_ptr<MediaSettingsModule>()> makeMediaSettings;
  std::function<std::unique_ptr<PlaybackFacadeModule>()> makePlaybackFacade;
  std::function<std::unique_ptr<GlobalKeysModule>()> makeGlobalKeys;
  std::function<std::unique_ptr<PlayListModule>()> makePlayList;
  std::function<std::unique_ptr<RemoteControlModule>()> makeRemoteControl;
  // Waits for the renderer library that the program body began loading ahead of the player
  // (playback/RendererPreload.h). The player calls it before it loads the library itself and
  // keeps the result until then: it holds the early load's reference to the library, so the
  // library stays mapped. Empty when nothing was loaded ahead.
  std::function<std::shared_ptr<void>()> awaitRendererPreload;
  // Runs `then` on the GUI thread once that load ahead has ended: from the event loop, after
  // the calls given before it; at once when those have run already. Empty when nothing was
  // loaded ahead.
  std::function<void(std::function<void()> then)> whenRendererPreloadEnds;
};

// The program's module registry.
TModules &Modules();
