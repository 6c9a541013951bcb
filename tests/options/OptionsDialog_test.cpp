// The options dialog and its page kit over a settings store made from the defaults: the generic
// rules every page keeps (its keys exist, OK without a change and Cancel write nothing), the
// binder's clamping of bad input, the report of a page that cannot store, and the Interface
// page's skin and language lists.
#include "core/Core.h"
#include "core/DefaultPrefs.h"
#include "core/Setting.h"
#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "core/VersionInfo.h"
#include "core/XMLPrefs.h"
#include "options/InterfacePage.h"
#include "options/OptionsForm.h"
#include "options/SkinListView.h"
#include "options/SystemPage.h"
#include "platform/Dialogs.h"

#include "TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace P = qx::platform;
namespace S = qx::settings;
using namespace qx::options;

namespace {

// Records the text of each message and answers it with a preset button, so code that asks a
// question runs through without a window waiting for a click. The file and folder choosers return
// an empty result, so no test here gets a path from them.
class FakeDialogs : public P::Dialogs {
 public:
  QStringList messages;
  // No is the starting answer, so a question that a test does not expect is declined. A test that
  // wants the other branch sets Yes before the click.
  P::DialogButton answer = P::DialogButton::No;
  P::DialogButton message(QWidget *, const QString &text, const QString &, P::DialogIcon, QList<P::DialogButton>,
                          P::DialogButton) override {
    messages << text;
    return answer;
  }
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

// Gives each test a store of its own, filled from the defaults, and a clean restart flag. The flag
// and the installed dialogs live outside the fixture, so both are put back after each test;
// otherwise one test's restart request would show up in the next.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on a
    // store that did not load.
    ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
    P::setDialogs(&dialogs);
    RestartOnExit = false;
  }
  void TearDown() override {
    // The installed pointer refers to a member of this fixture. It has to be taken out here,
    // before the fixture is destroyed, or later code would call into a dead object.
    P::setDialogs(nullptr);
    RestartOnExit = false;
  }
  // Table entries may have an empty maker. Those are left out, so the loops over pages visit just
  // the indexes for which a page can be made.
  std::vector<int> builtPages() const {
    std::vector<int> pages;
    for (const PageEntry &e : PageTable())
      if (e.make) pages.push_back(e.index);
    return pages;
  }
  CXMLPrefs prefs;
  FakeDialogs dialogs;
};

// Changes every control of a page's table to another value.
void changeEverything(OptionsPage *page) {
  // Works from the binder's own table, so a control added to a page is covered without touching
  // this helper. The assertion inside leaves only this function, not the test that called it.
  const auto &defs = page->Binder().Defs();
  for (const ControlDef &def : defs) {
    QWidget *w = page->Binder().Control(QString::fromLatin1(def.name));
    ASSERT_NE(w, nullptr) << def.name;
    // The four widget classes are unrelated, so at most one of these casts succeeds and the lines
    // act as alternatives. A control of another class is left as it is.
    if (auto *c = qobject_cast<QCheckBox *>(w)) c->setChecked(!c->isChecked());
    // Steps to the next item and wraps: with three items, 2 becomes 0, and no choice (-1) becomes
    // 0. The list must hold at least one item because of the modulo, and with exactly one item a
    // made choice stays the same.
    if (auto *c = qobject_cast<QComboBox *>(w)) c->setCurrentIndex((c->currentIndex() + 1) % c->count());
    // Goes to the minimum, or to the maximum when the value is already the minimum, so the value
    // differs whenever the range holds more than one number.
    if (auto *c = qobject_cast<QSpinBox *>(w)) c->setValue(c->value() == c->minimum() ? c->maximum() : c->minimum());
    if (auto *c = qobject_cast<QLineEdit *>(w)) c->setText(c->text() + QStringLiteral("x"));
  }
}

TEST_F(OptionsTest, EveryPageWritesOnlyKeysOfTheDefaults) {
  ASSERT_FALSE(builtPages().empty());
  for (int i : builtPages()) {
    // A fresh form for each index keeps the pages apart, so a failure names the one page that
    // caused it.
    OptionsForm form(&prefs);
    form.ShowPage(i);
    OptionsPage *page = form.Page(i);
    ASSERT_NE(page, nullptr) << i;
    const QStringList keys = page->WrittenKeys();
    EXPECT_FALSE(keys.isEmpty()) << i;
    for (const QString &key : keys) {
      // A written key has to pass two checks: the schema knows it and does not mark it absent, and
      // the store loaded from the defaults really contains it. The null assertion comes first
      // because the row is read on the next line.
      const S::Row *row = S::FindRow(key);
      ASSERT_NE(row, nullptr) << "page " << i << ": " << key.toStdString();
      EXPECT_FALSE(row->absent) << key.toStdString();
      EXPECT_TRUE(prefs.KeyExists(key)) << "page " << i << ": " << key.toStdString();
    }
  }
}

