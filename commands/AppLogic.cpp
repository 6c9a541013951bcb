// The application logic: named models bound to player commands, and the user-level
// operations the commands share.
#include "commands/AppLogic.h"
#include "platform/TerminationRequests.h"

#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/FileOpenServices.h"
#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/ModelManager.h"
#include "core/ModelNames.h"
#include "core/OptionsServices.h"
#include "core/SessionLog.h"
#include "commands/ExecutorServices.h"
#include "core/SettingsSchema.h"
#include "core/WebAddresses.h"
#include "playback/Player.h"
#include "playback/QXPlayerVideo.h"
#include "platform/Dialogs.h"
#include "platform/MessageBus.h"
#include "platform/WindowMessages.h"
#include "playlist/PlayList.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace S = qx::settings;

// True only while ReloadMediaKeepingPause reopens a paused file; the playlist keeps a flag of its
// own that is set along with it.
bool OpenPaused = false;
bool ShutdownCountdownOpen = false;
bool SaveDialogOpen = false;

namespace {

// Empty until setOptionsDialogFactory is called; until then ShowPreferences can only report that
// the command is not available.
std::function<OptionsDialog *()> gOptionsFactory;

CXMLPrefs *prefs() { return CorePrefs(); }

// Null without a Core, or when its playlist is of another type, so every caller has to check.
// player() builds on it and can be null for the same reasons.
TPlayList *playList() { return Core ? dynamic_cast<TPlayList *>(Core->PlayList.get()) : nullptr; }
TPlayer *player() {
  TPlayList *pl = playList();
  return pl ? dynamic_cast<TPlayer *>(pl->Player()) : nullptr;
}
// The code below takes 1 as playing and 3 as paused; stopChanged and the SuperPlay model treat 4
// like 1. Without a main window the answer is 0.
int state() { return frMain ? frMain->PlayerState() : 0; }
bool fileLoaded() { return frMain && !frMain->CurrentFileName().isEmpty(); }
bool buttonDown(int slot) { return frMain && frMain->ButtonDown(slot); }
PlayGridServices *grid() {
  MainWindowExtras *x = mainWindowExtras();
  return x ? x->Grid() : nullptr;
}
void scrollToCurrent() {
  if (PlayGridServices *g = grid()) g->ScrollToCurrent();
}

// The mounted optical discs: volumes on /dev/sr* or with a disc file system.
QStringList mountedOpticalRoots() {
  // The device name finds disc drives; the file system test also finds a disc image mounted from
  // some other device.
  QStringList roots;
  for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
    const QString fs = QString::fromLatin1(v.fileSystemType()).toLower();
    if (QString::fromLatin1(v.device()).startsWith(QLatin1String("/dev/sr")) ||
        fs == QLatin1String("iso9660") || fs == QLatin1String("udf"))
      roots << v.rootPath();
  }
  return roots;
}

const char *const kOpenFilter =
    "Any file (*);;"
    "Video (*.avi *.ogm *.ogx *.mpg *.mkv *.3gp *.mov *.mp4 *.asf *.divx *.m1v *.m2v *.mpe "
    "*.mpeg *.mpv *.qt *.flv *.f4v *.rm *.rmvb *.rv *.vob *.wm *.wmv *.m2ts *.ts);;"
    "Audio (*.aac *.wav *.ac3 *.mp3 *.ogg *.dts *.flac *.mka *.m4a)";

// The system file chooser for media (titled after the loaded file, or "add files"); the folder
// of the first chosen file becomes "FrontEnd.MediaDir". Empty when cancelled.
QStringList chooseMediaFiles(QString dir) {
  // "~" stands for the home folder, as in the default.
  if (dir == QLatin1String("~") || dir.startsWith(QLatin1String("~/"))) dir = QDir::homePath() + dir.mid(1);
  const QString loaded = frMain ? frMain->CurrentFileName() : QString();
  const QString title =
      loaded.isEmpty() ? Translate("Core.Title.Dialog.AddFile") : QFileInfo(loaded).fileName();
  const QStringList files = qx::platform::dialogs().openFiles(
      frMain ? frMain->Widget() : nullptr, title, dir, QString::fromLatin1(kOpenFilter));
  // Only a real choice moves the remembered folder; a cancelled dialog leaves it as it was.
  if (!files.isEmpty()) S::FrontEnd_MediaDir.set(prefs(), QFileInfo(files.first()).absolutePath());
  return files;
}

}  // namespace

