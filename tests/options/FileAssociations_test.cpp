// The player's file associations over a private XDG tree: checking a type makes the player's
// desktop entry its default with the previous default kept behind it; unchecking gives that
// back, also after the type was stored twice; a malformed or read-only mimeapps.list is
// reported and nothing at all is written. Then the file types page itself: its list, its
// buttons and header clicks, and that another icon pack keeps the user's unchecked types.
#include "core/DefaultPrefs.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "core/LanguageManager.h"
#include "options/FileAssociations.h"
#include "options/FileTypesPage.h"
#include "options/IconPack.h"
#include "options/OptionsForm.h"
#include "platform/Dialogs.h"

#include "TestEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace P = qx::platform;
namespace S = qx::settings;
using namespace qx::options;

namespace {

// Both events go straight to the widget through sendEvent, so they are handled before the function
// returns and no window system takes part. `at` is in the coordinates of `w`. The release reports
// NoButton as still held, because the left button is already up by then.
void pressAt(QWidget *w, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &release);
}

// A row is the extension, the letter of its group and the description. Matroska stands for a type
// the system knows; QXP stands for an extension that needs a MIME type of the player's own.
const FileTypeRow kMkv{QStringLiteral("MKV"), QStringLiteral("V"), QStringLiteral("Matroska video")};
const FileTypeRow kQxp{QStringLiteral("QXP"), QStringLiteral("P"), QStringLiteral("Velvane Playlist")};
const QString kMatroska = QStringLiteral("video/x-matroska");
// The comment line, the second section and the unrelated text/plain default are there for the byte
// comparison: a writer that reorders, drops or reformats something shows up even when the default
// of video/x-matroska is right.
const QByteArray kBefore =
    "# the user's own\n[Added Associations]\nvideo/x-matroska=other.desktop;\n\n"
    "[Default Applications]\nvideo/x-matroska=other.desktop;\ntext/plain=editor.desktop;\n";

// None leaves the list file out, Previous writes kBefore, Malformed puts a line without "=" in
// front of kBefore, and ReadOnly writes kBefore and then takes the write permission away.
enum class Setup { None, Previous, Malformed, ReadOnly };

struct Case {
  const char *name;
  Setup setup;
  QVector<bool> steps;  // the MKV check at each OK, in order
  bool stored;          // every OK succeeds
  QString defaultAfter; // the first default of video/x-matroska at the end ("" none)
  bool sameAsBefore;    // the file holds exactly what it held before
};

class Associations : public ::testing::Test {
 protected:
  // Runs before each test, and the table test calls it again by hand for each case. Just the
  // config folder is made here; the folders under the data root are left to the code under test.
  void SetUp() override {
    root = qxtest::freshDir(QStringLiteral("xdg"));
    roots = {root + QStringLiteral("/config"), root + QStringLiteral("/data")};
    QDir().mkpath(roots.configHome);
  }
  QString listPath() const { return roots.configHome + QStringLiteral("/mimeapps.list"); }
  QString entryPath() const { return roots.dataHome + QStringLiteral("/applications/") + FileAssociations::desktopId(); }
  QString read() const { return QString::fromUtf8(qxtest::readFile(listPath())); }
  QString root;
  // Handed to DesktopIntegration, which keeps the entry, the icons and the list in this tree and
  // out of the user's own folders.
  P::XdgRoots roots;
};

