// The player on the real renderer library: per-file settings (resume position, audio stream,
// key), preferred audio language, external subtitles, chapters and stream switching.
#include "PlayerRig.h"

#include "core/Core.h"
#include "playback/FilterGraph.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>

namespace {

// The key as the shell computes it: head -c 32000 FILE | md5sum, upper case.
QString ShellKey(const QString &file) {
  // Works out the key without the player's own code, so a mistake there cannot hide in the
  // expected value. The file goes in as "$1", which keeps blanks and quotes in its name away from
  // the shell's parsing; the extra "sh" fills "$0".
  QProcess sh;
  sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("head -c 32000 \"$1\" | md5sum"),
                                  QStringLiteral("sh"), file});
  sh.waitForFinished(10000);
  // md5sum prints the digest, blanks and a name, so the part before the first blank is kept. If
  // the shell fails the result is empty, which the caller's check for 32 characters catches.
  return QString::fromLatin1(sh.readAllStandardOutput()).section(u' ', 0, 0).trimmed().toUpper();
}

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here also keeps the test body from running, so no test touches a rig that was not
    // made. TearDown still runs then, and resetting an empty pointer does nothing.
    if (!rig::RendererBuilt()) GTEST_SKIP() << "libKMRenderer.so is not built in this tree";
    r = std::make_unique<rig::PlayerRig>(/*untimed=*/false);
    // video() dereferences the engine pointer without a check; a fatal failure at this point stops
    // the test body before it can do so.
    ASSERT_TRUE(r->player->Video()->IsBound());
  }
  void TearDown() override { r.reset(); }
  CQXPlayerVideo &video() { return *r->player->Video(); }
  std::unique_ptr<rig::PlayerRig> r;
};

// One file is played twice. The first run changes the stream and the position and stops, which
// writes the settings; the second run must find both applied before PlayIndex returns.
TEST_F(PlayerTest, ResumesAtTheStoredPositionWithTheSameAudioStream) {
  const QString file = rig::TwoLanguageClip();
  ASSERT_FALSE(file.isEmpty()) << "ffmpeg could not make the clip";
  r->SetPreferredLanguages({QStringLiteral("English")});
  r->Add(file);
  r->playlist->PlayIndex(0, -1, true);
  ASSERT_EQ(r->player->FileName(), file);
  // The preferred language picked the first stream.
  EXPECT_EQ(video().GetAudioStreamIndex(), 0);

  // Paused first, so the position stays where the seek puts it and the stored value can be
  // foretold.
  video().Pause();
  video().SetAudioStream(1);
  r->player->SetPosition(9000);
  // The seek finishes some time after the call, so the position is polled; stopping too early
  // would store the old one.
  ASSERT_TRUE(rig::SpinUntil([&] { return std::abs(video().GetPosition() - 9000) < 100; }, 5000));
  r->playlist->Stop();
  EXPECT_TRUE(r->player->FileName().isEmpty());

  const QString key = ShellKey(file);
  ASSERT_EQ(key.size(), 32);
  // The key is known to the playlist entry and to the player even after the stop, when the file
  // name is already empty.
  EXPECT_EQ(r->playlist->Entries.At(0)->MediaKey, key);
  EXPECT_EQ(r->player->MediaKey(), key);
  const std::int64_t stored = r->store->Value(key, "PlayPos").toLongLong();
  // Stopped near 9000 ms, the file stores 9000 - 5000 = 4000. The margin of 150 covers the 100 ms
  // the seek above may be off.
  EXPECT_NEAR(double(stored), 4000.0, 150.0);  // five seconds before the stop
  EXPECT_EQ(r->store->Value(key, "SoundStream"), "1");

  // Opened again: the settings are applied before the open ends.
  std::int64_t appliedAt = -1;
  int streamAt = -1;
  // The hook samples the engine inside the open. The start values of -1 would fail the checks
  // below if it had not run by the time PlayIndex returns.
  r->playerHost.onSettingsApplied = [&] {
    appliedAt = video().GetPosition();
    streamAt = video().GetAudioStreamIndex();
  };
  r->playlist->PlayIndex(0, -1, true);
  ASSERT_EQ(r->player->FileName(), file);
  // Playback runs from the open on, so the position may have moved on a little.
  EXPECT_GE(appliedAt, stored - 300);
  EXPECT_LE(appliedAt, stored + 1500);
  EXPECT_EQ(streamAt, 1);
  // The preferred language is still English and would give stream 0, so a 1 here shows that the
  // stored stream takes precedence.
  EXPECT_EQ(video().GetAudioStreamIndex(), 1);
  EXPECT_GE(video().GetPosition(), stored - 300);

  // The store survives a save and a reload.
  r->playlist->Stop();
  r->store->Save();
  // A second store object on the same file has nothing in memory, so what it returns after Load
  // comes from the disk.
  TMediaSettings again(r->store->FileName(), [] { return 128; }, [] { return true; });
  again.Load();
  EXPECT_EQ(again.Value(key, "SoundStream"), "1");
}

