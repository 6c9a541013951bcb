#pragma once
// Whether a window's GUI thread takes its events: the window manager's ping (_NET_WM_PING),
// which a Qt window answers from its event loop, sent over a connection of the test's own to
// $DISPLAY (Xlib stays inside WindowPing.cpp).
#include <QtGlobal>

#include <functional>

namespace xping {

// Pings `window` until an answer comes back while `busy()` still holds: true then; false once
// `busy()` no longer holds (or after `ms`) without such an answer.
bool answersWhile(quint64 window, const std::function<bool()> &busy, int ms = 120000);

}  // namespace xping
