// The renderer choices of the real player's context menu on a real X server: the picture
// submenu lists the renderer types as the libmpv settings they stand for, and choosing one
// stores it and reopens the clip with that hardware decoding mode (read back from the player's
// libmpv over its IPC ipc).
#include "XProgram.h"
#include "core/HwDecoderValues.h"
#include "platform/RegistryStore.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace xprogram;

// Keys typed into the open menu, which takes them in order.
void keys(const QStringList &names) {
  for (const QString &k : names) xdo({QStringLiteral("key"), k});
}

class RendererMenu : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    useEngineSocket(QStringLiteral("loop-file=inf"));
  }
  // A property of the player's libmpv as text ("" when it cannot be read).
  QString property(const QString &name) { return mpvProperty(ipc, name).toVariant().toString(); }
  QString waitProperty(const QString &name, const QString &want, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    QString v = property(name);
    while (v != want && t.elapsed() < ms) {
      pause(200);
      v = property(name);
    }
    return v;
  }
};

TEST_F(RendererMenu, ChoosingARendererTypeSwitchesTheHardwareDecodingMode) {
  prepareSettings([](CXMLPrefs &p) { p.SetInteger(QStringLiteral("Video.Renderer.Type"), 0); });
  if (HasFatalFailure()) return;
  // The test clip is standard definition, which the decoder's default value keeps in software.
  qx::platform::RegistryStore::reloadAll();
  ASSERT_TRUE(HwDecoderValues::Write(THwDecoderValues{3, false}));
  const QString log = dataFile(QStringLiteral("QX.log"));
  qxtest::writeFile(log, QByteArray());
  QProcess *p = start({qxtest::media(QStringLiteral("clip.mkv"))});
  const quint64 w = findWindow(QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u);
  // Type 0 leaves the mode to the decoder switches, which allow accelerated decoders.
  EXPECT_EQ(waitProperty(QStringLiteral("hwdec"), QStringLiteral("auto-copy-safe")), QStringLiteral("auto-copy-safe"));
  // The window has its size for the clip once the opening is through.
  waitForLog(log, QStringLiteral("-TPlayer.PlayFile: PostponedPlay"));
  const QRect g = windowGeometry(w);

  // The caption's title text: the full menu. Picture (the sixth submenu) > Video filters >
  // the renderer list, below its header (which the keys visit too): types 0, 1 and 2.
  const int windows = visibleWindows(p->processId());
  xdo({QStringLiteral("mousemove"), QString::number(g.x() + g.width() / 2), QString::number(g.y() + 12)});
  xdo({QStringLiteral("click"), QStringLiteral("3")});
  // The keys go to the menu once it shows.
  ASSERT_TRUE(waitFor([&] { return visibleWindows(p->processId()) > windows; }, 10000)) << "no menu";
  for (int i = 0; i < 9; ++i) keys({QStringLiteral("Down")});
  keys({QStringLiteral("Right"), QStringLiteral("Right")});
  const QString shot = QDir::currentPath() + QStringLiteral("/renderermenu_choices.png");
  QFile::remove(shot);
  run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot});
  keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});

  EXPECT_EQ(waitProperty(QStringLiteral("hwdec"), QStringLiteral("vaapi-copy")), QStringLiteral("vaapi-copy"));
  // The clip is open again and plays.
  EXPECT_EQ(waitProperty(QStringLiteral("filename"), QStringLiteral("clip.mkv")), QStringLiteral("clip.mkv"));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(prefs.GetInteger(QStringLiteral("Video.Renderer.Type")), 2);
}

}  // namespace