TEST_F(PlayerTest, PreferredLanguageMatchesWholeCodes) {
  const QString file = rig::TwoLanguageClip();
  ASSERT_FALSE(file.isEmpty());
  // Stream 0 is an English track titled "Dolby TrueHD": "RU" must not match inside it.
  r->SetPreferredLanguages({QStringLiteral("RU")});
  r->Add(file);
  r->playlist->PlayIndex(0, -1, true);
  ASSERT_EQ(r->player->FileName(), file);
  // Guards the premise of the test: without "TrueHD" in the name of stream 0, a substring match
  // would go unnoticed.
  EXPECT_TRUE(video().GetAudioStreamName(0).contains(QLatin1String("TrueHD")))
      << video().GetAudioStreamName(0).toStdString();
  EXPECT_EQ(video().GetAudioStreamIndex(), 1) << video().GetAudioStreamName(1).toStdString();
  r->playlist->Stop();

  // The stream order decides first: with both languages listed, the lower stream wins.
  r->SetPreferredLanguages({QStringLiteral("rus"), QStringLiteral("en")});
  // The first run stored its stream with the file. Both the store and the entry's key are cleared,
  // so that the language list alone decides in the second run.
  r->store->Clear();
  r->playlist->Entries.At(0)->MediaKey.clear();
  r->playlist->PlayIndex(0, -1, true);
  EXPECT_EQ(video().GetAudioStreamIndex(), 0);
}

TEST_F(PlayerTest, DefaultStreamSettingChoosesTheStream) {
  r->SetPreferredLanguages({QStringLiteral("English")});
  r->prefs.SetString(QStringLiteral("Sound.RememberStreamSwitch"), QStringLiteral("0"));
  // The setting counts streams from 1, so "2" means index 1. It has to win over the preferred
  // English, which leads to index 0 in the last part of the test.
  r->prefs.SetString(QStringLiteral("Sound.DefaultStream"), QStringLiteral("2"));
  r->Add(qxtest::media(QStringLiteral("clip.mkv")));
  r->playlist->PlayIndex(0, -1, true);
  EXPECT_EQ(video().GetAudioStreamIndex(), 1);
  r->playlist->Stop();
  // 0 names no stream: the language choice stays.
  r->prefs.SetString(QStringLiteral("Sound.DefaultStream"), QStringLiteral("0"));
  // The stop above has stored settings for this file; left in place, they could hide what the
  // language choice does.
  r->store->Clear();
  r->playlist->PlayIndex(0, -1, true);
  EXPECT_EQ(video().GetAudioStreamIndex(), 0);
}

