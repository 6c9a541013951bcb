// The real editor on an X server with the built-in skin package, typed into as an author
// does: what is typed is what is saved, or it is refused at the field. An area that would
// leave its picture is refused and then stored exactly as retyped; a picture id with a full
// stop is refused; a short hexadecimal colour reads its pairs from the right; deleting a
// picture that others use asks first (and No keeps it). Messages and balloons are
// answered by the unattended answerer (QX_DIALOGS=auto). Screenshots: skineditor_typed_*.png.
#include "SkinFixture.h"
#include "support/TestEnv.h"
#include "support/XSession.h"
#include "skineditor/SkinPackageReader.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace typed_values {

using namespace xsession;
using namespace skinfixture;

const QString kShots = QStringLiteral("skineditor_typed_");

SkinModel read(const QString &path) {
  SkinModel m;
  const TLng lng = englishLng();
  EXPECT_TRUE(SkinPackageReader(m, lng).loadArchive(path).ok) << path.toStdString();
  return m;
}

void keys(quint64 w, const QString &k) {
  xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(w)});
  xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20")} +
      k.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

void typeText(quint64 w, const QString &text) {
  xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(w)});
  xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("--"), text});
}

QString titled(const QString &t) { return QStringLiteral("^") + t + QStringLiteral("$"); }

// The first point of `shot` showing exactly `c`; (-1, -1) when none.
QPoint findColor(const QImage &shot, QRgb c) {
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if ((shot.pixel(x, y) & 0xffffff) == (c & 0xffffff)) return {x, y};
  return {-1, -1};
}

