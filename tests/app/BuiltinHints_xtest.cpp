// The hints of the built-in buttons in the real player on a real X server. A legacy colour
// skin (a button picture "Skins/<name>.bmp") leaves the window in its built-in layout; resting
// the mouse on the built-in open button shows the command's name with its key chord in the
// player's hint window.
#include "QxRun.h"
#include "XProgram.h"

#include "core/SettingsSchema.h"

using namespace xprogram;

namespace {

bool isSkyBlue(QRgb c) { return diff(c, qRgb(166, 202, 240)) < 20; }

QImage grabRoot(const QString &tag) {
  const QString path = QDir::currentPath() + QLatin1Char('/') + tag + QStringLiteral(".png");
  QFile::remove(path);
  run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
  return QImage(path).convertToFormat(QImage::Format_RGB32);
}

class BuiltinHints : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
    // A channel of its own, so the second start hands its line to this test's player only.
    runtime = qxtest::freshDir(QStringLiteral("runtime"));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    install = qxapp::Install::make();
    ASSERT_TRUE(QDir().mkpath(install.programDir + QStringLiteral("/Skins")));
    ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DefaultSkin.bmp"),
                            install.programDir + QStringLiteral("/Skins/Grey.bmp")));
  }
  void TearDown() override {
    for (QProcess *p : {&second, &player})
      if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(10000)) p->kill();
        p->waitForFinished();
      }
  }
  QString runtime;
  qxapp::Install install;
  QProcess player, second;
};

TEST_F(BuiltinHints, BuiltinButtonNamesItsCommandAndChord) {
  // Settings of a first run; the open command gets a long chord, so the hint's width shows it.
  ASSERT_TRUE(install.startAndStop());
  {
    CXMLPrefs prefs;
    ASSERT_TRUE(prefs.LoadPrefsFromFile(install.dataDir() + QStringLiteral("/QX.xml")));
    prefs.SetString(QStringLiteral("Command.c050"), QStringLiteral("Ctrl+Alt+Shift+F12|"));
    QString error;
    ASSERT_TRUE(prefs.Save(install.dataDir() + QStringLiteral("/QX.xml"), &error)) << error.toStdString();
  }
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
  qxtest::writeFile(install.logPath(), QByteArray());
  install.start(player, {}, {}, QStringLiteral("xcb"));
  const quint64 main = findWindow(QStringLiteral("Velvane"), 20000);
  ASSERT_NE(main, 0u);
  ASSERT_TRUE(install.waitForLogLine(QStringLiteral("=== Application is responsible")));
  // The legacy colour skin, handed over as a second start's "/SKIN=" does.
  install.start(second, {QStringLiteral("/SKIN=Grey")}, {}, QStringLiteral("xcb"));
  ASSERT_TRUE(second.waitForFinished(20000));
  // The log's line `text` (trimmed) at or after `from`; -1 when missing.
  const auto lineAt = [&](const QString &text, int from) {
    const QStringList lines = install.logLines();
    for (int i = std::max(0, from); i < lines.size(); ++i)
      if (lines[i].trimmed() == text) return i;
    return -1;
  };
  int at = -1;
  ASSERT_TRUE(waitFor([&] { return (at = lineAt(QStringLiteral("External skin detected: Grey"), 0)) >= 0; }, 20000))
      << "the skin was not handed over";
  ASSERT_TRUE(waitFor([&] { return lineAt(QStringLiteral("-LoadSkin"), at) > at; }, 20000));

  // The built-in open button: slot 0, at (4, 4) on the standard row at the top of the control
  // panel (99 high) above the window's bottom border.
  const QRect g = windowGeometry(main);
  const QPoint button = g.bottomLeft() + QPoint(18, -88);
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(button.x() - 3), QString::number(button.y() - 3)});
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(button.x()), QString::number(button.y())});
  QRect hint;
  QImage screen;
  waitFor([&] {
    screen = grabRoot(QStringLiteral("builtinhint_open"));
    // The hint window: white inside a sky-blue frame, 10 right and 20 below the pointer.
    const QPoint corner = button + QPoint(10, 20);
    if (!screen.valid(corner) || !isSkyBlue(screen.pixel(corner))) return false;
    int right = corner.x(), bottom = corner.y();
    while (screen.valid(right + 1, corner.y()) && isSkyBlue(screen.pixel(right + 1, corner.y()))) ++right;
    while (screen.valid(corner.x(), bottom + 1) && isSkyBlue(screen.pixel(corner.x(), bottom + 1))) ++bottom;
    hint = QRect(corner, QPoint(right, bottom));
    return true;
  }, 10000);
  ASSERT_FALSE(hint.isEmpty()) << "no hint beside the built-in open button";
  // "Open files (Ctrl+Alt+Shift+F12)": far wider than the name alone, one line high.
  EXPECT_GT(hint.width(), 170);
  EXPECT_LT(hint.height(), 40);
  int dark = 0;
  for (int y = hint.top() + 1; y < hint.bottom(); ++y)
    for (int x = hint.left() + 1; x < hint.right(); ++x) dark += qGray(screen.pixel(x, y)) < 80;
  EXPECT_GT(dark, 80) << "the hint shows no text";
}

// The colour skin named in the settings (as a "/SKIN=" start leaves it there) is the skin of
// the next start too, not refused as a missing file with the built-in skin standing in.
TEST_F(BuiltinHints, ColourSkinInTheSettingsIsTakenAtTheNextStart) {
  ASSERT_TRUE(install.startAndStop());
  {
    CXMLPrefs prefs;
    ASSERT_TRUE(prefs.LoadPrefsFromFile(install.dataDir() + QStringLiteral("/QX.xml")));
    qx::settings::FrontEnd_Skin.set(&prefs, QStringLiteral("Grey"));
    QString error;
    ASSERT_TRUE(prefs.Save(install.dataDir() + QStringLiteral("/QX.xml"), &error)) << error.toStdString();
  }
  qxtest::writeFile(install.logPath(), QByteArray());
  install.start(player, {}, {}, QStringLiteral("xcb"));
  ASSERT_TRUE(install.waitForLogLine(QStringLiteral("=== Application is responsible")));
  const QStringList lines = install.logLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &l) { return l.trimmed() == QLatin1String("Skin=<Grey>"); }))
      << lines.join(QLatin1Char('\n')).toStdString();
  for (const QString &line : lines) EXPECT_FALSE(line.contains(QLatin1String("does not exist"))) << line.toStdString();
}

}  // namespace
