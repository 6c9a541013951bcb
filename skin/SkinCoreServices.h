#pragma once
// The skin engine wired to the running player: TCoreSkinServices answers the skin engine's
// questions from the core object (`Core`) and the main window (`frMain`); TSkinModule is the
// skin engine as the core drives it (LoadSkin, LoadCover, RefreshVideoPanel).
//
// The program's composition installs both:
//   static TCoreSkinServices services(playerParts);  SetSkinServices(&services);
//   Modules().makeSkin = [] { return std::make_unique<TSkinModule>(mainWindowSkinHost); };
#include "core/Modules.h"
#include "platform/LateResult.h"
#include "skin/SkinServices.h"

#include <QObject>

#include <functional>
#include <memory>

class ISkinHost;
class TSkinLoader;

// The parts of the player that the core does not reach: the player's seek, the playing entry's
// bookmarks and the advanced playlist window.
class SkinPlayerParts {
 public:
  virtual ~SkinPlayerParts() = default;
  virtual void Seek(qint64 ms) = 0;
  // Times of the playing entry's bookmarks in milliseconds; empty when nothing plays.
  virtual QList<qint64> PlayingBookmarks() = 0;
  // When the advanced playlist window is open, its volume bar takes the main volume bar's value.
  virtual void SyncAdvancedPlaylistVolume() = 0;
};

class TCoreSkinServices : public ISkinServices {
 public:
  explicit TCoreSkinServices(SkinPlayerParts &parts) : parts_(parts) {}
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

 private:
  SkinPlayerParts &parts_;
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
  // Covers are looked for and read off the GUI thread; only the last one asked for is shown,
  // and none once the panel was cleared for video after it was asked for.
  QObject FCoverOwner;
  qx::platform::TLateResults FCovers{&FCoverOwner};
};
