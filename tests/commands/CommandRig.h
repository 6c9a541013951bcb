/*
 * Runs player commands end to end and records what they do to the window, the display and the
 * power control. A test calls startUp, which fills the module factories, builds the core, installs
 * the window and display and then loads the modules. After that send() goes through the command
 * center to the window's message handler, which notes the identifier and passes it to
 * Core->ExecuteCommand. The pieces meet in the globals Core, frMain and Modules(), so the window
 * looks up playlist and player afresh on each call. SetUp has to run before startUp, and TearDown
 * takes the globals down again before the fixture's own members go.
 */
#pragma once
// A running core with the command executor, the application logic and the command table, a
// recording main window (which also offers the window extras and a playlist grid) and a
// recording on-screen display. With `realPlayer` the kept playlist is the real one with its
// player on the real renderer library; otherwise a scratch playlist without a player.
#include "support/RecordingMainWindow.h"
#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/MainWindowServices.h"
#include "core/Modules.h"
#include "core/PowerControl.h"
#include "commands/AppLogic.h"
#include "commands/CommandExecutor.h"
#include "commands/ExecutorServices.h"
#include "playback/DirectShowHelper.h"
#include "playback/MediaSettings.h"
#include "playback/Player.h"
#include "playback/QXPlayerVideo.h"
#include "platform/MessageBus.h"
#include "platform/WindowMessages.h"
#include "app/wiring/CommandCenterWiring.h"
#include "app/wiring/CorePlaylistHost.h"
#include "playlist/PlayList.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QWidget>

#include <functional>
#include <memory>

