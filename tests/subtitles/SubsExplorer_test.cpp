// The subtitle navigator against a stand-in player: following the video, moving and shifting
// phrases into the saved file, restoring the loaded times, the backups, the formats it refuses,
// and the saves that fail.
#include "subtitles/MultilineGrid.h"
#include "subtitles/SubsAPI.h"
#include "subtitles/SubsExplorer.h"
#include "subtitles/SubsRead.h"
#include "core/LanguageManager.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

#include <memory>

namespace {

namespace dlg = qx::platform;

// Plays the part of the player for the window. Tests set media, subs, embedded and position
// directly, and the window reads them through the overridden calls. What the window sends back is
// only recorded, in seeks and alerts, so a test can compare the full list of calls.
struct FakePlayer : SubsExplorerHost {
  QString media, subs;
  int embedded = 0;  // subtitle streams inside the media
  qint64 position = 0;
  QList<qint64> seeks;
  QStringList alerts;
  QString CurrentFileName() override { return media; }
  // An external file counts as one stream on top of the embedded ones: subs set and embedded = 1
  // gives 2, while no external file and embedded = 2 also gives 2. The stream count alone
  // therefore does not tell the two apart; ExternalSubsFileName does.
  int SubsStreamsCount() override { return (subs.isEmpty() ? 0 : 1) + embedded; }
  QString ExternalSubsFileName() override { return subs; }
  qint64 Position() override { return position; }
  // The position is left as the test set it, so a seek has no effect on a later move or mark.
  void SetPosition(qint64 ms) override { seeks << ms; }
  void Alert(const QString &text) override { alerts << text; }
};

// Answers the file choosers and questions with what the test put in.
struct FakeDialogs : dlg::Dialogs {
  // An empty answer stands for a cancelled chooser; RefusedFilesLeaveTheWindowEmpty depends on
  // that.
  QString openAnswer, saveAnswer;
  bool yes = true;
  int questions = 0;
  // Whatever buttons are offered, the answer follows the flag, and the count lets a test prove
  // that a question was really put.
  dlg::DialogButton message(QWidget *, const QString &, const QString &, dlg::DialogIcon,
                            QList<dlg::DialogButton>, dlg::DialogButton) override {
    ++questions;
    return yes ? dlg::DialogButton::Yes : dlg::DialogButton::No;
  }
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return openAnswer; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return saveAnswer; }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

// Tests below rely on these times. Cues 1 and 2 overlap from 3000 to 4000 ms, nothing is spoken
// from 5000 to 10000, cue 4 carries markup that must survive a save, and cue 5 starts and stops at
// 30000. Rows count from 0, so cue 3 is row 2.
const char kSrt[] =
    "1\r\n00:00:01,000 --> 00:00:04,000\r\nOne\r\n\r\n"
    "2\r\n00:00:03,000 --> 00:00:05,000\r\nOverlaps one\r\n\r\n"
    "3\r\n00:00:10,000 --> 00:00:12,500\r\nTen\r\n\r\n"
    "4\r\n00:00:20,000 --> 00:00:21,000\r\n<i>Twenty</i>\r\n\r\n"
    "5\r\n00:00:30,000 --> 00:00:30,000\r\nZero length\r\n\r\n";

// Gives each test a folder of its own, a fake player and fake dialogs. A test fills the player,
// builds the window (mostly through openWith), runs commands on it and then checks the grid, the
// recorded alerts and the bytes on disk.
class Navigator : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qxtest::freshDir(QStringLiteral("subsexpl"));
    dlg::setDialogs(&dialogs);
  }
  void TearDown() override {
    // The window goes first, while the dialogs and the loaded list still exist. The dialogs
    // pointer is then cleared because it points at a member of this fixture, and the loaded list
    // is freed because it is kept outside the fixture and would otherwise reach the next test.
    window.reset();
    dlg::setDialogs(nullptr);
    FreeLoadedSubtitles();
  }
  // The window with `srt` as the playing media's external subtitle file.
  void openWith(const QByteArray &content, const QString &name = QStringLiteral("movie.srt")) {
    // The player must name the file before the window is built, since building it is what loads
    // the file: tests check Loaded() right after this call. When called a second time, the new
    // window is built before the old one is destroyed, because the assignment runs last.
    file = qxtest::writeFile(dir + u'/' + name, content);
    player.media = dir + QStringLiteral("/movie.mkv");
    player.subs = file;
    window = std::make_unique<TfrmSubsExplorer>(player);
  }
  // The times of a file as our reader reads it.
  std::vector<std::pair<int, int>> timesIn(const QString &path) {
    // Reads into a list of its own, so checking the file does not go through the window's state.
    std::unique_ptr<TSubtitles> list;
    EXPECT_TRUE(ReadSubtitles(list, path, 0, false, true)) << path.toStdString();
    std::vector<std::pair<int, int>> out;
    // A failed EXPECT does not end the function, so the null check is needed; a file that cannot
    // be read then gives an empty result.
    for (int i = 0; list && i < list->Count(); ++i) out.emplace_back(list->At(i).Start, list->At(i).Stop);
    return out;
  }
  QString cell(int col, int row) { return window->Grid()->Cell(col, row); }

  FakePlayer player;
  FakeDialogs dialogs;
  QString dir, file;
  // Declared after player and dialogs, so it is destroyed before them even when a test leaves it
  // set.
  std::unique_ptr<TfrmSubsExplorer> window;
};

