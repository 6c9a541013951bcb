#pragma once
// Copies settings between the live store and files: the partial export and import of the
// hidden-settings table (the layout of HiddenIni, "UserSet.ini" by default), the export named
// by a template ("ShablonExport<build>.txt" -> "Export<build>.dat") and the import of such a
// ".dat" file (lines of type, key and value).
//
// Imports read untrusted files. Only a regular file is read (a FIFO, device or system file is
// refused before it is opened). Before anything is written every entry is checked: a key the
// built-in defaults lack is skipped and reported; an entry the import may not take is refused
// and named (a setting the export does not carry; one that names a program, starts one, moves
// the data folder or turns the computer off; a remote-control server other than this machine,
// with its port; text for a switch or a number; a text longer than 255 characters); a value
// that does not convert to the setting's type stops the import with nothing written. So a
// binary, truncated or hostile file leaves the settings as they were, and what an import
// stores is what an export could have written.
//
// The caller (the options dialog's System page) shows the messages, sets the restart request
// and closes itself; these functions only touch the store and the files. GUI thread.
#include <QString>
#include <QStringList>

#include <functional>

class CXMLPrefs;

namespace qx::transfer {

struct Outcome {
  bool ok = false;
  int stored = 0;          // settings written (imports) or exported
  QStringList skipped;     // keys left out because the defaults lack them
  QStringList refused;     // entries left out, each "<line or [section]>: <key> <why>"
  QString error;           // why nothing (more) was done; empty when ok
};

// Partial export into `path`: every setting of the built-in table that the store has, with
// its type, live value, comment and category; then the key bindings ("Command."), the remote
// control ("Modules.WinLIRC."), the global keys ("Modules.GlobalKeys." and the "GlobalKeys"
// list, type WRITELIST) and the subtitles' look ("Subtitles.View."), text settings with the
// type WRITESTRING. The file's other sections are kept.
// `progress(row, rows)` is called after each setting.
Outcome ExportPartial(CXMLPrefs *prefs, const QString &path,
                      const std::function<void(int, int)> &progress = {});
// Partial import from `path` (a file of the same layout, all the types above). `onBookmarks` gets the new value
// of "Playlist.ShowBookmarks" when it was written.
Outcome ImportPartial(CXMLPrefs *prefs, const QString &path, const std::function<void(bool)> &onBookmarks = {});
// The ".dat" export: `templatePath` names "key-TYPE" lines; writes the triples into `outPath`.
Outcome ExportByTemplate(const CXMLPrefs *prefs, const QString &templatePath, const QString &outPath);
// The ".dat" import: triples of the three number types and WRITESTRING (for the settings an
// export carries as text). A binary file, a file with no entry, an unknown type or a last
// entry cut short is refused with nothing written and the reason (with its line) in `error`.
Outcome ImportDat(CXMLPrefs *prefs, const QString &path);

// Whether the remote-control server `host` is this machine: "localhost" (any letter case) or a
// loopback address (127.0.0.0/8, ::1). Any other name or address is another host.
bool IsLoopbackHost(const QString &host);

}  // namespace qx::transfer