namespace rig {

inline const char *const kRealRenderer = qxtest::kRealRendererFile;

// The renderer library finds the message entry point in the program with dlsym.
[[maybe_unused]] inline auto *const kPostMessageEntry = &QX_PostMessage;

// An empty path counts as not built and is ruled out before the file system is asked. Tests that
// need the real player check this first and skip when it is false.
inline bool RendererBuilt() {
  return *kRealRenderer && QFileInfo::exists(QString::fromUtf8(kRealRenderer));
}

// The limit is in milliseconds, ten seconds by default. The result tells whether the condition was
// met, so callers wrap it in ASSERT_TRUE or EXPECT_TRUE.
inline bool SpinUntil(const std::function<bool()> &done, int ms = 10000) { return qxtest::spinUntil(done, ms); }

inline void Spin(int ms) { qxtest::spin(ms); }

// Keeps each text in arrival order and drops the two numbers passed with it. Nothing clears the
// list between commands, so a check on the last entry can still see an older text if a command
// shows none.
class FakeOSD : public OSDServices {
 public:
  QStringList texts;
  void ShowOSDText(const QString &text, int, int) override { texts << text; }
};

class FakePower : public PowerControl {
 public:
  QStringList calls;
  // The comma operator makes this one statement: the call is appended first, then true is returned
  // as the result.
  bool powerOff() override { return calls << QStringLiteral("off"), true; }
  bool hibernate() override { return calls << QStringLiteral("hibernate"), true; }
  // The flag is written as a number, so switching the monitor off is recorded as "monitor 0".
  bool setMonitorPower(bool on) override { return calls << QStringLiteral("monitor %1").arg(on), true; }
  // Screen saver and idle timer requests are answered but not recorded, so they do not turn up
  // among the calls a test compares.
  bool inhibitScreenSaver(bool) override { return true; }
  bool resetIdleTimer() override { return false; }
};

class FakeGrid : public PlayGridServices {
 public:
  // Borrowed from the owning window, whose constructor sets it. A grid used without a window needs
  // a list here before any method that logs is called.
  QStringList *log = nullptr;
  int cursor = -1;
  bool visible = true, bookmarks = false;
  // Optional hook for a test that wants playing the cursor row to have an effect; left empty, the
  // call is only logged.
  std::function<void()> playCursor;
  int Cursor() const override { return cursor; }
  void SetCursor(int row) override { cursor = row; }
  bool Visible() const override { return visible; }
  // The row is logged before the hook runs, so the entry shows the cursor as it was on entry: with
  // cursor 2 it reads "grid.play 2", even if the hook then moves it.
  void PlayCursor(bool) override {
    *log << QStringLiteral("grid.play %1").arg(cursor);
    if (playCursor) playCursor();
  }
  void DeleteSelected() override { *log << QStringLiteral("grid.delete"); }
  void MoveSelectedUp() override { *log << QStringLiteral("grid.up"); }
  void MoveSelectedDown() override { *log << QStringLiteral("grid.down"); }
  void ScrollToCurrent() override {}
  void SetShowBookmarks(bool show) override { bookmarks = show; }
  bool ShowsBookmarks() const override { return bookmarks; }
  void Repaint() override {}
  void TakeFocus() override { *log << QStringLiteral("grid.focus"); }
};

// The core's player host with the main form's own steps left out (the rig has no seek bar,
// media history or file manager).
class RigPlayerHost : public TCorePlayerHost {
 public:
  void SetSeekBarDuration(std::int64_t) override {}
  void SetSeekBarPosition(std::int64_t) override {}
  void AddToMediaHistory(const QString &) override {}
  void ShowInFileManager(const QString &) override {}
  std::uint32_t VideoPanelHandle() override { return 0; }
  bool SpeedPlayDown() override { return false; }
  bool ShowTotalTime() override { return false; }
  bool SeekKeyFrame() override { return false; }
  bool SeekKeyDouble() override { return false; }
  bool SeekKeyMaxTest() override { return false; }
  std::int32_t OSDTextColor() override { return 0xFFFFFF; }
  std::int32_t OSDOutlineColor() override { return 0; }
};

// The main window as the commands see it. Transport goes to the real playlist and player.
class FakeWindow : public QWidget, public RecordingMainWindow, public MainWindowExtras {
 public:
  // Shared with the grid, so window and grid actions stand in one list in the order they happened.
  QStringList log;
  QList<int> received;  // WM_PLAYERCOMMAND identifiers in arrival order
  // Pressed buttons by slot. A slot that was never set reads as not pressed.
  QHash<int, bool> down;
  // Holds the opposite of enabled, so that a slot nobody touched, which reads as false, counts as
  // enabled.
  QHash<int, bool> disabled;
  FakeGrid grid;
  bool fullScreen = false, playListVisible = false, controlPanel = true;
  int playListWidth = 150, volume = 50, formWidth = 1000;
  QString loadedOverride;  // a loaded file without a player
  bool hasGrid = false;

  FakeWindow() {
    grid.log = &log;
    // The handler answers 1 for a message that was carried out and 0 otherwise. It captures this
    // window, and the returned handle is what Handle() gives to senders.
    handle_ = qx::platform::registerWindow(
        this, [this](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) -> std::intptr_t {
          if (msg == qx::platform::WM_PLAYERCOMMAND) {
            // Noted before the command is run, so the identifier is recorded even when there is no
            // core or the command is refused.
            received << static_cast<int>(wParam);
            return Core && Core->ExecuteCommand(static_cast<int>(wParam)) ? 1 : 0;
          }
          if (msg == WM_RENDERER_NOTIFY) return HandleRendererNotify(lParam) ? 1 : 0;
          return 0;
        });
  }

  // Null without a core, without a playlist, or when the playlist is of another type. It is looked
  // up on each call because the core comes and goes during the window's life.
  TPlayList *pl() const { return Core ? dynamic_cast<TPlayList *>(Core->PlayList.get()) : nullptr; }
  // Null with the scratch playlist, which is built without a player; the window's methods then
  // just log or give their empty answer.
  TPlayer *player() const { return pl() ? dynamic_cast<TPlayer *>(pl()->Player()) : nullptr; }

