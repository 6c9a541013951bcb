// Opening, transport, chapters and streams through the real renderer library on ffmpeg-made
// media; outside reference: ffprobe.
#include "RendererLib.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <functional>

using namespace rtest;

namespace {

int64_t ffprobeDurationMs(const QString &path) {
  const QString out = run(QStringLiteral("ffprobe"),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                           QStringLiteral("format=duration"), QStringLiteral("-of"),
                           QStringLiteral("csv=p=0"), path});
  return int64_t(out.toDouble() * 1000.0 + 0.5);
}

class Playback : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(api().error.empty()) << api().error; }
  void TearDown() override { api().Lib_System_CleanUp(); }
};

}  // namespace

TEST_F(Playback, OpenPausesAtStartWithFfprobeDuration) {
  const QString path = openMedia(QStringLiteral("clip.mkv"));
  EXPECT_EQ(state(), KM_STATE_PAUSED);
  EXPECT_LT(position(), 40);
  int64_t dur = 0;
  EXPECT_EQ(api().Lib_Playback_GetDuration(&dur), S_OK);
  const int64_t expected = ffprobeDurationMs(path);
  ASSERT_GT(expected, 3000);
  EXPECT_NEAR(double(dur), double(expected), 40.0);
  // Position stays put while paused.
  QThread::msleep(300);
  EXPECT_LT(position(), 40);

  int32_t connected = 0;
  api().Lib_Video_StreamConnected(&connected);
  EXPECT_NE(connected, 0);
  TVideoFormat f{};
  api().Lib_Video_GetFormat(&f);
  EXPECT_EQ(f.Width, 320);
  EXPECT_EQ(f.Height, 240);
}

TEST_F(Playback, PlayPauseStopStates) {
  openMedia(QStringLiteral("clip.mkv"));
  EXPECT_EQ(api().Lib_Playback_SetState(KM_STATE_PLAYING), S_OK);
  EXPECT_EQ(state(), KM_STATE_PLAYING);
  ASSERT_TRUE(spinUntil([] { return position() >= 300; }, 5000)) << "playback did not advance";
  EXPECT_EQ(api().Lib_Playback_SetState(KM_STATE_PAUSED), S_OK);
  EXPECT_EQ(state(), KM_STATE_PAUSED);
  const int64_t held = position();
  QThread::msleep(300);
  EXPECT_NEAR(double(position()), double(held), 1.0);
  EXPECT_EQ(api().Lib_Playback_SetState(KM_STATE_STOPPED), S_OK);
  EXPECT_EQ(state(), KM_STATE_STOPPED);
  int64_t dur = 123;
  api().Lib_Playback_GetDuration(&dur);
  EXPECT_EQ(dur, 0);
  // Transport on nothing loaded is refused, not a crash.
  EXPECT_EQ(api().Lib_Playback_SetState(KM_STATE_PLAYING), E_FAIL);
  EXPECT_EQ(api().Lib_Playback_SetPosition(1000, 0), E_FAIL);
  EXPECT_EQ(api().Lib_Playback_FrameStep(1), E_FAIL);
}

TEST_F(Playback, ExactAndKeyFrameSeeks) {
  openMedia(QStringLiteral("clip.mkv"));
  // Exact: lands on the frame at the target (25 fps: within one frame).
  EXPECT_EQ(api().Lib_Playback_SetPosition(2500, 0), S_OK);
  EXPECT_NEAR(double(position()), 2500.0, 40.0);
  EXPECT_EQ(api().Lib_Playback_JumpBackward(1230, 0), S_OK);
  EXPECT_NEAR(double(position()), 1230.0, 40.0);
  // Key frames are 1 s apart in this clip: a key-frame jump lands on a whole second.
  // Where a key-frame jump lands shows once the engine has made it (the caller's wait is short).
  const auto onSecond = [](int64_t *at, int64_t a, int64_t b) {
    return spinUntil([&] { return *at = position(), std::llabs(*at - a) <= 40 || std::llabs(*at - b) <= 40; }, 5000);
  };
  EXPECT_EQ(api().Lib_Playback_JumpForward(2300, -1), S_OK);
  int64_t key = 0;
  EXPECT_TRUE(onSecond(&key, 2000, 3000)) << key;
  EXPECT_EQ(api().Lib_Playback_JumpBackward(1700, -1), S_OK);
  int64_t back = 0;
  EXPECT_TRUE(onSecond(&back, 1000, 2000)) << back;
  // Out-of-range targets stay inside the file.
  EXPECT_EQ(api().Lib_Playback_SetPosition(-500, 0), S_OK);
  EXPECT_LT(position(), 40);
  EXPECT_EQ(state(), KM_STATE_PAUSED) << "seeking must not start playback";
}

