#pragma once
// TCommandExecutor: performs one player command by its identifier. It is the core's command
// executor (TCore::ExecuteCommand); the main window's WM_PLAYERCOMMAND handler, the command
// table, the playlist and the player reach it through the core.
//
// One table attaches a case to each of the command catalogue's 129 identifiers. Execute
// returns true for every identifier of the catalogue, whether or not the case's preconditions
// let it act, and false (with a log line) for any other value. Every case reaches its
// neighbours (core, playlist, player, engine, main window, tool windows) at call time and does
// nothing when one it needs is missing; a case whose window or service is not built yet says
// so on the display and in the log (SayNotAvailableYet). A case may run another command
// before returning; that re-enters Execute on the same thread.
//
// The executor owns its run-time state (TExecutorState); the main window and the player reach
// it through the core's executor (RunningExecutorState).
//
// GUI thread only.
#include "core/CommandCatalogue.h"
#include "core/Modules.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

class CQXPlayerVideo;
class CXMLPrefs;
class TDirectShowHelper;
class TPlayList;
class TPlayer;
class TVideoPropsModel;
struct TVideoPropsServices;
class MainWindowExtras;
class PlayGridServices;
class QTimer;

// State the executor keeps for the whole run (not saved), owned by the executor. The main
// window's timers read the repeat and auto-seek marks; the player clears ABRepeatState
// whenever it opens a file.
struct TExecutorState {
  int ABRepeatState = 0;  // 0 off, 1 start marked, 2 repeating
  std::int64_t ABRepeatStart = 0;
  std::int64_t ABRepeatEnd = 0;
  std::int64_t OpeningRefDuration = 0;
  std::int64_t OpeningEndPos = 0;
  std::int64_t EndingStartPos = 0;
  std::int16_t BossState = 0;  // 0 normal, 1 hidden from the boss, 2 shown again
  bool DebugInfoShown = false;
  bool StatsShown = false;
  bool SubsDebug = false;
  // The aspect preset cycle of command 326: index starts at -1, the mouse wheel sets Step.
  int AspectPresetIndex = -1;
  int AspectPresetStep = 1;
};

class TCommandExecutor : public CommandExecutorModule {
 public:
  TCommandExecutor();
  ~TCommandExecutor() override;
  bool Execute(int commandId) override;

  TExecutorState &State() { return state_; }
  // A step to the next (+1) or previous (-1) entry of the list, taken as Page Down and Page Up
  // take theirs outside the file choosers (with the steps still waiting for their run): no step
  // is lost, and a step while a file opens gives that open up and moves on. For the media keys
  // and MPRIS Next and Previous, whose calls come as events of their own: taken at once.
  void StepList(int direction);

  // The handled identifiers in ascending order.
  static QList<int> HandledIds();
  static bool Handles(int id);

  // Speed-play rate rules of 107 and 108 (tenths of normal speed).
  static int SpeedUpRate(int rate);
  static int SpeedDownRate(int rate);

 private:
  using Case = void (TCommandExecutor::*)(int);
  using CaseRow = std::pair<Cmd::Id, Case>;
  static const std::map<int, Case> &Table();
  // The table's rows by group (arrays of CaseRow); defined before Table() in its source file.
  static auto playbackCases();
  static auto windowAndPlaylistCases();
  static auto pictureCases();
  static auto otherCases();

  // --- Neighbours at call time (nullptr when missing) ---
  static CXMLPrefs *prefs();
  static TPlayList *playList();
  static TPlayer *player();
  static CQXPlayerVideo *engine();
  static TDirectShowHelper *facade();
  static TVideoPropsModel *videoModel();
  static TVideoPropsServices videoServices();
  // The main window's extras; a stand-in (flags kept here, windows logged as missing) when the
  // window provides none. Never nullptr.
  static MainWindowExtras *extras();
  static PlayGridServices *grid();  // nullptr when none

  // --- Terms of the cases ---
  static bool fileLoaded();
  static bool playerFree();
  static bool playlistBusy();
  static bool hasVideo();
  static bool hasAudio();
  static int state();
  static bool openChooser();
  static bool subsChooser();
  static bool buttonDown(int slot);
  static void setButtonDown(int slot, bool down);
  static void resetWheel();
  static void osd(const QString &text);
  static void osdKey(const char *key);
  static void runNow(int id);      // TCore::ExecuteCommand
  static void runCentral(int id);  // the command table (synchronous message)
  static void setModel(const char *name, int value);
  static void notYet(int id);  // SayNotAvailableYet
  static void fromRemote(bool on);
  static bool isFromRemote();