void setOptionsDialogFactory(std::function<OptionsDialog *()> factory) {
  gOptionsFactory = std::move(factory);
}

bool hasOptionsDialog() { return bool(gOptionsFactory); }

TAppLogic::TAppLogic(TModelManager &manager) : Manager(manager) {}

// The model handlers capture this object, so they must be unregistered before it goes.
TAppLogic::~TAppLogic() { UnlinkModels(); }

std::unique_ptr<AppLogicModule> MakeAppLogic(TModelManager &manager) {
  return std::make_unique<TAppLogic>(manager);
}

// Hands the command to the main window as a message instead of executing it here. Without a window
// or its handle the command is dropped silently.
void TAppLogic::post(int id) {
  if (frMain && frMain->Handle())
    qx::platform::postMessage(frMain->Handle(), qx::platform::WM_PLAYERCOMMAND,
                              static_cast<std::uintptr_t>(id), 0);
}

// Creates an integer model, subscribes its handler and registers it by name. The initial value
// goes in through the constructor, before the handler is subscribed, so it posts no command. The
// name is recorded because UnlinkModels unregisters exactly the names in stateNames_.
TSInt32Model *TAppLogic::makeState(const char *name, int initial,
                                   std::function<void(TSInt32Model *)> onChange) {
  auto *model = new TSInt32Model(initial);
  model->Subscribe(TBlindHandler(
      this, [model, onChange] { onChange(model); }, reinterpret_cast<std::uintptr_t>(model)));
  const QString n = QString::fromLatin1(name);
  Manager.Register(n, model);
  stateNames_ << n;
  return model;
}

