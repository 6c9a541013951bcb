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
// True when the session names a D-Bus session bus ($DBUS_SESSION_BUS_ADDRESS or
// $XDG_RUNTIME_DIR/bus). Asking for the session bus otherwise may start one of its own
// (autolaunch on a bare X display), so callers check this first.
bool sessionBusNamed();

}  // namespace qx::platform
