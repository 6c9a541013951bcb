// The play history window over a real "History.ini": filtering, sorting, comments written back
// and coloured, records deleted, files moved to the trash, playlist entries recorded, and the
// kept window place brought back onto the screens.
#include "core/LanguageManager.h"
#include "core/PlayHistory.h"
#include "core/SettingsSchema.h"
#include "openwindows/HistoryWindow.h"
#include "platform/Dialogs.h"
#include "platform/Colors.h"
#include "tests/openwindows/FakeHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include <QHeaderView>
#include <gtest/gtest.h>

namespace S = qx::settings;

namespace {

// A rectangle pushed off the screens keeps its size and moves just far enough to fit: 3000 becomes
// 1280 - 800 = 480. On the second screen the limits are 1280 + 1024 - 800 = 1504 and 768 - 500 =
// 268. Size is cut down when it exceeds the screen, and with no screens the wanted place comes
// back unchanged.
TEST(ClampToAreas, KeepsInsideMovesAndShrinks) {
  const QRect one(0, 0, 1280, 800);
  const QRect two(1280, 0, 1024, 768);
  struct Case {
    const char *what;
    QRect wanted;
    QList<QRect> areas;
    QRect want;
  } cases[] = {
      {"inside stays", QRect(100, 100, 800, 500), {one}, QRect(100, 100, 800, 500)},
      {"off the right edge", QRect(3000, 100, 800, 500), {one}, QRect(480, 100, 800, 500)},
      {"above and left", QRect(-500, -300, 800, 500), {one}, QRect(0, 0, 800, 500)},
      {"larger than the screen", QRect(10, 10, 2000, 1000), {one}, QRect(0, 0, 1280, 800)},
      {"mostly on the second screen", QRect(2000, 500, 800, 500), {one, two}, QRect(1504, 268, 800, 500)},
      {"on the second screen stays", QRect(1300, 10, 800, 500), {one, two}, QRect(1300, 10, 800, 500)},
      {"a screen that is gone", QRect(1300, 10, 800, 500), {one}, QRect(480, 10, 800, 500)},
      {"no screens", QRect(5000, 5000, 10, 10), {}, QRect(5000, 5000, 10, 10)},
  };
  for (const Case &c : cases) EXPECT_EQ(ClampToAreas(c.wanted, c.areas), c.want) << c.what;
}

// Kept columns too wide for the window (the name's default is 700) give way so that every column
// starts on it; narrower ones stay as they were.
TEST(FitHistoryColumns, NameAndCommentGiveWay) {
  // In the default case the first five widths shrink to 652 of 782, leaving 130 for the start of
  // the sixth. Number, date and played time keep 250 of that, so name and comment share 402, split
  // about 700 to 300: 281 and 121. A name of 100 stays as it is and the comment takes the
  // remaining 302. At 400 the name stops at 140 and the comment at 100, even though the five then
  // add up to 490. A list that is not six long is returned untouched.
  const struct {
    const char *what;
    QList<int> widths;
    int available;
    QList<int> want;
  } cases[] = {
      {"defaults in the default window", {50, 700, 100, 100, 300, 700}, 782, {50, 281, 100, 100, 121, 700}},
      {"widths that fit stay", {50, 200, 100, 100, 150, 300}, 782, {50, 200, 100, 100, 150, 300}},
      {"a small window keeps 100 each", {50, 700, 100, 100, 300, 700}, 400, {50, 140, 100, 100, 100, 700}},
      {"a narrow name is not widened", {50, 100, 100, 100, 900, 700}, 782, {50, 100, 100, 100, 302, 700}},
      {"not six columns", {50, 700}, 100, {50, 700}},
  };
  for (const auto &c : cases) EXPECT_EQ(FitHistoryColumns(c.widths, c.available), c.want) << c.what;
}

// Answers every question with Yes and counts them.
class YesDialogs : public qx::platform::Dialogs {
 public:
  qx::platform::DialogButton message(QWidget *, const QString &text, const QString &, qx::platform::DialogIcon,
                                     QList<qx::platform::DialogButton>, qx::platform::DialogButton) override {
    // The text is kept so that a test can check how many questions were put, not just that the
    // answer was Yes.
    asked << text;
    return qx::platform::DialogButton::Yes;
  }
  // The four file choosers return nothing and record nothing; asked holds message texts alone.
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
  QStringList asked;
};

// The window is a member, so it is built before SetUp writes the ini and before a test body sets
// its preferences. The tests therefore rely on the window reading both at Activate or
// LoadPlayHistory, not in its constructor.
class HistoryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The files really exist on disk, because the trash test moves one of them and expects the
    // others to remain unmarked.
    media = qxtest::freshDir(QStringLiteral("media"));
    for (const char *name : {"alpha.mkv", "beta.mkv", "gamma.mkv"})
      qxtest::writeFile(media + QLatin1Char('/') + QLatin1String(name), QByteArray("media"));
    // Three records in file order: gamma 20 min, alpha 10 min, beta 15 min (exactly 900 s).
    qxtest::writeFile(ini(), QStringLiteral("[K1]\r\nfName=gamma.mkv\r\nfpatch=%1/gamma.mkv\r\nprosm=1200\r\n"
                                            "EndPlay=2026-12-03T10:00:00\r\n\r\n"
                                            "[K2]\r\nfName=alpha.mkv\r\nfpatch=%1/alpha.mkv\r\nprosm=600\r\n"
                                            "EndPlay=2026-12-01T10:00:00\r\nprim=old\r\n\r\n"
                                            "[K3]\r\nfName=beta.mkv\r\nfpatch=%1/beta.mkv\r\nprosm=900\r\n"
                                            "EndPlay=2026-12-02T10:00:00\r\nunknown=kept\r\n")
                                 .arg(media)
                                 .toUtf8());
  }
  QString ini() const { return host.data + QStringLiteral("/History.ini"); }
  QTableWidget *grid() { return win.findChild<QTableWidget *>(QStringLiteral("SG")); }
  // Reads the window's records after filtering and sorting, so the order here is the order of the
  // rows.
  QStringList names() {
    QStringList out;
    for (const THistoryRecord &r : win.Rows()) out << r.fileName;
    return out;
  }
  // Loads a separate object from disk, so what a test checks is what was written and not what the
  // window still holds in memory.
  TPlayHistory reread() {
    TPlayHistory h;
    EXPECT_TRUE(h.Load(ini()));
    return h;
  }
  // Mode and text are both set before the click that applies them. In the cases below mode 0 looks
  // in the name, 1 takes the text as minutes played and 2 looks in the comment.
  void filter(int mode, const QString &text) {
    win.findChild<QComboBox *>(QStringLiteral("cbTypFilter"))->setCurrentIndex(mode);
    win.findChild<QLineEdit *>(QStringLiteral("EFiltr"))->setText(text);
    win.BFilterClick();
  }

  // The host must stay declared before the window: members are built in this order and destroyed
  // in reverse, so the host outlives the window that was given it.
  FakeHost host;
  QString media;
  TfrmHistory win{host, nullptr};
};