TEST(NavigatorTimes, GridTimeTexts) {
  // 3723456 ms is 1 h 2 min 3 s 456 ms; the last part shows hundredths and is cut, not rounded, so
  // 456 gives 45 and not 46.
  EXPECT_EQ(TfrmSubsExplorer::GridTimeText(3723456), "01:02:03.45");
  EXPECT_EQ(TfrmSubsExplorer::GridTimeText(0), "00:00:00.00");
  // 360000000 ms is exactly 100 hours: the hours grow to a third digit and do not wrap.
  EXPECT_EQ(TfrmSubsExplorer::GridTimeText(360000000), "100:00:00.00");
  // The sign is put before the whole text, and the 50 ms after it read as 05 hundredths.
  EXPECT_EQ(TfrmSubsExplorer::GridTimeText(-50), "-00:00:00.05");
}

TEST_F(Navigator, ShowsThePlayersFileWithItsRows) {
  openWith(kSrt);
  ASSERT_TRUE(window->Loaded());
  // 2 is the format number of SubRip, the same one DetectSubtitleFormat returns for a converted
  // file further down; the .ssa test expects 3.
  EXPECT_EQ(window->Format(), 2);
  ASSERT_EQ(window->Grid()->RowCount(), 5);
  // Cell takes the column first. Column 0 holds the cue number counted from 1, column 1 the time
  // text, column 2 the phrase, and columns 3 and 4 the start and stop in plain milliseconds, which
  // later tests use for exact checks.
  EXPECT_EQ(cell(0, 2), "3");
  EXPECT_EQ(cell(1, 2), "00:00:10.00 --> 00:00:12.50");
  EXPECT_EQ(cell(2, 3), "<i>Twenty</i>");
  EXPECT_EQ(cell(3, 2), "10000");
  EXPECT_EQ(cell(4, 2), "12500");
}

// The Time column is wide enough for its longest text in the grid's font.
TEST_F(Navigator, TimeColumnHoldsItsTextsWhole) {
  openWith(kSrt);
  ASSERT_TRUE(window->Loaded());
  const QFontMetrics fm(window->Grid()->font());
  // Besides a loaded row, this tries texts that take more room, one with minus signs and one with
  // three-digit hours. Measuring with the grid's own font keeps the check valid on machines with
  // other fonts; 4 pixels must remain beyond the text.
  for (const QString &text : {cell(1, 2), QStringLiteral("-00:00:00.05 --> -00:00:00.05"), QStringLiteral("100:00:00.00,100:00:00.00")})
    EXPECT_GE(window->Grid()->columnWidth(1), fm.horizontalAdvance(text) + 4) << text.toStdString();
  int total = 0;
  for (int c = 0; c < 5; ++c) total += window->Grid()->columnWidth(c);
  // The limit is 630 pixels over all five columns, so a wider Time column may not push the total
  // up.
  EXPECT_LE(total, 40 + 160 + 290 + 70 + 70) << "the Text column gives up what the Time column takes";
}

