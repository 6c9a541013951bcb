// The player's small tool windows on a real X server: the media information window, opened
// by its command, whose rows agree with ffprobe and whose copy reaches the X clipboard; and the
// screenshot commands, whose pictures are compared with the frame ffmpeg decodes.
#include "XProgram.h"

#include <QDirIterator>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QUrlQuery>

using namespace xprogram;

namespace {

// A value of one stream from ffprobe ("codec_name", "width", ...).
QString probe(const QString &file, const QString &stream, const QString &entry) {
  return run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                         stream, QStringLiteral("-show_entries"), QStringLiteral("stream=") + entry,
                                         QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
}

QByteArray clipboard(const QString &target = QStringLiteral("UTF8_STRING")) {
  QProcess p;
  p.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), target,
                                    QStringLiteral("-o")});
  p.waitForFinished(10000);
  return p.readAllStandardOutput();
}

QStringList filesBelow(const QString &dir) {
  QStringList out;
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.next();
  return out;
}

// Mean channel difference of two pictures of one size.
double meanDiff(const QImage &a, const QImage &b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  if (x.size() != y.size() || x.isNull()) return 1e9;
  double sum = 0;
  for (int r = 0; r < x.height(); ++r)
    for (int c = 0; c < x.width(); ++c) sum += diff(x.pixel(c, r), y.pixel(c, r));
  return sum / (3.0 * x.width() * x.height());
}

class ToolWindowsProgram : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    if (run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v xclip")}).isEmpty())
      GTEST_SKIP() << "xclip is not installed";
    media = qxtest::freshDir(QStringLiteral("media"));
    clip = media + QStringLiteral("/clip.mkv");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=20", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=20", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", clip}));
    // mpv's IPC socket tells when the clip plays and pauses.
    socket = qxtest::freshDir(QStringLiteral("ipc")) + QStringLiteral("/mpv.sock");
    rendererOptions = QStringLiteral("ao=null input-ipc-server=") + socket;
  }
  // Starts the player on the clip and waits until it plays; its window.
  quint64 startPlaying(bool shownDialogs = false) {
    start({clip}, shownDialogs);
    const quint64 w = findWindow(QStringLiteral("clip.mkv"));
    return w && waitForPositionMoved(socket) ? w : 0;
  }
  // Waits until the window titled `name` has gone.
  static bool waitForClosed(const QString &name) {
    return waitFor([&] { return findWindow(name, 200) == 0; }, 10000);
  }
  QString media, clip, socket;
};

