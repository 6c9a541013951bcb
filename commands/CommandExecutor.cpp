// Dispatch of the command executor and the terms its cases share.
#include "commands/CommandExecutor.h"

#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/FileOpenServices.h"
#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/SessionLog.h"
#include "commands/ExecutorServices.h"
#include "playback/DirectShowHelper.h"
#include "playback/Player.h"
#include "playback/QXPlayerVideo.h"
#include "playback/VideoPropsModel.h"
#include "playlist/PlayList.h"
#include "platform/MessageBus.h"
#include "platform/WindowMessages.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <tuple>

namespace {
// Starts null and is changed only through setSubtitleWindows(). It is a plain pointer that this
// code never deletes, so whoever registers the object keeps ownership and must keep it alive while
// it is registered.
SubtitleWindows *gSubtitleWindows = nullptr;
}

// Returns null until something has been registered, so callers must test the result.
SubtitleWindows *subtitleWindows() { return gSubtitleWindows; }
// Overwrites the earlier pointer without freeing it. Passing null withdraws the registration,
// which should happen before the registered object is destroyed.
void setSubtitleWindows(SubtitleWindows *windows) { gSubtitleWindows = windows; }

// A cross-cast: the main window yields its extras only when its class also implements
// MainWindowExtras. A null frMain gives null too, since dynamic_cast passes null through. Use
// extras() where a result is needed in either case.
MainWindowExtras *mainWindowExtras() { return dynamic_cast<MainWindowExtras *>(frMain); }

// Null before the core exists, while its executor slot is empty, and when the slot holds another
// implementation of the module.
TCommandExecutor *RunningExecutor() { return Core ? dynamic_cast<TCommandExecutor *>(Core->Executor.get()) : nullptr; }

// Gives code outside the class access to the executor's state, with the same null cases as
// RunningExecutor().
TExecutorState *RunningExecutorState() {
  TCommandExecutor *x = RunningExecutor();
  return x ? &x->State() : nullptr;
}

// Opening, playback, seeking and bookmarks.
auto TCommandExecutor::playbackCases() {
  using E = TCommandExecutor;
  // std::to_array takes the length from the rows, so the row count becomes part of the return type
  // and Table() can check it at compile time. As the return type is auto, this body must stand
  // above Table() in the source.
  return std::to_array<CaseRow>({
    // Files and information
    {Cmd::OpenFiles, &E::cmdOpenFiles},
    {Cmd::FileInfo, &E::cmdFileInfo},
    {Cmd::OSDInfo, &E::cmdOSDInfo},
    {Cmd::OpenURL, &E::cmdOpenURL},
    {Cmd::EntryInfo, &E::cmdCursorInfo},
    {Cmd::ClearMediaHistory, &E::cmdClearHistory},
    {Cmd::PlayDisc, &E::cmdPlayDisc},
    {Cmd::OpenDiscFolder, &E::cmdOpenDiscFolder},
    {Cmd::OpenChooser, &E::cmdOpenChooser},
    // Playback
    {Cmd::Stop, &E::cmdStop},
    {Cmd::Play, &E::cmdPlay},
    {Cmd::PlayPause, &E::cmdPlayPause},
    {Cmd::SpeedPlay, &E::cmdSpeedPlay},
    {Cmd::Pause, &E::cmdPause},
    {Cmd::Drives, &E::cmdDrives},
    {Cmd::FilterGraph, &E::cmdFilterGraph},
    {Cmd::SpeedUp, &E::cmdSpeedStep},
    {Cmd::SpeedDown, &E::cmdSpeedStep},
    // Frame step, seeking, bookmarks, repeat
    {Cmd::FrameForward, &E::cmdFrameStep},
    {Cmd::FrameBackward, &E::cmdFrameStep},
    {Cmd::SeekForward, &E::cmdSeekStep},
    {Cmd::SeekBackward, &E::cmdSeekStep},
    {Cmd::SeekForwardLarge, &E::cmdSeekStep},
    {Cmd::SeekBackwardLarge, &E::cmdSeekStep},
    {Cmd::Rewind, &E::cmdRewind},
    {Cmd::AddBookmark, &E::cmdBookmark},
    {Cmd::MarkOpeningEnding, &E::cmdOpeningEnding},
    {Cmd::Resume, &E::cmdResume},
    {Cmd::ABRepeat, &E::cmdABRepeat},
  });
}

