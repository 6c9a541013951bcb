// The context menus as trees, built from a fake player: which items, enabled, checked, their
// captions with chords, and what a click does.
#include "RecordingPopupEnv.h"
#include "mainwindow/PopupMenuModel.h"

#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"

#include <gtest/gtest.h>

#include <map>

namespace S = qx::settings;

namespace {

// Stands in for the player while menus are built: the const overrides answer the builder from the
// plain fields below, and the action overrides carry nothing out but append a line of text to
// done. A test therefore sets fields, builds a tree, runs a node's action and compares done and
// log with exact strings. Fields are set before a build, because a finished tree keeps the
// captions and flags it was built with.
class FakeEnv : public RecordingPopupEnv {
 public:
  QString Translate(const QString &key) const override { return key; }
  // Only one command has a chord, so one build shows both caption forms: with the chord after the
  // tab, and with nothing after it.
  QString KeyOf(int command) const override { return command == Cmd::OpenFiles ? QStringLiteral("Ctrl+O") : QString(); }
  bool IsCommandChecked(int command) const override { return command == Cmd::StayOnTop; }
  CXMLPrefs *Prefs() const override { return prefs; }
  bool FileLoaded() const override { return !file.isEmpty(); }
  QString CurrentFileName() const override { return file; }
  bool HasVideo() const override { return video; }
  int PlayListCount() const override { return entries; }
  int PlayingIndex() const override { return playing; }
  QString PlayingPath() const override { return file; }
  int GridCursor() const override { return cursor; }
  bool PlayListPanelVisible() const override { return panel; }
  QString LoadedSkinName() const override { return loadedSkin; }
  QStringList SkinNames() const override { return skins; }
  QStringList MediaHistory() const override { return history; }
  // Decided by the path's text alone, without touching the disk: "/m/gone.mkv" counts as deleted
  // and "/m/a.mkv" as present.
  bool FileExists(const QString &path) const override { return !path.contains(QLatin1String("gone")); }
  int AudioStreamCount() const override { return int(audio.size()); }
  int AudioStreamIndex() const override { return audioIndex; }
  // QStringList::value gives an empty string for an index outside the list, so a wrong index shows
  // up as a nameless stream instead of a crash.
  QString AudioStreamName(int i) const override { return audio.value(i); }
  int SubsStreamCount() const override { return int(subs.size()); }
  int SubsStreamIndex() const override { return subsIndex; }
  QString SubsStreamName(int i) const override { return subs.value(i); }
  double Rate() const override { return rate; }
  int TitlesCount() const override { return titles; }
  // The condition groups as (title == 0 || titles > 0). Title 0 has chapters even when titles is
  // 0, as for a plain file; a higher title has them only once titles is set.
  int ChaptersCount(int title) const override { return title == 0 || titles > 0 ? chapters : 0; }
  // Kind 1 asks for the current chapter; any other kind gets 0.
  int CurrentPart(int kind) const override { return kind == 1 ? currentChapter : 0; }
  // The index counts from 0 and the caption from 1, so index 0 reads "Chapter 1".
  QString ChapterName(int c, int) const override { return QStringLiteral("Chapter %1").arg(c + 1); }
  // A type beyond the list gives an empty string. With the list left empty the builder has to fall
  // back on its own renderer names.
  QString RendererChoice(int type) const override { return renderers.value(type); }

  void PostCommand(int command) override { done << QStringLiteral("post %1").arg(command); }
  void ExecuteCommand(int command) override { done << QStringLiteral("run %1").arg(command); }
  void SetAudioStream(int i) override { done << QStringLiteral("audio %1").arg(i); }
  void SetSubsStream(int i) override { done << QStringLiteral("subs %1").arg(i); }
  void PlayAtSpeed(int tenths) override { done << QStringLiteral("speed %1").arg(tenths); }
  void GoToChapter(int c, int t) override { done << QStringLiteral("chapter %1 %2").arg(c).arg(t); }
  void LoadSkin(const QString &name) override { done << QStringLiteral("skin ") + name; }
  // The flag is written as a number: "reload 0" means keepPause was false, "reload 1" that it was
  // true.
  void ReloadMedia(bool keepPause) override { done << QStringLiteral("reload %1").arg(keepPause); }
  void ShowOSD(const QString &text) override { done << QStringLiteral("osd ") + text; }
  void SettingsChanged() override { done << QStringLiteral("settings"); }
  void HideAreaFrames() override { done << QStringLiteral("hide frames"); }
  // Log lines are kept apart from done, so a test can compare a click's effects exactly without
  // its log line among them.
  void Log(const QString &line) override { log << line; }

