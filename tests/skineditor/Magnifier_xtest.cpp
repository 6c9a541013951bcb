// The real editor's magnifier on an X server: with the mouse over another program's window
// it shows that window's colour, so a colour can be picked up anywhere on the screen.
// Screenshots: skineditor_magnifier_*.png.
#include "support/TestEnv.h"
#include "support/XSession.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace magnifier {

using namespace xsession;

bool showsColor(const QImage &shot, QRgb c) {
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if ((shot.pixel(x, y) & 0xffffff) == (c & 0xffffff)) return true;
  return false;
}

TEST(EditorMagnifier, ShowsAnotherProgramsWindowUnderTheMouse) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString display = QStandardPaths::findExecutable(QStringLiteral("display"));
  if (display.isEmpty()) GTEST_SKIP() << "no ImageMagick display to show a window";
  const QRgb color = qRgb(0x12, 0xAB, 0x34);
  QProcess other;
  other.start(display, {QStringLiteral("-title"), QStringLiteral("MagnifierTarget"), QStringLiteral("-geometry"),
                        QStringLiteral("+820+100"), QStringLiteral("-size"), QStringLiteral("300x300"),
                        QStringLiteral("xc:#12AB34")});
  ASSERT_TRUE(other.waitForStarted());
  const quint64 target = findWindow(QStringLiteral("MagnifierTarget"));
  ASSERT_NE(target, 0u);
  xdo({QStringLiteral("windowmove"), QString::number(target), QStringLiteral("820"), QStringLiteral("100")});

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QString home = qxtest::freshDir(QStringLiteral("home"));
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
  env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.remove(QStringLiteral("QX_PROGRAM_DIR"));
  QProcess editor;
  editor.setProcessEnvironment(env);
  editor.start(qxtest::binDir() + QStringLiteral("/SkinEditor/QXSE"), {});
  ASSERT_TRUE(editor.waitForStarted());
  const quint64 e = findWindow(QStringLiteral("NewSkin.qxs"));
  ASSERT_NE(e, 0u);
  xdo({QStringLiteral("windowmove"), QString::number(e), QStringLiteral("0"), QStringLiteral("0")});
  xdo({QStringLiteral("windowsize"), QString::number(e), QStringLiteral("800"), QStringLiteral("700")});
  // The look is taken of the screen where the window is: it must have moved off the target first.
  ASSERT_TRUE(waitFor([&] { return windowGeometry(e) == QRect(0, 0, 800, 700); })) << "the editor did not move";
  // The mouse first on the bare desktop, away from both windows: the magnifier shows no green.
  // Wherever the pointer was before (the X server's start, a window that was there), the
  // magnifier follows it only on its next look, so the look is waited for.
  xdo({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("760")});
  const QImage before = grabUntil(e, QStringLiteral("skineditor_magnifier_"), QStringLiteral("before"),
                                  [&](const QImage &s) { return !showsColor(s, color); });
  ASSERT_FALSE(showsColor(before, color));

  // The mouse over the other program's window: the magnifier shows its colour.
  const QRect t = windowGeometry(target);
  xdo({QStringLiteral("mousemove"), QString::number(t.center().x()), QString::number(t.center().y())});
  const QImage shot = grabUntil(e, QStringLiteral("skineditor_magnifier_"), QStringLiteral("over_other"),
                                [&](const QImage &s) { return showsColor(s, color); });
  EXPECT_TRUE(showsColor(shot, color)) << "the magnifier does not show the window under the mouse";
  editor.terminate();
  if (!editor.waitForFinished(10000)) editor.kill();
  other.kill();
  other.waitForFinished();
}

}  // namespace magnifier