void TAppLogic::LinkModels() {
  // modeller_ doubles as the "already linked" mark: a second call does nothing until UnlinkModels
  // has reset it.
  if (modeller_) return;
  LogMsg("+TAppLogic.LinkModels");
  modeller_ = std::make_unique<TLazyModeller>(&Manager);
  TLazyModeller &m = *modeller_;
  // The id is captured by value because the returned handler outlives the loop row it was made
  // from.
  auto posting = [this](int id) { return [this, id] { post(id); }; };

  m.Int(QStringLiteral("GUI.StayOnTop"), 1);
  m.Command(QStringLiteral("Application.Exit"), [] {
    if (Core) Core->AppExit();
  });
  for (const char *n : {"App.Prefs", "GUI.ShowWindow(Preferences)"})
    m.Command(QString::fromLatin1(n), [this] { ShowPreferences(); });
  m.Command(QStringLiteral("Application.SelectSkin"), [this] { ShowPreferences(kInterfacePage); });
  // These two get an empty handler: the names are registered, but no action is attached to them
  // here.
  m.Command(QStringLiteral("Video.FullScreen"), {});
  m.Command(QStringLiteral("GUI.Minimize"), {});
  // The models that only post their command.
  for (const TModelRow &r : ModelTable())
    if (r.posts) m.Command(QString::fromLatin1(r.name), posting(r.command));
  m.Command(QStringLiteral("Application.Help"), [this] { ShowHelp(); });
  m.Command(QStringLiteral("Application.About"), [this] { ShowAbout(); });
  m.Command(QStringLiteral("App.About"), [this] { ShowAbout(); });
  m.Command(QStringLiteral("Application.PowerOff"), [this] { PowerOff(); });
  m.Command(QStringLiteral("PList.AddFiles"), [this] { AddFiles(); });
  m.Command(QStringLiteral("PList.AddDir"), [this] { AddFolder(); });
  m.Command(QStringLiteral("PList.Remove"), [] {
    if (PlayGridServices *g = grid()) g->DeleteSelected();
    else SayNotAvailableYet(Cmd::DeleteSelected);
  });
  m.Command(QStringLiteral("PList.Clear"), [] {
    if (Core) Core->ExecuteCommand(Cmd::ClearPlayList);
  });
  m.Command(QStringLiteral("PList.MoveUp"), [] {
    if (PlayGridServices *g = grid()) g->MoveSelectedUp();
  });
  m.Command(QStringLiteral("PList.MoveDown"), [] {
    if (PlayGridServices *g = grid()) g->MoveSelectedDown();
  });
  m.Command(QStringLiteral("PList.Play"), [] {
    if (PlayGridServices *g = grid()) g->PlayCursor(true);
    else SayNotAvailableYet(Cmd::PlayCursor);
  });
  m.Command(QStringLiteral("PList.Save"), [this] { SavePlayList(); });
  m.Command(QStringLiteral("PList.Report"), [] {
    if (frMain) frMain->Report();
  });
  m.Command(QStringLiteral("About.DevLink"), [] {
    qx::platform::WithTerminationSignalsOpen([] { return QDesktopServices::openUrl(QUrl(QStringLiteral("https://velvane.org/develop"))); });
  });
  m.Command(QStringLiteral("About.DesLink"), [] {
    qx::platform::WithTerminationSignalsOpen([] { return QDesktopServices::openUrl(QUrl(QLatin1String(qx::web::kSkinsPage))); });
  });

  // --- Integer state models ---
  makeState(Model::Play, 0, [this](TSInt32Model *self) { playChanged(self); });
  makeState(Model::Stop, 0, [this](TSInt32Model *self) { stopChanged(self); });
  // A toggle command carries no target value, so every change made outside ModelUpdateGuard posts
  // it. Code that only brings the model in line with the player must hold the guard, or it would
  // switch the mode back.
  makeState(Model::FullScreen, 0, [this](TSInt32Model *) {
    if (!ModelUpdateGuard) post(Cmd::FullScreen);
  });
  makeState(Model::SpeedPlay, 0, [this](TSInt32Model *self) {
    if (ModelUpdateGuard) return;
    // Without a loaded file there is nothing to speed up: the model falls back to 0 and no command
    // is posted.
    if (!fileLoaded()) self->SetValue(0);
    else post(Cmd::SpeedPlay);
  });
  makeState(Model::SuperPlay, 0, [this](TSInt32Model *self) {
    if (ModelUpdateGuard) return;
    // PlayPause is a toggle, so it is posted only when the wanted value and the player disagree.
    // Value 1 in state 3 posts it; value 0 in state 3 already fits and posts nothing.
    const int s = state();
    if (self->GetValue() == 0) {
      if (s == 1 || s == 4) post(Cmd::PlayPause);
    } else if (s != 1) {
      post(Cmd::PlayPause);
    }
  });
  // This and the similar models below need no guard: they compare the new value with the window's
  // button. With the button down, setting the model to 1 posts nothing, while 0 posts the toggle.
  // A refresh that copies the button's state therefore cannot start a loop.
  makeState(Model::Mute, S::FrontEnd_Mute.get(prefs()) ? 1 : 0, [this](TSInt32Model *self) {
    if ((self->GetValue() != 0) != buttonDown(slotMute)) post(Cmd::Mute);
  });
  makeState(Model::PlayList, 0, [this](TSInt32Model *self) {
    if ((self->GetValue() != 0) != buttonDown(slotPlayList)) post(Cmd::PlayList);
  });
  makeState(Model::StayOnTop, S::FrontEnd_StayOnTop.get(prefs()) ? 1 : 0, [this](TSInt32Model *self) {
    if ((self->GetValue() != 0) != buttonDown(slotStayOnTop)) post(Cmd::StayOnTop);
  });
  makeState(Model::Repeat, S::Playlist_Repeat.get(prefs()) ? 1 : 0, [this](TSInt32Model *self) {
    if ((self->GetValue() != 0) != buttonDown(slotRepeat)) post(Cmd::RepeatList);
  });
  // Neither guard nor comparison here: each change of this model posts the command, whoever made
  // it.
  makeState(Model::Maximize, 0, [this](TSInt32Model *) { post(Cmd::Maximize); });
  // Compared with the stored setting, as opposed to a window button.
  makeState(Model::ShowMarks, S::Playlist_ShowBookmarks.get(prefs()) ? 1 : 0, [this](TSInt32Model *self) {
    if ((self->GetValue() != 0) != S::Playlist_ShowBookmarks.get(prefs())) post(Cmd::ShowBookmarks);
  });
  makeState(Model::Shuffle, S::Playlist_ShuffleOn.get(prefs()) ? 1 : 0, [this](TSInt32Model *self) {
    TPlayList *pl = playList();
    // A missing playlist counts as shuffle off.
    if ((self->GetValue() != 0) != (pl && pl->ShuffleOn())) post(Cmd::Shuffle);
  });
  // One model stands for two settings: it starts at 1 when the timed power-off, the alarm or both
  // are enabled.
  makeState(Model::Scheduler,
            S::Scheduler_PowerOff_Enabled.get(prefs()) || S::Scheduler_Alarma_Enabled.get(prefs()) ? 1 : 0,
            [this](TSInt32Model *) {
              if (!ModelUpdateGuard) post(Cmd::Scheduler);
            });
  // The value is inverted: 0 means that subtitles are shown and 1 that they are hidden.
  makeState(Model::ShowSubtitles, S::Subtitles_Show.get(prefs()) ? 0 : 1, [this](TSInt32Model *) {
    if (!ModelUpdateGuard) post(Cmd::ShowSubtitles);
  });
  LogMsg("-TAppLogic.LinkModels");
}