TEST_F(PlayerTest, AudioStreamSwitchWrapsAndShowsItsPlace) {
  r->Add(qxtest::media(QStringLiteral("clip.mkv")));
  r->playlist->PlayIndex(0, -1, true);
  ASSERT_EQ(video().GetAudioStreamsCount(), 2);
  // Drops the texts shown during the open, so that the one examined below comes from the switch.
  r->playerHost.osd.clear();
  video().SetAudioStream(2);  // past the last stream: the first
  EXPECT_EQ(video().GetAudioStreamIndex(), 0);
  ASSERT_FALSE(r->playerHost.osd.isEmpty());
  // The display counts from 1: index 0 of two streams is shown as (1/2).
  EXPECT_TRUE(r->playerHost.osd.last().endsWith(QStringLiteral("(1/2)"))) << r->playerHost.osd.last().toStdString();
  // The switch also notes the zero-based index outside the player, and it is the index after
  // wrapping, not the 2 that was asked for.
  EXPECT_EQ(SwitchedAudioStream, 0);
  video().SetAudioStream(-1);  // no stream named: nothing changes
  EXPECT_EQ(video().GetAudioStreamIndex(), 0);
}

TEST_F(PlayerTest, ExternalSubtitlesAreSelectedOrReportedAsFailed) {
  r->Add(qxtest::media(QStringLiteral("clip.mkv")));
  r->playlist->PlayIndex(0, -1, true);
  // Streams count from 0, so this number is also the index an added subtitle stream will get.
  const int before = video().GetSubsStreamsCount();
  ASSERT_GE(before, 1);

  // An addition the engine answers late (a busy machine) is said, and selected, once it is
  // answered: the player learns it from the engine's notice.
  r->playerHost.osd.clear();
  // The folder is new and empty, so the file does not exist and the engine must refuse it. The
  // refusal may arrive after the call has returned, hence the wait for a text.
  r->player->LoadExternalSubs(qxtest::freshDir() + QStringLiteral("/none.srt"));
  ASSERT_TRUE(rig::SpinUntil([&] { return !r->playerHost.osd.isEmpty(); }, 5000));
  EXPECT_EQ(video().GetSubsStreamsCount(), before);
  EXPECT_TRUE(r->playerHost.osd.last().startsWith(QStringLiteral("Subs.LoadFailedExternal")));

  const QString srt = qxtest::writeFile(qxtest::freshDir() + QStringLiteral("/extra.srt"),
                                        "1\n00:00:00,100 --> 00:00:03,000\nExtra\n");
  // Both halves are needed: the count alone could be right before the new stream has been
  // selected.
  const auto selected = [&] { return video().GetSubsStreamsCount() == before + 1 && video().GetSubsStreamIndex() == before; };
  EXPECT_TRUE(video().LoadExternalSubs(srt));
  EXPECT_TRUE(rig::SpinUntil(selected, 5000));
  EXPECT_EQ(video().GetSubsStreamsCount(), before + 1);
  EXPECT_EQ(video().GetSubsStreamIndex(), before);
  EXPECT_EQ(QFileInfo(video().GetSubsStreamName(before, true)).fileName(), QStringLiteral("extra.srt"));
  EXPECT_EQ(PreviousSubtitle, srt);

  // Stored with the file, and selected again at the next open.
  r->playlist->Stop();
  const QString key = r->playlist->Entries.At(0)->MediaKey;
  // An external subtitle is stored by its path rather than by its index, since the stream does not
  // exist at the next open until the file has been added again.
  EXPECT_EQ(r->store->Value(key, "SubsStream"), srt);
  // Emptied so that the subtitle found after the next open must come from the store and not from
  // this leftover value.
  PreviousSubtitle.clear();
  r->playlist->PlayIndex(0, -1, true);
  EXPECT_TRUE(rig::SpinUntil(selected, 5000));
  EXPECT_EQ(video().GetSubsStreamsCount(), before + 1);
  EXPECT_EQ(QFileInfo(video().GetExternalSubsFileName()).fileName(), QStringLiteral("extra.srt"));
}

