// The command executor without the renderer: the dispatch contract over the whole command
// table, and the cases whose effects live in settings, flags, models, the playlist model and
// the main window.
#include "CommandRig.h"

#include "core/FileOpenServices.h"
#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "platform/Dialogs.h"

#include <QSet>

using namespace rig;

namespace {

// Fixture for command tests that run against the helper facade instead of a real player. A test
// calls startScratch first, because pl(), facade(), ex() and Core are used only after it, and then
// drives commands through the window and reads back settings, models, the display texts and the
// window's log.
class ScratchCore : public CommandRig {
 protected:
  // The facade factory has to be in place before startUp runs, since start-up is what builds the
  // modules. The configure callback lets a test seed settings that its first command will already
  // see, as the speed test does with a rate of 19.
  void startScratch(const std::function<void(CXMLPrefs &)> &configure = {}) {
    Modules().makePlaybackFacade = []() -> std::unique_ptr<PlaybackFacadeModule> {
      return std::make_unique<TDirectShowHelper>();
    };
    startUp(false, configure);
    // The scratch facade is replaced by startUp's registration only when a real player exists.
  }
  // ASSERT_TRUE in a void helper returns from the helper only. A failed add stops the remaining
  // names and marks the test failed, but the calling test carries on with a shorter playlist.
  void addMedia(const QStringList &names) {
    for (const QString &n : names) ASSERT_TRUE(pl()->AddEntry(qxtest::media(n), QString(), false, true)) << n.toStdString();
  }
  // Gives back the window's own answer, 1 for handled and 0 for refused. The number is widened as
  // a signed value before it becomes unsigned, so -1 keeps its sign bits and is still -1 when the
  // receiver narrows it to int.
  std::intptr_t sendRaw(int id) {
    return qx::platform::sendMessage(window->Handle(), qx::platform::WM_PLAYERCOMMAND,
                                     static_cast<std::uintptr_t>(static_cast<std::intptr_t>(id)), 0);
  }
};

// The 125 table identifiers plus four that lie outside the table. Being a set, it would shrink if
// one of the four were also in the table, so the expected size of 129 (125 + 4) proves that they
// are separate.
QSet<int> expectedIds() {
  QSet<int> ids;
  for (int id : AllCommandIds()) ids.insert(id);
  for (int id : {208, 463, 1800, 2002}) ids.insert(id);
  return ids;
}

TEST(ExecutorTable, HandlesExactlyTheTableAndTheFourExtraIdentifiers) {
  const QSet<int> expected = expectedIds();
  ASSERT_EQ(expected.size(), 129);
  const QList<int> handled = TCommandExecutor::HandledIds();
  EXPECT_EQ(QSet<int>(handled.begin(), handled.end()), expected);
  const QList<int> catalogue = AllCatalogueIds();
  EXPECT_EQ(QSet<int>(catalogue.begin(), catalogue.end()), expected);
  // The set comparison above hides duplicates, so the length of the list is checked as well.
  EXPECT_EQ(catalogue.size(), 129);
  // Most of these sit right beside a valid number: 49 is one below the first category, 59, 109,
  // 270, 331, 359, 408 and 508 are one past the end of theirs, and 462 and 464 surround the extra
  // identifier 463.
  for (int id : {-1, 0, 49, 59, 109, 209, 270, 331, 359, 408, 462, 464, 508, 1000, 1801, 2001})
    EXPECT_FALSE(TCommandExecutor::Handles(id)) << id;
}

TEST(ExecutorTable, UnknownIdentifiersAreRefusedWithoutAnyNeighbour) {
  TCommandExecutor exec;
  // No core is started in this plain TEST, so the refusal has to come from the number alone.
  for (int id : {-1, 0, 209, 462, 1000}) EXPECT_FALSE(exec.Execute(id)) << id;
}

TEST(ExecutorTable, SpeedRateSteps) {
  // Rates are in tenths, so 20 is double speed. Values off the ladder are covered too: going up
  // adds the step of the band they lie in (21 + 10 = 31, 41 + 40 = 81, 79 + 40 = 119, which passes
  // 80), while going down from 41 or 79 lands on 40.
  struct Step { int from, up, down; };
  // From the rules: up 11..20, 30, 40, 80, back to 10; down 40, 30, 20, 19..1, back to 10.
  const Step steps[] = {{10, 11, 9}, {19, 20, 18}, {20, 30, 19}, {21, 31, 11}, {40, 80, 30},
                        {41, 81, 40}, {79, 119, 40}, {80, 10, 40}, {1, 2, 10}, {0, 1, 10}};
  for (const Step &s : steps) {
    EXPECT_EQ(TCommandExecutor::SpeedUpRate(s.from), s.up) << s.from;
    EXPECT_EQ(TCommandExecutor::SpeedDownRate(s.from), s.down) << s.from;
  }
  // Feeding each result back in walks the whole ladder: ten single steps from 10 to 20, then 30,
  // 40 and 80, and the fourteenth step returns to the start.
  int rate = 10;
  QList<int> seq;
  for (int i = 0; i < 14; ++i) seq << (rate = TCommandExecutor::SpeedUpRate(rate));
  EXPECT_EQ(seq, (QList<int>{11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 30, 40, 80, 10}));
}

// Every handled identifier, sent as a key chord would send it, reaches a case and reports
// itself handled, with no file loaded and most neighbours absent.
TEST_F(ScratchCore, EveryIdentifierReachesACaseThroughTheMessageLayer) {
  startScratch();
  QList<int> ids = TCommandExecutor::HandledIds();
  for (int id : ids) {
    EXPECT_EQ(sendRaw(id), 1) << id;
    // Throws away whatever the command queued, for all receivers, so that deferred work of one
    // identifier, such as ending the program, cannot run while a later one is being tested.
    QCoreApplication::removePostedEvents(nullptr);
  }
  // Both must come back as 0: 462 lies in a gap of the table, and -1 is what the command table
  // sends for a chord that nothing is bound to.
  EXPECT_EQ(sendRaw(462), 0);
  EXPECT_EQ(sendRaw(-1), 0);
  EXPECT_TRUE(window->received.contains(2002));
}

// A command whose window or service is not there yet says so on the display, naming itself,
// and in the session log; none of them is silently dead.
TEST_F(ScratchCore, CommandsWithoutTheirWindowSaySo) {
  const QString log = programDir + QStringLiteral("/QX.log");
  // The log starts as an empty file, so the lines found at the end were written during this test.
  // It is opened before the core starts and closed before it is read back.
  qxtest::writeFile(log, QByteArray());
  OpenSessionLog(programDir, programDir);
  startScratch();
  window->loadedOverride = QStringLiteral("/media/film.mkv");  // 357 wants a loaded file
  // No file-open windows, subtitle windows, options dialog or playlist grid.
  const int ids[] = {Cmd::OpenURL,      Cmd::OpenChooser,       Cmd::ChooseSubtitles, Cmd::SubtitleSettings,
                     Cmd::SubtitleNavigator, Cmd::Preferences, Cmd::PlayCursor,     Cmd::DeleteSelected,
                     Cmd::MoveUp,       Cmd::MoveDown};
  for (int id : ids) {
    // Cleared for each command, because the check compares the whole list: exactly one text may
    // appear, and it must carry this command's own name.
    osd.texts.clear();
    send(id);
    const QString name = Translate(CommandLangKey(id));
    EXPECT_EQ(osd.texts, QStringList{name + QStringLiteral(": not available yet")}) << id;
  }
  CloseSessionLog();
  const QByteArray bytes = qxtest::readFile(log);
  // The log is UTF-16. The two leading bytes, where the byte order mark sits, are skipped, and the
  // remaining byte count is halved to give code units: a file of 42 bytes yields 20.
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  for (int id : ids)
    EXPECT_TRUE(text.contains(QStringLiteral(" Command %1 not available yet: %2").arg(id).arg(Translate(CommandLangKey(id)))))
        << id;
}

// Shuffle answers once: the "PList.Shuffle" model it writes agrees with the playlist, so the
// application logic posts nothing back (a back-post would toggle shuffle for ever and keep the
// display from ever showing a text).
TEST_F(ScratchCore, ShuffleTogglesOnceAndSaysSo) {
  startScratch();
  addMedia({QStringLiteral("short1.mkv"), QStringLiteral("short2.mkv")});
  // Relies on shuffle being off at the start, so the first pass turns it on and the second turns
  // it off. Both record lists are emptied in each pass, which lets the checks demand exactly one
  // command and one text.
  for (bool on : {true, false}) {
    window->received.clear();
    osd.texts.clear();
    send(Cmd::Shuffle);
    // A posted command arrives only while events are processed. Without this wait a back-post
    // would still be in the queue and the checks below would pass wrongly.
    Spin(300);
    EXPECT_EQ(pl()->ShuffleOn(), on);
    EXPECT_EQ(window->received, QList<int>{Cmd::Shuffle});
    EXPECT_EQ(osd.texts, QStringList{Translate(on ? "OSD.Shuffle.On" : "OSD.Shuffle.Off")});
    EXPECT_EQ(Core->MdlMgr->GetInt(QStringLiteral("PList.Shuffle")), on ? 1 : 0);
  }
}

TEST_F(ScratchCore, SpeedUpStoresTheRateAndShowsIt) {
  // Starts one step below a change of display digit: 19 goes to 20, shown divided by ten as x2.0.
  startScratch([](CXMLPrefs &p) { p.SetInteger(QStringLiteral("Video.SpeedPlayRate"), 19); });
  send(107);
  EXPECT_EQ(Core->Prefs->GetInteger(QStringLiteral("Video.SpeedPlayRate")), 20);
  ASSERT_FALSE(osd.texts.isEmpty());
  EXPECT_EQ(osd.texts.last(), Translate("Config.Mouse.WheelType.10") + QStringLiteral(" - x2.0"));
  EXPECT_FALSE(window->log.contains(QStringLiteral("speedplay 1")));  // stopped: playback untouched
  // The setting is changed behind the executor's back, which shows that the command reads the rate
  // from the settings when it runs. From 41 one step down is 40, shown as x4.0.
  Core->Prefs->SetInteger(QStringLiteral("Video.SpeedPlayRate"), 41);
  send(108);
  EXPECT_EQ(Core->Prefs->GetInteger(QStringLiteral("Video.SpeedPlayRate")), 40);
  EXPECT_EQ(osd.texts.last(), Translate("Config.Mouse.WheelType.10") + QStringLiteral(" - x4.0"));
}

TEST_F(ScratchCore, PowerFlagsAfterPlaylistExcludeEachOther) {
  startScratch();
  send(457);
  EXPECT_TRUE(pl()->HibernateAfterPlaylist);
  EXPECT_EQ(osd.texts.last(), Translate("Command.457"));
  // Choosing shutdown while hibernate is set must replace it, not add to it, so that only one of
  // the two can happen at the end of the playlist.
  send(458);
  EXPECT_TRUE(pl()->ShutdownAfterPlaylist);
  EXPECT_FALSE(pl()->HibernateAfterPlaylist);
  EXPECT_EQ(osd.texts.last(), Translate("Command.458"));
  // The same command a second time cancels: both flags end up false and the display shows the
  // cancel text instead of the command's name.
  send(458);
  EXPECT_FALSE(pl()->ShutdownAfterPlaylist);
  EXPECT_FALSE(pl()->HibernateAfterPlaylist);
  EXPECT_EQ(osd.texts.last(), Translate("Common.Cancel"));
}

TEST_F(ScratchCore, ClearKeepsThePlayingEntryWhenAsked) {
  startScratch([](CXMLPrefs &p) { p.SetBool(QStringLiteral("Playlist.NotDeletePlayFile"), true); });
  addMedia({QStringLiteral("short1.mkv"), QStringLiteral("short2.mkv"), QStringLiteral("short3.mkv"),
            QStringLiteral("clip.mkv"), QStringLiteral("audio.mp3")});
  pl()->SetCurrentIndex(2);
  // One bookmark goes on the entry that stays and one on an entry that is removed. The survivor
  // must still have exactly one afterwards, so it is the same entry with its data and not a fresh
  // one for the same path.
  pl()->Entries.At(2)->AddBookmark(QStringLiteral("b"), 100);
  pl()->Entries.At(0)->AddBookmark(QStringLiteral("a"), 100);
  // The loaded path must equal the path of the entry at index 2, the current one; this is what
  // makes that entry the playing one for the clear command.
  window->loadedOverride = qxtest::media(QStringLiteral("short3.mkv"));
  send(256);
  ASSERT_EQ(pl()->Count(), 1);
  EXPECT_EQ(pl()->Entries.At(0)->FullPath, qxtest::media(QStringLiteral("short3.mkv")));
  EXPECT_TRUE(pl()->Entries.At(0)->Selected);
  EXPECT_EQ(pl()->Entries.At(0)->Bookmarks.size(), 1u);
  EXPECT_TRUE(window->log.contains(QStringLiteral("caption ")));  // the window writes the new place

  // Playlist.NotDeletePlayFile is still true here, so the setting alone protects nothing; a file
  // has to be loaded as well.
  window->loadedOverride.clear();  // nothing loaded: everything goes
  send(256);
  EXPECT_EQ(pl()->Count(), 0);
}

TEST_F(ScratchCore, ToggleCommandsWriteButtonSettingModelAndDisplay) {
  startScratch();
  // A null on/off pair means that the test makes no claim about a display text for that command.
  // The setting and the model are named separately because their names differ, as with
  // FrontEnd.Mute and Audio.Mute.
  struct Toggle { int id; int slot; const char *setting; const char *model; const char *on, *off; };
  const Toggle toggles[] = {
      {263, slotRepeat, "Playlist.Repeat", "PList.Repeat", "OSD.RepeatList.On", "OSD.RepeatList.Off"},
      {403, slotMute, "FrontEnd.Mute", "Audio.Mute", nullptr, nullptr},
      {204, slotStayOnTop, "FrontEnd.StayOnTop", "App.StayOnTop", nullptr, nullptr},
  };
  for (const Toggle &t : toggles) {
    SCOPED_TRACE(t.id);
    // The starting state is read, not assumed, so the row holds whichever way the button starts.
    // The second send below must bring button and model back to it.
    const bool before = window->ButtonDown(t.slot);
    send(t.id);
    EXPECT_EQ(window->ButtonDown(t.slot), !before);
    EXPECT_EQ(Core->Prefs->GetBool(QString::fromLatin1(t.setting)), !before);
    EXPECT_EQ(Core->MdlMgr->GetInt(QString::fromLatin1(t.model)), before ? 0 : 1);
    if (t.on) {
      EXPECT_TRUE(lastOSD(before ? t.off : t.on));
    }
    send(t.id);
    EXPECT_EQ(window->ButtonDown(t.slot), before);
    EXPECT_EQ(Core->MdlMgr->GetInt(QString::fromLatin1(t.model)), before ? 1 : 0);
  }
  // The models' handlers saw the button already in the model's state: nothing posted back.
  rig::Spin(50);
  // Two sends give two entries. A third would mean that a model handler took its own change for a
  // user's wish and posted the command again.
  EXPECT_EQ(window->received.count(263), 2);
  EXPECT_EQ(window->received.count(403), 2);
  EXPECT_EQ(window->received.count(204), 2);
  EXPECT_TRUE(window->log.contains(QStringLiteral("stayontop 1")));
}

TEST_F(ScratchCore, SubtitleToggleTwiceRestoresSettingFlagAndModel) {
  startScratch([](CXMLPrefs &p) { p.SetBool(QStringLiteral("Subtitles.Show"), true); });
  // This model runs opposite to its setting: a setting of true goes with 0, and false with 1. The
  // toggles in the test above have model and setting equal, so their expectations cannot be copied
  // here.
  EXPECT_EQ(Core->MdlMgr->GetInt(QStringLiteral("Subtitles.Show")), 0);
  send(351);
  EXPECT_FALSE(CoreCommandCenter()->IsCommandChecked(351));  // the check mark follows the setting
  EXPECT_FALSE(Core->Prefs->GetBool(QStringLiteral("Subtitles.Show")));
  EXPECT_EQ(Core->MdlMgr->GetInt(QStringLiteral("Subtitles.Show")), 1);
  send(351);
  EXPECT_TRUE(CoreCommandCenter()->IsCommandChecked(351));
  EXPECT_TRUE(Core->Prefs->GetBool(QStringLiteral("Subtitles.Show")));
  EXPECT_EQ(Core->MdlMgr->GetInt(QStringLiteral("Subtitles.Show")), 0);
  rig::Spin(50);
  EXPECT_EQ(window->received.count(351), 2);  // the guarded model posted nothing
}

TEST_F(ScratchCore, BookmarkRowsShowTheHiddenPlaylistFirst) {
  startScratch();
  // The rig has no playlist grid until a test asks for one. The panel itself is still hidden, so
  // the command has to open it before the bookmark rows can be seen.
  window->hasGrid = true;
  send(264);
  EXPECT_TRUE(window->log.contains(QStringLiteral("playlist 1")));  // 201 ran first
  EXPECT_TRUE(window->playListVisible);
  EXPECT_TRUE(window->grid.bookmarks);
  EXPECT_TRUE(lastOSD("OSD.BookmarksOn"));
  EXPECT_TRUE(Core->Prefs->GetBool(QStringLiteral("Playlist.ShowBookmarks")));
}

TEST_F(ScratchCore, BossKeyAndMinimise) {
  startScratch();
  send(205);
  EXPECT_EQ(window->log.count(QStringLiteral("minimize")), 1);
  // Three presses leave the state at 1 and add three minimize entries, 1 + 3 = 4, which the
  // following 205 does not change. A fourth press moves the state to 2, where 205 works again: 4 +
  // 1 + 1 = 6.
  send(208);
  send(208);
  send(208);
  EXPECT_EQ(ex().BossState, 1);
  send(205);  // hidden from the boss: minimise does nothing
  EXPECT_EQ(window->log.count(QStringLiteral("minimize")), 4);
  send(208);
  EXPECT_EQ(ex().BossState, 2);
  send(205);
  EXPECT_EQ(window->log.count(QStringLiteral("minimize")), 6);
}

TEST_F(ScratchCore, FullScreenKeepsTwoHundredPixelsBesideThePlaylist) {
  startScratch();
  // A stored full-screen width of 900 would leave only 100 of 1000 pixels for the picture, so it
  // is cut to 1000 - 200 = 800. The windowed width of 300 has to be saved before it is
  // overwritten.
  window->formWidth = 1000;
  window->FullScreenPlayListWidth = 900;
  window->playListWidth = 300;
  send(202);
  EXPECT_TRUE(window->fullScreen);
  EXPECT_EQ(window->playListWidth, 800);
  EXPECT_EQ(Core->Prefs->GetInteger(QStringLiteral("Zarar.Size.WidthPLOkno")), 300);
  // Stands for a resize during full screen. Leaving must store this width under the full-screen
  // key, apart from the windowed one.
  window->playListWidth = 333;
  send(202);
  EXPECT_FALSE(window->fullScreen);
  EXPECT_EQ(Core->Prefs->GetInteger(QStringLiteral("Zarar.Size.WidthPLFS")), 333);

  window->disabled[slotFullScreen] = true;  // a disabled button changes nothing
  send(202);
  EXPECT_FALSE(window->fullScreen);
}

TEST_F(ScratchCore, ScaleTwiceThenRestoreReturnsToTheFirstBounds) {
  startScratch();
  facade()->HasVideo = true;
  const QRect first = window->bounds;
  send(305);
  // The test moves the window by hand between the commands. The second scale must not record these
  // bounds, or the restore would return to 320 by 240 and lose the original place.
  window->bounds = QRect(0, 0, 320, 240);
  send(305);
  window->bounds = QRect(5, 5, 100, 100);
  send(325);
  EXPECT_EQ(window->bounds, first);
  EXPECT_TRUE(window->ScaleBounds.isNull());
  EXPECT_EQ(window->log.count(QStringLiteral("scale 50")), 2);
}

TEST_F(ScratchCore, ForgettingMediaSettingsDeletesTheFileOnce) {
  startScratch();
  const QString ms = Core->GetDataDir() + QStringLiteral("ms.xml");
  qxtest::writeFile(ms, "<MEDIASETTINGS/>");
  send(459);
  EXPECT_FALSE(QFileInfo::exists(ms));
  // The file is already gone, so this run shows that the command copes with nothing to delete.
  send(459);
  EXPECT_FALSE(QFileInfo::exists(ms));
}

TEST_F(ScratchCore, VolumeStepsStayWithinTheBar) {
  startScratch([](CXMLPrefs &p) { p.SetInteger(QStringLiteral("Sound.VolumeStep"), 5); });
  window->volume = 50;
  send(401);
  EXPECT_EQ(window->volume, 55);
  send(402);
  send(402);
  EXPECT_EQ(window->volume, 45);
  // Steps that would leave the bar are cut at its ends: 98 + 5 = 103 becomes 100, and below 3 - 5
  // = -2 becomes 0.
  window->volume = 98;
  send(401);
  EXPECT_EQ(window->volume, 100);
  window->volume = 3;
  send(402);
  EXPECT_EQ(window->volume, 0);
}

// The large-type choosers borrow identifiers while they are open, the open chooser first.
class FakeChoosers : public FileOpenWindows {
 public:
  QStringList calls;
  // These stand for the two choosers being on screen. The executor's identifiers are redirected
  // according to them, so a test opens or closes a chooser just by setting a flag.
  bool openEx = false, subsEx = false;
  void ShowOpenDialog(bool) override { calls << QStringLiteral("opendialog"); }
  bool OpenDialogExists() const override { return false; }
  // The empty bodies record nothing, so a call to one of them cannot upset the exact comparisons
  // on the calls list.
  void SetOpenDialogCaption(const QString &) override {}
  void ShowOpenWin() override {}
  void ShowOpenURL() override { calls << QStringLiteral("url"); }
  void ShowDrives() override { calls << QStringLiteral("drives"); }
  void ShowHistory() override { calls << QStringLiteral("history"); }
  void RecordPendingHistory() override {}
  bool OpenExDialogOpen() const override { return openEx; }
  void ShowOpenExDialog() override { calls << QStringLiteral("openex.show"); }
  void OpenExDriveUp() override { calls << QStringLiteral("openex.driveup"); }
  void OpenExDriveDown() override { calls << QStringLiteral("openex.drivedown"); }
  void OpenExFileUp() override { calls << QStringLiteral("openex.fileup"); }
  void OpenExFileDown() override { calls << QStringLiteral("openex.filedown"); }
  void OpenExActivate() override { calls << QStringLiteral("openex.activate"); }
  void OpenExAddToList() override { calls << QStringLiteral("openex.add"); }
  void OpenExCancel() override { calls << QStringLiteral("openex.cancel"); }
  bool SubsExDialogOpen() const override { return subsEx; }
  void ShowSubsExDialog() override { calls << QStringLiteral("subsex.show"); }
  void SubsExDriveUp() override { calls << QStringLiteral("subsex.driveup"); }
  void SubsExDriveDown() override { calls << QStringLiteral("subsex.drivedown"); }
  void SubsExFileUp() override { calls << QStringLiteral("subsex.fileup"); }
  void SubsExFileDown() override { calls << QStringLiteral("subsex.filedown"); }
  void SubsExActivate() override { calls << QStringLiteral("subsex.activate"); }
  void SubsExCancel() override { calls << QStringLiteral("subsex.cancel"); }
  void SetChooserProgressText(const QString &) override {}
};

TEST_F(ScratchCore, ChoosersTakeTheirIdentifiers) {
  startScratch([](CXMLPrefs &p) { p.SetInteger(QStringLiteral("Sound.VolumeStep"), 5); });
  FakeChoosers choosers;
  setFileOpenWindows(&choosers);
  // Both 101 and 102 activate the highlighted item, and 401, which otherwise raises the volume,
  // moves down the drive list while 402 moves up.
  struct Route { int id; const char *open, *subs; };
  const Route routes[] = {{101, "openex.activate", "subsex.activate"},
                          {102, "openex.activate", "subsex.activate"},
                          {250, "openex.filedown", "subsex.filedown"},
                          {251, "openex.fileup", "subsex.fileup"},
                          {401, "openex.drivedown", "subsex.drivedown"},
                          {402, "openex.driveup", "subsex.driveup"},
                          {453, "openex.cancel", "subsex.cancel"}};
  // The subtitle chooser is open in both passes. In the first the open chooser is there too and
  // must take the identifier alone; in the second it is closed and the subtitle chooser gets its
  // turn.
  for (bool both : {true, false}) {
    choosers.openEx = both;
    choosers.subsEx = true;
    for (const Route &r : routes) {
      choosers.calls.clear();
      send(r.id);
      EXPECT_EQ(choosers.calls, QStringList{QString::fromLatin1(both ? r.open : r.subs)}) << r.id;
    }
  }
  choosers.openEx = true;
  choosers.calls.clear();
  send(253);
  EXPECT_EQ(choosers.calls, QStringList{QStringLiteral("openex.add")});
  EXPECT_EQ(window->volume, 50);                              // the volume stayed
  EXPECT_FALSE(window->log.contains(QStringLiteral("playhistory")));  // 453 did not exit
  // A remote button opens the subtitle chooser where a key opens the ordinary dialog; with
  // nothing playing it does nothing.
  choosers.openEx = choosers.subsEx = false;
  choosers.calls.clear();
  // The flag is set by hand, as a remote button would set it. It counts for one command only: it
  // is false again after 350 even though nothing opened, so it has to be set anew for the next
  // send.
  CoreCommandCenter()->FromRemote = true;
  send(350);
  EXPECT_TRUE(choosers.calls.isEmpty());
  EXPECT_FALSE(CoreCommandCenter()->FromRemote);
  window->loadedOverride = QStringLiteral("/films/a.mkv");
  CoreCommandCenter()->FromRemote = true;
  send(350);
  EXPECT_EQ(choosers.calls, QStringList{QStringLiteral("subsex.show")});
  EXPECT_FALSE(CoreCommandCenter()->FromRemote);
  window->loadedOverride.clear();
  // The registered pointer refers to a local object and must be withdrawn before that goes out of
  // scope. Only EXPECT checks stand between the two calls; an ASSERT added there could return
  // early and leave the pointer dangling.
  setFileOpenWindows(nullptr);
}

// Answers questions in place of the user: yes decides the button, and asked keeps the texts, so a
// test can tell a refused question from one that was never put. The file and folder choosers
// return nothing.
class AnswerDialogs : public qx::platform::Dialogs {
 public:
  bool yes = true;
  QStringList asked;
  qx::platform::DialogButton message(QWidget *, const QString &text, const QString &, qx::platform::DialogIcon,
                                     QList<qx::platform::DialogButton>, qx::platform::DialogButton) override {
    asked << text;
    return yes ? qx::platform::DialogButton::Yes : qx::platform::DialogButton::No;
  }
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

// The trash asks nothing on this desktop, so the command asks before it moves the file.
TEST_F(ScratchCore, RecycleAsksFirstAndMovesTheCursorEntryToTheTrash) {
  startScratch();
  window->hasGrid = true;
  window->playListVisible = true;
  const QString dir = qxtest::freshDir(QStringLiteral("recycle"));
  const QString file = dir + QStringLiteral("/gone.mkv");
  // The command really removes the file from its folder, so it works on a copy and the shared test
  // media stay untouched.
  QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), file);
  ASSERT_TRUE(pl()->AddEntry(file, QString(), false, true));
  window->grid.cursor = 0;
  AnswerDialogs answers;
  qx::platform::setDialogs(&answers);
  // Answering No must leave the file where it is after exactly one question. The same command is
  // then repeated with Yes, so the answer is the only difference between the two runs.
  answers.yes = false;
  send(267);
  EXPECT_TRUE(QFileInfo::exists(file));
  EXPECT_EQ(answers.asked.size(), 1);
  EXPECT_FALSE(window->log.contains(QStringLiteral("grid.delete")));
  answers.yes = true;
  send(267);
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_EQ(pl()->Count(), 0);
  qx::platform::setDialogs(nullptr);