// The window's modes and the playlist.
auto TCommandExecutor::windowAndPlaylistCases() {
  using E = TCommandExecutor;
  // One handler may serve several rows, because Execute passes it the identifier. MoveUp and
  // MoveDown both reach cmdMoveSelected, which can tell them apart only by that argument.
  return std::to_array<CaseRow>({
    // Window modes
    {Cmd::MinimalMode, &E::cmdMinimalMode},
    {Cmd::PlayList, &E::cmdTogglePlayList},
    {Cmd::FullScreen, &E::cmdFullScreen},
    {Cmd::NativeSize, &E::cmdNativeSize},
    {Cmd::StayOnTop, &E::cmdStayOnTop},
    {Cmd::Minimize, &E::cmdMinimize},
    {Cmd::Maximize, &E::cmdMaximize},
    {Cmd::AdvancedPlayList, &E::cmdAdvPlayList},
    {Cmd::HideFromBoss, &E::cmdBoss},
    // Playlist
    {Cmd::NextFile, &E::cmdNext},
    {Cmd::PrevFile, &E::cmdPrev},
    {Cmd::PlayCursor, &E::cmdPlayCursor},
    {Cmd::AddFiles, &E::cmdAddFiles},
    {Cmd::AddFolder, &E::cmdAddFolder},
    {Cmd::DeleteSelected, &E::cmdDeleteSelected},
    {Cmd::ClearPlayList, &E::cmdClearPlayList},
    {Cmd::SavePlayList, &E::cmdSavePlayList},
    {Cmd::MoveUp, &E::cmdMoveSelected},
    {Cmd::MoveDown, &E::cmdMoveSelected},
    {Cmd::Shuffle, &E::cmdShuffle},
    {Cmd::SortByPath, &E::cmdSort},
    {Cmd::PlayListReport, &E::cmdReport},
    {Cmd::RepeatList, &E::cmdRepeatList},
    {Cmd::ShowBookmarks, &E::cmdShowBookmarks},
    {Cmd::JumpToFile, &E::cmdJumpToFile},
    {Cmd::ShowInFileManager, &E::cmdShowInFolder},
    {Cmd::MoveToTrash, &E::cmdRecycle},
    {Cmd::RepeatOneFile, &E::cmdRepeatOneFile},
    {Cmd::Randomize, &E::cmdRandomize},
  });
}

// The picture, screenshots and the window's scale.
auto TCommandExecutor::pictureCases() {
  using E = TCommandExecutor;
  // Which of the four lists holds a row makes no difference to dispatch, since Table() merges them
  // into one map. The split is by subject only.
  return std::to_array<CaseRow>({
    // Picture, screenshots, window scale
    {Cmd::PictureSettings, &E::cmdVideoProps},
    {Cmd::ScreenShot, &E::cmdScreenShot},
    {Cmd::ScreenShotToClipboard, &E::cmdScreenShot},
    {Cmd::SaveThumbnails, &E::cmdThumbnails},
    {Cmd::SaveScreenshotPack, &E::cmdScreenshotsPack},
    {Cmd::Window50, &E::cmdScale},
    {Cmd::Window100, &E::cmdScale},
    {Cmd::Window150, &E::cmdScale},
    {Cmd::Window200, &E::cmdScale},
    {Cmd::AspectOriginal, &E::cmdAspect},
    {Cmd::Aspect16x9, &E::cmdAspect},
    {Cmd::Aspect4x3, &E::cmdAspect},
    {Cmd::FitWidth, &E::cmdAspect},
    {Cmd::FitHeight, &E::cmdAspect},
    {Cmd::FreeStretch, &E::cmdAspect},
    {Cmd::AspectCustom, &E::cmdCustomAspect},
    {Cmd::CustomAspectWindow, &E::cmdCustomAspectWindow},
    {Cmd::ZoomIn, &E::cmdZoom},
    {Cmd::ZoomOut, &E::cmdZoom},
    {Cmd::BrightnessUp, &E::cmdColour},
    {Cmd::BrightnessDown, &E::cmdColour},
    {Cmd::ContrastUp, &E::cmdColour},
    {Cmd::ContrastDown, &E::cmdColour},
    {Cmd::SaturationUp, &E::cmdColour},
    {Cmd::SaturationDown, &E::cmdColour},
    {Cmd::ResetColours, &E::cmdColourReset},
    {Cmd::RestoreWindow, &E::cmdRestoreVideo},
    {Cmd::NextAspectPreset, &E::cmdAspectPreset},
    {Cmd::DebugInfo, &E::cmdDebugInfo},
    {Cmd::CopyInfo, &E::cmdCopyInfo},
    {Cmd::Statistics, &E::cmdStats},
  });
}

