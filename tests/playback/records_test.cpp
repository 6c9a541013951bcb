// The renderer records: layout, settings maps, codec choices, subtitle folders.
#include "PlaybackTestSupport.h"

#include "playback/RendererRecords.h"
#include "platform/MediaReadPool.h"
#include "ReadGate.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <QDir>

namespace {

// Checks how settings become the records shared by the player and the renderer library, and how
// codec choices and subtitle folders are worked out. Most tests load XML into a CXMLPrefs, call a
// fill or build function and compare the resulting fields. Text fields are UTF-16 pointers, which
// this helper turns into comparable strings; it gives "(null)" for a null pointer, so null and
// empty text stay distinct. The TRecordTexts handed to those functions stays in scope while the
// pointers are read. On-switches in the records are -1, not 1.
QString S(const char16_t *t) { return t ? QString::fromUtf16(t) : QStringLiteral("(null)"); }

TEST(Records, LayoutKeepsFieldOrderAndWidths) {
  // Sizes of the natural 64-bit layout that the player and the library share.
  EXPECT_EQ(sizeof(TCodecChoice), 32u);
  EXPECT_EQ(sizeof(TAudioParams), 40u);
  EXPECT_EQ(sizeof(TEqParams), 48u);
  EXPECT_EQ(sizeof(TSubsParams), 176u);
  EXPECT_EQ(sizeof(TVideoParams), 24u);
  EXPECT_EQ(sizeof(TThumbnailParams), 104u);
  EXPECT_EQ(sizeof(TRendererSetup), 1280u);
  // Fields that other code reads by position, in their order.
  EXPECT_EQ(offsetof(TEqParams, Bands) + 9 * 4, 44u);
  // Swapping two fields of equal width would leave the size at 176, so these offsets are pinned as
  // well.
  EXPECT_EQ(offsetof(TSubsParams, DelayMs), 116u);
  EXPECT_EQ(offsetof(TSubsParams, Reserved), 72u);
  // Holds the fields in their expected order. Only the order is checked, so this list does not fix
  // exact offsets; the total size above does part of that.
  const size_t setupOrder[] = {
      offsetof(TRendererSetup, MainWindow),    offsetof(TRendererSetup, VideoWindow),
      offsetof(TRendererSetup, LogPath),       offsetof(TRendererSetup, LogOpen),
      offsetof(TRendererSetup, AddSound),      offsetof(TRendererSetup, Splitters),
      offsetof(TRendererSetup, SplitterFlags), offsetof(TRendererSetup, VideoDecoders),
      offsetof(TRendererSetup, VideoFlags),    offsetof(TRendererSetup, AudioDecoders),
      offsetof(TRendererSetup, AudioFlags),    offsetof(TRendererSetup, DvdNavigator),
      offsetof(TRendererSetup, BlockedFilters), offsetof(TRendererSetup, CustomFilters),
      offsetof(TRendererSetup, RendererCode),  offsetof(TRendererSetup, SyncCycleDelta),
      offsetof(TRendererSetup, DxvaOff),       offsetof(TRendererSetup, SubtitleFolders),
      offsetof(TRendererSetup, BatteryHighColor), offsetof(TRendererSetup, Generation),
      offsetof(TRendererSetup, HwCompatCheck), offsetof(TRendererSetup, HwOffForSD)};
  // Compares each field with the one before it; a failure prints the index of the later field of
  // the pair.
  for (size_t i = 1; i < std::size(setupOrder); ++i) EXPECT_LT(setupOrder[i - 1], setupOrder[i]) << i;
  EXPECT_EQ(KM_SPLITTER_FLAG_COUNT + KM_VIDEO_FLAG_COUNT + KM_AUDIO_FLAG_COUNT, 73);
}

TEST(Records, RendererCodeAndTextureMaps) {
  // Pairs of setting and record code. The last two lie outside 0 to 8 and get 1, the same code as
  // setting 2.
  const int codes[][2] = {{0, 2}, {1, 3}, {2, 1}, {3, 4}, {4, 0}, {5, 5}, {6, 8},
                          {7, 7}, {8, 6}, {9, 1}, {-1, 1}};
  for (const auto &c : codes) EXPECT_EQ(RendererCodeFor(c[0]), c[1]) << c[0];

  const int maxRes[][2] = {{0, 0}, {1, 6}, {4, 9}, {5, 1}, {9, 5}};
  for (const auto &c : maxRes) {
    // Starts at a value that is no valid result, so a call that returns true without writing is
    // noticed.
    std::int32_t field = -7;
    EXPECT_TRUE(MapSubTextureMaxRes(c[0], &field));
    EXPECT_EQ(field, c[1]);
  }
  std::int32_t field = 42;
  // 10 and -1 lie just outside the accepted range: the call returns false and leaves the 42 in
  // place.
  EXPECT_FALSE(MapSubTextureMaxRes(10, &field));
  EXPECT_FALSE(MapSubTextureMaxRes(-1, &field));
  EXPECT_EQ(field, 42);
}

TEST(Records, ColourSettings) {
  // Names and decimal numbers are both accepted: 65535 is 0x00FFFF, full red and green.
  EXPECT_EQ(ColorSettingValue(QStringLiteral("clYellow")), ColorSettingValue(QStringLiteral("65535")));
  // 16711680 is 0xFF0000: blue is the highest of the three colour bytes and red the lowest.
  EXPECT_EQ(ColorSettingValue(QStringLiteral("clBlue")), 16711680);
  // Colour names are matched without regard to case.
  EXPECT_EQ(ColorSettingValue(QStringLiteral("CLWHITE")), 0xFFFFFF);
  // A leading dollar sign marks a hexadecimal number.
  EXPECT_EQ(ColorSettingValue(QStringLiteral("$FF")), 255);
  // A system colour has its high byte set, so the value is negative as a signed 32-bit number and
  // needs the cast.
  EXPECT_EQ(ColorSettingValue(QStringLiteral("clBtnFace")), static_cast<std::int32_t>(0xFF00000F));
  EXPECT_EQ(ColorSettingValue(QStringLiteral("clNoSuchColour")), 0);
  // Without the "cl" prefix the word is no known name, and unknown text gives 0.
  EXPECT_EQ(ColorSettingValue(QStringLiteral("red")), 0);
}

// Codec lists as the settings file holds them.
const char kCodecXml[] =
    "<APP><Codecs>"
    "<Splitters><MPEG SelectedIndex=\"1\"><Filter Name=\"Internal\" IsInternal=\"1\" IsCustom=\"0\"/>"
    "<Filter Name=\"Outside\" Clsid=\"{1234}\" Path=\"/opt/f.so\" IsCustom=\"1\"/></MPEG>"
    "<MP4MOV SelectedIndex=\"-1\"><Filter Name=\"Only\" IsInternal=\"1\"/></MP4MOV>"
    "<MKV SelectedIndex=\"5\"><Filter Name=\"Only\"/></MKV></Splitters>"
    "<Blocked><Filter Name=\"Bad\" Clsid=\"{B}\" IsCustom=\"1\"/><filter Name=\"Worse\"/></Blocked>"
    "</Codecs></APP>";

TEST(Records, CodecChoicesComeFromTheFileAsLoaded) {
  const QString file = qxtest::freshDir(QStringLiteral("codec")) + QStringLiteral("/QX.xml");
  qxtest::writeFile(file, kCodecXml);
  CXMLPrefs prefs;
  // The same text goes into memory and into the file, so the two sources agree until the test
  // changes one of them.
  prefs.LoadFromData(kCodecXml);
  TCodecChoiceReader reader;
  TRecordTexts texts;
  ASSERT_TRUE(reader.Load(file));
  // The file is read once: later answers come from that copy.
  QFile::remove(file);

  // SelectedIndex is 1 and counts from 0, so the second filter, Outside, is chosen.
  TCodecChoice c = reader.Choice(prefs, QStringLiteral("Splitters"), QStringLiteral("MPEG"), texts);
  // Outside has no IsInternal attribute, which reads as 0, while its IsCustom of 1 becomes -1.
  EXPECT_EQ(c.IsInternal, 0);
  EXPECT_EQ(c.IsCustom, -1);
  EXPECT_EQ(S(c.Name), QStringLiteral("Outside"));
  EXPECT_EQ(S(c.Clsid), QStringLiteral("{1234}"));
  EXPECT_EQ(S(c.Path), QStringLiteral("/opt/f.so"));

  // The index comes from the settings in memory, not from the file.
  prefs.SetInteger(QStringLiteral("Codecs.Splitters.MPEG.SelectedIndex"), 0);
  // The lower-case item name finds the same list as MPEG did.
  c = reader.Choice(prefs, QStringLiteral("Splitters"), QStringLiteral("mpeg"), texts);
  EXPECT_EQ(c.IsInternal, -1);
  EXPECT_EQ(S(c.Name), QStringLiteral("Internal"));
  EXPECT_EQ(S(c.Path), QString()) << "absent text is empty, not null";

  // Three ways to have no choice: an index of -1, an index of 5 in a list of one, and an item that
  // is not in the file. Each must also replace the choice left in c by the call before.
  for (const char *item : {"MP4MOV", "MKV", "AVI"}) {
    c = reader.Choice(prefs, QStringLiteral("Splitters"), QLatin1String(item), texts);
    EXPECT_EQ(c.IsInternal, 0) << item;
    EXPECT_EQ(c.Name, nullptr) << item;
  }
  TCodecChoiceReader none;
  // The file was removed above, so loading fails; the reader can still be asked and gives an empty
  // choice.
  EXPECT_FALSE(none.Load(file));
  c = none.Choice(prefs, QStringLiteral("Splitters"), QStringLiteral("MPEG"), texts);
  EXPECT_EQ(c.Name, nullptr);
}

TEST(Records, SetupFillsFromSettingsAndKeepsOutOfRangeFields) {
  const QString data = qxtest::freshDir(QStringLiteral("setup"));
  // The codec file and the settings below differ on purpose: MP4MOV has index -1 in the file and
  // none in memory, which shows where each value is taken from.
  qxtest::writeFile(data + QStringLiteral("/QX.xml"), kCodecXml);
  CXMLPrefs prefs;
  prefs.LoadFromData(
      "<APP><Video><Renderer Type=\"6\"><VMR Surface=\"2\" YUV=\"1\"/>"
      "<Common Resizer=\"4\"/><Sync CycleDelta=\"0.25\"/></Renderer><BCS DXVA=\"0\"/></Video>"
      "<Subtitles><Texture MaxRes=\"5\"/></Subtitles><Sound AddSound=\"1\"/>"
      "<Codecs><Splitters MPEG=\"0\" MP4=\"1\"><MPEG SelectedIndex=\"1\"/><MKV SelectedIndex=\"5\"/></Splitters>"
      "<Video CVID=\"1\"/><Blocked><Filter Name=\"Bad\"/><Filter Name=\"Worse\"/></Blocked></Codecs>"
      "<Core><Battery><Colors Hight=\"255\"/></Battery></Core></APP>");
  TRendererSetup setup{};
  TRecordTexts texts;
  std::vector<TCodecChoice> blocked, custom;
  TSetupInputs in;
  in.mainWindow = 11;
  in.videoWindow = 12;
  in.logPath = data + QStringLiteral("/QX_video.log");
  in.logOpen = true;
  in.codecFile = data + QStringLiteral("/QX.xml");
  in.generation = 5;
  FillRendererSetup(setup, prefs, in, texts, blocked, custom);
  EXPECT_EQ(setup.MainWindow, 11u);
  // Type 6 is translated to code 8, as in the table of the map test above.
  EXPECT_EQ(setup.RendererCode, 8);
  EXPECT_EQ(setup.VmrYuv, -1);
  EXPECT_EQ(setup.VmrSurface, 2);
  EXPECT_EQ(setup.Resizer, 4);
  // MaxRes 5 goes through its map and becomes 1; it is not copied as it stands.
  EXPECT_EQ(setup.SubTextureMaxRes, 1);
  EXPECT_FLOAT_EQ(setup.SyncCycleDelta, 0.25f);
  // The sense is reversed: the setting DXVA is 0, so the field that turns it off is set.
  EXPECT_EQ(setup.DxvaOff, -1);
  EXPECT_EQ(setup.AddSound, -1);
  EXPECT_EQ(setup.LogOpen, -1);
  EXPECT_EQ(S(setup.LogPath), in.logPath);
  EXPECT_EQ(setup.SplitterFlags[11], 0);  // MPEG
  // No setting names this slot; it is on regardless.
  EXPECT_EQ(setup.SplitterFlags[KM_SPLITTER_FLAG_ALWAYS_ON], -1);
  EXPECT_EQ(setup.SplitterFlags[15], -1);  // MP4
  EXPECT_EQ(setup.VideoFlags[30], -1);     // CVID
  EXPECT_EQ(S(setup.Splitters[KM_SPLITTER_MPEG].Name), QStringLiteral("Outside"));
  // The index comes from the settings in memory (missing: 0), not from the file's -1.
  EXPECT_EQ(S(setup.Splitters[KM_SPLITTER_MP4MOV].Name), QStringLiteral("Only"));
  EXPECT_EQ(setup.Splitters[KM_SPLITTER_MKV].Name, nullptr) << "index past the list";
  ASSERT_EQ(setup.BlockedFilterCount, 2);
  EXPECT_EQ(S(setup.BlockedFilters[1].Name), QStringLiteral("Worse"));
  // With no custom filters in the settings or the file, the pointer is null and the count 0, not a
  // pointer to an empty list.
  EXPECT_EQ(setup.CustomFilters, nullptr);
  EXPECT_EQ(setup.CustomFilterCount, 0);
  EXPECT_EQ(setup.BatteryHighColor, 255);
  EXPECT_EQ(S(setup.SubtitleFolders), QString());
  EXPECT_EQ(setup.Generation, 5u);
  EXPECT_EQ(setup.HwCompatCheck, 3) << "the decoder's values default to no check";
  EXPECT_EQ(setup.HwOffForSD, -1);
  in.hwCompatCheck = 1;
  in.hwOffForSD = false;
  // Fills the same record a second time, so the new inputs must overwrite the values of the first
  // fill.
  FillRendererSetup(setup, prefs, in, texts, blocked, custom);
  EXPECT_EQ(setup.HwCompatCheck, 1);
  EXPECT_EQ(setup.HwOffForSD, 0);

  // Out-of-range values leave the fields as they were.
  prefs.SetInteger(QStringLiteral("Video.Renderer.VMR.Surface"), 3);
  prefs.SetInteger(QStringLiteral("Video.Renderer.Common.Resizer"), 6);
  prefs.SetInteger(QStringLiteral("Subtitles.Texture.MaxRes"), 10);
  prefs.SetInteger(QStringLiteral("Codecs.Splitters.MPEG.SelectedIndex"), -1);
  // The record is not cleared before this call, so the 2, 4 and 1 below are left from the earlier
  // fills.
  FillRendererSetup(setup, prefs, in, texts, blocked, custom);
  EXPECT_EQ(setup.VmrSurface, 2);
  EXPECT_EQ(setup.Resizer, 4);
  EXPECT_EQ(setup.SubTextureMaxRes, 1);
  // A codec index of -1 is different from the fields above: it empties the choice and does not
  // keep Outside from the earlier fill.
  EXPECT_EQ(setup.Splitters[KM_SPLITTER_MPEG].Name, nullptr);
}

TEST(Records, SubtitleFolderText) {
  const QString root = qxtest::freshDir(QStringLiteral("folders"));
  const QString media = root + QStringLiteral("/film.mkv");
  qxtest::writeFile(media, "x");
  QDir().mkpath(root + QStringLiteral("/subs/eng"));
  QDir().mkpath(root + QStringLiteral("/subs/rus"));
  // A plain file inside the searched folder must not be listed as a subfolder.
  qxtest::writeFile(root + QStringLiteral("/subs/readme.txt"), "x");
  CXMLPrefs prefs;
  prefs.LoadFromData(
      "<APP><SUBTITLES><FOLDER Use=\"1\"><DIR src=\".\\sub\" Recursive=\"0\"/>"
      "<Dir src=\"/srv/subtitles\"/><DIR src=\".\\subs\" Recursive=\"1\"/>"
      "<DIR src=\"./missing\" Recursive=\"1\"/></FOLDER></SUBTITLES></APP>");
  // Each folder is preceded by a bar and backslashes become slashes. The recursive ./subs is
  // replaced by its two subfolders, and ./missing, which has none, adds nothing. The absolute path
  // passes unchanged.
  const QString expected = QStringLiteral("|./sub|/srv/subtitles|./subs/eng|./subs/rus");
  EXPECT_EQ(SubtitleFolderText(prefs, media), expected);
  EXPECT_EQ(SubtitleFolderText(prefs, media), expected) << "built afresh, not appended";
  // For a media file that does not exist recursive entries are listed as they stand.
  EXPECT_EQ(SubtitleFolderText(prefs, root + QStringLiteral("/gone.mkv")),
            QStringLiteral("|./sub|/srv/subtitles|./subs|./missing"));
  prefs.SetBool(QStringLiteral("Subtitles.Folder.Use"), false);
  EXPECT_EQ(SubtitleFolderText(prefs, media), QString());
}

// While every media-read thread is held (files of a share that stopped answering), the look at
// the media does not answer: the folders are given as for a file that is not there, after the
// window's wait, not after the share answers.
TEST(Records, SubtitleFolderTextOfAFileThatDoesNotAnswer) {
  const QString root = qxtest::freshDir(QStringLiteral("foldersheld"));
  const QString media = root + QStringLiteral("/film.mkv");
  qxtest::writeFile(media, "x");
  QDir().mkpath(root + QStringLiteral("/subs/eng"));
  CXMLPrefs prefs;
  prefs.LoadFromData(
      "<APP><SUBTITLES><FOLDER Use=\"1\"><DIR src=\"./sub\" Recursive=\"0\"/>"
      "<DIR src=\"./subs\" Recursive=\"1\"/></FOLDER></SUBTITLES></APP>");
  // With the readers free the subfolder is found, so the shorter answer below can only come from
  // holding them.
  ASSERT_EQ(SubtitleFolderText(prefs, media), QStringLiteral("|./sub|./subs/eng"));
  qxtest::ReadGate gate;
  // Releases the readers on every way out, including a failed assertion, so that no thread stays
  // blocked after the test. Declared after the gate, it runs before the gate is destroyed.
  const auto release = qScopeGuard([&] { gate.release(); });
  ASSERT_TRUE(qxtest::holdEveryReader(gate));
  // The folder stands unexpanded, the same form as for a media file that does not exist.
  EXPECT_EQ(SubtitleFolderText(prefs, media), QStringLiteral("|./sub|./subs"));
  // A list without a folder searched below the media's needs no look: answered as ever.
  prefs.LoadFromData("<APP><SUBTITLES><FOLDER Use=\"1\"><DIR src=\"./sub\"/></FOLDER></SUBTITLES></APP>");
  // The entry has no Recursive attribute, which counts as not recursive, so the held readers do
  // not matter.
  EXPECT_EQ(SubtitleFolderText(prefs, media), QStringLiteral("|./sub"));
}

TEST(Records, SubtitleRecordDefaultsOnlyForUnreadableValues) {
  CXMLPrefs prefs;
  prefs.LoadFromData(
      "<APP><Subtitles PreBuf=\"1\"><View><Font Size=\"big\" ScaleX=\"120\" Bold=\"0\"/>"
      "<Border BWidth=\"x\"/><Colors Primary=\"clYellow\" Outline=\"255\"/>"
      "<Timing Delay=\"-1500\"/></View><PicSize Horiz=\"?\"/></Subtitles></APP>");
  TRecordTexts texts;
  const TSubsParams s = BuildSubsParams(prefs, true, texts);
  // "big" is present but is no number, so the default of 18 is used; BorderWidth falls back to 2
  // in the same way. A setting that is absent reads 0 instead, as FontScaleY and ShadowDepth show.
  EXPECT_EQ(s.FontSize, 18);
  EXPECT_EQ(s.FontScaleX, 120);
  EXPECT_EQ(s.FontScaleY, 0) << "missing setting reads 0";
  EXPECT_EQ(s.BorderWidth, 2);
  EXPECT_EQ(s.ShadowDepth, 0);
  EXPECT_EQ(s.PicHorizontal, 0);
  // Bold is 0, which gives the normal weight of 400.
  EXPECT_EQ(s.FontWeight, 400);
  EXPECT_EQ(s.PrimaryColor, 0x00FFFF);
  EXPECT_EQ(s.OutlineColor, 255);
  EXPECT_EQ(s.DelayMs, -1500);
  EXPECT_EQ(s.PreBuffer, -1);
  // Debug comes from the true passed to the call, not from the settings.
  EXPECT_EQ(s.Debug, -1);
  for (int r : s.Reserved) EXPECT_EQ(r, 0);
  EXPECT_EQ(S(s.FontName), QString());
}

TEST(Records, AudioRecordNormalisationFields) {
  // Norm 0 sets neither field, 1 sets both, and 2 sets Normalize alone, so both fields are needed
  // to tell modes 1 and 2 apart.
  const struct {
    int norm;
    std::int32_t normalize, mode1;
  } cases[] = {{0, 0, 0}, {1, -1, -1}, {2, -1, 0}};
  for (const auto &c : cases) {
    CXMLPrefs prefs;
    prefs.LoadFromData(QStringLiteral("<APP><AudioSw Norm=\"%1\" Boost=\"15\"/></APP>").arg(c.norm).toUtf8());
    // The record is new for each case, so a -1 cannot carry over from the case before.
    TAudioParams p{};
    TRecordTexts texts;
    FillAudioParams(prefs, p, texts);
    EXPECT_EQ(p.Normalize, c.normalize) << c.norm;
    EXPECT_EQ(p.NormalizeMode1, c.mode1) << c.norm;
    EXPECT_EQ(p.Boost, 15);
    EXPECT_EQ(S(p.OutDevice), QString());
  }
}

}  // namespace
