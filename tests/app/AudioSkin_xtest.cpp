// The small audio list of the real player ("Zarar.Skin.MinAudioList"): an audio file opened
// brings the audio skin and its narrow window, a video file opened afterwards the video skin
// and a window wide enough for the video skin's buttons again. Screenshots of both are written
// beside the test (audioskin_*.png).
#include "XProgram.h"

#include "core/SettingsSchema.h"

using namespace xprogram;

namespace S = qx::settings;

namespace {

// The least width the video skin's control panel allows the window.
constexpr int kVideoSkinLeastWidth = 430;

class AudioSkinProgram : public ProgramTest {};

TEST_F(AudioSkinProgram, AudioFileBringsTheAudioSkinAndAVideoFileTheVideoSkin) {
  useProgramWithAudioSkin();
  if (HasFatalFailure()) return;
  prepareSettings([](CXMLPrefs &p) {
    S::Zarar_Skin_MinAudioList.set(&p, true);
    S::Zarar_Skin_SkinA.set(&p, QStringLiteral("AudioAmp.qxs"));
    S::Zarar_Skin_SkinV.set(&p, QStringLiteral("<DX-47>"));
  });
  if (HasFatalFailure()) return;
  const QString log = enableSessionLog(xdg);

  QProcess *p = start({qxtest::media(QStringLiteral("audio.mp3"))});
  const quint64 w = findWindow(QStringLiteral("audio.mp3"));
  ASSERT_NE(w, 0u);
  const int audioSkin = waitForLogLine(log, QStringLiteral("Skin=<AudioAmp.qxs>"));
  ASSERT_GE(audioSkin, 0) << "the audio file did not bring the audio skin:\n"
                          << sessionLogLines(log).join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(waitFor([&] { return windowGeometry(w).width() < kVideoSkinLeastWidth; }))
      << "the window stayed " << windowGeometry(w).width() << " wide";
  grab(w, QStringLiteral("audioskin_audio"));

  // A video file handed over by a second start: the video skin comes back.
  start({qxtest::media(QStringLiteral("clip.mkv"))});
  ASSERT_NE(waitForTitle(w, QStringLiteral("clip.mkv")).indexOf(QLatin1String("clip.mkv")), -1);
  EXPECT_GT(waitForLogLine(log, QStringLiteral("Skin=<<DX-47>>"), audioSkin + 1), audioSkin)
      << sessionLogLines(log).join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(waitFor([&] { return windowGeometry(w).width() >= kVideoSkinLeastWidth; }))
      << "the window stayed " << windowGeometry(w).width() << " wide";
  grab(w, QStringLiteral("audioskin_video"));

  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  // The skin in use is stored.
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(S::FrontEnd_Skin.get(&prefs).trimmed(), QStringLiteral("<DX-47>"));
}

}  // namespace