// Subtitles, audio, the application and the system, menus and chapters, internal commands.
auto TCommandExecutor::otherCases() {
  using E = TCommandExecutor;
  // A new command needs a row in one of these lists and a matching CatalogueSize, otherwise the
  // assertion in Table() stops the build.
  return std::to_array<CaseRow>({
    // Subtitles
    {Cmd::OpenSubtitles, &E::cmdOpenSubtitles},
    {Cmd::ShowSubtitles, &E::cmdShowSubtitles},
    {Cmd::SubtitleSettings, &E::cmdSubtitleSettings},
    {Cmd::SubsDelayUp, &E::cmdSubsDelay},
    {Cmd::SubsDelayDown, &E::cmdSubsDelay},
    {Cmd::NextSubsStream, &E::cmdNextSubsStream},
    {Cmd::SubsDebug, &E::cmdSubsDebug},
    {Cmd::ChooseSubtitles, &E::cmdSubsChooser},
    {Cmd::SubtitleNavigator, &E::cmdSubsNavigator},
    // Audio
    {Cmd::AudioSettings, &E::cmdAudioProps},
    {Cmd::VolumeUp, &E::cmdVolume},
    {Cmd::VolumeDown, &E::cmdVolume},
    {Cmd::Mute, &E::cmdMute},
    {Cmd::ExternalAudio, &E::cmdExternalAudio},
    {Cmd::NextAudioStream, &E::cmdNextAudioStream},
    {Cmd::AudioDelayUp, &E::cmdAudioShift},
    {Cmd::AudioDelayDown, &E::cmdAudioShift},
    // Application and system
    {Cmd::Preferences, &E::cmdPreferences},
    {Cmd::Help, &E::cmdHelp},
    {Cmd::About, &E::cmdAbout},
    {Cmd::Exit, &E::cmdExit},
    {Cmd::PowerOff, &E::cmdPowerOff},
    {Cmd::Hibernate, &E::cmdHibernate},
    {Cmd::MonitorOff, &E::cmdMonitor},
    {Cmd::HibernateAfterPlaylist, &E::cmdAfterPlaylist},
    {Cmd::PowerOffAfterPlaylist, &E::cmdAfterPlaylist},
    {Cmd::ForgetMediaSettings, &E::cmdForgetMediaSettings},
    {Cmd::RemoteHelp, &E::cmdCommandHelp},
    {Cmd::Scheduler, &E::cmdScheduler},
    {Cmd::OpenScreenshotFolder, &E::cmdScreenshotFolder},
    // DVD menus and chapters
    {Cmd::DVDTitleMenu, &E::cmdDVDMenu},
    {Cmd::DVDRootMenu, &E::cmdDVDMenu},
    {Cmd::DVDSubtitleMenu, &E::cmdDVDMenu},
    {Cmd::DVDAudioMenu, &E::cmdDVDMenu},
    {Cmd::DVDAngleMenu, &E::cmdDVDMenu},
    {Cmd::DVDChapterMenu, &E::cmdDVDMenu},
    {Cmd::PrevChapter, &E::cmdChapter},
    {Cmd::NextChapter, &E::cmdChapter},
    // Reached by other code only
    {Cmd::UpdateVideoPosition, &E::cmdUpdateVideoPosition},
    {Cmd::Restart, &E::cmdRestart},
  });
}

