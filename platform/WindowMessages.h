#pragma once
// Window message numbers carried by the message layer (MessageBus.h). They keep the values
// the player's windows and the renderer library agree on.
#include <cstdint>

namespace qx::platform {

constexpr std::uint32_t WM_USER = 0x400;
constexpr std::uint32_t WM_APP = 0x8000;
// A command identifier (wParam) for the main window; lParam 0.
constexpr std::uint32_t WM_PLAYERCOMMAND = WM_APP + 0x9C8;  // 0x89C8

static_assert(WM_PLAYERCOMMAND == 0x89C8);

}  // namespace qx::platform

// A notification of the renderer library to the window given in its set-up record
// (WM_USER + 0xB). A macro, spelled exactly as the renderer library's C header spells it, so
// both headers may be included in either order.
#ifndef WM_RENDERER_NOTIFY
#define WM_RENDERER_NOTIFY 0x40B
#endif
static_assert(WM_RENDERER_NOTIFY == qx::platform::WM_USER + 0xB);
