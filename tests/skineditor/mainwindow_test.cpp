// The editor's main window, in process: start, command line, drops, failed loads, saving,
// the close question, recent files and the test run in the player.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTreeWidget>
#include <QHelpEvent>
#include <QToolTip>
#include <deque>
#include <memory>

#include "SkinFixture.h"
#include "TestEnv.h"
#include "platform/Dialogs.h"
#include "skineditor/FormMain.h"
#include "skineditor/SkinPackageReader.h"
#include "skineditor/SkinPackageWriter.h"
#include "skin/ZipWriter.h"

using namespace qx::skineditor;
using namespace skinfixture;
using qx::platform::DialogButton;
using qx::platform::DialogIcon;

namespace {

// Records every message and answers questions from a queue (else with the default button).
class FakeDialogs : public qx::platform::Dialogs {
 public:
  // One recorded box. question is true when the caller offered more than one button, so a plain
  // notice with a single OK never counts as a question.
  struct Shown {
    QString text, caption;
    bool question;
  };
  std::vector<Shown> shown;
  // Answers are taken from the front, one for each question. One that no question consumed stays
  // queued for the next question of the same test, so tests assign a new list instead of appending
  // to it.
  std::deque<DialogButton> answers;
  // Returned as it stands by saveFile(). While it is empty the save dialog acts as if the user had
  // cancelled it.
  QString saveName;
  int saveAsked = 0;

  // The number of buttons decides what a box is. With one button it is recorded and the default
  // comes back at once; with several, the queue is asked first and the default is used when the
  // queue is empty.
  DialogButton message(QWidget *, const QString &text, const QString &caption, DialogIcon,
                       QList<DialogButton> buttons, DialogButton def) override {
    const bool question = buttons.size() > 1;
    shown.push_back({text, caption, question});
    // A notice must not take an answer from the queue, or a warning shown before the question
    // would use up the reply meant for it.
    if (question && !answers.empty()) {
      const DialogButton b = answers.front();
      answers.pop_front();
      return b;
    }
    return def;
  }
  // The open dialogs always act as cancelled; tests open skins by calling LoadFile(), LoadDir() or
  // openDropped() directly.
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override {
    ++saveAsked;
    return saveName;
  }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
  QStringList texts() const {
    QStringList r;
    for (const auto &s : shown) r << s.text;
    return r;
  }
};

class MainWindowTest : public ::testing::Test {
 protected:
  // The fake goes in before the window is built, so a message raised in the constructor would be
  // recorded too instead of opening a real box.
  void SetUp() override {
    qx::platform::setDialogs(&dialogs);
    window = std::make_unique<TFormMain>(qxtest::sourceDir() + QStringLiteral("/skineditor/Langs"),
                                         qxtest::freshDir(QStringLiteral("cwd")) + QStringLiteral("/log.txt"));
  }
  // The window is destroyed while the fake is still installed, since closing down may still show a
  // message. Only then is the pointer withdrawn, because the fake dies with the fixture.
  void TearDown() override {
    window.reset();
    qx::platform::setDialogs(nullptr);
  }
  // Events are processed after show(), so that work the window does on being shown, such as
  // opening the skin of its command line, is finished before a test looks at the result.
  void show() {
    window->show();
    QApplication::processEvents();
  }
  // Writes a full skin, with the tables filled to their capacity, and returns its path. The file
  // name is always good.qxs, which the title checks rely on. A folder given by the caller is used
  // as it is, so the skin can be put beside a pretended program.
  QString goodArchive(const QString &dir = QString()) {
    SkinModel m;
    fillFullSkin(m);
    const QString path = (dir.isEmpty() ? qxtest::freshDir(QStringLiteral("good")) : dir) +
                         QStringLiteral("/good.qxs");
    QString error;
    EXPECT_TRUE(SkinPackageWriter(m).SaveSkin(path, false, &error));
    return path;
  }
  // firstFree() gives the lowest free slot, so 0 means that a table's first slot is unused. The
  // skin's information is compared with a default-built record as well.
  bool modelEmpty() {
    for (Kind k : {KindImage, KindArea, KindFont, KindCtlDef, KindGfxBtn, KindPanel, KindText,
                   KindSeeker, KindSlider})
      if (window->model().firstFree(k) != 0) return false;
    return window->model().SkinInfoData == st_SKINinfo{};
  }

