// The named models of the application logic as skin buttons use them (executed by name in the
// model registry), and its operations.
#include "CommandRig.h"

#include "core/LanguageManager.h"
#include "core/FileOpenServices.h"
#include "core/OptionsServices.h"
#include "platform/Dialogs.h"

#include <optional>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

using namespace rig;

namespace {

// Fixture for the tests that run models by name. A test calls start() first: logic stays null
// until then, and the settings a test needs go in through the configure callback.
class Models : public CommandRig {
 protected:
  void start(const std::function<void(CXMLPrefs &)> &configure = {}) {
    // Set ahead of startUp, so a playback facade made from then on is a TDirectShowHelper.
    Modules().makePlaybackFacade = []() -> std::unique_ptr<PlaybackFacadeModule> {
      return std::make_unique<TDirectShowHelper>();
    };
    startUp(false, configure);
    logic = dynamic_cast<TAppLogic *>(Core->AppLogic.get());
    ASSERT_NE(logic, nullptr);
  }
  void exec(const char *name) { Core->MdlMgr->Execute(QString::fromLatin1(name)); }
  int value(const char *name) { return Core->MdlMgr->GetInt(QString::fromLatin1(name)); }
  // Whether the program's message loop was asked to end.
  static bool quitPosted() {
    // The timer is the way out when no quit was asked for: a quit waiting in the queue ends exec()
    // with 0, while the timer ends it with 7 after three seconds, giving false instead of a hang.
    QTimer::singleShot(3000, [] { QCoreApplication::exit(7); });
    return QCoreApplication::exec() == 0;
  }
  TAppLogic *logic = nullptr;
};

TEST_F(Models, ExitModelsEndTheProgram) {
  for (const char *name : {"App.Exit", "Application.Exit"}) {
    SCOPED_TRACE(name);
    // With this setting on, the entry added below has to be gone after the exit model ran, which
    // is what the count of 0 checks.
    start([](CXMLPrefs &p) { p.SetBool(QStringLiteral("PlayList.EraseOnExit"), true); });
    ASSERT_TRUE(pl()->AddEntry(qxtest::media(QStringLiteral("short1.mkv")), QString(), false, true));
    exec(name);
    EXPECT_TRUE(window->log.contains(QStringLiteral("playhistory")));
    EXPECT_EQ(pl()->Count(), 0);
    EXPECT_TRUE(quitPosted());
    // Run by hand so the second name starts on a fresh rig. The last SetUp() leaves a rig standing
    // for the TearDown() that the test framework calls itself.
    TearDown();
    SetUp();
  }
}

TEST_F(Models, CommandModelsPostTheirCommand) {
  start();
  // One case: the model's name, the command id the window must receive, and the entry its log must
  // then hold, or nullptr where only the id is checked.
  struct Row { const char *model; int id; const char *effect; };
  const Row rows[] = {{"Playback.RealStop", 100, "stop"},
                      {"App.Minimize", 205, "minimize"},
                      {"Application.OpenPlayPause", 102, "play"},
                      {"Window.AudioProps", 400, nullptr},
                      {"PlayList.Next", 250, nullptr},
                      {"Seek.SetBookmark", 157, nullptr}};
  for (const Row &r : rows) {
    window->received.clear();
    window->log.clear();
    exec(r.model);
    EXPECT_TRUE(window->received.isEmpty()) << r.model << ": posted, so it runs after the current event";
    Spin(30);
    EXPECT_EQ(window->received, QList<int>{r.id}) << r.model;
    if (r.effect) {
      EXPECT_TRUE(window->log.contains(QString::fromLatin1(r.effect))) << r.model;
    }
  }
  // These two names post no command, even after the message loop had time to deliver one.
  window->received.clear();
  exec("Video.FullScreen");
  exec("GUI.Minimize");
  Spin(30);
  EXPECT_TRUE(window->received.isEmpty());
}

TEST_F(Models, MuteFromASkinButtonPostsOnceAndObserversSeeIt) {
  start();
  int seen = 0;
  // The handler captures the local counter by reference and is registered under this object, so
  // UnsubscribeObject at the end must run before the counter goes out of scope.
  Core->MdlMgr->SubscribeAll(QStringLiteral("Audio.Mute"), TBlindHandler(this, [&] { ++seen; }));
  ASSERT_FALSE(window->ButtonDown(slotMute));
  exec("Audio.Mute");
  // The model's value changes within the call, before the posted command is handled. Once 403 has
  // run the value must still be 1: the command brings the button and the setting into line and
  // does not toggle the model back.
  EXPECT_EQ(value("Audio.Mute"), 1);
  EXPECT_GE(seen, 1);
  Spin(50);
  EXPECT_EQ(window->received, QList<int>{403});
  EXPECT_TRUE(window->ButtonDown(slotMute));
  EXPECT_EQ(value("Audio.Mute"), 1);
  EXPECT_TRUE(Core->Prefs->GetBool(QStringLiteral("FrontEnd.Mute")));
  Core->MdlMgr->UnsubscribeObject(this);
}

TEST_F(Models, FullScreenStateModelTogglesAndPosts) {
  start();
  exec("Window.FullScreen");
  EXPECT_EQ(value("Window.FullScreen"), 1);
  Spin(50);
  EXPECT_EQ(window->received, QList<int>{202});
  EXPECT_TRUE(window->fullScreen);
  // A value written under the guard posts nothing.
  {
    // The guard covers only the inner block. The list checked afterwards still holds the single
    // 202 from the first toggle, so the write back to 0 added no second command.
    ModelUpdateScope guard;
    Core->MdlMgr->SetInt(QStringLiteral("Window.FullScreen"), 0);
  }
  Spin(30);
  EXPECT_EQ(window->received, QList<int>{202});
}

TEST_F(Models, StateModelsStartFromTheSettings) {
  // The settings are written before start-up finishes, since the models take their first values
  // from them. Subtitles.Show runs the other way round: the setting is false and the model is
  // expected to read 1.
  start([](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("FrontEnd.Mute"), true);
    p.SetBool(QStringLiteral("FrontEnd.StayOnTop"), true);
    p.SetBool(QStringLiteral("Playlist.Repeat"), true);
    p.SetBool(QStringLiteral("Scheduler.Alarma.Enabled"), true);
    p.SetBool(QStringLiteral("Subtitles.Show"), false);
  });
  for (const char *name : {"Audio.Mute", "App.StayOnTop", "PList.Repeat", "Application.Scheduler",
                           "Subtitles.Show", "GUI.StayOnTop"})
    EXPECT_EQ(value(name), 1) << name;
  for (const char *name : {"Playback.Play", "Playback.Stop", "Window.FullScreen", "Player.SpeedPlay",
                           "App.SuperPlay", "Window.PlayList", "App.Maximize", "PList.Shuffle"})
    EXPECT_EQ(value(name), 0) << name;
}

