#pragma once
// TCore: the player's one application object. The program body creates it, lets it load the
// settings, the language and the command line, creates the main window, asks it to show the
// skinned window and to create the modules, runs the message loop, then asks it to store the
// state, free the modules in a fixed order and end the process.
//
// While the player runs, TCore is the service point every subsystem reaches through the
// global `Core` (nullptr until the constructor has returned and the program body stored it):
// settings (Prefs), data folder, alerts, on-screen texts, command execution, the kept
// playlist, title macros, the volume bar and the recent-folder list.
//
// Every step is logged; a text beginning with "+" opens a step, "-" closes it. Modules built
// by other subsystems come from the registry in Modules.h and may be absent.
//
// GUI thread only, except where said.
#include "core/CmdParams.h"
#include "core/FontHelper.h"
#include "core/LanguageManager.h"
#include "core/ModelManager.h"
#include "core/Modules.h"
#include "core/SystemHelper.h"
#include "core/VersionInfo.h"
#include "core/XMLPrefs.h"
#include "platform/MessageBus.h"

#include <QDateTime>
#include <QTime>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <functional>
#include <memory>
#include <optional>

class OSDServices;
class QTimer;
class TAppProxy;
struct PrefsHooks;

// Inputs of the data-folder rule (TCore::GetDataDir gathers them; tests give their own).
struct DataDirInputs {
  QString programDir;    // folder of the program ("QX.portable" and "QX.temp" live here)
  QString userDataRoot;  // $XDG_DATA_HOME/Velvane
  bool useChoice = false;
  bool portableChoice = false;
  bool hasPrefs = false;         // a settings store exists
  bool prefsPortable = false;    // its "App.Portable"
  bool isAdmin = false;
  // Whether a file can be created in the folder (creates and deletes "QX.temp").
  std::function<bool(const QString &folder)> probeWritable;
};

// Inputs of the title macros (TCore::ExpandTitleTags gathers them; tests give their own).
struct TitleTagInputs {
  QTime now;
  bool hasPlayer = false;
  std::int64_t position = 0;  // ms
  std::int64_t duration = 0;  // ms
  bool reversePlayTime = false;
  bool removeZerosOfTime = false;
  QString currentSkinName;
  QString videoSkinName;
  bool hasMainWindow = false;
  QString skinTitle;
};

class TCore {
 public:
  // The constructor is the start-up step "Create": log banner, helpers, command line,
  // language manager, settings (loaded or defaults with the first-start questions), language,
  // settings upgrade. With "/INSTALL" or "/UNINSTALL" the process ends here (orderly halt).
  explicit TCore(const QStringList &arguments);
  ~TCore();
  TCore(const TCore &) = delete;
  TCore &operator=(const TCore &) = delete;

  // --- Steps of the program's life, called by the program body in this order ---
  void PostCreate();
  void ShowGUI();
  void LoadModules();
  void ProcessCmdLine(const QStringList &arguments);
  void DeactivateProxy();
  void HideGUI();
  // `processEnds`: the process ends after it (the program's exit), so a restart asked for starts
  // within it, before the end can come.
  void FreeModules(bool processEnds = false);
  // Frees the rest, restarts the program when RestartOnExit is set and, with `endProcess`,
  // ends the process at once (no orderly halt): exit code 0, or 1 when a file of the data
  // folder could not be saved on the way out.
  void Destroy(bool endProcess = true);
  // The process ends with `code` unless a later failure sets another (a start-up step that
  // cannot go on, such as a renderer library that cannot be bound, gives 1).
  void SetExitCode(int code) { exitCode_ = code; }
  // The code the process ends with (any thread): 1 also while a file of the data folder that the
  // exit could not save is lost (a save given up on that ended well since is not).
  int ExitCode() const;

  // Loads the skin named by "FrontEnd.Skin" again, keeping the playlist panel's width.
  void ReloadSkin();
  // The 100 ms core timer's handler: hand-off queue, then every Notifier callback.
  void TimerTick();
  // Acts on the queued hand-off texts (PlayParam), in order; also from inside an earlier
  // text's open.
  void PlayParams();
  // The command model "App.Exit": play history, erase-on-exit, then quit the message loop.
  void AppExit();

  // --- Settings ---
  void LoadPrefs();
  void InitPrefs();
  void UpgradePrefs();
  // Saves the store (errors ignored); with `freeStore` frees it.
  void SavePrefs(bool freeStore);
  // Loads the language named by "FrontEnd.Language"; a missing file is fatal: a message box
  // and a posted quit (start-up goes on, the message loop then ends at once).
  void ReloadLang();

