// The options dialog in the real player on an X server: opened by its command's key, every
// category looked at, and a skin chosen on the Interface page taking effect on OK.
#include "XProgram.h"

#include <QDirIterator>

namespace {

using namespace xprogram;

class OptionsProgram : public ProgramTest {};

TEST_F(OptionsProgram, OpensByItsCommandShowsEveryPageAndOkRepaintsInTheChosenSkin) {
  // A copy of the program with a second skin: the built-in one with its pictures negated, as
  // a skin folder.
  const QString copy = qxtest::freshDir(QStringLiteral("program"));
  run(QStringLiteral("cp"), {QStringLiteral("-a"), qxtest::binDir() + QStringLiteral("/."), copy});
  const QString skin = copy + QStringLiteral("/Skins/Negative");
  QDir().mkpath(skin);
  run(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"),
                                qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"),
                                QStringLiteral("-d"), skin});
  QDirIterator bmps(skin, {QStringLiteral("*.bmp")}, QDir::Files);
  while (bmps.hasNext()) {
    const QString f = bmps.next();
    run(QStringLiteral("convert"), {f, QStringLiteral("-negate"), QStringLiteral("BMP3:") + f});
  }
  ASSERT_TRUE(QFile::exists(skin + QStringLiteral("/interface.xml")));
  program = copy + QStringLiteral("/QX");

  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  const QImage before = xsession::grabUntil(w, QString(), QStringLiteral("player_before"), showsBuiltInSkin);
  ASSERT_TRUE(showsBuiltInSkin(before)) << "the window never showed the built-in skin";

  // Preferences (450) by its key.
  key(w, QStringLiteral("F10"));
  const quint64 d = findWindow(QStringLiteral("Settings"));
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  // Every category of the list, from the first. The dialog takes input in order, so each key
  // and click acts on the page the one before it showed.
  click(d, QPoint(60, 16));
  for (int i = 0; i < 13; ++i) {
    grab(d, QStringLiteral("options_page_%1").arg(i, 2, 10, QLatin1Char('0')));
    key(d, QStringLiteral("Down"));
  }
  key(d, QStringLiteral("Home"));
  // The skins tab of the Interface page: a click on the first entry, down to the last skin,
  // then OK (left of Cancel, bottom right).
  click(d, QPoint(330, 110));
  key(d, QStringLiteral("Down"));
  grab(d, QStringLiteral("options_skin_chosen"));
  const QRect dg = windowGeometry(d);
  click(d, QPoint(dg.width() - 130, dg.height() - 16));
  EXPECT_TRUE(waitForNoWindow(QStringLiteral("Settings"))) << "OK closes the dialog";
  const auto areaOf = [&](const QImage &shot) {
    return QRect(0, 0, std::min(before.width(), shot.width()), std::min(before.height(), shot.height()));
  };
  const QImage after = xsession::grabUntil(w, QString(), QStringLiteral("player_after"), [&](const QImage &shot) {
    const QRect area = areaOf(shot);
    return changed(before, shot, area) > area.width() * area.height() / 4;
  });
  const QRect area = areaOf(after);
  EXPECT_GT(changed(before, after, area), area.width() * area.height() / 4) << "the window shows the new skin";

  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(prefs.GetString(QStringLiteral("FrontEnd.Skin")), QStringLiteral("Negative"));
}

// The hidden settings editor is reached from the System page: F9 shows the expert buttons, and
// the third of them opens the editor over the running player's settings.
TEST_F(OptionsProgram, SystemPageOpensTheHiddenSettingsEditor) {
  start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  const quint64 hidden = openHiddenSettings(w);
  ASSERT_NE(hidden, 0u) << "the hidden settings editor did not open";
  grab(hidden, QStringLiteral("options_hidden_settings"));
}

}  // namespace