// Key frames at 0, 10 and 20 s: a key-frame jump lands on the last key frame at or before its
// target whichever way it goes, also past the last key frame (never at the end of the file).
// The position once it is within `within` ms of `ms`, or as it is after 5 s.
int64_t positionNear(int64_t ms, int64_t within = 40) {
  int64_t p = 0;
  spinUntil([&] { return std::abs((p = position()) - ms) <= within; }, 5000);
  return p;
}

TEST_F(Playback, KeyFrameJumpsLandOnTheKeyFrameBeforeTheTarget) {
  openMedia(QStringLiteral("longgop.mp4"));
  struct Step {
    char direction;
    int64_t target, landed;
  } steps[] = {{'F', 2880, 0}, {'F', 15000, 10000}, {'F', 27000, 20000}, {'B', 17000, 10000}, {'B', 9000, 0}};
  for (const Step &s : steps) {
    const HRESULT hr = s.direction == 'F' ? api().Lib_Playback_JumpForward(s.target, -1)
                                          : api().Lib_Playback_JumpBackward(s.target, -1);
    EXPECT_EQ(hr, S_OK);
    // The caller's wait is short: where the jump lands shows once the engine has made it.
    EXPECT_NEAR(double(positionNear(s.landed)), double(s.landed), 40.0) << s.direction << s.target;
  }
  EXPECT_EQ(state(), KM_STATE_PAUSED);
  // Exact jumps land on the target; a key-frame jump right after one still lands on a key
  // frame.
  EXPECT_EQ(api().Lib_Playback_JumpForward(14300, 0), S_OK);
  EXPECT_NEAR(double(position()), 14300.0, 40.0);
  EXPECT_EQ(api().Lib_Playback_JumpForward(19000, -1), S_OK);
  EXPECT_NEAR(double(positionNear(10000)), 10000.0, 40.0);
  EXPECT_EQ(api().Lib_Playback_JumpBackward(12500, 0), S_OK);
  EXPECT_NEAR(double(position()), 12500.0, 40.0);
}

// Position and duration are read many times a tick; a read made just before a change must
// never stand in for one made right after it.
TEST_F(Playback, PositionAndDurationFollowEachChangeAtOnce) {
  const auto duration = [] {
    int64_t d = -1;
    api().Lib_Playback_GetDuration(&d);
    return d;
  };
  const auto readTwice = [&] {
    position();
    duration();
    return std::make_pair(position(), duration());
  };
  const int64_t clipMs = ffprobeDurationMs(openMedia(QStringLiteral("clip.mkv")));
  EXPECT_NEAR(double(readTwice().second), double(clipMs), 40.0);
  struct Step {
    const char *name;
    std::function<void()> change;
    int64_t position, duration;  // position -1: not checked
  } steps[] = {
      {"key-frame jump", [] { api().Lib_Playback_JumpForward(2300, -1); }, 2000, clipMs},
      {"frame step", [] { api().Lib_Playback_FrameStep(1); }, 2040, clipMs},
      {"exact seek", [] { api().Lib_Playback_SetPosition(1230, 0); }, 1230, clipMs},
      {"other file", [] { openMedia(QStringLiteral("longgop.mp4")); }, 0, 30000},
      {"key-frame jump there", [] { api().Lib_Playback_JumpForward(15000, -1); }, 10000, 30000},
      {"stop", [] { api().Lib_Playback_SetState(KM_STATE_STOPPED); }, -1, 0},
  };
  for (const Step &s : steps) {
    readTwice();
    s.change();
    const auto [pos, dur] = readTwice();
    if (s.position >= 0) EXPECT_NEAR(double(pos), double(s.position), 45.0) << s.name;
    EXPECT_NEAR(double(dur), double(s.duration), 45.0) << s.name;
  }
}