// The case of every command of the catalogue; each identifier exactly once.
const std::map<int, TCommandExecutor::Case> &TCommandExecutor::Table() {
  // Built by the lambda on the first call and constant from then on. The language makes this
  // initialisation happen once, even with concurrent first calls, and later calls cost only the
  // lookup.
  static const std::map<int, Case> table = [] {
    const auto playback = playbackCases();
    const auto windowAndPlaylist = windowAndPlaylistCases();
    const auto picture = pictureCases();
    const auto other = otherCases();
    // Adds up the lengths of the four lists, here 29 + 29 + 31 + 40 = 129, and compares the sum
    // with CatalogueSize. It counts rows and does not compare identifiers, so keeping each
    // identifier unique is up to whoever edits the lists.
    static_assert(std::tuple_size_v<decltype(playback)> + std::tuple_size_v<decltype(windowAndPlaylist)> +
                          std::tuple_size_v<decltype(picture)> + std::tuple_size_v<decltype(other)> ==
                      CatalogueSize,
                  "one case per catalogue command");
    // Assignment through the index operator means that a repeated identifier would keep the
    // handler of the last row merged, with no message. The map also sorts by identifier, so the
    // order of the rows has no effect.
    std::map<int, Case> t;
    for (const auto &[id, handler] : playback) t[id] = handler;
    for (const auto &[id, handler] : windowAndPlaylist) t[id] = handler;
    for (const auto &[id, handler] : picture) t[id] = handler;
    for (const auto &[id, handler] : other) t[id] = handler;
    return t;
  }();
  return table;
}

TCommandExecutor::TCommandExecutor() = default;
TCommandExecutor::~TCommandExecutor() = default;

// Finds the handler for the identifier and calls it on this object through a member pointer,
// handing the identifier on so that shared handlers know which command was meant.
bool TCommandExecutor::Execute(int commandId) {
  const auto &table = Table();
  const auto it = table.find(commandId);
  // An identifier outside the table is logged and refused, and no handler runs.
  if (it == table.end()) {
    LogMsgW(QStringLiteral(" ExecuteCommand: unknown command %1").arg(commandId));
    return false;
  }
  (this->*(it->second))(commandId);
  // True means that a handler was found and called. Handlers report nothing back here, so it does
  // not say that the command had an effect.
  return true;
}

// The identifiers come out in ascending order, because they are read from the sorted map.
QList<int> TCommandExecutor::HandledIds() {
  QList<int> ids;
  for (const auto &[id, c] : Table()) ids << id;
  return ids;
}

// Asks the same table that Execute uses, so the two agree on which identifiers are known. Nothing
// is run.
bool TCommandExecutor::Handles(int id) { return Table().count(id) != 0; }

// Steps grow with the rate: by 1 below 20, by 10 below 40, by 40 below 80. Starting at 19 the
// sequence is 20, 30, 40, 80, and then back to 10.
int TCommandExecutor::SpeedUpRate(int rate) {
  if (rate < 20) return rate + 1;
  if (rate < 40) return rate + 10;
  if (rate < 80) return rate + 40;
  // From 80 upwards the sequence wraps to 10 and does not climb further.
  return 10;
}

// Walks the steps of SpeedUpRate backwards: 80 gives 40, then 30, 20, 19 and so on down to 1,
// which wraps to 10. The comparisons at 20 and 40 include the boundary, unlike those on the way
// up, so that 40 returns to 30 and 20 to 19.
int TCommandExecutor::SpeedDownRate(int rate) {
  // Catches 1 as well as zero and negative values, so the result never drops below 1.
  if (rate < 2) return 10;
  if (rate <= 20) return rate - 1;
  if (rate <= 40) return rate - 10;
  // Any rate above 40 lands on 40 exactly, whatever it was: 80 and 65 both give 40.
  return 40;
}

// The caller receives sole ownership, through the module's base type.
std::unique_ptr<CommandExecutorModule> MakeCommandExecutor() {
  return std::make_unique<TCommandExecutor>();
}

// ---------------------------------------------------------------------------------------------
// Neighbours

CXMLPrefs *TCommandExecutor::prefs() { return Core ? Core->Prefs.get() : nullptr; }

// Looked up afresh on each call, so the result follows the core as it is created and torn down.
// The pointer is borrowed: test it for null and do not store it.
TPlayList *TCommandExecutor::playList() {
  return Core ? dynamic_cast<TPlayList *>(Core->PlayList.get()) : nullptr;
}

