#pragma once
// Which of the player's video renderers the library can draw through. Every renderer draws
// into the player's video panel through libmpv's render API (its "libmpv" video output), so a
// renderer is available when this libmpv has that output; madVR has no counterpart at all.
// The outputs are asked of libmpv itself ("vo=help" on a scratch instance), once.
#include <cstdint>
#include <string>
#include <vector>

namespace km {

// The libmpv video output a renderer code (TRendererSetup.RendererCode) draws through; nullptr
// when the renderer has none on this system.
const char *OutputDriverFor(int32_t rendererCode);
// True when `drivers` holds the output of `rendererCode`.
bool OutputAvailable(int32_t rendererCode, const std::vector<std::string> &drivers);
// The names in libmpv's list of video outputs, as its help text gives them.
std::vector<std::string> ParseOutputList(const std::vector<std::string> &logLines);
// The video outputs of the loaded libmpv, asked on first use (thread-safe); empty when libmpv
// cannot be asked. Needs the C numeric locale, as every libmpv instance.
const std::vector<std::string> &VideoOutputDrivers();

}  // namespace km
