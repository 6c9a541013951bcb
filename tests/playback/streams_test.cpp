// Stream, subtitle, picture and information operations of the engine against the recording
// stand-in of the renderer library, and the same operations without a library.
#include "TestEnv.h"
#include "PlaybackTestSupport.h"
#include "KMRendererStub.h"

#include "playback/QXPlayerVideo.h"

#include <gtest/gtest.h>

namespace {

class StreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prog = MakeProgramDir(QString::fromUtf8(qxtest::kStubFullFile));
    probe = std::make_unique<LibraryProbe<KMStubState>>(prog + QStringLiteral("/libKMRenderer.so"));
    // lib() dereferences this pointer unchecked, so a null one has to stop the test here.
    ASSERT_NE(probe->state, nullptr);
    host.setPrefs("<APP><Video><Renderer Type=\"0\"/></Video><AudioSw Enabled=\"0\"/>"
                  "<OSD WithVideo=\"1\"><Info Pos=\"5\" Duration=\"3\"/></OSD>"
                  "<App ScreenShotFormat=\"1\"/><Thumbnails OpenFolder=\"1\" Rows=\"2\" Cols=\"3\"/></APP>");
    engine = std::make_unique<CQXPlayerVideo>(&host);
    ASSERT_TRUE(engine->IsBound());
    media = qxtest::writeFile(qxtest::freshDir(QStringLiteral("media")) + QStringLiteral("/film.mkv"), "x");
    ASSERT_TRUE(engine->LoadMedia(media));
    // The test sets the host's current file itself; operations such as SetAudioStream check it and
    // do nothing but show a notice when it is empty.
    host.currentFile = media;
    // Drops texts shown during the load, so tests can count their own from zero.
    host.osd.clear();
    SubtitleToLoad.clear();
    PreviousSubtitle.clear();
    SwitchedAudioStream = -1;
  }
  void TearDown() override {
    SubtitleToLoad.clear();
    PreviousSubtitle.clear();
    SwitchedAudioStream = -1;
  }
  KMStubState &lib() { return *probe->state; }

  QString prog, media;
  std::unique_ptr<LibraryProbe<KMStubState>> probe;
  CountingDialogs dialogs;
  RecordingHost host;
  // Declared last and so destroyed first, while the host it points to and the probe still exist.
  std::unique_ptr<CQXPlayerVideo> engine;
};

TEST_F(StreamsTest, AudioSwitchWrapsAndShowsTextOnlyWithSeveralStreams) {
  lib().audioCount = 3;
  // With three streams the valid indexes are 0 to 2, so 3 wraps round to 0; the text counts from 1
  // and ends in "(1/3)".
  engine->SetAudioStream(3);
  ASSERT_EQ(lib().audioSwitches, (std::vector<std::int32_t>{0}));
  ASSERT_EQ(host.osd.size(), 1);
  EXPECT_TRUE(host.osd[0].endsWith(QStringLiteral("(1/3)"))) << host.osd[0].toStdString();
  EXPECT_EQ(SwitchedAudioStream, 0);
  EXPECT_EQ(SwitchedAudioFile, media);

  lib().audioCount = 1;
  engine->SetAudioStream(0);
  EXPECT_EQ(lib().audioSwitches.back(), 0);
  EXPECT_EQ(host.osd.size(), 1);  // one stream: switched without a text

  lib().audioCount = 0;
  engine->SetAudioStream(0);
  // With no streams the library is not called: the two switches are those made above.
  EXPECT_EQ(lib().audioSwitches.size(), 2u);

  // A negative index never reaches the library.
  lib().audioCount = 2;
  engine->SetAudioStream(-1);
  EXPECT_EQ(lib().audioSwitches.size(), 2u);

  // Without a loaded file only the notice is shown.
  host.currentFile.clear();
  engine->SetAudioStream(1);
  EXPECT_EQ(lib().audioSwitches.size(), 2u);
  EXPECT_EQ(host.osd.last(), QStringLiteral("<OSD.NoAudioStream>"));
}

