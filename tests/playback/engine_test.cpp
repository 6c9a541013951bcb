// The media engine against a recording stand-in of the renderer library.
#include "TestEnv.h"
#include "PlaybackTestSupport.h"
#include "KMRendererStub.h"

#include "playback/QXPlayerVideo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Copies the UTF-16 code units with an explicit length, so the result can be compared with the
// texts the stub records. A character outside the basic plane stays two units.
std::u16string U16(const QString &s) {
  return std::u16string(reinterpret_cast<const char16_t *>(s.utf16()), s.size());
}

// Gives each test a bound engine, a program folder with the complete stub library, and a probe
// into what the stub recorded. The tests drive the engine and then compare the recorded calls,
// seeks and states with what the host was told.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library must be in the program folder before the engine is made, because binding happens
    // in the constructor.
    prog = MakeProgramDir(QString::fromUtf8(qxtest::kStubFullFile));
    probe = std::make_unique<LibraryProbe<KMStubState>>(prog + QStringLiteral("/libKMRenderer.so"));
    ASSERT_NE(probe->state, nullptr);
    // These values are looked for again on the library side by the first test, for example Shift
    // -250 and the languages eng, rus and fra.
    host.setPrefs(
        "<APP><Video><Renderer Type=\"4\"/></Video>"
        "<AudioSw Enabled=\"1\" Norm=\"1\" Shift=\"-250\"/><Sound OutDevice=\"Speakers\"/>"
        "<DVD><Langs Audio=\"eng\" Subs=\"rus\" Menu=\"fra\"/></DVD>"
        "<Subtitles><Loading Idx=\"0\" External=\"1\" Embedded=\"1\"/><View><Font Name=\"Tahoma\"/></View></Subtitles></APP>");
    engine = std::make_unique<CQXPlayerVideo>(&host);
    ASSERT_TRUE(engine->IsBound());
    media = qxtest::freshDir(QStringLiteral("media")) + QStringLiteral("/film.mkv");
    // One byte is enough, since the stub library does not need real media to report an open file.
    qxtest::writeFile(media, "x");
    // These three are globals that outlive a test; a value left by an earlier one would change
    // which subtitle is opened or whether a seek past the end moves on.
    SubtitleToLoad.clear();
    PreviousSubtitle.clear();
    LastEndSeekName = QStringLiteral("0");
  }
  KMStubState &lib() { return *probe->state; }
  // Opens the film and marks it loaded as the player would.
  void Open() {
    // A fatal failure in a helper returns only from the helper, so the calling test carries on
    // after it.
    ASSERT_TRUE(engine->LoadMedia(media));
    // The engine does not set the current file itself. StopMedia and a failed open behave
    // differently once the host names one.
    host.currentFile = media;
    // Drops what the open itself recorded, so a test sees only the calls it caused.
    lib().calls.clear();
    lib().seeks.clear();
    lib().states.clear();
    host.osd.clear();
  }

  QString prog, media;
  std::unique_ptr<LibraryProbe<KMStubState>> probe;
  RecordingHost host;
  // Declared last and so destroyed first: the engine keeps a pointer to host and must not outlive
  // it.
  std::unique_ptr<CQXPlayerVideo> engine;
};

