#pragma once
// Runs a long piece of work (reading or writing a skin package) on a worker thread while the
// window's thread goes on repainting and answering the window manager. User input (keys,
// clicks, a request to close) and socket notifiers wait until the work is done, drops through
// afterWorkBesideWindow, so nothing
// can change the skin meanwhile and the caller goes on as if the work had run in place.
// The work must touch no widget. Off the window's thread, or without an application, the
// work simply runs in place.
#include <functional>

class QObject;

namespace qx::skineditor {

void runBesideWindow(const std::function<void()> &work);
// True on the window's thread while work runs beside the window.
bool workingBesideWindow();
// Runs `then` on the window's thread once the work beside the window is done, after the input
// held meanwhile; at once when no work runs. Dropped with `context`. For what arrives during the
// work that the input holding does not hold (a drop), which must not change the skin meanwhile.
void afterWorkBesideWindow(QObject *context, const std::function<void()> &then);

}  // namespace qx::skineditor
