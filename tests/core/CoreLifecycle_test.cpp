// The core object's start-up and shutdown steps with every module present (as recording
// doubles) and with all of them absent.
#include "support/RecordingMainWindow.h"
#include "core/Core.h"
#include "core/MainWindowServices.h"
#include "core/Modules.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Runs a real TCore against doubles that append a line of text for the calls they receive to one
// shared journal, so the order and the arguments of calls can be compared as strings. The fixture
// resets the process-wide state around each test: the module factories, the closing flags, Core
// and frMain. A test that wants modules calls registerAll before startUp, since startUp is where
// the core gets made and loads them. After that a test drives Core and checks the journal, the
// settings or the files left in the data folder.
QStringList journal;
void note(const QString &s) { journal << s; }

class FakePlayList : public PlayListModule {
 public:
  // Negative means nothing is playing, and PlayingPath is then empty. A test sets it to 1 to give
  // the core an index and a path to store.
  int playing = -1;
  // Holds the handler passed to SetChangeHandler, so a test can report a playlist change itself.
  // It is empty until a handler is set, and calling an empty std::function throws.
  std::function<void()> changed;
  void Clear() override { note(QStringLiteral("playlist.clear")); }
  void Stop() override { note(QStringLiteral("playlist.stop")); }
  // The file's text goes into the entry after a space, so an empty playlist file gives
  // "playlist.read QX.qxp " with the space at its end. Expected strings must keep that space,
  // because entries are matched whole.
  bool AddFromQXP(const QString &path) override {
    note(QStringLiteral("playlist.read ") + QFileInfo(path).fileName() + QLatin1Char(' ') +
         QString::fromUtf8(qxtest::readFile(path)));
    return true;
  }
  // Puts a real file on disk, so a later AddFromQXP of the same path journals SAVED as its text.
  bool SaveToQXP(const QString &path, QString * = nullptr) override {
    note(QStringLiteral("playlist.save ") + QFileInfo(path).fileName());
    qxtest::writeFile(path, "SAVED");
    return true;
  }
  int Count() const override { return 3; }
  int PlayingIndex() const override { return playing; }
  QString PlayingPath() const override { return playing >= 0 ? QStringLiteral("/m/film.mkv") : QString(); }
  bool ShuffleOn() const override { return true; }
  int IndexOfPath(const QString &) const override { return -1; }
  void Delete(int) override {}
  void *ModelObject() override { return this; }
  void SetChangeHandler(std::function<void()> handler) override { changed = std::move(handler); }
  void PrepareToClose() override {}
  void ReadOptions() override {}
};

class FakeFacade : public PlaybackFacadeModule {
 public:
  int b = 0, c = 0, s = 0;
  void Stop() override { note(QStringLiteral("facade.stop")); }
  std::int64_t Position() const override { return 0; }
  std::int64_t Duration() const override { return 0; }
  // Brightness, contrast and saturation return three different numbers, so a mix-up between them
  // shows in the saved settings.
  int Brightness() const override { return 11; }
  int Contrast() const override { return 22; }
  int Saturation() const override { return 33; }
  void SetBCS(int bb, int cc, int ss) override { note(QStringLiteral("facade.bcs %1 %2 %3").arg(bb).arg(cc).arg(ss)); }
  QVector<QPair<QString, QString>> AudioDevices() const override { return {}; }
  QStringList LanguageNames() const override { return {}; }
  int VideoOutputAvailable(int) const override { return -1; }
  QString RendererChoice(int) const override { return {}; }
  QVector<QPair<QString, QString>> Decoders() const override { return {}; }
  void AbandonOpen() override { note(QStringLiteral("facade.abandon")); }
};

class FakeMedia : public MediaSettingsModule {
 public:
  void Load() override { note(QStringLiteral("media.load")); }
  // Journals first and throws afterwards, so a test can see both that the step was reached and
  // that shutdown went on past the failure.
  bool Save(QString * = nullptr) override { note(QStringLiteral("media.save")); throw std::runtime_error("disk full"); }
  QString FileName() const override { return QString(); }
};

class FakeExecutor : public CommandExecutorModule {
 public:
  bool Execute(int id) override {
    note(QStringLiteral("exec %1").arg(id));
    return true;
  }
};

