// The real editor on an X server keeps the author's work and shows what the player draws:
// opening a package says what its tables cannot hold and which of two pictures of one id it
// ignores; a text whose system font this computer lacks keeps that font's name when only its
// size changes; and the preview draws every text in the player's one system font, as the
// player started with the saved skin draws it. Screenshots are written as skineditor_work_*.png.
#include "EditorProcess.h"
#include "SkinFixture.h"
#include "skin/ZipWriter.h"
#include "skineditor/SkinPackageReader.h"
#include "skineditor/SkinPackageWriter.h"
#include "support/TestEnv.h"
#include "support/XSession.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace authors_work {

using namespace xsession;
using namespace skinfixture;
using editorprocess::Editor;

const QString kShots = QStringLiteral("skineditor_work_");

// The windows whose title holds `name`, each with its geometry, for a failure's message.
QString windowsTitled(const QString &name) {
  QStringList out;
  for (const quint64 id : xsession::visibleWindows(name)) {
    const QRect r = xsession::windowGeometry(id);
    out << QStringLiteral("%1 at %2,%3 %4x%5").arg(id).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  }
  return out.join(QStringLiteral("; "));
}

QString builtInSkin() { return qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"); }

// The built-in skin's members with `members` added or put in place of those of their names.
QByteArray packageWith(const std::map<QString, QByteArray> &members) {
  std::map<QString, QByteArray> all = archiveMembers(builtInSkin());
  for (const auto &[name, data] : members) all[name] = data;
  TZipWriter zip;
  for (const auto &[name, data] : all) zip.Add(name, data);
  return zip.Finish();
}

QString builtInXml() { return QString::fromUtf8(archiveMembers(builtInSkin())[QStringLiteral("interface.xml")]); }

QByteArray bmp(QRgb colour, int w = 8, int h = 8) {
  QImage pic(w, h, QImage::Format_RGB32);
  pic.fill(colour);
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  pic.save(&b, "BMP");
  return out;
}

// Waits until the file's time changes from `stamp` (a save renames a whole new file in place).
bool savedAfter(const QString &file, const QDateTime &stamp) {
  return waitFor([&] { return QFileInfo(file).lastModified() != stamp; }, 20000);
}

// Adds the picture `id` of one colour, with its area "A" of 8 x 8 pixels.
void addSolidPicture(SkinModel &m, const char *id, QRgb colour) {
  const int i = m.firstFree(KindImage), a = m.firstFree(KindArea);
  ASSERT_GE(i, 0);
  ASSERT_GE(a, 0);
  m.Images[std::size_t(i)] = {KindImage, 1, QString::fromLatin1(id), QString::fromLatin1(id) + QStringLiteral(".bmp"),
                              std::make_shared<QImage>(8, 8, QImage::Format_RGB32)};
  m.Images[std::size_t(i)].bitmap->fill(colour);
  m.Areas[std::size_t(a)] = {KindArea, 1, QString::fromLatin1(id), QStringLiteral("A"), 0, 0, 8, 8};
}

// The system-font text of the container `owner` (the built-in skin has one in each of
// "Caption" and "CtlPanel").
st_InfText *systemText(SkinModel &m, const char *owner) {
  for (auto &t : m.ControlTables.Texts)
    if (t.Used && !t.BgAreaID.isEmpty() && t.FontID != QLatin1String("Digits") && t.Parent.kind == KindCtlDef &&
        m.ControlTables.CtlDefs[std::size_t(t.Parent.index)].ID == QLatin1String(owner))
      return &t;
  return nullptr;
}
st_InfText *captionText(SkinModel &m) { return systemText(m, "Caption"); }

// True when the window's picture is painted to its corners: a window just made larger shows
// the pixels of its old size in one corner and black beyond them until it is laid out anew.
bool paintedWhole(const QImage &shot) {
  const QRgb face = shot.pixel(shot.width() / 2, 2);  // the menu bar
  return diff(shot.pixel(shot.width() - 3, 2), face) < 30 && diff(shot.pixel(shot.width() - 3, shot.height() - 3), face) < 30;
}

// The bounding box of the pixels inside the run of `colour` that are not of it: the ink of a
// text drawn on that background. `area` gets the background's own box.
QRect inkOn(const QImage &shot, QRgb colour, QRect *area) {
  QRect box;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (diff(shot.pixel(x, y), colour) < 8) box |= QRect(x, y, 1, 1);
  *area = box;
  QRect ink;
  for (int y = box.top() + 1; y < box.bottom(); ++y)
    for (int x = box.left() + 1; x < box.right(); ++x)
      if (diff(shot.pixel(x, y), colour) > 150) ink |= QRect(x, y, 1, 1);
  return ink;
}

// A package with 52 buttons in its control panel and two pictures of the id "CP" opens with
// one message naming what did not fit, and one naming the picture the editor ignores.
TEST(EditorKeepsWork, OpeningSaysWhatTheTablesCannotHoldAndWhichPictureIsIgnored) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  QString xml = builtInXml();
  int buttons = int(xml.count(QStringLiteral("type=\"GfxBtn\"")));
  QString more;
  for (; buttons < 52; ++buttons)
    more += QStringLiteral("  <CONTROL type=\"GfxBtn\" pos=\"0,0\" size=\"4,4\" img=\"CP.Bg\" link=\"App.Exit\"/>\n");
  const qsizetype panel = xml.indexOf(QStringLiteral("<CTLDEF id=\"CtlPanel\""));
  ASSERT_GE(panel, 0);
  xml.insert(xml.indexOf(QStringLiteral("</CTLDEF>"), panel), more);
  // A second picture "cp" before the panels, after the first "CP".
  xml.insert(xml.indexOf(QStringLiteral("<CTLDEF")), QStringLiteral(" <IMAGE id=\"cp\" file=\"twin.bmp\"></IMAGE>\n "));
  const QString skin = qxtest::writeFile(qxtest::freshDir(QStringLiteral("full")) + QStringLiteral("/Full.qxs"),
                                         packageWith({{QStringLiteral("interface.xml"), xml.toUtf8()},
                                                       {QStringLiteral("twin.bmp"), bmp(qRgb(1, 2, 3))}}));
  QString cpFile;
  for (const auto &m : QRegularExpression(QStringLiteral("<IMAGE id=\"CP\" file=\"([^\"]+)\"")).globalMatch(xml))
    cpFile = m.captured(1);
  ASSERT_FALSE(cpFile.isEmpty());

  Editor ed({skin});
  ASSERT_TRUE(ed.proc.waitForStarted());
  ASSERT_NE(ed.window(QStringLiteral("Full.qxs")), 0u) << ed.output().toStdString();
  EXPECT_TRUE(ed.says(QStringLiteral("cannot hold all of this skin")) && ed.says(QStringLiteral("Buttons at most: 50, skipped: 2")))
      << ed.output().toStdString();
  EXPECT_TRUE(ed.says(QStringLiteral("will be lost on saving:\nCP (%1)").arg(cpFile))) << ed.output().toStdString();
}

