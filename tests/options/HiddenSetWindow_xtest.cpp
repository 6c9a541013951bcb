// The hidden-settings editor's window on a real X server, opened through the entry point the
// options dialog's System page calls, over a settings store bound to a file.
#include "core/Core.h"
#include "options/HiddenSetWindow.h"
#include "options/SystemPageActions.h"
#include "core/XMLPrefs.h"
#include "platform/Dialogs.h"

#include "TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

namespace P = qx::platform;

namespace {

// Answers file choosers with a set path and records messages.
class FakeDialogs : public P::Dialogs {
 public:
  // Returned by the file choosers, whatever folder or filter they are asked for; a test sets it
  // before it triggers the action.
  QString file;
  QStringList messages;
  // Given to every question regardless of the default offered, so a test that wants a refusal has
  // to set No first.
  P::DialogButton answer = P::DialogButton::Yes;
  P::DialogButton message(QWidget *, const QString &text, const QString &, P::DialogIcon, QList<P::DialogButton>,
                          P::DialogButton) override {
    messages << text;
    return answer;
  }
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return file; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {file}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return file; }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

// Filters hide rows and do not remove them, so rowCount stays the same and the hidden flag has to
// be asked.
int visibleRows(QTableWidget *grid) {
  int n = 0;
  for (int r = 0; r < grid->rowCount(); ++r) n += grid->isRowHidden(r) ? 0 : 1;
  return n;
}

// Column 1 holds the key, column 2 the value and column 3 the player's value. Hidden rows are
// found too, and -1 means that the key is not in the table.
int rowOf(QTableWidget *grid, const QString &key) {
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->item(r, 1)->text() == key) return r;
  return -1;
}

// True when the X server shows the window `w` as it paints itself.
bool onScreen(QWidget *w) {
  // The order matters: a widget has no window handle until its native window is created, so the
  // handle is tested before it is used.
  if (!w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed()) return false;
  return qxtest::shownAsPainted(w);
}

// Runs `then` once `w` is on the screen (checked from the event loop, so it also works inside
// a modal loop).
void whenOnScreen(QWidget *w, std::function<void()> then) {
  // The timer is a child of `w` and goes with it if the window is never shown.
  auto *poll = new QTimer(w);
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, w, [w, poll, then = std::move(then)] {
    if (!onScreen(w)) return;
    // Stopped before `then` runs: a callback such as one calling shoot spins the event loop, and a
    // timer still running would start it a second time. deleteLater is used because this code runs
    // inside the timer's own signal.
    poll->stop();
    poll->deleteLater();
    then();
  });
  poll->start();
}

// The whole Xvfb screen as a PNG in the test's folder (looked at by hand), once `w` shows.
void shoot(QWidget *w, const QString &name) {
  // The result of the wait is ignored, so a window that never shows does not fail the test here;
  // the picture decides nothing.
  qxtest::spinUntil([w] { return onScreen(w); });
  QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                               QDir::currentPath() + u'/' + name + QStringLiteral(".png")});
}

