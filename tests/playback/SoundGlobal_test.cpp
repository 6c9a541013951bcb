// The sound global (volume, stream volume, master volume, click) and the audio-output list,
// with a fake sound system and against a private PulseAudio server with null sinks.
#include "TestEnv.h"
#include "PlaybackTestSupport.h"
#include "PulseServer.h"

#include "core/Setting.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/SoundServer.h"
#include "playback/QXPlayerVideo.h"
#include "playback/SoundGlobal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>

namespace S = qx::settings;

namespace {

class FakeSystem : public TSoundSystem {
 public:
  // Stays at 0.3 whatever is set, since SetMasterVolume only records. A reading of 0.3 after other
  // levels were sent shows that the value was asked of the system.
  double master = 0.3;
  QList<double> masterSets;
  QByteArray played;
  int rate = 0;
  double MasterVolume() override { return master; }
  void SetMasterVolume(double level) override { masterSets << level; }
  // Keeps the last click only and reports success without playing it.
  bool PlayAsync(const QByteArray &samples, int r) override {
    played = samples;
    rate = r;
    return true;
  }
};

// Holds a TSoundGlobal whose callbacks capture this object's address, so a Rig must stay where it
// was made. The lists and settings are declared before `sound` and so outlive it.
struct Rig {
  CXMLPrefs prefs;
  QStringList osd;
  QList<int> streamVolumes;
  // Differs from every volume in the cases below, so a stream volume of 40 can only have come from
  // the bar's position.
  int bar = 40;
  FakeSystem *system = nullptr;
  std::unique_ptr<TSoundGlobal> sound;
  Rig() {
    prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml"));
    auto fake = std::make_unique<FakeSystem>();
    // Taken before the fake is moved away. `sound` owns it from then on, and this pointer is good
    // for as long as `sound` lives.
    system = fake.get();
    TSoundServices s;
    s.prefs = [this] { return &prefs; };
    s.translate = [](const QString &key) { return key == QLatin1String("OSD.Volume") ? QStringLiteral("Vol") : key; };
    s.showOSD = [this](const QString &t) { osd << t; };
    s.volumeBarPosition = [this] { return bar; };
    s.setStreamVolume = [this](int v) { streamVolumes << v; };
    sound = std::make_unique<TSoundGlobal>(std::move(s), std::move(fake));
  }
};

TEST(SoundGlobal, SetVolumeClampsStoresShowsAndSendsTheStreamVolume) {
  // In the first row 120 is held to 100, stored and shown as "Vol: 100%", while the stream still
  // gets the bar's 40. The last row passes showOSD as false, and its null text stands for no OSD
  // line at all.
  const struct {
    int volume;
    bool muted, muteSetting, showOSD;
    int stored;
    const char *osd;
    int stream;
  } cases[] = {
      {120, false, false, true, 100, "Vol: 100%", 40},
      {-5, false, false, true, 0, "Vol: 0%", 40},
      {50, true, false, true, 50, "Vol: 50% (X)", 40},  // the mark follows the window's mute flag...
      {50, false, true, false, 50, nullptr, 0},         // ...the stream volume follows "FrontEnd.Mute"
  };
  for (const auto &c : cases) {
    Rig r;
    // The window's mute flag and the stored mute setting are set separately, as they drive
    // different results: the flag adds the mark to the text, the setting sends the stream a 0.
    r.sound->SetMuted(c.muted);
    S::FrontEnd_Mute.set(&r.prefs, c.muteSetting);
    r.sound->SetVolume(c.volume, c.showOSD);
    EXPECT_EQ(S::Sound_Volume.get(&r.prefs), c.stored) << c.volume;
    EXPECT_EQ(r.osd, c.osd ? QStringList{QString::fromLatin1(c.osd)} : QStringList{}) << c.volume;
    // Comparing whole lists also proves that the stream volume was sent exactly once.
    EXPECT_EQ(r.streamVolumes, QList<int>{c.stream}) << c.volume;
    EXPECT_TRUE(r.system->masterSets.isEmpty()) << "master volume only when asked for";
  }
}

TEST(SoundGlobal, MasterVolumeFollowsTheVolumeWhenAskedFor) {
  Rig r;
  S::Sound_VolumeMaster.set(&r.prefs, true);
  r.sound->SetVolume(50, false);
  r.sound->SetVolume(250, false);
  // 50 becomes 0.5, and 250 is held to 100 first and so becomes 1.0.
  EXPECT_EQ(r.system->masterSets, (QList<double>{0.5, 1.0}));
  EXPECT_DOUBLE_EQ(r.sound->GetMasterVolume(), 0.3);
  r.sound->SetMasterVolume(-2);
  // A level set directly is held to the range as well: -2 arrives as 0.0.
  EXPECT_EQ(r.system->masterSets.last(), 0.0);
}

TEST(SoundGlobal, ClickIsTheBuiltInSoundAtTheClickLoudness) {
  QFile file(QStringLiteral(":/sounds/click.wav"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  int rate = 0;
  const QByteArray samples = TSoundGlobal::WavSamples(file.readAll(), &rate);
  ASSERT_EQ(rate, 44100);
  // A fiftieth of a second is 882 samples, or 1764 bytes at two bytes each. The upper bound below
  // is a fifth of a second, 17640 bytes.
  ASSERT_GT(samples.size(), 44100 / 50 * 2) << "at least 20 ms";
  ASSERT_LT(samples.size(), 44100 / 5 * 2) << "a click, not a tune";

  for (int loudness : {0, 70, 100}) {
    Rig r;
    S::Modules_WinLIRC_Sound_Volume.set(&r.prefs, loudness);
    r.sound->PlayClick();
    // Loudness changes the sample values and never their number, even at 0.
    ASSERT_EQ(r.system->played.size(), samples.size());
    EXPECT_EQ(r.system->rate, 44100);
    // Full loudness must leave the samples untouched, byte for byte.
    if (loudness == 100) EXPECT_EQ(r.system->played, samples);
    int peak = 0;
    // Steps through 16-bit samples and stops before a lone last byte. Each one is widened to int
    // before abs, because 32768 does not fit in 16 bits.
    for (qsizetype i = 0; i + 1 < r.system->played.size(); i += 2)
      peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(r.system->played.constData() + i))));
    if (loudness == 0) {
      EXPECT_EQ(peak, 0) << "a silent click";
    } else {
      EXPECT_GT(peak, 1000);
    }
  }
}