TEST_F(OptionsTest, OkWithoutChangeAndCancelAfterChangesWriteNothing) {
  // The whole document is compared as bytes, so a change to any key is noticed, not just to the
  // keys a page admits to writing. The snapshot is taken before a form exists, so building the
  // form and showing its pages must leave the store alone too.
  const QByteArray before = prefs.ToXml();
  {
    OptionsForm form(&prefs);
    for (int i : builtPages()) form.ShowPage(i);
    EXPECT_TRUE(form.ApplyAll());
    form.accept();
  }
  EXPECT_EQ(prefs.ToXml(), before) << "OK without a change";
  EXPECT_FALSE(RestartOnExit);
  {
    OptionsForm form(&prefs);
    // Each page is shown before it is changed, so Cancel has to drop edits on all the built pages
    // at once, not only on the visible one.
    for (int i : builtPages()) {
      form.ShowPage(i);
      changeEverything(form.Page(i));
    }
    form.CancelClose();
  }
  EXPECT_EQ(prefs.ToXml(), before) << "Cancel";
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(OptionsTest, OkAfterChangesStoresThemAndCollectsRestartRequests) {
  OptionsForm form(&prefs);
  form.ShowPage(0);
  auto *sticky = qobject_cast<QCheckBox *>(form.Page(0)->Binder().Control(QStringLiteral("cbStickyWindow")));
  // The box is flipped instead of set, so the test holds whatever the default is.
  sticky->setChecked(!sticky->isChecked());
  form.ApplyAll();
  EXPECT_EQ(S::FrontEnd_Sticky.get(prefs), sticky->isChecked());
  EXPECT_FALSE(RestartOnExit) << "the sticky window takes effect at once";
  auto *hints = qobject_cast<QCheckBox *>(form.Page(0)->Binder().Control(QStringLiteral("cbShowHints")));
  hints->setChecked(!hints->isChecked());
  // The same form is applied a second time. The flag was still false after the first OK, so the
  // request seen now can only come from the hints box.
  form.ApplyAll();
  EXPECT_EQ(S::FrontEnd_ShowHints.get(prefs), hints->isChecked());
  EXPECT_TRUE(RestartOnExit);
}

// A page of one number field over a key with a range (0..8).
class NumberPage : public OptionsPage {
 public:
  // Binds one field to the same schema row as the real scroll speed. The definition names no
  // limits of its own, so the 0 and 8 the test meets do not come from this page.
  explicit NumberPage(CXMLPrefs *prefs) : OptionsPage(prefs, QStringLiteral("CPNumber")) {
    auto *l = new QVBoxLayout(this);
    Binder().Add({"seNumber", S::FrontEnd_DeltaScroll.row(), Kind::Number, "CPInterface.DeltaScroll"}, l);
  }
};

// Text that is no number keeps the stored 4, while a number outside the range goes to the nearer
// end: -5 gives 0, and 99999999999999 gives 8 although it does not fit a 32-bit int. Spaces around
// 7 are ignored. The two-line text leaves 4, not 3 and not 34 cut to 8.
TEST_F(OptionsTest, NumbersAreClampedOnStoreWhateverTheFieldHolds) {
  struct Case {
    const char *typed;
    int stored;
  } cases[] = {
      {"", 4},  {"abc", 4}, {"99999999999999", 8}, {"-5", 0}, {" 7 ", 7}, {"3\n4", 4}, {"6", 6},
  };
  for (const Case &c : cases) {
    // Put back to 4 before each case, so a kept value is told apart from one left by the case
    // before.
    S::FrontEnd_DeltaScroll.set(prefs, 4);
    NumberPage page(&prefs);
    page.Setup();
    auto *spin = qobject_cast<QSpinBox *>(page.Binder().Control(QStringLiteral("seNumber")));
    // Typed into the field without leaving it.
    spin->findChild<QLineEdit *>()->setText(QString::fromLatin1(c.typed));
    QString error;
    ASSERT_TRUE(page.ApplyChanges(&error));
    EXPECT_EQ(S::FrontEnd_DeltaScroll.get(prefs), c.stored) << '"' << c.typed << '"';
  }
}

TEST_F(OptionsTest, AStoredIndexOutsideTheListShowsNoChoiceAndIsKept) {
  // Index 9 names no item of this list. OK must leave it alone: writing the box's -1, or falling
  // back to 0, would lose the stored value although the user touched nothing.
  S::FrontEnd_RememberPanelsState.set(prefs, 9);
  OptionsForm form(&prefs);
  form.ShowPage(0);
  auto *panels = qobject_cast<QComboBox *>(form.Page(0)->Binder().Control(QStringLiteral("cbRememberPanelsState")));
  EXPECT_EQ(panels->currentIndex(), -1);
  form.ApplyAll();
  EXPECT_EQ(S::FrontEnd_RememberPanelsState.get(prefs), 9);
}

// The tray choice is the exception: a stored mode that names no item shows the first, and OK
// stores it (a changed tray mode asks for a restart).
TEST_F(OptionsTest, AStoredTrayModeOutsideTheListShowsTheFirstItem) {
  S::FrontEnd_MinimizeToTray.set(prefs, 9);
  OptionsForm form(&prefs);
  form.ShowPage(0);
  auto *tray = qobject_cast<QComboBox *>(form.Page(0)->Binder().Control(QStringLiteral("cbTray")));
  EXPECT_EQ(tray->currentIndex(), 0);
  form.ApplyAll();
  EXPECT_EQ(S::FrontEnd_MinimizeToTray.get(prefs), 0);
  EXPECT_TRUE(RestartOnExit);
}

// A page that cannot store, and one that stores a check box.
class FailingPage : public OptionsPage {
 public:
  explicit FailingPage(CXMLPrefs *prefs) : OptionsPage(prefs, QStringLiteral("CPFailing")) {}
  // Asks for a restart and then fails, so the form has to collect the request even from a page
  // that returns false. In the test that uses it, the restart can come only from here, since the
  // other page asks for a reload.
  bool ApplyChanges(QString *error) override {
    *error = QStringLiteral("disk full");
    NeedRestart = true;
    return false;
  }
};
class StickyPage : public OptionsPage {
 public:
  explicit StickyPage(CXMLPrefs *prefs) : OptionsPage(prefs, QStringLiteral("CPSticky")) {
    auto *l = new QVBoxLayout(this);
    // The last field, Reload, is what the form reports through NeedReloadMedia once the box has
    // changed.
    Binder().Add({"cbSticky", S::FrontEnd_Sticky.row(), Kind::Check, "CPInterface.Sticky", nullptr, {}, 1, 0, Reload}, l);
  }
};

TEST_F(OptionsTest, APageThatFailsIsReportedOnceAndTheOthersAreStored) {
  std::vector<PageEntry> table;
  // The table keeps its full length, with each entry carrying its own position as index. The
  // makers stay empty except for the three places filled below.
  for (int i = 0; i < kPageCount; ++i) table.push_back({i, "Page", {}});
  table[0].make = [](CXMLPrefs *p, OptionsForm *) { return new StickyPage(p); };
  table[1].make = [](CXMLPrefs *p, OptionsForm *) { return new FailingPage(p); };
  table[2].make = [](CXMLPrefs *p, OptionsForm *) { return new FailingPage(p); };
  // The table is passed by address and declared before the form, so it is destroyed after it.
  OptionsForm form(&prefs, nullptr, &table);
  form.ShowPage(1);
  form.ShowPage(2);
  form.ShowPage(0);
  auto *sticky = qobject_cast<QCheckBox *>(form.Page(0)->Binder().Control(QStringLiteral("cbSticky")));
  const bool was = sticky->isChecked();
  sticky->setChecked(!was);
  EXPECT_FALSE(form.ApplyAll());
  // Two pages failed but one message appears, and its text holds both errors. The check box is
  // stored all the same, so a failure does not hold back the other pages.
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].count(QStringLiteral("disk full")), 2);
  EXPECT_EQ(S::FrontEnd_Sticky.get(prefs), !was);
  EXPECT_TRUE(form.NeedReloadMedia());
  EXPECT_TRUE(RestartOnExit);
}