class FakeCenter : public CommandCenterModule {
 public:
  void Execute(int id) override { note(QStringLiteral("center %1").arg(id)); }
};

class FakeLogic : public AppLogicModule {
 public:
  void LinkModels() override { note(QStringLiteral("logic.link")); }
  void UnlinkModels() override { note(QStringLiteral("logic.unlink")); }
  void ReloadMedia() override {}
};

class FakeRemote : public RemoteControlModule {
 public:
  void LaunchServer() override { note(QStringLiteral("remote.launch")); }
  void SetEnabled(bool on) override { note(QStringLiteral("remote.enabled %1").arg(on)); }
  void StopServer() override { note(QStringLiteral("remote.stop")); }
};

class FakeOSD : public OSDServices {
 public:
  void ShowOSDText(const QString &text, int, int) override { note(QStringLiteral("osd ") + text); }
};

// Is a QWidget and the main window interface at once, so Widget() can return the object itself.
class FakeWindow : public QWidget, public RecordingMainWindow {
 public:
  QString file;
  // A slot that was never set reads as up, because QHash::value gives false for a missing key.
  QHash<int, bool> down;
  QWidget *Widget() override { return this; }
  void Initialize() override { note(QStringLiteral("window.initialize")); }
  void Finalize() override { note(QStringLiteral("window.finalize")); }
  QString CurrentFileName() const override { return file; }
  void ShowAlert(const QString &text) override { note(QStringLiteral("alert ") + text); }
  void ShowPlayList(bool show, bool) override { note(QStringLiteral("window.playlist %1").arg(show)); }
  bool ButtonDown(int slot) const override { return down.value(slot); }
  void SetButtonDown(int slot, bool d) override { down[slot] = d; }
  int PlayListPanelWidth() const override { return 222; }
};

// One core object in its own program and data folders.
class CoreLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    journal.clear();
    programDir = qxtest::freshDir(QStringLiteral("prog"));
    qxtest::writeFile(programDir + QStringLiteral("/Langs/english.txt"),
                      "Caption.PlaylistLoading=Loading\nForms.SelectFolder=Folder\n");
    // Both variables are set before startUp constructs the core. The data folder then lies under
    // the fresh XDG_DATA_HOME, in Velvane, so settings saved by one test do not reach the next.
    qputenv("QX_PROGRAM_DIR", programDir.toUtf8());
    qputenv("XDG_DATA_HOME", qxtest::freshDir(QStringLiteral("xdg")).toUtf8());
    Modules() = TModules{};
    AppClosing = false;
    ModulesFreeing = false;
    RestartOnExit = false;
  }
  void TearDown() override {
    // Null when no core was started or when the test has already deleted it.
    if (Core) {
      // The core goes first, while the window behind frMain still exists.
      Core->Destroy(false);
      delete Core;
      Core = nullptr;
    }
    delete window;
    window = nullptr;
    frMain = nullptr;
    // The playlist factory captures this fixture, so it must not stay registered once the fixture
    // is gone.
    Modules() = TModules{};
    qunsetenv("QX_PROGRAM_DIR");
  }

  void registerAll() {
    Modules().makePlayList = [this]() -> std::unique_ptr<PlayListModule> {
      auto p = std::make_unique<FakePlayList>();
      // Ownership leaves with the returned pointer. This plain copy is for the tests and dangles
      // as soon as the module is freed.
      playlist = p.get();
      return p;
    };
    Modules().makePlaybackFacade = [] { return std::unique_ptr<PlaybackFacadeModule>(new FakeFacade); };
    Modules().makeMediaSettings = [] { return std::unique_ptr<MediaSettingsModule>(new FakeMedia); };
    Modules().makeExecutor = [] { return std::unique_ptr<CommandExecutorModule>(new FakeExecutor); };
    Modules().makeCommandCenter = [] { return std::unique_ptr<CommandCenterModule>(new FakeCenter); };
    Modules().makeAppLogic = [](TModelManager &) { return std::unique_ptr<AppLogicModule>(new FakeLogic); };
    Modules().makeRemoteControl = [] { return std::unique_ptr<RemoteControlModule>(new FakeRemote); };
  }

  // Create and PostCreate, then a main window, then `configure` the settings, then ShowGUI
  // and LoadModules.
  void startUp(const QStringList &args = {}, const std::function<void(CXMLPrefs &)> &configure = {}) {
    Core = new TCore(QStringList{QStringLiteral("QX")} + args);
    Core->PostCreate();
    window = new FakeWindow;
    frMain = window;
    // Runs after PostCreate, when Prefs can be dereferenced, and before ShowGUI and LoadModules,
    // so the values are in place for both.
    if (configure) configure(*Core->Prefs);
    Core->ShowGUI();
    Core->LoadModules();
  }

  // Gives -1 for an entry that is not there, so tests check for 0 or more when a call must have
  // happened and for less than 0 when it must not. The whole entry has to match, not a part of it.
  int indexOf(const QString &entry) const { return static_cast<int>(journal.indexOf(entry)); }

  QString programDir;
  FakePlayList *playlist = nullptr;
  FakeWindow *window = nullptr;
};