  // Declared before the window: members are destroyed in reverse order, so the dialogs outlive the
  // window even if TearDown() did not reset it.
  FakeDialogs dialogs;
  std::unique_ptr<TFormMain> window;
  // Expected messages are mostly looked up here by key instead of being spelled out in the tests.
  const TLng lng = englishLng();
};

// Packs the members exactly as given. It goes past SkinPackageWriter on purpose, because that
// class would refuse or mend much of what the tests need to put in a package.
QString packageOf(const std::vector<std::pair<QString, QByteArray>> &members) {
  TZipWriter z;
  for (const auto &[n, d] : members) z.Add(n, d);
  return qxtest::writeFile(qxtest::freshDir(QStringLiteral("bad")) + QStringLiteral("/bad.qxs"), z.Finish());
}

const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

}  // namespace

TEST_F(MainWindowTest, StartsWithItsLanguageAndANewSkin) {
  show();
  // A new skin has no file name yet, and the title shows NewSkin.qxs in its place.
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Velvane Skin Editor [NewSkin.qxs]"));
  auto *file = window->findChild<QMenu *>(QStringLiteral("mmFile"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->title(), QStringLiteral("&File"));
  auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("TreeViewList"));
  ASSERT_TRUE(tree);
  ASSERT_EQ(tree->topLevelItemCount(), 4);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Pictures"));
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_FALSE(window->model().SkinModified);
}

TEST_F(MainWindowTest, CommandLineOpensAQxsAndIgnoresOtherFiles) {
  const QString good = goodArchive();
  // The command line is handed over before the window is shown, and the skin is opened in the
  // course of show(). Of several names only the first is opened.
  window->setCommandLine({good, QStringLiteral("ignored.qxs")});
  show();
  EXPECT_EQ(window->SkinFileName, good);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Velvane Skin Editor [good.qxs]"));
  SkinModel expected;
  fillFullSkin(expected);
  // Comparing with a freshly filled model shows that the whole skin arrived, not just its name.
  EXPECT_TRUE(window->model() == expected);
  EXPECT_EQ(window->settings().LastFiles[0], good);

  // The ending is not .qxs, so the argument is passed over without a message, although the file
  // does not exist either. The skin that is open stays.
  window->handleCommandLine({QStringLiteral("/nowhere/skin.qxz")});
  EXPECT_EQ(window->SkinFileName, good);
  EXPECT_TRUE(dialogs.shown.empty());

  // A bare name is looked for beside the program.
  const QString programDir = qxtest::freshDir(QStringLiteral("prog"));
  goodArchive(programDir);
  // The variable takes the place of the program's folder. It belongs to the whole process, so it
  // is removed right after the call and later tests do not see it.
  qputenv("QX_PROGRAM_DIR", programDir.toUtf8());
  window->handleCommandLine({QStringLiteral("good.qxs")});
  qunsetenv("QX_PROGRAM_DIR");
  EXPECT_EQ(window->SkinFileName, programDir + QStringLiteral("/good.qxs"));
}

TEST_F(MainWindowTest, DroppedFilesOpenOnlyTheFirstQxs) {
  show();
  // The first file decides: a zip in front refuses the whole drop with one message, even though a
  // good skin follows it.
  window->openDropped({QStringLiteral("/tmp/skin.zip"), goodArchive()});
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, lng.get("Error.UnsupportedFile"));
  EXPECT_TRUE(window->SkinFileName.isEmpty());
  const QString first = goodArchive(), second = goodArchive();
  window->openDropped({first, second});
  EXPECT_EQ(window->SkinFileName, first);
}