  // No cursor and no selected bookmark: nothing is chosen.
  window->grid.cursor = -1;
  answers.asked.clear();
  send(267);
  EXPECT_TRUE(answers.asked.isEmpty());
}

// With the panel hidden the playing entry is trashed; the grid's selection elsewhere stays.
TEST_F(ScratchCore, RecycleRemovesOnlyTheTrashedEntryWhateverTheGridSelects) {
  startScratch();
  window->hasGrid = true;
  window->playListVisible = false;
  const QString dir = qxtest::freshDir(QStringLiteral("recycle3"));
  QStringList files;
  for (const char *n : {"a.mkv", "b.mkv", "c.mkv"}) {
    files << dir + QLatin1Char('/') + QLatin1String(n);
    ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), files.last()));
    ASSERT_TRUE(pl()->AddEntry(files.last(), QString(), false, true));
  }
  // The playing entry is c.mkv at index 2 and the grid cursor points at a.mkv at index 0. Because
  // they differ, trashing the wrong one would show in the files and in the remaining order a, b.
  pl()->SetCurrentIndex(2);
  ASSERT_EQ(pl()->PlayingPath(), files[2]);
  window->grid.cursor = 0;  // the selected grid row
  AnswerDialogs answers;
  qx::platform::setDialogs(&answers);
  send(267);
  // Withdrawn straight after the command and before the ASSERT below, which could otherwise leave
  // the test with the local object still registered.
  qx::platform::setDialogs(nullptr);
  EXPECT_FALSE(QFileInfo::exists(files[2]));
  EXPECT_TRUE(QFileInfo::exists(files[0]));
  ASSERT_EQ(pl()->Count(), 2);
  EXPECT_EQ(pl()->Entries.At(0)->FullPath, files[0]);
  EXPECT_EQ(pl()->Entries.At(1)->FullPath, files[1]);
  EXPECT_FALSE(window->log.contains(QStringLiteral("grid.delete")));
}

}  // namespace