TEST_F(CoreLifecycle, ModulesAreMadeAndFreedInTheirOrder) {
  registerAll();
  startUp({}, [](CXMLPrefs &p) {
    // Saturation is left unset here, and the expected call "facade.bcs 5 100 150" shows its
    // default of 150 beside the given 5 and the default for the empty contrast.
    p.SetString(QStringLiteral("Video.BCS.B"), QStringLiteral("5"));
    p.SetString(QStringLiteral("Video.BCS.C"), QString());  // empty: the default 100
    p.SetBool(QStringLiteral("Modules.WinLIRC.Enabled"), true);
    p.SetBool(QStringLiteral("Modules.WinLIRC.AutoStop"), true);
    p.SetBool(QStringLiteral("PlayList.ShuffleOn"), true);
  });
  const QString data = Core->GetDataDir();
  EXPECT_TRUE(data.endsWith(QStringLiteral("/Velvane/")));
  // The playlist is registered as the model "PlayList" and its changes reach the listeners.
  ASSERT_NE(Core->MdlMgr->Get<TObjectModel>(QStringLiteral("PlayList")), nullptr);
  EXPECT_EQ(Core->MdlMgr->Get<TObjectModel>(QStringLiteral("PlayList"))->Instance, playlist);
  int changes = 0;
  Core->MdlMgr->Get<TObjectModel>(QStringLiteral("PlayList"))->Subscribe(TBlindHandler(this, [&] { ++changes; }));
  // Plays the part of the playlist reporting a change; the subscriber above must hear it exactly
  // once.
  playlist->changed();
  EXPECT_EQ(changes, 1);

  Core->FreeModules();
  // These steps must appear in this order, but other entries may stand between them.
  const QStringList order = {
      QStringLiteral("media.load"),        QStringLiteral("window.initialize"),
      QStringLiteral("playlist.read QX.qxp "), QStringLiteral("facade.bcs 5 100 150"),
      QStringLiteral("remote.enabled 1"),  QStringLiteral("logic.link"),
      QStringLiteral("center 260"),        QStringLiteral("facade.stop"),
      QStringLiteral("media.save"),        QStringLiteral("playlist.stop"),
      QStringLiteral("window.finalize"),   QStringLiteral("logic.unlink"),
      QStringLiteral("playlist.save QX.qxp"), QStringLiteral("remote.enabled 0"),
      QStringLiteral("remote.stop"),
  };
  int at = -1;
  for (const QString &step : order) {
    // Searches only behind the previous match. A step that is missing, or that came too early,
    // gives -1, which is never greater than at, so the assertion stops the test there.
    const int i = static_cast<int>(journal.indexOf(step, at + 1));
    ASSERT_GT(i, at) << step.toStdString() << "\n" << journal.join(QLatin1Char('\n')).toStdString();
    at = i;
  }
  // A failing step (media settings) does not stop the shutdown; the settings are saved.
  CXMLPrefs saved;
  // Read back through a separate object, since Core->Prefs is null once FreeModules has run.
  saved.LoadPrefsFromFile(data + QStringLiteral("QX.xml"));
  // The facade's own reading of 11 has replaced the 5 configured at the start.
  EXPECT_EQ(saved.GetInteger(QStringLiteral("Video.BCS.B")), 11);
  EXPECT_EQ(saved.GetInteger(QStringLiteral("Video.BCS.S")), 33);
  EXPECT_EQ(saved.GetInteger(QStringLiteral("Playlist.InternalPlaylistWidth")), 222);
  EXPECT_EQ(saved.GetInteger(QStringLiteral("Last.PlayListIdx")), -1);
  EXPECT_TRUE(saved.GetBool(QStringLiteral("PlayList.ShuffleOn")));
  EXPECT_EQ(Core->Prefs, nullptr);
  EXPECT_TRUE(AppClosing.load());
  EXPECT_TRUE(ModulesFreeing.load());
}

