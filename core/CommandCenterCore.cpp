// The running player's command table as the rest of the player reaches it, and the one way a
// command says that its window or service is missing.
#include "core/CommandCenter.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/SessionLog.h"

TCommandCenter *CoreCommandCenter() {
  return Core ? dynamic_cast<TCommandCenter *>(Core->Center.get()) : nullptr;
}

void SayNotAvailableYet(int id) {
  const QString name = Translate(CommandLangKey(id));
  LogMsgW(QStringLiteral(" Command %1 not available yet: %2").arg(id).arg(name));
  QString text = Translate("OSD.NotAvailableYet");
  const qsizetype at = text.indexOf(QLatin1String("%s"));
  if (at >= 0) text.replace(at, 2, name);
  if (Core) Core->ShowOSD(text, 0, 0);
}
