// Test entry point: every test process runs with its own HOME and XDG folders and answers
// every dialog unattended, so no test touches the user's files or waits on a window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>

int main(int argc, char **argv) {
  static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qxhome-XXXXXX"));
  const QByteArray h = home.path().toUtf8();
  setenv("HOME", h.constData(), 1);
  setenv("XDG_CONFIG_HOME", (h + "/config").constData(), 1);
  setenv("XDG_DATA_HOME", (h + "/data").constData(), 1);
  setenv("XDG_CACHE_HOME", (h + "/cache").constData(), 1);
  const QByteArray runtime = h + "/runtime";
  QDir().mkpath(QString::fromUtf8(runtime));
  QFile::setPermissions(QString::fromUtf8(runtime),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
  setenv("QX_FIRST_START", "default", 0);
  setenv("QX_DIALOGS", "auto", 0);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  return RUN_ALL_TESTS();
}
