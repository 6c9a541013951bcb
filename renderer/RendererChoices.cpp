#include "renderer/RendererChoices.h"

namespace km {

RendererChoice RendererChoiceFor(int code) {
  // By renderer code; the comment names the player's renderer type that maps to it.
  static const RendererChoice kChoices[] = {
      {"nvdec-copy", false},      // 0: type 4
      {"vaapi-copy", false},      // 1: type 2
      {"", false},                // 2: type 0, the decoder switches decide
      {"no", false},              // 3: type 1, software decoding always
      {"vdpau-copy", false},      // 4: type 3
      {"auto-copy", false},       // 5: type 5
      {"", false},                // 6: type 8
      {"auto-safe", false},       // 7: type 7
      {"", true},                 // 8: type 6, synchronised to the display
  };
  if (code < 0 || code > 8) code = 2;
  return kChoices[code];
}

std::string RendererHwdec(int code, bool accelerated) {
  const RendererChoice c = RendererChoiceFor(code);
  if (*c.hwdec) return c.hwdec;
  return accelerated ? "auto-copy-safe" : "no";
}

std::string RendererCaption(int code, bool accelerated) {
  std::string text = "libmpv: hwdec=" + RendererHwdec(code, accelerated);
  if (RendererChoiceFor(code).displaySync) text += ", video-sync=display-resample";
  return text;
}

}  // namespace km
