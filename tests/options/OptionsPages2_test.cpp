// The options pages of keys, hot keys, remote control, mouse and on-screen display over a settings store made from
// the defaults: capturing chords and remote buttons into the key grid (moving a chord away from
// another command only after asking), modifier-only chords, clearing and defaults undone by
// Cancel, the clamped number-key steps, the global hot-key rows and their restart request, and
// the remote page's port, agent switch and live connection state against a listening server.
#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/DefaultPrefs.h"
#include "core/RemoteControl.h"
#include "core/Setting.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "options/GlobalKeysPage.h"
#include "options/KeyboardPage.h"
#include "options/MousePage.h"
#include "options/OSDPage.h"
#include "options/InfoTags.h"
#include "options/OptionsForm.h"
#include "options/RemotePage.h"
#include "options/ScrInfoDialog.h"
#include "platform/Dialogs.h"
#include "platform/RegistryStore.h"
#include "platform/VirtualKeys.h"

#include "TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>

#include <pugixml.hpp>

#include <functional>

#include <gtest/gtest.h>

namespace P = qx::platform;
namespace S = qx::settings;
using namespace qx::options;

namespace {

// Modifier bits, combined with | the way KeyDown takes them.
constexpr int kCtrl = P::ssCtrl, kAlt = P::ssAlt, kShift = P::ssShift;

// Scripted dialogs: every question is recorded and gets the prepared answer, so a test can check
// both that the page asked and what it did with the reply. The open-file chooser notes its start
// folder and then acts as if cancelled.
class Pages2Dialogs : public P::Dialogs {
 public:
  QStringList questions;
  // Refusal is the default, so a test that expects a chord to move must say Yes itself.
  P::DialogButton answer = P::DialogButton::No;
  P::DialogButton message(QWidget *, const QString &text, const QString &, P::DialogIcon, QList<P::DialogButton>,
                          P::DialogButton) override {
    questions << text;
    return answer;
  }
  QString openFile(QWidget *, const QString &, const QString &dir, const QString &) override {
    lastDir = dir;
    return {};
  }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
  QString lastDir;
};

// Common ground for the page tests: a settings store filled from the defaults, scripted dialogs
// and a cleared restart flag. The forms are locals of the tests, so they are gone before the store
// they point to.
class InputPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
    P::setDialogs(&dialogs);
    // The flag is global and outlives a test, so it is cleared on both sides; otherwise one test's
    // restart request would show up in the next.
    RestartOnExit = false;
  }
  void TearDown() override {
    P::setDialogs(nullptr);
    RestartOnExit = false;
  }
  // The keyboard page in a shown dialog, its grid focused on the cell of `id` in `column`.
  KeyboardPage *keyboard(OptionsForm &form, int id = -1, int column = 1) {
    form.ShowPage(10);
    auto *page = static_cast<KeyboardPage *>(form.Page(10));
    // Without an id the current cell is left as the page set it. Column 0 holds the name, 1 the
    // key and 2 the remote button.
    if (id >= 0) page->Grid()->setCurrentCell(page->RowOf(id), column);
    return page;
  }
  QString keyCell(KeyboardPage *page, int id) { return page->Grid()->item(page->RowOf(id), 1)->text(); }
  QString remoteCell(KeyboardPage *page, int id) { return page->Grid()->item(page->RowOf(id), 2)->text(); }
  // The binding as stored: key and remote button in one string, parted by a bar, as in
  // "PageDown|Ch_Down". Either half may be empty, and the bar stays.
  QString stored(int id) { return S::Command_Binding.at(id).get(prefs); }

  CXMLPrefs prefs;
  Pages2Dialogs dialogs;
};

TEST_F(InputPages, KeyGridListsTheTenCategoriesAndEveryCommandWithItsBindings) {
  OptionsForm form(&prefs);
  KeyboardPage *page = keyboard(form);
  QTableWidget *grid = page->Grid();
  ASSERT_EQ(grid->rowCount(), 136);
  int categories = 0;
  // Row 0 is the heading row, so counting starts at 1. 136 rows less the heading and ten
  // categories leave 125 commands.
  for (int r = 1; r < grid->rowCount(); ++r) {
    // A negative command number marks a category row.
    if (page->CommandAt(r) >= 0) continue;
    ++categories;
    EXPECT_TRUE(grid->item(r, 0)->text().startsWith(QStringLiteral("* "))) << r;
    EXPECT_TRUE(grid->item(r, 0)->font().bold()) << r;
  }
  EXPECT_EQ(categories, 10);
  // The heading takes row 0 and the first category row 1, so the first command stands in row 2.
  EXPECT_EQ(page->RowOf(50), 2);
  EXPECT_EQ(page->RowOf(250), 43);
  EXPECT_EQ(keyCell(page, 250), QStringLiteral("PageDown"));
  EXPECT_EQ(remoteCell(page, 250), QStringLiteral("Ch_Down"));
  EXPECT_EQ(keyCell(page, 453), QStringLiteral("Esc"));
}

TEST_F(InputPages, CapturedChordsMoveAfterAskingAndOkStoresThem) {
  struct Case {
    const char *what;
    int id, vk, shift;
    P::DialogButton answer;
    const char *cell;       // the row's key cell afterwards
    int asked;              // questions asked
    int otherId;            // a command holding the chord before
    const char *otherCell;  // its key cell afterwards
    bool swallowed;
  } cases[] = {
      {"free chord", 250, 'N', kAlt, P::DialogButton::No, "Alt+N", 0, -1, "", true},
      {"taken, Yes moves it", 250, 'I', kCtrl, P::DialogButton::Yes, "Ctrl+I", 1, 51, "", true},
      {"taken, No keeps both", 250, 'I', kCtrl, P::DialogButton::No, "PageDown", 1, 51, "Ctrl+I", true},
      {"the row's own chord", 250, 34, 0, P::DialogButton::Yes, "PageDown", 0, -1, "", false},
      {"slash held by 405", 250, 0xBF, 0, P::DialogButton::Yes, "/", 1, 405, "", true},
  };
  for (const Case &c : cases) {
    // Each case begins from the defaults, so a chord moved by the case before is back with its
    // first owner.
    ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
    dialogs.questions.clear();
    dialogs.answer = c.answer;
    {
      OptionsForm form(&prefs);
      KeyboardPage *page = keyboard(form, c.id);
      // The result tells whether the key was used up. Only the row's own chord is passed on, since
      // there is nothing to change.
      EXPECT_EQ(page->KeyDown(c.vk, c.shift), c.swallowed) << c.what;
      EXPECT_EQ(keyCell(page, c.id), QLatin1String(c.cell)) << c.what;
      ASSERT_EQ(dialogs.questions.size(), c.asked) << c.what;
      if (c.otherId >= 0) {
        EXPECT_EQ(keyCell(page, c.otherId), QLatin1String(c.otherCell)) << c.what;
        // The question must name the command that would lose its chord.
        EXPECT_TRUE(dialogs.questions[0].contains(page->Center()->CommandName(c.otherId))) << c.what;
      }
      EXPECT_TRUE(form.ApplyAll());
    }
    // Only the part before the bar is compared; the remote half is not this test's concern.
    EXPECT_EQ(stored(c.id).section(u'|', 0, 0), QLatin1String(c.cell)) << c.what;
    if (c.otherId >= 0) EXPECT_EQ(stored(c.otherId).section(u'|', 0, 0), QLatin1String(c.otherCell)) << c.what;
    // Changed key bindings take effect without a restart, unlike the global keys further down.
    EXPECT_FALSE(RestartOnExit) << c.what;
  }
}