TEST_F(OptionsTest, DefaultsAsksFirstAndNoKeepsEverything) {
  const QByteArray before = prefs.ToXml();
  OptionsForm form(&prefs);
  // The form has to be on screen here, because the test tells a refused question from an accepted
  // one by whether the window is still visible.
  form.show();
  form.findChild<QPushButton *>(QStringLiteral("btnDefaults"))->click();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(RestartOnExit);
  EXPECT_EQ(prefs.ToXml(), before);
  // The same window is used again with the other answer: Yes closes it and asks for a restart,
  // while No above left window, flag and store untouched.
  dialogs.answer = P::DialogButton::Yes;
  form.findChild<QPushButton *>(QStringLiteral("btnDefaults"))->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(RestartOnExit);
}

// Expert mode lists all 15 whatever the mask says. Without it, 13 are listed when the user mask is
// off. With the mask on, a single 0 among fifteen places leaves 14, all zeros leave one, and a
// mask of only four characters gives 14, not 4.
TEST_F(OptionsTest, CategoriesFollowTheMaskAndTheExpertMode) {
  struct Case {
    bool user;
    const char *mask;
    bool expert;
    int count;
  } cases[] = {
      {false, "", false, 13},
      {false, "", true, 15},
      {true, "111111111111101", false, 14},
      {true, "000000000000000", false, 1},
      {true, "1111", false, 14},
      {true, "000000000000000", true, 15},
  };
  for (const Case &c : cases) {
    S::Config_UserCategory.set(prefs, c.user);
    S::Config_UserString.set(prefs, QString::fromLatin1(c.mask));
    S::FrontEnd_Expert.set(prefs, c.expert);
    OptionsForm form(&prefs);
    EXPECT_EQ(int(form.CategoryMap().size()), c.count) << c.mask << ' ' << c.expert;
    // The first category stays in front even when the mask is all zeros, so the list is not empty
    // and a page can be selected.
    EXPECT_EQ(form.CategoryMap().front(), 0);
  }
  // A remembered global-keys category without expert mode selects the remote control one.
  S::Config_UserCategory.set(prefs, false);
  S::FrontEnd_Expert.set(prefs, false);
  S::Config_ActivePage.set(prefs, 12);
  OptionsForm form(&prefs);
  // Building the form is enough to turn the remembered 12 into 11 and write it back; neither OK
  // nor a selection is needed. Selecting a category below is stored at once as well.
  EXPECT_EQ(form.ActivePageIndex(), 11);
  EXPECT_EQ(S::Config_ActivePage.get(prefs), 11);
  EXPECT_TRUE(form.SelectPage(0));
  EXPECT_EQ(S::Config_ActivePage.get(prefs), 0);
}

