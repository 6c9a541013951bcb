// The skin list of the options dialog in the real player: drawn entries with previews, moved
// by the mouse wheel, a skin picked with a click and stored by OK.
#include "XProgram.h"

#include <QDirIterator>

namespace {

using namespace xprogram;

class SkinListProgram : public ProgramTest {};

TEST_F(SkinListProgram, WheelScrollsTheListAndAClickPicksTheSkinOkStores) {
  // A copy of the program with three more skins: the built-in one unpacked as folders, so the
  // list is taller than its view.
  const QString copy = qxtest::freshDir(QStringLiteral("program"));
  run(QStringLiteral("cp"), {QStringLiteral("-a"), qxtest::binDir() + QStringLiteral("/."), copy});
  for (const char *name : {"Alpha", "Beta", "Gamma"}) {
    const QString skin = copy + QStringLiteral("/Skins/") + QString::fromLatin1(name);
    QDir().mkpath(skin);
    run(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"),
                                  qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"),
                                  QStringLiteral("-d"), skin});
    QFile info(skin + QStringLiteral("/SkinInfo.txt"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
    info.write(QStringLiteral("SkinTitle=[%1]\r\nSkinAuthor=Tester\r\nSkinVer=1.0\r\nSkinWWW=https://example.org/%1\r\nSkinCmt=A test skin\r\n")
                   .arg(QString::fromLatin1(name))
                   .toUtf8());
  }
  // A language file made for an older version, shown with its label.
  QFile old(copy + QStringLiteral("/Langs/zold.txt"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("LangName=Oldish\r\nLangAuthor=Bob\r\nLangUpdatedBy=Cy\r\nLangVer=1.0\r\n");
  old.close();
  program = copy + QStringLiteral("/QX");

  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  pause(1000);
  key(w, QStringLiteral("F10"));
  const quint64 d = findWindow(QStringLiteral("Settings"));
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  pause(800);
  click(d, QPoint(60, 16));
  key(d, QStringLiteral("Home"));
  pause(800);
  const QImage top = grab(d, QStringLiteral("skinlist_top"));

  // Three wheel notches down over the list.
  const QRect g = windowGeometry(d);
  const QPoint inList(330, 200);
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(g.x() + inList.x()), QString::number(g.y() + inList.y())});
  pause(300);
  for (int i = 0; i < 3; ++i) run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("5")});
  pause(600);
  const QImage scrolled = grab(d, QStringLiteral("skinlist_scrolled"));
  const QRect list(200, 60, 300, 250);
  EXPECT_GT(changed(top, scrolled, list), list.width() * list.height() / 20) << "the wheel moved the entries";

  // A click low in the view picks the last skin, which the wheel brought into view.
  click(d, QPoint(330, 440));
  pause(500);
  grab(d, QStringLiteral("skinlist_picked"));
  // The language list, looked at; nothing chosen there.
  click(d, QPoint(370, 64));
  pause(500);
  const QImage langs = grab(d, QStringLiteral("skinlist_languages"));
  EXPECT_GT(changed(scrolled, langs, list), 0) << "the languages tab shows its own list";
  click(d, QPoint(g.width() - 130, g.height() - 16));  // OK
  QElapsedTimer t;
  t.start();
  while (findWindow(QStringLiteral("Settings"), 200) && t.elapsed() < 10000) pause(200);
  EXPECT_EQ(findWindow(QStringLiteral("Settings"), 200), 0u) << "OK closes the dialog";
  pause(800);
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(prefs.GetString(QStringLiteral("FrontEnd.Skin")), QStringLiteral("Gamma"));
}

}  // namespace