TEST_F(Playback, RateAndFrameStep) {
  openMedia(QStringLiteral("clip.mkv"));
  EXPECT_EQ(api().Lib_Playback_SetRate(2.0f), S_OK);
  float rate = 0;
  api().Lib_Playback_GetRate(&rate);
  EXPECT_FLOAT_EQ(rate, 2.0f);
  EXPECT_EQ(api().Lib_Playback_SetRate(0.0f), E_INVALIDARG);
  // The rate read back above is libmpv's own speed; here 1.6 s of media play out (about 0.8 s
  // of wall time at that speed; the bound only guards against a hang).
  api().Lib_Playback_SetState(KM_STATE_PLAYING);
  ASSERT_TRUE(spinUntil([] { return position() >= 200; }, 10000));
  const std::int64_t from = position();
  ASSERT_TRUE(spinUntil([&] { return position() >= from + 1600; }, 10000)) << "playback did not advance";
  api().Lib_Playback_SetState(KM_STATE_PAUSED);
  api().Lib_Playback_SetRate(1.0f);

  api().Lib_Playback_SetPosition(1000, 0);
  // An exact seek returns once begun and answers its target; when its picture shows, the
  // position is where playback restarted (with audio, up to an audio frame later).
  spinUntil([] { return position() != 1000; }, 1000);
  const int64_t before = position();
  // The caller's wait is short: each step shows once the engine has made it.
  EXPECT_EQ(api().Lib_Playback_FrameStep(1), S_OK);
  EXPECT_NEAR(double(positionNear(before + 40, 5) - before), 40.0, 5.0);
  EXPECT_EQ(api().Lib_Playback_FrameStep(3), S_OK);
  EXPECT_NEAR(double(positionNear(before + 160, 5) - before), 160.0, 5.0);
  EXPECT_EQ(api().Lib_Playback_FrameStep(-2), S_OK);
  EXPECT_NEAR(double(positionNear(before + 80, 5) - before), 80.0, 5.0);
  EXPECT_EQ(state(), KM_STATE_PAUSED);
}

TEST_F(Playback, ChaptersCountNameAndNavigate) {
  openMedia(QStringLiteral("clip.mkv"));
  int32_t count = 0;
  api().Lib_Playback_GetPartsCount(KM_PART_CHAPTER, 0, &count);
  ASSERT_EQ(count, 3);
  int32_t titles = 0;
  api().Lib_Playback_GetPartsCount(KM_PART_TITLE, -1, &titles);
  EXPECT_EQ(titles, 0);
  // Names begin with the chapter's start in milliseconds between brackets.
  const QString expected[] = {QStringLiteral("[0] Chapter One"), QStringLiteral("[1500] Chapter Two"),
                              QStringLiteral("[3000] Chapter Three")};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(text([&](char16_t **t) { api().Lib_Playback_GetPartName(KM_PART_CHAPTER, 0, i, t); }),
              expected[i]);
  EXPECT_TRUE(text([&](char16_t **t) { api().Lib_Playback_GetPartName(KM_PART_CHAPTER, 0, 3, t); }).isEmpty());

  auto current = [] {
    int32_t c = -1;
    api().Lib_Playback_GetCurrentPart(KM_PART_CHAPTER, &c);
    return c;
  };
  EXPECT_EQ(current(), 0);
  EXPECT_EQ(api().Lib_Playback_NextChapter(), S_OK);
  EXPECT_EQ(current(), 1);
  EXPECT_NEAR(double(position()), 1500.0, 60.0);
  EXPECT_EQ(api().Lib_Playback_NextChapter(), S_OK);
  EXPECT_EQ(current(), 2);
  EXPECT_EQ(api().Lib_Playback_PrevChapter(), S_OK);
  EXPECT_EQ(current(), 1);
  EXPECT_EQ(api().Lib_Playback_GoToPart(KM_PART_CHAPTER, 0, 2), S_OK);
  EXPECT_EQ(current(), 2);
  EXPECT_NEAR(double(position()), 3000.0, 60.0);
  EXPECT_EQ(api().Lib_Playback_GoToPart(KM_PART_CHAPTER, 0, 7), E_INVALIDARG);
}

