// The whole player in this process with the remote control on and the server program set to
// start with the player and end with it: the program starts once when the player starts and is
// ended when the player ends; with "AutoStop" off it outlives the player.
#include "MainFormRig.h"

#include "core/SettingsSchema.h"

#include <csignal>

using formrig::FormRig;
using formrig::SpinUntil;
namespace S = qx::settings;

namespace {

class MainFormRemoteServer : public FormRig {
 protected:
  void SetUp() override {
    FormRig::SetUp();
    if (IsSkipped()) return;
    dir = qxtest::freshDir(QStringLiteral("server"));
    log = dir + QStringLiteral("/events");
    server = qxtest::writeFile(dir + QStringLiteral("/qx-test-remote-server"),
                               "#!/bin/sh\necho \"started $$\" >> '" + log.toUtf8() +
                                   "'\ntrap 'echo ended >> \"" + log.toUtf8() +
                                   "\"; exit 0' TERM\nwhile :; do sleep 0.1; done\n");
    QFile::setPermissions(server, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  void TearDown() override {
    FormRig::TearDown();
    // A server left running by a failed or AutoStop-off case.
    for (const QString &line : events())
      if (line.startsWith(QLatin1String("started "))) ::kill(line.mid(8).toInt(), SIGTERM);
  }
  QStringList events() const {
    return QString::fromUtf8(qxtest::readFile(log)).split(u'\n', Qt::SkipEmptyParts);
  }
  void startPlayer(bool autoStop) {
    StartUp([&](CXMLPrefs &p) {
      S::Modules_WinLIRC_Enabled.set(p, true);
      S::Modules_WinLIRC_AutoLoad.set(p, true);
      S::Modules_WinLIRC_AutoStop.set(p, autoStop);
      S::Modules_WinLIRC_Server_Path.set(p, server);
      S::Modules_WinLIRC_Port.set(p, 1);  // nothing listens: the client keeps trying
    });
  }
  QString dir, log, server;
};

TEST_F(MainFormRemoteServer, StartedWithThePlayerAndEndedWithIt) {
  startPlayer(true);
  ASSERT_NE(Core->WinIRC, nullptr);
  ASSERT_TRUE(SpinUntil([&] { return events().size() == 1; }, 5000));
  EXPECT_TRUE(events()[0].startsWith(QLatin1String("started ")));
  Core->FreeModules();
  Core->Destroy(false);
  delete Core;
  Core = nullptr;
  EXPECT_TRUE(SpinUntil([&] { return events().size() == 2; }, 5000)) << events().join(u'|').toStdString();
  EXPECT_EQ(events().value(1), QStringLiteral("ended"));
}

TEST_F(MainFormRemoteServer, WithoutAutoStopItOutlivesThePlayer) {
  startPlayer(false);
  ASSERT_TRUE(SpinUntil([&] { return events().size() == 1; }, 5000));
  Core->FreeModules();
  Core->Destroy(false);
  delete Core;
  Core = nullptr;
  SpinUntil([] { return false; }, 800);
  EXPECT_EQ(events().size(), 1) << events().join(u'|').toStdString();
}

}  // namespace