// Switching the model on posts Play unless the player is already in state 1. Switching it off in
// state 1 goes through stopChanged, which posts Pause; switching it off in any other state posts
// Play.
void TAppLogic::playChanged(TSInt32Model *self) {
  if (ModelUpdateGuard) return;
  if (self->GetValue() != 0) {
    if (state() != 1) post(Cmd::Play);
  } else if (state() == 1) {
    if (auto *stop = Manager.Get<TSInt32Model>(QString::fromLatin1(Model::Stop))) stopChanged(stop);
  } else {
    post(Cmd::Play);
  }
}

// In state 1 or 4 this posts Pause whatever the model's new value is. Otherwise a value of 0 is
// passed on to playChanged, and a non-zero value does nothing. The two methods cannot call each
// other endlessly: playChanged comes back here only in state 1, and that path ends in a post.
void TAppLogic::stopChanged(TSInt32Model *self) {
  if (ModelUpdateGuard) return;
  if (!fileLoaded()) {
    // Nothing can be stopped without a file, so the model is put back to 0.
    self->SetValue(0);
    return;
  }
  const int s = state();
  if (s == 1 || s == 4) {
    post(Cmd::Pause);
  } else if (self->GetValue() == 0) {
    if (auto *play = Manager.Get<TSInt32Model>(QString::fromLatin1(Model::Play))) playChanged(play);
  }
}

// Can be called twice, as happens when the destructor follows an explicit call: the second call
// finds nothing linked and returns. Afterwards LinkModels can build everything anew.
void TAppLogic::UnlinkModels() {
  if (!modeller_ && stateNames_.isEmpty()) return;
  for (const QString &name : stateNames_) Manager.Unregister(name);
  stateNames_.clear();
  modeller_.reset();
}

// ---------------------------------------------------------------------------------------------
// Settings dialog and media reload

void TAppLogic::ShowPreferences(int pageIndex) {
  OpenPaused = false;
  // A dialog that exists already is reused: it turns to the asked page, is run again if it was
  // hidden, and is raised. There is never a second one beside it.
  if (frConfig) {
    if (pageIndex >= 0) frConfig->ShowPageOf(pageIndex);
    QWidget *w = frConfig->Widget();
    if (w && w->isHidden()) {
      if (auto *d = qobject_cast<QDialog *>(w)) d->exec();
      else w->show();
    }
    if (w) w->raise();
    return;
  }
  if (!gOptionsFactory) return SayNotAvailableYet(Cmd::Preferences);
  OptionsDialog *dialog = gOptionsFactory();
  if (!dialog) return;
  // Set before the dialog runs: exec has its own event loop, and a preferences command arriving
  // there must find this dialog through frConfig instead of creating another.
  frConfig = dialog;
  if (pageIndex >= 0) dialog->ShowPageOf(pageIndex);
  if (QWidget *w = dialog->Widget()) {
    w->raise();
    if (auto *d = qobject_cast<QDialog *>(w)) d->exec();
    else w->show();
  }
  // The pointer is cleared before the delete, so nothing reached from the destructor can find a
  // half-destroyed dialog in frConfig.
  auto release = [&] {
    frConfig = nullptr;
    delete dialog;
  };
  // With a restart pending the dialog is closed first, then the user is told, and the media reload
  // below is skipped.
  if (RestartOnExit) {
    release();
    if (Core)
      Core->Alert(Translate("Core.Alert.Restart.String1") + QStringLiteral("\r\n") +
                      Translate("Core.Alert.Restart.String2"),
                  true, 0);
    return;
  }
  // The dialog itself knows whether the media must be reopened, so it is asked before it is
  // released. Only states 1, 3 and 4 have something to reopen.
  if (player() && dialog->NeedReloadMedia()) {
    const int s = state();
    if (s == 1 || s == 3 || s == 4) ReloadMediaKeepingPause(true);
  }
  release();
}