  // --- Services ---
  // Shows a message: on the on-screen display when "OSD.Info.AlertMsg" is on and
  // `forceWindow` is false, else in the modal alert window.
  void Alert(const QString &text, bool forceWindow = false, int extraSeconds = 0);
  // Hands the text to the on-screen display; nothing before the main window made it.
  void ShowOSD(const QString &text, int extraSeconds = 0, int sizeDelta = 0);
  // Runs the command executor for one command at once; true when handled.
  bool ExecuteCommand(int id);
  // The data folder with a trailing "/", created when missing.
  QString GetDataDir(bool useChoice = false, bool portableChoice = false);
  static QString ResolveDataDir(const DataDirInputs &in);
  // Saves "Last.PlayListIdx" / "Last.PathFileName" and the kept playlist "QX.qxp". While the
  // delayed save is armed and the program is not closing (a stop of playback), the list goes
  // with that save, a few seconds on, rather than at once.
  void SavePlayList();
  // Saves both at once; `inBackground`: the list as it is now, written on a worker thread (a
  // failure is told when it is known).
  void SavePlayListNow(bool inBackground = false);
  // A file the player keeps (settings, kept playlist, per-file settings, recent folders)
  // could not be written; the previous file is left as it was and the next save tries again.
  // The user is told once per file and session, naming the file and the reason: at once
  // (display or alert window) while the window is up; the failures of the store on the way
  // out are told together in one message at its end, and the exit code becomes 1.
  void SaveFailed(const QString &path, const QString &why);
  // Replaces "{TIME}", "{POS}", "{DUR}" and "{TITLE}" in a skin text.
  QString ExpandTitleTags(const QString &templ) const;
  // The same as it reads at `utcMs` (milliseconds since 1970 UTC): the clock's text ahead of time.
  QString ExpandTitleTagsAt(const QString &templ, qint64 utcMs) const;
  static QString ExpandTitleTagsWith(const QString &templ, const TitleTagInputs &in);
  PlaybackFacadeModule *GetDShowHelper() const { return DShowHelper.get(); }
  // The volume bar's position; 0 without a main window.
  int GetVolume() const;
  void SetVolume(int value);
  QString GetVersionText() const;
  QString GetExeName() const;
  // The program folder with a trailing "/".
  QString GetExeDir() const;
  qx::platform::WindowHandle GetAppHandle() const;
  // Logs "!E:%.8x (text)" when `result` is a failure code (negative).
  void LogIfFailed(std::int32_t result, const QString &text) const;
  // The recent-folder list; waits for its loading to finish. GUI thread.
  QStringList &RecentPaths();
  // Writes the recent-folder list to "LP.txt" (later copies of a path left out).
  void SaveRecentPaths();
  // The application's exception handler: saves the kept playlist, logs "!Exception: ...".
  void AppException(const QString &message);

  // Ends the process through the orderly halt: closes the session log ("= Session End =")
  // and exits with `code`.
  [[noreturn]] static void Halt(int code = 0);

  // --- Owned parts ---
  QDateTime LastParamTime;
  double SavedMasterVolume = -1;
  std::unique_ptr<TCmdParams> CmdParams;
  std::unique_ptr<CVersionInfo> VerInfo;
  std::unique_ptr<TSystemHelper> SysHelper;
  std::unique_ptr<TFontHelper> FontHelper;
  std::unique_ptr<AppLogicModule> AppLogic;
  std::unique_ptr<TModelManager> MdlMgr;
  std::unique_ptr<CLanguageManager> LangMgr;
  std::unique_ptr<CXMLPrefs> Prefs;
  std::unique_ptr<SoundModule> SndG;
  std::unique_ptr<MediaSettingsModule> MediaSettings;
  OSDServices *OSDManager = nullptr;  // set by the main window; not owned
  std::unique_ptr<GlobalKeysModule> GlobalKeys;
  std::unique_ptr<PlayListModule> PlayList;
  std::unique_ptr<RemoteControlModule> WinIRC;
  QTimer *Timer = nullptr;  // created by the main window; freed by FreeModules
  TBlindNotifier Notifier;
  std::unique_ptr<SkinModule> Skin;
  std::unique_ptr<PlaybackFacadeModule> DShowHelper;
  std::unique_ptr<CommandCenterModule> Center;
  std::unique_ptr<CommandExecutorModule> Executor;
  // The single-instance channel (made by PostCreate; drained by TimerTick).
  std::unique_ptr<TAppProxy> Proxy;
  // Set before PostCreate when the launcher's hand-off found the copy that holds the channel
  // not answering (its process; -1 when not known): the single-instance check gives that copy
  // only one short look more (another that holds the channel by then is waited for as usual).
  qint64 HolderFoundSilent = 0;
  // Set before PostCreate when this start is a restart whose wait for the copy it replaces ran
  // out (that copy hangs at its exit): nothing is handed to that copy.
  bool ReplacedCopyHung = false;
  // Set once a command line was acted on (the on-screen display shows nothing before).
  bool CmdLineDone = false;
  // The arguments of the command line acted on last (the main window reads its window
  // switches from them when it starts the file).
  QStringList LastCmdLine;
  // The playlist steps of ProcessCmdLine (the program body installs them over its playlist):
  // add the names at the end (one name as a single add) and call `added` once with the index
  // of the first added entry (-1 when nothing was added) — before returning when no folder
  // tree is walked, else once the walk, which runs in the background, has found it; play the
  // entry `index` (stopping loaded media first); is the name a video file by the file-type table.
  std::function<void(const QStringList &files, std::function<void(int first)> added)> CmdLineAdd;
  std::function<void(int index, const QString &name)> CmdLinePlay;
  std::function<bool(const QString &name)> CmdLineIsVideo;

