// The command table's hooks into the running player (kept apart from the table itself, so
// the table can be used and tested without the core object).
#include "core/CommandCenter.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"

namespace S = qx::settings;

// The lambdas capture nothing and look up Core and frMain at each call, so the hooks can be made
// before the window exists.
TCommandCenter::Hooks CoreCommandCenterHooks() {
  TCommandCenter::Hooks h;
  // Null also once SavePrefs(true) has released the store on exit, though Core itself may still be
  // set.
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
  // With no window a button counts as enabled, while stayOnTopDown above answers false.
  h.buttonEnabled = [](int slot) { return !frMain || frMain->ButtonEnabled(slot); };
  h.subtitlesShown = [] { return S::Subtitles_Show.orDefault(CorePrefs()); };
  return h;
}

TCommandCenter *CoreCommandCenter() {
  // The cast gives null for an empty Center as well as for one of another type.
  return Core ? dynamic_cast<TCommandCenter *>(Core->Center.get()) : nullptr;
}

void SayNotAvailableYet(int id) {
  const QString name = Translate(CommandLangKey(id));
  LogMsgW(QStringLiteral(" Command %1 not available yet: %2").arg(id).arg(name));
  QString text = Translate("OSD.NotAvailableYet");
  const qsizetype at = text.indexOf(QLatin1String("%s"));
  // Only the first "%s" is replaced; a text without one is shown unchanged.
  if (at >= 0) text.replace(at, 2, name);
  if (Core) Core->ShowOSD(text, 0, 0);
}