TEST_F(ToolWindowsProgram, MediaInformationAgreesWithFfprobeAndCopies) {
  const quint64 w = startPlaying();
  ASSERT_NE(w, 0u) << "the clip did not play";
  QProcess *player = procs.last();
  // The media information library is loaded when the window first asks, not to play.
  const auto infoLibraryLoaded = [&] {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(player->processId()));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libmediainfo");
  };
  EXPECT_FALSE(infoLibraryLoaded()) << "loaded before the information window asked";
  key(w, QStringLiteral("space"));
  key(w, QStringLiteral("ctrl+i"));
  const quint64 info = findWindow(QStringLiteral("Media information"));
  ASSERT_NE(info, 0u) << "the command did not open the information window";
  EXPECT_TRUE(infoLibraryLoaded());
  ASSERT_TRUE(xsession::waitForFocus(info));
  // Drawn: mostly the light rows of its grid.
  const QImage shot = xsession::peekUntil(info, QString(), QStringLiteral("toolwindows_info"), [](const QImage &s) {
    qint64 light = 0;
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x) light += qRed(s.pixel(x, y)) > 200 && qGreen(s.pixel(x, y)) > 200 && qBlue(s.pixel(x, y)) > 200;
    return light * 2 > qint64(s.width()) * s.height();
  });
  EXPECT_GT(shot.width(), 500);

  // Every row selected and copied, once the rows of both streams are in (the file's read comes
  // late on a busy disk, and fills the window in as it comes).
  QString text;
  ASSERT_TRUE(waitFor([&] {
    key(info, QStringLiteral("ctrl+a"));
    key(info, QStringLiteral("ctrl+c"));
    text = QString::fromUtf8(clipboard());
    return text.count(QStringLiteral("Codec: ")) >= 2;
  }, 20000)) << "clipboard: " << text.toStdString();
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  // Codec rows in stream order: the video's, then the audio's; ffprobe's names for the same.
  QStringList codecs;
  for (const QString &l : lines)
    if (l.startsWith(QStringLiteral("Codec: "))) codecs << l.mid(7);
  const QMap<QString, QString> formatOf{{QStringLiteral("h264"), QStringLiteral("AVC")},
                                        {QStringLiteral("aac"), QStringLiteral("AAC")}};
  const QStringList probed{formatOf.value(probe(clip, QStringLiteral("v:0"), QStringLiteral("codec_name"))),
                           formatOf.value(probe(clip, QStringLiteral("a:0"), QStringLiteral("codec_name")))};
  EXPECT_EQ(codecs, probed) << text.toStdString();
  const QString size = probe(clip, QStringLiteral("v:0"), QStringLiteral("width,height")).replace(QLatin1Char(','), QStringLiteral(" x "));
  EXPECT_TRUE(text.contains(QStringLiteral(": ") + size)) << "no row with the size " << size.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("File name: clip.mkv")) || text.contains(QStringLiteral("clip.mkv")));

  // Escape closes it and the player takes keys again; the window comes back with the command.
  key(info, QStringLiteral("Escape"));
  EXPECT_TRUE(waitForClosed(QStringLiteral("Media information")));
  key(w, QStringLiteral("ctrl+i"));
  const quint64 again = findWindow(QStringLiteral("Media information"));
  EXPECT_NE(again, 0u);
  if (again && xsession::waitForFocus(again)) key(again, QStringLiteral("Escape"));
}

TEST_F(ToolWindowsProgram, ScreenshotsToFileAndClipboard) {
  const QString shots = qxtest::freshDir(QStringLiteral("shots"));
  const QString tmp = qxtest::freshDir(QStringLiteral("tmp"));
  prepareSettings([&](CXMLPrefs &p) {
    p.SetString(QStringLiteral("App.ScreenShotDir"), shots);
    p.SetInteger(QStringLiteral("App.ScreenShotFormat"), 2);
  });
  if (HasFatalFailure()) return;
  // The session log tells when a screenshot command has ended.
  const QString log = enableSessionLog(xdg);
  qputenv("TMPDIR", tmp.toUtf8());
  const quint64 w = startPlaying();
  qunsetenv("TMPDIR");
  ASSERT_NE(w, 0u) << "the clip did not play";
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(waitForPaused(socket));

  key(w, QStringLiteral("F12"));
  QStringList files;
  // The file is written beside its place under a temporary name, then renamed into place.
  const auto written = [&] {
    files = filesBelow(shots).filter(QRegularExpression(QStringLiteral("\\.png$")));
    return !files.isEmpty();
  };
  ASSERT_TRUE(waitFor(written, 10000)) << "no screenshot file";
  ASSERT_EQ(files.size(), 1);
  // "<name>-H-MM-SS-mmm.png" at the paused position.
  static const QRegularExpression pattern(QStringLiteral("/clip-(\\d+)-(\\d\\d)-(\\d\\d)-(\\d\\d\\d)\\.png$"));
  const auto m = pattern.match(files.first());
  ASSERT_TRUE(m.hasMatch()) << files.first().toStdString();
  const qint64 ms = ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) * 1000 +
                    m.captured(4).toLongLong();
  QImage picture;
  ASSERT_TRUE(waitFor([&] { return picture.load(files.first()); }, 5000));
  EXPECT_EQ(picture.size(), QSize(320, 240));
  // The frame ffmpeg decodes at that position (a frame's length either way).
  double best = 1e9;
  for (qint64 at : {ms - 40, ms, ms + 40}) {
    const QString ref = media + QStringLiteral("/ref%1.png").arg(at);
    ASSERT_TRUE(ffmpeg({"-ss", QString::number(qMax<qint64>(0, at) / 1000.0, 'f', 3), "-i", clip, "-frames:v", "1", ref}));
    best = std::min(best, meanDiff(picture, QImage(ref)));
  }
  EXPECT_LT(best, 6.0) << "the screenshot is not the frame at " << ms << " ms";

  // To the clipboard: a picture of the video's size and no file anywhere.
  key(w, QStringLiteral("ctrl+F12"));
  QImage copied;
  EXPECT_TRUE(waitFor([&] { return copied.loadFromData(clipboard(QStringLiteral("image/png")), "PNG"); }, 10000));
  EXPECT_EQ(copied.size(), QSize(320, 240));
  EXPECT_TRUE(waitForSessionLine(log, QStringLiteral("-TfrMain.ScreenShot(True)")));
  EXPECT_EQ(filesBelow(shots).size(), 1);
  EXPECT_TRUE(filesBelow(tmp).isEmpty()) << filesBelow(tmp).join(QLatin1Char(' ')).toStdString();
}

