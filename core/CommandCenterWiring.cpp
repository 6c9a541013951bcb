// The command table's hooks into the running player (kept apart from the table itself, so
// the table can be used and tested without the core object).
#include "core/CommandCenter.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/SettingsSchema.h"

namespace S = qx::settings;

namespace {
constexpr int kStayOnTopSlot = 31;  // built-in button slot of "stay on top"
}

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
  h.stayOnTopDown = [] { return frMain && frMain->ButtonDown(kStayOnTopSlot); };
  h.subtitlesShown = [] { return S::Subtitles_Show.orDefault(CorePrefs()); };
  return h;
}
