// The real player's composition, built in the test process by the function the program body
// calls: every module factory, hook and service that the composition must bind is bound. A
// binding missing from app/wiring fails here with its name.
#include "app/wiring/MainFormBindings.h"
#include "app/wiring/PlayerComposition.h"
#include "commands/AppLogic.h"
#include "commands/ExecutorServices.h"
#include "core/CmdLineHandoff.h"
#include "core/HandoffChannel.h"
#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/FileOpenServices.h"
#include "core/MainWindowServices.h"
#include "core/Modules.h"
#include "core/SingleInstance.h"
#include "mainwindow/MainForm.h"
#include "playlist/PlayList.h"
#include "skin/SkinCoreServices.h"
#include "skin/SkinServices.h"
#include "support/TestEnv.h"

#include "playback/stub/KMRendererStub.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <thread>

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

#define HOOK(hooks, type, member) Binding{type "::Hooks::" #member, bool(hooks.member)}

// The main form's parts: every hook the program's form wiring hands its grid, panels' mouse,
// video panel, display, area frames and advanced playlist window, and the core's hooks it
// binds to the form.
TEST_F(Composition, EveryMainFormPartIsBound) {
  ComposePlayer({QStringLiteral("QX")});
  auto *form = dynamic_cast<TfrMain *>(frMain);
  ASSERT_NE(form, nullptr);
  MainFormWiring &wiring = PlayerMainFormWiring();
  const TPanelMouse::Hooks pm = wiring.PanelMouseHooks(*form);
  const TPlayGrid::Hooks g = wiring.GridHooks(*form);
  const TVideoPanel::Hooks v = wiring.VideoPanelHooks(*form);
  const COSDManager::Hooks o = wiring.OSDHooks(*form);
  const COSDPanel::Hooks a = wiring.AreaFrameHooks(*form);
  const TfrAdvPList::Hooks ap = wiring.AdvPlayListHooks(*form);
  const auto *center = dynamic_cast<const TCommandCenter *>(Core->Center.get());
  ASSERT_NE(center, nullptr);
  const Binding bindings[] = {
      HOOK(pm, "TPanelMouse", window), HOOK(pm, "TPanelMouse", prefs), HOOK(pm, "TPanelMouse", noDrag),
      HOOK(pm, "TPanelMouse", workArea), HOOK(pm, "TPanelMouse", screenWidth), HOOK(pm, "TPanelMouse", execute),
      HOOK(pm, "TPanelMouse", hidePlayList), HOOK(pm, "TPanelMouse", repaintGrid),
      HOOK(pm, "TPanelMouse", posTextRect), HOOK(pm, "TPanelMouse", settings),
      HOOK(pm, "TPanelMouse", resetMouseHide), HOOK(pm, "TPanelMouse", playListWidth),
      HOOK(pm, "TPanelMouse", setPlayListWidth), HOOK(pm, "TPanelMouse", windowWidth),
      HOOK(pm, "TPanelMouse", fullScreen), HOOK(pm, "TPanelMouse", minPlayListWidth),
      HOOK(pm, "TPanelMouse", playListVisible), HOOK(pm, "TPanelMouse", hasVideo),
      HOOK(pm, "TPanelMouse", audioSkin), HOOK(pm, "TPanelMouse", loadedFile), HOOK(pm, "TPanelMouse", audioMasks),
      HOOK(g, "TPlayGrid", list), HOOK(g, "TPlayGrid", prefs), HOOK(g, "TPlayGrid", storedDuration),
      HOOK(g, "TPlayGrid", bookmarkPicture), HOOK(g, "TPlayGrid", setSeekMarks), HOOK(g, "TPlayGrid", extraColumn),
      HOOK(g, "TPlayGrid", compactAudioSkin), HOOK(g, "TPlayGrid", mouseDown), HOOK(g, "TPlayGrid", mouseUp),
      HOOK(g, "TPlayGrid", startWindowDrag), HOOK(g, "TPlayGrid", windowDragging),
      HOOK(g, "TPlayGrid", dragWindow), HOOK(g, "TPlayGrid", endWindowDrag), HOOK(g, "TPlayGrid", clearWindowDrag),
      HOOK(g, "TPlayGrid", contextMenu), HOOK(g, "TPlayGrid", afterMouseUp), HOOK(g, "TPlayGrid", rewind),
      HOOK(g, "TPlayGrid", showHints), HOOK(g, "TPlayGrid", formActive),
      HOOK(v, "TVideoPanel", hasVideo), HOOK(v, "TVideoPanel", fullScreen), HOOK(v, "TVideoPanel", coverResize),
      HOOK(v, "TVideoPanel", updateRendererMessage),
      HOOK(o, "COSDManager", prefs), HOOK(o, "COSDManager", ready), HOOK(o, "COSDManager", playlistBusy),
      HOOK(o, "COSDManager", currentFileName), HOOK(o, "COSDManager", hasVideoEngine),
      HOOK(o, "COSDManager", rendererMessage), HOOK(o, "COSDManager", skinOSDArea),
      HOOK(o, "COSDManager", fullScreen), HOOK(o, "COSDManager", captionVisible),
      HOOK(o, "COSDManager", panelsShownOverFullScreen),
      HOOK(a, "COSDPanel", prefs), HOOK(a, "COSDPanel", ready), HOOK(a, "COSDPanel", playlistBusy),
      HOOK(a, "COSDPanel", videoPanelWidth),
      HOOK(ap, "TfrAdvPList", list), HOOK(ap, "TfrAdvPList", addFiles), HOOK(ap, "TfrAdvPList", addFolder),
      HOOK(ap, "TfrAdvPList", savePlayList), HOOK(ap, "TfrAdvPList", openFiles),
      HOOK(ap, "TfrAdvPList", playerState), HOOK(ap, "TfrAdvPList", play), HOOK(ap, "TfrAdvPList", pause),
      HOOK(ap, "TfrAdvPList", muted), HOOK(ap, "TfrAdvPList", toggleMute), HOOK(ap, "TfrAdvPList", setVolume),
      HOOK(ap, "TfrAdvPList", seek), HOOK(ap, "TfrAdvPList", commandOfKey), HOOK(ap, "TfrAdvPList", execute),
      HOOK(ap, "TfrAdvPList", gridCursor), HOOK(ap, "TfrAdvPList", gridSelect), HOOK(ap, "TfrAdvPList", monitor),
      HOOK(ap, "TfrAdvPList", closeRequested), HOOK(ap, "TfrAdvPList", translate),
      {"TCore::OSDManager (the form's display)", Core->OSDManager != nullptr},
      {"TCore::Timer (the form's core tick)", Core->Timer != nullptr && Core->Timer->isActive()},
      {"TCommandCenter::MainWindowHandle", center->MainWindowHandle() == frMain->Handle()},
      {"TAppProxy::OnExitRequest", Core->Proxy && bool(Core->Proxy->OnExitRequest)},
      {"TAppProxy::OnParamQueued", Core->Proxy && bool(Core->Proxy->OnParamQueued)},
  };
  for (const Binding &b : bindings) EXPECT_TRUE(b.bound) << b.name << " is not bound";
}