// The window reports a current file here, while in the ordering test it reports none and the
// playlist is saved after the window is finalized. Stopping the playlist happens either way.
TEST_F(CoreLifecycle, LoadedFileMeansNoSecondPlaylistSave) {
  registerAll();
  startUp();
  window->file = QStringLiteral("/m/film.mkv");
  Core->FreeModules();
  EXPECT_GE(indexOf(QStringLiteral("playlist.stop")), 0);
  EXPECT_LT(indexOf(QStringLiteral("playlist.save QX.qxp")), 0);
}

TEST_F(CoreLifecycle, IgnorePlaylistSkipsReading) {
  registerAll();
  startUp({QStringLiteral("IgnorePlaylist")});
  for (const QString &e : journal) EXPECT_FALSE(e.startsWith(QStringLiteral("playlist.read")));
}

// Mode 2 issues 202 with both flags off. Mode 0 depends on ClosedInFL: with it come 202 and the
// pressed full screen slot, and WithOpenedPanels adds 200 after that. The panels flag alone does
// nothing in mode 0, and modes 1 and 3 issue nothing even with both flags on.
TEST_F(CoreLifecycle, StartUpWindowModeFollowsOnStartResize) {
  struct Case {
    int mode;
    bool closedInFL, withPanels;
    QStringList commands;
    bool fullScreenDown;
  } cases[] = {
      {2, false, false, {QStringLiteral("exec 202")}, false},
      {0, true, true, {QStringLiteral("exec 202"), QStringLiteral("exec 200")}, true},
      {0, true, false, {QStringLiteral("exec 202")}, true},
      {0, false, true, {}, false},
      {1, true, true, {}, false},
      {3, true, true, {}, false},
  };
  for (const Case &c : cases) {
    journal.clear();
    registerAll();
    startUp({}, [&c](CXMLPrefs &p) {
      p.SetInteger(QStringLiteral("OnStart.Resize"), c.mode);
      p.SetBool(QStringLiteral("FrontEnd.ClosedInFL"), c.closedInFL);
      p.SetBool(QStringLiteral("FrontEnd.ClosedInFL_WithOpenedPanels"), c.withPanels);
    });
    QStringList executed;
    for (const QString &e : journal)
      if (e.startsWith(QStringLiteral("exec "))) executed << e;
    EXPECT_EQ(executed, c.commands) << "mode " << c.mode;
    // The fake executor only journals ids and presses no button, so a pressed slot does not come
    // from running 202.
    EXPECT_EQ(window->ButtonDown(slotFullScreen), c.fullScreenDown) << "mode " << c.mode;
    // Every case needs a core and a window of its own. The pointers are nulled after deletion so
    // that TearDown does not free them a second time.
    Core->FreeModules();
    Core->Destroy(false);
    delete Core;
    Core = nullptr;
    delete window;
    window = nullptr;
    frMain = nullptr;
  }
}

