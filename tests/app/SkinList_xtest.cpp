// The skin list of the options dialog in the real player: drawn entries with previews, moved
// by the mouse wheel, a skin picked with a click and stored by OK; a skin stored by its full
// path chosen in the list.
#include "XProgram.h"

#include <QDirIterator>

namespace {

using namespace xprogram;

class SkinListProgram : public ProgramTest {
 protected:
  // A copy of the program with three more skins: the built-in one unpacked as the folders
  // "Alpha", "Beta" and "Gamma", so the list is taller than its view. Its folder. Check
  // HasFatalFailure() after it.
  QString useProgramWithThreeSkins() {
    const QString copy = qxtest::freshDir(QStringLiteral("program"));
    run(QStringLiteral("cp"), {QStringLiteral("-a"), qxtest::binDir() + QStringLiteral("/."), copy});
    for (const char *name : {"Alpha", "Beta", "Gamma"}) {
      const QString skin = copy + QStringLiteral("/Skins/") + QString::fromLatin1(name);
      QDir().mkpath(skin);
      run(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"),
                                    qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"),
                                    QStringLiteral("-d"), skin});
      QFile info(skin + QStringLiteral("/SkinInfo.txt"));
      EXPECT_TRUE(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
      info.write(QStringLiteral("SkinTitle=[%1]\r\nSkinAuthor=Tester\r\nSkinVer=1.0\r\nSkinWWW=https://example.org/%1\r\nSkinCmt=A test skin\r\n")
                     .arg(QString::fromLatin1(name))
                     .toUtf8());
    }
    program = copy + QStringLiteral("/QX");
    return copy;
  }
  // Opens the options dialog on the skins tab once the player takes input; its window (0 when
  // it did not open) once the list is drawn.
  quint64 openSkinsTab(quint64 w, const QString &log) {
    if (!waitForLog(log, QStringLiteral("=== Application is responsible"))) return 0;
    key(w, QStringLiteral("F10"));
    const quint64 d = findWindow(QStringLiteral("Settings"));
    if (!d) return 0;
    click(d, QPoint(60, 16));
    key(d, QStringLiteral("Home"));
    return d;
  }
};

// Pixels of the built-in skin's blue (the play button and logo of its previews) inside `r`.
int previewBlue(const QImage &shot, const QRect &r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      if (!shot.valid(x, y)) continue;
      const QRgb c = shot.pixel(x, y);
      if (qBlue(c) > 200 && qGreen(c) > 100 && qGreen(c) < 200 && qRed(c) < 90) ++n;
    }
  return n;
}
// Pixels of the chosen entry's bar (a light blue to blue gloss) inside `r`.
int chosenBar(const QImage &shot, const QRect &r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (shot.valid(x, y) && qBlue(shot.pixel(x, y)) > qRed(shot.pixel(x, y)) + 30) ++n;
  return n;
}
// Pixels of the previews' black video area inside `r`.
int previewBlack(const QImage &shot, const QRect &r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (shot.valid(x, y) && qGray(shot.pixel(x, y)) < 20) ++n;
  return n;
}

TEST_F(SkinListProgram, WheelScrollsTheListAndAClickPicksTheSkinOkStores) {
  const QString copy = useProgramWithThreeSkins();
  ASSERT_FALSE(HasFatalFailure());
  // A language file made for an older version, shown with its label.
  QFile old(copy + QStringLiteral("/Langs/zold.txt"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("LangName=Oldish\r\nLangAuthor=Bob\r\nLangUpdatedBy=Cy\r\nLangVer=1.0\r\n");
  old.close();

  const QString log = enableSessionLog(xdg);
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  const quint64 d = openSkinsTab(w, log);
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  // The skins page drawn: its entries show previews of the skin.
  const QRect list(200, 60, 300, 250);
  const QImage top = xsession::grabUntil(d, QString(), QStringLiteral("skinlist_top"),
                                         [&](const QImage &s) { return previewBlue(s, list) > 100; });
  ASSERT_GT(previewBlue(top, list), 100) << "the skin list was not drawn";

  // Three wheel notches down over the list.
  const QRect g = windowGeometry(d);
  const QPoint inList(330, 200);
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(g.x() + inList.x()), QString::number(g.y() + inList.y())});
  for (int i = 0; i < 3; ++i) run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("5")});
  const QImage scrolled = xsession::grabUntil(d, QString(), QStringLiteral("skinlist_scrolled"), [&](const QImage &s) {
    return changed(top, s, list) > list.width() * list.height() / 20;
  });
  EXPECT_GT(changed(top, scrolled, list), list.width() * list.height() / 20) << "the wheel moved the entries";

  // A click low in the view (placed from the dialog's bottom) picks the last skin, which the
  // wheel brought into view.
  click(d, QPoint(330, g.height() - 110));
  grab(d, QStringLiteral("skinlist_picked"));
  // The language list, looked at; nothing chosen there.
  click(d, QPoint(370, 64));
  // Shown in place of the skins: no previews.
  const QImage langs = xsession::grabUntil(d, QString(), QStringLiteral("skinlist_languages"),
                                           [&](const QImage &s) { return previewBlack(s, list) < 3000; });
  EXPECT_GT(changed(scrolled, langs, list), 0) << "the languages tab shows its own list";
  click(d, QPoint(g.width() - 130, g.height() - 16));  // OK
  EXPECT_TRUE(waitForNoWindow(QStringLiteral("Settings"))) << "OK closes the dialog";
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(prefs.GetString(QStringLiteral("FrontEnd.Skin")), QStringLiteral("Gamma"));
}

// A skin stored by its full path (as "/SKIN=" and the skin editor store it) is the list's
// current entry: the listed skin whose name that path holds is drawn chosen.
TEST_F(SkinListProgram, SkinStoredByItsFullPathIsChosenInTheList) {
  const QString copy = useProgramWithThreeSkins();
  ASSERT_FALSE(HasFatalFailure());
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({QStringLiteral("/SKIN=") + copy + QStringLiteral("/Skins/Alpha")});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  const quint64 d = openSkinsTab(w, log);
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  const QRect list(200, 60, 300, 250);
  const QImage shot = xsession::grabUntil(d, QString(), QStringLiteral("skinlist_full_path"),
                                          [&](const QImage &s) { return previewBlue(s, list) > 100; });
  ASSERT_GT(previewBlue(shot, list), 100) << "the skin list was not drawn";
  // The texts beside the previews of the first three entries (the built-in skin, Alpha, Beta):
  // Alpha's lie on the chosen bar, the others on white.
  const auto texts = [](int row) { return QRect(420, 95 + 158 * row, 360, 140); };
  const int area = texts(0).width() * texts(0).height();
  EXPECT_GT(chosenBar(shot, texts(1)), area / 2) << "Alpha is not chosen (see skinlist_full_path.png)";
  EXPECT_LT(chosenBar(shot, texts(0)), area / 10);
  EXPECT_LT(chosenBar(shot, texts(2)), area / 10);
  key(d, QStringLiteral("Escape"));
  EXPECT_TRUE(waitForNoWindow(QStringLiteral("Settings")));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
}

}  // namespace