TEST_F(MainWindowTest, BadPackagesSayWhatAndWhereAndKeepTheOpenSkin) {
  // The language text holds a backslash and an n as two characters, which the editor shows as a
  // line break. The expected text needs the same replacement before the two can be compared.
  const QString unable = lng.get("Error.UnableToLoadSkin").replace(QLatin1String("\\n"), QLatin1String("\n"));
  const QString bad = lng.get("Error.BadQXS") + QLatin1Char('\n');
  const QByteArray author = " <AUTHOR name=\"a\" hp=\"\" comments=\"\"/>\n";
  auto skin = [&](const QByteArray &body) {
    return kHead + "<SKIN id=\"t\" preview=\"\" ver=\"1\">\n" + body + "</SKIN>\n";
  };
  QByteArray badCrc = qxtest::readFile(goodArchive());
  // A zip member's CRC is stored twice: at offset 14 of its local header and at offset 16 of its
  // central directory entry. The same bit is flipped in both, so the copies still agree and only
  // the check against the data can fail. Both places belong to the first member, which is
  // interface.xml.
  badCrc[14] = char(badCrc[14] ^ 0x01);
  badCrc[badCrc.indexOf("PK\x01\x02") + 16] ^= 0x01;
  QImage pic(4, 4, QImage::Format_RGB32);
  pic.fill(Qt::red);
  QByteArray bmp;
  {
    // The inner block closes the buffer before its bytes are used.
    QBuffer b(&bmp);
    b.open(QIODevice::WriteOnly);
    pic.save(&b, "BMP");
  }
  // This needs a good p.bmp in the package. Were the picture missing, its IMAGE would be reported
  // first and the broken pos of the AREA never reached.
  const QByteArray image = " <IMAGE id=\"I\" file=\"p.bmp\">\n  <AREA id=\"A\" pos=\"ten,0\" size=\"1,1\"/>\n </IMAGE>\n";
  const QString noXmlFolder = qxtest::freshDir(QStringLiteral("noxml"));
  qxtest::writeFile(noXmlFolder + QStringLiteral("/p.bmp"), bmp);
  // Each case is one package that must be refused and the messages it must give. Without a detail
  // the texts must match exactly; with one, the first message must begin with the expected text
  // and contain the detail. The cut archive keeps 60 bytes: 30 of local header, 13 of the name
  // interface.xml and at most 17 of data, so the damage lies within that member.
  const struct {
    const char *what;
    QString path;
    QStringList expected;  // the first is a prefix when `detail` is given
    const char *detail;    // what the first message names after the fixed text
  } cases[] = {
      {"no interface.xml", packageOf({{QStringLiteral("pic.bmp"), "BM"}}),
       {lng.get("Error.NoInterfaceXML") + QStringLiteral("\n\n") + unable}, nullptr},
      {"root not SKIN", packageOf({{QStringLiteral("interface.xml"), kHead + "<SKINS id=\"t\"/>"}}),
       {unable}, nullptr},
      {"missing attribute",
       packageOf({{QStringLiteral("interface.xml"),
                   skin(author + " <IMAGE id=\"I\" file=\"\">\n  <AREA id=\"A\" pos=\"1,1\"/>\n </IMAGE>\n")}}),
       {bad}, "<AREA id=\"A\">: the attribute \"size\" is missing (interface.xml, line 5)"},
      {"bad pair",
       packageOf({{QStringLiteral("interface.xml"), skin(author + " <WNDDEF id=\"Main\" size=\"10\"/>\n")}}),
       {bad}, "<WNDDEF id=\"Main\">: size=\"10\" is not a pair of whole numbers (interface.xml, line 4)"},
      {"a word for a number",
       packageOf({{QStringLiteral("interface.xml"), skin(author + image)}, {QStringLiteral("p.bmp"), bmp}}),
       {bad}, "<AREA id=\"A\">: pos=\"ten,0\" is not a pair of whole numbers (interface.xml, line 5)"},
      {"missing picture",
       packageOf({{QStringLiteral("interface.xml"), skin(author + " <IMAGE id=\"I\" file=\"gone.bmp\"/>\n")}}),
       {bad}, "<IMAGE id=\"I\">: the file \"gone.bmp\" is missing (interface.xml, line 4)"},
      {"corrupt picture",
       packageOf({{QStringLiteral("interface.xml"), skin(author + " <IMAGE id=\"I\" file=\"p.bmp\"/>\n")},
                  {QStringLiteral("p.bmp"), "BM not really a bitmap"}}),
       {bad}, "<IMAGE id=\"I\">: the file \"p.bmp\" is not a readable bitmap (interface.xml, line 4)"},
      {"bad CRC", qxtest::writeFile(qxtest::freshDir(QStringLiteral("crc")) + QStringLiteral("/c.qxs"), badCrc),
       {bad}, "damaged member: interface.xml"},
      {"truncated archive",
       qxtest::writeFile(qxtest::freshDir(QStringLiteral("cut")) + QStringLiteral("/c.qxs"),
                         qxtest::readFile(goodArchive()).left(60)),
       {bad}, "damaged member: interface.xml"},
      {"cp1251 without a declaration",
       packageOf({{QStringLiteral("interface.xml"),
                   "<SKIN id=\"\xcf\xf0\xe8\xe2\xe5\xf2\" preview=\"\" ver=\"1\">" + author + "</SKIN>"}}),
       {SkinPackageReader::encodingErrorMessage(lng) + QStringLiteral("\n\n") + unable}, nullptr},
      // The parser's reason and the line where it stopped, then the refusal, in one box.
      {"not well-formed",
       packageOf({{QStringLiteral("interface.xml"), skin(author + " <IMAGE id=\"I\" file=\"\">\n")}}),
       {QStringLiteral("Loading failed!\n\nReason: Start-end tags mismatch\nLine 5: </SKIN>\n\n") + unable}, ""},
      {"cut short",
       packageOf({{QStringLiteral("interface.xml"), kHead + "<SKIN id=\"t\" preview=\"\" ver=\"1\">\n" + author}}),
       {QStringLiteral("Loading failed!\n\nReason: ")}, "\nLine 4: (the end of the file)\n\nUnable to load the skin."},
      // Over the player's limits: said as too large, not as damage.
      {"description of 80 MB",
       packageOf({{QStringLiteral("interface.xml"), kHead + QByteArray(80 << 20, ' ')}}),
       {lng.get("Error.TooLargeQXS") + QLatin1Char('\n')}, "member too large: interface.xml (80.0 MB; a skin's file may be at most 64 MB)"},
  };
  show();
  const QString good = goodArchive();
  window->LoadFile(true, good);
  ASSERT_EQ(window->SkinFileName, good);
  // A copy by value, taken before any failed load, against which the open skin is compared after
  // each case.
  const SkinModel opened = window->model();
  const QString title = window->windowTitle();
  for (const auto &c : cases) {
    // Cleared so that no question about saving joins the messages that are counted below.
    window->model().SkinModified = false;
    dialogs.shown.clear();
    window->LoadFile(true, c.path);
    const QStringList got = dialogs.texts();
    // The loop below uses the index of a received message in the expected list too, so a different
    // count must end the test here.
    ASSERT_EQ(got.size(), c.expected.size()) << c.what << ": " << got.join(QLatin1Char('|')).toStdString();
    for (int i = 0; i < got.size(); ++i) {
      if (c.detail && i == 0) {
        EXPECT_TRUE(got[i].startsWith(c.expected[i])) << c.what << ": " << got[i].toStdString();
        EXPECT_TRUE(got[i].contains(QString::fromUtf8(c.detail))) << c.what << ": " << got[i].toStdString();
      } else {
        EXPECT_EQ(got[i], c.expected[i]) << c.what;
      }
    }
    // The skin that was open stays open, under its name.
    EXPECT_TRUE(window->model() == opened) << c.what;
    EXPECT_EQ(window->SkinFileName, good) << c.what;
    EXPECT_EQ(window->windowTitle(), title) << c.what;
  }
  // A folder without interface.xml holds no skin, and the message says how to make one.
  dialogs.shown.clear();
  // The folder does hold a picture, so what is reported is the missing description and not an
  // empty folder.
  window->LoadDir(true, noXmlFolder);
  ASSERT_EQ(dialogs.texts().size(), 1);
  EXPECT_EQ(dialogs.texts()[0], lng.get("Error.NoSkinInFolder").replace(QLatin1String("\\n"), QLatin1String("\n")).arg(noXmlFolder));
  EXPECT_EQ(window->SkinFileName, good);
  // The failed folder must not change how the open skin is saved: it came from an archive and
  // remains one.
  EXPECT_FALSE(window->SkinIsFolder);
  // Unsaved edits survive a failed open too.
  window->model().SkinInfoData.Ver = QStringLiteral("edited");
  window->model().SkinModified = true;
  // No gives up the edits only for a skin that really opens. The load below fails, so the edited
  // model and its modified mark must both still be there.
  dialogs.answers = {DialogButton::No};
  // Index 3 is the case "bad pair"; a case inserted before it moves the index.
  window->LoadFile(true, cases[3].path);
  EXPECT_EQ(window->model().SkinInfoData.Ver, QStringLiteral("edited"));
  EXPECT_TRUE(window->model().SkinModified);

  // A comment before AUTHOR is read past, as the player reads it.
  dialogs.answers = {DialogButton::No};
  // The model is still marked as modified, so this load asks again and is answered No. This time
  // it succeeds: the edits are replaced and the mark is cleared.
  window->LoadFile(true, packageOf({{QStringLiteral("interface.xml"), skin(" <!-- by hand -->\n" + author)}}));
  EXPECT_EQ(window->model().SkinInfoData.Author, QStringLiteral("a"));
  EXPECT_FALSE(window->model().SkinModified);
}

