/*
 * Checks where dropped files end up: in the playlist, as an extra subtitle or audio track of the
 * playing film, or nowhere. HandleDrop gets the paths and marks telling which panel was hit,
 * consults the preferences, and calls back into a playlist and an environment. The fakes here note
 * those calls as short text lines, so a test compares both the calls and their order. The menu
 * fake, the handler and the tests share one preferences object. Later tests put the handler over a
 * real TPlayList, and the last ones check DroppedPaths and the place menu without a handler.
 */
#include "mainwindow/DropHandler.h"

#include "TestEnv.h"
#include "core/XMLPrefs.h"
#include "playlist/PlayList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A playlist that records what the drop asked of it.
class RecordingPlaylist : public TDropPlaylist {
 public:
  // Judges by the last suffix in lower case, so "a.b.MKV" gives 2. A suffix not listed gives 6,
  // which TypeFilter relies on with "readme.txt".
  int FileKind(const QString &path) const override {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == "mkv" || ext == "avi") return 2;
    if (ext == "mp3" || ext == "mka") return 3;
    if (ext == "m3u") return 0;
    if (ext == "srt") return 1;
    return 6;
  }
  bool IsSubtitleFile(const QString &path) const override { return path.endsWith(".srt"); }
  bool IsAudioFile(const QString &path) const override {
    return path.endsWith(".mp3") || path.endsWith(".mka");
  }
  int Count() const override { return int(entries.size()); }
  // Logs the call before emptying, so a clear shows in calls even when new entries follow at once.
  // The playing index is left as it was.
  void Clear() override {
    calls << "clear";
    entries.clear();
  }
  // Place 2 puts the new paths in front and every other value, -1 included, appends them. With a
  // and b in the list, adding c and d at place 2 gives c, d, a, b, while place 1 gives a, b, c, d.
  // The playing index does not move with the entries.
  void AddList(const QStringList &paths, int place) override {
    calls << QStringLiteral("add %1 %2").arg(place).arg(paths.join(','));
    if (place == 2) entries = paths + entries;
    else entries += paths;
  }
  // Compares the whole string and gives -1 for a path that is not in the list.
  int IndexOfPath(const QString &path) const override { return int(entries.indexOf(path)); }
  void PlayIndex(int index) override { calls << QStringLiteral("play %1").arg(index); }
  int PlayingIndex() const override { return playing; }
  void SetCurrentIndex(int index) override { calls << QStringLiteral("current %1").arg(index); }

  QStringList entries;
  QStringList calls;
  // -1 means that no entry is playing. Tests set it by hand, as PlayIndex only logs.
  int playing = -1;
};

class RecordingEnv : public TDropEnvironment {
 public:
  // Loads the default preferences, so a test that sets nothing runs on them. Changing a default in
  // that resource can change what these tests expect.
  RecordingEnv() { prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml")); }
  CXMLPrefs *Prefs() override { return &prefs; }
  QString CurrentFileName() override { return current; }
  bool HasVideo() override { return video; }
  void LoadExternalAudio(const QString &path) override { calls << "audio " + path; }
  void ProcessEvents() override { ++eventRuns; }
  int eventRuns = 0;
  void LoadExternalSubs(const QString &path) override { calls << "subs " + path; }
  // A fixed count, so the last stream has index 2. That is where the "stream 2" expected after an
  // external audio load comes from.
  int AudioStreamCount() override { return 3; }
  void SetAudioStream(int index) override { calls << QStringLiteral("stream %1").arg(index); }
  bool PlaylistButtonDown() override { return playlistDown; }
  void Log(const QString &) override {}

  CXMLPrefs prefs;
  QString current;
  bool video = false, playlistDown = true;
  QStringList calls;
};

// The drop-position menu as a test answers it: records where it showed and stores a choice.
class AnsweringMenu : public TDropMenu {
 public:
  explicit AnsweringMenu(CXMLPrefs &prefs) : prefs_(prefs) {}
  // Answers before it returns, so the handler finds the chosen place in the preferences as soon as
  // the call ends.
  void Popup(const QPoint &at) override {
    shownAt << at;
    // A negative choice stands for a menu closed without picking anything: the stored place stays
    // untouched.
    if (choice >= 0) prefs_.SetInteger(QStringLiteral("Playlist.DragToPL"), choice);
  }
  QList<QPoint> shownAt;
  int choice = -1;