TEST_F(PlayerTest, SubtitleFileOpensItsVideoWithTheSubtitleSelected) {
  const QString dir = qxtest::freshDir(QStringLiteral("film"));
  const QString film = dir + QStringLiteral("/Film.mkv");
  // The film is copied to a folder of its own, where the subtitle with the same base name is its
  // only companion.
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), film));
  const QString srt = qxtest::writeFile(dir + QStringLiteral("/Film.srt"), "1\n00:00:00,100 --> 00:00:01,000\nHi\n");
  r->Add(film);
  // PlayFile is called directly instead of through the playlist, so the entry that belongs to the
  // film has to be made current first.
  r->playlist->SetCurrentIndex(0);
  // The display of subtitles is switched off, yet a subtitle file opened by itself must still be
  // loaded and selected.
  r->prefs.SetString(QStringLiteral("Subtitles.Show"), QStringLiteral("0"));
  ASSERT_TRUE(r->player->PlayFile(srt));
  // The step after the open runs once the open has returned.
  EXPECT_TRUE(r->playerHost.history.isEmpty());
  // The history is filled by a step queued behind the open. It has to be empty right after
  // PlayFile and gets its entry once the event loop runs.
  EXPECT_TRUE(rig::SpinUntil([&] { return !r->playerHost.history.isEmpty(); }, 2000));
  // The film goes into the history, not the subtitle that was opened.
  EXPECT_EQ(r->playerHost.history, QStringList{film});
  EXPECT_EQ(r->player->FileName(), film);
  EXPECT_EQ(r->player->CurrentSubtitle, srt);
  EXPECT_EQ(video().GetSubsStreamsCount(), 1);
  EXPECT_EQ(video().GetExternalSubsFileName(), srt);
}

// A subtitle file over the limits, beside the film or chosen later, never reaches the engine;
// the display names it once the film plays.
TEST_F(PlayerTest, SubtitleOverTheLimitsIsNamedAndNotLoaded) {
  const QString dir = qxtest::freshDir(QStringLiteral("film"));
  const QString film = dir + QStringLiteral("/Film.mkv");
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), film));
  // Number and times of the cue are well formed, so its single line of 70000 characters is the
  // reason for the refusal.
  const QByteArray cue = "1\n00:00:00,100 --> 00:00:01,000\n" + QByteArray(70000, 'x') + "\n";
  qxtest::writeFile(dir + QStringLiteral("/Film.srt"), cue);
  r->Add(film);
  r->playlist->PlayIndex(0, -1, true);
  // Searches the whole list, because other texts may follow the refusal while the film starts.
  EXPECT_TRUE(rig::SpinUntil([&] { return r->playerHost.osd.contains(QStringLiteral("Subs.Refused")); }, 5000))
      << r->playerHost.osd.join(u'|').toStdString();
  EXPECT_EQ(video().GetSubsStreamsCount(), 0);
  EXPECT_TRUE(r->player->CurrentSubtitle.isEmpty());

  const QString chosen = qxtest::writeFile(qxtest::freshDir() + QStringLiteral("/chosen.srt"), cue);
  // The refusal comes before the engine is asked, so the result and the text are there at once and
  // no waiting is needed, unlike with a missing file.
  EXPECT_FALSE(video().LoadExternalSubs(chosen));
  EXPECT_EQ(r->playerHost.osd.last(), QStringLiteral("Subs.Refused"));
  EXPECT_EQ(video().GetSubsStreamsCount(), 0);
}

TEST_F(PlayerTest, ChaptersCarryTheirTimesAndJumpsShowThem) {
  r->Add(qxtest::media(QStringLiteral("clip.mkv")));
  r->playlist->PlayIndex(0, -1, true);
  // Keeps playback from running into a later chapter, which would change where PrevChapter lands.
  video().Pause();
  const QVector<PlaylistPlayer::Chapter> chapters = r->player->Chapters();
  ASSERT_EQ(chapters.size(), 3);
  // The bracketed clock time is part of the name, and the time field is read from it: [0:00:03]
  // gives 3000 ms.
  EXPECT_EQ(chapters[0].name, QStringLiteral("[0:00:00] Chapter One"));
  EXPECT_EQ(chapters[2].name, QStringLiteral("[0:00:03] Chapter Three"));
  EXPECT_EQ(chapters[0].time, 0);
  EXPECT_EQ(chapters[2].time, 3000);

  // The index counts from 0 and the display from 1, so 2 is shown as chapter 3 of 3.
  video().GoToChapter(2, 0);
  EXPECT_EQ(r->playerHost.osd.last(), QStringLiteral("Chapter 3 of 3: [0:00:03] Chapter Three"));
  EXPECT_TRUE(rig::SpinUntil([&] { return std::abs(video().GetPosition() - 3000) < 100; }, 3000));
  video().PrevChapter();
  // Counted from 1, as the jump shows it.
  EXPECT_TRUE(r->playerHost.osd.last().startsWith(QStringLiteral("Chapter 2 of 3: [0:00:0")))
      << r->playerHost.osd.last().toStdString();

  // Menus and filter pages do not exist here: the user is told, nothing breaks.
  EXPECT_FALSE(video().ShowDVDMenu(2));
  EXPECT_EQ(r->playerHost.osd.last(), QStringLiteral("OSD.DVDMenuNotSupported"));
  // The graph is the decode chain, its source (listed last) the playing file.
  const std::vector<TGraphFilterInfo> graph = ReadFilterGraph(video().GetGraph());
  ASSERT_FALSE(graph.empty());
  // The list runs from the output end back to the source, which therefore comes last and, having
  // nothing before it, has no inputs.
  EXPECT_EQ(graph.back().name, QStringLiteral("clip.mkv"));
  EXPECT_EQ(graph.back().inputs, 0);
}

