#pragma once
// The move of the player's user files between its two data folders when portable mode is
// turned on or off (the System page's switch): the local folder ($XDG_DATA_HOME/Velvane) and
// the program's own folder. It runs after every page of the options dialog was stored, so the
// settings it saves are the complete ones:
//   1. the target folder must take files (else nothing happens and the reason is given);
//   2. "App.Portable" is set and the settings are saved once into the target folder, and the
//      store reads it back, so it is bound to that file (later saves go there); the old
//      settings file is removed;
//   3. the other user files (the playlist and its backup, histories, favourites, per-file
//      settings, logs) are moved; a file the target already holds is never overwritten:
//      it is renamed aside first ("<name>.old", "<name>.old2", ...);
//   4. the marker "QX.portable" is created in, or removed from, the program folder.
// A file that cannot be moved stays where it was. GUI thread.
#include <QString>
#include <QStringList>

class CXMLPrefs;

namespace qx::core {

struct PortableMove {
  QString from;        // the data folder in use now
  QString to;          // the data folder of the new mode
  QString programDir;  // where "QX.portable" lives
  bool portable = false;
};

// The user files besides the settings, in the order they are moved.
QStringList PortableUserFiles();

// False with `error` when the target folder cannot take the files; nothing was changed then.
// `moved` receives the names moved and the names renamed aside (for the log).
bool SwitchPortable(CXMLPrefs *prefs, const PortableMove &move, QString *error, QStringList *moved = nullptr);

}  // namespace qx::core