void TAppLogic::ReloadMediaKeepingPause(bool keepPause) {
  // Read before the reload, because stopping the media changes the state.
  const bool paused = keepPause && state() == 3;
  const auto mark = [](bool on) {
    OpenPaused = on;
    if (TPlayList *pl = playList()) pl->OpenPaused = on;
  };
  // The flags must be up before the file opens again and stay up until Pause has been called. If
  // the player was not paused, both calls of mark just clear them.
  mark(paused);
  ReloadMedia();
  if (paused && frMain) frMain->Pause();
  mark(false);
}

void TAppLogic::ReloadMedia() {
  TPlayer *p = player();
  TPlayList *pl = playList();
  if (!p || !p->Video() || !pl) return;
  LogMsgW(QStringLiteral("TAppLogic.ReloadMedia!"));
  // The same file opens again where it was, however short it is.
  const QString file = p->FileName();
  // Taken before StopMedia, after which the old position can no longer be relied on.
  const std::int64_t position = file.isEmpty() ? 0 : p->GetPosition();
  p->Video()->StopMedia();
  // With an empty playlist nothing can be opened again, so the buttons and the SuperPlay model are
  // set by hand to show a stopped player.
  if (pl->Count() == 0) {
    if (frMain) {
      frMain->SetButtonDown(slotPause, false);
      frMain->SetButtonDown(slotPlay, true);
      frMain->SetButtonDown(slotSpeedPlay, false);
    }
    Manager.SetInt(QString::fromLatin1(Model::SuperPlay), 0);
  } else {
    pl->Play();
    // The old position is valid only for the old file. If Play opened a different entry, that one
    // starts at its own beginning.
    if (position > 0 && !file.isEmpty() && p->FileName() == file) p->SetPosition(position);
  }
}

// ---------------------------------------------------------------------------------------------
// Opening and adding

void TAppLogic::playAfterOpen(int countBefore, bool byDialog) {
  // Starts playback after an open. When adding replaces the list, entry 0 is played; otherwise the
  // first new entry is, whose index equals the old count: with 5 entries before and 3 added, index
  // 5. If nothing was added, nothing starts. Files that came by the dialog's add choice are not
  // played either.
  TPlayList *pl = playList();
  if (!pl || byDialog) return;
  const int replacing = S::Playlist_AddReplacing.get(prefs());
  if (replacing >= 1) {
    if (pl->Count() > 0) pl->PlayIndex(0, -1, true);
  } else if (pl->Count() > countBefore) {
    pl->PlayIndex(countBefore, -1, true);
  }
}

void TAppLogic::OpenFiles() {
  TPlayList *pl = playList();
  MainWindowExtras *x = mainWindowExtras();
  // Set before any window opens. AddedByDialog is cleared here because it is read again once the
  // open dialog has finished.
  if (x) {
    x->OpenModePlay = true;
    x->ReplaceOnNextAdd = true;
    x->AddedByDialog = false;
  }
  // Has to be counted before a window can add entries; playAfterOpen uses it as the index of the
  // first new one.
  const int count = pl ? pl->Count() : 0;
  FileOpenWindows *w = fileOpenWindows();
  TCommandCenter *center = CoreCommandCenter();
  // An open request from the remote ignores the chosen window style and gets the extended dialog.
  // The flag is cleared afterwards, so the next request follows the setting again.
  if (center && center->FromRemote) {
    if (w) w->ShowOpenExDialog();
    else SayNotAvailableYet(Cmd::OpenFiles);
    center->FromRemote = false;
    scrollToCurrent();
    return;
  }
  const int replacing = S::Playlist_AddReplacing.get(prefs());
  // The setting picks the way to choose: 0 the open dialog, 1 the own open window, 2 the chooser
  // command, 3 the system file chooser, 4 a folder. Any other value only scrolls to the current
  // entry.
  switch (S::Zarar_GlobalOpenWinNew.get(prefs())) {
    case 0:
      if (!w) return SayNotAvailableYet(Cmd::OpenFiles);
      w->ShowOpenDialog(true);
      // A list file chosen there is still being read: the step waits for its last entry.
      if (pl) pl->AfterBackgroundAdd([this, count, x] { playAfterOpen(count, x && x->AddedByDialog); });
      else playAfterOpen(count, x && x->AddedByDialog);
      break;
    case 1:
      if (w) w->ShowOpenWin();
      else SayNotAvailableYet(Cmd::OpenFiles);
      break;
    case 2:
      if (Core) Core->ExecuteCommand(Cmd::OpenChooser);
      break;
    case 3: {
      if (!pl) break;
      QString dir = S::FrontEnd_MediaDir.get(prefs());
      PlayGridServices *g = grid();
      // The folder of the entry under the grid's cursor takes precedence over the last media
      // folder.
      if (pl->Count() > 0 && g && g->Cursor() >= 0)
        if (TPlayEntry *e = pl->Entries.GetEntry(g->Cursor())) dir = QFileInfo(e->FullPath).absolutePath();
      const QStringList files = chooseMediaFiles(dir);
      if (files.isEmpty()) break;
      // Cleared only once files are chosen, so cancelling keeps the old list.
      if (replacing > 0) pl->Clear();
      // Counted after a possible Clear, so it is the index of the first entry to come. The
      // callback below copies what it needs, since it may run after this method has returned.
      const int before = pl->Count();
      // A list file is read on a worker while the window answers; playing waits for its entries.
      pl->AddListThen(files, dplEnd, QString(), [pl, files, before, replacing] {
        if (replacing < 1) {
          if (pl->Count() > 0) {
            // With 8 entries and 2 new ones, index 8 is played. If the count did not grow and a
            // single file was chosen, that file may be in the list already, and its existing entry
            // is played.
            if (pl->Count() > before) pl->PlayIndex(before, -1, true);
            else if (files.size() == 1 && pl->IndexOfPath(files.first()) >= 0)
              pl->PlayIndex(pl->IndexOfPath(files.first()), -1, true);
          }
        } else if (pl->Count() > 0) {
          pl->PlayIndex(0, -1, true);
        }
        scrollToCurrent();
      });
      break;
    }
    case 4: {
      if (!pl) break;
      if (replacing > 0) pl->Clear();
      const int before = pl->Count();
      if (Core) Core->ExecuteCommand(Cmd::AddFolder);
      if (replacing < 1 && pl->Count() > before) pl->PlayIndex(before, -1, true);
      else if (pl->Count() > 0) pl->PlayIndex(0, -1, true);
      break;
    }
    default:
      break;
  }
  scrollToCurrent();
}

