#pragma once
// RendererPreload: loads the renderer library (libKMRenderer.so and the libraries it links)
// on a worker thread at the top of the program, and then starts its engine, so that this work
// overlaps the application object, the settings, the skin and the main window instead of
// running after them on the GUI thread.
//
// The program body starts it before the application object (StartRendererPreload) and lets
// the engine start once the numeric locale is "C" (StartEngine; libmpv refuses any other,
// and the application object sets the user's locale while it is made). The player waits for
// the worker through Modules().awaitRendererPreload before it loads the library itself; its
// own load then finds the library mapped and only counts a reference.
//
// Nothing changes when the load ahead fails: the player's own load reports the failure as
// before. Thread-safe; the worker is detached and ends on its own.
#include <QString>

#include <memory>

class RendererPreload {
 public:
  struct State;
  explicit RendererPreload(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // The numeric locale is "C" from now on: the worker may start the library's engine once
  // the library is loaded. Only the first call counts.
  void StartEngine();

 private:
  std::shared_ptr<State> state_;
};

// Starts loading `path` on a worker thread and registers the wait for it as
// Modules().awaitRendererPreload. nullptr (and nothing started) when `path` does not exist.
std::unique_ptr<RendererPreload> StartRendererPreload(const QString &path);
// The same for the library beside the program file (QX_PROGRAM_DIR when set), as the player
// looks for it first. Callable before the application object exists.
std::unique_ptr<RendererPreload> StartRendererPreload();
