#pragma once
// The skin engine wired to the running player: TCoreSkinServices answers the skin engine's
// questions from the core object (`Core`) and the main window (`frMain`); TSkinModule is the
// skin engine as the core drives it (LoadSkin, LoadCover, RefreshVideoPanel).
//
// The program body installs both once the main window exists:
//   static TCoreSkinServices services;  SetSkinServices(&services);
//   services.Seek = [](qint64 ms) { ...player seek... };   // what the core does not offer
//   Modules().makeSkin = [] { return std::make_unique<TSkinModule>(mainWindowSkinHost); };
#include "core/Modules.h"
#include "skin/SkinServices.h"

#include <functional>
#include <memory>

class ISkinHost;
class TSkinLoader;

class TCoreSkinServices : public ISkinServices {
 public:
  TModelManager *Models() override;
  TBlindNotifier *Notifier() override;
  void PostCommand(int id) override;
  void ExecuteCommand(int id) override;
  QString KeyOf(int id) override;
  QString SettingText(const qx::settings::Row &row) override;
  QString ProgramDir() override;
  QString ExpandTitleTags(const QString &text) override;
  QString CurrentFileName() override;
  bool HasPlayer() override;
  qint64 PlayerPosition() override;
  qint64 PlayerDuration() override;
  void SetPlayerPosition(qint64 ms) override;
  int GetVolume() override;
  void SetVolume(int v) override;
  QList<qint64> PlayingBookmarks() override;
  void ResetMouseHideCounter() override;
  void SyncAdvancedPlaylistVolume() override;

  // Parts of the player the core does not reach: set by whoever owns them (empty: nothing).
  std::function<void(qint64)> Seek;
  std::function<QList<qint64>()> Bookmarks;
  std::function<void()> SyncAdvancedVolume;
};

class TSkinModule : public SkinModule {
 public:
  explicit TSkinModule(ISkinHost *host);
  ~TSkinModule() override;
  void LoadSkin(const QString &name) override;
  void LoadCover(const QString &name) override;
  void RefreshVideoPanel() override;
  TSkinLoader &Loader() { return *FLoader; }

 private:
  ISkinHost *FHost;
  std::unique_ptr<TSkinLoader> FLoader;
};
