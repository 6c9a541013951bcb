// The real player's composition, built in the test process by the function the program body
// calls: every module factory, hook and service that the composition must bind is bound. A
// binding missing from app/wiring fails here with its name.
#include "app/wiring/PlayerComposition.h"
#include "commands/AppLogic.h"
#include "commands/ExecutorServices.h"
#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/FileOpenServices.h"
#include "core/MainWindowServices.h"
#include "core/Modules.h"
#include "mainwindow/MainForm.h"
#include "playlist/PlayList.h"
#include "skin/SkinCoreServices.h"
#include "skin/SkinServices.h"
#include "support/TestEnv.h"

#include "playback/stub/KMRendererStub.h"

#include <QDir>
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>

namespace {

struct Binding {
  const char *name;
  bool bound;
};

class Composition : public ::testing::Test {
 protected:
  void SetUp() override { useRenderer(qxtest::kRealRendererFile); }
  // The program folder's renderer library: `file` linked in as libKMRenderer.so.
  void useRenderer(const char *file) {
    program = qxtest::freshDir(QStringLiteral("prog"));
    QDir().mkpath(program + QStringLiteral("/Langs"));
    QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/Langs/english.txt"),
                program + QStringLiteral("/Langs/english.txt"));
    QFile::link(QString::fromUtf8(file), program + QStringLiteral("/libKMRenderer.so"));
    qputenv("QX_RENDERER_OPTIONS", "ao=null");
    qputenv("QX_PROGRAM_DIR", program.toUtf8());
    qputenv("XDG_DATA_HOME", qxtest::freshDir(QStringLiteral("xdg")).toUtf8());
    qputenv("QX_FIRST_START", "default");
    qputenv("QX_DIALOGS", "auto");
  }
  void TearDown() override {
    if (Core) {
      Core->FreeModules();
      Core->Destroy(false);
      delete Core;
      Core = nullptr;
    }
    if (frMain) delete frMain->Widget();
    frMain = nullptr;
    Modules() = TModules{};
  }

  QString program;
};

TEST_F(Composition, EveryFactoryHookAndServiceIsBound) {
  ComposePlayer({QStringLiteral("QX")});
  ASSERT_NE(Core, nullptr);
  ASSERT_NE(frMain, nullptr);
  const TModules &m = Modules();
  const auto *center = dynamic_cast<const TCommandCenter *>(Core->Center.get());
  ASSERT_NE(center, nullptr);
  const TCommandCenter::Hooks &h = center->GetHooks();
  const auto *skin = dynamic_cast<const TCoreSkinServices *>(&SkinServices());
  ASSERT_NE(skin, nullptr) << "the skin engine's services are not the player's";
  const Binding bindings[] = {
      {"Modules().makeSound", bool(m.makeSound)},
      {"Modules().makeAppLogic", bool(m.makeAppLogic)},
      {"Modules().makeCommandCenter", bool(m.makeCommandCenter)},
      {"Modules().makeExecutor", bool(m.makeExecutor)},
      {"Modules().makeMainWindow", bool(m.makeMainWindow)},
      {"Modules().makeSkin", bool(m.makeSkin)},
      {"Modules().makeMediaSettings", bool(m.makeMediaSettings)},
      {"Modules().makePlaybackFacade", bool(m.makePlaybackFacade)},
      {"Modules().makeGlobalKeys", bool(m.makeGlobalKeys)},
      {"Modules().makePlayList", bool(m.makePlayList)},
      {"Modules().makeRemoteControl", bool(m.makeRemoteControl)},
      // Modules().awaitRendererPreload is set by the program body's early load of the renderer
      // library alone; without it the player loads the library itself.
      {"TCommandCenter::Hooks::prefs", bool(h.prefs)},
      {"TCommandCenter::Hooks::mainWindow", bool(h.mainWindow)},
      {"TCommandCenter::Hooks::translate", bool(h.translate)},
      {"TCommandCenter::Hooks::showOSD", bool(h.showOSD)},
      {"TCommandCenter::Hooks::forceForeground", bool(h.forceForeground)},
      {"TCommandCenter::Hooks::buttonDownFor", bool(h.buttonDownFor)},
      {"TCommandCenter::Hooks::buttonEnabled", bool(h.buttonEnabled)},
      {"TCommandCenter::Hooks::stayOnTopDown", bool(h.stayOnTopDown)},
      {"TCommandCenter::Hooks::subtitlesShown", bool(h.subtitlesShown)},
      {"TCommandCenter::Hooks::hibernateAtEnd", bool(h.hibernateAtEnd)},
      {"TCommandCenter::Hooks::powerOffAtEnd", bool(h.powerOffAtEnd)},
      {"TCommandCenter::Hooks::aspectRatio", bool(h.aspectRatio)},
      {"TCore::CmdLineAdd", bool(Core->CmdLineAdd)},
      {"TCore::CmdLinePlay", bool(Core->CmdLinePlay)},
      {"TCore::CmdLineIsVideo", bool(Core->CmdLineIsVideo)},
      {"the options dialog's factory", hasOptionsDialog()},
      {"the file-open windows", fileOpenWindows() != nullptr},
      {"the subtitle windows", subtitleWindows() != nullptr},
      {"the main window's extras (MainWindowExtras)", mainWindowExtras() != nullptr},
  };
  for (const Binding &b : bindings) EXPECT_TRUE(b.bound) << b.name << " is not bound";
}

