#pragma once
// Whether the player's window keeps up with what is asked of it: the player's decision whether
// the window's calls into the renderer library may wait for the engine, which it tells the
// library with its calls (CQXPlayerVideo). While its thread has called the engine and taken
// input in the last second, a beat is posted to it every kBeatMs from a thread of its own (an
// idle window, which takes no input, gets none); a beat that reaches the window more than
// kBehindMs after it was posted, with input (keys, wheel steps, mouse buttons, D-Bus calls) taken
// meanwhile, shows that input is queued behind the window's work. The window is then behind until
// a beat comes within kCaughtUpMs, and at least kBehindForMs, but never once its input stopped
// (none taken for kQuietMs: nothing queues behind its work). While it is, the window's calls do
// not wait for the engine (what they asked for comes later, through what the engine reports), so
// that input coming faster than a slow engine answers is worked through instead of piling up
// behind waits. A sequence of calls made for one input (or by a program that takes no input
// meanwhile) waits as always.
namespace qx::windowpace {

// Starts watching (once; from any thread, once a QCoreApplication is).
void watch();
// The window's thread calls the engine (and may wait for it): beats go on for a second while
// input comes.
void waited();
// True while the window is behind (any thread).
bool behind();

}  // namespace qx::windowpace