// Follows the same setting as OpenFiles but clears OpenModePlay and starts no playback in the file
// branches. The list is cleared here only when the replace setting is 2, whereas OpenFiles clears
// it from 1 up: a value of 1 replaces on opening but not on adding.
void TAppLogic::AddFiles() {
  TPlayList *pl = playList();
  MainWindowExtras *x = mainWindowExtras();
  if (x) x->OpenModePlay = false;
  FileOpenWindows *w = fileOpenWindows();
  const int replacing = S::Playlist_AddReplacing.get(prefs());
  switch (S::Zarar_GlobalOpenWinNew.get(prefs())) {
    case 0:
      if (w) w->ShowOpenDialog(false);
      else SayNotAvailableYet(Cmd::AddFiles);
      break;
    case 1:
      if (w) w->ShowOpenWin();
      else SayNotAvailableYet(Cmd::AddFiles);
      break;
    case 2:
      if (Core) Core->ExecuteCommand(Cmd::OpenChooser);
      break;
    case 3: {
      if (!pl) break;
      const QStringList files = chooseMediaFiles(S::FrontEnd_MediaDir.get(prefs()));
      if (files.isEmpty()) break;
      if (replacing == 2) pl->Clear();
      // The scroll waits in the callback, because the entries of a list file may arrive later than
      // the scroll at the end of this method.
      pl->AddListThen(files, dplEnd, QString(), [] { scrollToCurrent(); });
      break;
    }
    case 4:
      if (pl && replacing == 2) pl->Clear();
      if (Core) Core->ExecuteCommand(Cmd::AddFolder);
      break;
    default:
      break;
  }
  scrollToCurrent();
}

void TAppLogic::AddFolder() {
  TPlayList *pl = playList();
  if (!pl || !Core || !Core->SysHelper) return;
  const QString folder = Core->SysHelper->SelectFolder(S::FrontEnd_OpenFolderDir.get(prefs()));
  if (folder.isEmpty()) return;
  // Remembers whether the list was empty: only then does adding a folder start playback, at entry
  // 0.
  const int count = pl->Count();
  S::FrontEnd_OpenFolderDir.set(prefs(), folder);
  // The title is saved here and put back after the folder has been added.
  const QString caption = frMain ? frMain->GetSkinTitle() : QString();
  pl->AddFolder(folder);
  if (frMain) frMain->UpdateCaption(caption);
  if (count == 0 && pl->Count() > 0) pl->PlayIndex(0, -1, true);
  scrollToCurrent();
}

// ---------------------------------------------------------------------------------------------
// Discs