class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A core object of its own (settings from the defaults, the English language file), as
    // the options dialog finds it.
    dir = qxtest::freshDir(QStringLiteral("editor"));
    // QFile::copy creates no folders, so Langs has to be there first.
    QDir().mkpath(dir + QStringLiteral("/Langs"));
    QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/Langs/english.txt"),
                dir + QStringLiteral("/Langs/english.txt"));
    // Both variables are set before the core is constructed, so that it starts with this test's
    // folders.
    qputenv("QX_PROGRAM_DIR", dir.toUtf8());
    qputenv("XDG_DATA_HOME", qxtest::freshDir(QStringLiteral("xdg")).toUtf8());
    Core = new TCore(QStringList{QStringLiteral("QX")});
    ASSERT_NE(Core->Prefs, nullptr);
    CXMLPrefs &prefs = *Core->Prefs;
    // Stored before the window is made, so that it opens near the top left corner of the screen.
    prefs.SetInteger(QStringLiteral("HiddenSet.Forms.HSLeft"), 20);
    prefs.SetInteger(QStringLiteral("HiddenSet.Forms.HSTop"), 20);
    P::setDialogs(&dialogs);
    window = std::make_unique<HiddenSetWindow>(&prefs);
    grid = window->findChild<QTableWidget *>(QStringLiteral("SG"));
    ASSERT_NE(grid, nullptr);
  }
  // The window holds a pointer to the settings, which belong to the core, so it goes first. Core
  // is tested because this also runs when an ASSERT in SetUp has failed.
  void TearDown() override {
    window.reset();
    P::setDialogs(nullptr);
    if (Core) {
      Core->Destroy(false);
      delete Core;
      Core = nullptr;
    }
  }
  CXMLPrefs &prefs() { return *Core->Prefs; }
  QString dir;
  FakeDialogs dialogs;
  std::unique_ptr<HiddenSetWindow> window;
  // Owned by the window, so it is not valid after window.reset().
  QTableWidget *grid = nullptr;
};

TEST_F(EditorWindow, TableModeShowsTheCategoriesAndStoresTypedValuesLive) {
  window->Prepare();
  window->show();
  ASSERT_TRUE(qxtest::spinUntil([&] { return window->isVisible(); }));
  // The grid has a row for each of the 393 settings from the start; the filters decide how many of
  // them show.
  EXPECT_EQ(grid->rowCount(), 393);
  EXPECT_EQ(visibleRows(grid), 50);
  EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("[DEFAULTSET] 50"))) << window->windowTitle().toStdString();
  EXPECT_TRUE(grid->isColumnHidden(3));  // the player column: table mode
  for (const char *fileOnly : {"N_Save_Ini", "N_Del_Selected", "N_IniToXml", "N_Del_Ravno"})
    EXPECT_FALSE(window->Action(QLatin1String(fileOnly))->isEnabled()) << fileOnly;
  shoot(window.get(), QStringLiteral("hiddenset-table"));

  struct Step { const char *item; bool on; int visible; };
  // The first group has 50 rows. Switching on the second adds 24 (74), switching off the first
  // leaves 24, the third adds 319 (343), and the first again makes 393. The fourth adds nothing,
  // but its switch is looked for in the settings at the end.
  const Step steps[] = {{"N_PFilter_2", true, 74}, {"N_PFilter_1", false, 24}, {"N_PFilter_3", true, 343},
                        {"N_PFilter_1", true, 393}, {"N_PFilter_4", true, 393}};
  for (const Step &s : steps) {
    window->Action(QLatin1String(s.item))->setChecked(s.on);
    EXPECT_EQ(visibleRows(grid), s.visible) << s.item;
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("] %1").arg(s.visible)));
  }
  auto *filter = window->findChild<QLineEdit *>(QStringLiteral("EFiltr"));
  // The text is in lower case while the key is Zarar.SizeSleep, so the filter has to ignore case.
  // It takes effect with the button, not while typing.
  filter->setText(QStringLiteral("sizesleep"));
  window->findChild<QPushButton *>(QStringLiteral("BFilter"))->click();
  EXPECT_EQ(visibleRows(grid), 1);

  // Typing a value stores it; a word for a number is refused with a message.
  const int row = rowOf(grid, QStringLiteral("Zarar.SizeSleep"));
  ASSERT_GE(row, 0);
  // The row is made current because the comment box is checked further down.
  grid->setCurrentCell(row, 2);
  // Setting an item's text raises the same change signal as an edit by hand, and so goes through
  // the storing code.
  grid->item(row, 2)->setText(QStringLiteral("2500"));
  EXPECT_EQ(prefs().GetInteger(QStringLiteral("Zarar.SizeSleep")), 2500);
  EXPECT_TRUE(window->Model().liveChanged());
  grid->item(row, 2)->setText(QStringLiteral("fast"));
  EXPECT_EQ(prefs().GetInteger(QStringLiteral("Zarar.SizeSleep")), 2500);
  // The refused word is also replaced in the cell, so that the table does not show a value the
  // settings do not hold.
  EXPECT_EQ(grid->item(row, 2)->text(), QStringLiteral("2500"));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("fast")));
  EXPECT_TRUE(window->findChild<QPlainTextEdit *>(QStringLiteral("MComment"))->toPlainText().contains(QStringLiteral("resized")));
  shoot(window.get(), QStringLiteral("hiddenset-filtered"));

  // Closing keeps the switches and the layout in the settings.
  window->close();
  EXPECT_EQ(prefs().GetInteger(QStringLiteral("HiddenSet.UserFilter4")), 1);
  EXPECT_GE(prefs().GetInteger(QStringLiteral("HiddenSet.Forms.HSWidth")), 750);
}