TEST_F(Associations, CheckUncheckTwoOksAndFilesThatCannotBeChanged) {
  // The cases below name the type literally, so the test stops here if .mkv maps to another type
  // or to more than one.
  ASSERT_EQ(FileAssociations::mimeTypes(kMkv), QStringList{kMatroska}) << "the system's MIME database";
  // In "two OKs, uncheck" the second OK finds the player's own entry as the default. Were that
  // recorded as the previous default, the uncheck would give the player back to itself instead of
  // other.desktop. The five-step case adds an uncheck before anything was checked, which must
  // leave the file as it is.
  const Case cases[] = {
      {"check", Setup::Previous, {true}, true, FileAssociations::desktopId(), false},
      {"check, uncheck", Setup::Previous, {true, false}, true, QStringLiteral("other.desktop"), true},
      {"two OKs, uncheck", Setup::Previous, {true, true, false}, true, QStringLiteral("other.desktop"), true},
      {"uncheck, check, OK twice, uncheck", Setup::Previous, {false, true, true, true, false}, true,
       QStringLiteral("other.desktop"), true},
      {"no previous default", Setup::None, {true, false}, true, QString(), false},
      {"malformed", Setup::Malformed, {true}, false, QString(), true},
      {"read-only", Setup::ReadOnly, {true}, false, QStringLiteral("other.desktop"), true},
  };
  for (const Case &c : cases) {
    // A new tree for each case, or the entry and icon of the case before would spoil the checks
    // that nothing was written.
    SetUp();
    QByteArray before;
    if (c.setup == Setup::Previous || c.setup == Setup::ReadOnly) before = kBefore;
    // The faulty line comes first and valid content follows, so the case also shows that one bad
    // line makes the whole list refused and not just skipped.
    if (c.setup == Setup::Malformed) before = "[Default Applications]\nvideo/x-matroska other.desktop\n" + kBefore;
    if (!before.isEmpty()) qxtest::writeFile(listPath(), before);
    // The folder stays writable, so replacing the file by a rename would still work. The case
    // therefore needs the file's own permission to be respected.
    if (c.setup == Setup::ReadOnly) QFile::setPermissions(listPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    // One object serves all the steps of a case, as several OKs in one session would.
    FileAssociations assoc(qxtest::binDir() + QStringLiteral("/QX"), P::DesktopIntegration(roots));
    bool everyOk = true;
    QString error;
    for (bool checked : c.steps) {
      // The third field is the type's icon image, left empty here. `error` keeps its text across
      // the steps and is read after the loop.
      const bool ok = assoc.apply({{kMkv, checked, {}}}, &error);
      everyOk = everyOk && ok;
      // The state is read back after each successful OK, so a wrong step in the middle is noticed
      // even if a later one would cover it up.
      QSet<QString> ids;
      if (ok) {
        ASSERT_TRUE(assoc.associated({kMkv}, &ids, &error)) << c.name;
        EXPECT_EQ(ids.contains(QStringLiteral("MKV")), checked) << c.name;
      }
    }
    EXPECT_EQ(everyOk, c.stored) << c.name;
    // A refused list must be found out before the desktop entry or an icon is written; otherwise a
    // failed OK would leave half an association behind.
    if (!c.stored) {
      EXPECT_FALSE(error.isEmpty()) << c.name << ": the reason is given";
      EXPECT_FALSE(QFile::exists(entryPath())) << c.name << ": nothing written";
      EXPECT_FALSE(QDir(roots.dataHome + QStringLiteral("/icons")).exists()) << c.name;
    }
    P::MimeAppsList list;
    // The malformed text cannot be parsed here either, so that case rests on the byte comparison
    // below.
    if (c.setup != Setup::Malformed) {
      ASSERT_TRUE(list.parse(qxtest::readFile(listPath()))) << c.name;
      EXPECT_EQ(list.defaultApp(kMatroska), c.defaultAfter) << c.name;
      EXPECT_EQ(list.defaultApp(QStringLiteral("text/plain")), c.setup == Setup::None ? QString() : QStringLiteral("editor.desktop"))
          << c.name;
    }
    // For {true, false} this means the uncheck brings back the exact bytes and not just the same
    // default.
    if (c.sameAsBefore) EXPECT_EQ(qxtest::readFile(listPath()), before) << c.name;
    // With steps {true, false} the last check is false, so the entry and the icon must be gone
    // again although both OKs succeeded.
    const bool nowChecked = c.stored && c.steps.last();
    EXPECT_EQ(QFile::exists(entryPath()), nowChecked) << c.name << ": the desktop entry while a type is ours";
    if (nowChecked) {
      const QByteArray entry = qxtest::readFile(entryPath());
      // The path is expected without quotes, which holds as long as the test program's folder has
      // no blank in its name.
      EXPECT_TRUE(entry.contains("Exec=" + (qxtest::binDir() + QStringLiteral("/QX")).toUtf8() + " %f")) << entry.constData();
      EXPECT_TRUE(entry.contains("MimeType=video/x-matroska;")) << entry.constData();
    }
    // The icon is named after the MIME type with the slash turned into a dash: video/x-matroska
    // becomes video-x-matroska.
    const QString icon = P::DesktopIntegration(roots).iconPath(QStringLiteral("mimetypes"), QStringLiteral("video-x-matroska"), 32);
    EXPECT_EQ(QFile::exists(icon), nowChecked) << c.name << ": the type's icon while it is ours";
  }
}

// Folder verbs and AutoPlay: folders and disc types offered to the player, the verbs as the
// entry's actions (play, and add to the playlist with "/ADD"); neither becomes a default.
TEST_F(Associations, FolderVerbsAndAutoPlayBecomeTheEntrysTypesAndActions) {
  // The four combinations show that each switch moves its own lines and leaves the other's alone.
  // The tree is not renewed between them, so the step from {true, false} to {false, true} also
  // shows that the actions vanish from an entry that had them.
  struct Case {
    bool verbs, autoPlay;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Case &c : cases) {
    FileAssociations assoc(QStringLiteral("/opt/qx/QX"), P::DesktopIntegration(roots));
    // Set before apply, which writes the entry that is read below.
    assoc.SetIntegration({c.verbs, c.autoPlay});
    QString error;
    ASSERT_TRUE(assoc.apply({{kMkv, true, {}}}, &error)) << error.toStdString();
    const QByteArray entry = qxtest::readFile(entryPath());
    EXPECT_EQ(entry.contains("inode/directory;"), c.verbs) << entry.constData();
    EXPECT_EQ(entry.contains("Actions=PlayIn;Enqueue;\n"), c.verbs) << entry.constData();
    // The name is compared with Translate's own result, so the test does not depend on the wording
    // of a language file. %F stands for a list of files, where the main Exec line takes one with
    // %f.
    EXPECT_EQ(entry.contains("[Desktop Action Enqueue]\nName=" + Translate("Shell.Enqueue").toUtf8() + "\nExec=/opt/qx/QX /ADD %F\n"),
              c.verbs)
        << entry.constData();
    EXPECT_EQ(entry.contains("x-content/video-dvd;"), c.autoPlay) << entry.constData();
    EXPECT_EQ(entry.contains("x-content/audio-cdda;"), c.autoPlay) << entry.constData();
    P::MimeAppsList list;
    ASSERT_TRUE(list.parse(qxtest::readFile(listPath())));
    // Being offered for folders is wanted, being their default is not: a plain double click on a
    // folder would then start the player instead of the file manager.
    EXPECT_NE(list.defaultApp(QStringLiteral("inode/directory")), FileAssociations::desktopId());
    EXPECT_NE(list.defaultApp(QStringLiteral("x-content/video-dvd")), FileAssociations::desktopId());
  }
}

TEST_F(Associations, TheIconOfTheChosenPackAndAnOwnTypeForAnUnknownExtension) {
  // The image has the size that iconPath is asked for, so the pixel in the middle can be compared
  // without any scaling.
  QImage red(32, 32, QImage::Format_ARGB32);
  red.fill(Qt::red);
  FileAssociations assoc(QStringLiteral("/opt/my player/QX"), P::DesktopIntegration(roots));
  QString error;
  ASSERT_TRUE(assoc.apply({{kMkv, true, red}, {kQxp, true, {}}}, &error)) << error.toStdString();
  // A second object over the same roots, used to work out where the files must lie.
  const P::DesktopIntegration desktop(roots);
  QImage installed(desktop.iconPath(QStringLiteral("mimetypes"), QStringLiteral("video-x-matroska"), 32));
  ASSERT_FALSE(installed.isNull());
  EXPECT_EQ(installed.pixelColor(16, 16), QColor(Qt::red));
  const QByteArray package = qxtest::readFile(roots.dataHome + QStringLiteral("/mime/packages/velvane-qx.xml"));
  // The own type is built from the extension in lower case: QXP gives application/x-velvane-qxp
  // with the pattern *.qxp.
  EXPECT_TRUE(package.contains("type=\"application/x-velvane-qxp\"")) << package.constData();
  EXPECT_TRUE(package.contains("<glob pattern=\"*.qxp\"/>"));
  P::MimeAppsList list;
  ASSERT_TRUE(list.parse(qxtest::readFile(listPath())));
  EXPECT_EQ(list.defaultApp(QStringLiteral("application/x-velvane-qxp")), FileAssociations::desktopId());
  // A path with a blank is quoted on the Exec line.
  EXPECT_TRUE(qxtest::readFile(entryPath()).contains("Exec=\"/opt/my player/QX\" %f"));

  // Another program's icon of a type is never replaced nor removed.
  const QString flacIcon = desktop.iconPath(QStringLiteral("mimetypes"), QStringLiteral("audio-flac"), 32);
  QImage blue(32, 32, QImage::Format_ARGB32);
  blue.fill(Qt::blue);
  // QImage::save creates no folders, so the icon's folder has to exist first.
  QDir().mkpath(QFileInfo(flacIcon).absolutePath());
  ASSERT_TRUE(blue.save(flacIcon));
  const FileTypeRow flac{QStringLiteral("FLAC"), QStringLiteral("A"), QStringLiteral("Free Lossless Audio Codec")};
  // MKV and QXP are unchecked in the same call that checks FLAC with a red icon. The blue file
  // already there must survive this call and also the next one, which unchecks FLAC and would
  // remove an icon of the player's own.
  ASSERT_TRUE(assoc.apply({{kMkv, false, {}}, {kQxp, false, {}}, {flac, true, red}}, &error));
  ASSERT_TRUE(assoc.apply({{kMkv, false, {}}, {kQxp, false, {}}, {flac, false, {}}}, &error));
  EXPECT_EQ(QImage(flacIcon).pixelColor(1, 1), QColor(Qt::blue));
  EXPECT_FALSE(QFile::exists(desktop.iconPath(QStringLiteral("mimetypes"), QStringLiteral("video-x-matroska"), 32)));
  // With QXP unchecked no own type is left, so the package file must go as well.
  EXPECT_FALSE(QFile::exists(roots.dataHome + QStringLiteral("/mime/packages/velvane-qx.xml")));
}

// Covers ids that are no number, lower and upper case extensions, the author lines and text that
// breaks off.
TEST(IconPackDescription, IndexesFallBackToTheTypeThenToZero) {
  const IconPackInfo info = IconPack::parse(
      "<ICONLIB><AUTHOR name=\"Ann\" email=\"a@b.c\" comments=\"Grüße\"/><ICONS>"
      "<ICON id=\"x\" Ext=\"AVI,MKV\"/><ICON id=\"7\" type=\"Video\"/><ICON id=\"3\" Ext=\"mp3\"/>"
      "<ICON id=\"bad\" Ext=\"OGG\"/><ICON id=\"9\"/></ICONS></ICONLIB>");
  // AVI and MKV are listed under the id "x", which is no number, so they take 7 from the Video
  // entry. OGG has the id "bad" and there is no audio entry, which leaves 0. MPG is not listed and
  // is expected to give 0 although Video has 7.
  struct Row {
    const char *ext, *type;
    int index;
  } rows[] = {{"AVI", "V", 7}, {"mkv", "V", 7}, {"MP3", "A", 3}, {"OGG", "A", 0}, {"WAV", "A", 0}, {"MPG", "V", 0}};
  for (const Row &r : rows)
    EXPECT_EQ(IconPack::iconIndex(QString::fromLatin1(r.ext), QString::fromLatin1(r.type), info), r.index) << r.ext;
  // The order is name, address, comments, and just the address gets a label in front.
  EXPECT_EQ(info.author, (QStringList{QStringLiteral("Ann"), QStringLiteral("Email: a@b.c"), QStringLiteral("Grüße")}));
  EXPECT_TRUE(IconPack::parse("<ICONLIB><ICONS><ICON").indexes.isEmpty()) << "broken text gives nothing";
}

// The page in the dialog over the defaults' file-type table, in the test's own XDG folders.
class FileTypesPageTest : public ::testing::Test {
 protected:
  // The dialogs are replaced before a form exists, so that a message is recorded instead of
  // opening a box that would block the test.
  void SetUp() override {
    ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
    P::setDialogs(&dialogs);
  }
  // `dialogs` is a member of the fixture, so the pointer to it must be taken back before the
  // fixture is destroyed.
  void TearDown() override { P::setDialogs(nullptr); }
  QListWidget *list(OptionsForm &form) { return form.Page(9)->findChild<QListWidget *>(QStringLiteral("clbFileTypes")); }
  // The " - " is part of the comparison, so one extension cannot match a longer one that begins
  // with it. The callers use the result without a null check; pass an extension that is in the
  // table.
  QListWidgetItem *item(QListWidget *l, const QString &ext) {
    for (int i = 0; i < l->count(); ++i)
      if (l->item(i)->text().startsWith(ext + QStringLiteral(" - "))) return l->item(i);
    return nullptr;
  }
  // A header has no check state and reads as unchecked, so it does not add to the count.
  int checkedCount(QListWidget *l) {
    int n = 0;
    for (int i = 0; i < l->count(); ++i) n += l->item(i)->checkState() == Qt::Checked;
    return n;
  }
  CXMLPrefs prefs;
  // Answers a message with the default button it was given and keeps its text; the choosers return
  // empty results.
  class Quiet : public P::Dialogs {
   public:
    P::DialogButton message(QWidget *, const QString &text, const QString &, P::DialogIcon, QList<P::DialogButton>,
                            P::DialogButton def) override {
      messages << text;
      return def;
    }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
    QStringList messages;
  } dialogs;
};

TEST_F(FileTypesPageTest, ListButtonsAndHeaderClicks) {
  OptionsForm form(&prefs);
  form.ShowPage(9);
  QListWidget *l = list(form);
  ASSERT_NE(l, nullptr);
  // 81 rows are 3 headers and 78 types, which is why the button for all types ends at 78 below.
  ASSERT_EQ(l->count(), 81);
  int headers = 0;
  // A header is told from a type by its missing ItemIsEnabled flag.
  for (int i = 0; i < l->count(); ++i) headers += !(l->item(i)->flags() & Qt::ItemIsEnabled);
  EXPECT_EQ(headers, 3);
  EXPECT_FALSE(l->item(0)->flags() & Qt::ItemIsEnabled) << "the playlists' header first";
  EXPECT_TRUE(l->item(1)->text().startsWith(QStringLiteral("ASX - "))) << "sorted within the group";
  EXPECT_EQ(checkedCount(l), 0);

  auto *page = form.Page(9);
  page->findChild<QPushButton *>(QStringLiteral("bFilesVideo"))->click();
  EXPECT_EQ(checkedCount(l), 35) << "34 video types and IFO";
  EXPECT_EQ(item(l, QStringLiteral("IFO"))->checkState(), Qt::Checked);
  EXPECT_FALSE(page->findChild<QCheckBox *>(QStringLiteral("chAutorunIntegr"))->isChecked());
  page->findChild<QPushButton *>(QStringLiteral("bFilesAudio"))->click();
  EXPECT_EQ(checkedCount(l), 35) << "the audio types only";
  // The count is 35 for both buttons, so this check is what shows that the video choice was
  // replaced and not simply left standing.
  EXPECT_EQ(item(l, QStringLiteral("MKV"))->checkState(), Qt::Unchecked);

  // A press on the left edge of the video header toggles its group after its first type.
  form.resize(800, 600);
  // The list needs a size and a layout before visualItemRect can give a usable position.
  form.show();
  // The search starts at 1 because row 0 is the playlists' header; the next disabled row is the
  // one looked for.
  int videoHeader = -1;
  for (int i = 1; i < l->count() && videoHeader < 0; ++i)
    if (!(l->item(i)->flags() & Qt::ItemIsEnabled)) videoHeader = i;
  // Scroll first, then take the rectangle: it is in viewport coordinates and would be out of date
  // after scrolling.
  l->scrollToItem(l->item(videoHeader));
  const QRect r = l->visualItemRect(l->item(videoHeader));
  // An item view takes its mouse events on the viewport, so the press goes there and not to the
  // list itself.
  pressAt(l->viewport(), QPoint(5, r.center().y()));
  // The 35 audio types stay checked and the header adds its 34, giving 69; IFO is not in that
  // group.
  EXPECT_EQ(checkedCount(l), 35 + 34);
  pressAt(l->viewport(), QPoint(5, r.center().y()));
  EXPECT_EQ(checkedCount(l), 35);
  pressAt(l->viewport(), QPoint(60, r.center().y()));
  EXPECT_EQ(checkedCount(l), 35) << "away from the edge a header click does nothing";
  page->findChild<QPushButton *>(QStringLiteral("bFilesAll"))->click();
  EXPECT_EQ(checkedCount(l), 78);
}

TEST_F(FileTypesPageTest, OkStoresTheChecksAndAnotherPackKeepsUncheckedTypesUnchecked) {
  // Two packs beside the test program, one of them chosen.
  const QString programDir = qxtest::freshDir(QStringLiteral("program"));
  // Set before a form is created, so that the page finds the two packs made below.
  qputenv("QX_PROGRAM_DIR", programDir.toUtf8());
  const QString icons = programDir + QStringLiteral("/Icons");
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::green);
  QDir().mkpath(icons + QStringLiteral("/Alpha"));
  QDir().mkpath(icons + QStringLiteral("/Beta"));
  img.save(icons + QStringLiteral("/Alpha/0.png"));
  img.save(icons + QStringLiteral("/Beta/0.png"));
  // Beta is the second pack, so a page that ignored the setting and took the first row would be
  // caught.
  S::FileTypes_IconsName.set(&prefs, QStringLiteral("Beta"));
  // The page works with the folders from the environment and not with roots handed in, so a list
  // left there by another test is removed first.
  const QString listPath = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list");
  QFile::remove(listPath);
  {
    // Each form lives in its own block. The next one starts with new widgets and has to read the
    // state back from the desktop and the settings.
    OptionsForm form(&prefs);
    form.ShowPage(9);
    EXPECT_EQ(form.Page(9)->findChild<QListWidget *>(QStringLiteral("lbIcons"))->currentItem()->text(), QStringLiteral("Beta"));
    item(list(form), QStringLiteral("MKV"))->setCheckState(Qt::Checked);
    item(list(form), QStringLiteral("MP3"))->setCheckState(Qt::Checked);
    EXPECT_TRUE(form.ApplyAll());
  }
  P::MimeAppsList apps;
  ASSERT_TRUE(apps.parse(qxtest::readFile(listPath)));
  EXPECT_EQ(apps.defaultApp(kMatroska), FileAssociations::desktopId());
  {
    OptionsForm form(&prefs);
    form.ShowPage(9);
    QListWidget *l = list(form);
    EXPECT_EQ(item(l, QStringLiteral("MKV"))->checkState(), Qt::Checked) << "the page shows what the desktop holds";
    item(l, QStringLiteral("MKV"))->setCheckState(Qt::Unchecked);
    // Row 0 is Alpha. MKV is still the player's on disk at this moment, so a page that read the
    // desktop again on a change of pack would check it once more and lose the user's choice.
    form.Page(9)->findChild<QListWidget *>(QStringLiteral("lbIcons"))->setCurrentRow(0);
    EXPECT_EQ(item(l, QStringLiteral("MKV"))->checkState(), Qt::Unchecked) << "another pack keeps the uncheck";
    EXPECT_TRUE(form.ApplyAll());
  }
  ASSERT_TRUE(apps.parse(qxtest::readFile(listPath)));
  // The list was removed at the start, so there is no previous default to return to. MP3 was not
  // touched and must remain the player's.
  EXPECT_TRUE(apps.defaultApp(kMatroska).isEmpty());
  EXPECT_EQ(apps.defaultApp(QStringLiteral("audio/mpeg")), FileAssociations::desktopId());
  // The pack is stored twice, by name and by its row in the list.
  EXPECT_EQ(S::FileTypes_IconsName.get(&prefs), QStringLiteral("Alpha"));
  EXPECT_EQ(S::FileTypes_Icons.get(&prefs), 0);

  // A malformed list: one message, the page's settings stored all the same, the file untouched.
  qxtest::writeFile(listPath, "oops\n");
  {
    OptionsForm form(&prefs);
    form.ShowPage(9);
    item(list(form), QStringLiteral("MKV"))->setCheckState(Qt::Checked);
    EXPECT_FALSE(form.ApplyAll());
  }
  // The record covers the whole test, so this also shows that the two successful OKs gave no
  // message.
  EXPECT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(qxtest::readFile(listPath), QByteArray("oops\n"));
  // The variable belongs to the process, and later tests must not look into this folder.
  qunsetenv("QX_PROGRAM_DIR");
}

}  // namespace
