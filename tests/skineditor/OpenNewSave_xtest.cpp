// The real editor on an X server, opening, renewing and saving skins as an author does: a
// package that fails to open says what and where and leaves the open skin in place; New
// clears the preview; the size dialog refuses a size no screen has; the save question saves
// a skin that has a file into that file; a folder skin whose description is a FIFO or a
// device is refused at once; a partial language file falls back to English per key.
// Messages are answered by the unattended answerer
// (QX_DIALOGS=auto), which writes them to the editor's output. Screenshots are written as
// skineditor_open_*.png.
#include "SkinFixture.h"
#include "support/TestEnv.h"
#include "support/XSession.h"
#include "EditorProcess.h"

#include "skineditor/PreviewPaint.h"
#include "skineditor/SkinPackageReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace open_new_save {

using namespace xsession;
using namespace skinfixture;

const QString kShots = QStringLiteral("skineditor_open_");

// The built-in skin package, copied to a fresh folder as Def.qxs.
QString copyOfBuiltInSkin() {
  const QString skin = qxtest::freshDir(QStringLiteral("skin")) + QStringLiteral("/Def.qxs");
  EXPECT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"), skin));
  QFile::setPermissions(skin, QFile::permissions(skin) | QFileDevice::WriteOwner);
  return skin;
}

SkinModel read(const QString &path) {
  SkinModel m;
  const TLng lng = englishLng();
  EXPECT_TRUE(SkinPackageReader(m, lng).loadArchive(path).ok) << path.toStdString();
  return m;
}

// The skin's logo as the preview shows it (unscaled, centred in the video area).
QImage logo(SkinModel &m) {
  QImage pic;
  qx::skineditor::CopyAreaToBitmap(m, &pic, QStringLiteral("Logo"), QStringLiteral("Splash"));
  return pic;
}

// The editor started on `skin` with a private home, its output collected.
class Editor : public editorprocess::Editor {
 public:
  explicit Editor(const QString &skin, const QString &programs = qxtest::binDir(),
                  const QString &home = qxtest::freshDir(QStringLiteral("home")))
      : editorprocess::Editor({skin}, programs, home) {}
};

bool shows(const QImage &shot, const QImage &part) { return findPicture(shot, part).x() >= 0; }

TEST(EditorOpenNewSave, FailedOpenSaysWhatFailedAndKeepsTheSkinNewClearsThePreview) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString skin = copyOfBuiltInSkin();
  SkinModel m = read(skin);
  const QImage corner = logo(m);
  ASSERT_FALSE(corner.isNull());
  Editor ed(skin);
  ASSERT_TRUE(ed.proc.waitForStarted());
  const quint64 e = ed.window(QStringLiteral("Def.qxs"));
  ASSERT_NE(e, 0u);
  QImage shot = grabUntil(e, kShots, QStringLiteral("loaded"), [&](const QImage &s) { return shows(s, corner); }, 20000);
  ASSERT_TRUE(shows(shot, corner)) << "the preview does not show the logo";

  // The package is damaged on disk; opening it again (the first recent file) fails.
  qxtest::writeFile(skin, "not an archive any more");
  focusedKey(e, QStringLiteral("ctrl+1"));
  ASSERT_TRUE(ed.says(QStringLiteral("Def.qxs is not a ZIP archive or is damaged"))) << ed.output().toStdString();
  EXPECT_TRUE(ed.output().contains(englishLng().get("Error.BadQXS"))) << ed.output().toStdString();
  // The skin stays open under its name, its preview unchanged.
  EXPECT_EQ(findWindow(QStringLiteral("NewSkin.qxs"), 500), 0u);
  EXPECT_NE(findWindow(QStringLiteral("\\[Def.qxs\\]"), 500), 0u);
  shot = grab(e, kShots, QStringLiteral("failed_open"));
  EXPECT_TRUE(shows(shot, corner)) << "the open skin was thrown away";

  // New: nothing of the old skin stays on the preview.
  focusedKey(e, QStringLiteral("ctrl+n"));
  ASSERT_NE(findWindow(QStringLiteral("NewSkin.qxs")), 0u);
  shot = grabUntil(e, kShots, QStringLiteral("new"), [&](const QImage &s) { return !shows(s, corner); });
  EXPECT_FALSE(shows(shot, corner)) << "the old logo stays on the preview after New";
}