TEST_F(OptionsTest, SkinListFindsTheCurrentSkinByExactNameAndLeavesAnUnlistedOneAlone) {
  const QString dir = qxtest::freshDir(QStringLiteral("program"));
  QDir().mkpath(dir + QStringLiteral("/Skins/Folder"));
  QDir().mkpath(dir + QStringLiteral("/Langs"));
  // Two packages (copies of the built-in one), and an empty file of a package's name, which is
  // no archive and is not listed.
  for (const char *f : {"/Skins/Dark.qxs", "/Skins/DarkBlue.qxs"})
    ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"), dir + QString::fromLatin1(f)));
  for (const char *f : {"/Skins/Broken.qxs", "/Skins/Folder/interface.xml"}) {
    QFile file(dir + QString::fromLatin1(f));
    // Opening for writing creates the file, and nothing is written, so both stay empty. The empty
    // package is left out of the list, while the folder with an empty interface file is listed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QFile info(dir + QStringLiteral("/Skins/Folder/SkinInfo.txt"));
  ASSERT_TRUE(info.open(QIODevice::WriteOnly));
  info.write("SkinTitle=Folder skin\nSkinWWW=file:///etc/passwd\n");
  // The file object lives until the end of the test, so it is closed here to get its text onto the
  // disk before a page reads it.
  info.close();
  QFile lang(dir + QStringLiteral("/Langs/english.txt"));
  ASSERT_TRUE(lang.open(QIODevice::WriteOnly));
  lang.write("LangName=English\n");
  lang.close();
  // The variable belongs to the whole process, so it is removed again at the end; later tests
  // would otherwise look for skins and languages in this folder.
  qputenv("QX_PROGRAM_DIR", dir.toUtf8());
  struct Case {
    const char *stored;
    const char *current;  // "" none
  } cases[] = {{"darkblue.QXS", "DarkBlue.qxs"}, {"Dark.qxs", "Dark.qxs"}, {"Gone.qxs", ""}, {" <DX-47> ", "<DX-47>"}};
  // A name that differs only in letter case finds its package, and spaces around the built-in name
  // are ignored. Dark.qxs must not pick DarkBlue.qxs, which begins alike. Gone.qxs selects
  // nothing.
  for (const Case &c : cases) {
    S::FrontEnd_Skin.set(prefs, QString::fromLatin1(c.stored));
    S::FrontEnd_Language.set(prefs, QStringLiteral("english"));
    // Taken after the skin is set, so the stored spelling is part of the comparison: OK must not
    // rewrite darkblue.QXS as the listed name, trim the spaces or replace Gone.qxs.
    const QByteArray before = prefs.ToXml();
    OptionsForm form(&prefs);
    form.ShowPage(0);
    auto *page = static_cast<InterfacePage *>(form.Page(0));
    EXPECT_EQ(page->SkinNames(), (QStringList{QStringLiteral("<DX-47>"), QStringLiteral("Dark.qxs"),
                                              QStringLiteral("DarkBlue.qxs"), QStringLiteral("Folder")}));
    EXPECT_EQ(page->LanguageNames(), QStringList{QStringLiteral("english")});
    auto *list = page->findChild<QListWidget *>(QStringLiteral("SkinList"));
    // With no current item the name is a null string, which Qt compares equal to an empty one, so
    // the "" of the case table matches.
    const QString current = list->currentItem() ? list->currentItem()->data(Qt::UserRole).toString() : QString();
    EXPECT_EQ(current, QString::fromLatin1(c.current)) << c.stored;
    form.ApplyAll();
    EXPECT_EQ(QString::fromUtf8(prefs.ToXml()), QString::fromUtf8(before)) << c.stored << ": OK without a change";
  }
  qunsetenv("QX_PROGRAM_DIR");
}

// The interface tab's groups: the control panel between the caption and the window, the tray
// and the file-open window each in their own; the skins tab links the program's skins page.
TEST_F(OptionsTest, InterfaceTabGroupsItsListsAndLinksTheSkinsPage) {
  OptionsForm form(&prefs);
  form.ShowPage(0);
  QWidget *page = form.Page(0);
  const struct {
    const char *control, *group;
  } groups[] = {{"cbRememberPanelsState", "gbControlPanel"}, {"cbTray", "gbTray"}, {"cbTypeOpenFile", "gbTypeOpenFile"},
                {"cbCaptionWnd", "gbCaption"}, {"cbShowHints", "gbWindow"}};
  for (const auto &g : groups) {
    auto *control = page->findChild<QWidget *>(QLatin1String(g.control));
    ASSERT_NE(control, nullptr) << g.control;
    // The direct parent is tested, so a control nested in a further widget inside its group would
    // fail here.
    auto *box = qobject_cast<QGroupBox *>(control->parentWidget());
    ASSERT_NE(box, nullptr) << g.control;
    EXPECT_EQ(box->objectName(), QLatin1String(g.group));
    EXPECT_FALSE(box->title().trimmed().isEmpty()) << g.group;
  }
  auto *tab = page->findChild<QWidget *>(QStringLiteral("tsInt"));
  // Places in the tab's column, top first.
  const auto top = [&](const char *name) { return tab->layout()->indexOf(page->findChild<QWidget *>(QLatin1String(name))); };
  EXPECT_LT(top("gbCaption"), top("gbControlPanel"));
  EXPECT_LT(top("gbControlPanel"), top("gbWindow"));
  auto *link = page->findChild<QLabel *>(QStringLiteral("lblSkinsLink"));
  // The form is never shown, so isVisible would be false for every widget. This asks whether the
  // label would appear if its page did.
  EXPECT_TRUE(link->isVisibleTo(page));
  EXPECT_TRUE(link->text().contains(QStringLiteral("href=\"https://velvane.org/skins\""))) << link->text().toStdString();
}

// Controls that tell what they do: hints of the System page's expert boxes and the Video
// page's screenshot controls, the subtitles tab's MOD32 labels, and the units of the display
// page's two spins.
TEST_F(OptionsTest, HintsLabelsAndUnitsAreThere) {
  S::FrontEnd_Expert.set(prefs, true);
  OptionsForm form(&prefs);
  const struct {
    int page;
    const char *control;
  } hinted[] = {{kSystemPage, "cbHighPriority"}, {kSystemPage, "cbEnableLogs"}, {kSystemPage, "cbEnableHistory"},
                {kSystemPage, "btnExeName"},     {kVideoPage, "gbSSDir"},       {kVideoPage, "btnScrInfos"},
                {kVideoPage, "btScrShDir"},      {kVideoPage, "rbBMP"},         {kVideoPage, "rbJPG"},
                {kVideoPage, "rbPNG"},           {kVideoPage, "cbCreateRelatedDirectoryName"}};
  for (const auto &h : hinted) {
    form.ShowPage(h.page);
    auto *w = form.Page(h.page)->findChild<QWidget *>(QLatin1String(h.control));
    ASSERT_NE(w, nullptr) << h.control;
    // The text is trimmed first, so a hint of blanks counts as missing.
    EXPECT_FALSE(w->toolTip().trimmed().isEmpty()) << h.control << " has no hint";
  }
  form.ShowPage(kOSDPage);
  QWidget *osd = form.Page(kOSDPage);
  for (const char *label : {"lblHorizPadding", "lblHorizCont"})
    EXPECT_FALSE(osd->findChild<QLabel *>(QLatin1String(label))->text().isEmpty()) << label;
  // The expected unit is looked up through the translation and not written out, so the check
  // follows the loaded language. The space before it belongs to the suffix.
  EXPECT_EQ(osd->findChild<QSpinBox *>(QStringLiteral("udMinDuration"))->suffix(), QStringLiteral(" ") + Translate("Config.OSD.Minutes"));
  EXPECT_EQ(osd->findChild<QSpinBox *>(QStringLiteral("udInfoDur"))->suffix(), QStringLiteral(" ") + Translate("Config.OSD.TimeName"));
}

// Two packages whose names differ only in letter case: the stored one is chosen, and choosing
// the other stores it.
TEST_F(OptionsTest, SkinsDifferingOnlyInLetterCaseCanBeSwitchedBetween) {
  const QString dir = qxtest::freshDir(QStringLiteral("program"));
  QDir().mkpath(dir + QStringLiteral("/Skins"));
  // Needs a file system that tells letter case apart. Elsewhere the second copy finds its target
  // already there, QFile::copy does not overwrite it, and the assertion ends the test.
  for (const char *f : {"/Skins/Dark.qxs", "/Skins/dark.qxs"})
    ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"), dir + QString::fromLatin1(f)));
  qputenv("QX_PROGRAM_DIR", dir.toUtf8());
  for (const char *stored : {"dark.qxs", "Dark.qxs"}) {
    const QString other = QString::fromLatin1(stored) == QStringLiteral("Dark.qxs") ? QStringLiteral("dark.qxs")
                                                                                      : QStringLiteral("Dark.qxs");
    S::FrontEnd_Skin.set(prefs, QString::fromLatin1(stored));
    OptionsForm form(&prefs);
    form.ShowPage(0);
    auto *list = form.Page(0)->findChild<QListWidget *>(QStringLiteral("SkinList"));
    ASSERT_NE(list->currentItem(), nullptr);
    // An exact match has to win over one that ignores letter case. Taking the first name that
    // matches loosely would mark the wrong entry for one of the two stored names.
    EXPECT_EQ(list->currentItem()->data(Qt::UserRole).toString(), QString::fromLatin1(stored));
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole).toString() == other) list->setCurrentRow(i);
    form.ApplyAll();
    EXPECT_EQ(S::FrontEnd_Skin.get(prefs), other) << stored;
  }
  qunsetenv("QX_PROGRAM_DIR");
}