TEST_F(StreamsTest, ExternalSubtitleResults) {
  // Accepted: the new last stream is selected with its text.
  lib().subsCount = 1;
  EXPECT_TRUE(engine->LoadExternalSubs(QStringLiteral("/s/a.srt")));
  // There was one stream before the load, so the added one has index 1.
  EXPECT_EQ(lib().subsSwitches, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(PreviousSubtitle, QStringLiteral("/s/a.srt"));
  EXPECT_TRUE(host.osd.last().startsWith(QStringLiteral("<Subs.LoadedExternal>")));

  // Refused: no stream is switched and the user is told.
  lib().subsLoadResult = E_FAIL;
  EXPECT_FALSE(engine->LoadExternalSubs(QStringLiteral("/s/b.srt")));
  EXPECT_EQ(lib().subsSwitches.size(), 1u);
  EXPECT_EQ(host.osd.last(), QStringLiteral("<Subs.LoadFailedExternal>"));
  EXPECT_EQ(host.reloads, 0);

  // No subtitle renderer in the graph: the media is reopened with the file.
  lib().subsLoadResult = E_NOINTERFACE;
  lib().subsCount = 0;
  // The result is true although the library did not take the file, because reopening the media is
  // what brings the subtitle in.
  EXPECT_TRUE(engine->LoadExternalSubs(QStringLiteral("/s/c.srt")));
  EXPECT_EQ(host.reloads, 1);
  EXPECT_EQ(SubtitleToLoad, QStringLiteral("/s/c.srt"));
  EXPECT_EQ(host.playerSubtitle, QStringLiteral("/s/c.srt"));
  // The reload path makes no switch of its own; the one counted here is from the first load.
  EXPECT_EQ(lib().subsSwitches.size(), 1u);
}

TEST_F(StreamsTest, SubtitleDebugNeedsAWindowlessRendererAndSubtitles) {
  // Renderer types 0, 2 and 8 accept the switch when there are subtitles, and 4 and 1 refuse it;
  // the last case has an accepted type but no subtitles.
  struct Case {
    int type, subs;
    bool sent;
  } cases[] = {{0, 1, true}, {2, 2, true}, {8, 1, true}, {4, 1, false}, {1, 1, false}, {0, 0, false}};
  for (const Case &c : cases) {
    host.prefs.SetInteger(QStringLiteral("Video.Renderer.Type"), c.type);
    lib().subsCount = c.subs;
    host.subsDebug = true;
    const int before = lib().count("Lib_Subs_SetParams");
    engine->ToggleSubsDebug();
    EXPECT_EQ(lib().count("Lib_Subs_SetParams") - before, c.sent ? 1 : 0) << c.type;
    // The host's flag was set to true before the call, so in a refused case it must have been
    // taken back.
    EXPECT_EQ(host.subsDebug, c.sent) << c.type;
    if (c.sent) EXPECT_NE(lib().subs.Debug, 0);
  }
}

TEST_F(StreamsTest, PictureSettersReadModifyWrite) {
  // Starts from values that differ from field to field, so a setter that overwrites more than its
  // own fields is noticed.
  lib().video = TVideoParams{0, 1.25f, 1.0f, 1.0f, 7, 8};
  engine->SetZoom(150.0f, 80.0f);
  // Zoom is given in percent and stored as a factor: 150 becomes 1.5 and 80 becomes 0.8.
  EXPECT_FLOAT_EQ(lib().video.ZoomX, 1.5f);
  EXPECT_FLOAT_EQ(lib().video.ZoomY, 0.8f);
  EXPECT_EQ(lib().video.ShiftX, 7);
  engine->SetAspect(4, 16, 9);
  EXPECT_EQ(lib().video.AspectMode, 4);
  EXPECT_FLOAT_EQ(lib().video.AspectRatio, 16.0f / 9.0f);
  engine->SetAspect(0, 5, 0);
  EXPECT_EQ(lib().video.AspectMode, 0);
  // A height of 0 gives no ratio, so the mode changes while the earlier 16:9 is kept.
  EXPECT_FLOAT_EQ(lib().video.AspectRatio, 16.0f / 9.0f);
  engine->SetShift(-3, 4);
  EXPECT_EQ(lib().video.ShiftX, -3);
  EXPECT_FLOAT_EQ(lib().video.ZoomX, 1.5f);

  engine->SetVideoBCS(10, 20, 30);
  EXPECT_EQ(lib().colour[0], 10);
  EXPECT_EQ(lib().colour[1], 20);
  EXPECT_EQ(lib().colour[2], 30);
  EXPECT_EQ(VideoContrast, 20);
  // VideoContrast is a global that outlives the test, so a last call replaces the test's values.
  engine->SetVideoBCS(0, 100, 150);
}

TEST_F(StreamsTest, MessagesGoIntoTheVideoOrToTheOwnDisplay) {
  engine->DisplayMessage(QStringLiteral("Hello"));
  // The Pos setting of 5 is translated to the library's 3, and the Duration of 3 seconds becomes
  // 3000 ms.
  EXPECT_EQ(lib().messagePosition, 3);  // bottom right
  EXPECT_EQ(lib().messageText, u"Hello");
  EXPECT_EQ(lib().messageDuration, 3000);
  EXPECT_TRUE(host.osd.isEmpty());
  // The setting is read for each message, so the change acts without a new engine.
  host.prefs.SetBool(QStringLiteral("OSD.WithVideo"), false);
  engine->DisplayMessage(QStringLiteral("Own"));
  EXPECT_EQ(host.osd, QStringList{QStringLiteral("Own")});
  EXPECT_EQ(lib().count("Lib_Video_DisplayMessage"), 1);
}

TEST_F(StreamsTest, ThumbnailsAreAnnouncedOnlyWhenWritten) {
  lib().thumbnailsResult = E_FAIL;
  EXPECT_FALSE(engine->SaveThumbnails(QStringLiteral("/t/sheet.jpg")));
  EXPECT_EQ(host.osd.last(), QStringLiteral("<SaveThumbs.Failed>"));
  EXPECT_TRUE(host.shownInFileManager.isEmpty());
  lib().thumbnailsResult = S_OK;
  EXPECT_TRUE(engine->SaveThumbnails(QStringLiteral("/t/sheet.jpg")));
  EXPECT_EQ(host.osd.last(), QStringLiteral("/t/sheet.jpg"));
  // The fixture's settings have OpenFolder on, so a written sheet is also shown in the file
  // manager; the failed one above was not.
  EXPECT_EQ(host.shownInFileManager, QStringList{QStringLiteral("/t/sheet.jpg")});
}

TEST_F(StreamsTest, FilterCaptionsStreamSelectionAndDiagnostics) {
  lib().filterNames = {u"Source", u"Splitter", u"VobSub Filter", u"Video Renderer", u"VobSub Filter"};
  EXPECT_EQ(engine->GetFilterNames(), 5);
  EXPECT_EQ(engine->GetFilterCaption(1), QStringLiteral("Splitter"));
  // Index 2 is a VobSub Filter, so the caption is taken from the next filter, at index 3.
  EXPECT_EQ(engine->GetFilterCaption(2), QStringLiteral("Video Renderer"));
  // At the last index there is no next filter: its own name stays.
  EXPECT_EQ(engine->GetFilterCaption(4), QStringLiteral("VobSub Filter"));

  lib().multiAccepted = 0;
  EXPECT_FALSE(engine->SetMultiPropsStream(1, 1));
  EXPECT_EQ(host.osd.last(), QStringLiteral("<SubProps.Failed>"));
  lib().multiAccepted = 1;
  // The library's count of accepted changes decides the result: 0 is a failure with a text, 1 a
  // success.
  EXPECT_TRUE(engine->SetMultiPropsStream(1, 1));

  // Only the value 1 gives a text; 2, 0 and -1 all give an empty one.
  for (auto [value, text] : {std::pair{1, "[DXVA]"}, {2, ""}, {0, ""}, {-1, ""}}) {
    lib().dxva = value;
    EXPECT_EQ(engine->GetDXVADescription(), QString::fromLatin1(text)) << value;
  }

  // Statistics only with a loaded file.
  engine->ShowStats(true);
  EXPECT_EQ(lib().count("Lib_System_ShowStats"), 1);
  host.currentFile.clear();
  engine->ShowStats(false);
  engine->ShowDebugInfo(true);
  // The count is still 1: with no file loaded, switching the statistics off is dropped as well.
  EXPECT_EQ(lib().count("Lib_System_ShowStats"), 1);
  EXPECT_EQ(lib().count("Lib_System_ShowDebugInfo"), 0);

  // Menus the library does not have are reported.
  EXPECT_FALSE(engine->ShowDVDMenu(7));
  EXPECT_EQ(host.osd.last(), QStringLiteral("<OSD.DVDMenuNotSupported>"));
  engine->SetAngle(1);
  EXPECT_EQ(host.osd.last(), QStringLiteral("<OSD.AngleNotSupported>"));
}

TEST_F(StreamsTest, DiscChapterJumpRebuildsTheEntryBookmarks) {
  // The file holds no real playlist; its place under BDMV/PLAYLIST is enough for IsBluRay to
  // answer true.
  const QString playlist =
      qxtest::writeFile(qxtest::freshDir(QStringLiteral("bd")) + QStringLiteral("/BDMV/PLAYLIST/00001.mpls"), "x");
  ASSERT_TRUE(engine->LoadMedia(playlist));
  ASSERT_TRUE(engine->IsBluRay());
  host.currentFile = playlist;
  // The number in brackets is a time in milliseconds. 300000 becomes 0:05:00 and is kept. 36300000
  // is 10:05:00, whose two-digit hour does not fit the expected head, and "abc" is no number, so
  // both are left out.
  lib().chapterNames = {u"[0] Start", u"[300000] Five minutes", u"[36300000] Late", u"[abc] Odd"};
  engine->GoToChapter(1, 0);
  // The chapter arrives last: the call takes chapter then title, the library gets the part kind,
  // title, chapter.
  EXPECT_EQ(lib().goToParts, (std::vector<std::int32_t>{KM_PART_CHAPTER, 0, 1}));
  EXPECT_EQ(host.osd.last(), QStringLiteral("<OSD.CurrentChapter>"));
  // The old marks go; the names with an "[H:MM:SS]" head become the new ones.
  EXPECT_EQ(host.bookmarkClears, 2);
  EXPECT_EQ(host.bookmarks, (QStringList{"[0:00:00] Start@0", "[0:05:00] Five minutes@300000"}));
  EXPECT_EQ(host.discSwitches, 0);  // chapter 1: not a playlist switch
  EXPECT_EQ(host.volumeReapplied, 1);
  engine->GoToChapter(0, 0);
  // Chapter 0 does count as a playlist switch.
  EXPECT_EQ(host.discSwitches, 1);

  // A plain file keeps its bookmarks.
  ASSERT_TRUE(engine->LoadMedia(media));
  host.currentFile = media;
  // Loading may have cleared bookmarks too, so the counter is reset to watch the jump alone.
  host.bookmarkClears = 0;
  engine->GoToChapter(1, 0);
  EXPECT_EQ(host.bookmarkClears, 0);
}

TEST(UnboundEngine, EveryOperationAnswersEmpty) {
  // Comes before the engine is built, which looks for its library on construction.
  MakeProgramDir();  // no library
  CountingDialogs dialogs;
  RecordingHost host;
  // A current file is set, so the empty answers below come from the missing library and not from
  // having nothing loaded.
  host.currentFile = QStringLiteral("/m/film.mkv");
  CQXPlayerVideo engine(&host);
  ASSERT_FALSE(engine.IsBound());
  EXPECT_EQ(engine.GetTitlesCount(), 0);
  EXPECT_EQ(engine.GetChaptersCount(0), 0);
  EXPECT_EQ(engine.GetCurrentPart(KM_PART_CHAPTER), -1);
  EXPECT_EQ(engine.GetChapterName(0, 0), QString());
  EXPECT_EQ(engine.GetPlaylistName(0), QStringLiteral("Undetected playlist"));
  EXPECT_EQ(engine.GetAudioStreamsCount(), 0);
  EXPECT_EQ(engine.GetAudioStreamIndex(), -1);
  // Without a library the subtitle index is 0, while the audio index above is -1.
  EXPECT_EQ(engine.GetSubsStreamIndex(), 0);
  EXPECT_EQ(engine.GetAngleName(0), QString());
  EXPECT_EQ(engine.GetExtMediaInfo(0, 0, QStringLiteral("Format")), QString());
  EXPECT_EQ(engine.GetDXVADescription(), QString());
  // Both start at 0, so the -1 checked below shows that the call writes its outputs even without a
  // library.
  int group = 0, state = 0;
  EXPECT_EQ(engine.GetMultiPropsName(0, 0, &group, &state), QString());
  EXPECT_EQ(group, -1);
  EXPECT_EQ(state, -1);
  const TKMRect r = engine.GetDrawRect(TKMRect{0, 0, 640, 480});
  EXPECT_EQ(r.Right, 0);
  EXPECT_FALSE(engine.LoadExternalSubs(QStringLiteral("/s/a.srt")));
  EXPECT_FALSE(engine.SaveScreenshot(QStringLiteral("/s/a.png"), false));
  EXPECT_FALSE(engine.SaveThumbnails(QStringLiteral("/s/a.jpg")));
  // These return nothing, so the check is that they can be called and leave no text on the host's
  // display.
  engine.GoToChapter(1, 0);
  engine.SetZoom(150, 150);
  engine.DisplayMessage(QStringLiteral("x"));
  EXPECT_TRUE(host.osd.isEmpty());
}

}  // namespace
