// The Playlist and Sound pages of the options dialog in the real player on an X server: the
// playlist's own colours repaint the playlist panel on OK, and a sound output chosen on the
// Sound page moves the playing sound there (two null sinks of a private sound server, read
// with pactl). The decoder page's switches and hardware values reach the renderer, OK on it
// leaves the codec choices of its locked tabs byte-identical, and the Video page refuses a
// renderer the library cannot draw. The pages are reached as a user
// would: the dialog's key, Tab into the page, keys on its controls, Enter for OK. Screenshots
// of each page are kept beside the test.
#include "app/XProgram.h"
#include "PulseServer.h"

#include "core/HwDecoderValues.h"
#include "core/Setting.h"
#include "core/SettingsSchema.h"
#include "platform/RegistryStore.h"

namespace S = qx::settings;
using namespace xprogram;

namespace {

int pixelsNear(const QImage &shot, QRgb color) {
  int n = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (diff(shot.pixel(x, y), color) < 20) ++n;
  return n;
}

class OptionsPages3Program : public ProgramTest {
 protected:
  // Opens the dialog by its key at the remembered page and waits for it.
  quint64 openOptions(quint64 w, const QString &shot) {
    key(w, QStringLiteral("F10"));
    const quint64 d = findWindow(QStringLiteral("Settings"));
    if (d) {
      pause(800);
      grab(d, shot);
    }
    return d;
  }
  void waitClosed() {
    QElapsedTimer t;
    t.start();
    while (findWindow(QStringLiteral("Settings"), 200) && t.elapsed() < 10000) pause(200);
  }
};

TEST_F(OptionsPages3Program, PlaylistOwnColoursRepaintThePlaylistPanel) {
  const QString dir = qxtest::freshDir(QStringLiteral("clips"));
  for (int i = 1; i <= 3; ++i)
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("color=c=0x808080:size=160x120:rate=25:duration=2"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                        dir + QStringLiteral("/clip%1.avi").arg(i)}));
  prepareSettings([](CXMLPrefs &p) {
    S::Config_ActivePage.set(&p, 2);
    S::OnOpen_Resize.set(&p, false);
    S::Playlist_UseSkinColor.set(&p, 1);
  });
  ASSERT_FALSE(HasFatalFailure());
  QProcess *p = start({dir});
  const quint64 w = findWindow(QStringLiteral("[1/3]"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("space"));  // pause, so the picture stands still
  key(w, QStringLiteral("p"));
  pause(1500);
  const QImage before = grab(w, QStringLiteral("pl_before"));
  const QRgb red = qRgb(255, 0, 0);
  EXPECT_LT(pixelsNear(before, red), 500);

  const quint64 d = openOptions(w, QStringLiteral("page_playlist"));
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  // "Own colours", then the background's list: red.
  click(d, QPoint(222, 217));
  pause(300);
  click(d, QPoint(340, 342));
  pause(500);
  run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("Red")});
  key(d, QStringLiteral("Return"));
  pause(500);
  grab(d, QStringLiteral("page_playlist_red"));
  key(d, QStringLiteral("Return"));
  waitClosed();
  EXPECT_EQ(findWindow(QStringLiteral("Settings"), 200), 0u) << "Enter is OK";
  pause(1000);
  const QImage after = grab(w, QStringLiteral("pl_after"));
  EXPECT_GT(pixelsNear(after, red), 5000) << "the playlist panel is painted in the chosen background";

  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(S::Playlist_UseSkinColor.get(&prefs), 0);
  EXPECT_EQ(S::Playlist_BackgroundColor.text(&prefs), QStringLiteral("clRed"));
}

bool isGrey(QRgb c) { return std::abs(qRed(c) - 128) < 12 && std::abs(qGreen(c) - 128) < 12 && std::abs(qBlue(c) - 128) < 12; }
bool isWhite(QRgb c) { return qRed(c) > 220 && qGreen(c) > 220 && qBlue(c) > 220; }