// The built-in skin's caption text names a system font that no computer has. Its property
// dialog keeps that name; a new size alone is applied and saved with the name unchanged.
TEST(EditorKeepsWork, SystemFontThisComputerLacksKeepsItsNameWhenTheSizeChanges) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString font = QStringLiteral("Qzx Nowhere Sans");
  const QRgb magenta = qRgb(255, 0, 255);
  SkinModel m;
  ASSERT_TRUE(SkinPackageReader(m, englishLng()).loadArchive(builtInSkin()).ok);
  st_InfText *caption = captionText(m);
  ASSERT_NE(caption, nullptr);
  caption->FontID = font;
  caption->Text = QStringLiteral("Hello");
  addSolidPicture(m, "Mag", magenta);
  caption->BgImageID = QStringLiteral("Mag");
  caption->BgAreaID = QStringLiteral("A");
  const QString skin = qxtest::freshDir(QStringLiteral("font")) + QStringLiteral("/Font.qxs");
  QString error;
  ASSERT_TRUE(SkinPackageWriter(m).SaveSkin(skin, false, &error)) << error.toStdString();

  Editor ed({skin});
  ASSERT_TRUE(ed.proc.waitForStarted());
  const quint64 e = ed.window(QStringLiteral("Font.qxs"));
  ASSERT_NE(e, 0u);
  // A double-click on the text in the preview opens its property dialog. The text's place is
  // taken once the window is painted at the size it was given (a picture taken before shows the
  // layout of the old size, while the editor and the X server are still busy with the new one).
  QRect box;
  grabUntil(e, kShots, QStringLiteral("missing_font_preview"), [&](const QImage &s) {
    inkOn(s, magenta, &box);
    return box.width() > 100 && paintedWhole(s);
  }, 20000);
  ASSERT_GT(box.width(), 100) << "the preview shows no caption text";
  const QPoint at = windowGeometry(e).topLeft() + box.center();
  xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
  // A click first: the editor marks the text as the chosen control (a dotted frame over the
  // rim of its background), so the place is right and the editor answers the mouse.
  xdo({QStringLiteral("click"), QStringLiteral("1")});
  const QImage chosen = grabUntil(e, kShots, QStringLiteral("missing_font_chosen"), [&](const QImage &s) {
    return diff(s.pixel(box.topLeft()), magenta) > 150;
  }, 20000);
  ASSERT_GT(diff(chosen.pixel(box.topLeft()), magenta), 150) << "the click did not choose the text";
  xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
  const quint64 d = focusedWindow(QStringLiteral("^Text properties$"));
  ASSERT_NE(d, 0u) << "no text dialog: " << ed.output().toStdString();
  grab(d, kShots, QStringLiteral("missing_font"));
  // From the text field back to the size field: Cancel, Apply, the split point, the
  // background area and picture, the bold box, the offset, the size.
  QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")};
  for (int i = 0; i < 9; ++i) keys << QStringLiteral("shift+Tab");
  xdo(keys << QStringLiteral("ctrl+a"));
  xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("--"), QStringLiteral("12")});
  grab(d, kShots, QStringLiteral("missing_font_size"));
  const QDateTime stamp = QFileInfo(skin).lastModified();
  focusedKey(d, QStringLiteral("Return"));
  ASSERT_TRUE(waitForGone(QStringLiteral("^Text properties$"))) << "Apply was refused: " << ed.output().toStdString();
  focusedKey(e, QStringLiteral("ctrl+s"));
  ASSERT_TRUE(savedAfter(skin, stamp)) << ed.output().toStdString();
  SkinModel saved;
  ASSERT_TRUE(SkinPackageReader(saved, englishLng()).loadArchive(skin).ok);
  const st_InfText *text = nullptr;
  for (const auto &t : saved.ControlTables.Texts)
    if (t.Used && t.Text == QLatin1String("Hello")) text = &t;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->FontID, font);
  EXPECT_EQ(text->FontSize, 12);
  EXPECT_FALSE(ed.output().contains(QStringLiteral("Choose the font"))) << ed.output().toStdString();
}