TEST_F(MainWindowTest, CloseAsksOnlyWhenModified) {
  show();
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(dialogs.shown.empty());

  // The same window object is used again after closing; close() only hid it.
  window->show();
  window->model().SkinModified = true;
  dialogs.answers = {DialogButton::Cancel};
  // Cancel must refuse the close itself, which QWidget::close() reports by returning false.
  EXPECT_FALSE(window->close());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_TRUE(dialogs.shown[0].question);
  EXPECT_EQ(dialogs.shown[0].caption, lng.get("Common.Warning"));
  EXPECT_EQ(dialogs.shown[0].text,
            lng.get("Main.Modified0") + QStringLiteral("\n\n") + lng.get("Main.Modified1"));

  // Yes without a chosen name keeps the window open; with one it saves and closes.
  dialogs.answers = {DialogButton::Yes};
  // saveName is still empty, so the save dialog counts as cancelled. Nothing was saved, and
  // closing now would lose the edits.
  EXPECT_FALSE(window->close());
  dialogs.answers = {DialogButton::Yes};
  // The name is given without an ending; the check below expects the save to add .qxs.
  dialogs.saveName = qxtest::freshDir(QStringLiteral("closesave")) + QStringLiteral("/saved");
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(QFile::exists(dialogs.saveName + QStringLiteral(".qxs")));

  window->show();
  window->model().SkinModified = true;
  // No closes without saving, and the edits are given up.
  dialogs.answers = {DialogButton::No};
  EXPECT_TRUE(window->close());
}