// White pixels inside the grey picture (the rows that are mostly grey).
int whiteInPicture(const QImage &shot) {
  int n = 0;
  for (int y = 0; y < shot.height(); ++y) {
    int grey = 0;
    for (int x = 0; x < shot.width(); ++x) grey += isGrey(shot.pixel(x, y));
    if (grey < shot.width() / 2) continue;
    for (int x = 0; x < shot.width(); ++x) n += isWhite(shot.pixel(x, y));
  }
  return n;
}

TEST_F(OptionsPages3Program, ASubtitleFolderAddedOnTheDvdPageServesTheNextFile) {
  const QString dir = qxtest::freshDir(QStringLiteral("subsdir"));
  for (const char *name : {"a.mkv", "b.mkv"})
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("color=c=0x808080:size=480x360:rate=10:duration=30"), QStringLiteral("-c:v"),
                        QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
                        QStringLiteral("yuv420p"), dir + QLatin1Char('/') + QLatin1String(name)}));
  // The subtitle of the second file, in a folder with a space and non-ASCII letters.
  const QString folder = QStringLiteral("./my субтитры");
  QDir(dir).mkpath(folder);
  qxtest::writeFile(dir + QLatin1Char('/') + folder + QStringLiteral("/b.srt"),
                    "1\r\n00:00:00,000 --> 00:00:30,000\r\nHELLO WORLD\r\n\r\n");
  prepareSettings([](CXMLPrefs &p) {
    S::Config_ActivePage.set(&p, 5);
    S::Subtitles_Folder_Use.set(&p, true);
    S::OnOpen_Resize.set(&p, false);
  });
  ASSERT_FALSE(HasFatalFailure());
  QProcess *p = start({dir});
  const quint64 w = findWindow(QStringLiteral("[1/2]"));
  ASSERT_NE(w, 0u);

  const quint64 d = openOptions(w, QStringLiteral("page_dvd"));
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  key(d, QStringLiteral("alt+f"));  // the subtitle folders
  const quint64 list = findWindow(QStringLiteral("Folders of subtitle files"));
  ASSERT_NE(list, 0u) << "the subtitle folders dialog did not open";
  pause(500);
  run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("--"), folder});
  key(list, QStringLiteral("Return"));
  pause(300);
  grab(list, QStringLiteral("subsdirs_added"));
  key(list, QStringLiteral("Escape"));  // saves and closes
  pause(500);
  key(d, QStringLiteral("Return"));     // OK
  waitClosed();

  key(w, QStringLiteral("Next"));
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[2/2]"), 15000).contains(QStringLiteral("[2/2]")));
  pause(1500);
  key(w, QStringLiteral("v"));
  const QImage shot = xsession::grabUntil(w, QString(), QStringLiteral("subsdir_next"),
                                          [](const QImage &s) { return whiteInPicture(s) > 50; });
  EXPECT_GT(whiteInPicture(shot), 50) << "the subtitle of the added folder shows";
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
}

TEST_F(OptionsPages3Program, HardwareDecodingSwitchedOffReopensTheClipAtItsPosition) {
  const QString clip = qxtest::freshDir(QStringLiteral("hw")) + QStringLiteral("/long.mkv");
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=size=320x240:rate=25:duration=60"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                      QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                      QStringLiteral("-g"), QStringLiteral("25"), clip}));
  prepareSettings([](CXMLPrefs &p) {
    S::FrontEnd_Expert.set(&p, true);
    S::Config_ActivePage.set(&p, 13);
    S::OnOpen_Resize.set(&p, false);
  });
  ASSERT_FALSE(HasFatalFailure());
  QProcess *p = start({clip});
  const quint64 w = findWindow(QStringLiteral("long.mkv"));
  ASSERT_NE(w, 0u);
  pause(1500);
  for (int i = 0; i < 4; ++i) key(w, QStringLiteral("Right"));  // seek on
  pause(1000);

  const quint64 d = openOptions(w, QStringLiteral("page_directshow"));
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  // Tab: the tab bar, the splitters, the decoders; then the four accelerated decoders off.
  for (int i = 0; i < 3; ++i) key(d, QStringLiteral("Tab"));
  int row = 0;  // the list's focus starts on its first row
  for (int target : {2, 10, 16, 21}) {
    for (; row < target; ++row) key(d, QStringLiteral("Down"));
    key(d, QStringLiteral("space"));
  }
  pause(300);
  grab(d, QStringLiteral("page_directshow_off"));
  key(d, QStringLiteral("Return"));
  waitClosed();
  pause(3000);
  grab(w, QStringLiteral("hw_reopened"));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  for (const S::Setting<bool> &key : {S::Codecs_Video_H264DXVA, S::Codecs_Video_MPEG2DXVA, S::Codecs_Video_VC1DXVA, S::Codecs_Video_WMV3DXVA})
    EXPECT_FALSE(key.get(&prefs)) << key.key().toStdString();
  EXPECT_TRUE(S::Codecs_VideoFlag.find(QStringLiteral("H264")).get(&prefs));
  // Reopened where it was (beyond the seeks), not from the start.
  const auto pos = playPos();
  ASSERT_TRUE(pos.has_value());
  EXPECT_GE(*pos, 15000) << "kept position " << *pos;
}

