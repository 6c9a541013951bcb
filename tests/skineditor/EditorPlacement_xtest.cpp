// The real editor under a window manager on a screen smaller than its built size: scaled by
// QT_SCALE_FACTOR, the 1280x800 screen is 1024x640 (the window is fitted to it whole) or 640x400
// (smaller than the window's least size: its title bar and menus stay on the screen); bounds
// kept on a monitor that is gone come back on the screen. Screenshots: skineditor_placement_*.png.
#include "SkinFixture.h"
#include "support/TestEnv.h"
#include "support/XSession.h"
#include "platform/RegistryStore.h"
#include "skineditor/EditorSettingsStore.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace editorplacement {

using namespace xsession;
using qx::platform::RegistryStore;

QProcessEnvironment editorEnv(const QString &home, const char *scale) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
  env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  if (scale) env.insert(QStringLiteral("QT_SCALE_FACTOR"), QLatin1String(scale));
  env.remove(QStringLiteral("QX_PROGRAM_DIR"));
  return env;
}

void stop(QProcess &editor) {
  editor.terminate();
  if (!editor.waitForFinished(10000)) editor.kill();
  editor.waitForFinished();
}

// The window manager's frame around window `id`: its place on the screen from xwininfo, its
// borders from _NET_FRAME_EXTENTS; empty while the window is not framed.
QRect frameOf(quint64 id) {
  const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
  const QString extents = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), QStringLiteral("_NET_FRAME_EXTENTS")});
  const auto number = [&](const char *label) {
    const QRegularExpression re(QLatin1String(label) + QStringLiteral(":\\s*(-?\\d+)"));
    return re.match(info).captured(1).toInt();
  };
  const QRegularExpressionMatch e =
      QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
  if (!e.hasMatch()) return QRect();
  const QRect client(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
  return client.adjusted(-e.captured(1).toInt(), -e.captured(3).toInt(), e.captured(2).toInt(), e.captured(4).toInt());
}

TEST(EditorPlacement, TheMainWindowOpensFittedToASmallOrScaledScreen) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  for (const char *tool : {"xwininfo", "xprop"})
    if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) GTEST_SKIP() << tool << " is not installed";
  const QRect screen(0, 0, 1280, 800);
  const struct {
    const char *scale;
    bool wholeFits;  // the window's least size fits the scaled screen
  } cases[] = {{"1.25", true}, {"2", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.scale);
    QProcess editor;
    editor.setProcessEnvironment(editorEnv(qxtest::freshDir(QStringLiteral("placement")), c.scale));
    editor.start(qxtest::binDir() + QStringLiteral("/SkinEditor/QXSE"), {});
    ASSERT_TRUE(editor.waitForStarted());
    const quint64 e = findWindow(QStringLiteral("NewSkin.qxs"));
    ASSERT_NE(e, 0u);
    // Framed by the window manager and fitted once the frame is known.
    QRect frame;
    const bool placed = waitFor([&] {
      frame = frameOf(e);
      return !frame.isEmpty() && frame.top() >= 0 && frame.left() >= 0 && (!c.wholeFits || screen.contains(frame));
    }, 20000);
    grab(e, QStringLiteral("skineditor_placement_"), QString::fromLatin1(c.scale));
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                   QDir::currentPath() + QStringLiteral("/skineditor_placement_screen_") +
                                       QLatin1String(c.scale) + QStringLiteral(".png")});
    EXPECT_TRUE(placed) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_GE(frame.top(), 0) << "the title bar is above the screen";
    if (c.wholeFits) {
      EXPECT_TRUE(screen.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height();
    }
    stop(editor);
  }
}

// The main window and the skin information dialog kept on a monitor to the right of this one
// that is gone: both open whole on the screen.
TEST(EditorPlacement, BoundsKeptOnAGoneMonitorComeBackOnTheScreen) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString home = qxtest::freshDir(QStringLiteral("gone"));
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
  RegistryStore::reloadAll();
  st_Settings s;
  qx::skineditor::EditorSettingsStore::load(s);
  s.SevePosSize = true;
  s.FormRects[0] = {2400, 300, 2400 + 792, 300 + 600};
  s.FormRects[2] = {3000, 900, 3000 + 720, 900 + 400};
  qx::skineditor::EditorSettingsStore::save(s);
  qputenv("XDG_CONFIG_HOME", oldConfig);
  RegistryStore::reloadAll();

  const QRect screen(0, 0, 1280, 800);
  QProcess editor;
  editor.setProcessEnvironment(editorEnv(home, nullptr));
  editor.start(qxtest::binDir() + QStringLiteral("/SkinEditor/QXSE"), {});
  ASSERT_TRUE(editor.waitForStarted());
  const quint64 e = findWindow(QStringLiteral("NewSkin.qxs"));
  ASSERT_NE(e, 0u);
  QRect frame;
  EXPECT_TRUE(waitFor([&] {
    frame = frameOf(e);
    return screen.contains(frame);
  }, 20000)) << "main window " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  focusedKey(e, QStringLiteral("ctrl+i"));
  const quint64 info = findWindow(skinfixture::englishLng().get(QStringLiteral("SkinInfo.Caption")));
  ASSERT_NE(info, 0u);
  EXPECT_TRUE(waitFor([&] {
    frame = frameOf(info);
    return screen.contains(frame);
  }, 20000)) << "dialog " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                 QDir::currentPath() + QStringLiteral("/skineditor_placement_gone.png")});
  stop(editor);
}

}  // namespace editorplacement
