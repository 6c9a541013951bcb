// The skins tab's "More skins on the web" in the real player on an X server: the link is shown
// under the skin list, and a click on it opens the program's skins page in the desktop's
// browser (a stand-in "xdg-open" first on the search path notes what it is given).
#include "app/XProgram.h"

using namespace xprogram;

namespace {

class SkinsLinkProgram : public ProgramTest {};

// Pure blue: the link's text (the only such colour on the skins tab).
bool linkBlue(QRgb c) { return qBlue(c) > 220 && qRed(c) < 40 && qGreen(c) < 40; }

// The box of the link's pixels in `shot`; empty when it is not drawn.
QRect linkBox(const QImage &shot) {
  QRect box;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (linkBlue(shot.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

TEST_F(SkinsLinkProgram, MoreSkinsOnTheWebOpensTheSkinsPage) {
  const QString bin = qxtest::freshDir(QStringLiteral("bin"));
  const QString opened = bin + QStringLiteral("/opened.txt");
  qxtest::writeFile(bin + QStringLiteral("/xdg-open"), QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(opened).toUtf8());
  QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.toUtf8() + ':' + path);
  start({});
  qputenv("PATH", path);
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  // Preferences by its key: a fresh profile opens on the Interface page's skins tab.
  key(w, QStringLiteral("F10"));
  const quint64 d = findWindow(QStringLiteral("Settings"));
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  QRect box;
  xsession::grabUntil(d, QString(), QStringLiteral("options_skins_link"), [&](const QImage &shot) {
    box = linkBox(shot);
    return box.width() > 100;
  });
  ASSERT_GT(box.width(), 100) << "no link under the skin list";
  // Below the skin list, at the bottom of the tab, across its middle.
  const QRect dg = windowGeometry(d);
  EXPECT_GT(box.top(), dg.height() / 2);
  EXPECT_LT(std::abs(box.center().x() - dg.width() / 2), dg.width() / 4);
  click(d, box.center());
  EXPECT_TRUE(waitFor([&] { return qxtest::readFile(opened) == "https://velvane.org/skins\n"; }, 10000))
      << qxtest::readFile(opened).constData();
}

}  // namespace