TEST_F(Models, PlayAndStopWithoutALoadedFile) {
  start();
  exec("Playback.Stop");
  EXPECT_EQ(value("Playback.Stop"), 0);  // nothing loaded: set back
  exec("Player.SpeedPlay");
  EXPECT_EQ(value("Player.SpeedPlay"), 0);
  // Unlike the two models above, this one keeps its 1 with nothing loaded. The list holding only
  // 101 also shows that Playback.Stop and Player.SpeedPlay posted nothing.
  exec("Playback.Play");
  EXPECT_EQ(value("Playback.Play"), 1);
  Spin(30);
  EXPECT_EQ(window->received, QList<int>{101});
}

TEST_F(Models, UnlinkRemovesEveryModel) {
  start();
  // Checked before unlinking, so that the null found afterwards means the model was removed and
  // not that it never existed.
  ASSERT_NE(Core->MdlMgr->GetModel(QStringLiteral("PList.Save")), nullptr);
  Core->AppLogic->UnlinkModels();
  for (const char *name : {"Playback.Play", "Subtitles.Show", "PList.Save", "GUI.StayOnTop", "About.DevLink"})
    EXPECT_EQ(Core->MdlMgr->GetModel(QString::fromLatin1(name)), nullptr) << name;
  EXPECT_NE(Core->MdlMgr->GetModel(QStringLiteral("App.Exit")), nullptr);  // the core's own
}

TEST_F(Models, SecondPowerOffShutsDownAtOnce) {
  start();
  // The flag is a global that outlives a test, so it is cleared to make the next call count as the
  // first. That call raises it and opens the countdown; a call that finds it raised lowers it and
  // shuts down.
  ShutdownCountdownOpen = false;
  logic->PowerOff();
  EXPECT_TRUE(ShutdownCountdownOpen);
  EXPECT_EQ(window->log.count(QStringLiteral("countdown")), 1);
  logic->PowerOff();
  EXPECT_FALSE(ShutdownCountdownOpen);
  EXPECT_EQ(window->log.count(QStringLiteral("shutdown now")), 1);
}

