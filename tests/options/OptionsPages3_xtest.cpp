// The Playlist and Sound pages of the options dialog in the real player on an X server: the
// playlist's own colours repaint the playlist panel on OK, and a sound output chosen on the
// Sound page moves the playing sound there (two null sinks of a private sound server, read
// with pactl). The decoder page's switches and hardware values reach the renderer, OK on it
// leaves the codec choices of its locked tabs byte-identical, and the Video page refuses a
// renderer the library cannot draw. The pages are reached as a user
// would: the dialog's key, Tab into the page, keys on its controls, Enter for OK. Each step
// waits for what the program shows or tells (its window's focus and pixels, its session log,
// libmpv's properties over its IPC socket). Screenshots of each page are kept beside the test.
#include "app/XProgram.h"
#include "PulseServer.h"

#include "core/HwDecoderValues.h"
#include "core/Setting.h"
#include "core/SettingsSchema.h"
#include "options/DirectShowPage.h"
#include "options/OptionsForm.h"
#include "platform/RegistryStore.h"

#include <QListWidget>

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

// The index of the options page named `name` in the dialog's page table.
int page(const char *name) {
  for (const qx::options::PageEntry &e : qx::options::PageTable())
    if (qstrcmp(e.name, name) == 0) return e.index;
  ADD_FAILURE() << "no options page " << name;
  return 0;
}

