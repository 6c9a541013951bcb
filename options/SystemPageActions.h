#pragma once
// The settings export and import buttons of the options dialog's System page: file choosers,
// messages and the restart request around the operations of SettingsTransfer. Each returns
// true when the options dialog must now close without storing its pages (so that no page
// writes its older values over the imported settings). GUI thread; dialogs go through the
// platform's dialog layer.
#include <QString>

#include <functional>

class CXMLPrefs;
class HiddenSetWindow;
class QWidget;

namespace qx::transfer {

struct PageHooks {
  std::function<void(const QString &)> progress;  // the page's progress label
  std::function<void(bool)> bookmarks;            // the main window's bookmarks button
  bool stayOnTop = false;                         // the main window stays on top: no messages
};

// Partial export into a chosen ".ini" (default "UserSet.ini" in the data folder).
bool PartialExportClicked(QWidget *parent, CXMLPrefs *prefs, const QString &dataDir, const PageHooks &hooks);
// Partial import from a chosen ".ini"; asks for a restart when settings were stored.
bool PartialImportClicked(QWidget *parent, CXMLPrefs *prefs, const QString &dataDir, const PageHooks &hooks);
// "ShablonExport<build>.txt" beside the program into "Export<build>.dat" there.
bool TemplateExportClicked(QWidget *parent, const CXMLPrefs *prefs, const QString &exeDir, const QString &build,
                           const PageHooks &hooks);
// A chosen ".dat" file; no restart request.
bool DatImportClicked(QWidget *parent, CXMLPrefs *prefs, const QString &exeDir, const PageHooks &hooks);
// The hidden-settings button: the editor (made and kept by the page) in table mode, modally;
// asks for a restart when a live setting was changed.
bool ExpertClicked(HiddenSetWindow &editor, const PageHooks &hooks);

}  // namespace qx::transfer