TEST(EditorOpenNewSave, SizeDialogRefusesAHugeSizeAndTheSaveQuestionSavesIntoTheSkinsFile) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString skin = copyOfBuiltInSkin();
  const QByteArray original = qxtest::readFile(skin);
  Editor ed(skin);
  ASSERT_TRUE(ed.proc.waitForStarted());
  const quint64 e = ed.window(QStringLiteral("Def.qxs"));
  ASSERT_NE(e, 0u);
  // The size dialog from the tree's "Main window" root (the third; the first row is at the top).
  auto sizeDialog = [&] {
    editorprocess::nodeMenu(e, QStringLiteral("Main window"), 2);
    return focusedWindow(QStringLiteral("^Main window$"));
  };
  auto typeInto = [](quint64 d, const QString &keys, const QString &text) {
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(d)});
    xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("10")} +
        keys.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    if (!text.isEmpty())
      xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), QStringLiteral("--"), text});
  };

  // 20000 x 15000 is refused: the dialog stays until Escape, and nothing changed.
  quint64 d = sizeDialog();
  ASSERT_NE(d, 0u) << "no size dialog";
  typeInto(d, QStringLiteral("ctrl+a"), QStringLiteral("20000"));
  typeInto(d, QStringLiteral("Tab ctrl+a"), QStringLiteral("15000"));
  typeInto(d, QStringLiteral("Return"), QString());
  grab(d, kShots, QStringLiteral("size_refused"));
  typeInto(d, QStringLiteral("Escape"), QString());
  ASSERT_TRUE(waitForGone(QStringLiteral("^Main window$")));
  // Unchanged, so New asks nothing.
  focusedKey(e, QStringLiteral("ctrl+n"));
  ASSERT_NE(findWindow(QStringLiteral("NewSkin.qxs")), 0u) << ed.output().toStdString();
  EXPECT_FALSE(ed.output().contains(QStringLiteral("Dialog (auto)"))) << ed.output().toStdString();
  EXPECT_EQ(qxtest::readFile(skin), original);

  // The skin again, 640 x 480 this time: New's question is answered Yes and the skin is
  // saved into its own file, without asking for a name.
  focusedKey(e, QStringLiteral("ctrl+1"));
  ASSERT_NE(ed.window(QStringLiteral("Def.qxs")), 0u);
  d = sizeDialog();
  ASSERT_NE(d, 0u) << "no size dialog";
  typeInto(d, QStringLiteral("ctrl+a"), QStringLiteral("640"));
  typeInto(d, QStringLiteral("Tab ctrl+a"), QStringLiteral("480"));
  typeInto(d, QStringLiteral("Return"), QString());
  ASSERT_TRUE(waitForGone(QStringLiteral("^Main window$")));
  // The caption marks the unsaved change.
  EXPECT_NE(findWindow(QStringLiteral("Skin Editor \\[Def\\.qxs\\]\\*$"), 10000), 0u);
  focusedKey(e, QStringLiteral("ctrl+n"));
  ASSERT_NE(findWindow(QStringLiteral("NewSkin.qxs"), 10000), 0u) << ed.output().toStdString();
  // New asks in the same words as Open and closing do; the new skin's caption has no mark.
  const TLng lng = englishLng();
  EXPECT_TRUE(ed.output().contains(lng.get("Main.Modified0") + QStringLiteral("\n\n") + lng.get("Main.Modified1") +
                                   QStringLiteral(" -> Yes")))
      << ed.output().toStdString();
  EXPECT_NE(findWindow(QStringLiteral("Skin Editor \\[NewSkin\\.qxs\\]$"), 10000), 0u);
  const SkinModel saved = read(skin);
  EXPECT_EQ(saved.WndDefMain.Width, 640);
  EXPECT_EQ(saved.WndDefMain.Height, 480);
}

