#pragma once
// Drives the player program on a real X server from outside: starts build/bin/QX in folders of
// its own, finds its window with xdotool, sends keys and grabs the window's pixels with
// ImageMagick's import.
#include "core/XMLPrefs.h"
#include "support/TestEnv.h"
#include "support/XSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace qxx {

using xsession::diff;
using xsession::findWindow;
using xsession::key;
using xsession::pause;
using xsession::run;

// The window's pixels as the screen shows them, also saved beside the test as <tag>.png.
inline QImage grab(quint64 id, const QString &tag) { return xsession::grab(id, QString(), tag); }

// One installation of the player with its own data folder; started programs end with the test.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
    xdg = qxtest::freshDir(QStringLiteral("xdg"));
    program = qxtest::binDir() + QStringLiteral("/QX");
    ASSERT_TRUE(QFile::exists(program));
  }
  void TearDown() override {
    for (QProcess *p : procs) {
      if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(10000)) p->kill();
        p->waitForFinished();
      }
      delete p;
    }
    procs.clear();
  }
  QProcess *start(const QStringList &args) {
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), xdg);
    env.insert(QStringLiteral("QX_FIRST_START"), QStringLiteral("default"));
    env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
    env.insert(QStringLiteral("QX_RENDERER_OPTIONS"), QStringLiteral("ao=null"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("QX_PROGRAM_DIR"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program, args);
    p->waitForStarted();
    procs << p;
    return p;
  }
  QString dataFile(const QString &name) const { return xdg + QStringLiteral("/Velvane/") + name; }
  // Runs the program once without media and ends it, so its settings exist; then edits them.
  // Check HasFatalFailure() after it.
  void prepareSettings(const std::function<void(CXMLPrefs &)> &edit) {
    QProcess *p = start({});
    const quint64 w = findWindow(QStringLiteral("Velvane"));
    ASSERT_NE(w, 0u);
    key(w, QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(15000));
    ASSERT_EQ(p->exitCode(), 0);
    editSettings(edit);
  }
  void editSettings(const std::function<void(CXMLPrefs &)> &edit) {
    CXMLPrefs prefs;
    ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
    edit(prefs);
    QString error;
    ASSERT_TRUE(prefs.Save(dataFile(QStringLiteral("QX.xml")), &error)) << error.toStdString();
  }

  QString xdg, program;
  QList<QProcess *> procs;
};

}  // namespace qxx