TEST_F(InputPages, ModifiersAloneAreShownButNeverStoredAndOtherCellsTakeNoKey) {
  OptionsForm form(&prefs);
  KeyboardPage *page = keyboard(form, 250);
  QTableWidget *grid = page->Grid();
  grid->setFocus();
  // Ctrl held: shown; released without a key: the chord comes back.
  QKeyEvent ctrlDown(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  // Sent to the grid as a real event, so the way from Qt's key codes to the page's own is covered
  // too; other steps call KeyDown directly.
  QApplication::sendEvent(grid, &ctrlDown);
  EXPECT_EQ(keyCell(page, 250), QStringLiteral("Ctrl+"));
  QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
  QApplication::sendEvent(grid, &ctrlUp);
  EXPECT_EQ(keyCell(page, 250), QStringLiteral("PageDown"));
  // Ctrl, then Shift, then OK while both are still held: nothing is stored.
  page->KeyDown(17, kCtrl);
  // 17 and 16 are the Windows virtual-key codes of Ctrl and Shift. The shown text grows with each
  // modifier held.
  page->KeyDown(16, kCtrl | kShift);
  EXPECT_EQ(keyCell(page, 250), QStringLiteral("Ctrl+Shift+"));
  EXPECT_TRUE(dialogs.questions.isEmpty()) << "a modifier alone asks nothing";
  // Esc on a key cell is captured (the dialog stays open); on a name cell nothing changes.
  grid->setCurrentCell(page->RowOf(100), 1);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(grid, &esc);
  EXPECT_EQ(keyCell(page, 100), QStringLiteral("Esc"));
  grid->setCurrentCell(page->RowOf(101), 0);
  // On a cell that holds no key the press is still used up, though no cell takes it.
  EXPECT_TRUE(page->KeyDown('K', 0));
  grid->setCurrentCell(11, 1);  // the category row of Playback
  EXPECT_LT(page->CommandAt(11), 0);
  EXPECT_TRUE(page->KeyDown('K', 0));
  // Row 101 keeps its old key: the press on its name cell did not reach the key cell beside it.
  EXPECT_EQ(keyCell(page, 101), QStringLiteral("X"));
  EXPECT_EQ(grid->item(11, 1)->text(), QString());
  EXPECT_TRUE(form.ApplyAll());
  // The "Ctrl+Shift+" last shown in this row was never completed, so OK writes the chord it had
  // before.
  EXPECT_EQ(stored(250), QStringLiteral("PageDown|Ch_Down"));
  EXPECT_EQ(stored(100), QStringLiteral("Esc|"));
}

TEST_F(InputPages, RemoteButtonsAreCapturedWhileTheGridHasTheFocusAndRunNothing) {
  OptionsForm form(&prefs);
  form.show();
  // The page takes remote buttons only while its grid has the focus, and a widget can get that
  // only in an active window.
  QApplication::setActiveWindow(&form);
  KeyboardPage *page = keyboard(form, 250, 2);
  TCommandCenter *center = page->Center();
  // The page installs this callback on its command center. Its result tells whether the page used
  // the button up, in which case no command should run for it.
  ASSERT_TRUE(center->OnRemoteButton);
  // Without the focus the button is not the page's.
  EXPECT_FALSE(center->OnRemoteButton(QStringLiteral("KEY_NEXT")));
  page->Grid()->setFocus();
  // Focus may arrive only after some events have run, so it is waited for; the calls below would
  // be turned away without it.
  ASSERT_TRUE(qxtest::spinUntil([&] { return page->Grid()->hasFocus(); }, 3000));
  dialogs.answer = P::DialogButton::Yes;
  // Its own button asks nothing; another row's button asks and moves.
  EXPECT_TRUE(center->OnRemoteButton(QStringLiteral("Ch_Down")));
  EXPECT_TRUE(dialogs.questions.isEmpty());
  // This button belongs to command 401. With the answer Yes it moves here, and the cell of 401 is
  // emptied.
  EXPECT_TRUE(center->OnRemoteButton(QStringLiteral("vol_+")));
  EXPECT_EQ(dialogs.questions.size(), 1);
  EXPECT_EQ(remoteCell(page, 250), QStringLiteral("vol_+"));
  EXPECT_EQ(remoteCell(page, 401), QString());
  // On a key cell the button is consumed and changes nothing.
  page->Grid()->setCurrentCell(page->RowOf(251), 1);
  EXPECT_TRUE(center->OnRemoteButton(QStringLiteral("KEY_X")));
  EXPECT_EQ(keyCell(page, 251), QStringLiteral("PageUp"));
  EXPECT_TRUE(form.ApplyAll());
  EXPECT_EQ(stored(250), QStringLiteral("PageDown|vol_+"));
  // Only the remote half is taken from 401; its key stays.
  EXPECT_EQ(stored(401), QStringLiteral("Up|"));
  form.hide();
}

TEST_F(InputPages, ClearAllAndDefaultsAreUndoneByCancelAndKeptByOk) {
  // The whole document is compared later, so any stray write by the page would be noticed and not
  // just one in the key bindings.
  const QByteArray before = prefs.ToXml();
  {
    OptionsForm form(&prefs);
    KeyboardPage *page = keyboard(form);
    page->ClearAll();
    EXPECT_EQ(keyCell(page, 250), QString());
    // Clearing works on the grid alone; closing by Cancel drops it before it reaches the store.
    form.CancelClose();
  }
  EXPECT_EQ(prefs.ToXml(), before);
  {
    OptionsForm form(&prefs);
    KeyboardPage *page = keyboard(form, 250);
    // The order of the two calls explains the results below: row 250 loses its key here and its
    // remote button in the next step, while row 251 loses only the button. Hence "|" for the first
    // and "PageUp|" for the second.
    page->ClearSelected();
    page->ClearRemoteColumn();
    // The heading of the remote column is a cell like the others and must survive the clearing.
    EXPECT_EQ(page->Grid()->item(0, 2)->text(), QStringLiteral("WinLIRC"));
    EXPECT_TRUE(form.ApplyAll());
  }
  EXPECT_EQ(stored(250), QStringLiteral("|"));
  EXPECT_EQ(stored(251), QStringLiteral("PageUp|"));
  {
    OptionsForm form(&prefs);
    KeyboardPage *page = keyboard(form);
    // The store now holds the cleared bindings from the OK above, so what is read afterwards can
    // only come from the defaults put back here.
    page->LoadDefaultKeys();
    EXPECT_TRUE(form.ApplyAll());
  }
  EXPECT_EQ(stored(250), QStringLiteral("PageDown|Ch_Down"));
}

TEST_F(InputPages, NumberKeyStepsAreClampedAndScaledWhenStored) {
  // Typed text against what OK stores. Out-of-range numbers go to the nearest limit: volume 0
  // becomes 1 and 500 becomes 50. Text that is no number, or one too large for an int, ends within
  // the range as well. The last groups are scaled: 5 in HotKeyB1 is stored as 10, 80 in HotKeyS1
  // as 150.
  struct Case {
    const char *field;
    const char *typed;
    const S::Setting<int> *setting;
    int stored;
  } cases[] = {
      {"HotKeyVolume1", "0", &S::ExtHotKey_HotKeyVolume_delta1, 1},
      {"HotKeyVolume2", "500", &S::ExtHotKey_HotKeyVolume_delta2, 50},
      {"HotKeyJump1", "50", &S::ExtHotKey_HotKeyJump_delta1, 100},
      {"HotKeyJump2", "abc", &S::ExtHotKey_HotKeyJump_delta2, 100},
      {"HotKeySpeed1", "99999999999999", &S::ExtHotKey_HotKeySpeed_delta1, 10},
      {"HotKeyB1", "5", &S::ExtHotKey_HotKeyB_delta1, 10},
      {"HotKeyC2", "0", &S::ExtHotKey_HotKeyC_delta2, 2},
      {"HotKeyS1", "80", &S::ExtHotKey_HotKeyS_delta1, 150},
      {"HotKeySDelay2", "-7", &S::ExtHotKey_HotKeySDelay_delta2, 100},
  };
  OptionsForm form(&prefs);
  KeyboardPage *page = keyboard(form);
  // What the settings hold is shown divided for brightness, contrast and saturation.
  EXPECT_EQ(page->findChild<QLineEdit *>(QStringLiteral("HotKeyS1"))->text(), QStringLiteral("5"));
  EXPECT_EQ(page->findChild<QLineEdit *>(QStringLiteral("HotKeyB2"))->text(), QStringLiteral("1"));
  // All fields are filled in one form and stored by one OK, which also shows that no field
  // disturbs another.
  for (const Case &c : cases) page->findChild<QLineEdit *>(QLatin1String(c.field))->setText(QLatin1String(c.typed));
  EXPECT_TRUE(form.ApplyAll());
  for (const Case &c : cases) EXPECT_EQ(c.setting->get(prefs), c.stored) << c.field;
  // Steps are read back the same after a reload: nothing changes on a second OK.
  const QByteArray stored = prefs.ToXml();
  {
    OptionsForm again(&prefs);
    // The page is opened again so that its fields, read from the stored values, take part in the
    // second OK. A step that shifted in the round trip from stored to shown and back would alter
    // the document.
    keyboard(again);
    EXPECT_TRUE(again.ApplyAll());
  }
  EXPECT_EQ(prefs.ToXml(), stored);
}

TEST_F(InputPages, ExpertTabIsRememberedAndItsControlsFollowTheSwitch) {
  // Set before the form exists, since the page picks its tab when it is built.
  S::Config_ActiveTabKeyboard.set(prefs, 1);
  OptionsForm form(&prefs);
  KeyboardPage *page = keyboard(form);
  auto *tabs = page->findChild<QTabWidget *>(QStringLiteral("pcTabs"));
  EXPECT_EQ(tabs->currentIndex(), 1);
  auto *expert = page->findChild<QCheckBox *>(QStringLiteral("cbExpertHotKey"));
  EXPECT_FALSE(expert->isChecked());
  // One check box and one number field stand for the whole group here, before and after the
  // switch.
  EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("cbExtHotKey0"))->isEnabled());
  EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("HotKeyS2"))->isEnabled());
  expert->setChecked(true);
  EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("cbExtHotKey0"))->isEnabled());
  EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("HotKeyS2"))->isEnabled());
}