QString TAppLogic::FindDiscIndex(const QString &folder) {
  // The folder may be the disc's root or the index folder itself, so each name is tried with and
  // without its subfolder. "/media/disc" gives "/media/disc/VIDEO_TS/VIDEO_TS.IFO", and
  // "/media/disc/VIDEO_TS" finds the same file. The first hit wins, DVD before Blu-ray; an empty
  // result means no disc structure.
  QString base = folder;
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  for (const char *name : {"VIDEO_TS.IFO", "VIDEO_TS/VIDEO_TS.IFO", "index.bdmv", "BDMV/index.bdmv"}) {
    const QString path = base + QString::fromLatin1(name);
    if (QFileInfo(path).isFile()) return path;
  }
  return QString();
}

void TAppLogic::PlayDiscDrive() {
  if (Core) Core->ShowOSD(Translate("OSD.DVD.Search"));
  // OpticalRoots, when set, replaces the scan of mounted volumes.
  const QStringList roots = OpticalRoots ? OpticalRoots() : mountedOpticalRoots();
  for (QString root : roots) {
    if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    for (const char *name : {"VIDEO_TS/VIDEO_TS.IFO", "BDMV/index.bdmv", "index.bdmv"}) {
      const QString path = root + QString::fromLatin1(name);
      // The first root with an index file ends the search; discs after it are not looked at.
      if (QFileInfo(path).isFile()) return PlayDiscPath(path);
    }
  }
  if (Core) Core->ShowOSD(Translate("OSD.DVD.NotFound"));
}

void TAppLogic::PlayDiscPath(const QString &path) {
  TPlayList *pl = playList();
  if (!pl) return;
  if (fileLoaded()) pl->Stop();
  // This stores the folder of the index file, not the disc's root: for a DVD it ends in VIDEO_TS.
  S::FrontEnd_MediaDir.set(prefs(), QFileInfo(path).absolutePath());
  pl->AddEntry(path, QString(), false, true);
  // Relies on AddEntry putting the entry at the end of the list; the last index is the disc just
  // added.
  pl->PlayIndex(pl->Count() - 1, -1, true);
}

void TAppLogic::OpenDiscFolder() {
  if (!Core || !Core->SysHelper) return;
  // The chooser starts either in the folder used last or in the fixed one from the settings.
  const QString start =
      S::DVD_Dir_LastUsed.get(prefs()) ? S::FrontEnd_DVDFolder.get(prefs()) : S::DVD_Dir_src.get(prefs());
  QString folder = Core->SysHelper->SelectFolder(start);
  if (folder.isEmpty()) return;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  // Remembered before the check, so a folder without a disc index is also offered next time.
  S::FrontEnd_DVDFolder.set(prefs(), folder);
  const QString index = FindDiscIndex(folder);
  if (index.isEmpty()) {
    Core->ShowOSD(Translate("NoDvdDirFound"));
    return;
  }
  TPlayList *pl = playList();
  if (!pl) return;
  pl->AddEntry(index, QString(), false, true);
  pl->PlayIndex(pl->Count() - 1, -1, true);
}

// ---------------------------------------------------------------------------------------------
// Saving the playlist

QString TAppLogic::DefaultPlayListName() const {
  TPlayList *pl = playList();
  if (!pl || pl->Count() == 0) return QStringLiteral("Playlist");
  PlayGridServices *g = grid();
  // The entry under the cursor gives the name; without a cursor the playing entry does, and with
  // neither the first one.
  const int index = g && g->Cursor() >= 0 ? g->Cursor() : pl->PlayingIndex();
  TPlayEntry *e = pl->Entries.GetEntry(index < 0 ? 0 : index);
  if (!e) return QStringLiteral("Playlist");
  QString name;
  if (S::PlayList_GetNamesFromFileTags.get(prefs())) {
    name = e->Title;
    // The title is cut at the first separator: with " - " as separator, "Artist - Song" becomes
    // "Artist". A title without it stays whole.
    if (!PlaylistSeparator.isEmpty()) {
      const qsizetype at = name.indexOf(PlaylistSeparator);
      if (at >= 0) name.truncate(at);
    }
  } else {
    // The name of the entry's folder is used: "/music/Album/01.mp3" gives "Album". A file directly
    // in the root has no folder name, so the entry's own name is taken instead.
    const QString folder = QFileInfo(e->FullPath).absolutePath();
    name = QFileInfo(folder).fileName();
    if (name.isEmpty() || name.contains(QLatin1Char(':'))) name = e->Name();
    else if (Core) Core->ShowOSD(name);
  }
  return name.isEmpty() ? QStringLiteral("Playlist") : name;
}