TEST_F(OptionsPages3Program, AVideoDecoderSwitchedOffLeavesItsClipWithoutPicture) {
  const QString clip = qxtest::freshDir(QStringLiteral("dec")) + QStringLiteral("/bars.mkv");
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("smptebars=size=320x240:rate=25:duration=60"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                      QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip}));
  prepareSettings([](CXMLPrefs &p) {
    S::FrontEnd_Expert.set(&p, true);
    S::Config_ActivePage.set(&p, 13);
    S::OnOpen_Resize.set(&p, false);
  });
  ASSERT_FALSE(HasFatalFailure());
  QProcess *p = start({clip});
  const quint64 w = findWindow(QStringLiteral("bars.mkv"));
  ASSERT_NE(w, 0u);
  auto yellow = [](const QImage &s) {
    int n = 0;
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x) {
        const QRgb c = s.pixel(x, y);
        n += qRed(c) > 150 && qGreen(c) > 150 && qBlue(c) < 60;
      }
    return n;
  };
  const QImage before = xsession::grabUntil(w, QString(), QStringLiteral("dec_before"),
                                            [&](const QImage &s) { return yellow(s) > 2000; });
  ASSERT_GT(yellow(before), 2000) << "the bars show";

  const quint64 d = openOptions(w, QStringLiteral("page_directshow_dec"));
  ASSERT_NE(d, 0u);
  for (int i = 0; i < 3; ++i) key(d, QStringLiteral("Tab"));
  for (int i = 0; i < 3; ++i) key(d, QStringLiteral("Down"));  // row 3: AVC/H264 (FFMPEG)
  key(d, QStringLiteral("space"));
  pause(300);
  grab(d, QStringLiteral("page_directshow_h264_off"));
  key(d, QStringLiteral("Return"));
  waitClosed();
  pause(3000);
  const QImage after = grab(w, QStringLiteral("dec_after"));
  EXPECT_LT(yellow(after), 200) << "libmpv refused the switched-off decoder: no picture";
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_FALSE(S::Codecs_VideoFlag.find(QStringLiteral("H264")).get(&prefs));
}