// The narrow columns (number, last played, played time) show their titles whole.
TEST_F(HistoryWindowTest, NarrowColumnsHoldTheirTitles) {
  win.Activate();
  win.LoadPlayHistory(3);  // sorted by the last play: its title carries the sort mark
  QHeaderView *header = grid()->horizontalHeader();
  for (int c : {int(TfrmHistory::ColNumber), int(TfrmHistory::ColDate), int(TfrmHistory::ColPlayed)}) {
    const QString title = grid()->horizontalHeaderItem(c)->text();
    // Measured with the header's own font, plus 8 pixels so that the title does not touch the
    // edges.
    EXPECT_GE(grid()->columnWidth(c), header->fontMetrics().horizontalAdvance(title) + 8) << title.toStdString();
  }
}

// With the history switched off the window says so and where to switch it on; with it on,
// no such line.
TEST(HistoryWindowSwitch, TheWindowSaysWhenTheHistoryIsOff) {
  // Each pass needs a new window, since the switch is set before construction and the line is
  // looked up without calling Activate.
  for (bool on : {false, true}) {
    FakeHost host;
    S::History_EnableHistory.set(host.Prefs(), on);
    TfrmHistory win{host, nullptr};
    auto *line = win.findChild<QLabel *>(QStringLiteral("lblHistoryOff"));
    // findChild also finds hidden children, so with the history on the label must not exist at
    // all; hiding it would not pass.
    EXPECT_EQ(line != nullptr, !on) << on;
    if (line) EXPECT_EQ(line->text(), Translate("History.Off"));
  }
}