TEST_F(MainWindowTest, FailedSaveKeepsTheOldPackageAndTheModifiedMark) {
  show();
  const QString good = goodArchive();
  window->LoadFile(true, good);
  const QByteArray before = qxtest::readFile(good);
  // Two pictures with one id are something the writer refuses, which makes the save fail without
  // touching the disk's permissions.
  window->model().Images[5].ID = window->model().Images[6].ID;
  window->model().SkinModified = true;
  EXPECT_FALSE(window->mmSaveClick());
  // The refusal must come before the archive is replaced: its bytes are the same as before the
  // click.
  EXPECT_EQ(qxtest::readFile(good), before);
  EXPECT_TRUE(window->model().SkinModified);
  ASSERT_FALSE(dialogs.shown.empty());
  // Only the last message is looked at, and only its beginning, because the reason follows the
  // fixed text.
  EXPECT_TRUE(dialogs.shown.back().text.startsWith(lng.get("Error.UnableToSaveSkin")));

  // A distinct id makes the skin valid again. The file name is known from loading, so this save
  // goes to the same archive.
  window->model().Images[5].ID = QStringLiteral("Fixed");
  EXPECT_TRUE(window->mmSaveClick());
  EXPECT_FALSE(window->model().SkinModified);
  EXPECT_NE(qxtest::readFile(good), before);
}

TEST_F(MainWindowTest, NewAnsweredNoLeavesTheArchiveAndForgetsItsName) {
  show();
  const QString good = goodArchive();
  window->LoadFile(true, good);
  const QByteArray before = qxtest::readFile(good);
  window->model().SkinModified = true;
  // This answers the question that mmNewClick() asks about the modified skin. No must neither save
  // the old skin nor stop the new one.
  dialogs.answers = {DialogButton::No};
  window->mmNewClick();
  EXPECT_TRUE(modelEmpty());
  EXPECT_TRUE(window->SkinFileName.isEmpty());
  EXPECT_EQ(qxtest::readFile(good), before);
  window->model().SkinModified = true;
  // With the file name forgotten, saving has to ask for one. The count of 1 also shows that the No
  // above did not lead to the save dialog. As saveName is empty, nothing is written.
  window->mmSaveClick();
  EXPECT_EQ(dialogs.saveAsked, 1);
}