// The decoder page's hardware values are the video decoder's registry values and reach the
// renderer with the next open: by default a standard-definition clip is decoded in software
// (the renderer's log says so); with that value off after OK the reopened clip is not.
TEST_F(OptionsPages3Program, HardwareDecodingValuesOfTheDecoderPageReachTheRenderer) {
  const QString clip = qxtest::freshDir(QStringLiteral("sd")) + QStringLiteral("/sd.mkv");
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=size=320x240:rate=25:duration=30"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                      QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip}));
  namespace P = qx::platform;
  P::RegistryStore::reloadAll();
  P::RegistryStore &hkcu = P::RegistryStore::instance(P::RegistryStore::Root::CurrentUser);
  hkcu.deleteKey(HwDecoderValues::Key());
  prepareSettings([](CXMLPrefs &p) {
    S::FrontEnd_Expert.set(&p, true);
    S::Config_ActivePage.set(&p, 13);
    S::OnOpen_Resize.set(&p, false);
  });
  ASSERT_FALSE(HasFatalFailure());
  qxtest::writeFile(dataFile(QStringLiteral("QX.log")), QByteArray());  // opens the session log
  const QString rendererLog = dataFile(QStringLiteral("QX_video.log"));
  const QString software = QStringLiteral("standard-definition picture (240 lines)");
  QProcess *p = start({clip});
  const quint64 w = findWindow(QStringLiteral("sd.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitFor([&] { return QString::fromUtf8(qxtest::readFile(rendererLog)).contains(software); }, 10000))
      << "with no stored values a standard-definition clip is decoded in software";

  const quint64 d = openOptions(w, QStringLiteral("page_directshow_hw"));
  ASSERT_NE(d, 0u);
  // Tab: the tab bar, the splitters, the decoders, the check level, the standard-definition box.
  for (int i = 0; i < 4; ++i) key(d, QStringLiteral("Tab"));
  for (int i = 0; i < 3; ++i) key(d, QStringLiteral("Up"));  // row 0: the full check
  key(d, QStringLiteral("Tab"));
  key(d, QStringLiteral("space"));
  pause(300);
  grab(d, QStringLiteral("page_directshow_hw_changed"));
  key(d, QStringLiteral("Return"));
  waitClosed();
  pause(3000);
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  EXPECT_EQ(QString::fromUtf8(qxtest::readFile(rendererLog)).count(software), 1)
      << "the reopened clip keeps hardware decoding";
  P::RegistryStore::reloadAll();
  EXPECT_EQ(hkcu.readInteger(HwDecoderValues::Key(), QStringLiteral("DXVACheckCompatibility")).value_or(-1), 0);
  EXPECT_EQ(hkcu.readInteger(HwDecoderValues::Key(), QStringLiteral("DisableDXVA_SD")).value_or(-1), 0);
}

// The renderer rows of the Video page are offered as the renderer library's libmpv can draw
// them: madVR, which it has no output for, is refused with the message and the first usable
// row is chosen and stored.
TEST_F(OptionsPages3Program, AVideoRendererTheLibraryCannotDrawIsRefused) {
  prepareSettings([](CXMLPrefs &p) {
    S::Config_ActivePage.set(&p, 4);
    S::Config_ActiveTabVideo.set(&p, 0);
    S::Zarar_MadVr.set(&p, true);
    S::Video_Renderer_Type.set(&p, 4);
  });
  ASSERT_FALSE(HasFatalFailure());
  qxtest::writeFile(dataFile(QStringLiteral("QX.log")), QByteArray());  // opens the session log
  QProcess *p = start({qxtest::media(QStringLiteral("clip.mkv"))});
  const quint64 w = findWindow(QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u);
  pause(1000);
  const quint64 d = openOptions(w, QStringLiteral("page_video"));
  ASSERT_NE(d, 0u);
  for (int i = 0; i < 2; ++i) key(d, QStringLiteral("Tab"));  // the tab bar, the renderer box
  key(d, QStringLiteral("End"));                                 // the last row: madVR
  pause(500);
  grab(d, QStringLiteral("page_video_refused"));
  key(d, QStringLiteral("Return"));
  waitClosed();
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  const QByteArray bytes = qxtest::readFile(dataFile(QStringLiteral("QX.log")));
  ASSERT_GE(bytes.size(), 2);
  const QString log = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  EXPECT_TRUE(log.contains(QStringLiteral("This video output is not available on this system"))) << "the refusal was shown";
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(S::Video_Renderer_Type.get(&prefs), 0) << "the first usable row, never madVR";
}

// Leaving the minimal audio playlist while its skin is shown brings the video skin back and
// widens the narrow audio window to the video skin's initial width.
TEST_F(OptionsPages3Program, LeavingTheAudioModeBringsTheVideoSkinBackInAWiderWindow) {
  const QString copy = qxtest::freshDir(QStringLiteral("program"));
  run(QStringLiteral("cp"), {QStringLiteral("-a"), qxtest::binDir() + QStringLiteral("/."), copy});
  QDir().mkpath(copy + QStringLiteral("/Skins"));
  ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"),
                          copy + QStringLiteral("/Skins/Amp.qxs")));
  program = copy + QStringLiteral("/QX");
  prepareSettings([](CXMLPrefs &p) {
    S::Config_ActivePage.set(&p, 2);
    S::FrontEnd_Skin.set(&p, QStringLiteral("Amp.qxs"));
    S::Zarar_Skin_SkinA.set(&p, QStringLiteral("Amp.qxs"));
    S::Zarar_Skin_SkinV.set(&p, QStringLiteral("<DX-47>"));
    S::Zarar_Skin_MinAudioList.set(&p, true);
    S::Zarar_Size_InitWidth.set(&p, 615);
    S::Zarar_Size_InitWidthA.set(&p, 300);
  });
  ASSERT_FALSE(HasFatalFailure());
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  pause(1500);
  run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QString::number(w), QStringLiteral("300"), QStringLiteral("400")});
  pause(1000);
  const int before = windowGeometry(w).width();
  grab(w, QStringLiteral("audio_before"));
  ASSERT_LT(before, 615) << "the audio window is narrow";

  const quint64 d = openOptions(w, QStringLiteral("page_playlist_audio"));
  ASSERT_NE(d, 0u);
  click(d, QPoint(412, 454));  // "minimal audio playlist"
  pause(300);
  grab(d, QStringLiteral("page_playlist_audio_off"));
  key(d, QStringLiteral("Return"));
  waitClosed();
  pause(1500);
  grab(w, QStringLiteral("audio_after"));
  EXPECT_GE(windowGeometry(w).width(), 615) << "the video skin's initial width";
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_FALSE(S::Zarar_Skin_MinAudioList.get(&prefs));
  EXPECT_EQ(S::FrontEnd_Skin.get(&prefs), QStringLiteral("<DX-47>"));
}