TEST(EditorTypedValues, AreaAndPictureIdAreStoredAsTypedOrRefusedAndShortHexReadsFromTheLeft) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString skin = qxtest::freshDir(QStringLiteral("skin")) + QStringLiteral("/Def.qxs");
  ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"), skin));
  QFile::setPermissions(skin, QFile::permissions(skin) | QFileDevice::WriteOwner);
  const SkinModel before = read(skin);
  const int cp = before.findImage(QStringLiteral("CP"));
  ASSERT_GE(cp, 0);
  const int picW = before.Images[std::size_t(cp)].bitmap->width();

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
  editor.setProcessChannelMode(QProcess::MergedChannels);
  editor.start(qxtest::binDir() + QStringLiteral("/SkinEditor/QXSE"), {skin});
  ASSERT_TRUE(editor.waitForStarted());
  const quint64 e = findWindow(QStringLiteral("Def.qxs"));
  ASSERT_NE(e, 0u);
  xdo({QStringLiteral("windowmove"), QString::number(e), QStringLiteral("0"), QStringLiteral("0")});
  xdo({QStringLiteral("windowsize"), QString::number(e), QStringLiteral("1270"), QStringLiteral("790")});
  ASSERT_NE(windowOfSize(QStringLiteral("Def.qxs"), QSize(1270, 790)), 0u);
  const QRect er = windowGeometry(e);
  // A node of the tree by the start of its text (the tree's type-ahead), then its menu.
  auto nodeMenu = [&](const QString &text, const QString &path) {
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(e)});
    xdo({QStringLiteral("mousemove"), QString::number(er.x() + 60), QString::number(er.y() + 45)});
    xdo({QStringLiteral("click"), QStringLiteral("1")});
    keys(e, QStringLiteral("Home"));
    typeText(e, text);
    keys(e, QStringLiteral("Menu ") + path);
  };

  // A new area of "CP" 10 pixels from the picture's right edge, 50 wide: refused (the dialog
  // stays); then 10 wide: stored as typed.
  nodeMenu(QStringLiteral("ID: CP,"), QStringLiteral("Down Return"));
  quint64 d = focusedWindow(titled(QStringLiteral("New area")));
  ASSERT_NE(d, 0u) << "no area dialog";
  typeText(d, QStringLiteral("Typed"));
  keys(d, QStringLiteral("Tab"));
  typeText(d, QString::number(picW - 10));
  keys(d, QStringLiteral("Tab"));
  typeText(d, QStringLiteral("0"));
  keys(d, QStringLiteral("Tab"));
  typeText(d, QStringLiteral("50"));
  keys(d, QStringLiteral("Tab"));
  typeText(d, QStringLiteral("12"));
  keys(d, QStringLiteral("Return"));
  grab(d, kShots, QStringLiteral("area_refused"));
  // The refusal put the keyboard in the width field.
  keys(d, QStringLiteral("ctrl+a"));
  typeText(d, QStringLiteral("10"));
  keys(d, QStringLiteral("Return Escape"));
  ASSERT_TRUE(waitForGone(titled(QStringLiteral("New area"))));

  // The picture "CP" renamed "Brd.x": refused at the field; Escape leaves it as it was.
  nodeMenu(QStringLiteral("ID: CP,"), QStringLiteral("Down Down Return"));
  d = focusedWindow(titled(QStringLiteral("Picture")));
  ASSERT_NE(d, 0u) << "no picture dialog";
  keys(d, QStringLiteral("ctrl+a"));
  typeText(d, QStringLiteral("Brd.x"));
  keys(d, QStringLiteral("Return"));
  // The balloon gives the reason: not a missing value.
  QString out;
  EXPECT_TRUE(waitFor([&] {
    editor.waitForReadyRead(20);
    out += QString::fromUtf8(editor.readAll());
    return out.contains(QStringLiteral("Balloon: ") + englishLng().get("BH.WrongParam") + QStringLiteral(": ") +
                        englishLng().get("BH.FileIDDot"));
  }, 15000)) << out.toStdString();
  EXPECT_FALSE(out.contains(englishLng().get("BH.NoParam"))) << out.toStdString();
  grab(d, kShots, QStringLiteral("picture_id_refused"));
  keys(d, QStringLiteral("Escape"));
  ASSERT_TRUE(waitForGone(titled(QStringLiteral("Picture"))));

  // "ABC" in the colour buffer: red AB, green 0C, blue 00 in the buffer's square.
  xdo({QStringLiteral("mousemove"), QString::number(er.x() + 60), QString::number(er.y() + 45)});
  xdo({QStringLiteral("click"), QStringLiteral("1")});
  keys(e, QStringLiteral("Home Tab space"));
  d = focusedWindow(titled(QStringLiteral("Playlist colours")));
  ASSERT_NE(d, 0u) << "no colour dialog";
  keys(d, QStringLiteral("Tab Tab Tab ctrl+a"));
  typeText(d, QStringLiteral("ABC"));
  const QImage colors = grabUntil(d, kShots, QStringLiteral("hex_abc"),
                                  [](const QImage &s) { return findColor(s, qRgb(0xAB, 0x0C, 0)).x() >= 0; });
  EXPECT_GE(findColor(colors, qRgb(0xAB, 0x0C, 0)).x(), 0) << "ABC is not AB 0C 00";
  EXPECT_LT(findColor(colors, qRgb(0xAB, 0xC0, 0)).x(), 0);
  keys(d, QStringLiteral("Escape"));
  ASSERT_TRUE(waitForGone(titled(QStringLiteral("Playlist colours"))));

  // Deleting "CP", which areas, fonts, containers and buttons use, asks first; the unattended
  // answer is No, so it stays.
  nodeMenu(QStringLiteral("ID: CP,"), QStringLiteral("Down Down Down Return"));

  // Saved: the area as retyped, the picture under its old id.
  const QDateTime stamp = QFileInfo(skin).lastModified();
  focusedKey(e, QStringLiteral("ctrl+s"));
  ASSERT_TRUE(waitFor([&] { return QFileInfo(skin).lastModified() != stamp; }, 15000));
  const SkinModel after = read(skin);
  EXPECT_GE(after.findImage(QStringLiteral("CP")), 0) << "a picture in use was deleted without asking";
  EXPECT_TRUE(after.ControlTables.GfxBtns == before.ControlTables.GfxBtns);
  EXPECT_LT(after.findImage(QStringLiteral("Brd.x")), 0);
  int typed = -1, count = 0;
  for (int i = 0; i < kMaxAreas; ++i)
    if (after.Areas[std::size_t(i)].Used && after.Areas[std::size_t(i)].ID == QLatin1String("Typed")) {
      if (typed < 0) typed = i;
      ++count;
    }
  ASSERT_GE(typed, 0) << "the area was not stored";
  EXPECT_EQ(count, 1);
  EXPECT_EQ(after.Areas[std::size_t(typed)],
            (st_InputArea{KindArea, 1, QStringLiteral("CP"), QStringLiteral("Typed"), int16_t(picW - 10), 0, 10, 12}));
  editor.terminate();
  if (!editor.waitForFinished(10000)) editor.kill();
  editor.waitForFinished();
}

}  // namespace typed_values