void TAppLogic::SavePlayList() {
  // Ties SaveDialogOpen to the scope, so each early return below clears it too.
  struct Flag {
    Flag() { SaveDialogOpen = true; }
    ~Flag() { SaveDialogOpen = false; }
  } flag;
  TPlayList *pl = playList();
  if (!pl) return;
  QString dir = S::Playlist_PlaylistDir.get(prefs());
  // A folder never chosen (or gone) starts the chooser in the home folder, not in the folder
  // the program was started from.
  if (dir.isEmpty() || !QFileInfo(dir).isDir()) dir = QDir::homePath();
  // The type chosen in the dialog gives the extension of a name typed without one.
  static const QStringList types = {QStringLiteral("Velvane Playlist (*.qxp)"), QStringLiteral("M3U Playlist (*.m3u)"),
                                    QStringLiteral("PLS Playlist (*.pls)")};
  static const QStringList extensions = {QStringLiteral(".qxp"), QStringLiteral(".m3u"), QStringLiteral(".pls")};
  QString chosenType = types.first();
  QString path = qx::platform::dialogs().saveFileWithFilter(
      frMain ? frMain->Widget() : nullptr, Translate("Core.Title.Dialog.SavePL"),
      QDir(dir).filePath(DefaultPlayListName()), types.join(QStringLiteral(";;")), &chosenType);
  if (path.isEmpty()) return;
  // "mix" saved as the M3U type becomes "mix.m3u", while "mix.pls" keeps its extension whatever
  // the type. An unknown type gives index -1, which max raises to 0, hence ".qxp".
  if (QFileInfo(path).suffix().isEmpty()) path += extensions.value(std::max<qsizetype>(0, types.indexOf(chosenType)));
  S::Playlist_PlaylistDir.set(prefs(), QFileInfo(path).absolutePath());
  // The chosen name's extension picks the format; any other is the own one. A long list is
  // written on a worker; a list the user asked for is reported every time it cannot be written.
  pl->SaveToFileInBackground(path, [path](bool ok, const QString &error) {
    if (!ok && Core) Core->Alert(CantSaveText(path) + QLatin1Char('\n') + error, true);
  });
}

// ---------------------------------------------------------------------------------------------
// Help, about, power

void TAppLogic::ShowHelp() {
  if (!Core) return;
  QString language = S::FrontEnd_Language.get(prefs());
  if (language.isEmpty()) language = QStringLiteral("Russian");
  const QString base = Core->GetExeDir() + QStringLiteral("Help/");
  const QString wanted = base + language + QStringLiteral(".chm");
  // The user's language is tried first, then the English file; the first that exists is opened.
  for (const QString &path : {wanted, base + QStringLiteral("english.chm")}) {
    if (QFileInfo::exists(path)) {
      qx::platform::WithTerminationSignalsOpen([&] { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
      return;
    }
  }
  // The message names the file looked for, so that the user knows where help belongs.
  Core->Alert(Translate("Core.Alert.Help") + QStringLiteral("\r\n") + QDir::toNativeSeparators(wanted));
}

void TAppLogic::ShowAbout() {
  if (MainWindowExtras *x = mainWindowExtras()) x->ShowAbout();
  else SayNotAvailableYet(Cmd::About);
}

void TAppLogic::PowerOff() {
  MainWindowExtras *x = mainWindowExtras();
  // Works in two steps: the first call opens the countdown, and a call while the flag is set
  // clears it and shuts down. The window is checked before the flag is raised; otherwise a
  // countdown that never opened would make the next call shut down at once.
  if (!ShutdownCountdownOpen) {
    if (!x) return SayNotAvailableYet(Cmd::PowerOff);
    ShutdownCountdownOpen = true;
    x->ShowShutdownCountdown();
    return;
  }
  ShutdownCountdownOpen = false;
  if (x) x->DoShutdown();
}

void TAppLogic::StopPlayer() {
  if (TPlayList *pl = playList()) pl->Stop();
}

void TAppLogic::ShowCommandHelp() {
  TCommandCenter *center = CoreCommandCenter();
  if (Core && center) Core->ShowOSD(center->HelpText(), 5, 6);
}

// Null before Core exists, or when it holds another kind of logic module.
TAppLogic *CoreAppLogic() { return Core ? dynamic_cast<TAppLogic *>(Core->AppLogic.get()) : nullptr; }