class SoundPageProgram : public OptionsPages3Program {
 protected:
  void SetUp() override {
    OptionsPages3Program::SetUp();
    if (IsSkipped()) return;
    if (!qxtest::PulseServer::available()) GTEST_SKIP() << "pulseaudio and pactl are not installed";
    ASSERT_TRUE(pulse.start({{QStringLiteral("qxmain"), QStringLiteral("QX Main")},
                             {QStringLiteral("qxsecond"), QStringLiteral("QX Second")}}))
        << pulse.output().toStdString();
    rendererOptions.clear();
  }
  qxtest::PulseServer pulse;
};

TEST_F(SoundPageProgram, ADeviceChosenOnTheSoundPageTakesTheSound) {
  const QString tone = qxtest::freshDir(QStringLiteral("media")) + QStringLiteral("/tone.mka");
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=500:duration=60"), QStringLiteral("-c:a"), QStringLiteral("flac"), tone}));
  prepareSettings([](CXMLPrefs &p) {
    S::Config_ActivePage.set(&p, 6);
    S::Sound_OutDevice.set(&p, QStringLiteral("QX Main"));
  });
  ASSERT_FALSE(HasFatalFailure());
  QProcess *p = start({tone});
  const quint64 w = findWindow(QStringLiteral("tone.mka"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitFor([&] { return pulse.sinksPlayedInto() == QStringList{QStringLiteral("qxmain")}; }, 15000))
      << "playing into: " << pulse.sinksPlayedInto().join(QLatin1Char(',')).toStdString();

  const quint64 d = openOptions(w, QStringLiteral("page_sound"));
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  // The device list (the page's first control) shows the stored output; the next row is the
  // other sink.
  click(d, QPoint(430, 90));
  pause(500);
  key(d, QStringLiteral("Down"));
  key(d, QStringLiteral("Return"));
  pause(500);
  grab(d, QStringLiteral("page_sound_chosen"));
  key(d, QStringLiteral("Return"));  // OK
  waitClosed();
  EXPECT_TRUE(waitFor([&] { return pulse.sinksPlayedInto() == QStringList{QStringLiteral("qxsecond")}; }, 15000))
      << "playing into: " << pulse.sinksPlayedInto().join(QLatin1Char(',')).toStdString();
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(S::Sound_OutDevice.get(&prefs), QStringLiteral("QX Second"));
}


// The decoder page's locked tabs keep their lists: OK on the page leaves the whole "Codecs"
// element as it was, custom candidates, selections and the items the page does not show
// included; keys that try to reach the locked tabs leave the first tab showing.
class DecoderChoicesProgram : public OptionsPages3Program {
 protected:
  QByteArray codecsText() {
    const QByteArray all = qxtest::readFile(dataFile(QStringLiteral("QX.xml")));
    const int from = all.indexOf("<Codecs"), to = all.indexOf("</Codecs>");
    return from >= 0 && to > from ? all.mid(from, to - from) : QByteArray();
  }
};

TEST_F(DecoderChoicesProgram, OkOnTheDecoderPageLeavesTheCodecChoicesByteIdentical) {
  namespace P = qx::platform;
  P::RegistryStore::reloadAll();
  P::RegistryStore &hkcu = P::RegistryStore::instance(P::RegistryStore::Root::CurrentUser);
  hkcu.deleteKey(HwDecoderValues::Key());
  prepareSettings([](CXMLPrefs &p) {
    S::FrontEnd_Expert.set(&p, true);
    S::Config_ActivePage.set(&p, 13);
    p.WithDocument([](pugi::xml_node root) {
      pugi::xml_node codecs = CXMLPrefs::FindElement(root, QStringLiteral("Codecs"));
      pugi::xml_node mkv = CXMLPrefs::FindElement(codecs, QStringLiteral("Splitters.MKV"));
      pugi::xml_node f = mkv.append_child("Filter");
      f.append_attribute("Name").set_value("Matroska — демуксер");
      f.append_attribute("Path").set_value("");
      f.append_attribute("Clsid").set_value("{matroska}");
      f.append_attribute("IsInternal").set_value("0");
      f.append_attribute("IsCustom").set_value("1");
      mkv.attribute("SelectedIndex").set_value("1");
      pugi::xml_node wma = CXMLPrefs::FindElement(codecs, QStringLiteral("Audio.WMA"));
      pugi::xml_node dmo = wma.append_child("Filter");
      dmo.append_attribute("Name").set_value("WMAudio Decoder DMO");
      dmo.append_attribute("Clsid").set_value("{2EEB4ADF-4578-4D10-BCA7-BB955F56320A}");
      pugi::xml_node custom = CXMLPrefs::FindElement(codecs, QStringLiteral("Custom"));
      pugi::xml_node c = custom.append_child("Filter");
      c.append_attribute("Name").set_value("FLAC decoder");
      c.append_attribute("Path").set_value("");
      c.append_attribute("Clsid").set_value("{flac}");
      c.append_attribute("IsInternal").set_value("0");
      c.append_attribute("IsCustom").set_value("1");
    });
  });
  ASSERT_FALSE(HasFatalFailure());
  const QByteArray before = codecsText();
  ASSERT_TRUE(before.contains("{matroska}"));
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  pause(1000);
  const quint64 d = openOptions(w, QStringLiteral("page_decoders_locked"));
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  // Into the page's tab bar, then on to the other tabs: they are locked.
  key(d, QStringLiteral("Tab"));
  for (int i = 0; i < 3; ++i) key(d, QStringLiteral("Right"));
  key(d, QStringLiteral("ctrl+Tab"));
  pause(300);
  grab(d, QStringLiteral("page_decoders_after_keys"));
  key(d, QStringLiteral("Return"));
  waitClosed();
  pause(500);
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  const QByteArray after = codecsText();
  EXPECT_EQ(after, before);
  P::RegistryStore::reloadAll();
  EXPECT_TRUE(hkcu.keyExists(HwDecoderValues::Key())) << "OK applied the decoder page";
}

}  // namespace