TEST_F(ToolWindowsProgram, ThumbnailSheetAtTheSetWidth) {
  const QString shots = qxtest::freshDir(QStringLiteral("sheets"));
  prepareSettings([&](CXMLPrefs &p) {
    p.SetString(QStringLiteral("App.ScreenShotDir"), shots);
    p.SetInteger(QStringLiteral("App.ScreenShotFormat"), 2);
    p.SetInteger(QStringLiteral("Thumbnails.Rows"), 3);
    p.SetInteger(QStringLiteral("Thumbnails.Cols"), 3);
    p.SetInteger(QStringLiteral("Thumbnails.Width"), 640);
    p.SetString(QStringLiteral("Command.c303"), QStringLiteral("Ctrl+Alt+T|"));
  });
  if (HasFatalFailure()) return;
  const quint64 w = startPlaying(true);
  ASSERT_NE(w, 0u) << "the clip did not play";
  key(w, QStringLiteral("space"));
  // The command has no default chord; the settings above bind one.
  key(w, QStringLiteral("ctrl+alt+t"));
  const quint64 options = findWindow(QStringLiteral("Thumbnail sheet"));
  ASSERT_NE(options, 0u) << "the options window did not open";
  ASSERT_TRUE(xsession::waitForFocus(options));
  xsession::peekUntil(options, QString(), QStringLiteral("toolwindows_thumbs_options"), dialogDrawn);
  key(options, QStringLiteral("Return"));
  const quint64 save = findWindow(QStringLiteral("Save the thumbnails of clip.mkv"));
  ASSERT_NE(save, 0u) << "no save dialog";
  ASSERT_TRUE(xsession::waitForFocus(save));
  xsession::peekUntil(save, QString(), QStringLiteral("toolwindows_thumbs_save"), dialogDrawn);
  key(save, QStringLiteral("Return"));
  const QString sheet = shots + QStringLiteral("/clip.png");
  QImage picture;
  ASSERT_TRUE(waitFor([&] { return picture.load(sheet); }, 30000)) << "no sheet at " << sheet.toStdString();
  picture.save(QStringLiteral("toolwindows_thumbs_sheet.png"));
  EXPECT_NEAR(picture.width(), 640, 8);
  // Nine pictures: three rows of three cells of the test pattern's colours.
  EXPECT_GT(picture.height(), 3 * 640 / 3 * 240 / 320 / 2);
}