// Each accessor in this chain passes null on: no core means no playlist, hence no player, engine
// or video model. A caller therefore needs to test only the last link it asked for.
TPlayer *TCommandExecutor::player() {
  TPlayList *pl = playList();
  return pl ? dynamic_cast<TPlayer *>(pl->Player()) : nullptr;
}

CQXPlayerVideo *TCommandExecutor::engine() {
  TPlayer *p = player();
  return p ? p->Video() : nullptr;
}

// Does not depend on the playlist or the player, only on the core. hasVideo() and hasAudio() read
// their flags through it.
TDirectShowHelper *TCommandExecutor::facade() {
  return Core ? dynamic_cast<TDirectShowHelper *>(Core->GetDShowHelper()) : nullptr;
}

TVideoPropsModel *TCommandExecutor::videoModel() {
  TPlayer *p = player();
  return p ? p->Host().VideoModel() : nullptr;
}

// With a player, its host supplies the whole set of services. Without one, a set is put together
// from the core, so picture settings can still be reached when there is no player.
TVideoPropsServices TCommandExecutor::videoServices() {
  TPlayer *p = player();
  if (p) return p->Host().VideoPropsServices();
  TVideoPropsServices s;
  if (Core) {
    s.models = Core->MdlMgr.get();
    s.prefs = Core->Prefs.get();
  }
  // These lambdas capture nothing and look up the core when they are called, so they may outlive
  // this function. The models and prefs pointers set above are borrowed from the core and must not
  // be used after it has gone.
  s.showOSD = [](const QString &t) { osd(t); };
  s.translate = [](const QString &k) { return Translate(k); };
  s.executeCommand = [](int id) { runNow(id); };
  return s;
}

namespace {

// Stands in for the main window's extras until the window provides them: keeps the flags and
// logs every window operation as waiting for the main window.
class NullExtras : public MainWindowExtras {
 public:
  // No grid here, so code that calls grid() has to allow for null.
  PlayGridServices *Grid() override { return nullptr; }
  void ToggleMinimalMode() override {
    if (frMain) frMain->ToggleMinimalMode();
  }
  void RestoreSizableFrame() override { note("sizable frame"); }
  // Zero when there is no window or it has no widget yet, so do not divide by it unchecked.
  int FormWidth() const override {
    return frMain && frMain->Widget() ? frMain->Widget()->width() : 0;
  }
  // Qt's geometry() leaves out the window frame, and setGeometry() in SetBounds uses the same
  // coordinates, so a saved rectangle can be put back unchanged. Without a widget the result is a
  // null rectangle.
  QRect Bounds() const override {
    return frMain && frMain->Widget() ? frMain->Widget()->geometry() : QRect();
  }
  void SetBounds(const QRect &r) override {
    if (frMain && frMain->Widget()) frMain->Widget()->setGeometry(r);
  }
  void RaiseWindow() override {
    if (frMain && frMain->Widget()) frMain->Widget()->raise();
  }
  void ClearMediaHistory() override { note("media history"); }
  void ShowDrivesWindow() override { note("drive window"); }
  void ShowFilterGraph() override { note("filter graph window"); }
  void ShowJumpToFile(const QString &) override { note("jump-to-file window"); }
  void ShowCustomAspectWindow() override { note("custom aspect window"); }
  void ShowScheduler() override { note("scheduler window"); }
  bool RaiseSchedulerIfShown() override { return false; }  // this window never shows one
  void ShowAbout() override { note("about box"); }
  void ShowShutdownCountdown() override { note("shutdown countdown window"); }
  // Only writes the log line; no shutdown begins from here.
  void DoShutdown() override { note("shutdown countdown window"); }
  bool AdvancedPlayListExists() const override { return false; }
  // Means no selection, in keeping with AdvancedPlayListExists() returning false.
  int AdvancedPlayListSelectedIndex() const override { return -1; }
  // This and the two flips below do nothing and log nothing, since there is no advanced playlist
  // to act on.
  void SetAdvancedPlayListVolume(int) override {}
  void FlipAdvancedPlayListMute() override {}
  void FlipAdvancedPlayListShuffle() override {}