TEST_F(Playback, AudioAndSubtitleStreamsByIndex) {
  openMedia(QStringLiteral("clip.mkv"));
  int32_t count = 0, index = -1;
  api().Lib_Sound_GetStreamsCount(&count);
  ASSERT_EQ(count, 2);
  api().Lib_Sound_GetStreamIndex(&index);
  EXPECT_EQ(index, 0);
  const QString first = text([](char16_t **t) { api().Lib_Sound_GetStreamName(0, t); });
  const QString second = text([](char16_t **t) { api().Lib_Sound_GetStreamName(1, t); });
  EXPECT_TRUE(first.contains(QStringLiteral("English")) && first.contains(QStringLiteral("eng"))) << first.toStdString();
  EXPECT_TRUE(second.contains(QStringLiteral("Russian")) && second.contains(QStringLiteral("rus"))) << second.toStdString();
  EXPECT_TRUE(text([](char16_t **t) { api().Lib_Sound_GetStreamName(2, t); }).isEmpty());

  EXPECT_EQ(api().Lib_Sound_SwitchStream(1), S_OK);
  index = -1;
  api().Lib_Sound_GetStreamIndex(&index);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(api().Lib_Sound_SwitchStream(5), E_INVALIDARG);
  index = -1;
  api().Lib_Sound_GetStreamIndex(&index);
  EXPECT_EQ(index, 1);

  api().Lib_Subs_GetStreamsCount(&count);
  ASSERT_EQ(count, 1);
  EXPECT_TRUE(text([](char16_t **t) { api().Lib_Subs_GetStreamName(0, 0, t); }).contains(QStringLiteral("eng")));
  // An embedded stream has no file of its own: the answer is "no text".
  EXPECT_TRUE(text([](char16_t **t) { api().Lib_Subs_GetStreamName(0, -1, t); }).isNull());
  EXPECT_EQ(api().Lib_Subs_SwitchStream(0), S_OK);
  index = -1;
  api().Lib_Subs_GetStreamIndex(&index);
  EXPECT_EQ(index, 0);

  // An external subtitle file becomes the last stream and carries its path.
  const QString srt = qxtest::media(QStringLiteral("subs.srt"));
  // Added at once, or (on a busy machine) later: the list holds it once the engine has added it.
  const HRESULT added = api().Lib_Subs_LoadExternal(u16(srt).c_str());
  EXPECT_TRUE(added == S_OK || added == KM_S_PENDING) << added;
  spinUntil([&] { return api().Lib_Subs_GetStreamsCount(&count), count == 2; }, 5000);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(text([](char16_t **t) { api().Lib_Subs_GetStreamName(1, -1, t); }), srt);
  EXPECT_EQ(text([](char16_t **t) { api().Lib_Subs_GetExternalFileName(t); }), srt);
  const QString missing = QDir::tempPath() + QStringLiteral("/no-such-subtitle.srt");
  const HRESULT refused = api().Lib_Subs_LoadExternal(u16(missing).c_str());
  EXPECT_TRUE(refused == E_FAIL || refused == KM_S_PENDING) << refused;
  EXPECT_EQ(api().Lib_Subs_LoadExternal(u""), E_FAIL);
}

TEST_F(Playback, OpenWithSubtitleSelectsIt) {
  const QString srt = qxtest::media(QStringLiteral("subs.srt"));
  openMedia(QStringLiteral("short1.mkv"), srt);
  int32_t count = 0, index = -1;
  api().Lib_Subs_GetStreamsCount(&count);
  EXPECT_EQ(count, 1);
  api().Lib_Subs_GetStreamIndex(&index);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(text([](char16_t **t) { api().Lib_Subs_GetExternalFileName(t); }), srt);
}

