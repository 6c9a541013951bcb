#pragma once
// TAppLogic: binds the model registry to the player. LinkModels registers the named command
// models that skin buttons, menus and windows execute (most post a fixed command identifier
// to the main window, a few call an operation directly) and the fourteen integer state models
// that mirror the player's state and turn a change of their value into a posted command.
// It also holds the user-level operations several commands share: the settings dialog with
// its media reload, opening and adding files and folders, disc playback, saving the playlist,
// help, about and the shutdown countdown.
//
// The core creates it with the model manager, calls LinkModels once the playlist and the main
// window exist, and UnlinkModels before the model manager goes. GUI thread only.
#include "core/Modules.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TLazyModeller;
class TModelManager;
class TSInt32Model;
class OptionsDialog;

// Set by a media-reload requester while the player was paused before the reload.
extern bool OpenPaused;
// True while the shutdown countdown window is open.
extern bool ShutdownCountdownOpen;
// True while the save-playlist dialog is open.
extern bool SaveDialogOpen;

class TAppLogic : public AppLogicModule {
 public:
  explicit TAppLogic(TModelManager &manager);
  ~TAppLogic() override;

  void LinkModels() override;
  void UnlinkModels() override;

  // Opens the options dialog at its remembered category, or at page `pageIndex` when given.
  void ShowPreferences(int pageIndex = -1);
  void OpenFiles();
  void AddFiles();
  void AddFolder();
  void ShowHelp();
  void PowerOff();
  void ShowAbout();
  void StopPlayer();
  void SavePlayList();
  void PlayDiscDrive();
  void OpenDiscFolder();
  void ReloadMedia() override;
  // Reopens the playing entry in its play or pause state: the reload marks (OpenPaused here
  // and on the playlist) are raised when `keepPause` and the engine is paused (state 3), the
  // entry is reloaded, paused again when it was, and the marks are cleared, so they never
  // outlive this call.
  void ReloadMediaKeepingPause(bool keepPause) override;
  void ShowCommandHelp();
  void PlayDiscPath(const QString &path);
  // The proposed file name of the save dialog.
  QString DefaultPlayListName() const;

  // The disc index of a folder (VIDEO_TS.IFO, VIDEO_TS/VIDEO_TS.IFO, index.bdmv,
  // BDMV/index.bdmv, first found); empty when none.
  static QString FindDiscIndex(const QString &folder);
  // Roots of mounted optical discs in the order they are searched. Tests replace it.
  std::function<QStringList()> OpticalRoots;

  TModelManager &Manager;

 private:
  void post(int id);
  void playChanged(TSInt32Model *self);
  void stopChanged(TSInt32Model *self);
  TSInt32Model *makeState(const char *name, int initial, std::function<void(TSInt32Model *)> onChange);
  void playAfterOpen(int countBefore, bool byDialog);

  std::unique_ptr<TLazyModeller> modeller_;
  QList<QString> stateNames_;
};

// The running core's application logic; null before the core exists.
TAppLogic *CoreAppLogic();

std::unique_ptr<AppLogicModule> MakeAppLogic(TModelManager &manager);

// The options dialog's maker, registered by the options subsystem: it creates the dialog (as
// a QDialog widget when it is to be shown modally); the caller shows it and frees it.
void setOptionsDialogFactory(std::function<OptionsDialog *()> factory);
// True when a factory for the options dialog is registered.
bool hasOptionsDialog();