 private:
  // Refers to the environment's own preferences, not a copy. Otherwise the handler would never see
  // the choice.
  CXMLPrefs &prefs_;
};

// Googletest builds a new fixture for each test, so logs, entries and preferences do not leak from
// one test to the next.
class DropTest : public ::testing::Test {
 protected:
  RecordingPlaylist list;
  RecordingEnv env;
  AnsweringMenu menu{env.prefs};
  // Declared after the list, environment and menu it is given: members are built in this order and
  // destroyed in reverse, so the handler never outlives them.
  TDropHandler handler{list, env, &menu};
  // The three flags after the point stand for the video, the playlist and the control panel, in
  // that order. At most one is set in these marks, and none in elsewhere.
  TDropMarks onVideo{{10, 10}, true, false, false};
  TDropMarks onControl{{10, 500}, false, false, true};
  TDropMarks onPlaylist{{700, 10}, false, true, false};
  TDropMarks elsewhere{{0, 0}, false, false, false};

  // Keeps the three views of the playing file in step: entry 1 is b.mkv, the playing index is 1
  // and the current file name is b.mkv. Calling it again also drops entries added since.
  void playing(bool video = true) {
    list.entries = {"/m/a.mkv", "/m/b.mkv"};
    list.playing = 1;
    env.current = "/m/b.mkv";
    env.video = video;
  }
  void replacing(int v) { env.prefs.SetInteger(QStringLiteral("PlayList.AddReplacing"), v); }
};

// A playlist whose adds finish later (a list file read on a worker thread): what follows the add
// waits for it and then acts on the entries that came in, after the drop has returned.
class DeferredPlaylist : public RecordingPlaylist {
 public:
  // Logs only the place and keeps the work for later. The lambda copies the paths and the
  // follow-up, because the caller's arguments may be gone by the time it runs.
  void AddListThen(const QStringList &paths, int place, std::function<void()> then) override {
    calls << QStringLiteral("deferred %1").arg(place);
    pending = [this, paths, place, then] {
      // The entries must be in before the follow-up runs, since it picks an entry to play or mark
      // by its index.
      AddList(paths, place);
      then();
    };
  }
  std::function<void()> pending;
};

TEST(DropDeferredAdd, PlayOrCurrentMarkFollowTheAdd) {
  // The last list in each row is the full log once the add has ended. A clear comes at once, ahead
  // of the deferred add, whereas play and current come after it.
  const struct {
    const char *name;
    int replacing;
    bool hasEntries;
    bool onPlaylist;
    QStringList callsAfter;
  } cases[] = {
      {"replacing drop on the video plays the first", 2, true, false,
       {"clear", "deferred -1", "add -1 /l/big.m3u,/m/c.mkv", "play 0"}},
      {"playlist drop on an empty list plays the first", 0, false, true,
       {"deferred 1", "add 1 /l/big.m3u,/m/c.mkv", "play 0"}},
      {"playlist drop keeps the playing entry current", 0, true, true,
       {"deferred 1", "add 1 /l/big.m3u,/m/c.mkv", "current 1"}},
  };
  for (const auto &c : cases) {
    DeferredPlaylist list;
    RecordingEnv env;
    env.prefs.SetInteger(QStringLiteral("PlayList.AddReplacing"), c.replacing);
    // With asking off and the stored place 1, a playlist drop needs no menu, which is why the
    // handler can be given a null one.
    env.prefs.SetBool(QStringLiteral("Playlist.AskOnDropFiles"), false);
    env.prefs.SetInteger(QStringLiteral("Playlist.DragToPL"), 1);
    if (c.hasEntries) {
      list.entries = {"/m/a.mkv", "/m/b.mkv"};
      list.playing = 1;
    }
    const TDropMarks marks{{10, 10}, !c.onPlaylist, c.onPlaylist, false};
    {
      // The inner block destroys the handler while the add is still pending. The follow-up must
      // therefore not touch the handler, only things that live longer, such as the list.
      TDropHandler handler(list, env, nullptr);
      handler.HandleDrop({"/l/big.m3u", "/m/c.mkv"}, marks);
    }  // the handler is gone before the add ends, as the form's own is
    // Stops here if the drop never took the deferred path, as calling an empty std::function would
    // throw.
    ASSERT_TRUE(list.pending) << c.name;
    // The deferred line carries no paths, so "play" can only come from a play call.
    EXPECT_FALSE(list.calls.join(',').contains("play")) << c.name << ": played before the add";
    list.pending();
    EXPECT_EQ(list.calls, c.callsAfter) << c.name;
  }
}

// With mode 1 a drop on the video would normally clear the list, as ReplacingModesByTarget shows.
// The subtitle takes precedence: it is loaded for the playing film, and film.mkv dropped beside it
// is not added.
TEST_F(DropTest, SubtitleWithVideoOnReplacingDropKeepsPlaylist) {
  playing();
  replacing(1);
  EXPECT_EQ(handler.HandleDrop({"/new/film.mkv", "/new/film.srt"}, onVideo), TDropOutcome::ExternalSubs);
  EXPECT_EQ(env.calls, QStringList{"subs /new/film.srt"});
  EXPECT_TRUE(list.calls.isEmpty());  // never cleared
  EXPECT_EQ(list.entries, (QStringList{"/m/a.mkv", "/m/b.mkv"}));
}

TEST_F(DropTest, AudioOnControlPanelBecomesTrackElsewherePlaylistEntry) {
  playing();
  EXPECT_EQ(handler.HandleDrop({"/x/dub.mka"}, onControl), TDropOutcome::ExternalAudio);
  // The file is loaded first and then selected as the last stream: 3 streams give index 2.
  EXPECT_EQ(env.calls, (QStringList{"audio /x/dub.mka", "stream 2"}));
  EXPECT_TRUE(list.calls.isEmpty());

  env.calls.clear();
  EXPECT_EQ(handler.HandleDrop({"/x/dub.mka"}, onVideo), TDropOutcome::AddedToPlaylist);
  EXPECT_TRUE(env.calls.isEmpty());
  // Appended behind two entries, the new one gets index 2, and that index is played.
  EXPECT_EQ(list.calls, (QStringList{"add -1 /x/dub.mka", "play 2"}));
  // Without video playing the control panel is no track target either.
  playing(false);
  list.calls.clear();
  handler.HandleDrop({"/x/dub.mka"}, onControl);
  EXPECT_EQ(list.calls, QStringList{"add -1 /x/dub.mka"});
}

// Mode 0 appends and plays only for the video panel. Mode 1 replaces on the video, appends and
// plays on the control panel, and only appends elsewhere. Mode 2 replaces even elsewhere, and -1
// ignores the drop.
TEST_F(DropTest, ReplacingModesByTarget) {
  struct Row {
    int replacing;
    TDropMarks marks;
    QStringList calls;
  } rows[] = {
      {0, onVideo, {"add -1 /n/c.mkv,/n/d.mkv", "play 2"}},
      {0, onControl, {"add -1 /n/c.mkv,/n/d.mkv"}},
      {1, onVideo, {"clear", "add -1 /n/c.mkv,/n/d.mkv", "play 0"}},
      {1, onControl, {"add -1 /n/c.mkv,/n/d.mkv", "play 2"}},
      {1, elsewhere, {"add -1 /n/c.mkv,/n/d.mkv"}},
      {2, elsewhere, {"clear", "add -1 /n/c.mkv,/n/d.mkv", "play 0"}},
      {-1, onVideo, {}},
  };
  for (const Row &r : rows) {
    // Every row starts from two entries, so the first dropped file has index 2 after an append and
    // index 0 after a clear.
    list.entries = {"/m/a.mkv", "/m/b.mkv"};
    list.calls.clear();
    env.current.clear();
    replacing(r.replacing);
    handler.HandleDrop({"/n/c.mkv", "/n/d.mkv"}, r.marks);
    EXPECT_EQ(list.calls, r.calls) << r.replacing;
  }
  // "PlayList.AddNotPlay" keeps a video-panel drop from starting.
  env.prefs.SetBool(QStringLiteral("PlayList.AddNotPlay"), true);
  // Same mode and target as the first row, which did play, so the missing play call is due to the
  // preference alone.
  replacing(0);
  list.calls.clear();
  handler.HandleDrop({"/n/e.mkv"}, onVideo);
  EXPECT_EQ(list.calls, QStringList{"add -1 /n/e.mkv"});
}

TEST_F(DropTest, PlaylistPanelMenuChoosesPlace) {
  playing();
  // The fake stores 2 when it is shown, and the handler then passes that place on to AddList.
  menu.choice = 2;  // "Add to pl start"
  EXPECT_EQ(handler.HandleDrop({"/n/c.mkv", "/n/d.mkv"}, onPlaylist), TDropOutcome::AddedToPlaylist);
  EXPECT_EQ(menu.shownAt, QList<QPoint>{onPlaylist.at});
  // The fake list does not shift its playing index when entries go in front, so "current 1" shows
  // that PlayingIndex is passed on, not that it was recalculated.
  EXPECT_EQ(list.calls, (QStringList{"add 2 /n/c.mkv,/n/d.mkv", "current 1"}));
  EXPECT_EQ(list.entries.first(), "/n/c.mkv");

  // Closed without a choice while the stored place is 3: added at the end.
  env.prefs.SetInteger(QStringLiteral("Playlist.DragToPL"), 3);
  // Has to be reset, or the fake would overwrite the 3 just stored with its earlier choice of 2.
  menu.choice = -1;
  list.calls.clear();
  handler.HandleDrop({"/n/e.mkv"}, onPlaylist);
  EXPECT_EQ(list.calls, (QStringList{"add 1 /n/e.mkv", "current 1"}));
}

// A folder or a subtitle among the paths skips the question, and the add then goes out with place
// -1 instead of the stored one.
TEST_F(DropTest, FolderOrSubtitleSuppressesMenu) {
  playing();
  // A real directory, since a made-up path could not be recognised as a folder on disk.
  const QString folder = qxtest::freshDir(QStringLiteral("dropfolder"));
  env.current.clear();  // nothing loaded, so the subtitle is not a track
  handler.HandleDrop({"/n/c.mkv", folder}, onPlaylist);
  handler.HandleDrop({"/n/c.mkv", "/n/c.srt"}, onPlaylist);
  EXPECT_TRUE(menu.shownAt.isEmpty());
  // Filtering for "add" leaves out play and current calls, which are not the point here.
  EXPECT_EQ(list.calls.filter("add").size(), 2);
  for (const QString &c : list.calls.filter("add")) EXPECT_TRUE(c.startsWith("add -1 ")) << c.toStdString();
}

TEST_F(DropTest, EmptyPlaylistOnPanelStartsFirstDropped) {
  // This choice would be stored if the menu appeared, but the list is empty, so the handler plays
  // entry 0 without asking.
  menu.choice = 2;
  handler.HandleDrop({"/n/c.mkv", "/n/d.mkv"}, onPlaylist);
  EXPECT_TRUE(menu.shownAt.isEmpty());  // nothing to place between
  EXPECT_EQ(list.calls.last(), "play 0");
}

// By default a file of an unknown kind is refused with the outcome Nothing and no playlist call.
// With "Playlist.ExtPrecise" off the same file is added.
TEST_F(DropTest, TypeFilter) {
  EXPECT_EQ(handler.HandleDrop({"/n/readme.txt"}, onVideo), TDropOutcome::Nothing);
  EXPECT_TRUE(list.calls.isEmpty());
  env.prefs.SetBool(QStringLiteral("Playlist.ExtPrecise"), false);
  handler.HandleDrop({"/n/readme.txt"}, onVideo);
  EXPECT_EQ(list.calls.first(), "add -1 /n/readme.txt");
  // A very long path is handed over whole.
  const QString longPath = "/n/" + QString(400, QLatin1Char('x')) + ".mkv";
  list.calls.clear();
  // The path has 3 + 400 + 4 = 407 characters, and the comparison would fail if any of them were
  // cut off.
  handler.HandleDrop({longPath}, elsewhere);
  EXPECT_EQ(list.calls.first(), "add -1 " + longPath);
}

// ---- Over the real playlist ----

class Host : public PlaylistHost {
 public:
  Host() { prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml")); }
  CXMLPrefs *Prefs() override { return &prefs; }
  QString CurrentFileName() override { return current; }
  // Derived from the current file, so it switches between 0 and 1 as the player opens and closes
  // files.
  int PlayerState() override { return current.isEmpty() ? 0 : 1; }
  void Alert(const QString &) override {}
  void ShowOSD(const QString &) override {}
  void ExecuteCommandNow(int) override {}
  void ExecuteCommand(int) override {}
  void SetModelInt(const QString &, int) override {}
  bool ButtonEnabled(int) override { return true; }
  void SetButtonEnabled(int, bool) override {}
  bool ButtonDown(int) override { return false; }
  void SetButtonDown(int, bool) override {}
  void UpdatePrevNextButtons() override {}
  void UpdateCaption(const QString &) override {}
  void AlertFileIsBroken(const QString &) override {}
  void RequestMissingCheck() override {}
  void MainPlay() override {}
  void MainPause() override {}
  int GridCursor() override { return cursor; }
  void SetGridCursor(int row) override { cursor = row; }
  void ScrollGridToCurrent() override {}
  void ProcessEvents() override {}
  bool StartupPlaylistLoaded() override { return true; }
  void Log(const QString &) override {}
  QString Translate(const QString &key) override { return key; }
  bool RaiseSchedulerWindow() override { return false; }
  void RefreshAdvancedPlayList() override {}
  void SelectOnlyInGrid(int) override {}
  void SetOpenDialogCaption(const QString &) override {}
  CXMLPrefs prefs;
  // The one record of what is loaded: Player writes it, while Host and RealEnv read it. This is
  // how one drop affects how the next is judged.
  QString current;
  int cursor = -1;
};

class Player : public PlaylistPlayer {
 public:
  explicit Player(Host &h) : host(h) {}
  void PlayedAfterOpen() override {}
  // Opening always succeeds, and the path becomes the current file at once. The next drop then
  // sees a film being played.
  bool PlayFile(const QString &path) override {
    played << path;
    host.current = path;
    return true;
  }
  void CloseMedia() override { host.current.clear(); }
  void StopMedia() override { host.current.clear(); }
  void SaveMediaSettings() override {}
  std::int64_t GetMediaDuration() override { return 1500; }
  std::int64_t GetPosition() override { return 0; }
  void SetPosition(std::int64_t) override {}
  bool HasVideo() override { return true; }
  QVector<Chapter> Chapters() override { return {}; }
  void LoadExternalSubs(const QString &path) override { subs << path; }
  void UpdateVideoPosition() override {}
  std::shared_ptr<TMediaInfoSource> MediaInfoSource() override { return nullptr; }
  int AudioStreamIndex() override { return -1; }
  QString BluRayPlaylistName() override { return QString(); }
  bool SwitchToNextDiscPlaylist() override { return false; }
  Host &host;
  QStringList played, subs;
};

class RealEnv : public TDropEnvironment {
 public:
  RealEnv(Host &h, Player &p) : host(h), player(p) {}
  CXMLPrefs *Prefs() override { return &host.prefs; }
  QString CurrentFileName() override { return host.current; }
  // Any loaded file counts as video here, which lets a dropped subtitle go to the player.
  bool HasVideo() override { return !host.current.isEmpty(); }
  void LoadExternalAudio(const QString &) override {}
  void LoadExternalSubs(const QString &path) override { player.LoadExternalSubs(path); }
  int AudioStreamCount() override { return 1; }
  void SetAudioStream(int) override {}
  bool PlaylistButtonDown() override { return false; }
  void ProcessEvents() override { ++eventRuns; }
  void Log(const QString &) override {}
  int eventRuns = 0;
  Host &host;
  Player &player;
};

TEST(DropOnRealPlaylist, TwoClipsOnVideoPlayFirstThenSubtitleKeepsList) {
  const QString clip1 = qxtest::media(QStringLiteral("short1.mkv"));
  const QString clip2 = qxtest::media(QStringLiteral("short2.mkv"));
  // The real playlist is given real clips, so without the test media the test is skipped instead
  // of failing.
  if (!QFile::exists(clip1)) GTEST_SKIP() << "test media missing: " << clip1.toStdString();
  const QString dir = qxtest::freshDir(QStringLiteral("drop"));
  const QString srt = qxtest::writeFile(QDir(dir).filePath(QStringLiteral("short1.srt")),
                                        "1\n00:00:00,000 --> 00:00:01,000\nHi\n");
  // Each object from here on is handed earlier ones by reference or pointer, so this order must be
  // kept for building and tearing down.
  Host host;
  Player player(host);
  TPlayList list(host, &player);
  list.ReadOptions();
  RealEnv env(host, player);
  TPlayListDropAdapter adapter(list);
  TDropHandler handler(adapter, env, nullptr);
  const TDropMarks onVideo{{5, 5}, true, false, false};

  // Leaves short1.mkv as the current file, which the second drop needs: without a film loaded the
  // subtitle would have nothing to attach to.
  handler.HandleDrop({clip1, clip2}, onVideo);
  ASSERT_EQ(list.Count(), 2);
  ASSERT_FALSE(player.played.isEmpty());
  EXPECT_EQ(QFileInfo(player.played.first()).fileName(), QStringLiteral("short1.mkv"));

  host.prefs.SetInteger(QStringLiteral("PlayList.AddReplacing"), 1);
  // Mode 1 on the video would replace the list, yet the subtitle is loaded for the running film
  // and clip2 is not added again, so the count stays 2.
  handler.HandleDrop({clip2, srt}, onVideo);
  EXPECT_EQ(list.Count(), 2);  // the playlist survived the replacing drop
  EXPECT_EQ(player.subs, QStringList{srt});
}

// A drop while a folder handed over is still walked waits for that walk instead of cutting in:
// the dropped file follows the folder's files, and plays once it is in.
TEST(DropOnRealPlaylist, DropWhileAFolderIsWalkedFollowsIt) {
  const QString clip = qxtest::media(QStringLiteral("short1.mkv"));
  if (!QFile::exists(clip)) GTEST_SKIP() << "test media missing: " << clip.toStdString();
  const QString dir = qxtest::freshDir(QStringLiteral("walked"));
  // Spreads 300 small files over five subfolders by remainder: number 7 becomes 2/c7.mkv.
  for (int i = 0; i < 300; ++i) qxtest::writeFile(QStringLiteral("%1/%2/c%3.mkv").arg(dir).arg(i % 5).arg(i), "x");
  Host host;
  Player player(host);
  TPlayList list(host, &player);
  list.ReadOptions();
  RealEnv env(host, player);
  TPlayListDropAdapter adapter(list);
  TDropHandler handler(adapter, env, nullptr);
  list.AddListInBackground({dir}, dplEnd, nullptr);
  // The case only means something while the walk is running, so the test stops if it has already
  // ended.
  ASSERT_TRUE(list.BackgroundAddRunning());
  handler.HandleDrop({clip}, TDropMarks{{5, 5}, true, false, false});
  // IndexOfPath is negative for a path not in the list, so right after the drop the clip must
  // still be waiting.
  EXPECT_LT(list.IndexOfPath(clip), 0) << "the drop cut in before the walk's end";
  // The count is read straight after this wait, so BackgroundAddRunning has to stay true until the
  // waiting drop is in as well, not just the folder.
  ASSERT_TRUE(qxtest::spinUntil([&] { return !list.BackgroundAddRunning(); }, 20000));
  EXPECT_EQ(list.Count(), 301);
  // The folder's files take indexes 0 to 299, so the clip comes right after them at 300.
  EXPECT_EQ(list.IndexOfPath(clip), 300);
  ASSERT_FALSE(player.played.isEmpty());
  EXPECT_EQ(player.played.last(), clip);
}

}  // namespace

namespace {

// A local file comes back as a plain path with its space, "#" and Cyrillic letters intact, while
// another address stays a URL string. Null data gives an empty list.
TEST(DroppedPaths, LocalFilesAndAddresses) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/m/Фильм #1 (x).mkv")),
                QUrl(QStringLiteral("http://host/stream.ts"))});
  EXPECT_EQ(DroppedPaths(&data), (QStringList{"/m/Фильм #1 (x).mkv", "http://host/stream.ts"}));
  EXPECT_TRUE(DroppedPaths(nullptr).isEmpty());
}

