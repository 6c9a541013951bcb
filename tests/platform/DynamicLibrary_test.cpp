#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

using qx::platform::DynamicLibrary;

TEST(DynamicLibrary, LoadsFindsAndReportsMissingParts) {
  DynamicLibrary missing;
  EXPECT_FALSE(missing.load("/nonexistent/libKMRenderer.so"));
  EXPECT_FALSE(missing.isLoaded());
  EXPECT_TRUE(missing.errorString().contains("libKMRenderer.so")) << missing.errorString().toStdString();
  EXPECT_EQ(missing.symbol("Lib_Init"), nullptr);
  EXPECT_FALSE(missing.load(QString()));

  DynamicLibrary math;
  ASSERT_TRUE(math.load("libm.so.6")) << math.errorString().toStdString();
  using Fn = double (*)(double);
  auto cosFn = reinterpret_cast<Fn>(math.symbol("cos"));
  ASSERT_NE(cosFn, nullptr);
  EXPECT_DOUBLE_EQ(cosFn(0.0), 1.0);
  EXPECT_EQ(math.symbol("Lib_NoSuchExport"), nullptr);
  EXPECT_EQ(math.symbol(nullptr), nullptr);
  math.unload();
  EXPECT_FALSE(math.isLoaded());
  EXPECT_EQ(math.symbol("cos"), nullptr);
}