// Files the library cannot play fail the open within bounded time and leave nothing loaded;
// awkward but valid paths open.
TEST_F(Playback, BadAndAwkwardInputs) {
  const QString dir = qxtest::freshDir(QStringLiteral("bad"));
  const QString textFile = qxtest::writeFile(dir + QStringLiteral("/readme.mkv"),
                                             QByteArray("This is a plain text file, not media.\n").repeated(50));
  struct Case {
    const char *what;
    QString media;
    QString subtitle;
    HRESULT expected;
  } cases[] = {
      {"random bytes", qxtest::media(QStringLiteral("notmedia.mkv")), QString(), E_FAIL},
      {"zero-length file", qxtest::media(QStringLiteral("empty.mkv")), QString(), E_FAIL},
      {"missing file", dir + QStringLiteral("/missing.mkv"), QString(), E_FAIL},
      {"text file", textFile, QString(), E_FAIL},
      {"folder", dir, QString(), E_FAIL},
      {"non-ASCII and quotes", qxtest::media(QStringLiteral("clip ünï 'q\" name.mkv")), QString(), S_OK},
      {"missing subtitle", qxtest::media(QStringLiteral("short2.mkv")), dir + QStringLiteral("/none.srt"), S_OK},
  };
  for (const Case &c : cases) {
    QElapsedTimer t;
    t.start();
    const HRESULT r = api().Lib_Playback_OpenFile(u16(c.media).c_str(), u16(c.subtitle).c_str());
    EXPECT_EQ(r, c.expected) << c.what;
    EXPECT_LT(t.elapsed(), 16000) << c.what;
    EXPECT_EQ(state(), c.expected == S_OK ? KM_STATE_PAUSED : KM_STATE_STOPPED) << c.what;
    int64_t dur = 0;
    api().Lib_Playback_GetDuration(&dur);
    EXPECT_EQ(dur > 0, c.expected == S_OK) << c.what;
  }
  EXPECT_EQ(api().Lib_Playback_OpenFile(u"", u""), E_FAIL);
  EXPECT_EQ(api().Lib_Playback_OpenFile(nullptr, u""), E_FAIL);
  // Null out-parameters are refused.
  EXPECT_EQ(api().Lib_Playback_GetState(nullptr), E_POINTER);
  EXPECT_EQ(api().Lib_Sound_GetStreamName(0, nullptr), E_POINTER);
  // After a failed open a good file still opens.
  openMedia(QStringLiteral("short1.mkv"));
  EXPECT_EQ(state(), KM_STATE_PAUSED);
}

// Without any set-up the library plays on its defaults: audio-only media opens too.
TEST_F(Playback, AudioOnlyWithoutSetup) {
  openMedia(QStringLiteral("audio.mp3"));
  int32_t connected = 1, audio = 0;
  api().Lib_Video_StreamConnected(&connected);
  api().Lib_Sound_GetStreamsCount(&audio);
  EXPECT_EQ(connected, 0);
  EXPECT_EQ(audio, 1);
  TVideoFormat f{1, 1, 1, 1};
  api().Lib_Video_GetFormat(&f);
  EXPECT_EQ(f.Width, 0);
}

TEST_F(Playback, NotAvailableEntryPoints) {
  EXPECT_EQ(api().Lib_DVD_SetMenu(2, 0), E_NOTIMPL);
  EXPECT_EQ(api().Lib_Filters_ShowFilterProperty(u"x", 0, 0), E_NOTIMPL);
  void *graph = reinterpret_cast<void *>(1);
  EXPECT_EQ(api().Lib_System_GetGraph(&graph), E_NOINTERFACE);
  EXPECT_EQ(graph, nullptr);
}

// With the session log open the library writes its own log where the set-up says.
TEST_F(Playback, SetupLogReceivesFailures) {
  const QString log = qxtest::freshDir(QStringLiteral("log")) + QStringLiteral("/QX_video.log");
  const std::u16string logPath = u16(log);
  TRendererSetup s{};
  s.LogPath = logPath.c_str();
  s.LogOpen = -1;
  s.SubtitleFolders = u"";
  s.Generation = 3;
  ASSERT_EQ(api().Lib_System_Setup(&s), S_OK);
  const QString missing = qxtest::freshDir(QStringLiteral("m")) + QStringLiteral("/gone.mkv");
  EXPECT_EQ(api().Lib_Playback_OpenFile(u16(missing).c_str(), u""), E_FAIL);
  EXPECT_TRUE(QString::fromUtf8(qxtest::readFile(log)).contains(QStringLiteral("gone.mkv")));
  // Log off again: nothing more is written.
  s.LogOpen = 0;
  api().Lib_System_Setup(&s);
  const qint64 size = qxtest::readFile(log).size();
  api().Lib_Playback_OpenFile(u16(missing).c_str(), u"");
  EXPECT_EQ(qxtest::readFile(log).size(), size);
}

namespace {
QString nameText(const char16_t *t) { return t ? QString::fromUtf16(t) : QStringLiteral("<null>"); }

// The stages reached from `from` by always taking the first connection, as names.
QStringList firstPath(const TGraph &g, int from) {
  QStringList names;
  for (int i = from, guard = 0; i >= 0 && i < g.Count && guard < 50; ++guard) {
    names << nameText(g.Filters[i].Name);
    i = g.Filters[i].DownstreamCount > 0 ? g.Filters[i].Downstream[0] : -1;
  }
  return names;
}

int stageNamed(const TGraph &g, const QString &name) {
  for (int i = 0; i < g.Count; ++i)
    if (nameText(g.Filters[i].Name) == name) return i;
  return -1;
}
}  // namespace