TEST_F(EditorWindow, FileModeMarksDifferencesAndUnknownKeys) {
  // Three kinds of entry: a value that differs from the player's, one that equals it, and a key
  // the player does not know.
  dialogs.file = qxtest::writeFile(dir + QStringLiteral("/UserSet.ini"),
                                   "[Zarar.SizeSleep]\nType=WRITEINTEGER\nValue=777\nComment=Wait\nUserFilter=3\n\n"
                                   "[Zarar.StopFile]\nType=WRITEBOOL\nValue=1\nUserFilter=3\n\n"
                                   "[No.Such.Key]\nType=WRITEINTEGER\nValue=5\nUserFilter=3\n");
  window->Prepare();
  window->show();
  ASSERT_TRUE(qxtest::spinUntil([&] { return window->isVisible(); }));
  // The action asks for a file and gets dialogs.file, so that must be set by now.
  window->Action(QStringLiteral("N_Load_Alternativa"))->trigger();
  EXPECT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(visibleRows(grid), 3);
  EXPECT_FALSE(grid->isColumnHidden(3));
  EXPECT_TRUE(window->Action(QStringLiteral("N_Save_Ini"))->isEnabled());
  EXPECT_TRUE(window->findChild<QCheckBox *>(QStringLiteral("cbR"))->isVisible());
  const int unknown = rowOf(grid, QStringLiteral("No.Such.Key"));
  EXPECT_EQ(grid->item(unknown, 3)->background().color(), QColor(Qt::red));
  const int sleep = rowOf(grid, QStringLiteral("Zarar.SizeSleep"));
  // The value cell is compared with the key cell of its own row, so the test needs no fixed colour
  // for a difference.
  EXPECT_NE(grid->item(sleep, 2)->background().color(), grid->item(sleep, 1)->background().color());
  shoot(window.get(), QStringLiteral("hiddenset-file"));

  window->findChild<QCheckBox *>(QStringLiteral("cbR"))->setChecked(true);
  EXPECT_EQ(visibleRows(grid), 2);  // StopFile is the same in file and player
  EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("] 2")));

  // Deleting asks first; "No" keeps the rows.
  grid->setCurrentCell(sleep, 1);
  dialogs.answer = P::DialogButton::No;
  window->Action(QStringLiteral("N_Del_Selected"))->trigger();
  EXPECT_EQ(grid->rowCount(), 3);
  dialogs.answer = P::DialogButton::Yes;
  // The answer is Yes again by now, in case the action asks first. The file's 777 must then be in
  // the player's settings.
  window->Action(QStringLiteral("N_All_IniToXml"))->trigger();
  EXPECT_EQ(prefs().GetInteger(QStringLiteral("Zarar.SizeSleep")), 777);
}