  // --- MainWindowServices ---
  QWidget *Widget() override { return this; }
  qx::platform::WindowHandle Handle() const override { return handle_; }
  // The override wins over the player, so a test can pretend a file is loaded with the scratch
  // playlist.
  QString CurrentFileName() const override {
    if (!loadedOverride.isEmpty()) return loadedOverride;
    return player() ? player()->FileName() : QString();
  }
  // Answers 0 unless there is a player with an engine and a file name, and asks the engine only
  // then. The tests rely on 1 while playing and 3 while paused. The override of the file name has
  // no influence here.
  int PlayerState() const override {
    TPlayer *p = player();
    return p && p->Video() && !p->FileName().isEmpty() ? p->Video()->GetState() : 0;
  }
  // Resuming and starting are different roads: with a file loaded the engine goes on from where it
  // is, otherwise the playlist picks what to play.
  void Play() override {
    log << QStringLiteral("play");
    TPlayer *p = player();
    if (p && !p->FileName().isEmpty()) p->Video()->Play();  // a loaded file resumes
    else if (pl()) pl()->Play();
  }
  void Pause() override {
    log << QStringLiteral("pause");
    if (TPlayer *p = player()) p->Video()->Pause();
  }
  // Goes through the playlist rather than straight to the engine, so the playlist takes part in
  // the stop.
  void StopPlayback() override {
    log << QStringLiteral("stop");
    if (pl()) pl()->Stop();
  }
  void SpeedPlay(bool force) override { log << QStringLiteral("speedplay %1").arg(force); }
  void FrameStepForward() override { log << QStringLiteral("framestep+"); }
  void FrameStepBackward() override { log << QStringLiteral("framestep-"); }
  void ApplyVolume(bool osd) override { log << QStringLiteral("applyvolume %1").arg(osd); }
  void UpdateCaption(const QString &text) override { log << QStringLiteral("caption ") + text; }
  void EnterFullScreen() override {
    fullScreen = true;
    // The button state is changed along with the flag, so commands that read ButtonDown and those
    // that read IsFullScreen see the same thing.
    down[slotFullScreen] = true;
    log << QStringLiteral("fullscreen on");
  }
  void LeaveFullScreen() override {
    fullScreen = false;
    down[slotFullScreen] = false;
    log << QStringLiteral("fullscreen off");
  }
  void SetStayOnTop(bool on) override { log << QStringLiteral("stayontop %1").arg(on); }
  void ToggleMaximize() override { log << QStringLiteral("maximize"); }
  void ToggleMinimize() override { log << QStringLiteral("minimize"); }
  void ToggleMinimalMode() override { log << QStringLiteral("minimal"); }
  void TogglePanels() override { log << QStringLiteral("panels"); }
  // Panel flag and button change together, as with full screen. The second argument is neither
  // used nor logged.
  void ShowPlayList(bool show, bool) override {
    playListVisible = show;
    down[slotPlayList] = show;
    log << QStringLiteral("playlist %1").arg(show);
  }
  void ToggleAdvPlayList() override { log << QStringLiteral("advplaylist"); }
  void ResizeScaled(int percent, bool) override { log << QStringLiteral("scale %1").arg(percent); }
  void ShowAlert(const QString &text) override { log << QStringLiteral("alert ") + text; }
  void ShowFileInfo(int index, int) override { log << QStringLiteral("fileinfo %1").arg(index); }
  bool ButtonDown(int slot) const override { return down.value(slot); }
  void SetButtonDown(int slot, bool d) override { down[slot] = d; }
  bool ButtonEnabled(int slot) const override { return !disabled.value(slot); }
  // Stored inverted: enabling a slot writes false into the map.
  void SetButtonEnabled(int slot, bool e) override { disabled[slot] = !e; }
  int VolumeBarPosition() const override { return volume; }
  void SetVolumeBarPosition(int v) override { volume = v; }
  bool IsFullScreen() const override { return fullScreen; }
  bool ControlPanelVisible() const override { return controlPanel; }
  bool PlayListPanelVisible() const override { return playListVisible; }
  int PlayListPanelWidth() const override { return playListWidth; }
  void SetPlayListPanelWidth(int w) override { playListWidth = w; }
  void UpdatePlayHistoryOnExit() override { log << QStringLiteral("playhistory"); }

