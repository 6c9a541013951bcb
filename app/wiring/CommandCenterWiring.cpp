/*
 * Fills the callback tables through which the command table asks the running player for its state.
 * One function supplies what the core object and the main window can answer; the other starts from
 * that result and adds what needs the built-in buttons, the playlist and the player. The lambdas
 * capture nothing, so a hook acts on whatever Core, frMain and the playlist are when it is called,
 * not when the table was built.
 */
#include "app/wiring/CommandCenterWiring.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "mainwindow/MainForm.h"
#include "playback/Player.h"
#include "playback/VideoPropsModel.h"
#include "playlist/PlayList.h"
#include "skin/BuiltinLayout.h"
#include "skin/HoverButton.h"

#include <optional>
#include <utility>

namespace S = qx::settings;

TCommandCenter::Hooks CoreCommandCenterHooks() {
  TCommandCenter::Hooks h;
  h.prefs = []() -> CXMLPrefs * { return Core ? Core->Prefs.get() : nullptr; };
  h.mainWindow = []() -> qx::platform::WindowHandle { return frMain ? frMain->Handle() : 0; };
  h.translate = [](const QString &key) { return Translate(key); };
  h.showOSD = [](const QString &text) {
    if (Core) Core->ShowOSD(text, 0, 0);
  };
  h.forceForeground = [](bool topMost) {
    if (Core && Core->SysHelper) Core->SysHelper->ForceAppForeground(topMost);
  };
  h.stayOnTopDown = [] { return frMain && frMain->ButtonDown(slotStayOnTop); };
  // Without a main window each slot counts as enabled, whereas stayOnTopDown answers false then.
  h.buttonEnabled = [](int slot) { return !frMain || frMain->ButtonEnabled(slot); };
  h.subtitlesShown = [] { return S::Subtitles_Show.orDefault(CorePrefs()); };
  return h;
}

TCommandCenter::Hooks PlayerCommandCenterHooks() {
  TCommandCenter::Hooks h = CoreCommandCenterHooks();
  h.buttonDownFor = [](int id) {
    // Several buttons may carry one command, so a match that is up does not end the search.
    for (const auto &b : BuiltinButtons())
      if (b && b->CommandId == id && b->Down()) return true;
    return false;
  };
  h.hibernateAtEnd = [] {
    const TPlayList *l = TfrMain::PlayListObject();
    return l && l->HibernateAfterPlaylist;
  };
  h.powerOffAtEnd = [] {
    const TPlayList *l = TfrMain::PlayListObject();
    return l && l->ShutdownAfterPlaylist;
  };
  h.aspectRatio = []() -> std::optional<std::pair<int, int>> {
    TPlayer *player = TfrMain::PlayerObject();
    const TVideoPropsModel *model = player ? player->Host().VideoModel() : nullptr;
    // No player or no model gives an empty answer, distinct from a real pair.
    if (!model) return std::nullopt;
    return std::make_pair(model->AspectX, model->AspectY);
  };
  return h;
}
