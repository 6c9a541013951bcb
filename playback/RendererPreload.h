#pragma once
// StartRendererPreload: loads the renderer library (libKMRenderer.so and the libraries it
// links) and starts its engine on a worker thread, so that this work overlaps the settings,
// the skin and the main window instead of running after them on the GUI thread.
//
// The program body calls it right after making the application object and setting the
// numeric locale to "C" (libmpv refuses any other). While a library loads, the dynamic loader
// also holds back other threads' loads, thread starts and thread-local set-ups, so the GUI
// thread's own early ones are done first: the platform plugins come with the application
// object; Qt's image plugins, the first regular-expression match, a shared-pool thread, Qt's
// threads for painting pictures, spare threads (platform/SpareThreads.h) and the D-Bus thread
// are taken here before the worker starts.
// The player binds the library once Modules().whenRendererPreloadEnds tells it the worker has
// ended, or earlier when a call needs it; it waits for the worker through
// Modules().awaitRendererPreload before it loads the library itself, and its own load then
// finds the library mapped and only counts a reference.
//
// Nothing changes when the load ahead fails: the player's own load reports the failure as
// before. The worker is detached and ends on its own.
#include <QString>

// Starts loading `path` on a worker thread and registers the wait for it as
// Modules().awaitRendererPreload, and the calls after it as Modules().whenRendererPreloadEnds.
// Nothing happens when `path` does not exist. GUI thread.
void StartRendererPreload(const QString &path);
// The same for the library beside the program file, where the player looks first.
void StartRendererPreload();
// The renderer library's path beside the program file.
QString RendererLibraryBesideProgram();
