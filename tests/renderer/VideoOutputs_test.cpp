// The player's video renderers as libmpv video outputs: the list read from libmpv's help
// text, which renderer needs which output, and through the real library: the renderers it
// draws through are offered, madVR is not, and libmpv's own list holds the render API.
#include "RendererLib.h"

#include "renderer/VideoOutputs.h"

#include <dlfcn.h>

#include <algorithm>
#include <clocale>

using namespace rtest;

namespace {

TEST(VideoOutputs, TheListIsReadFromLibmpvsHelpText) {
  const std::vector<std::string> lines = {"Some earlier line",
                                          "Available video outputs:",
                                          "  libmpv           render API for libmpv",
                                          "  gpu              Shader-based GPU Renderer",
                                          "  null             Null video output",
                                          "",
                                          "  stray            after the list"};
  EXPECT_EQ(km::ParseOutputList(lines), (std::vector<std::string>{"libmpv", "gpu", "null"}));
  EXPECT_TRUE(km::ParseOutputList({"  libmpv   render API"}).empty()) << "no heading, no list";
  EXPECT_TRUE(km::ParseOutputList({}).empty());
}

TEST(VideoOutputs, EveryRendererButMadVrNeedsTheRenderApi) {
  const std::vector<std::string> withRenderApi = {"gpu", "libmpv", "null"};
  const std::vector<std::string> without = {"gpu", "x11", "null"};
  for (int32_t code = 0; code <= 8; ++code) {
    const bool madVr = code == 7;
    EXPECT_EQ(km::OutputAvailable(code, withRenderApi), !madVr) << code;
    EXPECT_FALSE(km::OutputAvailable(code, without)) << code;
  }
  EXPECT_FALSE(km::OutputAvailable(-1, withRenderApi));
  EXPECT_FALSE(km::OutputAvailable(9, withRenderApi));
}

TEST(VideoOutputs, TheLibraryAnswersFromItsLibmpv) {
  ASSERT_TRUE(api().error.empty()) << api().error;
  auto ask = reinterpret_cast<PFN_Lib_Video_GetOutputAvailable>(dlsym(api().handle, KM_RENDERER_OUTPUT_ENTRY_NAME));
  ASSERT_NE(ask, nullptr);
  std::setlocale(LC_NUMERIC, "C");  // as every libmpv instance needs
  const std::vector<std::string> &drivers = km::VideoOutputDrivers();
  EXPECT_NE(std::find(drivers.begin(), drivers.end(), "libmpv"), drivers.end());
  EXPECT_NE(std::find(drivers.begin(), drivers.end(), "null"), drivers.end());
  int32_t available = -1;
  EXPECT_EQ(ask(0, &available), S_OK);  // the code of the default renderer row
  EXPECT_EQ(available, 1);
  EXPECT_EQ(ask(7, &available), S_OK);  // madVR
  EXPECT_EQ(available, 0);
  EXPECT_EQ(ask(0, nullptr), E_POINTER);
}

}  // namespace