TEST(SoundGlobal, ScaleSamplesAndWavParsing) {
  // The three samples are the lowest 16-bit value and two odd numbers, one of each sign. Halved,
  // 1001 gives 500 and -7 gives -3: fractions are cut towards zero, where rounding down would give
  // -4.
  QByteArray s(6, 0);
  qToLittleEndian<qint16>(qint16(-32768), s.data());
  qToLittleEndian<qint16>(qint16(1001), s.data() + 2);
  qToLittleEndian<qint16>(qint16(-7), s.data() + 4);
  // The extra byte makes seven, which is three whole samples and a remainder.
  const QByteArray half = TSoundGlobal::ScaleSamples(s + QByteArray(1, 'x'), 50);
  ASSERT_EQ(half.size(), 6) << "an odd byte is dropped";
  EXPECT_EQ(qFromLittleEndian<qint16>(half.constData()), -16384);
  EXPECT_EQ(qFromLittleEndian<qint16>(half.constData() + 2), 500);
  EXPECT_EQ(qFromLittleEndian<qint16>(half.constData() + 4), -3);
  EXPECT_EQ(TSoundGlobal::ScaleSamples(s, 300), s) << "loudness is held to 100 %";

  // Builds a small WAV file in memory. The data size is passed apart from the data, so a test can
  // write a header that does not match its contents.
  auto wav = [](quint16 format, quint16 channels, quint16 bits, quint32 dataSize, const QByteArray &data) {
    QByteArray f = "RIFF0000WAVEfmt ";
    QByteArray fmt(16, 0);
    qToLittleEndian(format, fmt.data());
    qToLittleEndian(channels, fmt.data() + 2);
    // The byte rate and block size that follow stay zero, and the RIFF size above is just the
    // characters "0000"; the parser has to manage without all three.
    qToLittleEndian(quint32(22050), fmt.data() + 4);
    qToLittleEndian(bits, fmt.data() + 14);
    QByteArray len(4, 0);
    qToLittleEndian(quint32(16), len.data());
    f += len + fmt + "LIST";
    qToLittleEndian(quint32(3), len.data());
    // The chunk's length says 3 but it takes up 4 bytes. A parser that steps by the bare length
    // lands on the padding and misses "data".
    f += len + "abc" + QByteArray(1, 0) + "data";  // an odd chunk is padded
    qToLittleEndian(dataSize, len.data());
    return f + len + data;
  };
  int rate = 0;
  EXPECT_EQ(TSoundGlobal::WavSamples(wav(1, 1, 16, 4, "abcd"), &rate), QByteArray("abcd"));
  EXPECT_EQ(rate, 22050);
  EXPECT_TRUE(TSoundGlobal::WavSamples(wav(1, 2, 16, 4, "abcd"), &rate).isEmpty()) << "stereo";
  EXPECT_TRUE(TSoundGlobal::WavSamples(wav(3, 1, 32, 4, "abcd"), &rate).isEmpty()) << "float";
  // A size this close to the 32-bit limit would wrap round if it were added to an offset in 32
  // bits, and could then seem to fit.
  EXPECT_TRUE(TSoundGlobal::WavSamples(wav(1, 1, 16, 0xFFFFFFF0u, "abcd"), &rate).isEmpty()) << "size past the end";
  EXPECT_TRUE(TSoundGlobal::WavSamples("RIFF", &rate).isEmpty());
  EXPECT_TRUE(TSoundGlobal::WavSamples(QByteArray(), &rate).isEmpty());
}

