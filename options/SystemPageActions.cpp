/*
 * Runs the user's side of moving settings in and out: it picks a file, calls the transfer
 * operation and shows its outcome in message boxes. Both import handlers pass their outcome
 * through one shared reporter, which puts each message in the log even when its box is held back.
 * A handler's return value decides whether the options dialog closes without storing its pages, so
 * an edit here must keep true for the cases where page values must not be written back. The
 * restart flag is raised just before such a true return, after a partial import or an editor
 * session that reported a change.
 */
#include "options/SystemPageActions.h"

#include "core/Core.h"
#include "options/HiddenSetWindow.h"
#include "core/HiddenSettings.h"
#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "core/SettingsTransfer.h"
#include "platform/Dialogs.h"

#include <QFileInfo>

namespace qx::transfer {

namespace {

// The first lines of a list, and how many more there are.
QString firstLines(const QStringList &lines) {
  // A list of 23 lines shows the first 20 and then "(+3)"; one of exactly 20 gets no suffix.
  constexpr int kShown = 20;
  QString text = lines.mid(0, kShown).join(u'\n');
  if (lines.size() > kShown) text += QStringLiteral("\n(+%1)").arg(lines.size() - kShown);
  return text;
}

// The import's report, in a box captioned as the player's other messages.
void report(QWidget *parent, const PageHooks &hooks, const QString &text) {
  // Logged before the stay-on-top test, so the text is kept even when no box may appear.
  LogMsgW(QStringLiteral(" ") + text);
  if (!hooks.stayOnTop) qx::platform::dialogs().info(parent, text, QStringLiteral("Velvane message"));
}

// Tells of refused or skipped entries; true when the import stored something.
bool tellOutcome(QWidget *parent, const PageHooks &hooks, const Outcome &out) {
  // A refused import ends here with its reason; the per-entry lists below are for accepted files.
  if (!out.ok) {
    report(parent, hooks, Translate("Config.ImportRefused") + QStringLiteral("\n") + out.error);
    return false;
  }
  if (!out.refused.isEmpty())
    report(parent, hooks, Translate("Config.ImportWithheld") + QStringLiteral("\n") + firstLines(out.refused));
  if (!out.skipped.isEmpty())
    report(parent, hooks, Translate("Config.ImportSkipped") + QStringLiteral("\n") + firstLines(out.skipped));
  // Zero stored entries gives false, so a partial import that changed nothing neither closes the
  // dialog nor asks for a restart.
  return out.stored > 0;
}

}  // namespace

bool PartialExportClicked(QWidget *parent, CXMLPrefs *prefs, const QString &dataDir, const PageHooks &hooks) {
  // The hook may be unset, and calling an empty std::function throws, hence the test before each
  // use. The empty text clears what an earlier transfer left in the label.
  if (hooks.progress) hooks.progress(QString());
  const QString path = qx::platform::dialogs().saveFile(parent, Translate("HiddenSet.SaveTitle"),
                                                        dataDir + QStringLiteral("UserSet.ini"), QStringLiteral("*.ini"));
  if (path.isEmpty()) return false;
  // Tested before the export starts, so a forbidden file is never handed to ExportPartial as its
  // target.
  if (HiddenSettings::IsForbiddenFile(path)) {
    qx::platform::dialogs().error(parent, Translate("Config.ErrorExport1"));
    return false;
  }
  if (hooks.progress) hooks.progress(Translate("Config.ErrorExport2"));
  const Outcome out = ExportPartial(prefs, path, [&](int row, int rows) {
    if (hooks.progress) hooks.progress(QStringLiteral("%1 - %2").arg(row).arg(rows));
  });
  if (!out.ok) qx::platform::dialogs().error(parent, CantSaveText(path) + QStringLiteral("\n") + out.error);
  if (hooks.progress) hooks.progress(Translate("Config.ErrorExport3"));
  // An export leaves the pages' values valid, so the dialog stays open whatever the result.
  return false;
}

bool PartialImportClicked(QWidget *parent, CXMLPrefs *prefs, const QString &dataDir, const PageHooks &hooks) {
  if (hooks.progress) hooks.progress(QString());
  const QString path = qx::platform::dialogs().openFile(parent, Translate("Config.ErrorExport4"),
                                                        dataDir + QStringLiteral("UserSet.ini"), QStringLiteral("*.ini"));
  if (path.isEmpty()) return false;
  if (HiddenSettings::IsForbiddenFile(path)) {
    qx::platform::dialogs().error(parent, Translate("Config.ErrorExport1"));
    return false;
  }
  // The flag is set only past this line, when at least one entry was stored.
  if (!tellOutcome(parent, hooks, ImportPartial(prefs, path, hooks.bookmarks))) return false;
  RestartOnExit = true;
  return true;
}

bool TemplateExportClicked(QWidget *parent, const CXMLPrefs *prefs, const QString &exeDir, const QString &build,
                           const PageHooks &hooks) {
  // The parts are joined without a separator, so `exeDir` must end with one: "/opt/app/" and build
  // "64" give "/opt/app/ShablonExport64.txt".
  const QString templ = exeDir + QStringLiteral("ShablonExport") + build + QStringLiteral(".txt");
  if (!QFileInfo::exists(templ)) {
    if (hooks.stayOnTop) return true;
    qx::platform::dialogs().info(parent, Translate("Config.NoTemplate") + QStringLiteral(" ") + exeDir);
    return false;
  }
  const QString out = exeDir + QStringLiteral("Export") + build + QStringLiteral(".dat");
  const Outcome result = ExportByTemplate(prefs, templ, out);
  if (hooks.stayOnTop) return true;
  if (result.ok)
    qx::platform::dialogs().info(parent, Translate("Config.ExportResult") + QStringLiteral(" ") + out);
  else
    qx::platform::dialogs().error(parent, CantSaveText(out) + QStringLiteral("\n") + result.error);
  return false;
}

bool DatImportClicked(QWidget *parent, CXMLPrefs *prefs, const QString &exeDir, const PageHooks &hooks) {
  const QString path =
      qx::platform::dialogs().openFile(parent, Translate("Config.Import"), exeDir, QStringLiteral("*.DAT"));
  if (path.isEmpty()) return false;
  if (!QFileInfo::exists(path)) {
    if (!hooks.stayOnTop) qx::platform::dialogs().info(parent, Translate("Config.NoImportFile"));
    return true;
  }
  const Outcome out = ImportDat(prefs, path);
  // The result is not used here: closing depends on `ok` alone, so an accepted file that stored
  // nothing still closes the dialog.
  tellOutcome(parent, hooks, out);
  return out.ok;  // a refused file leaves the dialog open
}

bool ExpertClicked(HiddenSetWindow &editor, const PageHooks &hooks) {
  if (hooks.progress) hooks.progress(QString());
  // Handed over before the editor opens, because OpenFromOptions returns only when the editing is
  // over.
  editor.SetBookmarksHook(hooks.bookmarks);
  if (!editor.OpenFromOptions()) return false;
  RestartOnExit = true;
  return true;
}

}  // namespace qx::transfer
