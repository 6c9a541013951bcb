/*
 * Fills the table of module factories that the core draws on, binding the modules to the main
 * form, its player and its playlist. Registration makes few objects itself: the factories run
 * later and their callbacks look up Core and frMain when called, which is why they can be
 * registered before either exists. The command line's steps are installed separately, since they
 * are stored in the core object and need it to be there.
 */
#include "app/wiring/MainFormModules.h"

#include "app/wiring/CommandCenterWiring.h"
#include "app/wiring/MainFormBindings.h"
#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/GlobalKeys.h"
#include "core/RemoteControl.h"
#include "core/Modules.h"
#include "commands/AppLogic.h"
#include "commands/CommandExecutor.h"
#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "mainwindow/FrmStartOpts.h"
#include "mainwindow/MainForm.h"
#include "app/wiring/MainFormPlayList.h"
#include "playback/DirectShowHelper.h"
#include "playback/MediaSettings.h"
#include "playback/Player.h"
#include "playback/SoundGlobal.h"
#include "app/wiring/CorePlaylistHost.h"
#include "playlist/PlayList.h"
#include "skin/SkinCoreServices.h"

namespace S = qx::settings;

namespace {

// What the skin engine asks of the player beyond the core: over the main form's player, playlist
// and advanced playlist window.
class TMainFormSkinParts : public SkinPlayerParts {
 public:
  void Seek(qint64 ms) override {
    if (TDirectShowHelper *f = TfrMain::Facade()) f->SetPosition(ms);
  }
  // Without a playlist or a playing entry the index is -1 and the result stays empty; otherwise
  // the times come in the entry's own bookmark order.
  QList<qint64> PlayingBookmarks() override {
    QList<qint64> out;
    TPlayList *list = TfrMain::PlayListObject();
    const int i = list ? list->PlayingIndex() : -1;
    if (i >= 0)
      for (const auto &b : list->Entries.At(i)->Bookmarks) out << b.Time;
    return out;
  }
  void SyncAdvancedPlaylistVolume() override {
    // An advanced window that does not exist yet is not created just to receive the volume.
    auto *form = dynamic_cast<TfrMain *>(frMain);
    if (form && form->AdvancedPlayListExists()) form->SetAdvancedPlayListVolume(form->VolumeBarPosition());
  }
};

// The services are built over the parts, so the order of these statics matters: parts is made
// first and, as statics are destroyed in reverse order, goes last.
TCoreSkinServices &skinServices() {
  static TMainFormSkinParts parts;
  static TCoreSkinServices services(parts);
  return services;
}

}  // namespace

void RegisterMainFormModules() {
  RegisterStartOptsDialog();
  TModules &m = Modules();
  m.makeCommandCenter = []() -> std::unique_ptr<CommandCenterModule> {
    return std::make_unique<TCommandCenter>(PlayerCommandCenterHooks());
  };
  m.makeExecutor = MakeCommandExecutor;
  m.makeAppLogic = MakeAppLogic;
  // The callables are asked when needed: the file's path, empty without a core; the Media_Settings
  // number, or 128 while there is no settings store; and whether at least one of four options is
  // on.
  m.makeMediaSettings = []() -> std::unique_ptr<MediaSettingsModule> {
    // In the data folder of the moment: after the portable switch the exit's save goes where
    // the switch moved the file, which the restarted player reads.
    return std::make_unique<TMediaSettings>(
        [] { return Core ? Core->GetDataDir() + QStringLiteral("ms.xml") : QString(); },
        [] { return Core && Core->Prefs ? S::Media_Settings.get(Core->Prefs) : 128; },
        [] {
          return S::OnOpen_SeekLastPos.get(CorePrefs()) || S::OnOpen_ApplySettings.get(CorePrefs()) ||
                 S::Playlist_ShowNumbers.get(CorePrefs()) || S::History_EnableHistory.get(CorePrefs());
        });
  };
  m.makeSound = []() -> std::unique_ptr<SoundModule> {
    TSoundServices services;
    services.prefs = [] { return Core ? Core->Prefs.get() : nullptr; };
    services.translate = [](const QString &key) { return Translate(key); };
    services.showOSD = [](const QString &text) {
      if (Core) Core->ShowOSD(text);
    };
    services.volumeBarPosition = [] { return frMain ? frMain->VolumeBarPosition() : 0; };
    services.setStreamVolume = [](int volume) {
      if (TDirectShowHelper *f = TfrMain::Facade()) f->SetVolume(volume);
    };
    return std::make_unique<TSoundGlobal>(std::move(services), MakeDesktopSoundSystem());
  };
  m.makePlayList = MakeMainPlayList;
  m.makePlaybackFacade = MakeCoreFacade;
  m.makeGlobalKeys = MakeCoreGlobalKeys;
  m.makeRemoteControl = MakeCoreRemoteControl;
  // Returns a bare pointer that the caller has to keep; ComposePlayer stores it in frMain. The
  // wiring passed in is a process-wide static, so the form may hold on to it.
  m.makeMainWindow = []() -> MainWindowServices * { return new TfrMain(PlayerMainFormWiring()); };
  m.makeSkin = []() -> std::unique_ptr<SkinModule> {
    // The cast is made when the skin module is created, so frMain must be set by then or the
    // module receives a null form.
    return std::make_unique<TSkinModule>(dynamic_cast<TfrMain *>(frMain));
  };
  SetSkinServices(&skinServices());
}


void InstallCmdLineSteps() {
  if (!Core) return;
  Core->CmdLineAdd = [](const QStringList &files, std::function<void(int)> added) {
    TPlayList *list = TfrMain::PlayListObject();
    // The callback is answered with -1 even without a playlist, so a caller waiting for the result
    // is not left hanging.
    if (!list) return added(-1);
    // One file is added as dplSingle, any other number as dplEnd: a single argument takes the
    // first way, three take the second.
    list->AddListInBackground(files, files.size() == 1 ? dplSingle : dplEnd, std::move(added));
  };
  Core->CmdLinePlay = [](int index, const QString &) {
    TPlayList *list = TfrMain::PlayListObject();
    if (!list) return;
    TPlayer *player = TfrMain::PlayerObject();
    // Media is stopped before the new entry starts if the list is still busy or a file is open; an
    // idle player is left alone.
    if (player && (list->Busy || !player->FileName().isEmpty())) player->StopMedia();
    list->PlayIndex(index, -1, true);
  };
  Core->CmdLineIsVideo = [](const QString &name) {
    TPlayList *list = TfrMain::PlayListObject();
    return list && list->IsVideoFile(name);
  };

}