TEST_F(HistoryWindowTest, FiltersAndSorts) {
  win.Activate();
  win.LoadPlayHistory(1);
  // Sort kind 1 keeps the order of the sections in the file.
  EXPECT_EQ(names(), (QStringList{"gamma.mkv", "alpha.mkv", "beta.mkv"}));
  // The stored 1200 seconds are shown as hours, minutes and seconds.
  EXPECT_EQ(grid()->item(0, TfrmHistory::ColPlayed)->text(), QStringLiteral("00:20:00"));
  EXPECT_EQ(grid()->item(2, TfrmHistory::ColNumber)->text(), QStringLiteral("3"));

  // The text 15 means 15 * 60 = 900 seconds and the limit is inclusive, so beta stays and alpha
  // with 600 goes. Text that is no number filters nothing in mode 1, names match without regard to
  // case, and "ol" is found in alpha's comment "old". The last case must stay last: it clears the
  // filter for the sorting checks and leaves mode 0, which is expected again after closing.
  struct Case {
    int mode;
    const char *text;
    QStringList want;
  } cases[] = {
      {1, "15", {"gamma.mkv", "beta.mkv"}},  // at least 900 s
      {1, "abc", {"gamma.mkv", "alpha.mkv", "beta.mkv"}},
      {0, "ALP", {"alpha.mkv"}},
      {2, "ol", {"alpha.mkv"}},
      {3, "beta", {"beta.mkv"}},
      {0, "", {"gamma.mkv", "alpha.mkv", "beta.mkv"}},
  };
  for (const Case &c : cases) {
    filter(c.mode, QLatin1String(c.text));
    EXPECT_EQ(names(), c.want) << c.mode << " " << c.text;
  }

  win.LoadPlayHistory(3);  // oldest first
  // The order follows EndPlay: alpha on the 1st, beta on the 2nd, gamma on the 3rd.
  EXPECT_EQ(names(), (QStringList{"alpha.mkv", "beta.mkv", "gamma.mkv"}));
  EXPECT_TRUE(grid()->horizontalHeaderItem(TfrmHistory::ColDate)->text().startsWith(QStringLiteral("[*] ")));
  // The current cell in the played-time column sorts nothing; in the name column by name.
  grid()->setCurrentCell(0, TfrmHistory::ColPlayed);
  win.SortByCurrentColumn();
  EXPECT_EQ(win.SortKind(), 3);
  grid()->setCurrentCell(1, TfrmHistory::ColName);
  win.SortByCurrentColumn();
  // By name and by last play these records come out in the same order, so the sort kind is what
  // proves that the sort changed.
  EXPECT_EQ(win.SortKind(), 2);
  EXPECT_EQ(names(), (QStringList{"alpha.mkv", "beta.mkv", "gamma.mkv"}));
  // The cell was set on row 1 before sorting; the sort puts the cursor back on the first row.
  EXPECT_EQ(grid()->currentRow(), 0);

  // Closing keeps the sort and the filter mode.
  win.reject();
  EXPECT_EQ(S::History_SortTyp.get(host.Prefs()), 2);
  EXPECT_EQ(S::History_TypFilter.get(host.Prefs()), 0);
}

