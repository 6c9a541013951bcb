#pragma once
// A main window's title as the desktop shows it. Qt adds the program's display name to every
// window title that does not end with it; a title that begins with that name already (the idle
// caption "Velvane 4.6.5 (Logging Enabled)") would name the program twice.
class QString;
class QWidget;

namespace qx::platform {

// Sets `window`'s title. A title that begins with the program's display name is shown exactly
// as given, also after the native window is made again; any other gets Qt's suffix as usual.
// On X11 this rewrites _NET_WM_NAME after Qt; elsewhere it is the plain title. GUI thread only.
void setDesktopTitle(QWidget *window, const QString &title);

}  // namespace qx::platform