TEST(SoundOut, FillDevicesMatchesTheSettingInAnyLetterCase) {
  TSoundOut out([] {
    // Each pair is the shown name and then the id. The last has no name and has to be listed as
    // "Noname".
    return QVector<QPair<QString, QString>>{{QStringLiteral("Autoselect device"), QStringLiteral("auto")},
                                            {QStringLiteral("QX Second"), QStringLiteral("pulse/qxsecond")},
                                            {QString(), QStringLiteral("alsa/x")}};
  });
  EXPECT_EQ(out.FillDevices(QStringLiteral("qx SECOND")),
            (QStringList{QStringLiteral("Autoselect device"), QStringLiteral("QX Second"), QStringLiteral("Noname")}));
  EXPECT_EQ(out.DeviceId, QStringLiteral("pulse/qxsecond"));
  // No device has this name, so the id found by the call before must be cleared, not kept.
  out.FillDevices(QStringLiteral("Default DirectSound Device"));
  EXPECT_TRUE(out.DeviceId.isEmpty());
  // Without a source of devices the list is empty, and the call must still return normally.
  EXPECT_TRUE(TSoundOut({}).FillDevices(QStringLiteral("x")).isEmpty());
}

// ---- Against a PulseAudio server -----------------------------------------------------------

class SoundServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed assertion in SetUp also keeps the test body from running, so the tests
    // can count on a running server.
    if (!qxtest::PulseServer::available()) GTEST_SKIP() << "pulseaudio and pactl are not installed";
    ASSERT_TRUE(server.start({{QStringLiteral("qxmain"), QStringLiteral("QX Main")},
                              {QStringLiteral("qxsecond"), QStringLiteral("QX Second")}}))
        << server.output().toStdString();
  }
  // Each test gets its own fixture and so its own server; changed volumes, or a stopped server, do
  // not reach the next test.
  qxtest::PulseServer server;
};