// A folder skin whose description is a FIFO or a link to /dev/zero (opened from the recent
// files, as a folder of that name now stands where the package was) is refused at once with
// a message naming the file; the editor keeps its skin and answers the next key.
TEST(EditorOpenNewSave, FolderSkinWithADeviceOrFifoForItsDescriptionIsRefusedAtOnce) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString dir = qxtest::freshDir(QStringLiteral("hostile"));
  const QString skin = dir + QStringLiteral("/Hostile.qxs");
  ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"), skin));
  Editor ed(skin);
  ASSERT_TRUE(ed.proc.waitForStarted());
  const quint64 e = ed.window(QStringLiteral("Hostile.qxs"));
  ASSERT_NE(e, 0u);
  // The package's place is taken by a folder of the same name.
  ASSERT_TRUE(QFile::remove(skin));
  ASSERT_TRUE(QDir().mkpath(skin));
  const QString xml = skin + QStringLiteral("/interface.xml");
  const struct {
    const char *what;
    bool fifo;
  } cases[] = {{"a FIFO", true}, {"a link to /dev/zero", false}};
  int refusals = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(xml);
    if (c.fifo) ASSERT_EQ(::mkfifo(QFile::encodeName(xml).constData(), 0600), 0);
    else ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), xml));
    focusedKey(e, QStringLiteral("ctrl+1"));
    ++refusals;
    ASSERT_TRUE(waitFor([&] { return ed.output().count(QStringLiteral("\"interface.xml\" is not a regular file")) >= refusals; }, 15000))
        << ed.output().toStdString();
    EXPECT_NE(findWindow(QStringLiteral("\\[Hostile.qxs\\]"), 500), 0u);
  }
  // Still answering: New empties the skin.
  focusedKey(e, QStringLiteral("ctrl+n"));
  EXPECT_NE(findWindow(QStringLiteral("NewSkin.qxs")), 0u);
  EXPECT_EQ(ed.proc.state(), QProcess::Running);
}

// A language file that lacks keys shows the English text for them: with a German file that
// names only the size dialog, the tree still reads "Main window" and leads to that dialog,
// whose title is the German one.
TEST(EditorOpenNewSave, PartialLanguageFileShowsEnglishForTheKeysItLacks) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString prog = qxtest::freshDir(QStringLiteral("prog"));
  qxtest::copyTree(qxtest::binDir(), prog);
  qxtest::writeFile(prog + QStringLiteral("/SkinEditor/Langs/German.txt"), "FormPropMain=Hauptfenster\n");
  // The editor's setting "Language" in the private home's registry store.
  const QString home = qxtest::freshDir(QStringLiteral("home"));
  editorprocess::writeSettings(home, {{QStringLiteral("Language"), QStringLiteral("German")}});

  const QString skin = copyOfBuiltInSkin();
  Editor ed(skin, prog, home);
  ASSERT_TRUE(ed.proc.waitForStarted());
  const quint64 e = ed.window(QStringLiteral("Def.qxs"));
  ASSERT_NE(e, 0u);
  grab(e, kShots, QStringLiteral("german"));
  editorprocess::nodeMenu(e, QStringLiteral("Main window"), 2);
  const quint64 d = focusedWindow(QStringLiteral("^Hauptfenster$"));
  EXPECT_NE(d, 0u) << "no size dialog under its German title from the English tree text\n"
                   << ed.output().toStdString();
  if (d) {
    grab(d, kShots, QStringLiteral("german_size"));
    xdo({QStringLiteral("key"), QStringLiteral("Escape")});
  }
}

}  // namespace open_new_save