// --- Global keys ----------------------------------------------------------------------------

class GlobalKeysRows : public InputPages {
 protected:
  GlobalKeysPage *page(OptionsForm &form) {
    form.ShowPage(12);
    return static_cast<GlobalKeysPage *>(form.Page(12));
  }
  // The grid follows the order of Commands() below one heading row. An id not in the list gives -1
  // + 1, which is the heading row and no command.
  int row(int id) { return GlobalKeysPage::Commands().indexOf(id) + 1; }
  // The "Key" of the first "Keys" row named `id`, and how many rows name it.
  std::pair<QString, int> storedRow(int id) {
    return prefs.WithDocument([id](pugi::xml_node root) {
      QString key;
      int n = 0;
      for (pugi::xml_node r : S::FindList(root, S::GlobalKeys_List).children()) {
        if (QString::fromUtf8(r.attribute("Name").value()).toInt() != id) continue;
        // The first key is kept while counting goes on, so a row written twice shows as a count of
        // 2 and does not pass unnoticed.
        if (n++ == 0) key = QString::fromUtf8(r.attribute("Key").value());
      }
      return std::make_pair(key, n);
    });
  }
};

TEST_F(GlobalKeysRows, RowsShowTheStoredChordsAndACapturedChordAsksForARestart) {
  OptionsForm form(&prefs);
  form.show();
  GlobalKeysPage *p = page(form);
  // A global flag: as long as it is set, pressing a registered chord can be captured here without
  // running its command.
  EXPECT_TRUE(GlobalKeysSuspended) << "hot keys rest while the page is shown";
  QTableWidget *grid = p->Grid();
  // One heading row and thirteen commands.
  ASSERT_EQ(grid->rowCount(), 14);
  EXPECT_EQ(grid->item(row(250), 1)->text(), QStringLiteral("Ctrl+Alt+PageDown"));
  EXPECT_EQ(grid->item(row(251), 1)->text(), QStringLiteral("Ctrl+Alt+PageUp"));
  EXPECT_FALSE(grid->isEnabled()) << "hot keys are off by default";
  p->KeyDown('M', kCtrl | kAlt);
  EXPECT_EQ(grid->item(row(102), 1)->text(), QStringLiteral("Ctrl+Alt+Space")) << "no capture while off";

  auto *enabled = p->findChild<QCheckBox *>(QStringLiteral("cbEnabled"));
  // The grid takes chords only while the hot keys are on, so this comes before the capture.
  enabled->setChecked(true);
  grid->setCurrentCell(row(102), 1);
  p->KeyDown(17, kCtrl);  // a modifier alone is no chord
  EXPECT_EQ(grid->item(row(102), 1)->text(), QStringLiteral("Ctrl+Alt+Space"));
  p->KeyDown('M', kCtrl | kAlt);
  EXPECT_EQ(grid->item(row(102), 1)->text(), QStringLiteral("Ctrl+Alt+M"));
  EXPECT_TRUE(form.ApplyAll());
  // A changed chord sets the flag only once OK has stored it.
  EXPECT_TRUE(RestartOnExit);
  EXPECT_EQ(storedRow(102), std::make_pair(QStringLiteral("Ctrl+Alt+M"), 1));
  EXPECT_EQ(storedRow(403), std::make_pair(QStringLiteral("Ctrl+Alt+M"), 1)) << "no check for chords used twice";
  // Hiding the dialog is enough to wake the hot keys; the form still exists at this point.
  form.hide();
  EXPECT_FALSE(GlobalKeysSuspended);
}

