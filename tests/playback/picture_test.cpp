// Picture geometry model, picture controls of the facade, companion files and the chapter and
// language texts of the engine, without a renderer library.
#include "PlaybackTestSupport.h"

#include "core/ModelManager.h"
#include "core/SystemHelper.h"
#include "playback/CompanionFiles.h"
#include "playback/DirectShowHelper.h"
#include "playback/Player.h"
#include "playback/QXPlayerVideo.h"
#include "playback/VideoPropsModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>


namespace {

// ---- Picture geometry model ----

struct ModelRig {
  TModelManager models;
  CXMLPrefs prefs;
  QStringList osd;
  QList<int> commands;
  // Each call returns a new struct, but its pointers and lambdas all refer to this rig, so the rig
  // must stay in place and outlive every model built from it. The translator puts the key between
  // angle brackets instead of looking it up, so an expected text such as "<Misc.Zoom>" shows which
  // key was asked for.
  TVideoPropsServices services() {
    TVideoPropsServices s;
    s.models = &models;
    s.prefs = &prefs;
    s.showOSD = [this](const QString &t) { osd << t; };
    s.translate = [](const QString &k) { return QLatin1Char('<') + k + QLatin1Char('>'); };
    s.executeCommand = [this](int id) { commands << id; };
    return s;
  }
  // 300 lies inside the accepted range of 110 to 500, so tests that do not touch the setting work
  // with a ceiling of 300%.
  ModelRig() { prefs.LoadFromData("<APP><Mouse><WheelChange MaxZoom=\"300\"/></Mouse></APP>"); }
};

// Zoom starts at 100 and the deltas are added to it: 100 + 20 gives 120, while 100 - 1000 is
// raised to 50. In the default coupled state a change of X alone moves Y as well, so most rows
// with dy = 0 still expect equal values.
TEST(VideoPropsModel, ZoomClampsToFiftyAndTheMaximum) {
  struct Case {
    const char *maxZoom;
    int dx, dy;
    int wantX, wantY;
  } cases[] = {
      {"600", 1000, 0, 300, 300},     // 600 is outside 110..500: 300; coupled Y follows X
      {"400", 1000, 0, 400, 400},
      {"300", -1000, -1000, 50, 50},
      {"109", 50, 50, 150, 150},      // below 110: 300
      {"300", 20, 0, 120, 120},
  };
  for (const Case &c : cases) {
    // A new rig for each row keeps the starting zoom at 100 and the registry and text list empty;
    // with a shared one the deltas would add up from row to row.
    ModelRig rig;
    // Set before the model is built, so the limit holds however early the model reads it.
    rig.prefs.SetString(QStringLiteral("Mouse.WheelChange.MaxZoom"), QString::fromLatin1(c.maxZoom));
    TVideoPropsModel model(rig.services());
    model.ChangeZoom(c.dx, c.dy);
    EXPECT_EQ(model.ZoomX, c.wantX) << c.maxZoom << " " << c.dx;
    EXPECT_EQ(model.ZoomY, c.wantY) << c.maxZoom << " " << c.dx;
    // The registry entry has to carry the clamped figure too, not the requested one, since it is
    // the other way to read and write the zoom.
    EXPECT_EQ(rig.models.GetInt(QStringLiteral("App.VideoProps.ZoomX")), c.wantX);
    // The text shows the X value after clamping, so a request that overshoots by far still reports
    // 300% or 50%.
    EXPECT_EQ(rig.osd.last(), QStringLiteral("<Misc.Zoom>: %1%").arg(c.wantX));
  }
}

// Two rules about the end of a model are checked here: it clears its own names together with the
// decoder entry, which it did not register itself, and it leaves a name alone once another model
// holds it.
TEST(VideoPropsModel, PublishesItsModelsWhileItLivesAndDropsThemWithTheDecoder) {
  ModelRig rig;
  const QStringList own{QStringLiteral("App.VideoProps.ZoomX"), QStringLiteral("App.VideoProps.ZoomY"),
                        QStringLiteral("App.VideoProps.ZoomReset"), QStringLiteral("App.VideoProps.Geometry")};
  const QString decoder = QStringLiteral("App.VideoProps.Decoder");
  {
    TVideoPropsModel model(rig.services());
    for (const QString &n : own) EXPECT_NE(rig.models.GetModel(n), nullptr) << n.toStdString();
    // The decoder entry is not made by the constructor; the test adds it below to stand for the
    // one published during an open file.
    EXPECT_EQ(rig.models.GetModel(decoder), nullptr);
    // Published by another part of the player while the file is open.
    rig.models.Register(decoder, new TSInt32Model(7));
  }
  for (const QString &n : own) EXPECT_EQ(rig.models.GetModel(n), nullptr) << n.toStdString();
  EXPECT_EQ(rig.models.GetModel(decoder), nullptr);

  // A newer file's model has taken a name over: the older one's end leaves it alone.
  auto first = std::make_unique<TVideoPropsModel>(rig.services());
  // Built while the first is still alive, so it takes over the four names, and the pointer read
  // next is its own geometry entry.
  TVideoPropsModel second(rig.services());
  TModel *geometry = rig.models.GetModel(QStringLiteral("App.VideoProps.Geometry"));
  // Removal by name alone would take away the second model's entry here. The pointer comparison
  // below also catches an entry that was dropped and made anew.
  first.reset();
  EXPECT_EQ(rig.models.GetModel(QStringLiteral("App.VideoProps.Geometry")), geometry);
}

TEST(VideoPropsModel, FreeAspectDecouplesTheZoomDirections) {
  ModelRig rig;
  TVideoPropsModel model(rig.services());
  // A write through the registry travels the opposite way to ChangeZoom: the entry changes the
  // object, the coupling moves Y, and Y's entry must then be brought up to date as well.
  rig.models.SetInt(QStringLiteral("App.VideoProps.ZoomX"), 150);
  EXPECT_EQ(model.ZoomX, 150);
  EXPECT_EQ(model.ZoomY, 150);
  EXPECT_EQ(rig.models.GetInt(QStringLiteral("App.VideoProps.ZoomY")), 150);

  // The pair -1, -1 is the request for the free aspect. From here each direction keeps its own
  // value, so X = 200 leaves Y at 150 and Y = 80 leaves X at 200.
  SetAspectRatioMode(&model, rig.services(), -1, -1);
  EXPECT_TRUE(model.IsFreeAspect());
  rig.models.SetInt(QStringLiteral("App.VideoProps.ZoomX"), 200);
  EXPECT_EQ(model.ZoomX, 200);
  EXPECT_EQ(model.ZoomY, 150);
  rig.models.SetInt(QStringLiteral("App.VideoProps.ZoomY"), 80);
  EXPECT_EQ(model.ZoomX, 200);
  EXPECT_EQ(model.ZoomY, 80);

  // The reset command puts both back to 100.
  rig.models.Execute(QStringLiteral("App.VideoProps.ZoomReset"));
  // The reset reaches both directions even though they are uncoupled at this point, starting from
  // 200 and 80.
  EXPECT_EQ(model.ZoomX, 100);
  EXPECT_EQ(model.ZoomY, 100);
}

TEST(VideoPropsModel, SetZoomReachesExactValuesAndModelsGoWithTheObject) {
  ModelRig rig;
  {
    TVideoPropsModel model(rig.services());
    // Free mode lets the two directions hold different values, which the 130 and 70 below need.
    SetAspectRatioMode(&model, rig.services(), -1, -1);
    model.SetZoom(130, 70);
    EXPECT_EQ(model.ZoomX, 130);
    EXPECT_EQ(model.ZoomY, 70);
    // Without this check the null results after the scope could also mean that the entry had never
    // been published.
    EXPECT_NE(rig.models.GetModel(QStringLiteral("App.VideoProps.ZoomX")), nullptr);
  }
  // Between files no model exists under the names.
  for (const char *name : {"App.VideoProps.ZoomX", "App.VideoProps.ZoomY",
                           "App.VideoProps.ZoomReset", "App.VideoProps.Geometry"})
    EXPECT_EQ(rig.models.GetModel(QString::fromLatin1(name)), nullptr) << name;
}

TEST(VideoPropsModel, DirectionsCoupleWithoutARegistryToo) {
  ModelRig rig;
  TVideoPropsServices s = rig.services();
  // With no registry the coupling cannot lean on change notices between the two zoom entries; the
  // object has to carry it out itself. The same null pointer goes to SetAspectRatioMode below,
  // which must cope with it too.
  s.models = nullptr;
  TVideoPropsModel model(s);
  model.ChangeZoom(30, 0);
  EXPECT_EQ(model.ZoomX, 130);
  EXPECT_EQ(model.ZoomY, 130);
  // Coupling works from Y to X as well: both stand at 130, and -50 on Y alone brings both to 80.
  model.ChangeZoom(0, -50);
  EXPECT_EQ(model.ZoomX, 80);
  EXPECT_EQ(model.ZoomY, 80);
  SetAspectRatioMode(&model, s, -1, -1);
  model.SetZoom(140, 60);
  EXPECT_EQ(model.ZoomX, 140);
  EXPECT_EQ(model.ZoomY, 60);
}

// Zeros and -1 act as codes, and two positive numbers form a ratio. Pairs that fit neither, such
// as 2:0 or -1:3, fall back to the as-is mode with an empty text.
TEST(VideoPropsModel, AspectRequestsGiveModesAndTexts) {
  struct Case {
    int x, y, mode;
    const char *text;
  } cases[] = {
      {0, 0, amAsIs, "<OSD.AspectRatioAsIs>"},
      {1, 0, amByWidth, "<OSD.AspectRatioByWidth>"},
      {0, 1, amByHeight, "<OSD.AspectRatioByHeight>"},
      {-1, -1, amFree, "<OSD.AspectRatioFree>"},
      {16, 9, amRatio, "<OSD.AspectRatio>: 16:9"},
      {2, 0, amAsIs, ""},
      {-1, 3, amAsIs, ""},
  };
  ModelRig rig;
  TVideoPropsModel model(rig.services());
  for (const Case &c : cases) {
    EXPECT_EQ(TVideoPropsModel::ModeOf(c.x, c.y), c.mode) << c.x << ":" << c.y;
    SetAspectRatioMode(&model, rig.services(), c.x, c.y);
    // Row 2:0 follows the 16:9 row, so an empty last text means that an empty string was really
    // shown, not that the call stayed silent.
    EXPECT_EQ(rig.osd.last(), QString::fromLatin1(c.text)) << c.x << ":" << c.y;
  }
  // Without a model nothing happens, not even a text.
  const qsizetype before = rig.osd.size();
  SetAspectRatioMode(nullptr, rig.services(), 4, 3);
  EXPECT_EQ(rig.osd.size(), before);
}

TEST(VideoPropsModel, CustomRatioAndPresetCycle) {
  ModelRig rig;
  TVideoPropsModel model(rig.services());
  // Blanks around the numbers and the colon are to be ignored, so this reads as 47:20.
  rig.prefs.SetString(QStringLiteral("Video.AspectRatioCustom"), QStringLiteral(" 47 : 20 "));
  ApplyCustomAspectRatio(&model, rig.services());
  EXPECT_EQ(model.AspectX, 47);
  EXPECT_EQ(model.AspectY, 20);
  EXPECT_EQ(rig.osd.last(), QStringLiteral("<OSD.AspectRatio>: 47:20"));
  // A wrong separator, a part that is no number and an empty setting all have to leave the last
  // good ratio standing.
  for (const char *broken : {"4x3", "a:3", ""}) {
    rig.prefs.SetString(QStringLiteral("Video.AspectRatioCustom"), QString::fromLatin1(broken));
    ApplyCustomAspectRatio(&model, rig.services());
    EXPECT_EQ(model.AspectX, 47) << broken;
  }

  // StepPreset returns the command it has just run, so the results and the list in the rig must
  // agree. Forward from index 6 comes 308; with the step turned round, the next two are 315 and
  // 313, so 314 is not a stop between them.
  TAspectPresetCycle cycle;
  cycle.Index = 6;
  EXPECT_EQ(cycle.StepPreset(rig.services()), 308);
  cycle.Step = -1;
  EXPECT_EQ(cycle.StepPreset(rig.services()), 315);
  EXPECT_EQ(cycle.StepPreset(rig.services()), 313);
  EXPECT_EQ(rig.commands, (QList<int>{308, 315, 313}));
}

// ---- Facade picture controls ----

class FacadeTest : public ::testing::Test {
 protected:
  // These variables live outside the fixture and keep their values from one test to the next, so
  // each facade test sets them to the same start.
  void SetUp() override {
    VideoBrightness = 0;
    VideoContrast = 100;
    VideoSaturation = 150;
  }
  QStringList osd;
  // The facade asks for its player through the first callback, which answers null here, as when no
  // player exists. The text list is declared above it and is therefore destroyed after it, so the
  // last callback has a valid target for the facade's whole life.
  TDirectShowHelper facade{[] { return static_cast<TPlayer *>(nullptr); },
                           [](const QString &k) { return QLatin1Char('<') + k + QLatin1Char('>'); },
                           [this](const QString &t) { osd << t; }};
};

// Queries must answer 0 or false and commands must do nothing when the player callback gives null.
// A new facade operation that uses the player belongs in this list.
TEST_F(FacadeTest, EveryOperationIsHarmlessWithoutAPlayer) {
  EXPECT_EQ(facade.GetPosition(), 0);
  EXPECT_EQ(facade.Duration(), 0);
  EXPECT_EQ(GetMediaDuration(&facade), 0);
  // The free function takes a null facade as well and treats it as a duration of 0.
  EXPECT_EQ(GetMediaDuration(nullptr), 0);
  facade.SetPosition(-1);
  facade.Play();
  facade.Pause();
  facade.Stop();
  facade.FrameStep(3);
  facade.SetRate(true, 2.0f);
  facade.SetVolume(50);
  facade.CheckForAV();
  EXPECT_FALSE(facade.HasVideo);
  EXPECT_FALSE(facade.HasAudio);
  // No engine took the values: nothing changed, nothing is shown.
  facade.SetBCS(50, 50, 50);
  EXPECT_EQ(facade.Brightness(), 0);
  EXPECT_TRUE(osd.isEmpty());
}

// Each range is mapped to 0 to 100 with the fraction cut off. Brightness -99 lies half a percent
// up and shows 0; contrast is halved, so its lowest value 2 shows 1; saturation 149 lies 49.67% of
// the way to 300 and shows 49.
TEST(Facade, PercentTexts) {
  EXPECT_EQ(TDirectShowHelper::BrightnessPercent(-100), "0");
  EXPECT_EQ(TDirectShowHelper::BrightnessPercent(100), "100");
  EXPECT_EQ(TDirectShowHelper::BrightnessPercent(-99), "0");
  EXPECT_EQ(TDirectShowHelper::ContrastPercent(2), "1");
  EXPECT_EQ(TDirectShowHelper::ContrastPercent(200), "100");
  EXPECT_EQ(TDirectShowHelper::SaturationPercent(300), "100");
  EXPECT_EQ(TDirectShowHelper::SaturationPercent(149), "49");
}

// The shown number has lower-case hex digits while the text key has upper-case ones, as 8004027b
// and Err8004027B show. The casts are needed because these codes do not fit a positive 32-bit
// integer.
TEST_F(FacadeTest, ErrorTextFramesKnownAndUnknownCodes) {
  EXPECT_EQ(facade.ErrorText(std::int32_t(0x80040216u)),
            "<DS.Error>: 0x80040216 ( <DS.Err80040216> )");
  EXPECT_EQ(facade.ErrorText(std::int32_t(0x8004027Bu)),
            "<DS.Error>: 0x8004027b ( <DS.Err8004027B> )");
  // The system's texts of the codes the renderer returns; others stand for themselves.
  EXPECT_EQ(facade.ErrorText(std::int32_t(0x80004005u)), "<DS.Error>: 0x80004005 ( Unspecified error. )");
  EXPECT_EQ(facade.ErrorText(std::int32_t(0x80004001u)), "<DS.Error>: 0x80004001 ( Not implemented. )");
  EXPECT_EQ(facade.ErrorText(std::int32_t(0x80040277u)), "<DS.Error>: 0x80040277 ( 0x80040277 )");
}

// ---- Companion files ----

TEST(CompanionFiles, VideoBesideSubtitleInExtensionOrder) {
  // All rows share this folder, so each uses a base name of its own; a repeated one would find the
  // files of an earlier row.
  const QString dir = qxtest::freshDir(QStringLiteral("companions"));
  struct Case {
    QStringList files;
    const char *subtitle;
    const char *want;  // nullptr: the input itself
  } cases[] = {
      {{"Film.srt", "Film.mkv", "Film.mp4"}, "Film.srt", "Film.mkv"},
      {{"A.srt", "A.avi", "A.mkv"}, "A.srt", "A.avi"},
      {{"B.srt", "B.WMV"}, "B.srt", "B.WMV"},         // letter case of the sibling ignored
      {{"Фильм ü.srt", "Фильм ü.ogm"}, "Фильм ü.srt", "Фильм ü.ogm"},  // any characters
      {{"C.srt", "C.txt"}, "C.srt", nullptr},
      {{"D.srt", "D.mkv.mkv"}, "D.srt", nullptr},
  };
  // The row for D shows that the whole base name counts: D.mkv.mkv has the base D.mkv, which is
  // not D. The row for C shows that a sibling with the right base still needs a video extension.
  for (const Case &c : cases) {
    for (const QString &f : c.files) qxtest::writeFile(dir + u'/' + f, "x");
    const QString subtitle = dir + u'/' + QString::fromUtf8(c.subtitle);
    const QString want = c.want ? dir + u'/' + QString::fromUtf8(c.want) : subtitle;
    // The flag decides what a failed search returns: false gives the subtitle path back, true
    // gives an empty string. A successful search gives the same path either way.
    EXPECT_EQ(FindVideoForSubtitle(subtitle, false), want);
    EXPECT_EQ(FindVideoForSubtitle(subtitle, true), c.want ? want : QString());
  }
  qxtest::writeFile(dir + QStringLiteral("/E.mkv"), "x");
  qxtest::writeFile(dir + QStringLiteral("/E.ass"), "x");
  qxtest::writeFile(dir + QStringLiteral("/E.ssa"), "x");
  // Both subtitle files exist, and ssa wins although ass comes first by name, so the order is that
  // of the extension list and not of the folder listing.
  EXPECT_EQ(FindSubtitleForVideo(dir + QStringLiteral("/E.mkv"), true), dir + QStringLiteral("/E.ssa"));
}

TEST(CompanionFiles, ScreenshotNamesAndFolders) {
  const QString root = qxtest::freshDir(QStringLiteral("shots"));
  TScreenshotDirInputs in;
  in.picturesDir = root + QStringLiteral("/Pictures");
  in.documentsDir = root + QStringLiteral("/Documents");
  in.format = 2;
  // 3600000 + 2 * 60000 + 3 * 1000 + 456 ms; the stamp joins the parts with dashes instead of
  // colons and pads all but the hours.
  in.positionMs = 3723456;  // 1:02:03.456
  EXPECT_EQ(DetermineScreenshotDir(QStringLiteral("/m/Film.mkv"), true, false, in),
            root + QStringLiteral("/Pictures/Film-1-02-03-456.png"));
  // The third argument overrides the format setting: 2 would give png, yet the name ends in bmp.
  EXPECT_EQ(DetermineScreenshotDir(QStringLiteral("/m/Film.mkv"), true, true, in),
            root + QStringLiteral("/Pictures/Film-1-02-03-456.bmp"));
  // With the second argument false just the folder comes back, ending in a slash so that a name
  // can be appended.
  EXPECT_EQ(DetermineScreenshotDir(QStringLiteral("/m/Film.mkv"), false, false, in),
            root + QStringLiteral("/Pictures/"));
  // Nothing in the test makes this folder, so the call that names it must have created it.
  EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Pictures")).isDir());

  // A position of 0 or less still gives a stamp a file name can hold.
  in.positionMs = 0;
  in.format = 1;
  EXPECT_EQ(DetermineScreenshotDir(QStringLiteral("/m/Film.mkv"), true, false, in),
            root + QStringLiteral("/Pictures/Film-0-00-00-000.jpg"));
  in.format = 0;
  // One millisecond short of a minute must stay 59 s and 999 ms, without rounding up. The media
  // name has no folder and two dots, of which just the last starts the extension.
  in.positionMs = 59999;
  EXPECT_TRUE(DetermineScreenshotDir(QStringLiteral("a.b.mkv"), true, false, in)
                  .endsWith(QStringLiteral("/a.b-0-00-59-999.bmp")));

  // The per-media subfolder.
  in.relatedDir = true;
  EXPECT_EQ(DetermineScreenshotDir(QStringLiteral("/m/Film.mkv"), false, false, in),
            root + QStringLiteral("/Pictures/Film/"));
  EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Pictures/Film")).isDir());
}

TEST(CompanionFiles, FolderThatCannotBeMadeFallsBackToDocuments) {
  const QString root = qxtest::freshDir(QStringLiteral("shots"));
  // Below a plain file no folder can be made, whoever runs the test.
  const QString blocker = qxtest::writeFile(root + QStringLiteral("/blocker"), "x");
  TScreenshotDirInputs in;
  // A folder below a plain file cannot be created, so the configured place fails and the documents
  // folder takes over.
  in.shotDir = blocker + QStringLiteral("/shots");
  in.documentsDir = root + QStringLiteral("/Documents");
  in.positionMs = 1000;
  // The format is left unset in this test; the png ending comes from the default of the inputs.
  EXPECT_EQ(DetermineScreenshotDir(QStringLiteral("/m/Film.mkv"), true, false, in),
            root + QStringLiteral("/Documents/Film-0-00-01-000.png"));
  // The per-media subfolder goes below the fallback too.
  in.relatedDir = true;
  EXPECT_EQ(DetermineScreenshotDir(QStringLiteral("/m/Film.mkv"), false, false, in),
            root + QStringLiteral("/Documents/Film/"));
  EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Documents/Film")).isDir());
}

// ---- Texts of the engine ----

TEST(EngineTexts, ChapterTimesAndBookmarks) {
  // Hours come out without padding, so 83000 ms becomes 0:01:23, and from ten hours on the text
  // grows by one character, which matters for the bookmark test below.
  auto fmt = [](std::int64_t ms) { return TSystemHelper::FormatTime(QStringLiteral("{H}:{M}:{S}"), true, ms); };
  struct Case {
    const char *raw, *shown;
    bool qualifies;
    std::int64_t time;
  } cases[] = {
      {"[83000] Intro", "[0:01:23] Intro", true, 83000},
      {"[300000] Five", "[0:05:00] Five", true, 300000},
      {"[36300000] Late", "[10:05:00] Late", false, 0},  // the ninth character is not "]"
      {"[abc] Text", "[abc] Text", false, 0},
      {"No brackets", "No brackets", false, 0},
      {"[] Empty", "[] Empty", false, 0},
      {"[0:0x:00]", "[0:0x:00]", true, 0},  // qualifies by shape, unreadable minutes give 0
  };
  for (const Case &c : cases) {
    // The rewritten text feeds the next step, as in the player: first milliseconds turn into a
    // clock time, then the bookmark time is read back from that shape. "[0:01:23]" has its closing
    // bracket in ninth place and qualifies.
    const QString shown = CQXPlayerVideo::RewriteChapterTime(QString::fromUtf8(c.raw), fmt);
    EXPECT_EQ(shown, QString::fromUtf8(c.shown));
    // Starting from -1 makes a call that reports success without writing a time fail the
    // comparison, even where 0 is expected.
    std::int64_t t = -1;
    EXPECT_EQ(CQXPlayerVideo::ChapterBookmarkTime(shown, &t), c.qualifies) << c.raw;
    if (c.qualifies) EXPECT_EQ(t, c.time) << c.raw;
  }
}

// Placeholders take the arguments in order, "%%" gives one percent sign, a placeholder without an
// argument becomes empty, and arguments left over are ignored.
TEST(EngineTexts, LanguageTextPlaceholdersAndPositionCodes) {
  EXPECT_EQ(CQXPlayerVideo::FormatLangText(QStringLiteral("Chapter %s of %s: %s"), {"2", "3", "x"}),
            "Chapter 2 of 3: x");
  EXPECT_EQ(CQXPlayerVideo::FormatLangText(QStringLiteral("%d%% %s"), {"5"}), "5% ");
  EXPECT_EQ(CQXPlayerVideo::FormatLangText(QStringLiteral("no args"), {"a"}), "no args");

  // Settings outside the table, 6 and -1, get the same code as setting 1. The battery table below
  // does likewise with 7 and -2, though its codes differ.
  const int osd[][2] = {{0, 4}, {1, 5}, {2, 6}, {3, 1}, {4, 2}, {5, 3}, {6, 5}, {-1, 5}};
  for (auto &c : osd) EXPECT_EQ(CQXPlayerVideo::OSDPositionCode(c[0]), c[1]) << c[0];
  const int battery[][2] = {{0, 4}, {1, 6}, {2, 1}, {3, 3}, {7, 6}, {-2, 6}};
  for (auto &c : battery) EXPECT_EQ(CQXPlayerVideo::BatteryPositionCode(c[0]), c[1]) << c[0];
  EXPECT_EQ(CQXPlayerVideo::PictureFormatCode(0), KM_PICTURE_BMP);
  EXPECT_EQ(CQXPlayerVideo::PictureFormatCode(1), KM_PICTURE_JPEG);
  EXPECT_EQ(CQXPlayerVideo::PictureFormatCode(7), KM_PICTURE_PNG);
}

// Names, two-letter and three-letter codes of a language count as equal in any letter case. "RU"
// occurs inside "TrueHD" and "structure", so a plain substring search would pick English tracks.
// An empty preference matches nothing, while a preference that is no language can still match the
// track's title.
TEST(PreferredLanguage, WholeLanguageCodesNotSubstrings) {
  struct Case {
    const char *stream, *preferred;
    bool match;
  } cases[] = {
      {"Russian [rus] - Russian (aac, 2 ch)", "RU", true},
      {"Russian [rus] - Russian (aac, 2 ch)", "Rus", true},
      {"Russian [rus] - Russian (aac, 2 ch)", "russian", true},
      {"[rus] (ac3, 6 ch)", "RU", true},
      {"English [eng] - TrueHD 7.1 (truehd, 8 ch)", "RU", false},
      {"English [eng] - Dolby TrueHD Atmos (truehd, 8 ch)", "Rus", false},
      {"English [eng] - Commentary structure (aac, 2 ch)", "RU", false},
      {"English [eng] - English (aac, 2 ch)", "Russian", false},
      {"English [eng] - English (aac, 2 ch)", "en", true},
      {"Audio 1 (aac, 2 ch)", "RU", false},
      {"Deutsch [ger] (aac, 2 ch)", "de", true},  // bibliographic and terminology codes
      {"[deu] (aac, 2 ch)", "German", true},
      {"Russian [rus] (aac, 2 ch)", "", false},
      {"Director's cut (aac, 2 ch)", "Director's cut", true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(StreamNameHasLanguage(QString::fromUtf8(c.stream), QString::fromUtf8(c.preferred)), c.match)
        << c.stream << " / " << c.preferred;
}

}  // namespace
