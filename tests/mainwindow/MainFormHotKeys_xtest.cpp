// The whole player in this process on a real X server, with the hot keys on: while the options
// dialog's hot-key page holds them suspended (it raises GlobalKeysSuspended while the page is
// selected), Ctrl+Alt+PageDown from another window does nothing; once the page lets go, the
// same chord plays the next entry.
#include "MainFormRig.h"

#include "core/OptionsServices.h"
#include "core/SettingsSchema.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

using formrig::FormRig;
using formrig::Spin;
using formrig::SpinUntil;
namespace S = qx::settings;

namespace {

class MainFormHotKeys : public FormRig {
 protected:
  void TearDown() override {
    GlobalKeysSuspended = false;
    if (other.state() != QProcess::NotRunning) {
      other.terminate();
      other.waitForFinished(5000);
    }
    FormRig::TearDown();
  }
  // Runs xdotool to its end while this process keeps handling its events.
  void xdotool(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(SpinUntil([&] { return p.state() == QProcess::NotRunning; }, 10000));
  }
  QProcess other;
};

TEST_F(MainFormHotKeys, SuspendedHotKeysDoNothingUntilReleased) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X";
  for (const char *tool : {"xdotool", "xev"})
    if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
      GTEST_SKIP() << tool << " is not installed (see scripts/setup)";
  StartUp([](CXMLPrefs &p) { S::Modules_GlobalKeys_enabled.set(p, true); });
  ASSERT_NE(Core->GlobalKeys, nullptr);
  form->show();
  const QString a = qxtest::media(QStringLiteral("clip.mkv"));
  const QString b = qxtest::media(QStringLiteral("longgop.mp4"));
  List()->AddList({a, b}, dplEnd);
  List()->PlayIndex(0, -1, true);
  ASSERT_TRUE(WaitPlaying(a));

  other.start(QStringLiteral("xev"), {QStringLiteral("-name"), QStringLiteral("focus-target")});
  quint64 target = 0;
  ASSERT_TRUE(SpinUntil(
      [&] {
        QProcess s;
        s.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--name"), QStringLiteral("focus-target")});
        s.waitForFinished(5000);
        target = QString::fromUtf8(s.readAll()).trimmed().section(u'\n', -1).toULongLong();
        return target != 0;
      },
      10000));
  xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(target)});

  // The hot-key page is selected: it raises the flag, and the chord does nothing.
  GlobalKeysSuspended = true;
  xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+Next")});
  Spin(1000);
  EXPECT_EQ(Playing(), a);
  EXPECT_EQ(List()->PlayingIndex(), 0);

  // The dialog lets go: the chord plays the next entry.
  GlobalKeysSuspended = false;
  xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+Next")});
  EXPECT_TRUE(SpinUntil([&] { return Playing() == b; }, 10000)) << Playing().toStdString();
}

}  // namespace