TEST_F(ToolWindowsProgram, CustomAspectIsStoredAndApplied) {
  const quint64 w = startPlaying();
  ASSERT_NE(w, 0u) << "the clip did not play";
  QProcess *p = procs.last();
  key(w, QStringLiteral("space"));
  key(w, QStringLiteral("shift+6"));
  const quint64 ar = findWindow(QStringLiteral("Custom aspect ratio"));
  ASSERT_NE(ar, 0u) << "the command did not open the custom aspect window";
  ASSERT_TRUE(xsession::waitForFocus(ar));
  // Its title can be read whole: the window is wider than the title's text.
  const QString title = windowTitle(ar).trimmed();
  EXPECT_GT(windowGeometry(ar).width(), QFontMetrics(QGuiApplication::font()).horizontalAdvance(title))
      << title.toStdString() << " in a window " << windowGeometry(ar).width() << " wide";
  key(ar, QStringLiteral("ctrl+a"));
  run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--window"), QString::number(ar), QStringLiteral("21")});
  key(ar, QStringLiteral("Tab"));
  key(ar, QStringLiteral("ctrl+a"));
  run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--window"), QString::number(ar), QStringLiteral("9")});
  snapshot(ar, QStringLiteral("toolwindows_custom_aspect"));
  key(ar, QStringLiteral("Return"));
  EXPECT_TRUE(waitForClosed(QStringLiteral("Custom aspect ratio")));
  double aspect = 0;
  EXPECT_TRUE(waitFor([&] { return std::abs((aspect = mpvProperty(socket, QStringLiteral("video-aspect-override")).toDouble()) - 21.0 / 9.0) < 0.01; }, 10000))
      << "video-aspect-override is " << aspect;
  snapshot(w, QStringLiteral("toolwindows_custom_aspect_applied"));
  // Stored when the player saves its settings at the end.
  p->terminate();
  ASSERT_TRUE(p->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(prefs.GetString(QStringLiteral("Video.AspectRatioCustom")), QStringLiteral("21:9"));
}

TEST_F(ToolWindowsProgram, PictureSettingsReachTheEngine) {
  // With the hardware colour switch off the values become the engine's equaliser filter.
  prepareSettings([](CXMLPrefs &p) { p.SetBool(QStringLiteral("Video.BCS.DXVA"), false); });
  ASSERT_FALSE(HasFatalFailure());
  const quint64 w = startPlaying();
  ASSERT_NE(w, 0u) << "the clip did not play";
  key(w, QStringLiteral("space"));
  key(w, QStringLiteral("shift+v"));
  const quint64 props = findWindow(QStringLiteral("Picture settings"));
  ASSERT_NE(props, 0u) << "the command did not open the picture settings";
  ASSERT_TRUE(xsession::waitForFocus(props));
  // The focus starts on the brightness bar; the next two bars are contrast and saturation.
  for (int i = 0; i < 3; ++i) key(props, QStringLiteral("Page_Up"));
  key(props, QStringLiteral("Tab"));
  key(props, QStringLiteral("Page_Down"));
  key(props, QStringLiteral("Tab"));
  key(props, QStringLiteral("Page_Up"));
  QString vf;
  EXPECT_TRUE(waitFor([&] {
    vf = QString::fromUtf8(QJsonDocument(mpvProperty(socket, QStringLiteral("vf")).toArray()).toJson(QJsonDocument::Compact));
    return vf.contains(QStringLiteral("brightness=0.150")) && vf.contains(QStringLiteral("contrast=0.900")) &&
           vf.contains(QStringLiteral("saturation=1.067"));
  }, 10000)) << "vf: " << vf.toStdString();
  // Back to the first bar, and backwards from it: the zoom reset button, the vertical and the
  // horizontal zoom.
  for (int i = 0; i < 5; ++i) key(props, QStringLiteral("shift+Tab"));
  key(props, QStringLiteral("Page_Up"));
  double sx = 0, sy = 0;
  EXPECT_TRUE(waitFor([&] {
    sx = mpvProperty(socket, QStringLiteral("video-scale-x")).toDouble();
    sy = mpvProperty(socket, QStringLiteral("video-scale-y")).toDouble();
    return std::abs(sx - 1.1) < 0.02 && std::abs(sy - 1.1) < 0.02;
  }, 10000)) << "video-scale " << sx << " x " << sy;
  snapshot(props, QStringLiteral("toolwindows_picture_settings"));
  key(props, QStringLiteral("Escape"));
  EXPECT_TRUE(waitForClosed(QStringLiteral("Picture settings")));
}

TEST_F(ToolWindowsProgram, AudioPresetAndBalanceReachTheEngine) {
  prepareSettings([](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("AudioSw.Enabled"), true);
    p.SetBool(QStringLiteral("AudioSw.Eq.Enabled"), true);
    p.SetInteger(QStringLiteral("AudioSw.Norm"), 0);
  });
  if (HasFatalFailure()) return;
  const quint64 w = startPlaying();
  ASSERT_NE(w, 0u) << "the clip did not play";
  key(w, QStringLiteral("space"));
  key(w, QStringLiteral("shift+a"));
  const quint64 props = findWindow(QStringLiteral("Audio settings"));
  ASSERT_NE(props, 0u) << "the command did not open the audio settings";
  ASSERT_TRUE(xsession::waitForFocus(props));
  const QImage closed = xsession::peekUntil(props, QString(), QString(), dialogDrawn);
  const auto af = [&] {
    return QString::fromUtf8(QJsonDocument(mpvProperty(socket, QStringLiteral("af")).toArray()).toJson(QJsonDocument::Compact));
  };
  // The preset list (its place in the window's layout): its last entry is "Techno".
  click(props, QPoint(280, 225));
  // Its list opens over the window.
  xsession::peekUntil(props, QString(), QString(), [&](const QImage &s) { return changed(closed, s, s.rect()) > 2000; });
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("End")});
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
  QString chain;
  EXPECT_TRUE(waitFor([&] {
    chain = af();
    return chain.contains(QStringLiteral("equalizer=f=60:t=o:w=1:g=3.000")) &&
           chain.contains(QStringLiteral("equalizer=f=600:t=o:w=1:g=-3.000")) &&
           chain.contains(QStringLiteral("equalizer=f=16000:t=o:w=1:g=2.000"));
  }, 10000)) << "af: " << chain.toStdString();
  snapshot(props, QStringLiteral("toolwindows_audio_settings"));
  // The balance slider's thumb, in the middle: three small steps right stay in the middle, a
  // large one does not. The large step is handled after the small ones, so the balance it
  // leaves (one large step from the middle, not from three small steps beside it) shows that
  // they stayed.
  click(props, QPoint(339, 78));
  for (int i = 0; i < 3; ++i) key(props, QStringLiteral("Right"));
  EXPECT_FALSE(af().contains(QStringLiteral("balance_out"))) << af().toStdString();
  key(props, QStringLiteral("Page_Up"));
  EXPECT_TRUE(waitFor([&] { return (chain = af()).contains(QStringLiteral("balance_out")); }, 10000))
      << "af: " << chain.toStdString();
  EXPECT_TRUE(chain.contains(QStringLiteral("balance_out=0.100"))) << "af: " << chain.toStdString();
  key(props, QStringLiteral("Escape"));
  EXPECT_TRUE(waitForClosed(QStringLiteral("Audio settings")));
}

