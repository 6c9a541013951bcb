// What the player's renderer types make the library do to libmpv: each renderer code's
// hardware decoding mode, the synchronised one, the code whose mode the decoder switches
// decide, and the texts the library gives the player's menus for them.
#include "RendererLib.h"

#include "renderer/RendererChoices.h"

#include <dlfcn.h>

using namespace rtest;

namespace {

TEST(RendererChoices, EachCodeHasItsModeAndTheSwitchesDecideTheRest) {
  struct Case {
    int code;
    bool accelerated;
    const char *hwdec;
    bool sync;
  };
  const Case cases[] = {
      {2, false, "no", false},              // type 0: the decoder switches decide
      {2, true, "auto-copy-safe", false},
      {3, true, "no", false},               // type 1: software decoding always
      {1, false, "vaapi-copy", false},      // type 2
      {4, true, "vdpau-copy", false},       // type 3
      {0, false, "nvdec-copy", false},      // type 4
      {5, false, "auto-copy", false},       // type 5
      {8, false, "no", true},               // type 6: synchronised to the display
      {8, true, "auto-copy-safe", true},
      {7, false, "auto-safe", false},       // type 7
      {6, true, "auto-copy-safe", false},   // type 8
      {-1, false, "no", false},             // outside the table: as type 0
      {9, true, "auto-copy-safe", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(km::RendererHwdec(c.code, c.accelerated), c.hwdec);
    EXPECT_EQ(km::RendererChoiceFor(c.code).displaySync, c.sync);
    const std::string caption = km::RendererCaption(c.code, c.accelerated);
    EXPECT_EQ(caption.rfind(std::string("libmpv: hwdec=") + c.hwdec, 0), 0u) << caption;
    EXPECT_EQ(caption.find("video-sync=display-resample") != std::string::npos, c.sync) << caption;
  }
}

// The library's own answer, as the player asks for it: a text per code 0..8, the switches'
// mode as the last set-up left it, and nothing outside the codes.
TEST(RendererChoices, TheLibraryNamesTheChoicesForTheMenus) {
  ASSERT_TRUE(api().error.empty()) << api().error;
  auto choice = reinterpret_cast<PFN_Lib_Video_GetRendererChoice>(dlsym(api().handle, KM_RENDERER_CHOICE_ENTRY_NAME));
  ASSERT_NE(choice, nullptr);
  auto setup = [](bool accelerated) {
    TRendererSetup s{};
    s.SubtitleFolders = u"";
    for (int32_t &f : s.VideoFlags) f = 1;
    for (int32_t &f : s.AudioFlags) f = 1;
    for (int i = 3; i <= 6; ++i) s.VideoFlags[i] = accelerated ? 1 : 0;
    ASSERT_EQ(api().Lib_System_Setup(&s), S_OK);
  };
  setup(false);
  EXPECT_EQ(text([&](char16_t **v) { EXPECT_EQ(choice(2, v), S_OK); }), QStringLiteral("libmpv: hwdec=no"));
  EXPECT_EQ(text([&](char16_t **v) { EXPECT_EQ(choice(1, v), S_OK); }), QStringLiteral("libmpv: hwdec=vaapi-copy"));
  EXPECT_EQ(text([&](char16_t **v) { EXPECT_EQ(choice(8, v), S_OK); }),
            QStringLiteral("libmpv: hwdec=no, video-sync=display-resample"));
  setup(true);
  EXPECT_EQ(text([&](char16_t **v) { EXPECT_EQ(choice(2, v), S_OK); }), QStringLiteral("libmpv: hwdec=auto-copy-safe"));
  for (int code : {-1, 9, 1000}) {
    char16_t buffer[KM_TEXT_BUFFER_UNITS];
    char16_t *var = buffer;
    EXPECT_EQ(choice(code, &var), E_INVALIDARG) << code;
    EXPECT_EQ(var, nullptr);
  }
  EXPECT_EQ(choice(0, nullptr), E_POINTER);
  api().Lib_System_CleanUp();
}

}  // namespace
