// The real editor on an X server as an author meets it: the About box's two links open the
// product's pages in the desktop's browser (a stand-in "xdg-open" notes what it is given), and
// the preview scrolls exactly to the shown preview window's right edge plus 20 pixels.
// Screenshots: skineditor_desktop_*.png.
#include "SkinFixture.h"
#include "support/TestEnv.h"
#include "support/XSession.h"
#include "skineditor/FormAbout.h"
#include "skineditor/SkinPackageReader.h"
#include "skineditor/SkinPackageWriter.h"

#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QProcess>

#include <gtest/gtest.h>

namespace editordesktop {

using namespace xsession;
using namespace skinfixture;

QProcessEnvironment editorEnv(const QString &home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
  env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.remove(QStringLiteral("QX_PROGRAM_DIR"));
  return env;
}

void stop(QProcess &editor) {
  editor.terminate();
  if (!editor.waitForFinished(10000)) editor.kill();
  editor.waitForFinished();
}

TEST(EditorDesktop, AboutLinksOpenTheProductPages) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString home = qxtest::freshDir(QStringLiteral("about"));
  const QString bin = home + QStringLiteral("/bin"), opened = home + QStringLiteral("/opened.txt");
  QDir().mkpath(bin);
  qxtest::writeFile(bin + QStringLiteral("/xdg-open"), QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(opened).toUtf8());
  QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment env = editorEnv(home);
  env.insert(QStringLiteral("PATH"), bin + u':' + env.value(QStringLiteral("PATH")));
  QProcess editor;
  editor.setProcessEnvironment(env);
  editor.start(qxtest::binDir() + QStringLiteral("/SkinEditor/QXSE"), {});
  ASSERT_TRUE(editor.waitForStarted());
  const quint64 e = findWindow(QStringLiteral("NewSkin.qxs"));
  ASSERT_NE(e, 0u);
  focusedKey(e, QStringLiteral("ctrl+a"));
  const TLng lng = englishLng();
  const quint64 a = findWindow(lng.get(QStringLiteral("About.Cap")));
  ASSERT_NE(a, 0u) << "the About box did not open";
  // The box names the program as its main window's caption does.
  EXPECT_NE(findWindow(QStringLiteral("^About Velvane Skin Editor$"), 2000), 0u);
  // The links where the box lays them out (the same layout, style and fonts here).
  qx::skineditor::TFormAbout sample(lng);
  sample.UpdateLang();
  sample.layout()->activate();
  const QRect g = windowGeometry(a);
  grabUntil(a, QStringLiteral("skineditor_desktop_"), QStringLiteral("about"), [](const QImage &s) { return !s.isNull(); });
  const auto clickLabel = [&](const char *name) {
    const QPoint c = sample.findChild<QLabel *>(QLatin1String(name))->geometry().center();
    xdo({QStringLiteral("mousemove"), QString::number(g.x() + c.x()), QString::number(g.y() + c.y()), QStringLiteral("click"),
         QStringLiteral("1")});
  };
  clickLabel("lbQXSEsite");
  EXPECT_TRUE(waitFor([&] { return qxtest::readFile(opened).contains("https://www.velvane.org/\n"); }, 10000))
      << qxtest::readFile(opened).constData();
  clickLabel("lbQXsite");
  EXPECT_TRUE(waitFor([&] { return qxtest::readFile(opened).contains("https://www.velvane.org/forum/skineditor\n"); }, 10000))
      << qxtest::readFile(opened).constData();
  key(a, QStringLiteral("Escape"));
  stop(editor);
}

constexpr QRgb kFace = qRgb(0x80, 0x80, 0x80);  // the preview's face (the settings' default)

// Grey face pixels in a row from x leftwards, or in a column from y upwards.
int runLeft(const QImage &s, int x, int y) {
  int n = 0;
  while (x - n >= 0 && s.pixel(x - n, y) == kFace) ++n;
  return n;
}
int runUp(const QImage &s, int x, int y) {
  int n = 0;
  while (y - n >= 0 && s.pixel(x, y - n) == kFace) ++n;
  return n;
}

