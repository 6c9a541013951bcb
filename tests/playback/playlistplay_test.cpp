// Files of a playlist played by the real player one after the other: end of media through the
// renderer's notice, repeat of one file and of the list, and the end-of-list action.
#include "PlayerRig.h"

namespace {

// Drives a real playlist and player through one rig and checks what they record: opened names,
// ended files, host commands, on-screen texts. Each test starts with a fresh rig holding three
// clips, and some clear the list to build their own. PlayIndex begins a run and SpinUntil lets the
// event loop carry it from file to file, so checks on later files hold only after such a wait.
// Settings are written before the play call they are meant to affect.
class PlaylistPlay : public ::testing::Test {
 protected:
  // A skip here leaves r null and the test body does not run, so the bodies may use r unchecked.
  void SetUp() override {
    if (!rig::RendererBuilt()) GTEST_SKIP() << "libKMRenderer.so is not built in this tree";
    r = std::make_unique<rig::PlayerRig>(/*untimed=*/true);
    ASSERT_TRUE(r->player->Video()->IsBound());
    for (const char *name : {"short1.mkv", "short2.mkv", "short3.mkv"})
      r->Add(qxtest::media(QString::fromLatin1(name)));
    ASSERT_EQ(r->playlist->Count(), 3);
  }
  void TearDown() override { r.reset(); }
  std::unique_ptr<rig::PlayerRig> r;
};

TEST_F(PlaylistPlay, FilesFollowEachOtherToTheEndOfListAction) {
  r->playlist->PlayIndex(0, -1, true);
  EXPECT_EQ(r->player->FileName(), qxtest::media(QStringLiteral("short1.mkv")));
  // The wait ends on the command, not on a number of opens, so the checks below see a finished
  // run.
  ASSERT_TRUE(rig::SpinUntil([&] { return r->playlistHost.commands.contains(453); }))
      << r->player->opened.join(u',').toStdString();
  EXPECT_EQ(r->player->opened, (QStringList{"short1.mkv", "short2.mkv", "short3.mkv"}));
  EXPECT_EQ(r->ends, 3);
  EXPECT_EQ(r->playlistHost.commands.count(453), 1);
  // The action is disarmed after it ran once.
  EXPECT_EQ(r->prefs.GetInteger(QStringLiteral("Playlist.OnPlayListEnd")), -1);
  EXPECT_EQ(r->playlist->PlayingIndex(), 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(r->playlist->Entries.At(i)->Missing) << i;
    EXPECT_GT(r->playlist->Entries.At(i)->Duration, 1000) << i;
  }
  // Nothing else is opened after the end.
  rig::SpinUntil([] { return false; }, 500);
  // The predicate above never holds, so the loop spins for its whole limit of 500; a late fourth
  // open would show in this count.
  EXPECT_EQ(r->player->opened.size(), 3);
}

TEST_F(PlaylistPlay, RepeatOneFilePlaysTheSameFileAgain) {
  r->prefs.SetString(QStringLiteral("Playlist.RepeatOneFile"), QStringLiteral("1"));
  // The playlist already exists when the setting is written, so its options are read again before
  // play starts.
  r->playlist->ReadOptions();
  r->playlist->PlayIndex(1, -1, true);
  ASSERT_TRUE(rig::SpinUntil([&] { return r->player->opened.size() >= 3; }));
  // With repeat on, the run has no end of its own; Stop ends it.
  r->playlist->Stop();
  // Only the first three names are compared, because the wait accepts three or more opens.
  EXPECT_EQ(r->player->opened.mid(0, 3), (QStringList{"short2.mkv", "short2.mkv", "short2.mkv"}));
  EXPECT_FALSE(r->playlistHost.commands.contains(453));
  EXPECT_TRUE(r->player->FileName().isEmpty());
}

TEST_F(PlaylistPlay, RepeatListStartsOverAfterTheLastFile) {
  r->prefs.SetString(QStringLiteral("Playlist.Repeat"), QStringLiteral("1"));
  // The value -1 is what the setting holds once the action is disarmed, so no end action is armed
  // here.
  r->prefs.SetString(QStringLiteral("Playlist.OnPlayListEnd"), QStringLiteral("-1"));
  r->playlist->PlayIndex(0, -1, true);
  // Five opens are the whole list of three plus two more, enough to show that the order starts
  // again at the first file.
  ASSERT_TRUE(rig::SpinUntil([&] { return r->player->opened.size() >= 5; }));
  r->playlist->Stop();
  EXPECT_EQ(r->player->opened.mid(0, 5),
            (QStringList{"short1.mkv", "short2.mkv", "short3.mkv", "short1.mkv", "short2.mkv"}));
}

TEST_F(PlaylistPlay, BrokenEntryIsMarkedAndTheNextOnePlays) {
  // Drops the three clips from SetUp, so indexes 0 to 2 mean the entries added here.
  r->playlist->Clear();
  r->Add(qxtest::media(QStringLiteral("short1.mkv")));
  r->Add(qxtest::media(QStringLiteral("notmedia.mkv")));
  r->Add(qxtest::media(QStringLiteral("short3.mkv")));
  r->playlist->PlayIndex(1, -1, true);
  // No wait comes before these checks: the failed open, its mark and the step to the next entry
  // all happen inside PlayIndex.
  EXPECT_TRUE(r->playlist->Entries.At(1)->Missing);
  EXPECT_FALSE(r->playlist->Entries.At(2)->Missing);
  EXPECT_EQ(r->player->opened, (QStringList{"notmedia.mkv", "short3.mkv"}));
  EXPECT_EQ(r->player->FileName(), qxtest::media(QStringLiteral("short3.mkv")));
  EXPECT_TRUE(r->playerHost.osd.contains(QStringLiteral("Error.CantOpen: notmedia.mkv")));
  // Every busy mark of the failed open was released.
  EXPECT_FALSE(r->player->Opening());
  EXPECT_EQ(PlayFileBusy, 0);
  EXPECT_FALSE(r->playlist->Busy);
  ASSERT_TRUE(rig::SpinUntil([&] { return r->playlistHost.commands.contains(453); }));
  // Still two opens at the end of the list: the broken entry is not tried again and entry 0, which
  // lies before the start, is not played.
  EXPECT_EQ(r->player->opened.size(), 2);
}

// A run of files that cannot be opened: each failure moves on to the next entry, but after
// the second one in a row the event loop runs before the next try, so the call returns at once
// and the window answers while the run goes on.
TEST_F(PlaylistPlay, ARunOfUnplayableFilesGoesOnFromTheEventLoop) {
  const QString dir = qxtest::freshDir(QStringLiteral("unplayable"));
  r->playlist->Clear();
  // The number is padded to two digits, giving bad00.mkv to bad11.mkv, each holding plain text
  // that cannot be opened as media.
  for (int i = 0; i < 12; ++i)
    r->Add(qxtest::writeFile(dir + QStringLiteral("/bad%1.mkv").arg(i, 2, 10, QLatin1Char('0')), "not media\n"));
  r->Add(qxtest::media(QStringLiteral("short1.mkv")));
  r->prefs.SetString(QStringLiteral("Playlist.OnPlayListEnd"), QStringLiteral("-1"));
  r->playlist->PlayIndex(0, -1, true);
  EXPECT_EQ(r->player->opened.size(), 2) << "the whole run was tried in one call";
  EXPECT_FALSE(r->player->Opening());
  // FileName stays empty while opens fail, so the first non-empty value marks the end of the
  // failing run.
  ASSERT_TRUE(rig::SpinUntil([&] { return !r->player->FileName().isEmpty(); }))
      << r->player->opened.join(u',').toStdString();
  EXPECT_EQ(r->player->FileName(), qxtest::media(QStringLiteral("short1.mkv")));
  // Twelve failures plus the clip that plays make 13, so no entry was skipped or tried twice.
  EXPECT_EQ(r->player->opened.size(), 13);
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(r->playlist->Entries.At(i)->Missing) << i;
  EXPECT_EQ(PlayFileBusy, 0);
}

TEST_F(PlaylistPlay, FolderScanAddsTheOtherMediaFilesOfTheFolder) {
  const QString dir = qxtest::freshDir(QStringLiteral("series"));
  for (const char *name : {"short1.mkv", "short2.mkv", "short3.mkv"})
    QFile::copy(qxtest::media(QString::fromLatin1(name)), dir + u'/' + QString::fromLatin1(name));
  qxtest::writeFile(dir + QStringLiteral("/notes.txt"), "x");
  r->playlist->Clear();
  // Only one of the three copies is listed; the other two have to come from the folder scan.
  r->Add(dir + QStringLiteral("/short2.mkv"));
  r->prefs.SetString(QStringLiteral("OnOpen.SearchForSimilarFiles"), QStringLiteral("2"));
  r->prefs.SetString(QStringLiteral("Playlist.OnPlayListEnd"), QStringLiteral("-1"));
  r->playlist->PlayIndex(0, -1, true);
  ASSERT_TRUE(rig::SpinUntil([&] { return r->playlist->Count() >= 3; }, 10000));
  // Spins on after the third entry, so that a wrongly added fourth one would have time to appear
  // in the names.
  rig::SpinUntil([] { return false; }, 200);
  QStringList names;
  for (int i = 0; i < r->playlist->Count(); ++i) names << r->playlist->Entries.At(i)->Name();
  // Sorting keeps the order in which the scan adds files out of the check.
  names.sort();
  // The playing file is not added twice; the text file is not media.
  EXPECT_EQ(names, (QStringList{"short1.mkv", "short2.mkv", "short3.mkv"}));
}

TEST_F(PlaylistPlay, FileGoneBeforeTheOpenIsMarkedAndTheNextOnePlays) {
  r->playlist->Clear();
  const QString gone = qxtest::writeFile(qxtest::freshDir() + QStringLiteral("/gone.mkv"), "x");
  r->Add(gone);
  r->Add(qxtest::media(QStringLiteral("short2.mkv")));
  // The file exists while it is added and is gone only when the open is tried.
  QFile::remove(gone);
  r->playlist->SetCurrentIndex(0);
  // False speaks for the requested file only: the next entry is already playing when the call
  // returns, as the FileName check below shows.
  EXPECT_FALSE(r->player->PlayFile(gone));
  EXPECT_TRUE(r->playlist->Entries.At(0)->Missing);
  ASSERT_EQ(r->playerHost.alerts.size(), 1);
  EXPECT_TRUE(r->playerHost.alerts[0].contains(QLatin1String("\"") + gone + QLatin1String("\"")));
  EXPECT_EQ(r->player->FileName(), qxtest::media(QStringLiteral("short2.mkv")));
  EXPECT_EQ(PlayFileBusy, 0);
}

TEST_F(PlaylistPlay, MediaHistoryPlaysTheListedEntryOrAddsTheFile) {
  r->prefs.SetString(QStringLiteral("Playlist.OnPlayListEnd"), QStringLiteral("-1"));
  r->player->PlayFromMediaHistory(qxtest::media(QStringLiteral("short3.mkv")));
  // short3.mkv is already listed, so its own entry is played and the count stays 3.
  EXPECT_EQ(r->playlist->Count(), 3);
  EXPECT_EQ(r->player->opened.value(0), QStringLiteral("short3.mkv"));
  r->playlist->Stop();
  r->player->PlayFromMediaHistory(qxtest::media(QStringLiteral("clip.mkv")));
  // clip.mkv is not listed, so it is appended as index 3 and played from there.
  ASSERT_EQ(r->playlist->Count(), 4);
  EXPECT_EQ(r->playlist->Entries.At(3)->Name(), QStringLiteral("clip.mkv"));
  EXPECT_EQ(r->playlist->PlayingIndex(), 3);
  // The list of opened names is kept across Stop, so the second open is at position 1.
  EXPECT_EQ(r->player->opened.value(1), QStringLiteral("clip.mkv"));
}

}  // namespace