TEST_F(GlobalKeysRows, OnlyRealChangesAskForARestartAndAMissingRowIsAdded) {
  {
    OptionsForm form(&prefs);
    GlobalKeysPage *p = page(form);
    auto *enabled = p->findChild<QCheckBox *>(QStringLiteral("cbEnabled"));
    // Switched on only so that the grid accepts a chord, and off again below. The switch thus ends
    // where it began and must not count as a change.
    enabled->setChecked(true);
    // The same chord captured again changes nothing.
    p->Grid()->setCurrentCell(row(250), 1);
    // 34 is the virtual key of PageDown, so this gives the chord the row already shows.
    p->KeyDown(34, kCtrl | kAlt);
    EXPECT_EQ(p->Grid()->item(row(250), 1)->text(), QStringLiteral("Ctrl+Alt+PageDown"));
    enabled->setChecked(false);
    // A real change, and stored as such, but not one that needs a restart.
    p->findChild<QCheckBox *>(QStringLiteral("cbMMKeys"))->setChecked(true);
    EXPECT_TRUE(form.ApplyAll());
    EXPECT_FALSE(RestartOnExit);
    EXPECT_TRUE(S::Modules_GlobalKeys_MMKeys.get(prefs));
  }
  // A document without the row of 208.
  prefs.WithDocument([](pugi::xml_node root) {
    pugi::xml_node list = S::FindList(root, S::GlobalKeys_List);
    for (pugi::xml_node r : list.children())
      if (QString::fromUtf8(r.attribute("Name").value()) == QLatin1String("208")) {
        // Removing a node spoils the iteration over its siblings, so the loop ends at once.
        list.remove_child(r);
        break;
      }
    return 0;
  });
  ASSERT_EQ(storedRow(208).second, 0);
  {
    OptionsForm form(&prefs);
    GlobalKeysPage *p = page(form);
    // A command without a stored row is still listed, with an empty key.
    EXPECT_EQ(p->Grid()->item(row(208), 1)->text(), QString());
    p->findChild<QCheckBox *>(QStringLiteral("cbEnabled"))->setChecked(true);
    p->Grid()->setCurrentCell(row(208), 1);
    p->KeyDown(0x7B, kShift);  // F12
    EXPECT_TRUE(form.ApplyAll());
    EXPECT_TRUE(RestartOnExit);
  }
  // The count of 1 shows that the missing row was added once.
  EXPECT_EQ(storedRow(208), std::make_pair(QStringLiteral("Shift+F12"), 1));
  EXPECT_FALSE(GlobalKeysSuspended);
}

// --- Remote control -------------------------------------------------------------------------

class RemoteSettings : public InputPages {
 protected:
  // The base part runs first for the store and the dialogs. The configuration folder is then
  // redirected, and only after that is the registry store reloaded, so that it holds nothing read
  // from the user's own folder.
  void SetUp() override {
    InputPages::SetUp();
    qputenv("XDG_CONFIG_HOME", qxtest::freshDir(QStringLiteral("config")).toUtf8());
    P::RegistryStore::reloadAll();
  }
  RemotePage *page(OptionsForm &form) {
    form.ShowPage(11);
    return static_cast<RemotePage *>(form.Page(11));
  }
};

TEST_F(RemoteSettings, PortIsClampedAndOnlyTheAgentAsksForARestart) {
  // The store is not reset between these cases, so the empty text is tried over the 8766 left by
  // the case before and must keep it.
  struct Case {
    const char *typed;
    int stored;
  } ports[] = {{"0", 1}, {"70000", 65535}, {"8766", 8766}, {"", 8766}};
  for (const Case &c : ports) {
    OptionsForm form(&prefs);
    RemotePage *p = page(form);
    // The text goes straight into the spin box's line edit, as typing would leave it. Setting the
    // value would clamp it at once and bypass what the page does with odd text.
    p->findChild<QSpinBox *>(QStringLiteral("edWIRCport"))->findChild<QLineEdit *>()->setText(QLatin1String(c.typed));
    p->findChild<QLineEdit *>(QStringLiteral("edWIRCsrv"))->setText(QStringLiteral("10.0.0.1"));
    p->findChild<QSlider *>(QStringLiteral("tbClickVol"))->setValue(30);
    EXPECT_TRUE(form.ApplyAll());
    EXPECT_EQ(S::Modules_WinLIRC_Port.get(prefs), c.stored) << c.typed;
    // Port, server and click volume all change in this loop, and none of them asks for a restart.
    EXPECT_FALSE(RestartOnExit);
  }
  EXPECT_EQ(S::Modules_WinLIRC_Server.get(prefs), QStringLiteral("10.0.0.1"));
  EXPECT_EQ(S::Modules_WinLIRC_Sound_Volume.get(prefs), 30);

  // The agent's start at logon is a desktop entry in the private autostart folder.
  const QString entry = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/velvane-qx-agent.desktop");
  EXPECT_EQ(RemotePage::AgentAutostartFile(), entry);
  {
    OptionsForm form(&prefs);
    // The page must be shown before the box can be found, which page() takes care of.
    page(form)->findChild<QCheckBox *>(QStringLiteral("cbAgent"))->setChecked(true);
    EXPECT_TRUE(form.ApplyAll());
    EXPECT_TRUE(RestartOnExit);
  }
  const QString text = QString::fromUtf8(qxtest::readFile(entry));
  // A desktop entry must begin with this group line; the keys after it are looked for wherever
  // they stand.
  EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Type=Application\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("/REZodiz\"\n"))) << text.toStdString();
  {
    OptionsForm form(&prefs);
    page(form)->findChild<QCheckBox *>(QStringLiteral("cbAgent"))->setChecked(false);
    EXPECT_TRUE(form.ApplyAll());
  }
  // Unticking the box deletes the entry; it is not merely switched off inside the file.
  EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(RemoteSettings, RepeatBarFollowsItsSwitchAndThePathChooserStartsBelowTheProgram) {
  S::Modules_WinLIRC_RepeatDelay.set(prefs, false);
  OptionsForm form(&prefs);
  RemotePage *p = page(form);
  auto *box = p->findChild<QCheckBox *>(QStringLiteral("cbWIRCRepeatDelay"));
  auto *bar = p->findChild<QSlider *>(QStringLiteral("tbRepeatDelayVal"));
  EXPECT_FALSE(box->isChecked());
  EXPECT_TRUE(bar->isEnabled()) << "as laid out until the box is clicked";
  // The box starts unticked, and setting it to the state it already has sends no signal. It is
  // therefore ticked first, so that unticking counts as a change and the bar follows.
  box->setChecked(true);
  box->setChecked(false);
  EXPECT_FALSE(bar->isEnabled());
  p->findChild<QLineEdit *>(QStringLiteral("edPath"))->setText(QStringLiteral("/nonexistent/winlirc"));
  p->ChoosePath();
  // The typed path does not exist, so the chooser cannot start there and falls back to a WinLIRC
  // folder. The dialogs object noted the start folder before returning nothing.
  EXPECT_TRUE(dialogs.lastDir.endsWith(QStringLiteral("/WinLIRC"))) << dialogs.lastDir.toStdString();
}