TEST(EditorDesktop, PreviewScrollsToTheMainWindowsEdgePlusTwenty) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  // The template skin with a main window larger than the preview shows at once.
  SkinModel m;
  ASSERT_TRUE(SkinPackageReader(m, englishLng())
                  .loadArchive(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"))
                  .ok);
  m.WndDefMain.Width = 1500;
  m.WndDefMain.Height = 1100;
  const QString skin = qxtest::freshDir(QStringLiteral("big")) + QStringLiteral("/Big.qxs");
  QString error;
  ASSERT_TRUE(SkinPackageWriter(m).SaveSkin(skin, false, &error)) << error.toStdString();

  QProcess editor;
  editor.setProcessEnvironment(editorEnv(qxtest::freshDir(QStringLiteral("home"))));
  editor.start(qxtest::binDir() + QStringLiteral("/SkinEditor/QXSE"), {skin});
  ASSERT_TRUE(editor.waitForStarted());
  const quint64 e = findWindow(QStringLiteral("Big.qxs"));
  ASSERT_NE(e, 0u);
  xdo({QStringLiteral("windowmove"), QString::number(e), QStringLiteral("0"), QStringLiteral("0")});
  xdo({QStringLiteral("windowsize"), QString::number(e), QStringLiteral("1270"), QStringLiteral("790")});
  ASSERT_NE(windowOfSize(QStringLiteral("Big.qxs"), QSize(1270, 790)), 0u);
  // Unscrolled, the face shows above the main window (which begins 40 pixels down) across the
  // whole view, and left of it (10 pixels) down to the view's bottom: the view's right and
  // bottom edges, with the scroll bars beyond them. A shot taken before the editor has laid
  // itself out at the new size shows the old layout cut at the window's edges: the edges count
  // once the scroll bars are inside the window and two shots agree.
  int faceTop = -1, right = -1, bottom = -1, left = -1;
  QRect seen;
  grabUntil(e, QStringLiteral("skineditor_desktop_"), QStringLiteral("unscrolled"), [&](const QImage &s) {
    const QRect before = seen;
    seen = QRect();
    left = -1;
    for (int x = s.width() / 8; x < s.width() && left < 0; ++x)
      if (runUp(s, x, 200) > 100) left = x;
    if (left < 0) return false;
    faceTop = 200 - runUp(s, left, 200) + 1;
    right = left;
    while (right + 1 < s.width() && s.pixel(right + 1, faceTop + 5) == kFace) ++right;
    bottom = faceTop;
    while (bottom + 1 < s.height() && s.pixel(left + 2, bottom + 1) == kFace) ++bottom;
    if (right - left <= 500 || bottom - faceTop <= 300 || right + 10 >= s.width() || bottom + 10 >= s.height())
      return false;
    seen = QRect(QPoint(left, faceTop), QPoint(right, bottom));
    return seen == before;
  });
  ASSERT_GT(right - left, 500) << "no preview face";
  ASSERT_GT(bottom - faceTop, 300) << "no preview face";
  const QPoint middle((left + right) / 2, (faceTop + bottom) / 2);
  // The wheel over each scroll bar until the view holds still with the face at its right and
  // bottom edges.
  int lastRight = -1, lastBottom = -1;
  const QImage end = grabUntil(
      e, QStringLiteral("skineditor_desktop_"), QStringLiteral("scrolled_to_the_end"),
      [&](const QImage &s) {
        const int r = runLeft(s, right, middle.y()), b = runUp(s, middle.x(), bottom);
        const bool still = r > 0 && b > 0 && r == lastRight && b == lastBottom;
        lastRight = r;
        lastBottom = b;
        if (still) return true;
        // The shot is of the window; the pointer moves on the screen, where the window
        // manager may have placed the window elsewhere than asked.
        const QPoint origin = windowGeometry(e).topLeft();
        for (const QPoint &bar : {QPoint(right + 7, middle.y()), QPoint(middle.x(), bottom + 7)}) {
          xdo({QStringLiteral("mousemove"), QString::number(origin.x() + bar.x()), QString::number(origin.y() + bar.y())});
          xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("30"), QStringLiteral("--delay"),
               QStringLiteral("5"), QStringLiteral("5")});
        }
        return false;
      },
      15000);
  // The face right of and below the main window: 20 pixels each.
  EXPECT_EQ(runLeft(end, right, middle.y()), 20) << "right of the main window";
  EXPECT_EQ(runUp(end, middle.x(), bottom), 20) << "below the main window";
  stop(editor);
}

}  // namespace editordesktop