TEST_F(Models, DiscDrivePlaysTheFirstDiscFound) {
  start();
  const QString bd = qxtest::freshDir(QStringLiteral("bd"));
  const QString dvd = qxtest::freshDir(QStringLiteral("dvd"));
  const QString empty = qxtest::freshDir(QStringLiteral("nodisc"));
  qxtest::writeFile(bd + QStringLiteral("/BDMV/index.bdmv"), "INDX0200");
  qxtest::writeFile(dvd + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"), "DVDVIDEO-VMG");
  // The order of the roots decides: the empty folder is passed over, bd is taken, and dvd is not
  // added although it holds a disc too, hence one entry.
  logic->OpticalRoots = [&] { return QStringList{empty, bd, dvd}; };
  logic->PlayDiscDrive();
  ASSERT_EQ(pl()->Count(), 1);
  EXPECT_EQ(pl()->Entries.At(0)->FullPath, bd + QStringLiteral("/BDMV/index.bdmv"));
  EXPECT_EQ(osd.texts.first(), Translate("OSD.DVD.Search"));

  logic->OpticalRoots = [&] { return QStringList{empty}; };
  logic->PlayDiscDrive();
  EXPECT_TRUE(lastOSD("OSD.DVD.NotFound"));
  // Asked directly, the DVD folder does yield its index file, so it was left out above because of
  // its place in the list and not because it went unrecognised.
  EXPECT_EQ(TAppLogic::FindDiscIndex(dvd), dvd + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"));
  EXPECT_TRUE(TAppLogic::FindDiscIndex(empty).isEmpty());
}

// Stands in for the system dialogs with prepared answers: saveFile returns path and keeps what it
// was offered in proposed and filters, message counts the questions, and the remaining choosers
// return nothing, as if cancelled.
class SaveAnswer : public qx::platform::Dialogs {
 public:
  QString path;
  QString proposed;
  std::optional<qx::platform::DialogButton> reply;  // the answer to a question; else its default
  int questions = 0;
  qx::platform::DialogButton message(QWidget *, const QString &, const QString &, qx::platform::DialogIcon,
                                     QList<qx::platform::DialogButton>, qx::platform::DialogButton d) override {
    ++questions;
    return reply.value_or(d);
  }
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString filters;
  QString saveFile(QWidget *, const QString &, const QString &dir, const QString &filter) override {
    proposed = dir;
    filters = filter;
    // The flag must be up while the dialog is shown; the test checks after SavePlayList() that it
    // is down again.
    EXPECT_TRUE(SaveDialogOpen);
    return path;
  }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

// The list chosen in the save dialog is written on a worker: true once the file is there.
bool savedTo(const QString &path) {
  // Each pass handles events for up to 20 ms, and the wait gives up after 30 seconds. The result
  // comes from a last look at the disk, so a file that appears right at the deadline still counts.
  QElapsedTimer t;
  t.start();
  while (!QFileInfo::exists(path) && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return QFileInfo::exists(path);
}

TEST_F(Models, SavePlaylistWritesTheOwnFormatAndProposesTheFolderName) {
  start();
  ASSERT_TRUE(pl()->AddEntry(qxtest::media(QStringLiteral("short1.mkv")), QString(), false, true));
  pl()->SetCurrentIndex(0);
  SaveAnswer answer;
  // The extension belongs to none of the offered formats, yet the file must read back through
  // AddFromQXP: an unknown extension gets the own format.
  answer.path = qxtest::freshDir(QStringLiteral("save")) + QStringLiteral("/list.txt");
  // The dialogs are installed as a plain pointer to a local object, so the pointer is reset right
  // after the call, before a failing assertion could leave the test and destroy the object.
  qx::platform::setDialogs(&answer);
  logic->SavePlayList();
  qx::platform::setDialogs(nullptr);
  EXPECT_FALSE(SaveDialogOpen);
  ASSERT_TRUE(savedTo(answer.path));
  EXPECT_TRUE(answer.proposed.endsWith(QFileInfo(qxtest::mediaDir()).fileName()));
  TCorePlaylistHost host;
  // A second, independent list reads the file back, so the check covers what was written and not
  // what the first list still holds in memory.
  TPlayList back(host, nullptr);
  ASSERT_TRUE(back.AddFromQXP(answer.path));
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.Entries.At(0)->FullPath, qxtest::media(QStringLiteral("short1.mkv")));
  EXPECT_EQ(Core->Prefs->GetString(QStringLiteral("Playlist.PlaylistDir")), QFileInfo(answer.path).absolutePath());
}

// The dialog offers the own format, M3U and PLS; the chosen name's extension (any case)
// decides what is written.
TEST_F(Models, SavePlaylistWritesTheFormatOfTheChosenName) {
  start();
  ASSERT_TRUE(pl()->AddEntry(qxtest::media(QStringLiteral("short1.mkv")), QString(), false, true));
  const QString dir = qxtest::freshDir(QStringLiteral("saveforeign"));
  // Each case names the file to choose, the bytes it must start with and the reader that must
  // accept it. The names cover upper and mixed case, and in a.b.M3u only the part after the last
  // dot counts.
  const struct {
    const char *chosen;
    const char *firstLine;
    bool (TPlayList::*read)(const QString &);
  } cases[] = {
      {"list.m3u", "#EXTM3U", &TPlayList::AddFromM3U},
      {"other.PLS", "[playlist]", &TPlayList::AddFromPLS},
      {"a.b.M3u", "#EXTM3U", &TPlayList::AddFromM3U},
      {"mine.qxp", "\xFF\xFE", &TPlayList::AddFromQXP},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.chosen);
    SaveAnswer answer;
    answer.path = dir + QLatin1Char('/') + QLatin1String(c.chosen);
    qx::platform::setDialogs(&answer);
    logic->SavePlayList();
    qx::platform::setDialogs(nullptr);
    ASSERT_TRUE(savedTo(answer.path));
    for (const char *offered : {"*.qxp", "*.m3u", "*.pls"}) EXPECT_TRUE(answer.filters.contains(QLatin1String(offered)));
    EXPECT_TRUE(qxtest::readFile(answer.path).startsWith(c.firstLine));
    TCorePlaylistHost host;
    TPlayList back(host, nullptr);
    ASSERT_TRUE((back.*c.read)(answer.path));
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Entries.At(0)->FullPath, qxtest::media(QStringLiteral("short1.mkv")));
  }
}

// The player's own open dialog adds what the user chose; the logic then plays the first
// added entry.
class AddingDialog : public FileOpenWindows {
 public:
  // Runs inside ShowOpenDialog, so the entries are already in the list when that call returns, as
  // with a dialog that blocks until the user is done.
  std::function<void()> onShow;
  void ShowOpenDialog(bool) override { if (onShow) onShow(); }
  bool OpenDialogExists() const override { return false; }
  void SetOpenDialogCaption(const QString &) override {}
  void ShowOpenWin() override {}
  void ShowOpenURL() override {}
  void ShowDrives() override {}
  void ShowHistory() override {}
  void RecordPendingHistory() override {}
  bool OpenExDialogOpen() const override { return false; }
  void ShowOpenExDialog() override {}
  void OpenExDriveUp() override {}
  void OpenExDriveDown() override {}
  void OpenExFileUp() override {}
  void OpenExFileDown() override {}
  void OpenExActivate() override {}
  void OpenExAddToList() override {}
  void OpenExCancel() override {}
  bool SubsExDialogOpen() const override { return false; }
  void ShowSubsExDialog() override {}
  void SubsExDriveUp() override {}
  void SubsExDriveDown() override {}
  void SubsExFileUp() override {}
  void SubsExFileDown() override {}
  void SubsExActivate() override {}
  void SubsExCancel() override {}
  void SetChooserProgressText(const QString &) override {}
};

TEST_F(Models, OpenFilesPlaysTheFirstAddedEntry) {
  start([](CXMLPrefs &p) {
    // With 0 here the open command goes to the registered FileOpenWindows; the test further down
    // sets 3 and is served by the system dialogs instead.
    p.SetInteger(QStringLiteral("Zarar.GlobalOpenWinNew"), 0);
    p.SetInteger(QStringLiteral("PlayList.AddReplacing"), 0);
  });
  // Five entries are listed beforehand, at 0 to 4. The dialog adds two more, making 7, and the
  // first of them sits at 5, so playing index 5 cannot be mistaken for the start of the list.
  for (const char *n : {"short1.mkv", "short2.mkv", "short3.mkv", "clip.mkv", "audio.mp3"})
    ASSERT_TRUE(pl()->AddEntry(qxtest::media(QString::fromLatin1(n)), QString(), false, true));
  AddingDialog dialog;
  dialog.onShow = [&] {
    pl()->AddEntry(qxtest::media(QStringLiteral("notmedia.mkv")), QString(), false, true);
    pl()->AddEntry(qxtest::media(QStringLiteral("empty.mkv")), QString(), false, true);
  };
  setFileOpenWindows(&dialog);
  send(50);
  setFileOpenWindows(nullptr);
  ASSERT_EQ(pl()->Count(), 7);
  EXPECT_EQ(pl()->PlayingIndex(), 5);
  EXPECT_TRUE(window->OpenModePlay);
}

// Adds a prepared answer to the multiple-file chooser; the other dialogs behave as in SaveAnswer.
class PickFiles : public SaveAnswer {
 public:
  QStringList files;
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return files; }
};