// The row of the decoder list of the DirectShow page that shows `caption`.
int decoderRow(const char *caption) {
  CXMLPrefs prefs;
  if (!prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml"))) return -1;
  qx::options::DirectShowPage p(&prefs, nullptr);
  const QList<QListWidgetItem *> items = p.Decoders()->findItems(QLatin1String(caption), Qt::MatchExactly);
  EXPECT_EQ(items.size(), 1) << caption;
  return items.isEmpty() ? -1 : p.Decoders()->row(items.first());
}

// An image with more than a few colours: the window's contents are drawn.
bool drawn(const QImage &shot) {
  QSet<QRgb> colours;
  for (int y = 0; y < shot.height() && colours.size() < 8; y += 4)
    for (int x = 0; x < shot.width() && colours.size() < 8; x += 4) colours.insert(shot.pixel(x, y));
  return colours.size() >= 8;
}

class OptionsPages3Program : public ProgramTest {
 protected:
  // Opens the dialog by its key at the remembered page and waits until it has the keyboard.
  quint64 openOptions(quint64 w, const QString &shot) {
    key(w, QStringLiteral("F10"));
    const quint64 d = findWindow(QStringLiteral("Settings"));
    if (d) {
      EXPECT_TRUE(xsession::waitForFocus(d)) << "the options dialog did not take the keyboard";
      opened = xsession::grabUntil(d, QString(), shot, drawn);
    }
    return d;
  }
  // Waits until no window titled with `title` shows; false on time-out.
  bool waitGone(const QString &title) {
    return waitFor([&] { return findWindow(title, 200) == 0; }, 10000);
  }
  void waitClosed() { waitGone(QStringLiteral("Settings")); }
  // A screenshot of the dialog once it differs from `before` (the keys sent have been handled).
  void shotAfterKeys(quint64 d, const QImage &before, const QString &tag) {
    xsession::grabUntil(d, QString(), tag, [&](const QImage &s) { return s != before; });
  }
  // libmpv's IPC socket for the player started next; its properties are read with mpv().
  void withIpc() {
    ipc = qxtest::freshDir(QStringLiteral("ipc")) + QStringLiteral("/mpv.sock");
    rendererOptions = QStringLiteral("ao=null input-ipc-server=") + ipc;
  }
  QJsonValue mpv(const char *name) const { return mpvProperty(ipc, QLatin1String(name)); }
  bool waitForMpv(const std::function<bool()> &done, int ms = 15000) const { return waitFor(done, ms); }
  // The session log (opened by the player when the file exists at its start).
  void openSessionLog() { qxtest::writeFile(dataFile(QStringLiteral("QX.log")), QByteArray()); }
  QString sessionLog() const {
    const QByteArray bytes = qxtest::readFile(dataFile(QStringLiteral("QX.log")));
    if (bytes.size() < 2) return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  }
  // After OK: the current file was opened again (logged before it is).
  bool waitForReload() {
    return waitFor([&] { return sessionLog().contains(QStringLiteral("TAppLogic.ReloadMedia!")); }, 15000);
  }
  QString ipc;
  QImage opened;  // the options dialog as it opened
};

TEST_F(OptionsPages3Program, PlaylistOwnColoursRepaintThePlaylistPanel) {
  const QString dir = qxtest::freshDir(QStringLiteral("clips"));
  for (int i = 1; i <= 3; ++i)
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("color=c=0x808080:size=160x120:rate=25:duration=2"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                        dir + QStringLiteral("/clip%1.avi").arg(i)}));
  prepareSettings([](CXMLPrefs &p) {
    S::Config_ActivePage.set(&p, page("PlayList"));
    S::OnOpen_Resize.set(&p, false);
    S::Playlist_UseSkinColor.set(&p, 1);
  });
  ASSERT_FALSE(HasFatalFailure());
  withIpc();
  QProcess *p = start({dir});
  const quint64 w = findWindow(QStringLiteral("\\[1/3\\]"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForMpv([&] { return mpv("time-pos").isDouble(); })) << "the first clip did not open";
  key(w, QStringLiteral("space"));  // pause, so the picture stands still
  ASSERT_TRUE(waitForMpv([&] { return mpv("pause") == QJsonValue(true); }));
  const QImage hidden = grab(w, QStringLiteral("pl_hidden"));
  const QRect right(windowGeometry(w).width() * 3 / 4, 30, windowGeometry(w).width() / 4 - 4, 300);
  key(w, QStringLiteral("p"));
  const QImage before = xsession::grabUntil(w, QString(), QStringLiteral("pl_before"), [&](const QImage &s) {
    return changed(hidden, s, right) > 2000;
  });
  ASSERT_GT(changed(hidden, before, right), 2000) << "the playlist panel did not show";
  const QRgb red = qRgb(255, 0, 0);
  EXPECT_LT(pixelsNear(before, red), 500);

  const quint64 d = openOptions(w, QStringLiteral("page_playlist"));
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  // "Own colours", then the background's list: red.
  click(d, QPoint(222, 217));
  click(d, QPoint(340, 342));
  run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("Red")});
  key(d, QStringLiteral("Return"));
  shotAfterKeys(d, opened, QStringLiteral("page_playlist_red"));
  key(d, QStringLiteral("Return"));
  waitClosed();
  EXPECT_EQ(findWindow(QStringLiteral("Settings"), 200), 0u) << "Enter is OK";
  const QImage after = xsession::grabUntil(w, QString(), QStringLiteral("pl_after"),
                                           [&](const QImage &s) { return pixelsNear(s, red) > 5000; });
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
    S::Config_ActivePage.set(&p, page("Dvd"));
    S::Subtitles_Folder_Use.set(&p, true);
    S::OnOpen_Resize.set(&p, false);
  });
  ASSERT_FALSE(HasFatalFailure());
  withIpc();
  QProcess *p = start({dir});
  const quint64 w = findWindow(QStringLiteral("\\[1/2\\]"));
  ASSERT_NE(w, 0u);

  const quint64 d = openOptions(w, QStringLiteral("page_dvd"));
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  key(d, QStringLiteral("alt+f"));  // the subtitle folders
  const quint64 list = findWindow(QStringLiteral("Folders of subtitle files"));
  ASSERT_NE(list, 0u) << "the subtitle folders dialog did not open";
  ASSERT_TRUE(xsession::waitForFocus(list)) << "the subtitle folders dialog did not take the keyboard";
  const QImage empty = grab(list, QStringLiteral("subsdirs"));
  run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("--"), folder});
  key(list, QStringLiteral("Return"));
  shotAfterKeys(list, empty, QStringLiteral("subsdirs_added"));
  key(list, QStringLiteral("Escape"));  // saves and closes
  ASSERT_TRUE(waitGone(QStringLiteral("Folders of subtitle files")));
  key(d, QStringLiteral("Return"));     // OK
  waitClosed();

  key(w, QStringLiteral("Next"));
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[2/2]"), 15000).contains(QStringLiteral("[2/2]")));
  ASSERT_TRUE(waitForMpv([&] {
    return mpv("filename") == QJsonValue(QStringLiteral("b.mkv")) && mpv("time-pos").isDouble();
  })) << "the second file did not play";
  key(w, QStringLiteral("v"));  // pause, so the picture stands still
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
    S::Config_ActivePage.set(&p, page("DirectShow"));
    S::OnOpen_Resize.set(&p, false);
  });
  ASSERT_FALSE(HasFatalFailure());
  openSessionLog();
  withIpc();
  QProcess *p = start({clip});
  const quint64 w = findWindow(QStringLiteral("long.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForMpv([&] { return mpv("time-pos").isDouble(); })) << "the clip did not open";
  for (int i = 0; i < 4; ++i) key(w, QStringLiteral("Right"));  // seek on
  ASSERT_TRUE(waitForMpv([&] { return mpv("time-pos").toDouble() >= 15; }, 10000)) << "the seeks did not arrive";

  const quint64 d = openOptions(w, QStringLiteral("page_directshow"));
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  // Tab: the tab bar, the splitters, the decoders; then the four accelerated decoders off.
  for (int i = 0; i < 3; ++i) key(d, QStringLiteral("Tab"));
  int row = 0;  // the list's focus starts on its first row
  for (const char *caption : {"AVC/H264 (DXVA)", "MPEG-2 (DXVA)", "VC1 (DXVA)", "WMV3 (DXVA)"}) {
    const int target = decoderRow(caption);
    ASSERT_GT(target, row) << caption;
    for (; row < target; ++row) key(d, QStringLiteral("Down"));
    key(d, QStringLiteral("space"));
  }
  shotAfterKeys(d, opened, QStringLiteral("page_directshow_off"));
  key(d, QStringLiteral("Return"));
  waitClosed();
  // The reopening and its seek run before the program reads its next key.
  ASSERT_TRUE(waitForReload()) << "the clip was not opened again";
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
    S::Config_ActivePage.set(&p, page("DirectShow"));
    S::OnOpen_Resize.set(&p, false);
  });
  ASSERT_FALSE(HasFatalFailure());
  openSessionLog();
  const QString rendererLog = dataFile(QStringLiteral("QX_video.log"));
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
  const int h264 = decoderRow("AVC/H264 (FFMPEG)");
  ASSERT_GT(h264, 0);
  for (int i = 0; i < h264; ++i) key(d, QStringLiteral("Down"));
  key(d, QStringLiteral("space"));
  shotAfterKeys(d, opened, QStringLiteral("page_directshow_h264_off"));
  key(d, QStringLiteral("Return"));
  waitClosed();
  ASSERT_TRUE(waitForReload()) << "the clip was not opened again";
  // libmpv tells that it has no decoder for the clip's pictures; then none shows.
  EXPECT_TRUE(waitFor([&] { return qxtest::readFile(rendererLog).contains("Failed to initialize a decoder"); }, 15000))
      << qxtest::readFile(rendererLog).toStdString();
  const QImage after = xsession::grabUntil(w, QString(), QStringLiteral("dec_after"),
                                           [&](const QImage &s) { return yellow(s) < 200; });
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
    S::Config_ActivePage.set(&p, page("DirectShow"));
    S::OnOpen_Resize.set(&p, false);
  });
  ASSERT_FALSE(HasFatalFailure());
  openSessionLog();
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
  shotAfterKeys(d, opened, QStringLiteral("page_directshow_hw_changed"));
  key(d, QStringLiteral("Return"));
  waitClosed();
  ASSERT_TRUE(waitForReload()) << "the clip was not opened again";
  // The reopened clip's tracks were looked at (the renderer sizes its decoder threads then,
  // after the hardware decoding choice).
  const QString sized = QStringLiteral("decoder threads for a 320x240 picture");
  EXPECT_TRUE(waitFor([&] { return QString::fromUtf8(qxtest::readFile(rendererLog)).count(sized) >= 2; }, 15000))
      << qxtest::readFile(rendererLog).toStdString();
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
    S::Config_ActivePage.set(&p, page("Video"));
    S::Config_ActiveTabVideo.set(&p, 0);
    S::Zarar_MadVr.set(&p, true);
    S::Video_Renderer_Type.set(&p, 4);
  });
  ASSERT_FALSE(HasFatalFailure());
  openSessionLog();
  withIpc();
  QProcess *p = start({qxtest::media(QStringLiteral("clip.mkv"))});
  const quint64 w = findWindow(QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForMpv([&] { return mpv("time-pos").isDouble(); })) << "the clip did not open";
  const quint64 d = openOptions(w, QStringLiteral("page_video"));
  ASSERT_NE(d, 0u);
  for (int i = 0; i < 2; ++i) key(d, QStringLiteral("Tab"));  // the tab bar, the renderer box
  key(d, QStringLiteral("End"));                                 // the last row: madVR
  const QString refusal = QStringLiteral("This video output is not available on this system");
  waitFor([&] { return sessionLog().contains(refusal); }, 10000);
  grab(d, QStringLiteral("page_video_refused"));
  key(d, QStringLiteral("Return"));
  waitClosed();
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  EXPECT_TRUE(sessionLog().contains(refusal)) << "the refusal was shown";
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
    S::Config_ActivePage.set(&p, page("PlayList"));
    S::FrontEnd_Skin.set(&p, QStringLiteral("Amp.qxs"));
    S::Zarar_Skin_SkinA.set(&p, QStringLiteral("Amp.qxs"));
    S::Zarar_Skin_SkinV.set(&p, QStringLiteral("<DX-47>"));
    S::Zarar_Skin_MinAudioList.set(&p, true);
    S::Zarar_Size_InitWidth.set(&p, 615);
    S::Zarar_Size_InitWidthA.set(&p, 300);
  });
  ASSERT_FALSE(HasFatalFailure());
  openSessionLog();
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  // Sized by the user once the program has laid its window out at the start.
  ASSERT_TRUE(waitFor([&] { return sessionLog().contains(QStringLiteral("=== Application is responsible")); }, 15000));
  run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QString::number(w), QStringLiteral("300"), QStringLiteral("400")});
  ASSERT_TRUE(waitFor([&] { return windowGeometry(w).size() == QSize(300, 400); }, 10000));
  const int before = windowGeometry(w).width();
  grab(w, QStringLiteral("audio_before"));
  ASSERT_LT(before, 615) << "the audio window is narrow";

  const quint64 d = openOptions(w, QStringLiteral("page_playlist_audio"));
  ASSERT_NE(d, 0u);
  // "Full-width playlist for audio": the page's last check box, in its right column, above the
  // audio skin's row at the bottom; placed from the dialog's bottom right corner.
  const QRect dialog = windowGeometry(d);
  click(d, QPoint(dialog.width() - 322, dialog.height() - 91));
  shotAfterKeys(d, opened, QStringLiteral("page_playlist_audio_off"));
  key(d, QStringLiteral("Return"));
  waitClosed();
  waitFor([&] { return windowGeometry(w).width() >= 615; }, 10000);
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
    S::Config_ActivePage.set(&p, page("Sound"));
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
  key(d, QStringLiteral("Down"));
  key(d, QStringLiteral("Return"));
  shotAfterKeys(d, opened, QStringLiteral("page_sound_chosen"));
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
    S::Config_ActivePage.set(&p, page("DirectShow"));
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
  const quint64 d = openOptions(w, QStringLiteral("page_decoders_locked"));
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  // Into the page's tab bar, then on to the other tabs: they are locked.
  key(d, QStringLiteral("Tab"));
  for (int i = 0; i < 3; ++i) key(d, QStringLiteral("Right"));
  key(d, QStringLiteral("ctrl+Tab"));
  shotAfterKeys(d, opened, QStringLiteral("page_decoders_after_keys"));
  key(d, QStringLiteral("Return"));
  waitClosed();
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  const QByteArray after = codecsText();
  EXPECT_EQ(after, before);
  P::RegistryStore::reloadAll();
  EXPECT_TRUE(hkcu.keyExists(HwDecoderValues::Key())) << "OK applied the decoder page";
}

}  // namespace