 private:
  // The text is read as Latin-1, so pass plain literals.
  static void note(const char *what) {
    LogMsgW(QStringLiteral(" Command: %1 waits for the main window").arg(QString::fromLatin1(what)));
  }
};

}  // namespace

// Never returns null, which lets callers use the result untested. The window is asked on every
// call, so the real extras take over as soon as frMain provides them.
MainWindowExtras *TCommandExecutor::extras() {
  if (MainWindowExtras *x = mainWindowExtras()) return x;
  // One shared object without data of its own, living until the program ends. Callers must not
  // delete it.
  static NullExtras stand;
  return &stand;
}

PlayGridServices *TCommandExecutor::grid() { return extras()->Grid(); }

// ---------------------------------------------------------------------------------------------
// Terms

bool TCommandExecutor::fileLoaded() { return frMain && !frMain->CurrentFileName().isEmpty(); }

// A missing player counts as not free, so a command guarded by this is held back both while a file
// is opening and before a player exists.
bool TCommandExecutor::playerFree() {
  TPlayer *p = player();
  return p && !p->Opening();
}

// The opposite default to playerFree(): without a playlist nothing is busy, and the answer is
// false.
bool TCommandExecutor::playlistBusy() {
  TPlayList *pl = playList();
  return pl && pl->Busy;
}

// False without a facade, so a missing one looks the same as media without a picture.
bool TCommandExecutor::hasVideo() {
  TDirectShowHelper *f = facade();
  return f && f->HasVideo;
}

bool TCommandExecutor::hasAudio() {
  TDirectShowHelper *f = facade();
  return f && f->HasAudio;
}

// Zero also stands for no main window, so it cannot be told apart from a state of zero reported by
// the window.
int TCommandExecutor::state() { return frMain ? frMain->PlayerState() : 0; }

// False both when the dialog is closed and when no file-open windows are registered.
bool TCommandExecutor::openChooser() {
  FileOpenWindows *w = fileOpenWindows();
  return w && w->OpenExDialogOpen();
}

bool TCommandExecutor::subsChooser() {
  FileOpenWindows *w = fileOpenWindows();
  return w && w->SubsExDialogOpen();
}

// Without a main window a button reads as up, and setButtonDown() drops the change silently. A
// value set that early is not remembered.
bool TCommandExecutor::buttonDown(int slot) { return frMain && frMain->ButtonDown(slot); }

void TCommandExecutor::setButtonDown(int slot, bool down) {
  if (frMain) frMain->SetButtonDown(slot, down);
}

void TCommandExecutor::resetWheel() {
  if (frMain) frMain->ResetWheelModifiers();
}

// Text is dropped, not queued, when there is no core to show it.
void TCommandExecutor::osd(const QString &text) {
  if (Core) Core->ShowOSD(text, 0, 0);
}

// Takes a translation key, while osd() takes finished text. Passing already translated text here
// would send it through the lookup again.
void TCommandExecutor::osdKey(const char *key) { osd(Translate(key)); }

// Goes through the core, whereas runCentral() goes through the command center. Both do nothing
// when their target is absent, and neither tells the caller.
void TCommandExecutor::runNow(int id) {
  if (Core) Core->ExecuteCommand(id);
}

void TCommandExecutor::runCentral(int id) {
  if (TCommandCenter *c = CoreCommandCenter()) c->Execute(id);
}

// Needs both the core and its model manager; otherwise the value is lost without a message. Names
// are read as Latin-1.
void TCommandExecutor::setModel(const char *name, int value) {
  if (Core && Core->MdlMgr) Core->MdlMgr->SetInt(QString::fromLatin1(name), value);
}

void TCommandExecutor::notYet(int id) { SayNotAvailableYet(id); }

// The mark lives on the command center, not in this class, and stays as set until another call
// changes it. Code that raises it should lower it again, or later commands will also count as
// remote.
void TCommandExecutor::fromRemote(bool on) {
  if (TCommandCenter *c = CoreCommandCenter()) c->FromRemote = on;
}

// Without a command center the answer is false, so a command then counts as local.
bool TCommandExecutor::isFromRemote() {
  TCommandCenter *c = CoreCommandCenter();
  return c && c->FromRemote;
}