// A node cut at the panel's edge shows its whole text as a tool tip; one that fits shows none.
TEST_F(MainWindowTest, CutTreeNodesShowTheirWholeTextAsToolTip) {
  show();
  window->LoadFile(true, goodArchive());
  auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("TreeViewList"));
  ASSERT_TRUE(tree);
  // The nodes must be unfolded and laid out before visualItemRect() gives usable rectangles, hence
  // the events processed below.
  tree->expandAll();
  QApplication::processEvents();
  QTreeWidgetItem *picture = tree->topLevelItem(0)->child(0);
  ASSERT_TRUE(picture);
  // A long file name, as a picture node shows it.
  picture->setText(0, QStringLiteral("ID: Border, file: border_of_the_main_window_with_shadow.bmp"));
  // The top-level node has a short title and serves as the one that fits.
  const QRect cut = tree->visualItemRect(picture), fits = tree->visualItemRect(tree->topLevelItem(0));
  // Guards the premise: if the text ended within the viewport, for instance with a narrower font
  // or a wider panel, the test would prove nothing.
  ASSERT_GT(cut.left() + tree->fontMetrics().horizontalAdvance(picture->text(0)), tree->viewport()->width());
  // Sends the event that Qt would send after the pointer has rested on the middle of the node. It
  // returns the visible tip's text, or an empty string when none is shown.
  const auto tipAt = [&](const QRect &r) {
    QHelpEvent e(QEvent::ToolTip, r.center(), tree->viewport()->mapToGlobal(r.center()));
    QApplication::sendEvent(tree->viewport(), &e);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  // The node without a tip is tested first. An application has just one tool tip, and one left
  // over from the cut node could still be visible here.
  EXPECT_EQ(tipAt(fits), QString());
  EXPECT_EQ(tipAt(cut), picture->text(0));
}

TEST_F(MainWindowTest, RecentFilesMoveUpAndFollowTheirCount) {
  // The list is changed directly in the settings, so the window need not be shown.
  auto &s = window->settings();
  s.NumLastFiles = 5;
  const QStringList start = {"A", "B", "C", "D", "E"};
  // Sets the ten stored names to a known start: A to E, then empty. The second case must not build
  // on the order left by the first.
  auto set = [&] {
    for (int i = 0; i < 10; ++i) s.LastFiles[i] = i < 5 ? start[i] : QString();
  };
  auto first5 = [&] {
    QStringList r;
    for (int i = 0; i < 5; ++i) r << s.LastFiles[i];
    return r.join(QLatin1Char(','));
  };
  set();
  window->AddRecentFile(QStringLiteral("C"));
  // A name already in the list moves to the front. A and B, which stood before it, go down by one;
  // D and E, which stood after it, keep their places.
  EXPECT_EQ(first5(), QStringLiteral("C,A,B,D,E"));
  set();
  window->AddRecentFile(QStringLiteral("F"));
  // A new name pushes the whole list down, and with room for five the last one, E, falls off.
  EXPECT_EQ(first5(), QStringLiteral("F,A,B,C,D"));
  // Lowering the count takes effect when the menu is updated: of F,A,B,C,D the first three stay,
  // and C and D are removed from the settings, not merely hidden.
  s.NumLastFiles = 3;
  window->UpdateRecentMenu();
  EXPECT_TRUE(s.LastFiles[3].isEmpty());
  EXPECT_TRUE(s.LastFiles[4].isEmpty());
  EXPECT_TRUE(window->recentAction(2)->isVisible());
  EXPECT_FALSE(window->recentAction(3)->isVisible());
  // The name with its folder.
  EXPECT_EQ(window->recentAction(0)->text(), QStringLiteral("F  (%1)").arg(QDir::currentPath()));
}

