#pragma once
// What each renderer code of the set-up record means to libmpv. The player's renderer types
// name Windows video renderers; here each stands for a hardware decoding mode of libmpv (the
// picture is always drawn through libmpv's render API into the player's panel). Every mode is
// safe to choose: where its decoding interface is missing, libmpv decodes in software.
#include <string>

namespace km {

struct RendererChoice {
  // libmpv's "hwdec" value; empty: the decoder switches of the set-up record decide
  // ("auto-copy-safe" when an accelerated decoder is allowed, else "no").
  const char *hwdec;
  bool displaySync;  // video-sync=display-resample
};

// The choice of a renderer code (TRendererSetup.RendererCode); codes outside 0..8 get the
// choice of code 2 (renderer type 0).
RendererChoice RendererChoiceFor(int rendererCode);

// The hwdec value a set-up applies: the code's own mode, or the decoder switches' one.
std::string RendererHwdec(int rendererCode, bool acceleratedDecoderAllowed);

// The text the menus show for a code: "libmpv: hwdec=<mode>", with ", video-sync=display-resample"
// for the synchronised one.
std::string RendererCaption(int rendererCode, bool acceleratedDecoderAllowed);

}  // namespace km