TEST_F(EditorWindow, TheOptionsEntryPointAsksForARestartAfterALiveChange) {
  // The System page's button: modal; a restart is asked for only when a setting changed.
  RestartOnExit = false;
  // Arranged before the call, because ExpertClicked is modal and does not return until the window
  // is closed. The first round closes it unchanged.
  whenOnScreen(window.get(), [&] { window->close(); });
  EXPECT_FALSE(qx::transfer::ExpertClicked(*window, {}));
  EXPECT_FALSE(RestartOnExit);
  whenOnScreen(window.get(), [&] {
    // StopFile is on by default, so "0" is a real change.
    grid->item(rowOf(grid, QStringLiteral("Zarar.StopFile")), 2)->setText(QStringLiteral("0"));
    shoot(window.get(), QStringLiteral("hiddenset-modal"));
    window->close();
  });
  EXPECT_TRUE(qx::transfer::ExpertClicked(*window, {}));
  EXPECT_TRUE(RestartOnExit);
  // A global flag, put back so that it does not reach the next test.
  RestartOnExit = false;
  EXPECT_FALSE(prefs().GetBool(QStringLiteral("Zarar.StopFile")));
  // The settings file holds it once the store saves.
  ASSERT_TRUE(prefs().Save());
  // A second store is loaded from the file, which proves that the value is on disk and not just in
  // memory.
  CXMLPrefs back;
  ASSERT_TRUE(back.LoadPrefsFromFile(prefs().FileName()));
  EXPECT_FALSE(back.GetBool(QStringLiteral("Zarar.StopFile")));
}

TEST_F(EditorWindow, PartialExportThenImportThroughThePageRestoresAndAsksForARestart) {
  RestartOnExit = false;
  // The path ends in a slash because file names are appended to it directly.
  const QString data = qxtest::freshDir(QStringLiteral("data")) + u'/';
  dialogs.file = data + QStringLiteral("UserSet.ini");
  prefs().SetInteger(QStringLiteral("Zarar.SizeSleep"), 4321);
  prefs().SetBool(QStringLiteral("OSD.Info.AlertMsg"), false);
  QStringList progress;
  qx::transfer::PageHooks hooks;
  hooks.progress = [&](const QString &t) { progress << t; };
  // An export changes no setting, so it returns false and asks for no restart.
  EXPECT_FALSE(qx::transfer::PartialExportClicked(nullptr, &prefs(), data, hooks));
  EXPECT_EQ(progress.last(), QStringLiteral("Settings exported."));
  // The progress runs to the number of settings in the table, 393.
  EXPECT_TRUE(progress.contains(QStringLiteral("393 - 393")));
  EXPECT_FALSE(RestartOnExit);
  // Both values are changed after the export, so the checks below can pass only if the import
  // brought them back.
  prefs().SetInteger(QStringLiteral("Zarar.SizeSleep"), 1);
  prefs().SetBool(QStringLiteral("OSD.Info.AlertMsg"), true);
  EXPECT_TRUE(qx::transfer::PartialImportClicked(nullptr, &prefs(), data, hooks));
  EXPECT_EQ(prefs().GetInteger(QStringLiteral("Zarar.SizeSleep")), 4321);
  EXPECT_FALSE(prefs().GetBool(QStringLiteral("OSD.Info.AlertMsg")));
  EXPECT_TRUE(RestartOnExit);
  // Cleared here so that the failing import below can show that it leaves the flag alone.
  RestartOnExit = false;

  // A hostile file: told, nothing stored, no restart, the dialog stays.
  dialogs.file = qxtest::writeFile(data + QStringLiteral("bad.ini"),
                                   "[Zarar.SizeSleep]\nType=WRITEINTEGER\nValue=1\n"
                                   "[Zarar.PlusDelay]\nType=WRITEINTEGER\nValue=;rm -rf\n");
  // Messages from the export and import above must not count towards the one expected now.
  dialogs.messages.clear();
  EXPECT_FALSE(qx::transfer::PartialImportClicked(nullptr, &prefs(), data, hooks));
  // The file's first entry is valid and would set 1. That 4321 is still there shows that the whole
  // file is checked before anything is stored.
  EXPECT_EQ(prefs().GetInteger(QStringLiteral("Zarar.SizeSleep")), 4321);
  EXPECT_FALSE(RestartOnExit);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].startsWith(QStringLiteral("The settings were not imported")));
}

}  // namespace
