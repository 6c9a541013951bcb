#pragma once
// How long a call into the engine waits for the core: for a request's answer (MpvEngine::request)
// and for what a call does (a seek landing, a step's picture: MpvEngine::waitFor). One table,
// caller by state of the core. The player decides whether its window's calls may wait and tells
// the library with its calls (Lib_System_SetCallsWait): its window does not wait while it is
// behind its input.
#include <algorithm>
#include <chrono>

namespace km {

enum class Caller {
  Window,         // the program's main thread (the player's window)
  WindowPicture,  // the window asking for a picture (a screenshot, a thumbnail sheet): a wait of its own
  Events,         // the engine's event thread, for its own reads (it delivers every answer)
  Open,           // the thread of an open under way (its waits end when the open is cancelled)
  Other,          // any other thread
};

struct WaitState {
  bool late = false;     // a request has waited longer than the window's wait
  bool held = false;     // a request has gone unanswered for a second: the core is held
  bool mayWait = true;   // the player lets the window's calls wait
  bool ranOut = false;   // nothing moved since a wait of the window ran out
  bool read = true;      // a read (the event thread waits for nothing else)
};

// The window's usual wait.
constexpr std::chrono::milliseconds kWindowWait{100};

// How long `caller` waits in `state`; `asked` is the wait the call names (a picture's, an open's
// patient one, a sequence's). Zero: not at all (what was asked comes later, through what the
// engine reports).
inline std::chrono::milliseconds waitBound(Caller caller, const WaitState &state, std::chrono::milliseconds asked) {
  using std::chrono::milliseconds;
  switch (caller) {
    case Caller::Window:
      // A short while at most, and not at all while the core is late, while the window is behind
      // its input, or while nothing moved since a wait ran out (a core held in its sound output).
      return state.late || !state.mayWait || state.ranOut ? milliseconds(0) : std::min(asked, kWindowWait);
    case Caller::WindowPicture:
      // Its own wait while the core answers; the window's while it is late; none once it is held.
      return state.held ? milliseconds(0) : state.late ? std::min(asked, kWindowWait) : asked;
    case Caller::Events:
      return !state.read || state.held || state.late ? milliseconds(0) : std::min(asked, kWindowWait);
    case Caller::Open:
      return asked;
    case Caller::Other:
      return state.held ? milliseconds(0) : asked;
  }
  return milliseconds(0);
}

}  // namespace km