TEST_F(RemoteSettings, SwitchingOnConnectsAtOnceAndCancelKeepsTheStoredSwitch) {
  QTcpServer server;
  // No port is given, so the system picks a free one, which is written to the settings below.
  // Fixed numbers could clash with something already running.
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  S::Modules_WinLIRC_Server.set(prefs, QStringLiteral("127.0.0.1"));
  S::Modules_WinLIRC_Port.set(prefs, server.serverPort());
  TWinIRC::Hooks hooks;
  hooks.prefs = [this] { return &prefs; };
  // Owned by the test and not by the page, so the client can outlive the form that made it.
  std::unique_ptr<TWinIRC> client;
  int made = 0;
  // A copy of the page table with one maker replaced. It is declared outside the forms' blocks
  // because they are given a pointer to it.
  std::vector<PageEntry> table = PageTable();
  table[11].make = [&](CXMLPrefs *pr, OptionsForm *form) -> OptionsPage * {
    // The page asks for the client through this function. Merely looking gives null while none
    // exists; only a request with create set makes one, and later requests get the same object.
    return new RemotePage(pr, form, [&](bool create) -> TWinIRC * {
      if (!client && create) {
        client = std::make_unique<TWinIRC>(hooks);
        ++made;
      }
      return client.get();
    });
  };
  {
    OptionsForm form(&prefs, nullptr, &table);
    form.ShowPage(11);
    auto *p = static_cast<RemotePage *>(form.Page(11));
    EXPECT_EQ(p->ShownState(), 0);
    EXPECT_EQ(made, 0) << "no client is made while the switch stays off";
    p->findChild<QCheckBox *>(QStringLiteral("cbWIRCEnable"))->setChecked(true);
    EXPECT_EQ(made, 1);
    // Connecting takes a while, and the page learns of it by polling, so the test keeps events
    // running until the state reads 2.
    EXPECT_TRUE(qxtest::spinUntil([&] { return p->ShownState() == 2; }, 5000)) << "connected within the polls";
    EXPECT_FALSE(p->findChild<QLabel *>(QStringLiteral("lbState"))->text().isEmpty());
    form.CancelClose();
  }
  EXPECT_TRUE(client->IsConnected() || client->IsConnecting()) << "Cancel leaves the client running";
  // The box was acted on at once, yet the setting itself is written only by OK, so it is still
  // off.
  EXPECT_FALSE(S::Modules_WinLIRC_Enabled.get(prefs));
  // The server goes away: the state shown falls back.
  {
    // The client is still held by the test, so this form finds it already made and does not have
    // to create another.
    OptionsForm form(&prefs, nullptr, &table);
    form.ShowPage(11);
    auto *p = static_cast<RemotePage *>(form.Page(11));
    p->StopServer();
    EXPECT_EQ(p->ShownState(), 0);
  }
}

}  // namespace

// --- Mouse ----------------------------------------------------------------------------------

namespace {

class MouseSettings : public InputPages {
 protected:
  MousePage *page(OptionsForm &form) {
    form.ShowPage(1);
    return static_cast<MousePage *>(form.Page(1));
  }
  template <class W>
  W *control(MousePage *p, const char *name) {
    // Gives null when the name or the widget type does not match, so the names used here must be
    // those the page sets.
    return p->findChild<W *>(QLatin1String(name));
  }
};

TEST_F(MouseSettings, AreasFollowTheMasterSwitchAndOddStoredChoicesAreMended) {
  // Three values outside the range of their controls, to see what the page shows for them and what
  // OK writes back.
  S::Mouse_AreaStyle_StyleArea.set(prefs, 5);
  S::Mouse_AreaStyle_StyleZonaArea.set(prefs, -1);
  S::Mouse_AreaTL_Shema.set(prefs, -1);
  OptionsForm form(&prefs);
  MousePage *p = page(form);
  // A sample of each kind of control that hangs on the master switch; the same names are tried
  // again once it is on.
  for (const char *name : {"cbAreaTop", "UpDownDxL", "sColorArea", "sColorZonaArea", "rbAreaBottomMin", "cbRejimWheel", "cbHintBottom"})
    EXPECT_FALSE(control<QWidget>(p, name)->isEnabled()) << name;
  EXPECT_TRUE(control<QWidget>(p, "cbGlobal")->isEnabled());
  control<QCheckBox>(p, "cbGlobal")->setChecked(true);
  for (const char *name : {"cbAreaTop", "UpDownDxL", "sColorArea", "sColorZonaArea", "rbAreaBottomMin", "cbRejimWheel", "cbHintBottom"})
    EXPECT_TRUE(control<QWidget>(p, name)->isEnabled()) << name;
  // Styles outside 0..2 show the dashed item and a dashed swatch; the zone swatch follows its list.
  EXPECT_EQ(control<QComboBox>(p, "cbStyleArea")->currentIndex(), 0);
  EXPECT_EQ(control<ColorSwatch>(p, "sColorArea")->LineStyle(), 0);
  // The other style is changed by hand after loading, to show that the swatch follows its list and
  // is not only set at the start.
  control<QComboBox>(p, "cbStyleZonaArea")->setCurrentIndex(2);
  EXPECT_EQ(control<ColorSwatch>(p, "sColorZonaArea")->LineStyle(), 2);
  // A negative scheme chooses neither and is stored back as it shows.
  EXPECT_FALSE(control<QRadioButton>(p, "rgShema0")->isChecked());
  EXPECT_FALSE(control<QRadioButton>(p, "rgShema1")->isChecked());
  control<QComboBox>(p, "cbAreaLeft")->setCurrentIndex(2);  // brightness
  EXPECT_TRUE(form.ApplyAll());
  // The 5 was shown as the first item, so OK stores 0. The other style was changed above and is
  // stored as 2.
  EXPECT_EQ(S::Mouse_AreaStyle_StyleArea.get(prefs), 0);
  EXPECT_EQ(S::Mouse_AreaStyle_StyleZonaArea.get(prefs), 2);
  // With neither button chosen the result is -1 again, so this odd value passes through unchanged.
  EXPECT_EQ(S::Mouse_AreaTL_Shema.get(prefs), -1);
  EXPECT_EQ(S::Mouse_Area_AreaLeft.get(prefs), 2);
  EXPECT_TRUE(S::Mouse_Area_Global.get(prefs));
  EXPECT_FALSE(RestartOnExit);
}

TEST_F(MouseSettings, EnablingRulesAndSchemeAboveOneTakesTheLastItem) {
  // One past the range on the upper side, where the page picks the last button, unlike the
  // negative case above.
  S::Mouse_AreaTL_Shema.set(prefs, 3);
  OptionsForm form(&prefs);
  MousePage *p = page(form);
  EXPECT_TRUE(control<QRadioButton>(p, "rgShema1")->isChecked());
  EXPECT_FALSE(control<QWidget>(p, "cbSaveWidthOnShow")->isEnabled());
  control<QCheckBox>(p, "cbShowOnMouse")->setChecked(true);
  EXPECT_TRUE(control<QWidget>(p, "cbSaveWidthOnShow")->isEnabled());
  EXPECT_FALSE(control<QWidget>(p, "cbWheel4")->isEnabled());
  // Entry 4 is the choice of the middle button that brings its wheel options into use.
  control<QComboBox>(p, "cbMouseMiddle")->setCurrentIndex(4);
  EXPECT_TRUE(control<QWidget>(p, "cbWheel4")->isEnabled());
  control<QCheckBox>(p, "cbHoverCPanel")->setChecked(false);
  EXPECT_FALSE(control<QWidget>(p, "cbHoverCCaption")->isEnabled());
  // Expert-only wheel groups are hidden yet kept.
  EXPECT_TRUE(control<QWidget>(p, "gbWheelAltCtrl")->isHidden());
  EXPECT_TRUE(form.ApplyAll());
  // The 3 is mended to what was shown.
  EXPECT_EQ(S::Mouse_AreaTL_Shema.get(prefs), 1);
  // A hidden group still takes part in OK and writes back what it was loaded with.
  EXPECT_EQ(S::Mouse_WheelAltCtrl.get(prefs), 15);
}

}  // namespace