// A uri-list offered by another program: items that name nothing definite are left out rather
// than handed on as empty or relative paths (resolved against the player's working folder).
TEST(DroppedPaths, ItemsThatNameNothingAreLeftOut) {
  // A local item needs an absolute path: "file:" alone, "file:name.mkv" and a bare relative name
  // are dropped, as are comment and blank lines. "%20" becomes a space in a local path. "%00"
  // rules a local item out, since a file name cannot hold a zero character, but stays encoded in
  // an http address.
  const struct {
    QByteArray uriList;
    QStringList paths;
  } cases[] = {
      {"file:///m/a%20b.mkv\r\n# a comment\r\nrtsp://h/x\r\n", {"/m/a b.mkv", "rtsp://h/x"}},
      {"file:\r\nfile:///m/c.mkv\r\n", {"/m/c.mkv"}},
      {"file:file:\r\nfile:name.mkv\r\n", {}},
      {"relative/name.mkv\r\n", {}},
      {"file:///m/a%00b.mkv\r\nhttp://h/%00\r\n", {"http://h/%00"}},
      {"\r\n\r\n", {}},
  };
  for (const auto &c : cases) {
    QMimeData data;
    // Sets the raw bytes as another program would offer them, so the splitting into lines and the
    // URL parsing are tested too.
    data.setData(QStringLiteral("text/uri-list"), c.uriList);
    EXPECT_EQ(DroppedPaths(&data), c.paths) << c.uriList.constData();
  }
}