  // --- Category 0: files and information ---
  void cmdOpenFiles(int);
  void cmdFileInfo(int);
  void cmdOSDInfo(int);
  void cmdOpenURL(int);
  void cmdCursorInfo(int);
  void cmdClearHistory(int);
  void cmdPlayDisc(int);
  void cmdOpenDiscFolder(int);
  void cmdOpenChooser(int);
  // --- Category 1: playback ---
  void cmdStop(int);
  void cmdPlay(int);
  void cmdPlayPause(int);
  void cmdSpeedPlay(int);
  void cmdPause(int);
  void cmdDrives(int);
  void cmdFilterGraph(int);
  void cmdSpeedStep(int);
  // --- Category 2: frame step, seeking, bookmarks, repeat ---
  void cmdFrameStep(int);
  void cmdSeekStep(int);
  void cmdRewind(int);
  void cmdBookmark(int);
  void cmdOpeningEnding(int);
  void cmdResume(int);
  void cmdABRepeat(int);
  // --- Category 3 and 208: window modes ---
  void cmdMinimalMode(int);
  void cmdTogglePlayList(int);
  void cmdFullScreen(int);
  void cmdNativeSize(int);
  void cmdStayOnTop(int);
  void cmdMinimize(int);
  void cmdMaximize(int);
  void cmdAdvPlayList(int);
  void cmdBoss(int);
  // --- Category 4: playlist ---
  void cmdNext(int);
  void cmdPrev(int);
  void cmdPlayCursor(int);
  void cmdAddFiles(int);
  void cmdAddFolder(int);
  void cmdDeleteSelected(int);
  void cmdClearPlayList(int);
  void cmdSavePlayList(int);
  void cmdMoveSelected(int);
  void cmdShuffle(int);
  void cmdSort(int);
  void cmdReport(int);
  void cmdRepeatList(int);
  void cmdShowBookmarks(int);
  void cmdJumpToFile(int);
  void cmdShowInFolder(int);
  void cmdRecycle(int);
  void cmdRepeatOneFile(int);
  void cmdRandomize(int);
  // --- Category 5: picture, screenshots, window scale ---
  void cmdVideoProps(int);
  void cmdScreenShot(int);
  void cmdThumbnails(int);
  void cmdScreenshotsPack(int);
  void cmdScale(int);
  void cmdAspect(int);
  void cmdCustomAspect(int);
  void cmdCustomAspectWindow(int);
  void cmdZoom(int);
  void cmdColour(int);
  void cmdColourReset(int);
  void cmdRestoreVideo(int);
  void cmdAspectPreset(int);
  void cmdDebugInfo(int);
  void cmdCopyInfo(int);
  void cmdStats(int);
  // --- Category 6: subtitles ---
  void cmdOpenSubtitles(int);
  void cmdShowSubtitles(int);
  void cmdSubtitleSettings(int);
  void cmdSubsDelay(int);
  void cmdNextSubsStream(int);
  void cmdSubsDebug(int);
  void cmdSubsChooser(int);
  void cmdSubsNavigator(int);
  // --- Category 7: audio ---
  void cmdAudioProps(int);
  void cmdVolume(int);
  void cmdMute(int);
  void cmdExternalAudio(int);
  void cmdNextAudioStream(int);
  void cmdAudioShift(int);
  // --- Category 8: application and system ---
  void cmdPreferences(int);
  void cmdHelp(int);
  void cmdAbout(int);
  void cmdExit(int);
  void cmdPowerOff(int);
  void cmdHibernate(int);
  void cmdMonitor(int);
  void cmdAfterPlaylist(int);
  void cmdForgetMediaSettings(int);
  void cmdCommandHelp(int);
  void cmdScheduler(int);
  // --- Category 9: DVD ---
  void cmdDVDMenu(int);
  void cmdChapter(int);
  // --- Outside the table ---
  void cmdScreenshotFolder(int);
  void cmdUpdateVideoPosition(int);
  void cmdRestart(int);

  void scaleRule();

  // Next and previous move through the playlist together when they come in a run:
  // a step that follows another within kStepSettleMs waits until the run has settled, and
  // the run opens only the entry it ends on. A step on its own is taken at the next turn of
  // the event loop. A run taken while a file opens gives that open up and moves on from the
  // entry that was opening.
  static constexpr int kStepSettleMs = 150;
  void queueStep(int direction);
  void runSteps();
  int pendingSteps_ = 0;
  QElapsedTimer lastStep_;
  std::unique_ptr<QTimer> stepTimer_;
  TExecutorState state_;
};

std::unique_ptr<CommandExecutorModule> MakeCommandExecutor();

// The state of the running player's executor (TCore::Executor); nullptr while there is none.
TExecutorState *RunningExecutorState();
// The running player's executor; nullptr while there is none.
TCommandExecutor *RunningExecutor();
