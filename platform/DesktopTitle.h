#pragma once
// A main window's title as the desktop shows it. Qt adds the program's display name to every
// window title that does not end with it; a title that begins with that name already (the idle
// caption "Velvane 4.6.5 (Logging Enabled)") would name the program twice.
class QString;
class QWidget;

namespace qx::platform {

// Sets `window`'s title. A title that begins with the program's display name is shown exactly
// as given, never for a moment with the name added, also after the native window is made again
// (on X11 _NET_WM_NAME is written again after Qt); any other gets Qt's suffix as usual. GUI
// thread only.
void setDesktopTitle(QWidget *window, const QString &title);

}  // namespace qx::platform