// --- On-screen display ----------------------------------------------------------------------

namespace {

class OSDSettings : public InputPages {
 protected:
  OSDPage *page(OptionsForm &form) {
    form.ShowPage(8);
    return static_cast<OSDPage *>(form.Page(8));
  }
};

TEST_F(OSDSettings, KindBackgroundAndPositionAreMendedOnStore) {
  // These two disagree: on with video, yet off as a whole. The page shows the display as off, and
  // OK then clears both.
  S::OSD_WithVideo.set(prefs, true);
  S::OSD_Enabled.set(prefs, false);
  S::OSD_Info_Pos.set(prefs, 6);
  // The background is transparent by default, so this colour is loaded but not in use.
  S::OSD_BG_Color.set(prefs, 0x123456);
  S::OSD_Shadow_Use.set(prefs, true);
  S::OSD_UseSkinColor.set(prefs, false);
  OptionsForm form(&prefs);
  OSDPage *p = page(form);
  EXPECT_TRUE(p->findChild<QRadioButton *>(QStringLiteral("rbOSDOff"))->isChecked());
  EXPECT_TRUE(p->findChild<QRadioButton *>(QStringLiteral("rbOSDPos0"))->isChecked());
  EXPECT_TRUE(p->findChild<QRadioButton *>(QStringLiteral("rbBG0"))->isChecked());
  // Transparent: the shadow box is disabled yet kept; background and shadow choices do nothing.
  auto *shadow = p->findChild<QCheckBox *>(QStringLiteral("cbShadowColor"));
  EXPECT_FALSE(shadow->isEnabled());
  EXPECT_TRUE(shadow->isChecked());
  // Both swatches depend on a background that is drawn, so while it is transparent the choice is
  // dropped: the shadow keeps the stored colour and the background the one set above.
  p->ChooseColor(QStringLiteral("bgShadow"), 0x00FF00);
  p->ChooseColor(QStringLiteral("bbBGColor"), 0x00FF00);
  EXPECT_EQ(p->Look().shadow, S::OSD_Shadow_Color.get(prefs));
  EXPECT_EQ(p->Look().background, 0x123456) << "the preview keeps the swatch's colour";
  // The transparent key is never chosen.
  p->ChooseColor(QStringLiteral("bgOSDColor"), 0xFF01FF);
  // 16711935 is 0xFF00FF: the chosen 0xFF01FF differs from it by one step of green and is moved
  // onto it.
  EXPECT_EQ(p->Look().fontColor, 16711935);
  p->ChooseColor(QStringLiteral("bgOutline"), 0x0000FF);
  EXPECT_TRUE(form.ApplyAll());
  EXPECT_FALSE(S::OSD_WithVideo.get(prefs));
  EXPECT_FALSE(S::OSD_Enabled.get(prefs));
  EXPECT_EQ(S::OSD_Info_Pos.get(prefs), 0);
  // A transparent background is stored as colour 0, whatever the swatch still shows.
  EXPECT_EQ(S::OSD_BG_Color.get(prefs), 0);
  // A disabled box keeps its tick, so the shadow returns once a background is chosen.
  EXPECT_TRUE(S::OSD_Shadow_Use.get(prefs));
  EXPECT_EQ(S::OSD_Info_Font_Color.get(prefs), 16711935);
  EXPECT_EQ(S::OSD_Outline_Color.get(prefs), 0x0000FF);
}

TEST_F(OSDSettings, SkinColoursLockTheSwatchesAndPositionIsStored) {
  OptionsForm form(&prefs);
  OSDPage *p = page(form);
  EXPECT_TRUE(p->findChild<QCheckBox *>(QStringLiteral("cbUseSkinColor"))->isChecked());
  EXPECT_FALSE(p->findChild<QWidget *>(QStringLiteral("bgOSDColor"))->isEnabled());
  // The swatches stay locked while the skin supplies the colours, so this is done before a colour
  // is picked.
  p->findChild<QCheckBox *>(QStringLiteral("cbUseSkinColor"))->setChecked(false);
  EXPECT_TRUE(p->findChild<QWidget *>(QStringLiteral("bgOSDColor"))->isEnabled());
  p->findChild<QRadioButton *>(QStringLiteral("rbOSDPos5"))->setChecked(true);
  // With a coloured background chosen, the same call that did nothing in the test above now takes
  // effect.
  p->findChild<QRadioButton *>(QStringLiteral("rbBG1"))->setChecked(true);
  p->ChooseColor(QStringLiteral("bbBGColor"), 0x00FF00);
  EXPECT_TRUE(form.ApplyAll());
  EXPECT_EQ(S::OSD_Info_Pos.get(prefs), 5);
  EXPECT_TRUE(S::OSD_BG_IsColor.get(prefs));
  EXPECT_EQ(S::OSD_BG_Color.get(prefs), 0x00FF00);
  EXPECT_FALSE(S::OSD_UseSkinColor.get(prefs));
}

TEST(OSDPreview, SofteningRoundingAndThePaintedSample) {
  namespace O = qx::options::osdpreview;
  // Halves go to the even neighbour: 42.5 gives 42 and 8.5 gives 8, where ordinary rounding would
  // give 43 and 9. All the factors are exact in binary, so these are true ties.
  EXPECT_EQ(O::RoundHalfEven(42.5), 42);
  EXPECT_EQ(O::RoundHalfEven(17 * 2.5), 42);
  EXPECT_EQ(O::RoundHalfEven(17 * 0.5), 8);
  EXPECT_EQ(O::RoundHalfEven(45.0), 45);
  // A coloured pixel between black ones.
  QImage img(3, 1, QImage::Format_RGB32);
  img.fill(Qt::black);
  img.setPixel(1, 0, qRgb(200, 100, 0));
  QImage same = img;
  O::Antialiasing(same, 0);
  EXPECT_EQ(same, img) << "strength 0 changes nothing";
  // Strength 50 pulls half way; later centres see the earlier changes.
  O::Antialiasing(img, 50);
  // Half way between 0 and 200 is 100, and between 0 and 100 is 50.
  EXPECT_EQ(img.pixel(0, 0), qRgb(100, 50, 0));
  // 150 lies half way between 200 and a neighbour already raised to 100. Against the untouched
  // black one it would be 100.
  EXPECT_EQ(img.pixel(1, 0), qRgb(150, 75, 0));
  EXPECT_EQ(img.pixel(2, 0), qRgb(100, 50, 0));
  // Five pixels high with a blue one in the middle, so there would be something to soften if the
  // width allowed it.
  QImage thin(1, 5, QImage::Format_RGB32);
  thin.fill(Qt::red);
  thin.setPixel(0, 2, qRgb(0, 0, 255));
  const QImage before = thin;
  O::Antialiasing(thin, 30);
  EXPECT_EQ(thin, before) << "one pixel wide: never softened";
  // The sample text is drawn in the text colour on the background.
  OSDLook look;
  look.font = QFont(QStringLiteral("DejaVu Sans"));
  // A size in pixels keeps the text equally large whatever the screen's resolution.
  look.font.setPixelSize(20);
  // Colours are packed with red in the lowest byte, the reverse of QRgb.
  look.fontColor = 0x0000FF;  // red
  look.background = 0;
  const QImage shot = PaintOSDPreview(look, QSize(160, 40));
  int red = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) red += qRed(shot.pixel(x, y)) > 200 && qGreen(shot.pixel(x, y)) < 60 ? 1 : 0;
  // More than thirty clearly red pixels can only be strokes of the text. Smoothed edges that are
  // too dark are not counted, and the exact shape of the letters does not matter.
  EXPECT_GT(red, 30);
}

}  // namespace

