#pragma once
// Runs a long piece of work (reading or writing a skin package) on a worker thread while the
// window's thread goes on repainting and answering the window manager. User input (keys,
// clicks, a request to close) and socket notifiers wait until the work is done, so nothing
// can change the skin meanwhile and the caller goes on as if the work had run in place.
// The work must touch no widget. Off the window's thread, or without an application, the
// work simply runs in place.
#include <functional>

namespace qx::skineditor {

void runBesideWindow(const std::function<void()> &work);

}  // namespace qx::skineditor
