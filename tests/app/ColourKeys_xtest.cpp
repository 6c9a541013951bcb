// Colour changes in the real player while a clip plays: the window answers at once after each
// colour key and after opening a file with a kept colour (a new filter chain on a playing clip
// brings no playback restart to wait for), and a screenshot taken right after a change shows
// the new colour.
#include "WindowPing.h"
#include "XProgram.h"

#include <QCryptographicHash>

namespace {

using namespace xprogram;

// A grey clip at 2.5 frames a second: frames come less than half a second apart (the engine
// then shows a new chain's frames as they come, without decoding the shown one again), and the
// frames made before a change take a second or more to be shown.
QString slowGreyClip(const QString &name, const QString &grey = QStringLiteral("0x606060"), const QString &rate = QStringLiteral("5/2")) {
  const QString clip = qxtest::freshDir(QStringLiteral("colourclip")) + u'/' + name;
  return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("color=c=%1:size=320x240:rate=%2:duration=120").arg(grey, rate), QStringLiteral("-c:v"),
                 QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
                 QStringLiteral("yuv420p"), clip})
             ? clip
             : QString();
}

class ColourKeys : public ProgramTest {
 protected:
  double frameNumber() const { return mpvProperty(ipc, QStringLiteral("estimated-frame-number")).toDouble(); }
  // The engine's video filter list as text ("[]" when empty).
  QString videoChain() const {
    return QString::fromUtf8(QJsonDocument(mpvProperty(ipc, QStringLiteral("vf")).toArray()).toJson(QJsonDocument::Compact));
  }
  // Once the engine took a new chain (the window is past handing it over): the window answers a
  // ping before the engine has shown two more frames, those made before the change among them.
  void expectAnswerBeforeTheNextFrames(quint64 w, const std::string &what) {
    const double from = frameNumber();
    EXPECT_TRUE(xping::answersWhile(w, [&] { return frameNumber() < from + 2; }))
        << what << ": the window did not answer while the picture caught up with the change";
  }
};

TEST_F(ColourKeys, EachColourKeyLeavesTheWindowAnswering) {
  const QString clip = slowGreyClip(QStringLiteral("grey.mkv"));
  ASSERT_FALSE(clip.isEmpty());
  useEngineSocket();
  start({clip});
  const quint64 w = findWindow(QStringLiteral("grey.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc)) << "the clip does not play";
  // Each key changes the colour from the one before (the reset from a saturation of 153).
  for (const char *k : {"shift+KP_Add", "ctrl+KP_Add", "alt+KP_Add", "shift+KP_Subtract", "ctrl+KP_Subtract",
                        "KP_Multiply", "alt+KP_Subtract"}) {
    const QString before = videoChain();
    key(w, QLatin1String(k));
    ASSERT_TRUE(waitFor([&] { return videoChain() != before; })) << k << " changed no colour";
    expectAnswerBeforeTheNextFrames(w, k);
  }
}

TEST_F(ColourKeys, OpeningAFileWithAKeptColourLeavesTheWindowAnswering) {
  const QString first = slowGreyClip(QStringLiteral("first.mkv"));
  const QString kept = slowGreyClip(QStringLiteral("kept.mkv"), QStringLiteral("0x707070"));
  ASSERT_FALSE(first.isEmpty());
  ASSERT_FALSE(kept.isEmpty());
  // The per-file settings keep a brighter picture for the second clip (known by the digest of
  // its first 32000 bytes).
  QFile file(kept);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray digest = QCryptographicHash::hash(file.read(32000), QCryptographicHash::Md5).toHex().toUpper();
  prepareSettings([](CXMLPrefs &) {});
  if (HasFatalFailure()) return;
  qxtest::writeFile(dataFile(QStringLiteral("ms.xml")),
                    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<MEDIASETTINGS app=\"Velvane\"><MEDIA id=\"" + digest +
                        "\" BCS=\"40,100,150\"/></MEDIASETTINGS>");
  useEngineSocket();
  start({first});
  const quint64 w = findWindow(QStringLiteral("first.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc)) << "the first clip does not play";
  ASSERT_EQ(videoChain(), QLatin1String("[]"));
  start({kept});  // handed over to the running player
  ASSERT_TRUE(waitFor([&] {
    return mpvProperty(ipc, QStringLiteral("path")).toString() == kept && videoChain() != QLatin1String("[]");
  })) << "the kept colour was not applied at the open";
  expectAnswerBeforeTheNextFrames(w, "the open");
}

TEST_F(ColourKeys, ScreenshotRightAfterAChangeShowsIt) {
  // A full frame rate: the shot must not wait for slow frames to show the change.
  const QString clip = slowGreyClip(QStringLiteral("shot.mkv"), QStringLiteral("0x606060"), QStringLiteral("25"));
  ASSERT_FALSE(clip.isEmpty());
  const QString shots = qxtest::freshDir(QStringLiteral("shots"));
  // A bright picture kept from run to run; the reset key takes it back to the clip's grey.
  prepareSettings([&](CXMLPrefs &prefs) {
    prefs.SetInteger(QStringLiteral("Video.BCS.B"), 60);
    prefs.SetBool(QStringLiteral("Video.BCS.SaveBCS"), true);
    prefs.SetString(QStringLiteral("App.ScreenShotDir"), shots);
    prefs.SetInteger(QStringLiteral("App.ScreenShotFormat"), 2);
  });
  if (HasFatalFailure()) return;
  useEngineSocket();
  start({clip});
  const quint64 w = findWindow(QStringLiteral("shot.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc)) << "the clip does not play";
  ASSERT_FALSE(mpvProperty(ipc, QStringLiteral("vf")).toArray().isEmpty()) << "the kept colour is not applied";
  // The reset and the screenshot in one go: the shot is taken right after the change.
  xdo({QStringLiteral("key"), QStringLiteral("--window"), QString::number(w), QStringLiteral("KP_Multiply"),
       QStringLiteral("F12")});
  QString shot;
  ASSERT_TRUE(waitFor([&] {
    const QStringList files = QDir(shots).entryList({QStringLiteral("*.png")}, QDir::Files);
    if (files.isEmpty()) return false;
    shot = shots + u'/' + files.first();
    return !QImage(shot).isNull();
  })) << "no screenshot";
  const QImage image(shot);
  double sum = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) sum += qGray(image.pixel(x, y));
  const double mean = sum / (((image.height() + 3) / 4) * ((image.width() + 3) / 4));
  // The clip's grey is 96; the kept brightness makes it about 170.
  EXPECT_LT(mean, 115) << "the screenshot shows the colour before the reset";
}

}  // namespace