// Compares pictures instead of trusting the position: ffmpeg supplies the frames at 2 s and at 1
// s, and a shot passes when it is clearly nearer to the first. The formats and the clipboard
// variant are then tried on the same paused frame.
TEST_F(PlayerTest, ScreenshotOfTheShownFrame) {
  r->Add(qxtest::media(QStringLiteral("clip.mkv")));
  r->playlist->PlayIndex(0, -1, true);
  video().Pause();
  r->player->SetPosition(2000);
  ASSERT_TRUE(rig::SpinUntil([&] { return std::abs(video().GetPosition() - 2000) < 60; }, 3000));
  const QString dir = qxtest::freshDir(QStringLiteral("shots"));
  r->prefs.SetString(QStringLiteral("App.ScreenShotTimestamp"), QStringLiteral("0"));
  // The frame at 2 s, as ffmpeg decodes it: much closer than the frame at 1 s.
  auto reference = [&](const char *at) {
    const QString out = dir + QStringLiteral("/ref%1.png").arg(QLatin1String(at));
    QProcess::execute(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-ss", at, "-i",
                                                 qxtest::media(QStringLiteral("clip.mkv")), "-frames:v", "1", out});
    return QImage(out).convertToFormat(QImage::Format_RGB32);
  };
  // Gives the mean difference per pixel summed over the three colours, from 0 for equal pictures
  // to 765. Pictures of different size get 1e9, so they count as far apart instead of being read
  // outside their bounds.
  auto distance = [](const QImage &a, const QImage &b) {
    if (a.size() != b.size()) return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
      }
    return sum / (a.width() * a.height());
  };
  // The frame at 1 s serves as the yardstick for a wrong picture; it is one the clip really
  // contains.
  const QImage at2 = reference("2"), at1 = reference("1");
  // The position reads as the seek's target until the seek lands: the shot is taken again until
  // it shows the frame there.
  r->prefs.SetInteger(QStringLiteral("App.ScreenShotFormat"), 2);
  const QString landed = dir + QStringLiteral("/landed.png");
  double same = 0, other = 0;
  EXPECT_TRUE(rig::SpinUntil([&] {
    // A shot that fails while the seek is still under way counts as not yet landed and is tried
    // again.
    if (!video().SaveScreenshot(landed, false)) return false;
    const QImage shot = QImage(landed).convertToFormat(QImage::Format_RGB32);
    same = distance(shot, at2);
    other = distance(shot, at1);
    // Half the distance is asked for instead of equality, as two decoders may round colours
    // differently. With 3 to the right frame and 10 to the wrong one, 6 < 10 passes.
    return same * 2 < other;
  }, 10000)) << same << " vs " << other;
  struct Case {
    int setting;
    const char *name, *format;
  } cases[] = {{2, "a.png", "png"}, {1, "a.jpg", "jpg"}, {0, "a.bmp", "bmp"}};
  // Setting and file name are changed together, so each file's ending agrees with the format asked
  // for.
  for (const Case &c : cases) {
    r->prefs.SetInteger(QStringLiteral("App.ScreenShotFormat"), c.setting);
    const QString path = dir + u'/' + QString::fromLatin1(c.name);
    ASSERT_TRUE(video().SaveScreenshot(path, false)) << c.name;
    QImage image;
    ASSERT_TRUE(image.load(path, c.format)) << c.name;
    EXPECT_EQ(image.size(), QSize(320, 240)) << c.name;
    // The text carries the full path, and it must be the latest one after each shot.
    EXPECT_EQ(r->playerHost.osd.last(), QStringLiteral("OSD.ScreenShot ") + path);
  }
  // Uses the distance to the wrong frame left over from the landed shot, so the PNG written in the
  // loop has to meet the same factor of two.
  EXPECT_LT(distance(QImage(dir + QStringLiteral("/a.png")).convertToFormat(QImage::Format_RGB32), at2) * 2, other);

  // For the clipboard the picture is a BMP whatever the setting, and nothing is shown.
  r->prefs.SetInteger(QStringLiteral("App.ScreenShotFormat"), 2);
  // Taken before the clipboard shot, so an unchanged count afterwards shows that it added no text.
  const qsizetype shown = r->playerHost.osd.size();
  const QString clip = dir + QStringLiteral("/clip.tmp");
  ASSERT_TRUE(video().SaveScreenshot(clip, true));
  // The file name says nothing about the format here, so the first two bytes are read: BMP data
  // begins with "BM", although the setting asks for PNG.
  EXPECT_EQ(qxtest::readFile(clip).left(2), QByteArray("BM"));
  EXPECT_EQ(r->playerHost.osd.size(), shown);
}

