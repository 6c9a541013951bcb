// Where the single-instance channel lives when the session has no runtime folder.
#include "core/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Unsets XDG_RUNTIME_DIR for the scope and puts it back afterwards.
struct NoRuntimeDir {
  NoRuntimeDir() : saved(qgetenv("XDG_RUNTIME_DIR")) { qunsetenv("XDG_RUNTIME_DIR"); }
  ~NoRuntimeDir() { qputenv("XDG_RUNTIME_DIR", saved); }
  QByteArray saved;
};

TEST(SingleInstanceChannel, WithoutRuntimeDirTheSocketLivesInAPrivateFolder) {
  NoRuntimeDir scope;
  TAppProxy proxy(QStringLiteral("VelvanePrivate-%1").arg(QCoreApplication::applicationPid()));
  const QString name = proxy.ServerName();
  const QString folder = QFileInfo(name).absolutePath();
  EXPECT_NE(QDir::cleanPath(folder), QDir::cleanPath(QDir::tempPath())) << name.toStdString();
  ASSERT_TRUE(proxy.SetActive(true)) << name.toStdString();
  EXPECT_TRUE(QFileInfo::exists(name));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 07777, 0700u) << std::oct << (st.st_mode & 07777);
  // The channel works there: a second proxy of the same class finds the first.
  TAppProxy other(proxy.ClassName());
  EXPECT_TRUE(other.CopyExists(1000));
  proxy.SetActive(false);
}

}  // namespace