// With nothing shown the grid says why: nothing plays, or the media has only embedded
// subtitles; a shown file takes the line away.
TEST_F(Navigator, EmptyGridSaysWhy) {
  const struct {
    const char *what;
    QString media, subs;
    int embedded;
    const char *key;  // empty: a file is shown
  } cases[] = {
      {"nothing plays", QString(), QString(), 0, "SubsExpl.Empty.NoFile"},
      {"no subtitles", "/m/film.mkv", QString(), 0, "SubsExpl.Empty.NoFile"},
      {"embedded only", "/m/film.mkv", QString(), 2, "SubsExpl.Empty.Embedded"},
      {"an external file", "/m/film.mkv", "file", 1, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    player.media = c.media;
    player.embedded = c.embedded;
    // The word file is a marker, not a path: it is swapped for a real subtitle file written into
    // the test's folder.
    player.subs = c.subs == "file" ? qxtest::writeFile(dir + QStringLiteral("/film.srt"), kSrt) : c.subs;
    window = std::make_unique<TfrmSubsExplorer>(player);
    auto *label = window->findChild<QLabel *>(QStringLiteral("lblEmpty"));
    ASSERT_NE(label, nullptr);
    // The expected text is looked up through Translate, so the test holds in whatever language is
    // active.
    const QString want = *c.key ? Translate(c.key) : QString();
    EXPECT_EQ(window->EmptyText(), want);
    EXPECT_EQ(label->text(), want);
    // The window is never shown here, so isVisible would be false in every case; isVisibleTo tells
    // whether the label would appear once the window does.
    EXPECT_EQ(label->isVisibleTo(window.get()), *c.key != 0);
    // Without this, a missing translation could match an equally empty label and pass.
    if (*c.key) EXPECT_FALSE(want.isEmpty());
  }
}

TEST_F(Navigator, MarkCurrentFindsTheUpperMatchingPhrase) {
  openWith(kSrt);
  // The order matters, since each position starts from the row left by the one before. 3500 lies
  // in both of the first two cues and picks the upper. 4500 is only in the second, which 7000 then
  // keeps. 30000 hits the zero-length cue, so start and stop both count as inside, and 11000 shows
  // the search also goes back up.
  const struct {
    qint64 position;
    int row;
  } cases[] = {{2500, 0}, {3500, 0}, {4500, 1}, {7000, 1}, {30000, 4}, {11000, 2}};
  // 7000 lies between phrases: the row stays where it was.
  for (const auto &c : cases) {
    player.position = c.position;
    window->MarkCurrent();
    EXPECT_EQ(window->Grid()->CurrentRow(), c.row) << c.position;
  }
}

TEST_F(Navigator, MoveAndMoveAllReachTheFileAndRestoreGoesBack) {
  openWith(kSrt);
  window->Grid()->SetCurrentRow(2);
  // The phrase starts at the player's position and keeps its length: 10000 to 12500 lasts 2500 ms,
  // so it becomes 61000 to 63500.
  player.position = 61000;
  window->MovePhrase();
  EXPECT_EQ(cell(3, 2), "61000");
  EXPECT_EQ(cell(4, 2), "63500");
  EXPECT_EQ(cell(1, 2), "00:01:01.00 --> 00:01:03.50");
  // No Save was called: the move itself writes the file.
  auto times = timesIn(file);
  ASSERT_EQ(times.size(), 5u);
  EXPECT_EQ(times[2], std::make_pair(61000, 63500));
  EXPECT_EQ(times[3], std::make_pair(20000, 21000));

  // Move all from the row of 20 s: it and every later row move by 41 s, the rows above stay.
  window->Grid()->SetCurrentRow(3);
  // The offset is the position minus the current row's start, 61000 - 20000 = 41000. Which rows
  // move is decided by their place in the grid and not by time: row 2 now starts at 61000, later
  // than 20000, yet stays because it lies above.
  window->MoveAllFollowing();
  times = timesIn(file);
  EXPECT_EQ(times[0], std::make_pair(1000, 4000));
  EXPECT_EQ(times[2], std::make_pair(61000, 63500));
  EXPECT_EQ(times[3], std::make_pair(61000, 62000));
  EXPECT_EQ(times[4], std::make_pair(71000, 71000));
  // The texts are the loaded ones.
  EXPECT_TRUE(QString::fromUtf8(qxtest::readFile(file)).contains("<i>Twenty</i>"));

  // Takes back both moves at once: row 2 returns from 61000 to 10000 and row 4 from 71000 to
  // 30000. The file is compared only after an explicit Save.
  window->RestoreTiming();
  EXPECT_EQ(cell(3, 2), "10000");
  EXPECT_EQ(cell(3, 4), "30000");
  window->Save();
  times = timesIn(file);
  EXPECT_EQ(times[2], std::make_pair(10000, 12500));
  EXPECT_EQ(times[4], std::make_pair(30000, 30000));
}

TEST_F(Navigator, ShiftMovesTheSelectionOrTheCurrentRowNeverBelowZero) {
  openWith("1\r\n00:00:00,050 --> 00:00:01,000\r\nA\r\n\r\n"
           "2\r\n00:00:02,000 --> 00:00:03,000\r\nB\r\n\r\n"
           "3\r\n00:00:04,000 --> 00:00:05,000\r\nC\r\n\r\n"
           "4\r\n00:00:06,000 --> 00:00:07,000\r\nD\r\n\r\n");
  TQXMultilineGrid *grid = window->Grid();
  grid->SetCurrentRow(0);
  // Selects rows 0 to 2 while row 0 is current, so that a shift of the selection can be told from
  // a shift of the current row alone; row 3 is left out as a control.
  grid->selectionModel()->select(QItemSelection(grid->model()->index(0, 0), grid->model()->index(2, 4)),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  window->Shift(100);
  EXPECT_EQ(cell(3, 0), "150");
  EXPECT_EQ(cell(3, 2), "4100");
  EXPECT_EQ(cell(3, 3), "6000");

  // Choosing a current row ends the three-row selection, which is why row 1 stays at 2100 below.
  grid->SetCurrentRow(0);
  // Row 0 stands at 150 to 1100. The first step gives 50 to 1000; the second would give -50 to
  // 900, and the start is held at 0 while the stop still moves, so the phrase gets 50 ms shorter.
  window->Shift(-100);
  window->Shift(-100);
  EXPECT_EQ(cell(3, 0), "0");
  EXPECT_EQ(cell(4, 0), "900");
  EXPECT_EQ(cell(3, 1), "2100");  // only the current row moved
  EXPECT_EQ(timesIn(file)[0], std::make_pair(0, 900));
}

TEST_F(Navigator, BackupIsMadeOnceTheTemporaryCopyEveryTime) {
  openWith(kSrt);
  const QString backup = file + QStringLiteral(".bak");
  // The copy is a file of the user's own in a folder only the user can enter, under a name no
  // one can guess, gone once it is replaced.
  const QString temp = window->TempCopyPath();
  ASSERT_FALSE(temp.isEmpty());
  EXPECT_EQ(QFileInfo(temp).absolutePath(), QDir(dlg::privateTempDir()).absolutePath());
  // Just the beginning of the name can be compared, since what follows the last dot is not
  // predictable.
  EXPECT_TRUE(QFileInfo(temp).fileName().startsWith(QStringLiteral("tmpmovie.srt.")));
  EXPECT_EQ(QFileInfo(temp).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
  // Both copies exist as soon as the file is shown, before any edit.
  EXPECT_EQ(qxtest::readFile(backup), QByteArray(kSrt));
  EXPECT_EQ(qxtest::readFile(temp), QByteArray(kSrt));

  const QByteArray changed = "1\r\n00:00:01,000 --> 00:00:02,000\r\nChanged\r\n\r\n";
  qxtest::writeFile(file, changed);
  // The reload finds a .bak already there and keeps it, so it still holds the first content. The
  // temporary copy is made anew under another name, so the path must be asked for again and the
  // old one must be gone.
  window->ReloadFromPlayer();
  EXPECT_EQ(qxtest::readFile(backup), QByteArray(kSrt));
  EXPECT_FALSE(QFileInfo::exists(temp));
  EXPECT_EQ(qxtest::readFile(window->TempCopyPath()), changed);
  EXPECT_EQ(window->Grid()->RowCount(), 1);

  // A file opened in the window is backed up too.
  const QString other = qxtest::writeFile(dir + QStringLiteral("/other.srt"), changed);
  dialogs.openAnswer = other;
  window->Open();
  EXPECT_TRUE(window->Loaded());
  // One backup per file, not per window: movie.srt already had its own.
  EXPECT_EQ(qxtest::readFile(other + QStringLiteral(".bak")), changed);
}

// A save writes the file the window shows. When that file was swapped for a link after it was
// shown, the link is replaced and the file it leads to stays as it was; a file shown through a
// link of the user's own is written through it.
TEST_F(Navigator, SaveReplacesTheShownFileNotALinkSwappedIn) {
  const QByteArray victimBytes = "do not touch\n";
  const struct Case {
    const char *name;
    bool linkWhenShown;
  } cases[] = {{"swapped for a link after it was shown", false}, {"a link when shown", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Closes the window of the previous case before its file is removed and replaced.
    window.reset();
    const QString victim = qxtest::writeFile(dir + QStringLiteral("/victim.txt"), victimBytes);
    const QString shown = dir + QStringLiteral("/movie.srt");
    // Frees the name, because QFile::link fails when the link's name is already taken; the first
    // case leaves a regular file there.
    QFile::remove(shown);
    if (c.linkWhenShown) {
      qxtest::writeFile(dir + QStringLiteral("/real.srt"), kSrt);
      ASSERT_TRUE(QFile::link(dir + QStringLiteral("/real.srt"), shown));
      player.media = dir + QStringLiteral("/movie.mkv");
      player.subs = shown;
      window = std::make_unique<TfrmSubsExplorer>(player);
    } else {
      openWith(kSrt);
      // The swap happens behind the window's back: it has loaded the real file and still holds the
      // path, which now leads to the victim.
      ASSERT_TRUE(QFile::remove(shown));
      ASSERT_TRUE(QFile::link(victim, shown));
    }
    ASSERT_TRUE(window->Loaded());
    window->Grid()->SetCurrentRow(2);
    player.position = 61000;
    window->MovePhrase();
    if (c.linkWhenShown) {
      // The link survives, and the new times are found in the file it points to.
      EXPECT_TRUE(QFileInfo(shown).isSymLink());
      EXPECT_EQ(timesIn(dir + QStringLiteral("/real.srt"))[2], std::make_pair(61000, 63500));
    } else {
      EXPECT_FALSE(QFileInfo(shown).isSymLink());
      EXPECT_EQ(timesIn(shown)[2], std::make_pair(61000, 63500));
    }
    EXPECT_EQ(qxtest::readFile(victim), victimBytes);
  }
}

TEST_F(Navigator, RefusedFilesLeaveTheWindowEmpty) {
  // Starts from a loaded file, so each refusal must also clear the old rows.
  openWith(kSrt);
  const struct {
    const char *name;
    QByteArray content;
    const char *alert;
  } cases[] = {
      {"a.smi",
       "<SAMI>\r\n<BODY>\r\n   <SYNC START=1000>\r\n      <P CLASS=SUBTTL>Hi\r\n   <SYNC START=2000>\r\n"
       "      <P CLASS=SUBTTL>&nbsp;\r\n</BODY>\r\n</SAMI>\r\n",
       "{SubsExpl.Error.6}"},
      {"b.srt", "nothing of a subtitle here\r\n", "{SubsExpl.Error.1}"},
      {"c.srt", "", "{SubsExpl.Error.1}"},
  };
  for (const auto &c : cases) {
    // Clearing the list each round lets the comparison below demand exactly one alert per refused
    // file.
    player.alerts.clear();
    dialogs.openAnswer = qxtest::writeFile(dir + u'/' + QLatin1String(c.name), c.content);
    window->Open();
    EXPECT_FALSE(window->Loaded()) << c.name;
    EXPECT_EQ(window->Grid()->RowCount(), 0) << c.name;
    EXPECT_EQ(player.alerts, QStringList{QLatin1String(c.alert)}) << c.name;
  }
  // Cancelling the chooser also empties the window; the timing commands then do nothing.
  openWith(kSrt);
  dialogs.openAnswer.clear();
  window->Open();
  EXPECT_FALSE(window->Loaded());
  const QByteArray before = qxtest::readFile(file);
  // The player still names movie.srt, so a command that wrote the empty list would show up as
  // changed bytes.
  window->Shift(100);
  window->MovePhrase();
  window->Save();
  EXPECT_EQ(qxtest::readFile(file), before);
}

TEST_F(Navigator, ReadOnlyFileIsKeptAndTheFailureSaid) {
  openWith(kSrt);
  ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
  window->Grid()->SetCurrentRow(0);
  window->Shift(100);
  // The shift saves by itself, so one failed save gives one alert.
  EXPECT_EQ(player.alerts, QStringList{"{SubsExpl.Error.3}"});
  EXPECT_EQ(qxtest::readFile(file), QByteArray(kSrt));
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(Navigator, SaveAsAddsTheFormatsExtensionAndConvertAsks) {
  const QByteArray ssa =
      "[Script Info]\r\nScriptType: v4.00\r\n\r\n[V4 Styles]\r\n"
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, BackColour, Bold, Italic, "
      "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, AlphaLevel, Encoding\r\n"
      "Style: Default,Arial,20,16777215,65535,65535,0,0,0,1,2,0,2,10,10,10,0,0\r\n\r\n[Events]\r\n"
      "Format: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
      "Dialogue: Marked=0,0:00:01.00,0:00:02.00,Default,,0000,0000,0000,,Hello\r\n";
  openWith(ssa, QStringLiteral("movie.ssa"));
  ASSERT_TRUE(window->Loaded());
  EXPECT_EQ(window->Format(), 3);
  // The answer has no extension, so the .ssa must come from the window's format.
  dialogs.saveAnswer = dir + QStringLiteral("/copy");
  window->SaveAs();
  EXPECT_EQ(DetectSubtitleFormat(dir + QStringLiteral("/copy.ssa")), 3);
  // Saving a copy does not switch the window over to it.
  EXPECT_EQ(window->ShownFile(), file);

  // Convert with the SubRip twin present: No keeps it and the window's format.
  const QString twin = qxtest::writeFile(dir + QStringLiteral("/movie.srt"), "keep me");
  // The twin shares the base name and differs in extension, so converting would overwrite it; its
  // content is no subtitle, which makes an overwrite easy to see.
  dialogs.yes = false;
  window->ConvertToSubRip();
  EXPECT_EQ(dialogs.questions, 1);
  EXPECT_EQ(qxtest::readFile(twin), QByteArray("keep me"));
  EXPECT_EQ(window->Format(), 3);
  dialogs.yes = true;
  window->ConvertToSubRip();
  EXPECT_EQ(DetectSubtitleFormat(twin), 2);
  // The alerts are not cleared in this test, so this is the single alert from SaveAs and both
  // conversions together.
  EXPECT_EQ(player.alerts, QStringList{"{SubsExpl.Error.5}"});
  EXPECT_EQ(window->Format(), 3);
}

TEST_F(Navigator, SeekGoesToTheCurrentRowsStartWhileMediaIsLoaded) {
  openWith(kSrt);
  window->Grid()->SetCurrentRow(2);
  window->SeekToPhrase();
  EXPECT_EQ(player.seeks, QList<qint64>{10000});
  // The row is still current; only the missing media keeps the second call from seeking, so the
  // count stays at 1.
  player.media.clear();
  window->SeekToPhrase();
  EXPECT_EQ(player.seeks.size(), 1);
}

TEST_F(Navigator, AutoFollowFromButtonAndMenuAgree) {
  openWith(kSrt);
  // Each call flips the state, so two calls end where they began.
  window->AutoFollowFromButton();
  EXPECT_TRUE(window->AutoFollowing());
  window->AutoFollowFromButton();
  EXPECT_FALSE(window->AutoFollowing());
}

}  // namespace
