#pragma once
// Where the program and its data live.
#include <QString>

namespace qx::platform {

// The folder of the running program file (QX_PROGRAM_DIR overrides it for tests).
QString programDir();
// The per-user data root: $XDG_DATA_HOME/Velvane (normally ~/.local/share/Velvane).
QString userDataRoot();
// "Administrator" means root.
bool isAdministrator();

}  // namespace qx::platform
