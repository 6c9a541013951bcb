// The player program with a desktop sound server: its master volume and output device, and
// the titles it takes from the media's tags, checked against pactl and ffprobe.
#include "PulseServer.h"
#include "XProgram.h"

#include "core/Setting.h"
#include "core/SettingsSchema.h"

#include <QRegularExpression>

namespace S = qx::settings;
using namespace xprogram;

namespace {

std::int64_t probeDurationMs(const QString &file) {
  const QString out = run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                                      QStringLiteral("format=duration"), QStringLiteral("-of"),
                                                      QStringLiteral("csv=p=0"), file});
  bool ok = false;
  const double s = out.trimmed().toDouble(&ok);
  return ok ? std::int64_t(s * 1000 + 0.5) : -1;
}

class SoundProgram : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // A skip in the base SetUp returns only from that function, so without this check the sound
    // server would still be started for a skipped test.
    if (IsSkipped()) return;
    if (!qxtest::PulseServer::available()) GTEST_SKIP() << "pulseaudio and pactl are not installed";
    ASSERT_TRUE(pulse.start({{QStringLiteral("qxmain"), QStringLiteral("QX Main")},
                             {QStringLiteral("qxsecond"), QStringLiteral("QX Second")}}))
        << pulse.output().toStdString();
    rendererOptions.clear();  // play to the sound server
  }
  // gtest builds a new fixture for each test, so sink volumes changed in one test do not carry
  // over into the next.
  qxtest::PulseServer pulse;
};

// The two sinks separate the two settings: sound must play into qxsecond, while the master volume
// is read from qxmain.
TEST_F(SoundProgram, MasterVolumeFollowsTheVolumeAndTheChosenOutputPlays) {
  const QString tone = qxtest::freshDir(QStringLiteral("media")) + QStringLiteral("/tone.mka");
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=500:duration=30"), QStringLiteral("-c:a"), QStringLiteral("flac"), tone}));
  prepareSettings([](CXMLPrefs &p) {
    S::Sound_VolumeMaster.set(&p, true);
    S::Sound_Volume.set(&p, 30);
    S::Sound_VolumeStep.set(&p, 5);
    S::Sound_OutDevice.set(&p, QStringLiteral("qx SECOND"));  // the shown name, any letter case
  });
  // A fatal assertion inside a helper returns only from that helper, so the test has to stop
  // itself here.
  ASSERT_FALSE(HasFatalFailure());
  // 80 differs from every volume the player sets below (30, 35, 25), so finding it again at the
  // end shows that it was put back.
  pulse.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("qxmain"), QStringLiteral("80%")});

  QProcess *p = start({tone});
  const quint64 w = findWindow(QStringLiteral("tone.mka"));
  ASSERT_NE(w, 0u);
  // The whole list is compared, so the check also fails while anything plays into qxmain.
  EXPECT_TRUE(waitFor([&] { return pulse.sinksPlayedInto() == QStringList{QStringLiteral("qxsecond")}; }, 15000))
      << "playing into: " << pulse.sinksPlayedInto().join(QLatin1Char(',')).toStdString();
  EXPECT_TRUE(waitFor([&] { return pulse.volumePercent(QStringLiteral("qxmain")) == 30; }, 10000))
      << "master volume " << pulse.volumePercent(QStringLiteral("qxmain"));

  key(w, QStringLiteral("Up"));
  EXPECT_TRUE(waitFor([&] { return pulse.volumePercent(QStringLiteral("qxmain")) == 35; }, 10000))
      << "master volume " << pulse.volumePercent(QStringLiteral("qxmain"));
  // From 35, two steps of 5 lead to 25. One lost key would leave 30, which is also the starting
  // volume.
  key(w, QStringLiteral("Down"));
  key(w, QStringLiteral("Down"));
  EXPECT_TRUE(waitFor([&] { return pulse.volumePercent(QStringLiteral("qxmain")) == 25; }, 10000))
      << "master volume " << pulse.volumePercent(QStringLiteral("qxmain"));
  grab(w, QStringLiteral("sound_volume"));

  key(w, QStringLiteral("Escape"));
  // The restored volume and the saved settings are read only after the program has ended.
  ASSERT_TRUE(p->waitForFinished(20000));
  EXPECT_EQ(p->exitCode(), 0);
  EXPECT_EQ(pulse.volumePercent(QStringLiteral("qxmain")), 80) << "the master volume found at start is restored";
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  // The settings must keep the last volume chosen with the keys, not the 80 restored to the sink.
  EXPECT_EQ(S::Sound_Volume.get(&prefs), 25);
}