TEST_F(MainWindowTest, TestRunStartsThePlayerWithTheSkinsFullPath) {
  show();
  const QString dir = qxtest::freshDir(QStringLiteral("player"));
  const QString args = dir + QStringLiteral("/args.txt");
  // A shell script plays the player. It writes each argument it gets on a line of its own into
  // args.txt, so a path split at a space would show up as two lines.
  const QString player = qxtest::writeFile(
      dir + QStringLiteral("/QX"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args.toUtf8() + "'\n");
  // A file is not executable just by being written; without this bit the script could not be
  // started.
  QFile::setPermissions(player, QFile::permissions(player) | QFileDevice::ExeOwner);
  // The Skins folder beside the player is where the editor puts the test copy.
  QDir().mkpath(dir + QStringLiteral("/Skins"));
  window->settings().QXpath = player;

  // An archive skin is tested through a copy in the player's Skins folder.
  const QString good = goodArchive();
  window->LoadFile(true, good);
  window->mmTestSkinClick();
  const QString copy = dir + QStringLiteral("/Skins/Testskin.qxs");
  // The whole output is compared, so the player must have been given exactly one argument. It is
  // read straight after the click, with no waiting here.
  EXPECT_EQ(qxtest::readFile(args), (QStringLiteral("/SKIN=") + copy + QLatin1Char('\n')).toUtf8());
  SkinModel fromCopy;
  EXPECT_TRUE(SkinPackageReader(fromCopy, lng).loadArchive(copy).ok);
  EXPECT_TRUE(fromCopy == window->model());

  // Unsaved edits of a named archive go into the test copy only: the user's archive is not
  // written unasked, and the skin stays modified so the edits are offered for saving.
  const QByteArray own = qxtest::readFile(good);
  window->model().SkinInfoData.Ver = QStringLiteral("2.0");
  window->model().SkinModified = true;
  dialogs.shown.clear();
  window->mmTestSkinClick();
  EXPECT_TRUE(window->model().SkinModified);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(qxtest::readFile(good), own);
  SkinModel reread;
  // The copy is read into a model of its own, which shows that the edit reached the file and not
  // only the open window.
  ASSERT_TRUE(SkinPackageReader(reread, lng).loadArchive(copy).ok);
  EXPECT_EQ(reread.SkinInfoData.Ver, QStringLiteral("2.0"));

  // An unnamed skin is tested without a question and stays marked as modified; being empty,
  // it has none of the containers the player needs, which a warning says.
  dialogs.answers = {DialogButton::No};
  // The skin still carries the mark of the edits above, so New asks and takes the queued No.
  window->mmNewClick();
  window->model().SkinModified = true;
  // The output of the earlier run is removed, so that finding the file again proves a new start of
  // the player.
  QFile::remove(args);
  dialogs.shown.clear();
  window->mmTestSkinClick();
  EXPECT_TRUE(QFile::exists(args));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_FALSE(dialogs.shown[0].question);
  EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("The skin has no container WndBorder, Caption, CtlPanel, PListPanel.\n")))
      << dialogs.shown[0].text.toStdString();
  EXPECT_TRUE(window->model().SkinModified);

  // A folder skin is saved into its folder and passed as it is.
  const QString folder = qxtest::freshDir(QStringLiteral("folderskin"));
  // The mark is cleared so that opening the folder below does not ask about saving.
  window->model().SkinModified = false;
  SkinModel m;
  fillFullSkin(m);
  QString error;
  ASSERT_TRUE(SkinPackageWriter(m).SaveSkin(folder, true, &error));
  window->LoadDir(true, folder);
  ASSERT_TRUE(window->SkinIsFolder);
  window->mmTestSkinClick();
  // A folder skin needs no copy in Skins: the argument is the folder itself.
  EXPECT_EQ(qxtest::readFile(args), (QStringLiteral("/SKIN=") + folder + QLatin1Char('\n')).toUtf8());

  // A player that cannot be started.
  dialogs.shown.clear();
  window->settings().QXpath = dir + QStringLiteral("/missing/QX");
  // The Skins folder exists here, so the copy can be made and starting the player is the step that
  // fails.
  QDir().mkpath(dir + QStringLiteral("/missing/Skins"));
  window->LoadFile(true, good);
  window->mmTestSkinClick();
  ASSERT_FALSE(dialogs.shown.empty());
  EXPECT_EQ(dialogs.shown.back().text, QStringLiteral("Unable send skin file to QX"));
}

TEST_F(MainWindowTest, PlayerDefaultsToQxInTheFolderAboveTheEditor) {
  // An empty path means that no player has been chosen, and the default is worked out instead.
  window->settings().QXpath.clear();
  qputenv("QX_PROGRAM_DIR", "/opt/qx/SkinEditor");
  // The editor's folder is /opt/qx/SkinEditor, its parent is /opt/qx, and QX is looked for there.
  // Only the path is worked out, so none of these folders has to exist.
  EXPECT_EQ(window->playerPath(), QStringLiteral("/opt/qx/QX"));
  qunsetenv("QX_PROGRAM_DIR");
}