TEST_F(Models, OpenFilesWithTheSystemDialogPlaysAnEntryAlreadyListed) {
  start([](CXMLPrefs &p) {
    p.SetInteger(QStringLiteral("Zarar.GlobalOpenWinNew"), 3);
    p.SetInteger(QStringLiteral("PlayList.AddReplacing"), 0);
    // With duplicates off, picking short2.mkv again adds nothing: the count stays 3 and the entry
    // already at index 1 is the one played.
    p.SetBool(QStringLiteral("PlayList.AddDoublet"), false);
  });
  for (const char *n : {"short1.mkv", "short2.mkv", "short3.mkv"})
    ASSERT_TRUE(pl()->AddEntry(qxtest::media(QString::fromLatin1(n)), QString(), false, true));
  PickFiles picker;
  picker.files = {qxtest::media(QStringLiteral("short2.mkv"))};
  qx::platform::setDialogs(&picker);
  logic->OpenFiles();
  qx::platform::setDialogs(nullptr);
  EXPECT_EQ(pl()->Count(), 3);
  EXPECT_EQ(pl()->PlayingIndex(), 1);
  EXPECT_EQ(Core->Prefs->GetString(QStringLiteral("FrontEnd.MediaDir")), QFileInfo(qxtest::mediaDir()).absoluteFilePath());
}

