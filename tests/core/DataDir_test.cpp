// The data-folder rule: portable marker beside the program or in the user's folder,
// administrator, writable probe, and the first-start choice.
#include "core/Core.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct Folders {
  QString program, user;
};

// The user folder is only named here, as Velvane below a fresh directory; this code does not make
// it unless a marker is written into it. The isDir check on the result therefore covers a folder
// that ResolveDataDir may have to make itself.
Folders makeFolders(bool markerBesideProgram, bool markerInUserFolder) {
  Folders f{qxtest::freshDir(QStringLiteral("prog")), qxtest::freshDir(QStringLiteral("user")) + QStringLiteral("/Velvane")};
  if (markerBesideProgram) qxtest::writeFile(f.program + QStringLiteral("/QX.portable"), "");
  if (markerInUserFolder) qxtest::writeFile(f.user + QStringLiteral("/QX.portable"), "");
  return f;
}

DataDirInputs inputs(const Folders &f, bool admin, bool writable) {
  DataDirInputs in;
  in.programDir = f.program;
  in.userDataRoot = f.user;
  in.isAdmin = admin;
  // The probe answers the same for every path, so a read-only program folder is simulated without
  // changing any permissions.
  in.probeWritable = [writable](const QString &) { return writable; };
  return in;
}

TEST(DataDir, ChoosesProgramOrUserFolder) {
  struct Case {
    const char *name;
    bool markerProgram, markerUser, admin, writable;
    bool expectProgram;
  } cases[] = {
      {"no marker", false, false, false, true, false},
      {"no marker, admin", false, false, true, true, false},
      {"marker beside program, admin", true, false, true, false, true},
      {"marker beside program, writable", true, false, false, true, true},
      {"marker beside program, read-only", true, false, false, false, false},
      {"marker in user folder, admin", false, true, true, false, true},
      {"marker in user folder, not admin", false, true, false, true, false},
  };
  // A marker alone is not enough. Beside the program it needs an administrator or a writable
  // folder, and in the user's folder it counts for an administrator only: there, writable without
  // admin still gives the user's folder.
  for (const Case &c : cases) {
    const Folders f = makeFolders(c.markerProgram, c.markerUser);
    const QString dir = TCore::ResolveDataDir(inputs(f, c.admin, c.writable));
    EXPECT_EQ(dir, (c.expectProgram ? f.program : f.user) + QLatin1Char('/')) << c.name;
    EXPECT_TRUE(QFileInfo(dir).isDir()) << c.name;
  }
}

TEST(DataDir, ChoiceNotPortableRemovesTheMarker) {
  const Folders f = makeFolders(true, false);
  // Administrator, writable and the marker would together give the program folder, so only the
  // choice can lead to the user's folder.
  DataDirInputs in = inputs(f, true, true);
  in.useChoice = true;
  in.portableChoice = false;
  EXPECT_EQ(TCore::ResolveDataDir(in), f.user + QLatin1Char('/'));
  EXPECT_FALSE(QFileInfo::exists(f.program + QStringLiteral("/QX.portable")));
}

TEST(DataDir, ChoicePortableFollowsTheSettingsWhenTheyExist) {
  const Folders f = makeFolders(false, false);
  DataDirInputs in = inputs(f, true, true);
  in.useChoice = true;
  in.portableChoice = true;
  in.hasPrefs = true;
  in.prefsPortable = true;
  EXPECT_EQ(TCore::ResolveDataDir(in), f.program + QLatin1Char('/'));
  // portableChoice is still true here. Only the settings' own value changed, so the result shows
  // that it outranks the choice.
  in.prefsPortable = false;
  EXPECT_EQ(TCore::ResolveDataDir(in), f.user + QLatin1Char('/'));
}

}  // namespace