TEST_F(OptionsTest, SystemPageLogSwitchLeavesTheFilesTheNextStartNeeds) {
  const QString data = qxtest::freshDir(QStringLiteral("data"));
  const QString exe = qxtest::freshDir(QStringLiteral("exe"));
  S::FrontEnd_Expert.set(prefs, true);
  // Off -> on: an empty log in the data folder, and a restart.
  {
    OptionsForm form(&prefs);
    form.ShowPage(kSystemPage);
    auto *page = static_cast<SystemPage *>(form.Page(kSystemPage));
    // The folders are redirected after the page is made and before OK, so the log files are
    // created in the test's folders.
    page->dataDir = data;
    page->exeDir = exe;
    qobject_cast<QCheckBox *>(page->Binder().Control(QStringLiteral("cbEnableLogs")))->setChecked(true);
    form.ApplyAll();
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/QX.log")));
    EXPECT_TRUE(S::Core_EnableLogs.get(prefs));
    EXPECT_TRUE(RestartOnExit);
  }
  // On -> off: the marker beside every log, the logs themselves kept until the next start.
  qxtest::writeFile(exe + QStringLiteral("/QX.log"), "x");
  {
    OptionsForm form(&prefs);
    form.ShowPage(kSystemPage);
    auto *page = static_cast<SystemPage *>(form.Page(kSystemPage));
    page->dataDir = data;
    page->exeDir = exe;
    // The settings are read again now that both folders point to the test's own. The box must come
    // up ticked, since the first block stored the switch as on.
    page->LoadSettings();
    auto *logs = qobject_cast<QCheckBox *>(page->Binder().Control(QStringLiteral("cbEnableLogs")));
    EXPECT_TRUE(logs->isChecked());
    logs->setChecked(false);
    // Each of the two folders holds a log by now, one made by the first block and one written by
    // the test, so a marker is expected in both.
    form.ApplyAll();
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/QX_log_del.txt")));
    EXPECT_TRUE(QFile::exists(exe + QStringLiteral("/QX_log_del.txt")));
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/QX.log")));
    EXPECT_FALSE(S::Core_EnableLogs.get(prefs));
  }
  // A battery corner outside 0..3 shows none and is kept; the opacity is clamped to 10..100.
  S::Core_Battery_Pos.set(prefs, 7);
  OptionsForm form(&prefs);
  form.ShowPage(kSystemPage);
  OptionsPage *page = form.Page(kSystemPage);
  for (int i = 0; i < 4; ++i)
    EXPECT_FALSE(page->findChild<QRadioButton *>(QStringLiteral("rbBattPos%1").arg(i))->isChecked()) << i;
  // The text goes straight into the inner editor, as if typed and not yet confirmed. 5 is below
  // the lower limit, so OK stores 10, whereas the unknown corner 7 is kept: numbers are clamped,
  // choices that name nothing are not.
  qobject_cast<QSpinBox *>(page->Binder().Control(QStringLiteral("tbTrans")))->findChild<QLineEdit *>()->setText(QStringLiteral("5"));
  form.ApplyAll();
  EXPECT_EQ(S::Core_Battery_Pos.get(prefs), 7);
  EXPECT_EQ(S::Core_Battery_Trans.get(prefs), 10);
}