// The options dialog as the options subsystem will register it.
class FakeOptions : public OptionsDialog {
 public:
  // Set by the factory before the dialog is handed over. reload is the answer to
  // NeedReloadMedia(), while restart raises the global RestartOnExit as soon as the widget is
  // asked for.
  bool reload = false, restart = false;
  QWidget widget;
  QWidget *Widget() override {
    if (restart) RestartOnExit = true;
    return &widget;
  }
  void SetWindowTopMost(QWidget *, bool) override {}
  bool KeepsOnTop() const override { return false; }
  bool NeedReloadMedia() const override { return reload; }
  void ShowPageOf(int page) override { shownPage = page; }
  int shownPage = -1;
};

TEST_F(Models, PreferencesAskingForARestartShowTheRestartAlert) {
  start();
  setOptionsDialogFactory([] {
    auto *d = new FakeOptions;
    d->restart = true;
    return d;
  });
  exec("App.Prefs");
  // The global dialog pointer is null again when exec returns, so the alert checked next has been
  // logged within that same call.
  EXPECT_EQ(frConfig, nullptr);
  EXPECT_TRUE(window->log.contains(QStringLiteral("alert ") + Translate("Core.Alert.Restart.String1") +
                                   QStringLiteral("\r\n") + Translate("Core.Alert.Restart.String2")));
  // The factory is global, so it is emptied to keep later tests from being given the fake dialog.
  setOptionsDialogFactory({});
}

// A fixture of its own because this test plays a real file: it passes true to startUp and does not
// replace the playback facade as Models does.
class ReloadModels : public CommandRig {};

TEST_F(ReloadModels, PreferencesReloadingThePausedFileLeaveItPaused) {
  if (!RendererBuilt()) GTEST_SKIP() << "libKMRenderer.so is not built in this tree";
  startUp(true);
  ASSERT_TRUE(pl()->AddEntry(qxtest::media(QStringLiteral("clip.mkv")), QString(), false, true));
  pl()->PlayIndex(0, -1, true);
  // Playback must have reached 1 before 104 is sent, and 3 before the preferences open; otherwise
  // the reload could begin from a file that is not yet paused.
  ASSERT_TRUE(SpinUntil([&] { return state() == 1; }));
  send(104);
  ASSERT_TRUE(SpinUntil([&] { return state() == 3; }));
  setOptionsDialogFactory([] {
    auto *d = new FakeOptions;
    d->reload = true;
    return d;
  });
  // Cleared so that the count below covers the reload alone and not the play that started the
  // clip.
  window->log.clear();
  Core->MdlMgr->Execute(QStringLiteral("App.Prefs"));
  setOptionsDialogFactory({});
  EXPECT_EQ(window->log.count(QStringLiteral("play")), 0) << window->log.join(QLatin1Char(',')).toStdString();
  EXPECT_FALSE(window->CurrentFileName().isEmpty());
  // The reload may pass through other states, so the test waits for 3 to come back instead of
  // reading the state once.
  EXPECT_TRUE(SpinUntil([&] { return state() == 3; })) << state();
  // Both the global flag and the list's own one must be down after the reload.
  EXPECT_FALSE(OpenPaused);
  EXPECT_FALSE(pl()->OpenPaused);
}

}  // namespace