TEST_F(CoreLifecycle, ExitCommandErasesAndQuits) {
  registerAll();
  startUp({}, [](CXMLPrefs &p) { p.SetBool(QStringLiteral("PlayList.EraseOnExit"), true); });
  Core->MdlMgr->Execute(QStringLiteral("App.Exit"));
  EXPECT_GE(indexOf(QStringLiteral("playlist.clear")), 0);
  // The quit is posted: it ends a running loop, so run one to see it.
  QTimer::singleShot(2000, QCoreApplication::instance(), [] { QCoreApplication::exit(1); });
  // The posted quit ends the loop with 0. If it never arrives, the two-second timer ends it with
  // 1, so the test fails instead of hanging.
  EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(CoreLifecycle, AlertsGoToTheDisplayOrTheWindow) {
  startUp({}, [](CXMLPrefs &p) { p.SetBool(QStringLiteral("OSD.Info.AlertMsg"), true); });
  FakeOSD osd;
  Core->Alert(QStringLiteral("before display"));  // no display yet: a window
  Core->OSDManager = &osd;
  Core->Alert(QStringLiteral("on display"));
  // The second argument sends the text to the window although a display is present and the setting
  // is on.
  Core->Alert(QStringLiteral("forced"), true);
  Core->Prefs->SetBool(QStringLiteral("OSD.Info.AlertMsg"), false);
  Core->Alert(QStringLiteral("in window"));
  // Keeps only the display and alert entries, dropping those journaled during start-up.
  EXPECT_EQ(journal.filter(QRegularExpression(QStringLiteral("^(osd|alert) "))),
            (QStringList{QStringLiteral("alert before display"), QStringLiteral("osd on display"),
                         QStringLiteral("alert forced"), QStringLiteral("alert in window")}));
  // The display is a local variable, so the core must let go of it before the test returns and
  // TearDown destroys the core.
  Core->OSDManager = nullptr;
}

TEST_F(CoreLifecycle, AbsentModulesAreSkippedAndCommandsReportUnhandled) {
  startUp();
  EXPECT_FALSE(Core->ExecuteCommand(202));
  EXPECT_EQ(Core->GetDShowHelper(), nullptr);
  EXPECT_EQ(Core->MdlMgr->GetModel(QStringLiteral("PlayList")), nullptr);
  Core->FreeModules();  // nothing to free, no crash
  // The window is not one of the registered modules, so it is finalized even when none of them
  // exist.
  EXPECT_TRUE(journal.contains(QStringLiteral("window.finalize")));
}

TEST_F(CoreLifecycle, ExecuteCommandPassesEveryIdButNoCommand) {
  registerAll();
  startUp({}, [](CXMLPrefs &p) { p.SetInteger(QStringLiteral("OnStart.Resize"), 1); });
  journal.clear();
  EXPECT_TRUE(Core->ExecuteCommand(351));
  // The fake executor returns true for any id, so this false comes from the core, and the journal
  // below shows that -1 was not passed on.
  EXPECT_FALSE(Core->ExecuteCommand(-1));
  EXPECT_EQ(journal, QStringList{QStringLiteral("exec 351")});
}

TEST_F(CoreLifecycle, ExceptionHandlerSavesTheKeptPlaylist) {
  registerAll();
  startUp();
  // Set after start-up, so the index and path checked below can only have been stored by the
  // exception handler.
  playlist->playing = 1;
  journal.clear();
  Core->AppException(QStringLiteral("boom"));
  // Compares the whole journal: the handler saves the playlist and makes no other journaled call,
  // so no module is stopped or freed.
  EXPECT_EQ(journal, QStringList{QStringLiteral("playlist.save QX.qxp")});
  EXPECT_EQ(Core->Prefs->GetInteger(QStringLiteral("Last.PlayListIdx")), 1);
  EXPECT_EQ(Core->Prefs->GetString(QStringLiteral("Last.PathFileName")), QStringLiteral("/m/film.mkv"));
}

TEST_F(CoreLifecycle, RecentFoldersAreReadAndWrittenWithoutRepeats) {
  const QString xdg = QString::fromUtf8(qgetenv("XDG_DATA_HOME"));
  // Written before the core starts, with mixed line endings and a repeat. Reading strips both
  // kinds of ending and keeps the repeat.
  qxtest::writeFile(xdg + QStringLiteral("/Velvane/LP.txt"), "/a\r\n/b\n/a\n");
  startUp();
  EXPECT_EQ(Core->RecentPaths(), (QStringList{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/a")}));
  Core->RecentPaths() << QStringLiteral("/c");
  Core->SaveRecentPaths();
  // Repeats go when writing, and the first of them keeps its place: /a, /b, /a, /c becomes /a, /b,
  // /c, with plain newlines.
  EXPECT_EQ(qxtest::readFile(xdg + QStringLiteral("/Velvane/LP.txt")), QByteArray("/a\n/b\n/c\n"));
}

TEST_F(CoreLifecycle, TranslateUsesTheTableOnceTheCoreExists) {
  startUp();
  // The text comes from the small english.txt that SetUp writes into the program folder.
  EXPECT_EQ(Translate("Caption.PlaylistLoading"), QStringLiteral("Loading"));
  // An unknown key gives an empty string, not the key itself.
  EXPECT_EQ(Translate("No.Such.Key"), QString());
}

}  // namespace