  // --- MainWindowExtras ---
  PlayGridServices *Grid() override { return hasGrid ? &grid : nullptr; }
  void RestoreSizableFrame() override { log << QStringLiteral("sizable"); }
  int FormWidth() const override { return formWidth; }
  QRect Bounds() const override { return bounds; }
  void SetBounds(const QRect &r) override { bounds = r; }
  void RaiseWindow() override {}
  void ClearMediaHistory() override { log << QStringLiteral("history.clear"); }
  void ShowDrivesWindow() override { log << QStringLiteral("drives"); }
  void ShowFilterGraph() override { log << QStringLiteral("filters"); }
  void ShowJumpToFile(const QString &) override { log << QStringLiteral("jump"); }
  void ShowCustomAspectWindow() override { log << QStringLiteral("customar"); }
  void ShowScheduler() override { log << QStringLiteral("scheduler"); }
  bool RaiseSchedulerIfShown() override { return false; }
  void ShowAbout() override { log << QStringLiteral("about"); }
  void ShowShutdownCountdown() override { log << QStringLiteral("countdown"); }
  void DoShutdown() override { log << QStringLiteral("shutdown now"); }
  bool AdvancedPlayListExists() const override { return false; }
  int AdvancedPlayListSelectedIndex() const override { return -1; }
  void SetAdvancedPlayListVolume(int) override {}
  void FlipAdvancedPlayListMute() override {}
  void FlipAdvancedPlayListShuffle() override {}

  QRect bounds{10, 20, 640, 480};

 private:
  // Its initialiser runs before the constructor body, so the handle assigned there is not
  // overwritten although this member is declared last.
  qx::platform::WindowHandle handle_ = 0;
};

// One core per test in fresh program and data folders.
class CommandRig : public ::testing::Test {
 protected:
  void SetUp() override {
    programDir = qxtest::freshDir(QStringLiteral("prog"));
    // QFile::copy does not create folders, so this one has to exist before the language file is
    // copied into it.
    QDir().mkpath(programDir + QStringLiteral("/Langs"));
    QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/Langs/english.txt"),
                programDir + QStringLiteral("/Langs/english.txt"));
    // The environment has to be in place before startUp creates the core, which is why it is set
    // here and not later.
    qputenv("QX_PROGRAM_DIR", programDir.toUtf8());
    qputenv("QX_RENDERER_OPTIONS", "ao=null vo=null");
    qputenv("XDG_DATA_HOME", qxtest::freshDir(QStringLiteral("xdg")).toUtf8());
    Modules() = TModules{};
    // These are globals shared by all tests in the process; without the reset a shutdown or
    // restart command in one test would leak into the next.
    AppClosing = false;
    ModulesFreeing = false;
    RestartOnExit = false;
    ShutdownCountdownOpen = false;
    OpenPaused = false;
    setPowerControl(&power);
  }

  // Also runs when a derived SetUp skipped before anything was created, hence the check on Core.
  // The core goes first, while the window and display it points to still exist.
  void TearDown() override {
    if (Core) {
      Core->FreeModules();
      // A command may have set this during the test, so it is cleared before Destroy can see it.
      RestartOnExit = false;
      Core->Destroy(false);
      delete Core;
      Core = nullptr;
    }
    // Cleared before the window is deleted, so the global does not point to a dead object.
    frMain = nullptr;
    delete window;
    window = nullptr;
    // The factories are dropped because the scratch playlist's one captures this fixture, which is
    // about to go away.
    Modules() = TModules{};
    setPowerControl(nullptr);
    // With a null receiver Qt drops the posted events of all objects, so nothing queued by this
    // test is delivered during the next one.
    QCoreApplication::removePostedEvents(nullptr);
  }