// Two system-font texts in different fonts: the caption's (the first the player builds) in a
// large bold sans face, the control panel's in a small regular serif face. The player draws
// both in the first; the editor's preview draws the panel's text as the player does.
TEST(EditorKeepsWork, PreviewDrawsTextsInThePlayersSystemFont) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  SkinModel m;
  ASSERT_TRUE(SkinPackageReader(m, englishLng()).loadArchive(builtInSkin()).ok);
  const QRgb magenta = qRgb(255, 0, 255), cyan = qRgb(0, 255, 255);
  addSolidPicture(m, "Mag", magenta);
  addSolidPicture(m, "Cyan", cyan);
  ASSERT_NE(captionText(m), nullptr);
  ASSERT_NE(systemText(m, "CtlPanel"), nullptr);
  st_InfText &first = *captionText(m);
  first.FontID = QStringLiteral("DejaVu Sans");
  first.FontSize = 14;
  first.Bold = 1;
  first.TopDelta = 1;
  first.BgImageID = QStringLiteral("Mag");
  first.BgAreaID = QStringLiteral("A");
  first.Text = QStringLiteral("Wg");
  st_InfText &second = *systemText(m, "CtlPanel");
  second.FontID = QStringLiteral("DejaVu Serif");
  second.FontSize = 7;
  second.Bold = 0;
  second.TopDelta = 0;
  second.BgImageID = QStringLiteral("Cyan");
  second.BgAreaID = QStringLiteral("A");
  second.Text = QStringLiteral("WWg");
  second.PosX = -170;
  second.PosY = 2;
  second.Width = 150;
  second.Height = 26;
  const QString prog = qxtest::freshDir(QStringLiteral("prog"));
  qxtest::copyTree(qxtest::binDir(), prog);
  QDir().mkpath(prog + QStringLiteral("/Skins"));
  const QString skin = prog + QStringLiteral("/Skins/Fonts.qxs");
  QString error;
  ASSERT_TRUE(SkinPackageWriter(m).SaveSkin(skin, false, &error)) << error.toStdString();

  QRect editorArea, playerArea;
  QRect editorInk;
  {
    Editor ed({skin}, prog);
    ASSERT_TRUE(ed.proc.waitForStarted());
    const quint64 e = ed.window(QStringLiteral("Fonts.qxs"));
    ASSERT_NE(e, 0u) << "windows titled so: " << windowsTitled(QStringLiteral("Fonts.qxs")).toStdString() << "\n"
                     << ed.output().toStdString();
    grabUntil(e, kShots, QStringLiteral("preview_text"), [&](const QImage &s) {
      editorInk = inkOn(s, cyan, &editorArea);
      return editorArea.width() >= 140 && editorInk.width() > 4;
    }, 20000);
  }
  ASSERT_GE(editorArea.width(), 140) << "the preview shows no panel text";

  QProcess player;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QString home = qxtest::freshDir(QStringLiteral("home"));
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
  env.insert(QStringLiteral("QX_FIRST_START"), QStringLiteral("default"));
  env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
  env.insert(QStringLiteral("QX_RENDERER_OPTIONS"), QStringLiteral("ao=null"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.remove(QStringLiteral("QX_PROGRAM_DIR"));
  player.setProcessEnvironment(env);
  player.start(prog + QStringLiteral("/QX"), {QStringLiteral("/SKIN=Fonts.qxs")});
  ASSERT_TRUE(player.waitForStarted());
  const quint64 p = findWindow(QStringLiteral("^Velvane [0-9]"), 20000);
  ASSERT_NE(p, 0u);
  QRect playerInk;
  grabUntil(p, kShots, QStringLiteral("player_text"), [&](const QImage &s) {
    playerInk = inkOn(s, cyan, &playerArea);
    return playerArea.width() >= 140 && playerInk.width() > 4;
  }, 20000);
  player.terminate();
  if (!player.waitForFinished(10000)) player.kill();
  player.waitForFinished();
  ASSERT_GE(playerArea.width(), 140) << "the player shows no panel text";

  // The same face and size: the ink's extent and its place in the text's box agree within
  // the anti-aliasing's pixel.
  const QRect e = editorInk.translated(-editorArea.topLeft()), q = playerInk.translated(-playerArea.topLeft());
  EXPECT_NEAR(e.width(), q.width(), 2) << "editor " << e.width() << "x" << e.height() << ", player " << q.width() << "x"
                                       << q.height();
  EXPECT_NEAR(e.height(), q.height(), 2);
  EXPECT_NEAR(e.top(), q.top(), 2);
  EXPECT_NEAR(e.center().x(), q.center().x(), 2);
}

}  // namespace authors_work