TEST_F(EngineTest, LoadMediaSetsUpOpensAndLeavesThePicturePaused) {
  ASSERT_TRUE(engine->LoadMedia(media));
  const auto &c = lib().calls;
  // Gives the index of the first call with that name. A name that was not called gives the size of
  // the list, which places it behind every real call.
  auto at = [&](const char *n) { return std::find(c.begin(), c.end(), n) - c.begin(); };
  EXPECT_LT(at("Lib_System_CleanUp"), at("Lib_System_Setup"));
  EXPECT_LT(at("Lib_System_Setup"), at("Lib_Sound_SetParams"));
  EXPECT_LT(at("Lib_Sound_SetParams"), at("Lib_Subs_SetParams"));
  EXPECT_LT(at("Lib_DVD_SetDefaultLangs"), at("Lib_Playback_OpenFile"));
  // The library is first set playing (1) and then paused (3), so the open ends in the paused
  // state.
  EXPECT_EQ(lib().states, (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(lib().state, KM_STATE_PAUSED);
  EXPECT_EQ(lib().openedMedia, U16(media));
  EXPECT_EQ(lib().openedSub, u"") << "no subtitle is an empty text, not null";
  // The order is audio, subtitles, menu, as in the settings above.
  EXPECT_EQ(lib().langs, u"eng|rus|fra");
  // Records crossed the boundary intact.
  EXPECT_EQ(lib().setup.MainWindow, 3u);
  EXPECT_EQ(lib().setup.VideoWindow, 7u);
  // The settings hold renderer type 4 and the record carries 0, so the type is translated and not
  // copied.
  EXPECT_EQ(lib().setup.RendererCode, 0);
  EXPECT_EQ(lib().audio.ShiftMs, -250);
  // A switch that is on crosses as -1, not as the 1 written in the settings.
  EXPECT_EQ(lib().audio.Normalize, -1);
  EXPECT_EQ(lib().audio.NormalizeMode1, -1);
  EXPECT_EQ(lib().audioDevice, u"Speakers");
  EXPECT_EQ(lib().subsFont, u"Tahoma");
  // The stub's media lasts 60000 ms; the end-of-file limits and percentages in the later tests
  // rest on this figure.
  EXPECT_EQ(host.seekBarDuration, 60000);
  EXPECT_EQ(host.missingMarks, 0);
  EXPECT_EQ(engine->GetState(), KM_STATE_PAUSED);
  EXPECT_TRUE(engine->HasVideo());
  EXPECT_TRUE(engine->HasAudio());
}

// The panel handle is read at the first load and kept. The host answers 99 afterwards, yet the
// second load still passes 7.
TEST_F(EngineTest, VideoPanelHandleIsTakenOnce) {
  ASSERT_TRUE(engine->LoadMedia(media));
  host.videoHandle = 99;
  ASSERT_TRUE(engine->LoadMedia(media));
  EXPECT_EQ(lib().setup.VideoWindow, 7u);
}

TEST_F(EngineTest, SubtitleBesideTheFileOpensWithIt) {
  const QString srt = QFileInfo(media).absolutePath() + QStringLiteral("/film.srt");
  qxtest::writeFile(srt, "1\n00:00:01,000 --> 00:00:02,000\nx\n");
  ASSERT_TRUE(engine->LoadMedia(media));
  EXPECT_EQ(lib().openedSub, U16(srt));
  EXPECT_EQ(host.playerSubtitle, srt);
  // The pending subtitle is used up by the open; left in place, it would be carried over to the
  // next media file.
  EXPECT_TRUE(SubtitleToLoad.isEmpty());

  // After a hand-loaded subtitle its folder is searched instead.
  const QString other = qxtest::freshDir(QStringLiteral("subs"));
  qxtest::writeFile(other + QStringLiteral("/film.ass"), "[Script Info]\n");
  // The earlier subtitle file does not exist; only its folder counts. film.ass is found there by
  // the base name of the media, and it wins although film.srt still lies beside the film.
  PreviousSubtitle = other + QStringLiteral("/earlier.srt");
  ASSERT_TRUE(engine->LoadMedia(media));
  EXPECT_EQ(lib().openedSub, U16(other + QStringLiteral("/film.ass")));

  // The loading switches: no file is looked for with the files beside the media off, or with
  // "load no subtitles"; one chosen by hand still goes with the media.
  struct Case {
    bool external;
    int idx;
  } cases[] = {{false, 0}, {true, 1}};
  for (const Case &c : cases) {
    // Both switches are set in every round, so each case tests one switch alone. PreviousSubtitle
    // still points to the folder with film.ass, so an empty subtitle text means that no search was
    // made.
    host.prefs.SetBool(QStringLiteral("Subtitles.Loading.External"), c.external);
    host.prefs.SetInteger(QStringLiteral("Subtitles.Loading.Idx"), c.idx);
    ASSERT_TRUE(engine->LoadMedia(media));
    EXPECT_EQ(lib().openedSub, u"") << c.external << " " << c.idx;
    // Set again for each case, because the open empties it.
    SubtitleToLoad = srt;
    ASSERT_TRUE(engine->LoadMedia(media));
    EXPECT_EQ(lib().openedSub, U16(srt)) << c.external << " " << c.idx;
  }
}

TEST_F(EngineTest, FailedOpenMarksMissingAndLeavesNoGraph) {
  // This file is not written to disk, but neither are the names in the Blu-ray test, which do
  // open. The refusal comes from the stub library and not from the file being absent.
  const QString broken = QFileInfo(media).absolutePath() + QStringLiteral("/broken.mkv");
  EXPECT_FALSE(engine->LoadMedia(broken));
  EXPECT_EQ(host.missingMarks, 1);
  EXPECT_EQ(lib().states, std::vector<std::int32_t>{0}) << "never played, stopped";
  // Clean-up is the last call, so a failed open does not leave a half-built graph behind.
  EXPECT_EQ(lib().calls.back(), "Lib_System_CleanUp");
  EXPECT_FALSE(lib().loaded);

  // With a file loaded, the failure goes through the full stop (saving first).
  host.currentFile = media;
  EXPECT_FALSE(engine->LoadMedia(broken));
  EXPECT_EQ(host.missingMarks, 2);
  // The total over both failures: the first one, with no current file, saved nothing and ran no
  // after-stop step.
  EXPECT_EQ(host.saves, 1);
  EXPECT_EQ(host.afterStops, 1);
}

TEST_F(EngineTest, WithoutSettingsNothingOpens) {
  host.prefsAssigned = false;
  EXPECT_FALSE(engine->LoadMedia(media));
  // Only the open is ruled out; other calls into the library are left free.
  EXPECT_EQ(std::count(lib().calls.begin(), lib().calls.end(), "Lib_Playback_OpenFile"), 0);
}

TEST_F(EngineTest, SetPositionClampsAndStopsShortOfTheEnd) {
  Open();
  struct Case {
    std::int64_t target;
    bool seeks;
    std::int64_t sent;
  };
  // With a duration of 60000, a negative target becomes 0 and 1500 is sent as it is. The end
  // itself and anything beyond it send no seek at all.
  const Case cases[] = {{-5, true, 0}, {1500, true, 1500}, {60000, false, 0}, {90000, false, 0}};
  for (const Case &c : cases) {
    lib().seeks.clear();
    engine->SetPosition(c.target);
    // Fatal, because the first recorded seek is read below.
    ASSERT_EQ(lib().seeks.size(), c.seeks ? 1u : 0u) << c.target;
    if (c.seeks) {
      EXPECT_EQ(lib().seeks[0].kind, 'S');
      EXPECT_EQ(lib().seeks[0].target, c.sent);
      EXPECT_EQ(lib().seeks[0].flag, 0);
    }
  }
  host.keyDouble = true;
  lib().seeks.clear();
  engine->SetPosition(2000);
  // With the double setting on, one request sends the seek twice.
  EXPECT_EQ(lib().seeks.size(), 2u);
}

TEST_F(EngineTest, SeekBackwardJumpsBackward) {
  Open();
  engine->SetPosition(30000);
  lib().seeks.clear();
  engine->SeekBackward(25000);
  ASSERT_EQ(lib().seeks.size(), 1u);
  EXPECT_EQ(lib().seeks[0].kind, 'B');
  EXPECT_EQ(lib().seeks[0].target, 25000);
  EXPECT_EQ(lib().seeks[0].flag, -1) << "paused: key frame";
  // The position is read back after the jump, so the stub really moved from 30000 to 25000.
  EXPECT_EQ(engine->GetPosition(), 25000);
  EXPECT_EQ(lib().count("Lib_Playback_JumpForward"), 0);

  engine->Play();
  host.keyDouble = true;
  lib().seeks.clear();
  // A target before the start is clamped to 0 in both of the repeated jumps.
  engine->SeekBackward(-100);
  ASSERT_EQ(lib().seeks.size(), 2u);
  for (const KMStubSeek &s : lib().seeks) {
    EXPECT_EQ(s.kind, 'B');
    EXPECT_EQ(s.target, 0);
    EXPECT_EQ(s.flag, 0) << "playing without Seek.KeyFrame: exact";
  }
}

// Both 70000 and 65000 lie past the 60000 ms end, but they ask for the next entry only once, since
// repeated key presses would otherwise skip several entries. The entry's name tells repeats apart:
// once it changes, 61000 may move on again.
TEST_F(EngineTest, SeekForwardPastTheEndMovesOnOncePerEntry) {
  Open();
  engine->SeekForward(70000);
  engine->SeekForward(65000);
  EXPECT_EQ(host.playNext, 1);
  EXPECT_TRUE(lib().seeks.empty());
  host.entryName = QStringLiteral("Entry 2");
  engine->SeekForward(61000);
  EXPECT_EQ(host.playNext, 2);
}

TEST_F(EngineTest, SeekForwardKeyFrameRules) {
  Open();
  engine->Play();
  engine->SetPosition(20000);

  // Target behind the position with the max test: ignored.
  host.keyMaxTest = true;
  lib().seeks.clear();
  // Playback stands at 20000, so a forward seek to 10000 would turn back and is dropped.
  engine->SeekForward(10000);
  EXPECT_TRUE(lib().seeks.empty());

  // A key-frame jump that does not advance is repeated exactly.
  host.keyFrame = true;
  lib().stuckJump = true;
  host.osd.clear();
  engine->SeekForward(25000);
  // The first jump is by key frame (-1) and leaves the position where it was; the second goes
  // exactly (0) to the same target.
  ASSERT_EQ(lib().seeks.size(), 2u);
  EXPECT_EQ(lib().seeks[0].flag, -1);
  EXPECT_EQ(lib().seeks[1].flag, 0);
  // Each of the two jumps shows its own seek text.
  EXPECT_EQ(host.osd.size(), 2);

  // Otherwise Seek.KeyDouble repeats it with the key-frame setting.
  lib().stuckJump = false;
  host.keyMaxTest = false;
  host.keyDouble = true;
  lib().seeks.clear();
  engine->SeekForward(30000);
  // Here the first jump does advance, so the repeat comes from the double setting and keeps the
  // key-frame flag instead of turning exact.
  ASSERT_EQ(lib().seeks.size(), 2u);
  EXPECT_EQ(lib().seeks[1].kind, 'F');
  EXPECT_EQ(lib().seeks[1].flag, -1);
}

// A seek by keys on media whose key frames are 10 s apart always moves the way it was asked:
// a key-frame jump (landing on the key frame at or before its target) that would stay or turn
// back is replaced by an exact one, and the last seek text names where playback stands.
TEST_F(EngineTest, KeySeeksOnSparseKeyFramesMoveTheAskedWay) {
  // Key frames lie at 0, 10000 and 20000. From 2880 to 7880 the key-frame jump lands on 0, behind
  // the start, so an exact jump follows. From 5000 to 12000 it lands on 10000, which is ahead, and
  // is kept. From 9980 to 10990 it gains only 20 ms, which counts as not moving.
  struct Case {
    const char *name;
    bool paused, keyFrame, keyDouble, stuck;
    std::int64_t from;
    char direction;  // 'F' forward, 'B' backward
    // The position asked for and the one where playback must end. They differ where a key-frame
    // landing is kept, as in 19000 back to 14000, which ends at 10000.
    std::int64_t target, landed;
    // The jumps the library must receive, in order. A second entry with flag 0 is the exact
    // replacement; one with -1 is the plain repeat of the double setting.
    std::vector<KMStubSeek> jumps;
  } cases[] = {
      {"paused: key frame behind, then exactly to the target", true, false, true, false, 2880, 'F',
       7880, 7880, {{'F', 7880, -1}, {'F', 7880, 0}}},
      {"key frames: the key frame is the position, exact", false, true, false, false, 10000, 'F',
       15000, 15000, {{'F', 15000, -1}, {'F', 15000, 0}}},
      {"key frames: a key frame ahead, kept", false, true, true, false, 5000, 'F', 12000, 10000,
       {{'F', 12000, -1}, {'F', 12000, -1}}},
      {"key frame a few ms ahead counts as staying", false, true, false, false, 9980, 'F', 10990, 10990,
       {{'F', 10990, -1}, {'F', 10990, 0}}},
      {"key frames near the end: exact", false, true, true, false, 20500, 'F', 25500, 25500,
       {{'F', 25500, -1}, {'F', 25500, 0}}},
      {"back by key frames: the one before the target", false, true, true, false, 19000, 'B', 14000,
       10000, {{'B', 14000, -1}, {'B', 14000, -1}}},
      {"back, key frame not behind the position: exact", false, true, false, true, 15000, 'B', 10000,
       10000, {{'B', 10000, -1}, {'B', 10000, 0}}},
      {"paused back: key frame, then exactly to the target", true, false, true, false, 27000, 'B',
       22000, 22000, {{'B', 22000, -1}, {'B', 22000, 0}}},
  };
  Open();
  lib().duration = 30000;
  lib().keyFrameSpacing = 10000;
  for (const Case &c : cases) {
    host.keyFrame = c.keyFrame;
    host.keyDouble = c.keyDouble;
    // Cleared before the start position is set, so that a case with stuck jumps does not disturb
    // the set-up of the next one.
    lib().stuckJump = false;
    engine->SetPosition(c.from);
    if (c.paused)
      engine->Pause();
    else
      engine->Play();
    lib().stuckJump = c.stuck;
    // The seek to the start position was recorded too and must not be counted among the jumps.
    lib().seeks.clear();
    host.osd.clear();
    if (c.direction == 'F')
      engine->SeekForward(c.target);
    else
      engine->SeekBackward(c.target);
    EXPECT_EQ(engine->GetPosition(), c.landed) << c.name;
    // Fatal, because the loop below indexes the recorded jumps by the expected count.
    ASSERT_EQ(lib().seeks.size(), c.jumps.size()) << c.name;
    for (std::size_t i = 0; i < c.jumps.size(); ++i) {
      EXPECT_EQ(lib().seeks[i].kind, c.jumps[i].kind) << c.name << " #" << i;
      EXPECT_EQ(lib().seeks[i].target, c.jumps[i].target) << c.name << " #" << i;
      EXPECT_EQ(lib().seeks[i].flag, c.jumps[i].flag) << c.name << " #" << i;
    }
    ASSERT_FALSE(host.osd.isEmpty()) << c.name;
    // Only the beginning is compared, so the percentage after the time is free. The last text
    // counts, as an earlier one may name the key frame that was left again.
    EXPECT_TRUE(host.osd.last().startsWith(QStringLiteral("<OSD.Seek>: ") + host.FormatTime(c.landed)))
        << c.name << ": " << host.osd.last().toStdString();
  }
}

TEST_F(EngineTest, UnknownDurationStillSeeks) {
  Open();
  // A duration of 0 means unknown: there is no end to compare with, so the targets are sent as
  // they are and the next entry is not asked for.
  lib().duration = 0;
  engine->SeekForward(5000);
  engine->SetPosition(7000);
  EXPECT_EQ(host.playNext, 0);
  ASSERT_EQ(lib().seeks.size(), 2u);
  EXPECT_EQ(lib().seeks[0].target, 5000);
  EXPECT_EQ(lib().seeks[1].target, 7000);
}

TEST_F(EngineTest, SeekTextAndRateText) {
  Open();
  host.totalTime = true;
  engine->SetPosition(30000);
  host.totalTime = false;
  // 900 ms is less than a whole second, so the text shows 0:00:00 and 0%.
  engine->SetPosition(900);
  engine->SetRate(true, 2.0f);
  // With false as the first argument the rate changes without a text, so the list below ends with
  // x2.0 while the engine reports 0.5.
  engine->SetRate(false, 0.5f);
  EXPECT_EQ(host.osd, QStringList({QStringLiteral("<OSD.Seek>: 0:00:30 / 0:01:00 (50%)"),
                                   QStringLiteral("<OSD.Seek>: 0:00:00 (0%)"),
                                   QStringLiteral("<Command.103>: x2.0")}));
  EXPECT_FLOAT_EQ(engine->GetRate(), 0.5f);
  // A seek the library refuses (the media was torn down) announces nothing.
  engine->StopMedia();
  host.osd.clear();
  engine->SetPosition(0);
  engine->SeekForward(1000);
  engine->SeekBackward(0);
  EXPECT_TRUE(host.osd.isEmpty()) << host.osd.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(EngineTest, EndNoticeOfAnEarlierFileNeverEndsTheNext) {
  Open();
  // Each open gets a new generation number, and a notice carries its kind and that number
  // together. Both must match before the engine takes playback as complete.
  const std::uint32_t first = lib().generation;
  EXPECT_NE(first, 0u);
  EXPECT_TRUE(engine->IsPlaybackComplete(KMNotifyMake(KM_NOTIFY_END_OF_MEDIA, first)));
  ASSERT_TRUE(engine->LoadMedia(media));
  const std::uint32_t second = lib().generation;
  EXPECT_NE(second, first);
  // A late notice from the first file may arrive after the second is open; accepting it would end
  // the new file at once.
  EXPECT_FALSE(engine->IsPlaybackComplete(KMNotifyMake(KM_NOTIFY_END_OF_MEDIA, first)));
  EXPECT_TRUE(engine->IsPlaybackComplete(KMNotifyMake(KM_NOTIFY_END_OF_MEDIA, second)));
  // The right generation with another kind of notice does not end playback either.
  EXPECT_FALSE(engine->IsPlaybackComplete(KMNotifyMake(2, second)));
}

TEST_F(EngineTest, StopMediaOnlyWhileAFileIsLoaded) {
  // No file is loaded yet, so the stop must not reach the library.
  engine->StopMedia();
  EXPECT_EQ(lib().count("Lib_Playback_SetState"), 0);
  Open();
  engine->StopMedia();
  EXPECT_EQ(lib().states, std::vector<std::int32_t>{0});
  EXPECT_EQ(lib().calls.back(), "Lib_System_CleanUp");
  EXPECT_EQ(host.saves, 1);
  EXPECT_EQ(host.afterStops, 1);
}

TEST_F(EngineTest, TextAnswersComeThroughTheCallersBuffer) {
  const TGraphBuilder *b = engine->Builder();
  auto lang = [&](int i) {
    // ReadLibraryText hands the callback a pointer for the library to write its text through, and
    // turns the result into a QString.
    return CQXPlayerVideo::ReadLibraryText([&](char16_t **t) { b->Lib_System_GetLangName(i, t); });
  };
  EXPECT_EQ(lang(0), QStringLiteral("English"));
  EXPECT_EQ(lang(1), QStringLiteral("Русский"));
  // A long answer of 255 characters must come back whole.
  EXPECT_EQ(lang(2), QString(255, QLatin1Char('x')));
  EXPECT_EQ(lang(-1), QString()) << "null text is an empty text";
}

TEST_F(EngineTest, AviSynthScriptReplacesTheMediaPath) {
  QDir().mkpath(prog + QStringLiteral("/Plugins/AviSynth"));
  const QString tmpl = QStringLiteral("LoadPlugin(\"{PLUGS}/x.dll\")\r\nDirectShowSource({source})\r\n");
  // The template is stored as UTF-16, two bytes for each code unit; the generated script is read
  // back the same way below.
  qxtest::writeFile(prog + QStringLiteral("/Plugins/AviSynth/Default.avs"),
                    QByteArray(reinterpret_cast<const char *>(tmpl.utf16()), tmpl.size() * 2));
  host.setPrefs("<APP><Modules><AviSynth Enabled=\"1\" Script=\"Default.avs\"/></Modules></APP>");
  ASSERT_TRUE(engine->LoadMedia(media));
  const QString script = host.tempDir + QStringLiteral("/Temp.avs");
  EXPECT_EQ(lib().openedMedia, U16(script));
  // The library gets the generated script, but the engine still gives the film as its file name.
  EXPECT_EQ(engine->FileName(), media);
  const QByteArray bytes = qxtest::readFile(script);
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()),
                                          bytes.size() / 2);
  // {PLUGS} becomes the AviSynth plugin folder below the program folder, and {source} becomes the
  // media path with quotes around it.
  EXPECT_EQ(text, QStringLiteral("LoadPlugin(\"") + prog + QStringLiteral("/Plugins/AviSynth/x.dll\")\r\n"
                "DirectShowSource(\"") + media + QStringLiteral("\")\r\n"));

  // A missing template leaves the media file itself to open.
  host.setPrefs("<APP><Modules><AviSynth Enabled=\"1\" Script=\"none.avs\"/></Modules></APP>");
  ASSERT_TRUE(engine->LoadMedia(media));
  EXPECT_EQ(lib().openedMedia, U16(media));
}

TEST_F(EngineTest, BluRayPathsAreRecognisedCaseSensitively) {
  const QString dir = QFileInfo(media).absolutePath();
  const struct {
    const char *name;
    bool bluRay;
  } cases[] = {{"00001.mpls", true}, {"index.bdmv", true}, {"00001.MPLS", false}, {"film.mkv", false}};
  for (const auto &c : cases) {
    // One engine opens all four names in turn, so the plain film after the Blu-ray names also
    // shows that the mark is worked out anew at each load.
    ASSERT_TRUE(engine->LoadMedia(dir + QLatin1Char('/') + QLatin1String(c.name)));
    EXPECT_EQ(engine->IsBluRay(), c.bluRay) << c.name;
  }
}

}  // namespace