 private:
  PrefsHooks MakePrefsHooks();
  void LoadSkinNamed(const QString &name);
  // The skin named by the settings becomes the current one; a missing one gives the built-in
  // skin at once (the window shown and repainted) and false.
  bool SettingsSkinOrBuiltin(QString *name);
  bool SkinExists(const QString &name) const;
  void RestorePlaylistBackup();
  void KeepBrokenPlaylist(const QString &kept);
  void StartRecentPathsLoading();
  void StartSharedIconsKeyJob();
  void StoreStateOnExit();

  QString programPath_;
  // The data folder as GetDataDir last found it for these inputs: found again only when they
  // change, since each look touches the folder (which may be a share that stopped answering
  // since) and the window's thread asks at every save.
  struct DataDirSeen {
    bool hasPrefs = false, prefsPortable = false, isAdmin = false;
    QString dir;
  };
  std::optional<DataDirSeen> dataDirSeen_;
  QStringList arguments_;
  QFuture<QStringList> recentPathsLoading_;
  QStringList recentPaths_;
  bool recentPathsReady_ = false;
  // "LP.txt" was there but not read (too large, or no regular file): it is never written over.
  std::atomic<bool> recentPathsRefused_{false};
  QFuture<void> sharedIconsJob_;
  bool fatalLanguageShown_ = false;
  TCommandModel *appExitModel_ = nullptr;
  // Saves that failed: the files already told of, the ones to tell at the end of the store
  // on the way out (while storingOnExit_), and the exit code that results.
  QStringList saveFailuresTold_;
  QStringList saveFailuresPending_;
  bool storingOnExit_ = false;
  std::atomic<int> exitCode_{0};
  mutable std::mutex lostSavesMutex_;
  QStringList lostSaves_;  // files of the data folder not saved on the way out, nor kept
  // FreeModules' part up to the last save (the saves and what they need).
  void freeModulesSaving(bool processEnds);
  // Starts the new copy of a restart asked for (RestartOnExit), once.
  void startRestart();
  bool restartStarted_ = false;
  // Saves the kept playlist a few seconds after it changed (armed once it was read at start).
  std::unique_ptr<QTimer> playlistSaveTimer_;
  // The skin the start-up took from the settings (which a "/SKIN=" start stored there), until
  // the start's own command line or another skin load: that command line then names a skin
  // already tried, and trying it again would only repeat its load and its message.
  QString skinTriedAtStart_;
};

// The core object; nullptr until its constructor has returned.
extern TCore *Core;
// The core's settings store; nullptr without a core or before the settings are loaded.
inline CXMLPrefs *CorePrefs() { return Core ? Core->Prefs.get() : nullptr; }

// Core flags used across subsystems.
extern std::atomic<bool> AppClosing;             // the message loop has ended
extern std::atomic<bool> ModulesFreeing;         // FreeModules runs
extern std::atomic<bool> StartupPlaylistLoaded;  // false while the kept playlist is read at start
extern std::atomic<bool> RestartOnExit;          // start the program again when it ends
// Name of the skin in use ("<DX-47>" for the built-in one). GUI thread.
extern QString CurrentSkinName;
// "PlayList.Separator" (at most 255 characters). GUI thread.
extern QString PlaylistSeparator;

// The global LogIfFailed: through Core, nothing while Core is nullptr.
void LogIfFailed(std::int32_t result, const QString &text);