TEST_F(OptionsTest, EventsPageRulesAndSizeLimits) {
  // The two settings exclude each other, yet both are stored as on. The page settles this when it
  // loads by showing resize ticked and full screen clear; after that, ticking full screen clears
  // resize.
  S::OnOpen_FullScreen.set(prefs, true);
  S::OnOpen_Resize.set(prefs, true);
  S::OnStart_Monitor.set(prefs, 5);
  S::OnStart_AlwaysPrMonitor.set(prefs, true);
  OptionsForm form(&prefs);
  form.ShowPage(3);
  OptionsPage *page = form.Page(3);
  ASSERT_NE(page, nullptr);
  auto *full = qobject_cast<QCheckBox *>(page->Binder().Control(QStringLiteral("cbEvOpenFullScreen")));
  auto *resize = qobject_cast<QCheckBox *>(page->Binder().Control(QStringLiteral("cbEvOpenResize")));
  EXPECT_FALSE(full->isChecked());
  EXPECT_TRUE(resize->isChecked());
  full->setChecked(true);
  EXPECT_FALSE(resize->isChecked());
  auto *displays = page->findChild<QComboBox *>(QStringLiteral("cbDefaultDisp"));
  EXPECT_EQ(displays->currentIndex(), 0) << "display 5 is not connected: automatic";
  EXPECT_FALSE(displays->isEnabled());
  struct Case {
    const char *typed;
    // 0 is a value of its own and stays, while 20 is raised to 50 and a number too big for an int
    // ends at 100000. The last case shows that an empty field means 0 and does not keep the
    // previous value, since 100000 was stored just before.
    int stored;
  } cases[] = {{"20", 50}, {"0", 0}, {"abc", 0}, {"640", 640}, {"99999999999", 100000}, {"", 0}};
  auto *width = qobject_cast<QLineEdit *>(page->Binder().Control(QStringLiteral("edMaxWidthResize")));
  for (const Case &c : cases) {
    width->setText(QString::fromLatin1(c.typed));
    form.ApplyAll();
    EXPECT_EQ(S::OnOpen_MaxWidthResize.get(prefs), c.stored) << c.typed;
    // Setting the text from code does not send this signal, so it is sent by hand. The field then
    // shows what was stored, as 50 for a typed 20. OK came first, so the limits hold even if the
    // field was never left.
    width->editingFinished();
    EXPECT_EQ(width->text(), QString::number(c.stored)) << c.typed;
  }
  // OK has run once for each width by now, and the display box showed automatic throughout, yet
  // the stored display number must survive.
  EXPECT_EQ(S::OnStart_Monitor.get(prefs), 5) << "kept while not connected";
  EXPECT_FALSE(RestartOnExit);
  EXPECT_FALSE(form.NeedReloadMedia());
}