TEST_F(HistoryWindowTest, EditedCommentIsWrittenAndColoursTheName) {
  // Sets the text of the second comment colour; a record whose comment equals it gets that colour
  // behind its name.
  S::WriteText(host.Prefs(), *S::History_Comment_Text2.row(), QStringLiteral("seen"));
  win.Activate();
  win.LoadPlayHistory(1);
  // Changing the item is all the test does: the window has to notice the edit and write it to the
  // file without a save call.
  grid()->item(2, TfrmHistory::ColComment)->setText(QStringLiteral("seen"));
  TPlayHistory h = reread();
  EXPECT_EQ(h.Value(QStringLiteral("K3"), QStringLiteral("prim")), QStringLiteral("seen"));
  // Writing one comment must carry over keys the window has no use for, and leave the other
  // records' comments alone.
  EXPECT_EQ(h.Value(QStringLiteral("K3"), QStringLiteral("unknown")), QStringLiteral("kept"));
  EXPECT_EQ(h.Value(QStringLiteral("K2"), QStringLiteral("prim")), QStringLiteral("old"));
  EXPECT_EQ(grid()->item(2, TfrmHistory::ColName)->background().color(),
            qx::platform::colorFromTColor(S::History_Comment_Color2.get(host.Prefs())));
  // Alpha's comment "old" matches no colour text, so its name has no brush at all.
  EXPECT_EQ(grid()->item(1, TfrmHistory::ColName)->background().style(), Qt::NoBrush);
  // Only the comment column is editable.
  EXPECT_TRUE(grid()->item(0, TfrmHistory::ColComment)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(grid()->item(0, TfrmHistory::ColName)->flags() & Qt::ItemIsEditable);
}

TEST_F(HistoryWindowTest, DeletesRecordsOfTheSelectedRange) {
  win.Activate();
  win.LoadPlayHistory(1);
  grid()->setCurrentCell(0, 2);
  // The range is top, left, bottom, right: rows 0 and 1, three cells in each. A row counts once
  // however many of its cells are selected, so gamma and alpha go and K3 remains. No YesDialogs is
  // installed here, so the records go without a Yes.
  grid()->setRangeSelected(QTableWidgetSelectionRange(0, 1, 1, 3), true);
  win.NDeleteClick();
  EXPECT_EQ(names(), QStringList{"beta.mkv"});
  TPlayHistory h = reread();
  EXPECT_EQ(h.SectionCount(), 1);
  EXPECT_TRUE(h.Contains(QStringLiteral("K3")));
}

TEST_F(HistoryWindowTest, DeletedFilesGoToTheTrashAndTheRecordsStay) {
  YesDialogs yes;
  // The dialogs are a global pointer to a local object. It is reset right after the click and
  // ahead of the first ASSERT, which would leave the test early and let the pointer dangle.
  qx::platform::setDialogs(&yes);
  S::History_ChekFileExist.set(host.Prefs(), true);
  win.Activate();
  win.LoadPlayHistory(1);
  grid()->setCurrentCell(1, 2);  // alpha
  win.N_DeleteFileClick();
  qx::platform::setDialogs(nullptr);
  ASSERT_EQ(yes.asked.size(), 1);
  EXPECT_FALSE(QFile::exists(media + QStringLiteral("/alpha.mkv")));
  EXPECT_TRUE(QFile::exists(media + QStringLiteral("/beta.mkv")));
  // In the desktop's trash, where the user can take it back.
  const QString trash = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Trash/files/alpha.mkv");
  // The desktop trash uses this folder for files on the same file system as the home data; the
  // media folder has to be on that one too, or the file may land in another trash.
  EXPECT_TRUE(QFile::exists(trash)) << trash.toStdString();
  EXPECT_TRUE(host.alerts.isEmpty()) << host.alerts.join('\n').toStdString();
  EXPECT_EQ(names().size(), 3);
  // The files are looked up off the window's thread; the rows are marked once that answers.
  QElapsedTimer looked;
  // Processing events is what lets the answer from the other thread arrive. After 20 seconds the
  // loop gives up and the check below fails, so a lost answer cannot hang the run.
  looked.start();
  while (grid()->item(1, TfrmHistory::ColMissing)->text().isEmpty() && looked.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(grid()->item(1, TfrmHistory::ColMissing)->text(), QStringLiteral("*"));
  // Gamma is still on disk, so its row must stay unmarked.
  EXPECT_EQ(grid()->item(0, TfrmHistory::ColMissing)->text(), QString());
  EXPECT_EQ(grid()->item(1, TfrmHistory::ColPath)->background().color(), qx::platform::colorFromTColor(8421504));
}

TEST_F(HistoryWindowTest, WithoutConfirmationNothingIsDeleted) {
  win.Activate();
  win.LoadPlayHistory(1);
  grid()->setCurrentCell(1, 2);
  win.N_DeleteFileClick();  // the unattended answer is No
  EXPECT_TRUE(QFile::exists(media + QStringLiteral("/alpha.mkv")));
}

TEST_F(HistoryWindowTest, RecordsSelectedPlaylistEntriesKeepingTheirTotals) {
  S::History_Comment_DefaultInPLComent.set(host.Prefs(), QStringLiteral("from list"));
  // The entry already there shows at the end of the test that N_ToPLClick appends and does not
  // replace.
  host.list << QStringLiteral("x");
  host.selected = {{media + QStringLiteral("/alpha.mkv"), QStringLiteral("K2")},
                   {media + QStringLiteral("/new.mkv"), QStringLiteral("K9")},
                   {media + QStringLiteral("/unreadable.mkv"), QString()}};
  win.Activate();
  win.N_In_PLClick();
  TPlayHistory h = reread();
  // Three records were there; K2 is updated in place, K9 is new, and the entry with an empty key
  // adds none.
  EXPECT_EQ(h.SectionCount(), 4);
  // A known record keeps its played time, while a new one starts at 0.
  EXPECT_EQ(h.Value(QStringLiteral("K2"), QStringLiteral("prosm")), QStringLiteral("600"));
  EXPECT_EQ(h.Value(QStringLiteral("K9"), QStringLiteral("prosm")), QStringLiteral("0"));
  EXPECT_EQ(h.Value(QStringLiteral("K9"), QStringLiteral("fName")), QStringLiteral("new.mkv"));
  EXPECT_EQ(h.Value(QStringLiteral("K9"), QStringLiteral("prim")), QStringLiteral("from list"));
  // The date comes from the clock, so the test asks only that it can be parsed.
  EXPECT_TRUE(TPlayHistory::ParseDate(h.Value(QStringLiteral("K9"), QStringLiteral("EndPlay"))).isValid());
  EXPECT_EQ(names().size(), 4);
  // The file that could not be read is named, not dropped without a word.
  ASSERT_EQ(host.alerts.size(), 1);
  EXPECT_TRUE(host.alerts[0].startsWith(Translate("History.NotRecorded")));
  EXPECT_TRUE(host.alerts[0].contains(media + QStringLiteral("/unreadable.mkv")));

  // The selected rows go to the end of the playlist.
  grid()->setCurrentCell(0, 2);
  // K2 kept its place and K9 came after the old records, so rows 0 and 1 are still gamma and
  // alpha.
  grid()->setRangeSelected(QTableWidgetSelectionRange(0, 1, 1, 2), true);
  win.N_ToPLClick();
  EXPECT_EQ(host.list, (QStringList{"x", media + "/gamma.mkv", media + "/alpha.mkv"}));
}

// Keys read from the files after the click are recorded when they come, and the grid shows them.
TEST_F(HistoryWindowTest, EntriesWhoseKeysComeLaterAreRecordedThen) {
  host.list << QStringLiteral("x");
  host.selected = {{media + QStringLiteral("/new1.mkv"), QStringLiteral("K7")}};
  OpenWindowsHost::EntryKeys second;
  second.keyed = {{media + QStringLiteral("/new2.mkv"), QStringLiteral("K8")}};
  OpenWindowsHost::EntryKeys third;
  third.keyed = {{media + QStringLiteral("/new3.mkv"), QStringLiteral("K9")}};
  third.unreadable = {media + QStringLiteral("/gone.mkv")};
  // These batches wait in the host until tellLater hands them over, which separates what the click
  // records from what comes afterwards.
  host.later = {second, third};
  win.Activate();
  win.N_In_PLClick();
  // K7 had its key at the click and is recorded at once: three old records and one new. K8 and K9
  // bring the count to six later.
  EXPECT_EQ(reread().SectionCount(), 4);
  EXPECT_TRUE(host.alerts.isEmpty());
  host.tellLater();
  const TPlayHistory h = reread();
  EXPECT_EQ(h.SectionCount(), 6);
  EXPECT_EQ(h.Value(QStringLiteral("K8"), QStringLiteral("fName")), QStringLiteral("new2.mkv"));
  EXPECT_EQ(h.Value(QStringLiteral("K9"), QStringLiteral("fpatch")), media + QStringLiteral("/new3.mkv"));
  EXPECT_EQ(names().size(), 6);
  // The alert for the unreadable file comes with its batch, and the two batches together raise
  // just one.
  ASSERT_EQ(host.alerts.size(), 1);
  EXPECT_TRUE(host.alerts[0].contains(media + QStringLiteral("/gone.mkv")));
}

TEST_F(HistoryWindowTest, UnreadableHistoryIsReportedAndKept) {
  // The length is given because the data starts with a zero byte, where a plain string constructor
  // would stop and give an empty array. Ten counts the nine written bytes and the literal's
  // closing zero.
  const QByteArray binary("\x00\x01\x02[K1]\r\n", 10);
  qxtest::writeFile(ini(), binary);
  win.Activate();
  win.LoadPlayHistory(1);
  EXPECT_TRUE(win.Rows().empty());
  // Activate and LoadPlayHistory together report the bad file once.
  ASSERT_EQ(host.alerts.size(), 1);
  // Deleting with nothing loaded must not write an empty history over the file that could not be
  // read.
  win.NDeleteClick();
  EXPECT_EQ(qxtest::readFile(ini()), binary);
}

}  // namespace
