// The program's launcher, seen from outside: without a usable player library beside it, it
// says why on standard error, fails with exit code 1 and leaves the user's data alone.
#include "QxRun.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

using qxapp::Install;

namespace {

TEST(Launcher, WithoutAUsablePlayerLibraryItSaysWhyAndFails) {
  struct Case {
    const char *name;
    std::function<void(const QString &library)> spoil;
    QString says;
  };
  const Case cases[] = {
      {"missing", [](const QString &library) { QFile::remove(library); },
       QStringLiteral("cannot open shared object file")},
      {"not a library",
       [](const QString &library) {
         QFile::remove(library);
         qxtest::writeFile(library, QByteArray("not a library\n").repeated(100));
       },
       QStringLiteral("invalid ELF header")},
      {"no entry point",
       [](const QString &library) {
         QFile::remove(library);
         QFile::copy(qxtest::binDir() + QStringLiteral("/libKMRenderer.so"), library);
       },
       QStringLiteral("has no entry point QXPlayerMain")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Install app = Install::make(false, false);
    const QString library = app.programDir + QStringLiteral("/libQXPlayer.so");
    c.spoil(library);
    QProcess proc;
    app.start(proc, {QStringLiteral("/NEW")});
    ASSERT_TRUE(proc.waitForFinished(30000));
    const QString said = QString::fromUtf8(proc.readAll());
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 1);
    EXPECT_TRUE(said.contains(library)) << said.toStdString();
    EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(app.dataDir()));
  }
}

}  // namespace