TEST_F(SoundProgram, TitlesAndDurationsOfTaggedFiles) {
  const QString dir = qxtest::freshDir(QStringLiteral("tagged"));
  // Expected titles: artist and title joined by " - ", the title alone, or, without tags, the file
  // name less its last extension, so "3 plain.clip.mkv" gives "3 plain.clip".
  struct Clip {
    QString file;
    QStringList tags;
    QString title;
  } clips[] = {
      {dir + QStringLiteral("/1 both.mkv"), {QStringLiteral("artist=Other Band"), QStringLiteral("title=Second Song")}, QStringLiteral("Other Band - Second Song")},
      {dir + QStringLiteral("/2 title.mkv"), {QStringLiteral("title=Only A Title")}, QStringLiteral("Only A Title")},
      {dir + QStringLiteral("/3 plain.clip.mkv"), {}, QStringLiteral("3 plain.clip")},
      {dir + QStringLiteral("/4 both.mp3"), {QStringLiteral("artist=The Band"), QStringLiteral("title=First Song")}, QStringLiteral("The Band - First Song")},
  };
  for (const Clip &c : clips) {
    QStringList args = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=600:duration=1.2")};
    // Matroska clips get a test picture as a second input; the mp3 holds sound only.
    if (c.file.endsWith(QLatin1String(".mkv")))
      args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
           << QStringLiteral("testsrc=size=160x120:rate=25:duration=1.2") << QStringLiteral("-c:v") << QStringLiteral("libx264")
           << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
           << QStringLiteral("-c:a") << QStringLiteral("aac");
    // ffmpeg applies options to the file that follows them, so the tags go in before the output
    // name.
    for (const QString &t : c.tags) args << QStringLiteral("-metadata") << t;
    ASSERT_TRUE(ffmpeg(args << c.file)) << c.file.toStdString();
  }
  prepareSettings([](CXMLPrefs &p) { S::Playlist_Tags.set(&p, true); });
  ASSERT_FALSE(HasFatalFailure());

  QProcess *p = start({dir});
  // The pattern is a regular expression, hence the escaped brackets; waitForTitle below gets them
  // plain.
  const quint64 w = findWindow(QStringLiteral("\\[1/4\\]"));
  ASSERT_NE(w, 0u);
  // No key is sent: the player must run through the short clips by itself to reach the fourth.
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[4/4]"), 30000).contains(QStringLiteral("[4/4]")));
  grab(w, QStringLiteral("titles_last"));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));

  // The kept playlist holds each entry's title (">N") and duration (">D").
  const QByteArray bytes = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
  // The text is UTF-16 after two leading bytes, which are skipped; this check keeps the length
  // computed below from going negative.
  ASSERT_GT(bytes.size(), 2);
  const QString kept =
      QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  for (const Clip &c : clips) {
    const int at = int(kept.indexOf(c.file + QStringLiteral("\r\n")));
    ASSERT_GE(at, 0) << c.file.toStdString();
    // An entry runs from its path line to the next blank line, so a title or duration of a
    // neighbouring entry cannot satisfy the checks.
    const QString block = kept.mid(at, kept.indexOf(QStringLiteral("\r\n\r\n"), at) - at);
    // Line breaks on both sides make the title match as a whole line, not as part of a longer one.
    EXPECT_TRUE(block.contains(QStringLiteral("\r\n>N ") + c.title + QStringLiteral("\r\n"))) << block.toStdString();
    const auto m = QRegularExpression(QStringLiteral(">D (\\d+)")).match(block);
    ASSERT_TRUE(m.hasMatch()) << block.toStdString();
    EXPECT_NEAR(m.captured(1).toLongLong(), probeDurationMs(c.file), 60) << c.file.toStdString();
  }
}

}  // namespace