// Besides other schemes and a bare path, an empty text and a web scheme with no host are refused.
// The function is static, so no form or store is needed.
TEST(InterfacePageLink, OnlyWebAddressesAreOpened) {
  for (const char *bad : {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/x", "", "http://", "/bin/sh",
                          "smb://host/share"})
    EXPECT_FALSE(InterfacePage::OpenSkinLink(QString::fromLatin1(bad))) << bad;
}

// The Interface page's lists: a language file made for another version is marked old, the
// author and updater are shown; the scroll speed reaches the skin list as soon as it is
// chosen, and the skin's texts and link are on its entry.
TEST_F(OptionsTest, InterfaceListsMarkOldLanguagesAndTakeTheScrollSpeedAtOnce) {
  const QString dir = qxtest::freshDir(QStringLiteral("program"));
  QDir().mkpath(dir + QStringLiteral("/Langs"));
  QDir().mkpath(dir + QStringLiteral("/Skins/Folder"));
  // The list must take 4.6.5 as up to date and 4.6.4 as old, so these texts have to move along
  // with the program's version. A version that is no number, as in the third file, counts as old.
  qxtest::writeFile(dir + QStringLiteral("/Langs/current.txt"), "LangName=Now\nLangAuthor=Ann\nLangVer=4.6.5\n");
  qxtest::writeFile(dir + QStringLiteral("/Langs/old.txt"), "LangName=Then\nLangAuthor=Bob\nLangUpdatedBy=Cy\nLangVer=4.6.4\n");
  qxtest::writeFile(dir + QStringLiteral("/Langs/odd.txt"), "LangName=Odd\nLangVer=four\n");
  qxtest::writeFile(dir + QStringLiteral("/Skins/Folder/interface.xml"), "");
  qxtest::writeFile(dir + QStringLiteral("/Skins/Folder/SkinInfo.txt"),
                    "SkinTitle=[Blue]\nSkinAuthor=Me\nSkinVer=2\nSkinWWW=https://example.org/\nSkinCmt=Fine\n");
  qputenv("QX_PROGRAM_DIR", dir.toUtf8());
  S::FrontEnd_DeltaScroll.set(prefs, 4);
  {
    OptionsForm form(&prefs);
    form.ShowPage(0);
    auto *langs = form.Page(0)->findChild<SkinListView *>(QStringLiteral("LangList"));
    ASSERT_NE(langs, nullptr);
    ASSERT_EQ(langs->count(), 3);
    struct Want {
      const char *name;
      bool old;
      const char *author, *updatedBy;
    } wants[] = {{"current", false, "Ann", ""}, {"odd", true, "", ""}, {"old", true, "Bob", "Cy"}};
    for (int i = 0; i < 3; ++i) {
      QListWidgetItem *it = langs->item(i);
      EXPECT_EQ(it->data(SkinListView::NameRole).toString(), QString::fromLatin1(wants[i].name));
      EXPECT_EQ(it->data(SkinListView::OldVersionRole).toBool(), wants[i].old) << wants[i].name;
      EXPECT_EQ(it->data(SkinListView::ByAuthorRole).toString(), QString::fromLatin1(wants[i].author));
      // In the language list this role carries the name of the updater, not a version number. It
      // is empty when the file names none.
      EXPECT_EQ(it->data(SkinListView::VersionRole).toString(), QString::fromLatin1(wants[i].updatedBy));
      EXPECT_FALSE(it->data(SkinListView::InternalRole).toBool());
    }

    auto *skins = form.Page(0)->findChild<SkinListView *>(QStringLiteral("SkinList"));
    ASSERT_NE(skins, nullptr);
    ASSERT_EQ(skins->count(), 2);
    QListWidgetItem *folder = skins->item(1);
    // The square brackets around the title in the info file are not part of what is shown.
    EXPECT_EQ(folder->data(SkinListView::TitleRole).toString(), QStringLiteral("Blue"));
    // Only the end is compared, because a skin's author comes with text in front of it; the
    // language list above gives the bare name.
    EXPECT_TRUE(folder->data(SkinListView::ByAuthorRole).toString().endsWith(QStringLiteral(" Me")));
    EXPECT_EQ(folder->data(SkinListView::WwwRole).toString(), QStringLiteral("https://example.org/"));
    EXPECT_EQ(skins->CurrentIndex(), 0) << "the stored built-in skin is marked";
    EXPECT_DOUBLE_EQ(skins->ScrollFactor(), 1.0);
    auto *speed = form.Page(0)->findChild<QComboBox *>(QStringLiteral("cbDeltaScroll"));
    ASSERT_NE(speed, nullptr);
    // Changing the index from code sends the same signal as a choice by the user, so the list
    // follows at once: the factor goes from 1.0 at speed 4 to 0.2 at speed 0. The store must still
    // hold 4, so that Cancel has nothing to undo.
    speed->setCurrentIndex(0);
    EXPECT_DOUBLE_EQ(skins->ScrollFactor(), 0.2) << "at once, before OK";
    EXPECT_EQ(S::FrontEnd_DeltaScroll.get(prefs), 4) << "stored only by OK";
  }
  qunsetenv("QX_PROGRAM_DIR");

  // The language file shipped with the program is made for this version.
  const QString shipped = QString::fromUtf8(qxtest::readFile(qxtest::sourceDir() + QStringLiteral("/resources/Langs/english.txt")));
  QString version;
  // The prefix is eight characters long, so the rest of the line is the version; trimming also
  // drops a carriage return if the file has Windows line ends.
  for (const QString &line : shipped.split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1String("LangVer="))) version = line.mid(8).trimmed();
  EXPECT_FALSE(SkinListView::IsOldLanguage(version, ProgramVersion().Expand(QStringLiteral("{maj}.{min}{ri}")))) << version.toStdString();
}

}  // namespace