  // Starts the core. With `realPlayer` the renderer library is put beside the program.
  void startUp(bool realPlayer, const std::function<void(CXMLPrefs &)> &configure = {}) {
    if (realPlayer)
      QFile::link(QString::fromUtf8(kRealRenderer), programDir + QStringLiteral("/libKMRenderer.so"));
    // The factories have to be filled before LoadModules at the end of this method.
    Modules().makeExecutor = MakeCommandExecutor;
    Modules().makeAppLogic = MakeAppLogic;
    Modules().makeCommandCenter = []() -> std::unique_ptr<CommandCenterModule> {
      return std::make_unique<TCommandCenter>(CoreCommandCenterHooks());
    };
    // Core is read when the factory is called, not when it is assigned; at this point it is still
    // null.
    Modules().makeMediaSettings = []() -> std::unique_ptr<MediaSettingsModule> {
      return std::make_unique<TMediaSettings>(Core->GetDataDir() + QStringLiteral("ms.xml"),
                                              [] { return 128; }, [] { return true; });
    };
    if (realPlayer) {
      Modules().makePlayList = []() -> std::unique_ptr<PlayListModule> {
        return std::make_unique<TPlayListWithPlayer<TCorePlaylistHost, RigPlayerHost>>();
      };
      Modules().makePlaybackFacade = MakeCoreFacade;
    } else {
      // The playlist refers to a host owned by the fixture, which outlives it because TearDown
      // destroys the core before members are destroyed. The null player is what makes player() and
      // engine() return null.
      Modules().makePlayList = [this]() -> std::unique_ptr<PlayListModule> {
        return std::make_unique<TPlayList>(scratchHost, nullptr);
      };
    }
    Core = new TCore(QStringList{QStringLiteral("QX")});
    Core->PostCreate();
    window = new FakeWindow;
    // Window and display are installed before ShowGUI and LoadModules, so code run by either can
    // already reach them.
    frMain = window;
    Core->OSDManager = &osd;
    // The preferences exist by now but the modules do not, so a module that reads a setting while
    // loading gets the test's value.
    if (configure) configure(*Core->Prefs);
    Core->ShowGUI();
    Core->LoadModules();
  }

  // Unlike the window's method of the same name this does not check Core, so it may be called only
  // after startUp.
  TPlayList *pl() const { return dynamic_cast<TPlayList *>(Core->PlayList.get()); }
  TPlayer *player() const { return pl() ? dynamic_cast<TPlayer *>(pl()->Player()) : nullptr; }
  CQXPlayerVideo *engine() const { return player() ? player()->Video() : nullptr; }
  TDirectShowHelper *facade() const { return dynamic_cast<TDirectShowHelper *>(Core->GetDShowHelper()); }
  // A key chord's road: the command table sends WM_PLAYERCOMMAND to the main window.
  void send(int id) { CoreCommandCenter()->Execute(id); }
  // The running executor's state.
  TExecutorState &ex() const { return *RunningExecutorState(); }
  int state() const { return window->PlayerState(); }
  // Gives 0 without an engine, which looks the same as the start of a file.
  std::int64_t position() const { return engine() ? engine()->GetPosition() : 0; }
  // Compares the whole text with the translation and is false when nothing was shown. A text that
  // also carries a value does not match; such tests use contains instead.
  bool lastOSD(const char *key) const {
    return !osd.texts.isEmpty() && osd.texts.last() == Translate(key);
  }

  QString programDir;
  FakeWindow *window = nullptr;
  FakeOSD osd;
  FakePower power;
  TCorePlaylistHost scratchHost;
};

}  // namespace rig