TEST_F(PlayerTest, ScreenshotPackSeeksBackAndOpensTheFolder) {
  r->Add(qxtest::media(QStringLiteral("clip.mkv")));
  r->playlist->PlayIndex(0, -1, true);
  video().Pause();
  r->player->SetPosition(1000);
  ASSERT_TRUE(rig::SpinUntil([&] { return std::abs(video().GetPosition() - 1000) < 60; }, 3000));
  const QString dir = qxtest::freshDir(QStringLiteral("pack"));
  r->prefs.SetString(QStringLiteral("App.ScreenShotDir"), dir);
  r->prefs.SetInteger(QStringLiteral("App.ScreenShotFormat"), 2);
  // The count asked for here must match the number of files found below.
  r->prefs.SetInteger(QStringLiteral("App.ScreenShotPacks_Count"), 3);
  // With no subfolder per media file the pictures lie directly in the folder, where the listing
  // below, which does not descend, can find them.
  r->prefs.SetString(QStringLiteral("Video.CreateRelatedDirectoryName"), QStringLiteral("0"));
  ASSERT_TRUE(video().SaveScreenshotsPack(r->player->FileName()));
  const QStringList files = QDir(dir).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
  EXPECT_EQ(files.size(), 3) << files.join(u',').toStdString();
  // The folder is shown once for the whole pack, with a slash at its end, and not once per
  // picture.
  EXPECT_EQ(r->playerHost.shown, QStringList{dir + u'/'});
  // Taking the pack moves the position, so it has to come back to the 1000 ms of the start; the
  // seek back may still be running when the call returns.
  EXPECT_TRUE(rig::SpinUntil([&] { return std::abs(video().GetPosition() - 1000) < 100; }, 3000))
      << video().GetPosition();
}