TEST(DragToPLMenu, ItemsStorePlaceAndAskSwitch) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml")));
  QWidget parent;
  TDragToPLMenu menu(&parent, &prefs);
  QMenu *m = menu.Menu();
  EXPECT_EQ(m->objectName(), QStringLiteral("pmDragToPL"));
  // Looks an action up by object name and gives null if there is none. The assertion after it must
  // come first, as the later lines use the result unchecked.
  auto action = [m](const char *name) { return m->findChild<QAction *>(QLatin1String(name)); };
  ASSERT_TRUE(action("Addtocurrentpos1") && action("Addtoplend1") && action("Addtoplstart1") &&
              action("Donotaskanymore1"));
  EXPECT_TRUE(action("Addtoplend1")->text().contains(QStringLiteral("DragToPL.1")));  // no core: the key
  action("Addtoplstart1")->trigger();
  EXPECT_EQ(prefs.GetInteger(QStringLiteral("Playlist.DragToPL")), 2);
  prefs.SetInteger(QStringLiteral("Playlist.DragToPL"), 0);
  // Emitting the signal by hand makes the menu renew its check marks from the preferences without
  // being shown.
  Q_EMIT m->aboutToShow();
  EXPECT_TRUE(action("Addtocurrentpos1")->isChecked());
  EXPECT_FALSE(action("Addtoplstart1")->isChecked());
  // Place 3 belongs to none of the three items, so no mark may remain from the earlier 0.
  prefs.SetInteger(QStringLiteral("Playlist.DragToPL"), 3);
  Q_EMIT m->aboutToShow();
  EXPECT_FALSE(action("Addtocurrentpos1")->isChecked() || action("Addtoplend1")->isChecked() ||
               action("Addtoplstart1")->isChecked());
  action("Donotaskanymore1")->trigger();  // checks itself: asking goes off
  EXPECT_FALSE(prefs.GetBool(QStringLiteral("Playlist.AskOnDropFiles")));
  // One pass of the event loop has to run before the menu can be expected on screen again.
  QApplication::processEvents();          // the menu shows again at the same place
  EXPECT_TRUE(m->isVisible());
  // Closes the popup so that it does not stay open past the checks.
  m->hide();
}

}  // namespace
