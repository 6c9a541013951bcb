/*
 * Checks that CVersionInfo fills version macros in a text from its four numbers, and that
 * ProgramVersion returns the numbers the default object expands to.
 */
#include "core/VersionInfo.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

TEST(VersionInfo, ExpandsMacrosWithoutRegardToCase) {
  const CVersionInfo v;  // this program: 4.6.5 build 37
  const struct {
    const char *templ;
    const char *expected;
  } cases[] = {
      {"{P} {MAJ}.{MIN}{RI}", "Velvane 4.6.5"},
      {"==== Velvane v{maj}.{min}{ri} (build {b}) ====", "==== Velvane v4.6.5 (build 37) ===="},
      {"{maj}.{min}{ri}", "4.6.5"},
      {"{b}", "37"},
      {"{B}", "37"},
      {"{MAJ}.{MIN}", "4.6"},
      {"{sys_name}{beta}", "Velvane"},
      {"{b}-{B}", "37-37"},  // every occurrence
      {"no macros {x}", "no macros {x}"},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(v.Expand(QString::fromUtf8(c.templ)), QString::fromUtf8(c.expected)) << c.templ;
}

// {ri} brings its own dot and is not left out at zero, hence "0.0.0" and not "0.0".
TEST(VersionInfo, MissingVersionExpandsToZeros) {
  const CVersionInfo none(0, 0, 0, 0);
  EXPECT_EQ(none.Expand(QStringLiteral("{maj}.{min}{ri}")), QStringLiteral("0.0.0"));
  EXPECT_EQ(none.Expand(QStringLiteral("{b}")), QStringLiteral("0"));
}

// A new release must change these numbers together with the texts expected above.
TEST(VersionInfo, ProgramVersionIsTheReleasedOne) {
  const CVersionInfo &v = ProgramVersion();
  EXPECT_EQ(v.Major, 4u);
  EXPECT_EQ(v.Minor, 6u);
  EXPECT_EQ(v.Release, 5u);
  EXPECT_EQ(v.Build, 37u);
}