  // Not owned. It is null until the fixture's SetUp points it at the fixture's own preferences.
  CXMLPrefs *prefs = nullptr;
  QString file;
  bool video = false, panel = false;
  // -1 stands for no playing entry and no cursor row, which goes with the empty playlist of zero
  // entries.
  int entries = 0, playing = -1, cursor = -1;
  QStringList audio, subs, skins{QStringLiteral("<DX-47>")}, history;
  int audioIndex = -1, subsIndex = -1;
  double rate = 1.0;
  int titles = 0, chapters = 0, currentChapter = -1;
  QString loadedSkin = QStringLiteral("<DX-47>");
  QStringList renderers;
  QStringList done, log;
};

// Holds the preferences, the fake player and the builder for one test. GoogleTest makes a new
// fixture object for each test, so settings stored by a click and lines in done do not carry over
// to the next one.
class PopupMenuTest : public ::testing::Test {
 protected:
  // The shipped defaults are loaded first because several tests count on them, such as
  // "OnOpen.Center" being 1. A failed load is fatal here, so the test body does not run on empty
  // preferences.
  void SetUp() override {
    ASSERT_TRUE(prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml")));
    env.prefs = &prefs;
  }
  // A playing clip with two audio streams and one subtitle stream, in a playlist of three.
  void playClip() {
    // A non-empty name is also what makes FileLoaded() true; there is no separate flag to keep in
    // step.
    env.file = QStringLiteral("/media/clip.mkv");
    env.video = true;
    env.entries = 3;
    env.playing = 0;
    env.cursor = 0;
    env.audio = {QStringLiteral("English"), QStringLiteral("German")};
    env.audioIndex = 0;
    env.subs = {QStringLiteral("English subtitles")};
    env.subsIndex = 0;
  }
  // Finds a child by caption and returns a reference into root, so root must outlive the result. A
  // missing caption is recorded as a failure, and a shared empty node is returned so that the
  // caller can go on without a null pointer.
  static const TMenuNode &sub(const TMenuNode &root, const char *caption) {
    const TMenuNode *n = root.Child(QString::fromLatin1(caption));
    EXPECT_NE(n, nullptr) << caption;
    static const TMenuNode none;
    return n ? *n : none;
  }
  // The command items of a menu in order ("-" for a separator, "h" for a header).
  static QList<int> commands(const TMenuNode &m) {
    QList<int> out;
    // Puts three kinds of node into one list of numbers: 0 for a separator, -101 (the id headers
    // carry) for a header, otherwise the command. The order tests compare this list whole.
    for (const TMenuNode &c : m.children) out << (c.IsSeparator() ? 0 : c.id == -101 ? -101 : c.command);
    return out;
  }
  // Runs the node's action directly and does not look at enabled, so a disabled item would run
  // too. The assertion leaves only this helper: a node without an action fails the test, but the
  // lines after the call still run.
  static void click(const TMenuNode &n) {
    ASSERT_TRUE(n.action) << n.caption.toStdString();
    n.action();
  }

  CXMLPrefs prefs;
  FakeEnv env;
  // Declared after env because it is built from it. It reads env again at each build, so tests
  // change fields and build again with the same builder.
  TPopupMenuBuilder builder{env};
};

TEST_F(PopupMenuTest, FullMenuWithoutAFile) {
  const TMenuNode root = builder.BuildFull();
  // Three commands, ten submenus, the exit command.
  ASSERT_EQ(root.children.size(), 16u);
  // Translate returns the key itself, so captions are keys: the key, a tab, a space and the chord.
  // The next line shows that the tab and space stay when there is no chord.
  EXPECT_EQ(root.children[0].caption, QStringLiteral("Command.050\t Ctrl+O"));
  EXPECT_EQ(root.children[1].caption, QStringLiteral("Command.057\t "));
  EXPECT_EQ(root.children.back().command, Cmd::Exit);
  for (int i = 0; i < 10; ++i) {
    // The submenus are children 4 to 13 and carry the icons 0 to 9 in that order.
    EXPECT_TRUE(root.children[std::size_t(4 + i)].submenu);
    EXPECT_EQ(root.children[std::size_t(4 + i)].icon, i);
  }
  // Navigation stands ninth, before the last category, so from there on the icon and the category
  // number differ: "Command.Category.8" has icon 9.
  const char *names[] = {"Command.Category.0", "Command.Category.1", "Command.Category.2", "Command.Category.3",
                         "Command.Category.4", "Command.Category.5", "Command.Category.6", "Command.Category.7",
                         "Nav.Navigation",     "Command.Category.8"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(root.children[std::size_t(4 + i)].caption, QString::fromLatin1(names[i]));

  // What needs a file is disabled.
  for (int id : {350, 357, 100, 103, 352, 356, 404, 400})
    EXPECT_FALSE(root.FindCommand(id)->enabled) << id;
  for (const TMenuNode &c : sub(root, "Command.Category.2").children)
    if (!c.IsSeparator()) EXPECT_FALSE(c.enabled) << c.caption.toStdString();
  // Left out of the tree altogether, not merely disabled, so the search gives null.
  EXPECT_EQ(root.FindCommand(Cmd::NextAudioStream), nullptr);
  const TMenuNode &picture = sub(root, "Command.Category.5");
  EXPECT_EQ(picture.children[0].caption, QStringLiteral("Video.Filters"));
  // Without a file the filter entry is only a header. The test with a playing clip finds a submenu
  // in the same place.
  EXPECT_EQ(picture.children[0].id, -101);
  for (const TMenuNode &c : picture.children)
    if (!c.IsSeparator()) EXPECT_FALSE(c.enabled) << c.caption.toStdString();
  EXPECT_EQ(sub(root, "Command.Category.6").children[0].id, -101);
  EXPECT_EQ(sub(root, "Command.Category.7").children[0].id, -101);
  // Nothing plays: navigation says so and nothing else.
  const TMenuNode &nav = sub(root, "Nav.Navigation");
  ASSERT_EQ(nav.children.size(), 1u);
  EXPECT_EQ(nav.children[0].caption, QStringLiteral("Nav.LoadAny"));
  // Check marks come from the command's own state.
  EXPECT_TRUE(root.FindCommand(Cmd::StayOnTop)->checked);
  EXPECT_FALSE(root.FindCommand(Cmd::FullScreen)->checked);
  // With the playlist panel hidden and an empty playlist, 51 needs a file.
  EXPECT_FALSE(root.FindCommand(Cmd::FileInfo)->enabled);
}

TEST_F(PopupMenuTest, FullMenuWithAPlayingClip) {
  playClip();
  // Built after playClip, because the enabled flags are settled during the build.
  const TMenuNode root = builder.BuildFull();
  for (int id : {350, 357, 100, 103, 351, 355, 352, 404, 400, 405, 150, 159})
    EXPECT_TRUE(root.FindCommand(id)->enabled) << id;

  const TMenuNode &audio = sub(sub(root, "Command.Category.7"), "Audio.ChooiceStream");
  ASSERT_TRUE(audio.submenu);
  ASSERT_EQ(audio.children.size(), 2u);
  EXPECT_EQ(audio.children[0].caption, QStringLiteral("English"));
  EXPECT_TRUE(audio.children[0].checked);
  EXPECT_FALSE(audio.children[1].checked);
  click(audio.children[1]);
  // Comparing the whole list shows that the click did this one thing and nothing besides. Stream
  // indexes count from 0, so the second stream is 1.
  EXPECT_EQ(env.done, QStringList{QStringLiteral("audio 1")});
  EXPECT_EQ(env.log, QStringList{QStringLiteral("__Disable3")});

  const TMenuNode &subs = sub(sub(root, "Command.Category.6"), "Subs.ChooiceStream");
  ASSERT_EQ(subs.children.size(), 1u);
  EXPECT_TRUE(subs.children[0].checked);
  const TMenuNode &picture = sub(root, "Command.Category.5");
  EXPECT_TRUE(picture.children[0].submenu);  // the filter list
  EXPECT_EQ(picture.FindCommand(Cmd::SaveScreenshotPack)->caption, QStringLiteral("SaveScreenshots"));

  // "PlayList.External" disables 201 only.
  S::Playlist_External.set(&prefs, 1);
  // The setting is read during the build, so a second tree is needed; root still holds the flags
  // from before the change.
  const TMenuNode external = builder.BuildFull();
  EXPECT_FALSE(external.FindCommand(Cmd::PlayList)->enabled);
  EXPECT_TRUE(external.FindCommand(Cmd::MinimalMode)->enabled);
}

TEST_F(PopupMenuTest, PlaylistMenuEmptyAndFull) {
  // Zeros are separators. This order differs from the one for a filled playlist in three places:
  // 159 comes before 252, 259 before 258, and 269 is missing.
  const QList<int> emptyOrder = {159, 252, 0, 54, 0, 253, 254, 157, 255, 256, 0, 259, 258, 0, 261, 262, 0,
                                 260, 263, 268, 264, 266, 265, 0, 267};
  TMenuNode empty = builder.BuildPlaylist();
  EXPECT_EQ(commands(empty), emptyOrder);
  EXPECT_EQ(empty.FindCommand(Cmd::Randomize), nullptr);
  for (int id : {252, 54, 157, 255, 256, 259, 258, 261, 262, 266, 265, 267})
    EXPECT_FALSE(empty.FindCommand(id)->enabled) << id;
  for (int id : {159, 253, 254, 260, 263}) EXPECT_TRUE(empty.FindCommand(id)->enabled) << id;

  env.entries = 5;
  // Row 0 of 5 is the top edge, where only moving down is possible; row 4, set further on, is the
  // bottom edge, where only moving up is.
  env.cursor = 0;
  const QList<int> fullOrder = {252, 159, 0, 54, 0, 253, 254, 157, 255, 256, 0, 258, 259, 0, 261, 262, 0,
                                260, 269, 263, 268, 264, 266, 265, 0, 267};
  TMenuNode full = builder.BuildPlaylist();
  EXPECT_EQ(commands(full), fullOrder);
  // Moving up needs a cursor below the first row, moving down one above the last.
  EXPECT_FALSE(full.FindCommand(Cmd::MoveUp)->enabled);
  EXPECT_TRUE(full.FindCommand(Cmd::MoveDown)->enabled);
  env.cursor = 4;
  full = builder.BuildPlaylist();
  EXPECT_TRUE(full.FindCommand(Cmd::MoveUp)->enabled);
  EXPECT_FALSE(full.FindCommand(Cmd::MoveDown)->enabled);
}

// ChoosePopup is a plain function of the target, so this test needs neither the builder nor the
// fake player. Each row sets only the fields that describe one spot and leaves the others at their
// defaults.
TEST_F(PopupMenuTest, ChoiceByWhatIsUnderTheCursor) {
  struct Case {
    const char *name;
    TPopupTarget target;
    TPopupKind kind;
    int command;
  };
  // A skin button is described by its hint key and its command together, a built-in one by its
  // command alone.
  auto skin = [](const char *key, int command) {
    TPopupTarget t;
    t.skinHintKey = QString::fromLatin1(key);
    t.skinCommand = command;
    return t;
  };
  auto builtin = [](int command) {
    TPopupTarget t;
    t.builtinCommand = command;
    return t;
  };
  TPopupTarget plain;
  TPopupTarget hinted;
  hinted.hasHint = true;
  TPopupTarget seek;
  seek.seekBarRightButton = true;
  TPopupTarget slider;
  // All three flags are set on purpose: the row expects no menu for this combination.
  slider.sliderRightButton = slider.fullScreen = slider.myExpert = true;
  TPopupTarget bottom;
  bottom.playListBottom = true;
  TPopupTarget ext;
  ext.enableExt = ext.playListExtensionClick = true;
  // The last column is None unless the kind is RunCommand. In those rows the command to run is not
  // the button's own: the exit button gives MinimalMode and the info button OSDInfo.
  const Case cases[] = {
      {"plain panel", plain, TPopupKind::Full, Cmd::None},
      {"control with a hint", hinted, TPopupKind::None, Cmd::None},
      {"seek bar", seek, TPopupKind::Chapters, Cmd::None},
      {"slider in full screen, expert", slider, TPopupKind::None, Cmd::None},
      {"playlist bottom", bottom, TPopupKind::PlayList, Cmd::None},
      {"playlist extension", ext, TPopupKind::None, Cmd::None},
      {"exit button", builtin(Cmd::Exit), TPopupKind::RunCommand, Cmd::MinimalMode},
      {"maximise button", builtin(Cmd::Maximize), TPopupKind::RunCommand, Cmd::PlayList},
      {"info button", builtin(Cmd::FileInfo), TPopupKind::RunCommand, Cmd::OSDInfo},
      {"speed button", builtin(Cmd::SpeedPlay), TPopupKind::Speed, Cmd::None},
      {"audio button", builtin(Cmd::AudioSettings), TPopupKind::Audio, Cmd::None},
      {"unknown built-in button", builtin(Cmd::Mute), TPopupKind::None, Cmd::None},
      {"skin speed button", skin("Hint.Command.103", 103), TPopupKind::Speed, Cmd::None},
      {"skin subtitle button", skin("Hint.Command.352", 352), TPopupKind::Subtitles, Cmd::None},
      {"skin skin button", skin("Hint.Command.452", 452), TPopupKind::Skin, Cmd::None},
      {"skin screenshot button", skin("Command.301", 301), TPopupKind::Screenshot, Cmd::None},
      {"skin play button", skin("Command.101", 101), TPopupKind::MediaHistory, Cmd::None},
      {"skin exit button", skin("Command.453", 453), TPopupKind::RunCommand, Cmd::MinimalMode},
      {"skin button without a menu", skin("Command.202", 202), TPopupKind::None, Cmd::None},
  };
  for (const Case &c : cases) {
    const TPopupChoice got = ChoosePopup(c.target);
    // Cast to int so that a failure prints readable numbers.
    EXPECT_EQ(int(got.kind), int(c.kind)) << c.name;
    EXPECT_EQ(got.command, c.command) << c.name;
  }
}

TEST_F(PopupMenuTest, SpeedMenu) {
  TMenuNode m = builder.BuildSpeed();
  ASSERT_EQ(m.children.size(), 25u);  // the header and 24 rates
  EXPECT_EQ(m.children[0].caption, QStringLiteral("- Command.103 -"));
  // Starts at 1 to pass over the header. With no file loaded every rate is disabled.
  for (std::size_t i = 1; i < m.children.size(); ++i) EXPECT_FALSE(m.children[i].enabled);
  playClip();
  m = builder.BuildSpeed();
  const TMenuNode *one = m.Child(QStringLiteral("x1.0"));
  ASSERT_NE(one, nullptr);
  EXPECT_TRUE(one->checked);
  EXPECT_TRUE(one->enabled);
  EXPECT_NE(m.Child(QStringLiteral("x32.0")), nullptr);
  click(*m.Child(QStringLiteral("x2.0")));
  // The rate is passed in tenths, so "x2.0" arrives as 20.
  EXPECT_EQ(env.done, QStringList{QStringLiteral("speed 20")});
  EXPECT_EQ(env.log, QStringList{QStringLiteral("__Disable2")});

  // A rate that is not among the choices checks nothing; it is not rounded to a neighbour such as
  // x1.2 or x1.3.
  env.rate = 1.25;
  m = builder.BuildSpeed();
  for (const TMenuNode &c : m.children) EXPECT_FALSE(c.checked) << c.caption.toStdString();

  // The short list has 12 rates under the header, 13 children in all, and leaves out x0.5 and x1.8
  // among others.
  S::Zarar_SpeedPopMin.set(&prefs, true);
  m = builder.BuildSpeed();
  EXPECT_EQ(m.children.size(), 13u);
  EXPECT_EQ(m.Child(QStringLiteral("x0.5")), nullptr);
  EXPECT_EQ(m.Child(QStringLiteral("x1.8")), nullptr);
}

TEST_F(PopupMenuTest, AudioAndSubtitleMenus) {
  playClip();
  TMenuNode audio = builder.BuildAudio();
  const TMenuNode *processing = audio.Child(QStringLiteral("AudioProps.cbEnableAudioSwitcher"));
  ASSERT_NE(processing, nullptr);
  // Switching the processing off must disable the three normalisation choices, while the streams
  // stay listed.
  S::AudioSw_Enabled.set(&prefs, false);
  audio = builder.BuildAudio();
  for (const char *norm : {"AudioProps.cbNormalizeOff", "AudioProps.cbNormalize1", "AudioProps.cbNormalize2"})
    EXPECT_FALSE(audio.Child(QString::fromLatin1(norm))->enabled) << norm;
  EXPECT_TRUE(audio.Child(QStringLiteral("German")) != nullptr);

  // Both sections hidden: the streams and the external audio item only.
  S::Zarar_HideSoundSwitcher.set(&prefs, true);
  S::Zarar_HideSoundDevice.set(&prefs, true);
  audio = builder.BuildAudio();
  QStringList captions;
  for (const TMenuNode &c : audio.children) captions << c.caption;
  // The exact list also fixes the order and shows the caption forms: a header is wrapped in dashes
  // and a separator is a single dash.
  EXPECT_EQ(captions, (QStringList{QStringLiteral("- Popup.SoundStream -"), QStringLiteral("English"),
                                   QStringLiteral("German"), QStringLiteral("-"), QStringLiteral("Command.404")}));

  const TMenuNode subs = builder.BuildSubtitles();
  const TMenuNode *stream = subs.Child(QStringLiteral("English subtitles"));
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->checked);
  click(*stream);
  EXPECT_EQ(env.done.last(), QStringLiteral("subs 0"));
  EXPECT_TRUE(subs.Child(QStringLiteral("SubsProps.Load"))->enabled);
  EXPECT_EQ(subs.Child(QStringLiteral("NoSubsFound")), nullptr);

  // A stream without a name gives no item; none at all says so.
  env.subs = {QString()};
  // The tree is a temporary that lives until the end of this statement, so the pointer is only
  // compared with null and not kept.
  EXPECT_NE(builder.BuildSubtitles().Child(QStringLiteral("NoSubsFound")), nullptr);
}

TEST_F(PopupMenuTest, FiftyStreamsAreAllListed) {
  playClip();
  // The clip's own streams are removed first; otherwise the counts would be 302 and 301 instead of
  // 300.
  env.audio.clear();
  env.subs.clear();
  for (int i = 0; i < 300; ++i) {
    env.audio << QStringLiteral("Audio %1").arg(i);
    env.subs << QStringLiteral("Subs %1").arg(i);
  }
  // The last stream is the current one, so the check mark also shows that the end of a long list
  // is handled like its start.
  env.audioIndex = 299;
  const TMenuNode root = builder.BuildFull();
  const TMenuNode &audio = sub(sub(root, "Command.Category.7"), "Audio.ChooiceStream");
  const TMenuNode &subs = sub(sub(root, "Command.Category.6"), "Subs.ChooiceStream");
  EXPECT_EQ(audio.children.size(), 300u);
  EXPECT_EQ(subs.children.size(), 300u);
  EXPECT_TRUE(audio.children.back().checked);
}

TEST_F(PopupMenuTest, ChapterMenuOfTheSeekBar) {
  TMenuNode m = builder.BuildTimeline();
  ASSERT_EQ(m.children.size(), 1u);
  EXPECT_EQ(m.children[0].caption, QStringLiteral("Nav.NoChaptersFound"));
  EXPECT_FALSE(m.children[0].enabled);

  playClip();
  // titles stays 0, so the three chapters are reported through the title 0 case of ChaptersCount.
  env.chapters = 3;
  env.currentChapter = 1;
  m = builder.BuildTimeline();
  ASSERT_EQ(m.children.size(), 3u);
  EXPECT_TRUE(m.children[1].checked);
  click(m.children[2]);
  // The chapter comes first and the title second, both counted from 0: the third line jumps to
  // chapter 2 of title 0.
  EXPECT_EQ(env.done, QStringList{QStringLiteral("chapter 2 0")});

  // The navigation submenu lists the same chapters under "Jump to".
  const TMenuNode nav = sub(builder.BuildFull(), "Nav.Navigation");
  EXPECT_TRUE(nav.FindCommand(Cmd::NextChapter)->enabled);
  EXPECT_EQ(sub(nav, "Nav.JumpTo").children.size(), 3u);
}

TEST_F(PopupMenuTest, SkinMenuMatchesWholeNames) {
  // Two names share the beginning "Dark", so matching by prefix would check the wrong item or two
  // at once.
  env.skins = {QStringLiteral("<DX-47>"), QStringLiteral("Dark.qxs"), QStringLiteral("DarkBlue.qxs"),
               QStringLiteral("Packed.qxz")};
  struct Case {
    const char *configured;
    int checked;
  };
  // Besides whole names, the rows cover spaces around the name, which are ignored, a difference in
  // case, which is ignored too, and a skin that is not in the list, which falls back to item 0.
  for (const Case &c : {Case{"DarkBlue.qxs", 2}, Case{"Dark.qxs", 1}, Case{" <DX-47> ", 0}, Case{"packed.qxz", 3},
                        Case{"Missing.qxs", 0}}) {
    S::FrontEnd_Skin.set(&prefs, QString::fromLatin1(c.configured));
    const TMenuNode m = builder.BuildSkin();
    ASSERT_EQ(m.children.size(), 4u);
    // Looks at all four items, so exactly one check mark is allowed, not just the right one among
    // several.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.children[std::size_t(i)].checked, i == c.checked) << c.configured << " " << i;
  }
  click(builder.BuildSkin().children[2]);
  EXPECT_EQ(env.done, QStringList{QStringLiteral("skin DarkBlue.qxs")});
  // Six builds and one click leave a single line, so the click writes it and not the build.
  EXPECT_EQ(env.log, QStringList{QStringLiteral("__Disable14")});

  // The audio skin in use with the full-width audio list: no menu.
  S::Zarar_Skin_MinAudioList.set(&prefs, true);
  // The stored name and the loaded skin are set to the same file, which is how the test puts the
  // audio skin in use.
  S::Zarar_Skin_SkinA.set(&prefs, QStringLiteral("AudioAmp.qxs"));
  env.loadedSkin = QStringLiteral("AudioAmp.qxs");
  EXPECT_TRUE(builder.BuildSkin().children.empty());
}

TEST_F(PopupMenuTest, RepeatHistoryAndSmallOptionMenus) {
  TMenuNode repeat = builder.BuildRepeat();
  ASSERT_EQ(repeat.children.size(), 1u);
  EXPECT_FALSE(repeat.children[0].checked);
  // The click changes the preference itself; the check mark follows only in the next build.
  click(repeat.children[0]);
  EXPECT_TRUE(S::Playlist_RepeatOneFile.get(&prefs));
  EXPECT_TRUE(builder.BuildRepeat().children[0].checked);

  // The media history: off, empty (a missing file), and with a line of a deleted file.
  EXPECT_NE(builder.BuildMediaHistory().Child(QStringLiteral("Popup.MediaHistory.Disabled")), nullptr);
  S::MediaHistory_Enabled.set(&prefs, true);
  EXPECT_NE(builder.BuildMediaHistory().Child(QStringLiteral("Popup.MediaHistory.Empty")), nullptr);
  env.history = {QStringLiteral("/m/a.mkv"), QStringLiteral("/m/gone.mkv"), QStringLiteral("/m/c.mkv")};
  const TMenuNode history = builder.BuildMediaHistory();
  EXPECT_EQ(history.Child(QStringLiteral("/m/gone.mkv")), nullptr);
  // The id is the zero-based line in the whole history. This file is shown second, because the
  // deleted one is skipped, but its id is still 2, so the id must not be taken for a position in
  // the menu.
  EXPECT_EQ(history.Child(QStringLiteral("/m/c.mkv"))->id, 2);  // keeps its line number
  EXPECT_EQ(history.children.back().command, Cmd::ClearMediaHistory);

  // The frame menu exists only with advanced keys; a stored step outside the choices shows 7.
  EXPECT_TRUE(builder.BuildFrame().children.empty());
  S::Seek_AdvancedKey.set(&prefs, true);
  S::Seek_KeySeekItemIndex.set(&prefs, 9);
  EXPECT_TRUE(builder.BuildFrame().Child(QStringLiteral("PopupFrame.7"))->checked);

  // "Zarar.GlobalOpenWinNew" 3 checks the fourth add option.
  S::Zarar_GlobalOpenWinNew.set(&prefs, 3);
  EXPECT_TRUE(builder.BuildAdd().Child(QStringLiteral("PopupAdd.4"))->checked);

  // With the middle button not set to switch wheel modes, all wheel types are disabled.
  const TMenuNode wheel = builder.BuildMouseWheel();
  EXPECT_FALSE(wheel.Child(QStringLiteral("Config.Mouse.WheelType.4"))->enabled);
}

TEST_F(PopupMenuTest, SchedulerMenuSwitchesOnAndOff) {
  TMenuNode m = builder.BuildScheduler();
  ASSERT_EQ(m.children.size(), 2u);
  EXPECT_FALSE(m.children[0].checked);
  click(m.children[1]);
  EXPECT_TRUE(S::Scheduler_PowerOff_Enabled.get(&prefs));
  // The stored mode is not the item's index: the second item, index 1, stores mode 2.
  EXPECT_EQ(S::Scheduler_PowerOff_Mode.get(&prefs), 2);
  m = builder.BuildScheduler();
  EXPECT_TRUE(m.children[1].checked);
  // The same item is now checked, and clicking it again switches the timer off.
  click(m.children[1]);
  EXPECT_FALSE(S::Scheduler_PowerOff_Enabled.get(&prefs));
  // Switching off also resets the end-of-playlist action to -1, so two settings change with this
  // click.
  EXPECT_EQ(S::Playlist_OnPlayListEnd.get(&prefs), -1);
}

// The renderer choices of the picture menu: each type shown as the renderer library names it
// (its own name when the library does not say), the stored type checked; choosing another
// stores it and reopens the file, choosing the stored one changes nothing.
TEST_F(PopupMenuTest, RendererChoicesAreTheLibrarysAndStoreTheType) {
  playClip();
  // Collects one section of a flat menu: a header with the renderer key starts it, any other
  // header ends it, and the items between are taken with " *" added when checked. The star is the
  // helper's own mark and is not part of the node's caption.
  auto renderers = [](const TMenuNode &video) {
    QStringList out;
    bool in = false;
    for (const TMenuNode &c : video.children) {
      if (c.id == -101) {
        in = c.caption.contains(QLatin1String("Config.Video.RendType"));
        continue;
      }
      if (in) out << c.caption + (c.checked ? QStringLiteral(" *") : QString());
    }
    return out;
  };
  // With this setting off there are seven types, with it on eight. The fake library names nothing
  // yet, so the built-in names appear.
  S::Zarar_MadVr.set(&prefs, false);
  EXPECT_EQ(renderers(builder.BuildVideo(false)),
            QStringList({"VMR-7 WL *", "VMR-7 RL", "VMR-9 WL", "VMR-9 RL", "EVR", "EVR CA", "EVR Sync"}));

  for (int t = 0; t < 8; ++t) env.renderers << QStringLiteral("libmpv: hwdec=mode%1").arg(t);
  S::Zarar_MadVr.set(&prefs, true);
  // The stored type is also the position in the list, so 2 must mark the third name.
  S::Video_Renderer_Type.set(&prefs, 2);
  // Kept in a variable because the nodes clicked below are pointers into it.
  const TMenuNode video = builder.BuildVideo(true);
  const QStringList shown = renderers(video);
  ASSERT_EQ(shown.size(), 8);
  EXPECT_EQ(shown[0], QStringLiteral("libmpv: hwdec=mode0"));
  EXPECT_EQ(shown[2], QStringLiteral("libmpv: hwdec=mode2 *"));
  EXPECT_EQ(shown[7], QStringLiteral("libmpv: hwdec=mode7"));

  // The full menu's picture submenu holds the same list.
  const TMenuNode full = builder.BuildFull();
  const TMenuNode &filters = sub(sub(full, "Command.Category.5"), "Video.Filters");
  EXPECT_EQ(renderers(filters), shown);

  const TMenuNode *same = video.Child(QStringLiteral("libmpv: hwdec=mode2"));
  const TMenuNode *other = video.Child(QStringLiteral("libmpv: hwdec=mode1"));
  ASSERT_TRUE(same && other);
  click(*same);
  // A click on the stored type still writes its log line, but it neither reloads nor does anything
  // else to the player.
  EXPECT_TRUE(env.done.isEmpty());
  EXPECT_EQ(env.log, QStringList{QStringLiteral("__Disable6")});
  click(*other);
  EXPECT_EQ(S::Video_Renderer_Type.get(&prefs), 1);
  EXPECT_EQ(env.done, QStringList{QStringLiteral("reload 0")});

  // Without a file the choice is only stored.
  env.done.clear();
  // Clearing the name makes FileLoaded() false, so there is nothing to reopen.
  env.file.clear();
  click(*builder.BuildVideo(false).Child(QStringLiteral("libmpv: hwdec=mode5")));
  EXPECT_EQ(S::Video_Renderer_Type.get(&prefs), 5);
  EXPECT_TRUE(env.done.isEmpty());
}

// The window, numeric-key, load-options and delete menus: what each shows checked and enabled,
// and what a click stores or runs.
TEST_F(PopupMenuTest, WindowNumericKeyLoadAndDeleteMenus) {
  // Window: the five switches, a header, the six positions; option 2 is indented.
  TMenuNode window = builder.BuildWindow();
  ASSERT_EQ(window.children.size(), 12u);
  EXPECT_EQ(window.children[2].caption, QStringLiteral("     Config.Window.AspectRatioVF_PList"));
  EXPECT_EQ(window.children[5].id, -101);
  EXPECT_TRUE(window.Child(QStringLiteral("Config.OnLoad.MoveWindow.1"))->checked);  // "OnOpen.Center" 1
  click(*window.Child(QStringLiteral("Config.Mouse.MouseVideoFrame")));
  EXPECT_TRUE(S::Mouse_Area_Global.get(&prefs));
  // The order counts: the frames are hidden before the settings change is announced.
  EXPECT_EQ(env.done, QStringList({QStringLiteral("hide frames"), QStringLiteral("settings")}));
  click(*builder.BuildWindow().Child(QStringLiteral("Config.OnLoad.MoveWindow.4")));
  EXPECT_EQ(S::OnOpen_Center.get(&prefs), 4);
  EXPECT_EQ(env.log, QStringList({QStringLiteral("__Disable18"), QStringLiteral("__Disable18")}));

  // Numeric keys: nothing without expert keys; else the ten slots, the tenth written with 0.
  env.log.clear();
  env.done.clear();
  EXPECT_TRUE(builder.BuildNumKey().children.empty());
  // Nothing has been clicked here, so this menu writes its log line while it is being built, even
  // when it comes out empty.
  EXPECT_EQ(env.log, QStringList{QStringLiteral("__Disable20")});
  S::ExtHotKey_ExpertHotKey.set(&prefs, true);
  const TMenuNode numKey = builder.BuildNumKey();
  ASSERT_EQ(numKey.children.size(), 10u);
  EXPECT_EQ(numKey.children[0].caption, QStringLiteral("1.ExtHotKey.1"));
  EXPECT_TRUE(numKey.children[0].checked);  // "ExtHotKey.RejimNumKey" 1
  // Only the caption shows the digit 0. The slot number stays 10, and that is what the click
  // stores and what the on-screen text begins with.
  EXPECT_EQ(numKey.children[9].caption, QStringLiteral("0.ExtHotKey.10"));
  click(numKey.children[9]);
  EXPECT_EQ(S::ExtHotKey_RejimNumKey.get(&prefs), 10);
  // Looks for one line among others, so this test does not fix what else the click does.
  EXPECT_TRUE(env.done.contains(QStringLiteral("osd 10.ExtHotKey.10")));

  // Load options: with both searches off the kinds are disabled and "open the file alone" is
  // checked; choosing "similar files" enables them.
  S::OnOpen_SearchForNewFiles.set(&prefs, false);
  S::OnOpen_SearchForSimilarFiles.set(&prefs, 0);
  TMenuNode load = builder.BuildLoadOptions();
  EXPECT_TRUE(load.Child(QStringLiteral("Config.OnLoad.OpenMethod.0"))->checked);
  for (const char *kind : {"Config.OnLoad.TypSearch.0", "Config.OnLoad.TypSearch.1", "Config.OnLoad.TypSearch.2"})
    EXPECT_FALSE(load.Child(QString::fromLatin1(kind))->enabled) << kind;
  click(*load.Child(QStringLiteral("Config.OnLoad.OpenMethod.1")));
  EXPECT_EQ(S::OnOpen_SearchForSimilarFiles.get(&prefs), 1);
  // Built again because the kinds in the first tree were disabled when it was made and stay so.
  load = builder.BuildLoadOptions();
  EXPECT_TRUE(load.Child(QStringLiteral("Config.OnLoad.TypSearch.1"))->enabled);

  // Delete: the file to the trash, or the whole list.
  env.done.clear();
  const TMenuNode del = builder.BuildDelete();
  click(del.children[0]);
  click(del.children[1]);
  // "run" and not "post": both items call ExecuteCommand directly. No file is loaded at this
  // point, so only the actions are tested, not whether the items are enabled.
  EXPECT_EQ(env.done, QStringList({QStringLiteral("run 267"), QStringLiteral("run 256")}));
}

}  // namespace
