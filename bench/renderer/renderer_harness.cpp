// Minimal player over the renderer library, for whole-process timings:
//   renderer_harness <lib> first-frame <file>   open until the first frame is out, then exit
//   renderer_harness <lib> play <file>          open, play to the end, exit
// The library runs on its defaults (no video window: the null video output), no sound device.
#include "renderer/KMRendererApi.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <thread>

namespace {

std::u16string widen(const char *s) {
  std::u16string out;
  for (; *s; ++s) {  // UTF-8 to UTF-16 for the BMP, enough for bench file names
    unsigned char c = *s;
    if (c < 0x80) out += char16_t(c);
    else if ((c & 0xE0) == 0xC0 && s[1]) { out += char16_t(((c & 0x1F) << 6) | (s[1] & 0x3F)); ++s; }
    else if ((c & 0xF0) == 0xE0 && s[1] && s[2]) { out += char16_t(((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F)); s += 2; }
  }
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s LIBRARY first-frame|play FILE\n", argv[0]);
    return 2;
  }
  std::setlocale(LC_NUMERIC, "C");
  setenv("QX_RENDERER_OPTIONS", "ao=null", 0);
  void *lib = dlopen(argv[1], RTLD_NOW);
  if (!lib) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
#define RESOLVE(name) auto name = reinterpret_cast<PFN_##name>(dlsym(lib, #name));
  RESOLVE(Lib_Playback_OpenFile)
  RESOLVE(Lib_Playback_SetState)
  RESOLVE(Lib_Playback_GetState)
  RESOLVE(Lib_Playback_GetPosition)
  RESOLVE(Lib_Playback_GetDuration)
  RESOLVE(Lib_System_CleanUp)
  const std::u16string file = widen(argv[3]);
  // Returns once the file is loaded and its first frame was handed to the video output.
  if (Lib_Playback_OpenFile(file.c_str(), u"") != S_OK) {
    std::fprintf(stderr, "cannot open %s\n", argv[3]);
    return 1;
  }
  if (std::strcmp(argv[2], "play") == 0) {
    int64_t duration = 0;
    Lib_Playback_GetDuration(&duration);
    Lib_Playback_SetState(KM_STATE_PLAYING);
    // The file stays open at its end, paused.
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      int32_t state = 0;
      int64_t pos = 0;
      Lib_Playback_GetState(&state);
      Lib_Playback_GetPosition(&pos);
      if (state != KM_STATE_PLAYING && pos >= duration - 100) break;
      if (state == KM_STATE_STOPPED) break;
    }
  }
  Lib_System_CleanUp();
  return 0;
}