TEST_F(SoundServerTest, MasterVolumeIsTheDefaultOutputsVolume) {
  server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("qxmain"), QStringLiteral("37%")});
  // The tolerance is half a percent, as the server's volume steps need not match 0.37 exactly.
  EXPECT_NEAR(qx::platform::SoundServer::masterVolume(), 0.37, 0.005);
  ASSERT_TRUE(qx::platform::SoundServer::setMasterVolume(0.62));
  EXPECT_EQ(server.volumePercent(QStringLiteral("qxmain")), 62);
  EXPECT_EQ(server.volumePercent(QStringLiteral("qxsecond")), 100) << "only the default output";
  ASSERT_TRUE(qx::platform::SoundServer::setMasterVolume(7.0));
  EXPECT_EQ(server.volumePercent(QStringLiteral("qxmain")), 100) << "held to the normal volume";

  // Through the sound global of the program.
  CXMLPrefs prefs;
  prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml"));
  S::Sound_VolumeMaster.set(&prefs, true);
  TSoundServices services;
  // Only the settings are supplied. SetVolume has to work with the OSD, volume bar and stream
  // callbacks left empty.
  services.prefs = [&] { return &prefs; };
  TSoundGlobal sound(std::move(services), MakeDesktopSoundSystem());
  sound.SetVolume(45, false);
  EXPECT_EQ(server.volumePercent(QStringLiteral("qxmain")), 45);
  EXPECT_NEAR(sound.GetMasterVolume(), 0.45, 0.005);

  // Stopped last, since everything above needs it. The -1 that follows lies outside the range of
  // volumes, so a missing server is not taken for silence.
  server.stop();
  EXPECT_EQ(qx::platform::SoundServer::masterVolume(), -1) << "no server: no master volume";
  EXPECT_FALSE(qx::platform::SoundServer::setMasterVolume(0.5));
}

TEST_F(SoundServerTest, TheClickReachesTheDefaultOutput) {
  // Record what the default output plays while the click sounds.
  qxtest::SinkRecorder rec;
  // Recording starts before the click is played, so that its beginning is not lost.
  ASSERT_TRUE(rec.start(server, QStringLiteral("qxmain"))) << "the recorder gives nothing";
  QFile file(QStringLiteral(":/sounds/click.wav"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  int rate = 0;
  const QByteArray click = TSoundGlobal::WavSamples(file.readAll(), &rate);
  ASSERT_TRUE(qx::platform::SoundServer::play(click, rate, QStringLiteral("QX click")));
  // About a second of recording from the click on (44100 samples of 2 bytes).
  const qsizetype playedAt = rec.size();
  EXPECT_TRUE(rec.recordTo(playedAt + 2 * 44100, 10000)) << "the recorder stopped";
  rec.stop();
  EXPECT_GT(rec.size(), 44100 / 2) << "recorded about a second";
  EXPECT_GT(rec.peak(0), 300) << "the click was heard on the default output";
  // 44100 / 200 is 220 samples, about 5 ms; the upper bound below is 8820 samples, or 200 ms.
  EXPECT_GT(rec.louderThan(100), 44100 / 200) << "for some milliseconds";
  EXPECT_LT(rec.louderThan(100), 44100 / 5) << "a click, not a tone";
}

TEST_F(SoundServerTest, TheRendererListsTheOutputsByTheirShownNames) {
  if (!QFileInfo::exists(QString::fromUtf8(qxtest::kRealRendererFile))) GTEST_SKIP() << "no renderer library";
  qputenv("QX_PROGRAM_DIR", QFileInfo(QString::fromUtf8(qxtest::kRealRendererFile)).absolutePath().toUtf8());
  // Only the picture is sent nowhere. The audio output is left open, because the device list has
  // to include the test server's sinks.
  qputenv("QX_RENDERER_OPTIONS", "vo=null");
  RecordingHost host;
  host.setPrefs("<APP/>");
  CQXPlayerVideo engine(&host);
  ASSERT_TRUE(engine.IsBound());
  const auto devices = engine.GetAudioDevices();
  ASSERT_FALSE(devices.isEmpty());
  EXPECT_EQ(devices.first().second, QStringLiteral("auto"));
  // The id is "pulse/" and the sink's own name, while the shown name is its description: qxsecond
  // is listed as "QX Second".
  EXPECT_TRUE(devices.contains({QStringLiteral("QX Second"), QStringLiteral("pulse/qxsecond")}));
  EXPECT_TRUE(devices.contains({QStringLiteral("QX Main"), QStringLiteral("pulse/qxmain")}));
  // Asks the engine again at each call, so the engine must outlive `out`. This joins the real
  // device list to the name matching tested above with made-up devices.
  TSoundOut out([&] { return engine.GetAudioDevices(); });
  EXPECT_TRUE(out.FillDevices(QStringLiteral("qx second")).contains(QStringLiteral("QX Second")));
  EXPECT_EQ(out.DeviceId, QStringLiteral("pulse/qxsecond"));
}


}  // namespace