// The end-of-playlist power flags, which no built-in button keeps, give their commands' check
// marks in the running player.
TEST_F(Composition, EndOfPlaylistPowerFlagsCheckTheirCommands) {
  ComposePlayer({QStringLiteral("QX")});
  Core->ShowGUI();
  Core->LoadModules();
  TPlayList *list = TfrMain::PlayListObject();
  ASSERT_NE(list, nullptr);
  const auto *center = dynamic_cast<const TCommandCenter *>(Core->Center.get());
  ASSERT_NE(center, nullptr);
  struct Case {
    bool hibernate, powerOff;
  } cases[] = {{false, false}, {true, false}, {false, true}};
  for (const Case &c : cases) {
    list->HibernateAfterPlaylist = c.hibernate;
    list->ShutdownAfterPlaylist = c.powerOff;
    EXPECT_EQ(center->IsCommandChecked(Cmd::HibernateAfterPlaylist), c.hibernate) << c.hibernate << c.powerOff;
    EXPECT_EQ(center->IsCommandChecked(Cmd::PowerOffAfterPlaylist), c.powerOff) << c.hibernate << c.powerOff;
  }
}

// The renderer's own message display is placed again whenever the video panel changes size
// (against the recording stand-in of the renderer library).
TEST_F(Composition, RendererMessageFollowsTheVideoPanelsSize) {
  useRenderer(qxtest::kStubFullFile);
  void *library = dlopen((program + QStringLiteral("/libKMRenderer.so")).toLocal8Bit().constData(), RTLD_NOW);
  ASSERT_NE(library, nullptr) << dlerror();
  auto *stateOf = reinterpret_cast<KMStubState *(*)()>(dlsym(library, "KMStub_State"));
  ASSERT_NE(stateOf, nullptr);
  ComposePlayer({QStringLiteral("QX")});
  Core->ShowGUI();
  Core->LoadModules();
  auto *panel = frMain->Widget()->findChild<QWidget *>(QStringLiteral("pnMovie"));
  ASSERT_NE(panel, nullptr);
  const auto updates = [&] {
    const std::vector<std::string> &calls = stateOf()->calls;
    return std::count(calls.begin(), calls.end(), std::string("Lib_Video_UpdateMessage"));
  };
  const auto before = updates();
  panel->resize(panel->width() + 40, panel->height() + 30);
  EXPECT_GT(updates(), before);
  dlclose(library);
}

}  // namespace
