#pragma once
// Window messages between parts of the player: every receiving window registers a handler
// and gets a 32-bit handle. Posting queues the message to the GUI thread (safe from any
// thread); sending calls the handler at once on the GUI thread.
#include <QObject>
#include <cstdint>
#include <functional>

namespace qx::platform {

using WindowHandle = std::uint32_t;  // 0 is no window
using MessageHandler = std::function<std::intptr_t(std::uint32_t msg, std::uintptr_t wParam,
                                                   std::intptr_t lParam)>;

// Registers a receiver. The handle is released when `owner` is destroyed or on unregister.
WindowHandle registerWindow(QObject *owner, MessageHandler handler);
void unregisterWindow(WindowHandle handle);
bool isWindow(WindowHandle handle);

// Queues the message for the handler on the GUI thread. False for an unknown handle.
bool postMessage(WindowHandle handle, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
// Calls the handler and returns its result; from another thread it blocks until the GUI
// thread has run it. 0 for an unknown handle.
std::intptr_t sendMessage(WindowHandle handle, std::uint32_t msg, std::uintptr_t wParam,
                          std::intptr_t lParam);

}  // namespace qx::platform

// C entry point exported by the player program, so the renderer library (loaded with dlopen)
// posts into the same message layer: it finds this symbol with dlsym(RTLD_DEFAULT, ...).
// Returns 1 when queued.
extern "C" int QX_PostMessage(std::uint32_t handle, std::uint32_t msg, std::uintptr_t wParam,
                              std::intptr_t lParam);