// The decode chain as a graph: the media file as the only root, the demuxer with a pin per
// stream, the selected streams' decoders, the colour filter once the picture is adjusted,
// and the outputs; every connection stays inside the record.
TEST_F(Playback, DecodeChainAsAFilterGraph) {
  openMedia(QStringLiteral("clip.mkv"));
  ASSERT_EQ(api().Lib_Video_ColorControl(20, 0, 0, 0), S_OK);
  // The media's name, its decoders and the colour filter are shown as the engine reports them,
  // a little after the open and the change.
  void *raw = nullptr;
  const auto reported = [&] {
    if (api().Lib_System_GetGraph(&raw) != S_OK || !raw) return false;
    const TGraph &g = *static_cast<const TGraph *>(raw);
    const int video = g.Count >= 6 ? stageNamed(g, QStringLiteral("Video decoder: h264")) : -1;
    return video >= 0 && nameText(g.Filters[g.Count - 1].Name) == QStringLiteral("clip.mkv") &&
           firstPath(g, video).contains(QStringLiteral("Video filter: eq"));
  };
  spinUntil(reported, 10000);
  ASSERT_EQ(api().Lib_System_GetGraph(&raw), S_OK);
  ASSERT_NE(raw, nullptr);
  const TGraph &g = *static_cast<const TGraph *>(raw);
  ASSERT_GE(g.Count, 6);
  int roots = 0;
  for (int i = 0; i < g.Count; ++i) {
    const TGraphFilter &f = g.Filters[i];
    for (const char16_t *t : {f.Name, f.Kind, f.Description, f.Module}) ASSERT_NE(t, nullptr) << i;
    EXPECT_LE(f.DownstreamCount, f.OutputPins) << nameText(f.Name).toStdString();
    for (int c = 0; c < f.DownstreamCount; ++c) {
      ASSERT_GE(f.Downstream[c], 0);
      ASSERT_LT(f.Downstream[c], g.Count);
    }
    roots += f.InputPins == 0;
  }
  EXPECT_EQ(roots, 1);
  // The media's source is listed last (the root the window lays out from).
  const TGraphFilter &source = g.Filters[g.Count - 1];
  EXPECT_EQ(nameText(source.Name), QStringLiteral("clip.mkv"));
  EXPECT_EQ(nameText(source.Kind), QStringLiteral("Source"));
  ASSERT_EQ(source.DownstreamCount, 1);
  const TGraphFilter &demuxer = g.Filters[source.Downstream[0]];
  EXPECT_EQ(nameText(demuxer.Kind), QStringLiteral("Demuxer"));
  EXPECT_EQ(demuxer.OutputPins, 4);  // video, two audio, one subtitle stream (ffmpeg made them)

  const int video = stageNamed(g, QStringLiteral("Video decoder: h264"));
  const int audio = stageNamed(g, QStringLiteral("Audio decoder: aac"));
  ASSERT_GE(video, 0);
  ASSERT_GE(audio, 0);
  EXPECT_TRUE(nameText(g.Filters[video].Description).contains(QLatin1String("264"))) << nameText(g.Filters[video].Description).toStdString();
  const QStringList picture = firstPath(g, video);
  ASSERT_GE(picture.size(), 3);
  EXPECT_TRUE(picture.contains(QStringLiteral("Video filter: eq"))) << picture.join(QLatin1String(" > ")).toStdString();
  EXPECT_TRUE(picture.last().startsWith(QLatin1String("Video output: "))) << picture.join(QLatin1String(" > ")).toStdString();
  const QStringList sound = firstPath(g, audio);
  EXPECT_TRUE(sound.last().startsWith(QLatin1String("Audio output: "))) << sound.join(QLatin1String(" > ")).toStdString();

  api().Lib_System_CleanUp();
  raw = reinterpret_cast<void *>(1);
  EXPECT_EQ(api().Lib_System_GetGraph(&raw), E_NOINTERFACE);
  EXPECT_EQ(raw, nullptr);
}