// A feedback server on 127.0.0.1 that records every request's path and body. Its answer to a
// message is a language key followed by a zero byte and more bytes, which are not part of it.
class FeedbackServer {
 public:
  bool start(const QString &folder) {
    log_ = folder + QStringLiteral("/requests.txt");
    const QString picture = folder + QStringLiteral("/code.jpg");
    QImage code(65, 25, QImage::Format_RGB32);
    code.fill(Qt::yellow);
    if (!code.save(picture, "JPEG")) return false;
    const QString script = folder + QStringLiteral("/server.py");
    qxtest::writeFile(script,
                      "import http.server, sys\n"
                      "class H(http.server.BaseHTTPRequestHandler):\n"
                      "  def do_POST(self):\n"
                      "    n = int(self.headers.get('Content-Length', 0)); body = self.rfile.read(n)\n"
                      "    with open(sys.argv[1], 'ab') as f: f.write(self.path.encode() + b'\\t' + body + b'\\n')\n"
                      "    data = open(sys.argv[2], 'rb').read() if self.path.endswith('?img') else b'AboutBox.Cmt.Status.Sent\\x00\\r\\nend'\n"
                      "    self.send_response(200); self.send_header('Content-Length', str(len(data))); self.end_headers()\n"
                      "    self.wfile.write(data)\n"
                      "  def log_message(self, *a): pass\n"
                      "s = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
                      "print(s.server_port, flush=True)\n"
                      "s.serve_forever()\n");
    proc_.start(QStringLiteral("python3"), {script, log_, picture});
    // Python starts slowly on a loaded machine: a hang guard, not a timing check.
    if (!proc_.waitForReadyRead(30000)) return false;
    port_ = proc_.readLine().trimmed().toInt();
    return port_ > 0;
  }
  ~FeedbackServer() {
    proc_.kill();
    proc_.waitForFinished();
  }
  int port() const { return port_; }
  QStringList requests() const {
    return QString::fromUtf8(qxtest::readFile(log_)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

 private:
  QProcess proc_;
  QString log_;
  int port_ = 0;
};

TEST_F(ToolWindowsProgram, FeedbackFieldsArriveIntact) {
  FeedbackServer server;
  ASSERT_TRUE(server.start(qxtest::freshDir(QStringLiteral("server"))));
  const QString tmp = qxtest::freshDir(QStringLiteral("tmp"));
  // The desktop's proxy setting leads the player's requests to the test's server.
  qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(server.port()).toUtf8());
  qputenv("no_proxy", "");
  qputenv("TMPDIR", tmp.toUtf8());
  // The session log tells when the player has started up.
  const QString log = enableSessionLog(xdg);
  start({});
  qunsetenv("http_proxy");
  qunsetenv("no_proxy");
  qunsetenv("TMPDIR");
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForSessionLine(log, QStringLiteral("=== Application is responsible")));
  key(w, QStringLiteral("F1"));
  const quint64 about = findWindow(QStringLiteral("About Velvane"));
  ASSERT_NE(about, 0u) << "the command did not open the about box";
  ASSERT_TRUE(xsession::waitForFocus(about));
  xsession::peekUntil(about, QString(), QStringLiteral("toolwindows_about"), dialogDrawn);
  // The tabs have the focus: the fourth is the feedback form, whose fields follow.
  for (int i = 0; i < 3; ++i) key(about, QStringLiteral("Right"));
  const QString mail = QStringLiteral("a&b=c+d@x.org"), subject = QStringLiteral("x=y&z+1"),
                body = QStringLiteral("one & two = three+four");
  const auto type = [&](const QString &text) {
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--window"), QString::number(about), text});
  };
  key(about, QStringLiteral("Tab"));
  type(mail);
  key(about, QStringLiteral("Tab"));
  type(subject);
  key(about, QStringLiteral("Tab"));
  type(body);
  key(about, QStringLiteral("Tab"));  // the code field is off until a picture was asked for
  key(about, QStringLiteral("space"));  // first: a check picture
  ASSERT_TRUE(waitFor([&] { return server.requests().size() >= 1; }, 10000)) << "no request for the picture";
  EXPECT_TRUE(server.requests().first().startsWith(QStringLiteral("http://feedback.velvane.org/sendmail.php?img")))
      << server.requests().first().toStdString();
  // The check picture (yellow) shows once its answer was read.
  xsession::peekUntil(about, QString(), QString(), [](const QImage &s) {
    int n = 0;
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x) n += diff(s.pixel(x, y), qRgb(255, 255, 0)) < 60 ? 1 : 0;
    return n > 1000;
  });
  key(about, QStringLiteral("space"));  // then the message
  QString message;
  ASSERT_TRUE(waitFor([&] {
    for (const QString &r : server.requests())
      if (!r.section(QLatin1Char('\t'), 0, 0).endsWith(QStringLiteral("?img"))) message = r.section(QLatin1Char('\t'), 1);
    return !message.isEmpty();
  }, 10000)) << "no message arrived";
  const QUrlQuery form(message);
  EXPECT_EQ(form.queryItemValue(QStringLiteral("umail"), QUrl::FullyDecoded), mail) << message.toStdString();
  EXPECT_EQ(form.queryItemValue(QStringLiteral("usubject"), QUrl::FullyDecoded), subject) << message.toStdString();
  EXPECT_EQ(form.queryItemValue(QStringLiteral("ubody"), QUrl::FullyDecoded), body) << message.toStdString();
  // The answer read: the status line under the form shows the text of its key (the bytes after
  // the zero byte are not part of it).
  QFont bold;
  bold.setBold(true);
  EXPECT_GE(waitForText(about, QStringLiteral("toolwindows_about_sent"), english(QStringLiteral("AboutBox.Cmt.Status.Sent")), bold).x(), 0)
      << "the answer's text is not shown";
  key(about, QStringLiteral("Escape"));
  EXPECT_TRUE(filesBelow(tmp).isEmpty()) << filesBelow(tmp).join(QLatin1Char(' ')).toStdString();
}

}  // namespace