namespace {

TEST(InfoTemplate, SampleExpansionIsOnePassAndLeavesUnknownAndUnbalancedTagsAlone) {
  // Tag names match in any case. In "{{TITLE}}" the inner pair is replaced and the outer braces
  // stay as text. An unknown name keeps its braces, and so does a tag that is never closed.
  struct Case {
    const char *templ, *expanded;
  } cases[] = {
      {"{title} - {Artist}", "Title - Artist"},
      {"{TITLE}{FORMAT} ", "Titleavi "},
      {"{FOO} {TITLE", "{FOO} {TITLE"},
      {"{{TITLE}}", "{Title}"},
      {"{VIDEOWIDTH}x{VIDEOHEIGHT} ({VIDEOASPECTRATIO}), {VIDEOFPS}", "1024x520 (16:9), 23.976 fps"},
      {"{CODECS}", "AVC (V_MPEG4/ISO/AVC) + AAC (A_AAC) + AAC (A_AAC)"},
      {"{AUDIOSTREAM} / {AUDIOSTREAMSCOUNT} {AUDIOSAMPLERATE}", "1 / 2 48.0 KHz"},
      {"{POSITION} / {DURATION}", "0:00:13 / 0:22:45"},
      {"{TIME}", "07:05:09"},
      {"", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FormatSampleInfo(QLatin1String(c.templ), QTime(7, 5, 9)), QLatin1String(c.expanded)) << c.templ;
  // A value holding a tag is not searched again.
  const QString once = ExpandInfoTags(QStringLiteral("{TITLE} {SIZE}"), [](const QString &name, QString *v) {
    *v = name == QLatin1String("TITLE") ? QStringLiteral("{SIZE}") : QStringLiteral("1 KB");
    // True tells the expander that the name is known and the value filled in.
    return true;
  });
  // The title's value looks like a tag but stays as it is, while the {SIZE} of the template
  // becomes "1 KB". A second pass would have replaced both.
  EXPECT_EQ(once, QStringLiteral("{SIZE} 1 KB"));
  int count = 0;
  InfoTags(&count);
  EXPECT_EQ(count, 34);
}

TEST_F(OSDSettings, InformationTemplateLoadsEscapesAndIsStoredOnlyWhenEdited) {
  const QByteArray before = prefs.ToXml();
  {
    OptionsForm form(&prefs);
    OSDPage *p = page(form);
    EXPECT_EQ(p->InfoTemplate()->document()->blockCount(), 3) << "the stored escapes are line breaks";
    EXPECT_TRUE(p->InfoPreview()->toPlainText().startsWith(QStringLiteral("Titleavi\n")))
        << p->InfoPreview()->toPlainText().toStdString();
    EXPECT_FALSE(p->InfoTemplate()->isEnabled()) << "the information text is off by default";
    // OK without an edit must leave the stored text alone. The box holds real line breaks where
    // the setting has escapes, so writing it back regardless would change the document.
    EXPECT_TRUE(form.ApplyAll());
  }
  EXPECT_EQ(prefs.ToXml(), before);
  {
    OptionsForm form(&prefs);
    OSDPage *p = page(form);
    p->findChild<QCheckBox *>(QStringLiteral("cbInfoEnabled"))->setChecked(true);
    EXPECT_TRUE(p->InfoTemplate()->isEnabled());
    // The text ends with a line break, so the tag inserted at the end lands on the second line.
    p->InfoTemplate()->setPlainText(QStringLiteral("{ARTIST}\n"));
    // A tag from the menu goes in at the caret.
    p->InfoTemplate()->moveCursor(QTextCursor::End);
    p->TagMenu()->findChild<QAction *>(QStringLiteral("FILENAME"))->trigger();
    // The preview is filled with sample values and follows the edit at once.
    EXPECT_EQ(p->InfoPreview()->toPlainText(), QStringLiteral("Artist\nmovie.avi"));
    EXPECT_TRUE(form.ApplyAll());
  }
  // An edited text is stored with real CR LF breaks, not with the escapes it was loaded from.
  EXPECT_EQ(S::OSD_InfoStr.get(prefs), QStringLiteral("{ARTIST}\r\n{FILENAME}"));
  EXPECT_TRUE(S::OSD_InfoStrEnabled.get(prefs));
}

}  // namespace

namespace {

TEST_F(OSDSettings, SubtitleChoicesAskForAReloadOnlyWhereTheyMust) {
  // Each case makes one change on the page and tells whether OK must then ask for the media to be
  // reloaded.
  struct Case {
    const char *what;
    std::function<void(OSDPage *)> change;
    bool reload;
  } cases[] = {
      {"nothing", [](OSDPage *) {}, false},
      {"show unticked", [](OSDPage *p) { p->findChild<QCheckBox *>(QStringLiteral("cbShowSubs"))->setChecked(false); }, true},
      {"resolution", [](OSDPage *p) { p->findChild<QComboBox *>(QStringLiteral("cbResolution"))->setCurrentIndex(0); }, true},
      {"width only", [](OSDPage *p) { p->findChild<QLineEdit *>(QStringLiteral("edtW"))->setText(QStringLiteral("640")); }, false},
  };
  for (const Case &c : cases) {
    // Back to the defaults, so that a change made by one case is not already stored when the next
    // one runs.
    ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
    OptionsForm form(&prefs);
    OSDPage *p = page(form);
    c.change(p);
    EXPECT_TRUE(form.ApplyAll());
    // Read after ApplyAll, since the request is made while the pages store their values.
    EXPECT_EQ(form.NeedReloadMedia(), c.reload) << c.what;
  }
  // The last case changed just the width: it is stored, though no reload was asked for.
  EXPECT_EQ(S::Subtitles_PicSize_W.get(prefs), 640);
}

TEST_F(OSDSettings, LoadingNothingStoresBothSourcesOffAndSizesTakeDigitsOnly) {
  OptionsForm form(&prefs);
  OSDPage *p = page(form);
  auto *load = p->findChild<QComboBox *>(QStringLiteral("cbLoad"));
  // Entry 1 is the choice to load no subtitles, which makes the source boxes and the folder group
  // pointless.
  load->setCurrentIndex(1);
  EXPECT_FALSE(p->findChild<QWidget *>(QStringLiteral("cbExternal"))->isEnabled());
  EXPECT_FALSE(p->findChild<QWidget *>(QStringLiteral("gbSubDir"))->isEnabled());
  auto *w = p->findChild<QLineEdit *>(QStringLiteral("edtW"));
  auto *h = p->findChild<QLineEdit *>(QStringLiteral("edtH"));
  EXPECT_TRUE(w->isEnabled()) << "the custom resolution is the default";
  w->clear();
  // Sends a key press with its text, as a keyboard would. setText would go round the digit filter
  // that this test is about.
  auto type = [w](int key, const QString &text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
  };
  type(Qt::Key_1, QStringLiteral("1"));
  type(Qt::Key_2, QStringLiteral("2"));
  type(Qt::Key_A, QStringLiteral("a"));
  type(Qt::Key_3, QStringLiteral("3"));
  // The letter between 2 and 3 was dropped without disturbing the rest.
  EXPECT_EQ(w->text(), QStringLiteral("123"));
  type(Qt::Key_Backspace, QString());
  EXPECT_EQ(w->text(), QStringLiteral("12")) << "editing keys work";
  h->clear();
  EXPECT_TRUE(form.ApplyAll());
  // Nothing was unticked by hand: the choice in the list alone switches both sources off.
  EXPECT_FALSE(S::Subtitles_Loading_External.get(prefs));
  EXPECT_FALSE(S::Subtitles_Loading_Embedded.get(prefs));
  EXPECT_EQ(S::Subtitles_Loading_Idx.get(prefs), 1);
  // The number after the backspace, 123 less its last digit.
  EXPECT_EQ(S::Subtitles_PicSize_W.get(prefs), 12);
  EXPECT_EQ(S::Subtitles_PicSize_H.get(prefs), 288) << "empty stores the default";
}

}  // namespace

namespace {

TEST_F(InputPages, ScreenshotTemplateDialogSavesOnEscAndHandsBackTheStoredTextOtherwise) {
  const QString stored = S::App_ScreenShotTimestampInfo.get(prefs);
  // The setting holds the four characters backslash, r, backslash, n and not a real break. The
  // checks below depend on it.
  ASSERT_TRUE(stored.contains(QStringLiteral("\\r\\n")));
  {
    ScrInfoDialog d(&prefs);
    // The dialog turns the escape into a line break for editing.
    EXPECT_EQ(d.Memo()->toPlainText(), QStringLiteral("{TITLE}{FORMAT} \nPosition: {POSITION} / {DURATION}"));
    d.Memo()->setPlainText(QStringLiteral("x"));
    d.findChild<QCheckBox *>(QStringLiteral("cbScrInfoEn"))->setChecked(true);
    d.reject();  // Cancel or the close box
    // After a rejected dialog the caller gets the stored text with its escapes untouched, and the
    // ticked box is not written either.
    EXPECT_EQ(d.ResultText(), stored);
    EXPECT_FALSE(S::App_ScreenShotTimestamp.get(prefs));
  }
  {
    ScrInfoDialog d(&prefs);
    d.Memo()->setPlainText(QStringLiteral("{ARTIST}"));
    d.Memo()->moveCursor(QTextCursor::End);
    d.TagMenu()->findChild<QAction *>(QStringLiteral("TIME"))->trigger();
    d.findChild<QCheckBox *>(QStringLiteral("cbScrInfoEn"))->setChecked(true);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Esc goes to the text box, where it saves and closes, unlike reject(), which throws the edit
    // away.
    QApplication::sendEvent(d.Memo(), &esc);
    EXPECT_TRUE(d.Saved());
    // The tag picked from the menu was inserted at the caret, behind the text.
    EXPECT_EQ(d.ResultText(), QStringLiteral("{ARTIST}{TIME}"));
    EXPECT_TRUE(S::App_ScreenShotTimestamp.get(prefs));
  }
  // An escape written in capitals is a line break too; the default has a real one.
  S::App_ScreenShotTimestampInfo.set(prefs, QStringLiteral("a\\R\\Nb"));
  ScrInfoDialog d(&prefs);
  EXPECT_EQ(d.Memo()->toPlainText(), QStringLiteral("a\nb"));
  // Puts the default text into the box only; the next call stores it.
  d.PutDefault();
  d.Save();
  // The result now holds a real CR LF where the stored default had the written escape.
  EXPECT_EQ(d.ResultText(), QStringLiteral("{TITLE}{FORMAT} \r\nPosition: {POSITION} / {DURATION}"));
}

}  // namespace