// A second start's file is acted on as it arrives: the running copy does not wait for its core
// tick (stopped here, so only the arrival can act on it).
TEST_F(Composition, HandedOverFileIsTakenWithoutTheCoreTick) {
  ComposePlayer({QStringLiteral("QX")});
  Core->ShowGUI();
  Core->LoadModules();
  TPlayList *list = TfrMain::PlayListObject();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(Core->Timer, nullptr);
  ASSERT_NE(Core->Proxy, nullptr);
  ASSERT_TRUE(Core->Proxy->Active());
  Core->Timer->stop();
  const int before = list->Count();
  const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
  const QString text = BuildHandoffText(QDateTime::currentDateTime(), QDir::currentPath(),
                                        {QStringLiteral("QX"), QStringLiteral("/ADD"), clip});
  bool answered = false;
  std::thread second([&] { answered = SendHandoffText(Core->Proxy->ClassName(), text) == THandoffSent::Answered; });
  qxtest::spinUntil([&] { return list->Count() > before; }, 15000);
  second.join();
  EXPECT_TRUE(answered);
  ASSERT_EQ(list->Count(), before + 1) << "the handed-over file waited for the core tick";
  EXPECT_FALSE(Core->Proxy->HasParams());
  EXPECT_FALSE(Core->Timer->isActive());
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


// The steps and questions the main window, the player, the playlist, the input handling and the
// menus ask of their hosts have no silent default: a step the program forgets to bind, or a
// question it forgets to answer, stops the build instead of doing nothing or answering a
// constant. A default that does nothing or answers a constant on purpose is listed here with
// its reason.
TEST(HostSteps, NoStepOfAHostInterfaceDefaultsToNothing) {
  const QStringList headers = {QStringLiteral("core/MainWindowServices.h"), QStringLiteral("playback/PlayerHost.h"),
                               QStringLiteral("mainwindow/InputHost.h"), QStringLiteral("mainwindow/PopupMenuModel.h"),
                               QStringLiteral("core/FileOpenServices.h"), QStringLiteral("core/OptionsServices.h"),
                               QStringLiteral("playback/PlayerVideoHost.h"), QStringLiteral("mainwindow/DropHandler.h"),
                               QStringLiteral("mainwindow/WindowModes.h"), QStringLiteral("openwindows/OpenWindowsHost.h"),
                               QStringLiteral("skin/SkinHost.h"), QStringLiteral("skin/SkinServices.h"),
                               QStringLiteral("skin/OptiBuilder.h"), QStringLiteral("options/OptionsPage.h"),
                               QStringLiteral("skineditor/PropDialogBase.h"), QStringLiteral("skineditor/PreviewControls.h"),
                               QStringLiteral("playlist/PlaylistHost.h"), QStringLiteral("core/PowerControl.h"),
                               QStringLiteral("platform/Dialogs.h")};
  const QStringList allowed = {
      // Linux task bars show the window's own title, which the caption already sets.
      QStringLiteral("playback/PlayerHost.h SetApplicationTitle"),
      // The fallback services before the program installs its own have no core, player or
      // main window: nothing to run, nothing loaded, no settings.
      QStringLiteral("skin/SkinServices.h Models"),
      QStringLiteral("skin/SkinServices.h Notifier"),
      QStringLiteral("skin/SkinServices.h PostCommand"),
      QStringLiteral("skin/SkinServices.h ExecuteCommand"),
      QStringLiteral("skin/SkinServices.h KeyOf"),
      QStringLiteral("skin/SkinServices.h SettingText"),
      QStringLiteral("skin/SkinServices.h ExpandTitleTags"),
      QStringLiteral("skin/SkinServices.h CurrentFileName"),
      QStringLiteral("skin/SkinServices.h HasPlayer"),
      QStringLiteral("skin/SkinServices.h PlayerPosition"),
      QStringLiteral("skin/SkinServices.h PlayerDuration"),
      QStringLiteral("skin/SkinServices.h SetPlayerPosition"),
      QStringLiteral("skin/SkinServices.h GetVolume"),
      QStringLiteral("skin/SkinServices.h SetVolume"),
      QStringLiteral("skin/SkinServices.h PlayingBookmarks"),
      QStringLiteral("skin/SkinServices.h ResetMouseHideCounter"),
      QStringLiteral("skin/SkinServices.h SyncAdvancedPlaylistVolume"),
      // Optional steps of a base class: only the subclasses that need them override them.
      QStringLiteral("skin/OptiBuilder.h HoverChanged"),
      QStringLiteral("options/OptionsPage.h AfterAllStored"),
      QStringLiteral("options/OptionsPage.h UpdateHiddenOptions"),
      QStringLiteral("options/OptionsPage.h CaptureEscape"),
      QStringLiteral("options/OptionsPage.h CaptureKey"),
      QStringLiteral("skineditor/PropDialogBase.h closesAfterAdd"),
      QStringLiteral("skineditor/PropDialogBase.h afterApply"),
      QStringLiteral("skineditor/PropDialogBase.h firstField"),
      QStringLiteral("skineditor/PreviewControls.h pressed"),
      QStringLiteral("skineditor/PreviewControls.h moved"),
      QStringLiteral("skineditor/PreviewControls.h released"),
      // Only the dialogs that show windows to a user are interactive; the unattended answerer
      // and every replacement answer by themselves.
      QStringLiteral("platform/Dialogs.h interactive"),
  };
  // A virtual step whose body is empty or only silences its parameters, and a question whose
  // body (after silencing its parameters) answers a constant or hands a parameter back: a
  // literal, an empty braced value, a default-made value ("QString()") or a parameter's name.
  const QRegularExpression defaulted(QStringLiteral(
      R"(\bvirtual\s+([^(;{}]*?)\b(\w+)\(([^)]*)\)[^{;]*\{\s*(?:(?:\(void\)|Q_UNUSED\()[^;]*;\s*)*(?:return\s+([^;]*);\s*)?\})"));
  const QRegularExpression constant(QStringLiteral(
      R"(^(true|false|nullptr|[-+]?(0x[0-9a-fA-F]+|[0-9][0-9.]*)|\{.*\})$)"));
  const QRegularExpression comment(QStringLiteral("//[^\n]*"));
  ASSERT_TRUE(defaulted.isValid());
  ASSERT_TRUE(constant.isValid());
  QStringList found;
  for (const QString &header : headers) {
    QFile file(qxtest::sourceDir() + QLatin1Char('/') + header);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << header.toStdString();
    const QString text = QString::fromUtf8(file.readAll()).remove(comment);
    ASSERT_GT(text.count(QLatin1Char('\n')), 20) << header.toStdString();
    for (auto it = defaulted.globalMatch(text); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      const QString answer = m.captured(4).trimmed();
      const bool step = m.captured(1).trimmed() == QLatin1String("void") && !m.hasCaptured(4);
      const QString type = m.captured(1).trimmed();
      bool blind = constant.match(answer).hasMatch() || answer == type + QLatin1String("()") ||
                   answer == type + QLatin1String("{}");
      for (const QString &parameter : m.captured(3).split(QLatin1Char(','))) {
        const QString name = parameter.section(QLatin1Char('='), 0, 0).trimmed().section(QRegularExpression(QStringLiteral("[\\s*&]+")), -1);
        if (!name.isEmpty() && name == answer) blind = true;
      }
      if (step || (m.hasCaptured(4) && blind)) found << header + QLatin1Char(' ') + m.captured(2);
    }
  }
  for (const QString &step : found)
    EXPECT_TRUE(allowed.contains(step)) << step.toStdString() << " does nothing or answers a constant unless overridden";
  for (const QString &step : allowed)
    EXPECT_TRUE(found.contains(step)) << step.toStdString() << " is no longer a silent default: drop it here";
}

}  // namespace