TEST_F(PlayerTest, MediaInformationAndFilterListPassThrough) {
  // Media information is asked for before anything plays, so it cannot depend on an open file in
  // the player.
  ASSERT_TRUE(video().ExtMediaInfoOpen(qxtest::media(QStringLiteral("clip.mkv"))));
  EXPECT_EQ(video().GetExtMediaInfo(1, 0, QStringLiteral("Width")), QStringLiteral("320"));
  EXPECT_EQ(video().GetExtMediaInfo(1, 0, QStringLiteral("Height")), QStringLiteral("240"));
  EXPECT_EQ(video().GetExtMediaInfo(0, 0, QStringLiteral("AudioCount")), QStringLiteral("2"));
  EXPECT_EQ(video().GetExtMediaInfo(0, 0, QStringLiteral("Format")), QStringLiteral("Matroska"));
  video().ExtMediaInfoClose();

  r->Add(qxtest::media(QStringLiteral("clip.mkv")));
  r->playlist->PlayIndex(0, -1, true);
  // This call returns the number of filters, which bounds the indexes for the captions read next.
  const int filters = video().GetFilterNames();
  ASSERT_GT(filters, 0);
  for (int i = 0; i < filters; ++i) EXPECT_FALSE(video().GetFilterCaption(i).isEmpty()) << i;
  EXPECT_FALSE(video().FilterHasPropertyPage(0));
  // With no property page the call returns false and tells the user so, instead of failing
  // silently.
  EXPECT_FALSE(video().ShowFilterProperty(video().GetFilterCaption(0), 0, 0));
  EXPECT_EQ(r->playerHost.osd.last(), QStringLiteral("OSD.FilterPageNotSupported"));
  EXPECT_GT(video().GetLangsCount(), 0);
  EXPECT_FALSE(video().GetLangName(0).isEmpty());
  EXPECT_FALSE(video().GetLibAVCVersion().isEmpty());
}

TEST_F(PlayerTest, PictureControlsAndGeometryReachTheLibrary) {
  r->Add(qxtest::media(QStringLiteral("clip.mkv")));
  r->playlist->PlayIndex(0, -1, true);
  // The geometry model exists while a file is open; after the stop below the host answers null
  // again, so a pointer to it must not be kept across files.
  ASSERT_NE(r->playerHost.VideoModel(), nullptr);

  // Contrast 0 is sent as 2; brightness 150 as 100.
  r->facade->SetBCS(150, 0, 150);
  EXPECT_EQ(r->facade->Brightness(), 100);
  EXPECT_EQ(r->facade->Contrast(), 2);

  TVideoPropsModel *model = r->playerHost.VideoModel();
  // The coupled directions both go from 100 to 150 percent, and the library receives that as the
  // factor 1.5.
  model->ChangeZoom(50, 0);
  SetAspectRatioMode(model, r->playerHost.VideoPropsServices(), 16, 9);
  const TVideoParams params = video().GetVideoParams();
  EXPECT_EQ(params.AspectMode, amRatio);
  EXPECT_FLOAT_EQ(params.AspectRatio, 16.0f / 9.0f);
  EXPECT_FLOAT_EQ(params.ZoomX, 1.5f);
  EXPECT_FLOAT_EQ(params.ZoomY, 1.5f);
  video().SetAspect(amAsIs, 4, 0);  // no denominator: only the mode changes
  EXPECT_EQ(video().GetVideoParams().AspectMode, amAsIs);
  EXPECT_FLOAT_EQ(video().GetVideoParams().AspectRatio, 16.0f / 9.0f);

  // Stored with the file and restored at the next open.
  r->playlist->Stop();
  const QString key = r->playlist->Entries.At(0)->MediaKey;
  // Stored are the values after clamping, 100 and 2, not the 150 and 0 that were asked for.
  EXPECT_EQ(r->store->Value(key, "BCS"), "100,2,150");
  EXPECT_EQ(r->store->Value(key, "Zoom"), "150,150");
  EXPECT_EQ(r->playerHost.VideoModel(), nullptr);
  // Other values are set between the two runs, so that the 100 and 2 found after the next open
  // must have been restored from the store.
  r->facade->SetBCS(0, 100, 150);
  r->playlist->PlayIndex(0, -1, true);
  EXPECT_EQ(r->facade->Brightness(), 100);
  EXPECT_EQ(r->facade->Contrast(), 2);
  ASSERT_NE(r->playerHost.VideoModel(), nullptr);
  EXPECT_EQ(r->playerHost.VideoModel()->ZoomX, 150);
  // These picture values outlast the player, so they are put back for the tests that run after
  // this one.
  r->facade->SetBCS(0, 100, 150);
}

}  // namespace