TEST(MainWindowStart, TraceLogCoversStartAndCloseWithNestedSettingsLines) {
  qx::platform::setDialogs(nullptr);
  // The log is created empty beforehand, so whatever it holds afterwards comes from this one
  // window.
  const QString log = qxtest::writeFile(qxtest::freshDir(QStringLiteral("trace")) + QStringLiteral("/log.txt"), "");
  {
    TFormMain w(qxtest::sourceDir() + QStringLiteral("/skineditor/Langs"), log);
    // The settings were read by the constructor and the language is looked up when the window is
    // shown, so the unknown name has to be put in between the two.
    w.settings().Language = QStringLiteral("Klingon");
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.settings().Language, QStringLiteral("English"));
    w.close();
  }
  const QStringList lines = QString::fromUtf8(qxtest::readFile(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // The checks below use the first three lines and the last one directly.
  ASSERT_GE(lines.size(), 6);
  // Each line begins with 13 characters of its own and a space. What remains is the text with
  // three spaces for each level, so a call inside the constructor starts with three and a line
  // inside that call with six. A plus opens a level and a minus closes it.
  auto text = [](const QString &l) { return l.mid(14); };
  EXPECT_EQ(text(lines.first()), QStringLiteral("+TFormMain::TFormMain"));
  EXPECT_EQ(text(lines[1]), QStringLiteral("   +TFormMain::LoadSettings()"));
  EXPECT_TRUE(text(lines[2]).startsWith(QStringLiteral("      ")));
  EXPECT_EQ(text(lines.last()), QStringLiteral("-TFormMain::SaveSettings()"));
  // The fallback must be reported once, not again for each text that is looked up.
  EXPECT_TRUE(lines.filter(QStringLiteral("ReloadLang: No \"Klingon\" language file was found! "
                                          "Loading default one: English")).size() == 1);
}

TEST(MainWindowStart, MissingLanguageFileFallsBackToEnglishTexts) {
  // englishFile says whether english.txt is copied into the otherwise empty language folder;
  // stored is the language the settings name.
  struct Case {
    const char *what;
    bool englishFile;
    QString stored;
  };
  const Case cases[] = {
      {"stored Russian, only the English file", true, QStringLiteral("Russian")},
      {"stored English, empty language folder", false, QStringLiteral("English")},
      {"stored Russian, empty language folder", false, QStringLiteral("Russian")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FakeDialogs dialogs;
    qx::platform::setDialogs(&dialogs);
    const QString langs = qxtest::freshDir(QStringLiteral("langs"));
    if (c.englishFile)
      QFile::copy(qxtest::sourceDir() + QStringLiteral("/skineditor/Langs/english.txt"),
                  langs + QStringLiteral("/english.txt"));
    const QString cwd = qxtest::freshDir(QStringLiteral("cwd"));
    const QString log = qxtest::writeFile(cwd + QStringLiteral("/log.txt"), {});
    {
      TFormMain window(langs, log);
      // Set after the constructor has read the settings and before show() looks for the language.
      window.settings().Language = c.stored;
      window.show();
      QApplication::processEvents();
      auto *file = window.findChild<QMenu *>(QStringLiteral("mmFile"));
      ASSERT_TRUE(file);
      EXPECT_EQ(file->title(), QStringLiteral("&File"));
      // Separators have no text by nature. Any other entry left blank would mean that a key found
      // neither a file nor a built-in text.
      for (QAction *a : file->actions()) {
        if (!a->isSeparator()) {
          EXPECT_FALSE(a->text().isEmpty()) << a->objectName().toStdString();
        }
      }
      // The setting itself changes to English, so the language named there is the one in use.
      EXPECT_EQ(window.settings().Language, QStringLiteral("English"));
      EXPECT_TRUE(dialogs.shown.empty());
    }
    // The fake lives only for this round of the loop, so it is withdrawn before it goes, and after
    // the window that might still use it.
    qx::platform::setDialogs(nullptr);
    // Only a stored English with its file present would have nothing to report. Each of the three
    // cases above lacks one of the two and must leave a line in the log.
    if (c.stored != QLatin1String("English") || !c.englishFile) {
      EXPECT_TRUE(qxtest::readFile(log).contains("ReloadLang"));
    }
  }
}
