/*
 * Builds the popup menus as trees of TMenuNode, without showing them. ChoosePopup turns what was
 * clicked into a menu kind or a command, and Build passes the kind to the function that fills the
 * tree. Captions, checks and enabled states are read from env_ while building, so a tree is a
 * snapshot of that moment. Its actions keep a pointer to env_ and mostly read the settings again
 * when run, so the environment must outlive the tree. Some builders return an empty tree when
 * their menu does not apply.
 */
#include "mainwindow/PopupMenuModel.h"

#include "core/ModelNames.h"
#include "core/SettingsSchema.h"
#include "platform/UserFiles.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <array>

namespace S = qx::settings;

// ---------------------------------------------------------------------------------------------
// Tree and environment defaults

const TMenuNode *TMenuNode::Child(const QString &text) const {
  // Looks at direct children only and returns the first match. The pointer is good until the
  // children list changes.
  for (const TMenuNode &c : children)
    if (c.Text() == text) return &c;
  return nullptr;
}

// Depth first, each node before its own children, so the earliest match in menu order is returned.
// Asking for Cmd::None finds nothing, which keeps nodes without a command from matching.
const TMenuNode *TMenuNode::FindCommand(int cmd) const {
  for (const TMenuNode &c : children) {
    if (c.command == cmd && cmd != Cmd::None) return &c;
    if (const TMenuNode *found = c.FindCommand(cmd)) return found;
  }
  return nullptr;
}

// A file that does not answer within the bounded look counts as not there.
bool TPopupEnv::FileExists(const QString &path) const { return qx::platform::UserFileExists(path).value_or(false); }

// The default answer is "no entry": an empty name and group -1, both of which the menu builders
// skip. Either pointer may be null.
QString TPopupEnv::MultiPropsName(int, int, int *group, int *state) const {
  if (group) *group = -1;
  if (state) *state = -1;
  return QString();
}

// ---------------------------------------------------------------------------------------------
// Which menu

namespace {

// Which of the command's language keys a skin button's hint names.
enum THintOf : bool { kNameKey = false, kHintKey = true };

// One row links a button to its menu. A built-in button is found by command alone, a skin button
// by the language key that hintOf selects.
struct ButtonRow {
  int command;
  THintOf hintOf;  // the key compared with a skin button's hint key: "Hint.Command.N" or "Command.N"
  TPopupKind kind;
  int runs;        // the command run at once for RunCommand
};

// In the order the hints are compared.
const ButtonRow kButtons[] = {
    {Cmd::FileInfo, kHintKey, TPopupKind::RunCommand, Cmd::OSDInfo},
    {Cmd::Exit, kNameKey, TPopupKind::RunCommand, Cmd::MinimalMode},
    {Cmd::RepeatList, kHintKey, TPopupKind::Repeat, 0},
    {Cmd::Maximize, kNameKey, TPopupKind::RunCommand, Cmd::PlayList},
    {Cmd::Minimize, kNameKey, TPopupKind::NumKey, 0},
    {Cmd::SubtitleSettings, kHintKey, TPopupKind::Subtitles, 0},
    {Cmd::AudioSettings, kHintKey, TPopupKind::Audio, 0},
    {Cmd::ScreenShot, kHintKey, TPopupKind::Screenshot, 0},
    {Cmd::PictureSettings, kHintKey, TPopupKind::VideoWithDXVA, 0},
    {Cmd::FilterGraph, kHintKey, TPopupKind::Streams, 0},
    {Cmd::PlayPause, kHintKey, TPopupKind::MediaHistory, 0},
    {Cmd::Play, kNameKey, TPopupKind::MediaHistory, 0},
    {Cmd::ScreenShot, kNameKey, TPopupKind::Screenshot, 0},
    {Cmd::PlayList, kHintKey, TPopupKind::LoadOptions, 0},
    {Cmd::NextFile, kHintKey, TPopupKind::BDPlaylists, 0},
    {Cmd::FrameForward, kHintKey, TPopupKind::Frame, 0},
    {Cmd::About, kHintKey, TPopupKind::Skin, 0},
    {Cmd::Preferences, kHintKey, TPopupKind::MouseWheel, 0},
    {Cmd::AddFiles, kHintKey, TPopupKind::Add, 0},
    {Cmd::DeleteSelected, kHintKey, TPopupKind::Delete, 0},
    {Cmd::NativeSize, kHintKey, TPopupKind::Window, 0},
    {Cmd::Scheduler, kNameKey, TPopupKind::Scheduler, 0},
    {Cmd::Scheduler, kHintKey, TPopupKind::Scheduler, 0},
    {Cmd::PlayCursor, kHintKey, TPopupKind::PlayList, 0},
    {Cmd::SpeedPlay, kHintKey, TPopupKind::Speed, 0},
};

// The runs field counts only for RunCommand rows. The Exit row gives RunCommand with
// Cmd::MinimalMode, while the RepeatList row gives its menu kind with Cmd::None.
TPopupChoice choiceOf(const ButtonRow &r) { return {r.kind, r.kind == TPopupKind::RunCommand ? r.runs : Cmd::None}; }

}  // namespace

// The order of the tests is their priority: seek bar, slider, playlist bottom, built-in button,
// skin button, any other hinted control, and last the full menu. With noControl set, the tests for
// controls are skipped.
TPopupChoice ChoosePopup(const TPopupTarget &t) {
  if (t.seekBarRightButton) return {TPopupKind::Chapters};
  if (t.sliderRightButton && t.fullScreen && t.myExpert) return {TPopupKind::None};
  if (!t.noControl) {
    if (t.playListBottom) return {TPopupKind::PlayList};
    if (t.builtinCommand > 0) {
      // The first row with the command wins and hintOf plays no part. ScreenShot and Scheduler
      // have two rows each, but both rows lead to the same menu.
      for (const ButtonRow &r : kButtons)
        if (r.command == t.builtinCommand) return choiceOf(r);
      return {TPopupKind::None};
    }
    // A skin button may come with a command, a hint key or both. The key must equal the row's key,
    // ignoring letter case; a command above 0 must agree as well, and one of 0 or less is not
    // compared.
    if (t.skinCommand > 0 || !t.skinHintKey.isEmpty()) {
      // The skin button's hint key names its command; both must match the row.
      for (const ButtonRow &r : kButtons)
        if (t.skinHintKey.compare(r.hintOf == kHintKey ? CommandHintKey(r.command) : CommandLangKey(r.command),
                                  Qt::CaseInsensitive) == 0 &&
            (t.skinCommand <= 0 || t.skinCommand == r.command))
          return choiceOf(r);
      // A known button without a row gets no menu, rather than falling through to the full one.
      return {TPopupKind::None};
    }
    if (t.hasHint) return {TPopupKind::None};
  }
  if (t.enableExt && t.playListExtensionClick) return {TPopupKind::None};
  return {TPopupKind::Full};
}

// ---------------------------------------------------------------------------------------------
// Item factory

TMenuNode &TPopupMenuBuilder::AddCommand(TMenuNode &parent, int command, bool enabled, bool checked,
                                         const QString &caption) {
  // The returned reference points into the parent's list. Adding another child to the same parent
  // may move the nodes, so finish with the reference first.
  TMenuNode n;
  if (!caption.isEmpty()) {
    n.caption = caption;
  } else {
    // The tab separates the command's name from its key text. A caption passed by the caller
    // replaces both.
    n.caption = env_.Translate(CommandLangKey(command)) + QLatin1Char('\t') + QLatin1Char(' ') + env_.KeyOf(command);
  }
  n.id = command;
  n.command = Cmd::Id(command);
  n.enabled = enabled;
  // The caller can force the check mark on but not off, because the environment's answer is added
  // to it.
  n.checked = checked || env_.IsCommandChecked(command);
  parent.children.push_back(std::move(n));
  return parent.children.back();
}

TMenuNode &TPopupMenuBuilder::AddHeader(TMenuNode &parent, const QString &caption) {
  TMenuNode n;
  n.caption = caption;
  // All headers share this id and are disabled, so the id does not tell one header from another.
  n.id = -101;
  n.enabled = false;
  parent.children.push_back(std::move(n));
  return parent.children.back();
}

TMenuNode &TPopupMenuBuilder::AddSeparator(TMenuNode &parent) {
  TMenuNode n;
  // A node whose caption is "-" stands for a separator line.
  n.caption = QStringLiteral("-");
  parent.children.push_back(std::move(n));
  return parent.children.back();
}

TMenuNode &TPopupMenuBuilder::AddSubmenu(TMenuNode &parent, const QString &caption) {
  TMenuNode n;
  n.caption = caption;
  // Marks the node as a submenu even while it has no children; the caller fills it through the
  // returned reference.
  n.submenu = true;
  parent.children.push_back(std::move(n));
  return parent.children.back();
}

TMenuNode &TPopupMenuBuilder::AddAction(TMenuNode &parent, const QString &caption, int id, bool enabled,
                                        bool checked, std::function<void()> action) {
  TMenuNode n;
  n.caption = caption;
  n.id = id;
  n.enabled = enabled;
  n.checked = checked;
  n.action = std::move(action);
  parent.children.push_back(std::move(n));
  return parent.children.back();
}

std::function<void()> TPopupMenuBuilder::logged(std::function<void()> action, const QString &line) {
  // The lambda stores the environment's address, not the builder's, so it can run after the
  // builder is gone.
  TPopupEnv *env = &env_;
  return [env, action = std::move(action), line] {
    // The log line is written also when the action fails.
    struct Finally {
      TPopupEnv *env;
      const QString &line;
      // The destructor runs on a normal return and while an exception unwinds. The exception
      // itself still reaches the caller.
      ~Finally() { env->Log(line); }
    } finally{env, line};
    action();
  };
}

// ---------------------------------------------------------------------------------------------
// Full menu and playlist menu

TMenuNode TPopupMenuBuilder::Build(TPopupKind kind) {
  // There is no default branch, so a compiler can warn when a new kind lacks a case. None and
  // RunCommand have no menu and leave with an empty tree.
  switch (kind) {
    case TPopupKind::Full: return BuildFull();
    case TPopupKind::PlayList: return BuildPlaylist();
    case TPopupKind::Chapters: return BuildTimeline();
    case TPopupKind::Repeat: return BuildRepeat();
    case TPopupKind::NumKey: return BuildNumKey();
    case TPopupKind::Subtitles: return BuildSubtitles();
    case TPopupKind::Audio: return BuildAudio();
    case TPopupKind::Screenshot: return BuildScreenshot();
    case TPopupKind::VideoWithDXVA: return BuildVideo(true);
    case TPopupKind::Streams: return BuildStreams();
    case TPopupKind::MediaHistory: return BuildMediaHistory();
    case TPopupKind::LoadOptions: return BuildLoadOptions();
    case TPopupKind::BDPlaylists: return BuildBDPlaylists();
    case TPopupKind::Frame: return BuildFrame();
    case TPopupKind::Skin: return BuildSkin();
    case TPopupKind::MouseWheel: return BuildMouseWheel();
    case TPopupKind::Add: return BuildAdd();
    case TPopupKind::Delete: return BuildDelete();
    case TPopupKind::Window: return BuildWindow();
    case TPopupKind::Scheduler: return BuildScheduler();
    case TPopupKind::Speed: return BuildSpeed();
    case TPopupKind::None:
    case TPopupKind::RunCommand: break;
  }
  return TMenuNode();
}

TMenuNode TPopupMenuBuilder::BuildFull() {
  TMenuNode root;
  CXMLPrefs *p = env_.Prefs();
  const bool file = env_.FileLoaded();
  // Implies that a file is loaded, so the picture items need to test this flag only.
  const bool video = file && env_.HasVideo();
  const int subsCount = env_.SubsStreamCount();
  const bool subs = subsCount >= 1;
  const bool audio = env_.AudioStreamCount() >= 1;
  const bool playlist = env_.PlayListCount() > 0;

  AddCommand(root, Cmd::OpenFiles);
  AddCommand(root, Cmd::OpenDiscFolder);
  AddCommand(root, Cmd::OpenChooser);
  AddSeparator(root);

  QList<TMenuNode *> subs10;
  const char *categories[] = {"Command.Category.0", "Command.Category.1", "Command.Category.2",
                              "Command.Category.3", "Command.Category.4", "Command.Category.5",
                              "Command.Category.6", "Command.Category.7", "Nav.Navigation",
                              "Command.Category.8"};
  // Makes room for the ten submenus, the separator and the exit command, so the nodes already in
  // root stay where they are while these are appended.
  root.children.reserve(root.children.size() + 13);
  for (int i = 0; i < 10; ++i) {
    TMenuNode &m = AddSubmenu(root, tr(categories[i]));
    m.icon = i;
  }
  // Four nodes come first in root: three commands and a separator. So sub(0) is children[4] and
  // sub(9) is children[13]. Adding or removing a root item above the submenus means changing this
  // offset.
  auto sub = [&](int i) -> TMenuNode & { return root.children[std::size_t(4 + i)]; };

  {  // files
    TMenuNode &m = sub(0);
    AddCommand(m, Cmd::OpenFiles);
    AddCommand(m, Cmd::AddFolder);
    AddCommand(m, Cmd::OpenChooser);
    AddSeparator(m);
    AddCommand(m, Cmd::OpenDiscFolder);
    AddCommand(m, Cmd::PlayDisc);
    AddSeparator(m);
    AddCommand(m, Cmd::OpenSubtitles, file);
    AddCommand(m, Cmd::ChooseSubtitles, file);
    AddSeparator(m);
    // While the playlist panel is visible the command needs a playlist entry; while it is hidden a
    // loaded file is enough.
    AddCommand(m, Cmd::FileInfo, env_.PlayListPanelVisible() ? playlist : (playlist || file));
  }
  {  // playback
    TMenuNode &m = sub(1);
    AddCommand(m, Cmd::Stop, file);
    AddCommand(m, Cmd::PlayPause);
    AddCommand(m, Cmd::SpeedPlay, file);
  }
  {  // seeking
    TMenuNode &m = sub(2);
    for (int id : {Cmd::FrameForward, Cmd::FrameBackward, Cmd::SeekForward, Cmd::SeekBackward, Cmd::SeekForwardLarge,
                   Cmd::SeekBackwardLarge})
      AddCommand(m, id, file);
    AddSeparator(m);
    for (int id : {Cmd::Rewind, Cmd::Resume, Cmd::AddBookmark}) AddCommand(m, id, file);
  }
  {  // window
    TMenuNode &m = sub(3);
    AddCommand(m, Cmd::MinimalMode);
    // The internal playlist cannot be switched while the external one is set.
    AddCommand(m, Cmd::PlayList, S::Playlist_External.get(p) == 0);
    AddCommand(m, Cmd::AdvancedPlayList);
    AddSeparator(m);
    AddCommand(m, Cmd::FullScreen);
    AddCommand(m, Cmd::NativeSize);
    AddSeparator(m);
    AddCommand(m, Cmd::StayOnTop);
    AddCommand(m, Cmd::Minimize);
    AddCommand(m, Cmd::Maximize);
  }
  AddPlaylistItems(sub(4));
  {  // picture
    TMenuNode &m = sub(5);
    if (video) {
      TMenuNode &filters = AddSubmenu(m, tr("Video.Filters"));
      TMenuNode list = BuildVideo(false);
      // BuildVideo makes a complete root of its own; its children are moved under the submenu and
      // the root is dropped.
      filters.children = std::move(list.children);
    } else {
      AddHeader(m, tr("Video.Filters"));
    }
    auto add = [&](int id) { AddCommand(m, id, video); };
    for (int id : {Cmd::Window50, Cmd::Window100, Cmd::Window200, Cmd::RestoreWindow}) add(id);
    AddSeparator(m);
    // Relies on the command numbers from AspectOriginal to FreeStretch following one another. A
    // command numbered in between would appear here too. The loop from BrightnessUp to
    // SaturationDown works the same way.
    for (int id = Cmd::AspectOriginal; id <= Cmd::FreeStretch; ++id) add(id);
    AddSeparator(m);
    for (int id = Cmd::BrightnessUp; id <= Cmd::SaturationDown; ++id) add(id);
    AddSeparator(m);
    add(Cmd::DebugInfo);
    add(Cmd::PictureSettings);
    AddSeparator(m);
    for (int id : {Cmd::ScreenShot, Cmd::ScreenShotToClipboard, Cmd::SaveThumbnails}) add(id);
    AddCommand(m, Cmd::SaveScreenshotPack, video, false, tr("SaveScreenshots"));
  }
  {  // subtitles
    TMenuNode &m = sub(6);
    if (file && subs) {
      TMenuNode &streams = AddSubmenu(m, tr("Subs.ChooiceStream"));
      addSubsStreams(streams);
    } else {
      // Without streams the submenu is replaced by a disabled line with the same text, so the menu
      // keeps its layout.
      AddHeader(m, tr("Subs.ChooiceStream"));
    }
    AddSeparator(m);
    AddCommand(m, Cmd::ShowSubtitles, file && subs);
    AddCommand(m, Cmd::NextSubsStream, file && subs);
    AddSeparator(m);
    AddCommand(m, Cmd::SubtitleSettings, file);
    const int renderer = S::Video_Renderer_Type.get(p);
    // Allowed for the renderer types that addRenderers lists as "VMR-7 WL", "VMR-9 WL" and "VMR-9
    // RL".
    AddCommand(m, Cmd::SubsDebug, file && subs && (renderer == 0 || renderer == 2 || renderer == 3));
    AddCommand(m, Cmd::SubtitleNavigator);
  }
  {  // audio
    TMenuNode &m = sub(7);
    if (file) {
      TMenuNode &streams = AddSubmenu(m, tr("Audio.ChooiceStream"));
      // Passing false means a file without audio streams gives an empty submenu, not a "no audio"
      // line.
      addAudioStreams(streams, false);
    } else {
      AddHeader(m, tr("Audio.ChooiceStream"));
    }
    AddCommand(m, Cmd::ExternalAudio, file);
    AddSeparator(m);
    for (int id : {Cmd::VolumeUp, Cmd::VolumeDown, Cmd::Mute}) AddCommand(m, id);
    // Left out completely without a file, unlike its neighbours, which are shown disabled.
    if (file) AddCommand(m, Cmd::NextAudioStream, audio);
    AddSeparator(m);
    AddCommand(m, Cmd::AudioSettings, file);
  }
  AddNavigation(sub(8));
  {  // application
    TMenuNode &m = sub(9);
    for (int id : {Cmd::Preferences, Cmd::Help, Cmd::About}) AddCommand(m, id);
    AddSeparator(m);
    AddCommand(m, Cmd::ForgetMediaSettings);
    AddSeparator(m);
    AddCommand(m, Cmd::Scheduler);
    AddSeparator(m);
  }
  AddSeparator(root);
  AddCommand(root, Cmd::Exit);
  return root;
}

TMenuNode TPopupMenuBuilder::BuildPlaylist() {
  TMenuNode root;
  AddPlaylistItems(root);
  return root;
}

// Shared by the playlist popup and the playlist submenu of the full menu, so a change here shows
// in both.
void TPopupMenuBuilder::AddPlaylistItems(TMenuNode &m) {
  const int count = env_.PlayListCount();
  if (count > 0) {
    const int cursor = env_.GridCursor();
    AddCommand(m, Cmd::PlayCursor);
    AddCommand(m, Cmd::Resume);
    AddSeparator(m);
    AddCommand(m, Cmd::EntryInfo);
    AddSeparator(m);
    for (int id : {Cmd::AddFiles, Cmd::AddFolder, Cmd::AddBookmark, Cmd::DeleteSelected, Cmd::ClearPlayList})
      AddCommand(m, id);
    AddSeparator(m);
    // With three entries, a cursor at 0 can only move down and a cursor at 2 only up.
    AddCommand(m, Cmd::MoveUp, cursor > 0);
    AddCommand(m, Cmd::MoveDown, cursor < count - 1);
    AddSeparator(m);
    AddCommand(m, Cmd::SortByPath);
    AddCommand(m, Cmd::PlayListReport);
    AddSeparator(m);
    for (int id : {Cmd::Shuffle, Cmd::Randomize, Cmd::RepeatList, Cmd::RepeatOneFile, Cmd::ShowBookmarks,
                   Cmd::ShowInFileManager, Cmd::JumpToFile})
      AddCommand(m, id);
    AddSeparator(m);
    AddCommand(m, Cmd::MoveToTrash);
  } else {
    // With an empty list, the commands that need an entry are disabled. Resume, the two add
    // commands and the four mode switches stay usable.
    AddCommand(m, Cmd::Resume);
    AddCommand(m, Cmd::PlayCursor, false);
    AddSeparator(m);
    AddCommand(m, Cmd::EntryInfo, false);
    AddSeparator(m);
    AddCommand(m, Cmd::AddFiles);
    AddCommand(m, Cmd::AddFolder);
    for (int id : {Cmd::AddBookmark, Cmd::DeleteSelected, Cmd::ClearPlayList}) AddCommand(m, id, false);
    AddSeparator(m);
    AddCommand(m, Cmd::MoveDown, false);
    AddCommand(m, Cmd::MoveUp, false);
    AddSeparator(m);
    AddCommand(m, Cmd::SortByPath, false);
    AddCommand(m, Cmd::PlayListReport, false);
    AddSeparator(m);
    for (int id : {Cmd::Shuffle, Cmd::RepeatList, Cmd::RepeatOneFile, Cmd::ShowBookmarks}) AddCommand(m, id);
    AddCommand(m, Cmd::ShowInFileManager, false);
    AddCommand(m, Cmd::JumpToFile, false);
    AddSeparator(m);
    AddCommand(m, Cmd::MoveToTrash, false);
  }
}

// ---------------------------------------------------------------------------------------------
// Streams, audio and subtitles

void TPopupMenuBuilder::addAudioStreams(TMenuNode &parent, bool headerWhenNone) {
  // Every stream is listed, however many there are.
  const int count = env_.AudioStreamCount();
  const int current = env_.AudioStreamIndex();
  TPopupEnv *env = &env_;
  for (int i = 0; i < count; ++i) {
    // The stream index is both the item's id and what the action selects, so the order must match
    // the environment's.
    AddAction(parent, env_.AudioStreamName(i), i, true, i == current,
              logged([env, i] { env->SetAudioStream(i); }, QStringLiteral("__Disable3")));
  }
  if (count == 0 && headerWhenNone) AddHeader(parent, tr("NoAudioFound"));
}

int TPopupMenuBuilder::addSubsStreams(TMenuNode &parent) {
  const int count = env_.SubsStreamCount();
  const int current = env_.SubsStreamIndex();
  TPopupEnv *env = &env_;
  int listed = 0;
  for (int i = 0; i < count; ++i) {
    const QString name = env_.SubsStreamName(i);
    // An unnamed stream is skipped, but the others keep their real index, so the action still
    // selects the right one. The count returned is of listed streams, which can be 0 although
    // streams exist.
    if (name.isEmpty()) continue;
    AddAction(parent, name, i, true, i == current,
              logged([env, i] { env->SetSubsStream(i); }, QStringLiteral("__Disable1")));
    ++listed;
  }
  return listed;
}

QString TPopupMenuBuilder::ShortStreamName(const QString &name) {
  // Cuts a short prefix: "A: English" has ": " at index 1 and becomes "English", while "Audio:
  // English" has it at 5 and stays whole.
  const int at = name.indexOf(QStringLiteral(": "));
  // ": " beginning at character 1 to 3 (1-based).
  if (at >= 0 && at <= 2) return name.mid(at + 2);
  return name;
}

TMenuNode TPopupMenuBuilder::BuildAudio() {
  TMenuNode root;
  CXMLPrefs *p = env_.Prefs();
  TPopupEnv *env = &env_;
  const QString line = QStringLiteral("__Disable A");
  if (!S::Zarar_HideSoundSwitcher.get(p)) {
    const bool on = S::AudioSw_Enabled.get(p);
    const int norm = S::AudioSw_Norm.get(p);
    AddAction(root, tr("AudioProps.cbEnableAudioSwitcher"), 90, true, on, logged([env] {
      // The value is read again when the item is chosen, so the switch flips the setting as it is
      // then, not as it was when the menu was built.
      S::AudioSw_Enabled.set(env->Prefs(), !S::AudioSw_Enabled.get(env->Prefs()));
      env->ReloadMedia(true);
    }, line));
    AddSeparator(root);
    const char *keys[] = {"AudioProps.cbNormalizeOff", "AudioProps.cbNormalize1", "AudioProps.cbNormalize2"};
    // Modes 0 to 2 get ids 91 to 93 and can be chosen only while the switcher is on.
    for (int mode = 0; mode < 3; ++mode)
      AddAction(root, tr(keys[mode]), 91 + mode, on, norm == mode, logged([env, mode] {
        S::AudioSw_Norm.set(env->Prefs(), mode);
        env->ReloadMedia(true);
      }, line));
    AddSeparator(root);
  }
  if (!S::Zarar_HideSoundDevice.get(p)) {
    AddHeader(root, header("Popup.SoundDevice"));
    const QString current = S::Sound_OutDevice.get(p);
    const QStringList devices = env_.SoundDevices();
    for (int i = 0; i < devices.size(); ++i) {
      const QString name = devices[i];
      if (name.isEmpty()) continue;
      AddAction(root, name, i, true, name.compare(current, Qt::CaseInsensitive) == 0, [env, name] {
        // Choosing the device already stored returns at once, which avoids reloading the media for
        // nothing. This comparison heeds letter case; the check mark ignores it.
        if (name == S::Sound_OutDevice.get(env->Prefs())) return;
        S::Sound_OutDevice.set(env->Prefs(), name);
        env->ReloadMedia(false);
      });
    }
    AddSeparator(root);
  }
  AddHeader(root, header("Popup.SoundStream"));
  addAudioStreams(root, true);
  AddSeparator(root);
  AddAction(root, commandName(Cmd::ExternalAudio), 95, env_.FileLoaded(), false, logged([env] {
    // Comparing the counts shows whether a track was really added. Going from 2 streams to 3
    // selects index 2, the new last one; if the count did not grow, the current stream stays.
    const int before = env->AudioStreamCount();
    env->OpenExternalAudio();
    const int after = env->AudioStreamCount();
    if (after > before) env->SetAudioStream(after - 1);
  }, line));
  return root;
}

TMenuNode TPopupMenuBuilder::BuildSubtitles() {
  TMenuNode root;
  CXMLPrefs *p = env_.Prefs();
  TPopupEnv *env = &env_;
  AddHeader(root, header("Command.Category.6"));
  AddCommand(root, Cmd::ShowSubtitles);
  AddSeparator(root);

  const bool oneGroup = S::Zarar_PopapSubOneGroupOnly.get(p);
  const int filters = env_.FilterCount();
  // The subtitle entries the filters offer.
  struct Entry {
    int filter, index, group, state;
    QString name;
  };
  // Collects the entries of one filter that look like subtitles. Entries without a name or with
  // group -1 are dropped, and a filter without a property page gives an empty list.
  auto entriesOf = [&](int f) {
    std::vector<Entry> out;
    if (!env_.FilterHasPropertyPage(f)) return out;
    const int m = env_.MultiPropsCount(f);
    for (int j = 0; j < m; ++j) {
      int group = -1, state = -1;
      QString name = env_.MultiPropsName(f, j, &group, &state);
      if (name.isEmpty() || group == -1) continue;
      const QString upper = name.toUpper();
      // A name containing "SUBTITLE" in any letter case only loses its short prefix.
      if (upper.contains(QLatin1String("SUBTITLE"))) {
        name = ShortStreamName(name);
      } else {
        const int s = upper.indexOf(QLatin1String("S:"));
        // Other names need "S:" at index 0 to 8, and the text before it is cut: "Track S: English"
        // has it at 6 and becomes "S: English".
        if (s < 0 || s > 8) continue;
        name = name.mid(s);
      }
      out.push_back({f, j, group, state, name});
    }
    return out;
  };
  auto addEntry = [&](const Entry &e) {
    const int f = e.filter, j = e.index;
    // The id holds the filter and the tag the entry's index within it, since two numbers are
    // needed to find the stream again. A negative state disables the item and state 1 checks it.
    AddAction(root, e.name, f, e.state >= 0, e.state == 1,
              logged([env, f, j] { env->SetMultiPropsStream(j, f); }, QStringLiteral("__Disable")))
        .tag = j;
  };
  auto addOneGroupSwitch = [&] {
    // The switch's caption is the language text named after its setting.
    AddAction(root, env_.Translate(S::Zarar_PopapSubOneGroupOnly.key()), -100, true, oneGroup, logged([env] {
      S::Zarar_PopapSubOneGroupOnly.set(env->Prefs(), !S::Zarar_PopapSubOneGroupOnly.get(env->Prefs()));
      env->SettingsChanged();
    }, QStringLiteral("__Disable")));
  };
  auto addLoad = [&] {
    AddSeparator(root);
    AddAction(root, tr("SubsProps.Load"), 101, env_.FileLoaded(), false,
              logged([env] { env->OpenSubtitles(); }, QStringLiteral("__Disable")));
  };

  // In this mode the filters' entries replace the player's own stream list. If no filter offers
  // one, control falls through to the ordinary list below, so the menu does not end up without
  // streams.
  if (oneGroup && filters > 0) {
    AddSeparator(root);
    int listed = 0;
    for (int f = 0; f < filters; ++f)
      for (const Entry &e : entriesOf(f)) addEntry(e), ++listed;
    if (listed > 0) {
      AddSeparator(root);
      addOneGroupSwitch();
      addLoad();
      return root;
    }
  }
  int listed = addSubsStreams(root);
  if (filters > 0) {
    int extended = 0;
    for (int f = 0; f < filters; ++f) {
      const std::vector<Entry> entries = entriesOf(f);
      if (!env_.FilterHasPropertyPage(f) || env_.MultiPropsCount(f) == 0) continue;
      AddSeparator(root);
      // Starting at 0 means entries of group 0 follow the filter's separator directly; each change
      // of group after that adds another separator.
      int lastGroup = 0;
      for (const Entry &e : entries) {
        if (e.group != lastGroup) {
          AddSeparator(root);
          lastGroup = e.group;
        }
        addEntry(e);
        ++extended;
      }
      if (extended > 0) addOneGroupSwitch();
    }
    // The "not found" line needs both sources empty: no named stream from the player and no entry
    // from the filters.
    if (listed == 0 && extended == 0) AddHeader(root, tr("NoSubsFound"));
  } else if (listed == 0) {
    AddHeader(root, tr("NoSubsFound"));
  }
  addLoad();
  return root;
}

// ---------------------------------------------------------------------------------------------
// Renderer, filters, streams and screenshots

void TPopupMenuBuilder::addRenderers(TMenuNode &parent) {
  CXMLPrefs *p = env_.Prefs();
  TPopupEnv *env = &env_;
  // The renderer types the settings know, each shown as the libmpv settings the renderer
  // library applies for it.
  const char *names[] = {"VMR-7 WL", "VMR-7 RL", "VMR-9 WL", "VMR-9 RL", "EVR", "EVR CA", "EVR Sync", "MadVR"};
  const int current = S::Video_Renderer_Type.get(p);
  // The last name, "MadVR", is type 7 and is offered only when its setting is on.
  const int count = S::Zarar_MadVr.get(p) ? 8 : 7;
  for (int type = 0; type < count; ++type) {
    QString caption = env_.RendererChoice(type);
    if (caption.isEmpty()) caption = QString::fromLatin1(names[type]);
    AddAction(parent, caption, type, true, type == current, logged([env, type] {
      // Choosing the current renderer does nothing, so playback is not interrupted. With no file
      // loaded the new type is just stored.
      if (type == S::Video_Renderer_Type.get(env->Prefs()) || type >= 8) return;
      S::Video_Renderer_Type.set(env->Prefs(), type);
      if (env->FileLoaded()) env->ReloadMedia(false);
    }, QStringLiteral("__Disable6")));
  }
}

void TPopupMenuBuilder::addFilters(TMenuNode &parent) {
  TPopupEnv *env = &env_;
  const bool mini = S::Zarar_MiniOSDBD.get(env_.Prefs());
  const int n = env_.FilterCount();
  if (n == 0) {
    AddHeader(parent, tr("NoFiltersFound"));
    return;
  }
  for (int i = 0; i < n; ++i) {
    const QString name = env_.FilterCaption(i);
    auto showPage = [env, i] { env->ShowFilterProperty(i); };
    // A filter takes one of three forms: a disabled item without a property page, a single item
    // that opens the page, or a submenu when it also has entries to switch.
    if (!env_.FilterHasPropertyPage(i)) {
      AddAction(parent, name, i, false, false, {});
      continue;
    }
    const int m = env_.MultiPropsCount(i);
    if (m == 0) {
      // Opening a page is not wrapped in logged(), so unlike switching an entry it writes no log
      // line here.
      AddAction(parent, name, i, true, false, showPage);
      continue;
    }
    TMenuNode &sub = AddSubmenu(parent, name);
    AddAction(sub, tr("Filters.PropertiesDialog"), i, true, false, showPage);
    AddSeparator(sub);
    int lastGroup = 0;
    for (int j = 0; j < m; ++j) {
      int group = -1, state = -1;
      QString entry = env_.MultiPropsName(i, j, &group, &state);
      // Skipped entries still use up their j, so the tag and the action keep the index the filter
      // expects.
      if (entry.isEmpty() || group == -1) continue;
      if (group != lastGroup) {
        AddSeparator(sub);
        lastGroup = group;
      }
      if (mini) entry = ShortStreamName(entry);
      AddAction(sub, entry, i, state >= 0, state == 1,
                logged([env, i, j] { env->SetMultiPropsStream(j, i); }, QStringLiteral("__Disable")))
          .tag = j;
    }
  }
}

TMenuNode TPopupMenuBuilder::BuildVideo(bool withDXVA) {
  TMenuNode root;
  TPopupEnv *env = &env_;
  // This switch appears only in the picture button's menu; the full menu calls the builder with
  // false.
  if (withDXVA)
    AddAction(root, tr("VideoProps.EnableDXVAColor"), 99, true, S::Video_BCS_DXVA.get(env_.Prefs()), logged([env] {
      S::Video_BCS_DXVA.set(env->Prefs(), !S::Video_BCS_DXVA.get(env->Prefs()));
      // The new value is stored first, and the playing file is then reopened if there is one.
      if (env->FileLoaded()) env->ReopenPlayingFile();
    }, QStringLiteral("__Disable V")));
  AddHeader(root, header("Config.Video.RendType"));
  addRenderers(root);
  AddHeader(root, header("Video.Filters"));
  addFilters(root);
  return root;
}

TMenuNode TPopupMenuBuilder::BuildStreams() {
  TMenuNode root;
  // Without a file the tree stays empty, not even holding a header.
  if (!env_.FileLoaded()) return root;
  TPopupEnv *env = &env_;
  AddHeader(root, header("Video.Filters"));
  const int n = env_.FilterCount();
  for (int i = 0; i < n; ++i) {
    // Each filter is a flat item that opens its page; its entries are not listed here, unlike in
    // addFilters. One without a page stays visible but disabled.
    AddAction(root, env_.FilterCaption(i), i, env_.FilterHasPropertyPage(i), false,
              [env, i] { env->ShowFilterProperty(i); });
    AddSeparator(root);
  }
  if (n == 0) AddHeader(root, tr("NoFiltersFound"));
  AddHeader(root, header("Command.Category.6"));
  if (env_.SubsStreamCount() == 0)
    AddHeader(root, tr("NoSubsFound"));
  else
    addSubsStreams(root);
  AddSeparator(root);
  AddHeader(root, header("Command.Category.7"));
  addAudioStreams(root, true);
  return root;
}

TMenuNode TPopupMenuBuilder::BuildScreenshot() {
  TMenuNode root;
  const bool file = env_.FileLoaded();
  // The folder command does not depend on a file, while the three that save or copy pictures do.
  // Captions are passed in, so AddCommand's default with the key text is not used.
  AddCommand(root, Cmd::OpenScreenshotFolder, true, false, tr("Screens.OpenFolder"));
  AddSeparator(root);
  AddCommand(root, Cmd::ScreenShotToClipboard, file, false, commandName(Cmd::ScreenShotToClipboard));
  AddSeparator(root);
  AddCommand(root, Cmd::SaveThumbnails, file, false, commandName(Cmd::SaveThumbnails));
  AddCommand(root, Cmd::SaveScreenshotPack, file, false, commandName(Cmd::SaveScreenshotPack));
  return root;
}

// ---------------------------------------------------------------------------------------------
// Navigation, chapters, disc playlists

void TPopupMenuBuilder::AddNavigation(TMenuNode &m) {
  TPopupEnv *env = &env_;
  // With nothing playing, a single line is all this menu holds.
  if (env_.PlayingIndex() < 0) {
    AddHeader(m, tr("Nav.LoadAny"));
    return;
  }
  const bool file = env_.FileLoaded();
  const int titles = file ? env_.TitlesCount() : 0;
  // Chapters of title 0 matter for files that report no titles but still have chapters.
  const int chapters0 = file ? env_.ChaptersCount(0) : 0;
  const bool navigable = file && (titles > 0 || chapters0 > 0);
  AddCommand(m, Cmd::NextChapter, navigable);
  AddCommand(m, Cmd::PrevChapter, navigable);
  const QString playing = env_.PlayingPath();
  // The path decides how titles are named and which part number tells the current one. The test is
  // for lower-case text only.
  const bool bluRay = playing.contains(QLatin1String(".bdmv")) || playing.contains(QLatin1String(".mpls"));
  // The id carries the chapter and the tag the title, and GoToChapter gets both.
  auto jump = [&](TMenuNode &parent, const QString &caption, int chapter, int title, bool checked) {
    AddAction(parent, caption, chapter, true, checked,
              logged([env, chapter, title] { env->GoToChapter(chapter, title); }, QStringLiteral("__Disable4")))
        .tag = title;
  };
  if (!file) {
    AddHeader(m, tr("Nav.JumpTo"));
  } else if (titles > 0) {
    TMenuNode &to = AddSubmenu(m, tr("Nav.JumpTo"));
    // A single title is taken as the current one without asking.
    const int currentTitle = titles == 1 ? 0 : env_.CurrentPart(bluRay ? 2 : 0);
    const int currentChapter = env_.CurrentPart(1);
    for (int i = 0; i < titles; ++i) {
      const QString caption = bluRay ? env_.PlaylistName(i) : tr("Nav.Title").replace(QLatin1String("%d"), QString::number(i));
      const int chapters = env_.ChaptersCount(i);
      // A title with fewer than two chapters becomes a plain item that jumps to its start. With
      // two or more it becomes a submenu, checked when it is the current title.
      if (chapters < 2) {
        jump(to, caption, 0, i, i == currentTitle);
      } else {
        TMenuNode &t = AddSubmenu(to, caption);
        t.checked = i == currentTitle;
        for (int k = 0; k < chapters; ++k)
          jump(t, env_.ChapterName(k, i), k, i, k == currentChapter && i == currentTitle);
      }
    }
  } else {
    TMenuNode &to = AddSubmenu(m, tr("Nav.JumpTo"));
    if (chapters0 == 0) {
      AddHeader(to, tr("Nav.NoChaptersFound"));
    } else {
      const int currentChapter = env_.CurrentPart(1);
      for (int k = 0; k < chapters0; ++k) jump(to, env_.ChapterName(k, 0), k, 0, k == currentChapter);
    }
  }
  AddSeparator(m);
  const int angles = file ? env_.AnglesCount() : 0;
  if (angles <= 0) {
    AddHeader(m, tr("Nav.Angle"));
  } else {
    TMenuNode &a = AddSubmenu(m, tr("Nav.Angle"));
    for (int i = 0; i < angles; ++i) AddAction(a, env_.AngleName(i), i, true, false, [env, i] { env->SetAngle(i); });
  }
  AddSeparator(m);
  for (int id = Cmd::DVDTitleMenu; id <= Cmd::DVDChapterMenu; ++id) AddCommand(m, id, file);
}

TMenuNode TPopupMenuBuilder::BuildTimeline() {
  TMenuNode root;
  TPopupEnv *env = &env_;
  const int a = env_.TitlesCount();
  int title, chapters;
  if (env_.IsBluRay()) {
    title = env_.CurrentPart(2);
    // With one title or none, the chapters are those of title 0, whatever the current part says.
    // Captions below follow the same rule.
    chapters = env_.ChaptersCount(a > 1 ? title : 0);
  } else {
    title = env_.CurrentPart(0);
    chapters = env_.ChaptersCount(title);
  }
  const int current = env_.CurrentPart(1);
  if (chapters <= 0) {
    // A disabled item with id 0, not a header, so the popup still has a line to show.
    AddAction(root, tr("Nav.NoChaptersFound"), 0, false, false, {});
    return root;
  }
  for (int i = 0; i < chapters; ++i) {
    AddAction(root, env_.ChapterName(i, a > 1 ? title : 0), i, true, i == current,
              logged([env, i, title] { env->GoToChapter(i, title); }, QStringLiteral("__Disable4")))
        .tag = title;
  }
  return root;
}

TMenuNode TPopupMenuBuilder::BuildBDPlaylists() {
  TMenuNode root;
  TPopupEnv *env = &env_;
  const bool on = S::OnDone_SwitchToNextBDPL.get(env_.Prefs()) != 0;
  AddAction(root, tr("BDPL"), on ? 0 : 1, true, on, logged([env, on] {
    // The opposite of the value shown in the menu is stored, and the item's id is that same new
    // value.
    S::OnDone_SwitchToNextBDPL.set(env->Prefs(), on ? 0 : 1);
  }, QStringLiteral("__DisableSwitchBDPL")));
  AddSeparator(root);
  if (!env_.FileLoaded() || !env_.IsBluRay()) {
    AddHeader(root, tr("NoBDPLFound"));
    return root;
  }
  const int c = env_.TitlesCount();
  if (c == 0) {
    AddHeader(root, tr("NoBDPLFound"));
    return root;
  }
  // As in AddNavigation, a lone playlist is the current one without asking.
  const int current = c == 1 ? 0 : env_.CurrentPart(2);
  for (int i = 0; i < c; ++i)
    AddAction(root, env_.PlaylistName(i), i, true, i == current,
              logged([env, i] { env->GoToChapter(0, i); }, QStringLiteral("__Disable4")));
  return root;
}

// ---------------------------------------------------------------------------------------------
// Speed, frame, repeat, history, load, add, delete

std::vector<int> TPopupMenuBuilder::SpeedChoices(bool compact) {
  std::vector<int> out;
  for (int t = 1; t <= 20; ++t) {
    // Values are tenths of the normal speed. The compact list keeps 10 to 16 and 20, which with
    // the four fast ones makes 12 choices; the full list has 24.
    if (compact && (t < 10 || t > 16) && t != 20) continue;
    out.push_back(t);
  }
  for (int t : {30, 40, 80, 320}) out.push_back(t);
  return out;
}

QString TPopupMenuBuilder::SpeedCaption(int tenths) {
  // 15 becomes "x1.5" and 320 becomes "x32.0", with a point as the decimal sign in any case.
  return QString::asprintf("x%1.1f", tenths / 10.0).replace(QLatin1Char(','), QLatin1Char('.'));
}

TMenuNode TPopupMenuBuilder::BuildSpeed() {
  TMenuNode root;
  TPopupEnv *env = &env_;
  AddHeader(root, QStringLiteral("- ") + commandName(Cmd::SpeedPlay) + QStringLiteral(" -"));
  // Only the choice that is the current rate is checked: 1.25 checks none.
  const double rate = env_.Rate();
  const bool file = env_.FileLoaded();
  for (int t : SpeedChoices(S::Zarar_SpeedPopMin.get(env_.Prefs()))) {
    const QString caption = SpeedCaption(t);
    // Compared in tenths with a small tolerance, because the rate is a floating-point number: 1.5
    // times 10 is matched to choice 15.
    AddAction(root, caption, t, file, std::abs(rate * 10.0 - t) < 0.01,
              logged([env, t] { env->PlayAtSpeed(t); }, QStringLiteral("__Disable2")));
  }
  return root;
}

TMenuNode TPopupMenuBuilder::BuildFrame() {
  TMenuNode root;
  CXMLPrefs *p = env_.Prefs();
  // The menu exists only while the advanced seek keys are on; otherwise the tree is empty.
  if (!S::Seek_AdvancedKey.get(p)) return root;
  TPopupEnv *env = &env_;
  const bool file = env_.FileLoaded();
  const int keyFrame = S::Seek_KeyFrame.get(p);
  int step = S::Seek_KeySeekItemIndex.get(p);
  // An unknown step is shown as choice 7. The stored setting is not corrected until the user picks
  // something.
  if (!((step >= 2 && step <= 7) || step == 10)) step = 7;
  int type = S::Seek_KeySeekTyp.get(p);
  if (type != 0 && type != 1) type = 0;
  const QString line = QStringLiteral("__Disable13");
  // The number n is both the item's id and the end of its language key, so "PopupFrame.10" belongs
  // to item 10.
  auto option = [&](int n, bool checked, std::function<void(CXMLPrefs *)> store) {
    AddAction(root, tr(QStringLiteral("PopupFrame.%1").arg(n).toLatin1().constData()), n, file, checked,
              logged([env, store] { store(env->Prefs()); }, line));
  };
  for (int n : {0, 1}) option(n, keyFrame == n, [n](CXMLPrefs *q) { S::Seek_KeyFrame.set(q, n); });
  // The separators are disabled along with the items when no file is loaded.
  AddSeparator(root).enabled = file;
  // The numbers give the display order: 10 stands between 3 and 4.
  for (int n : {2, 3, 10, 4, 5, 6, 7})
    option(n, step == n, [n](CXMLPrefs *q) { S::Seek_KeySeekItemIndex.set(q, n); });
  AddSeparator(root).enabled = file;
  // Items 8 and 9 stand for the stored types 0 and 1.
  for (int n : {8, 9}) option(n, type == n - 8, [n](CXMLPrefs *q) { S::Seek_KeySeekTyp.set(q, n - 8); });
  return root;
}

TMenuNode TPopupMenuBuilder::BuildRepeat() {
  TMenuNode root;
  TPopupEnv *env = &env_;
  AddAction(root, tr("PlayList.RepeatFile"), 0, true, S::Playlist_RepeatOneFile.get(env_.Prefs()), logged([env] {
    // Reads the setting again when chosen, so the switch acts on its present value.
    S::Playlist_RepeatOneFile.set(env->Prefs(), !S::Playlist_RepeatOneFile.get(env->Prefs()));
  }, QStringLiteral("__Disable")));
  return root;
}

TMenuNode TPopupMenuBuilder::BuildMediaHistory() {
  TMenuNode root;
  CXMLPrefs *p = env_.Prefs();
  TPopupEnv *env = &env_;
  AddHeader(root, header("Popup.MH"));
  if (!S::MediaHistory_Enabled.get(p)) {
    AddHeader(root, tr("Popup.MediaHistory.Disabled"));
  } else {
    const QStringList lines = env_.MediaHistory();
    if (lines.isEmpty()) {
      AddHeader(root, tr("Popup.MediaHistory.Empty"));
    } else {
      const bool checkExists = S::MediaHistory_CheckExistens.get(p);
      for (int i = 0; i < lines.size(); ++i) {
        // A missing file is left out, but the others keep their position in the full list, because
        // PlayHistoryLine is given that position. With the check on, each line costs a look at the
        // disk while the menu is built.
        if (checkExists && !env_.FileExists(lines[i])) continue;
        AddAction(root, lines[i], i, true, false, [env, i] { env->PlayHistoryLine(i); });
      }
    }
    AddSeparator(root);
  }
  AddCommand(root, Cmd::ClearMediaHistory);
  return root;
}

TMenuNode TPopupMenuBuilder::BuildLoadOptions() {
  TMenuNode root;
  CXMLPrefs *p = env_.Prefs();
  TPopupEnv *env = &env_;
  const bool newFiles = S::OnOpen_SearchForNewFiles.get(p);
  const int similar = S::OnOpen_SearchForSimilarFiles.get(p);
  // The search kinds apply to both search choices and are disabled when neither is active.
  const bool mode = newFiles || similar == 1;
  const int kind = S::OnOpen_TypSearch.get(p);
  const QString line = QStringLiteral("__Disable12");
  // Two settings together form three exclusive choices, so each action writes both of them.
  // Writing one alone could leave two choices active at once.
  auto option = [&](const char *key, int n, bool enabled, bool checked, std::function<void(CXMLPrefs *)> store) {
    AddAction(root, tr(key), n, enabled, checked, logged([env, store] { store(env->Prefs()); }, line));
  };
  AddHeader(root, tr("Config.OnLoad.gbTypLoad") + QStringLiteral(": "));
  option("Config.OnLoad.OpenMethod.1", 0, true, !newFiles && similar == 1, [](CXMLPrefs *q) {
    S::OnOpen_SearchForSimilarFiles.set(q, 1);
    S::OnOpen_SearchForNewFiles.set(q, false);
  });
  option("Config.OnLoad.SearchForNewFiles", 1, true, newFiles, [](CXMLPrefs *q) {
    S::OnOpen_SearchForSimilarFiles.set(q, 0);
    S::OnOpen_SearchForNewFiles.set(q, true);
  });
  // Also checked for a similar-files value other than 0 or 1, so one of the three choices is
  // marked in any case.
  option("Config.OnLoad.OpenMethod.0", 2, true, !newFiles && similar != 1, [](CXMLPrefs *q) {
    S::OnOpen_SearchForSimilarFiles.set(q, 0);
    S::OnOpen_SearchForNewFiles.set(q, false);
  });
  AddSeparator(root);
  AddHeader(root, tr("Config.OnLoad.LTypSearch") + QStringLiteral(": "));
  const char *kinds[] = {"Config.OnLoad.TypSearch.0", "Config.OnLoad.TypSearch.1", "Config.OnLoad.TypSearch.2"};
  for (int k = 0; k < 3; ++k)
    option(kinds[k], 3 + k, mode, kind == k, [k](CXMLPrefs *q) { S::OnOpen_TypSearch.set(q, k); });
  AddSeparator(root);
  AddHeader(root, tr("Config.Playlist.TypPL"));
  // A switch of its own, not part of the choices above: it flips its setting and then reports the
  // change.
  option("Config.Playlist.MinAudioList", 6, true, S::Zarar_Skin_MinAudioList.get(p), [env](CXMLPrefs *q) {
    S::Zarar_Skin_MinAudioList.set(q, !S::Zarar_Skin_MinAudioList.get(q));
    env->SettingsChanged();
  });
  return root;
}

TMenuNode TPopupMenuBuilder::BuildAdd() {
  TMenuNode root;
  TPopupEnv *env = &env_;
  // Only the low byte selects the item: 0x0102 gives 2, which checks item 3. Choosing an item
  // writes the whole value, so higher bits are lost.
  const int current = S::Zarar_GlobalOpenWinNew.get(env_.Prefs()) & 0xFF;
  const QString line = QStringLiteral("__Disable16");
  for (int k = 1; k <= 5; ++k)
    AddAction(root, tr(QStringLiteral("PopupAdd.%1").arg(k).toLatin1().constData()), k, true, current == k - 1,
              logged([env, k] {
                // The choice is stored before AddFiles runs, so the command can already find it in
                // the settings.
                S::Zarar_GlobalOpenWinNew.set(env->Prefs(), k - 1);
                env->ExecuteCommand(Cmd::AddFiles);
              }, line));
  AddSeparator(root);
  AddAction(root, commandName(Cmd::SavePlayList), 6, true, false, logged([env] { env->ExecuteCommand(Cmd::SavePlayList); }, line));
  AddAction(root, tr("PopupAdd.7"), 7, true, false,
            logged([env] { env->ShowPlayHistory(); }, line));
  return root;
}

TMenuNode TPopupMenuBuilder::BuildDelete() {
  TMenuNode root;
  TPopupEnv *env = &env_;
  const QString line = QStringLiteral("__Disable17");
  // Both items go through ExecuteCommand, so they do the same as the commands called from
  // elsewhere.
  AddAction(root, tr("PopupDel.1"), 0, true, false, logged([env] { env->ExecuteCommand(Cmd::MoveToTrash); }, line));
  AddAction(root, tr("PopupDel.2"), 1, true, false, logged([env] { env->ExecuteCommand(Cmd::ClearPlayList); }, line));
  return root;
}

// ---------------------------------------------------------------------------------------------
// Window, numeric keys, mouse wheel, skin, scheduler

TMenuNode TPopupMenuBuilder::BuildWindow() {
  TMenuNode root;
  CXMLPrefs *p = env_.Prefs();
  TPopupEnv *env = &env_;
  const QString line = QStringLiteral("__Disable18");
  // The setting is copied into the action and read again when chosen. An extra step, where given,
  // runs after the new value is stored and before SettingsChanged.
  auto flip = [&](const char *key, int n, const S::Setting<bool> &s, std::function<void()> after = {}) {
    AddAction(root, tr(key), n, true, s.get(p), logged([env, s, after] {
      s.set(env->Prefs(), !s.get(env->Prefs()));
      if (after) after();
      env->SettingsChanged();
    }, line));
  };
  flip("Config.Window.SessionZoom", 0, S::Zarar_SessionZoom);
  flip("Config.Window.AspectRatioVF", 1, S::FrontEnd_AspectRatioVF);
  flip("Config.Window.AspectRatioVF_PList", 2, S::FrontEnd_AspectRatioVF_PList);
  // Indents the line just added, so it reads as an option of the one above. This must stay
  // directly after its flip call, because it changes the last child.
  root.children.back().caption.prepend(QStringLiteral("     "));
  flip("Config.Mouse.MouseVideoFrame", 3, S::Mouse_Area_Global, [env] { env->HideAreaFrames(); });
  flip("ExtHotKey.Expert", 4, S::ExtHotKey_ExpertHotKey);
  AddHeader(root, QStringLiteral("--") + tr("Config.OnLoad.PosPlayer") + QStringLiteral("--"));
  const int center = S::OnOpen_Center.get(p);
  // Positions 0 to 5 get ids 5 to 10, following the ids 0 to 4 of the switches above.
  for (int k = 0; k < 6; ++k)
    AddAction(root, tr(QStringLiteral("Config.OnLoad.MoveWindow.%1").arg(k).toLatin1().constData()), 5 + k, true,
              center == k, logged([env, k] {
                S::OnOpen_Center.set(env->Prefs(), k);
                env->SettingsChanged();
              }, line));
  return root;
}

TMenuNode TPopupMenuBuilder::BuildNumKey() {
  TMenuNode root;
  CXMLPrefs *p = env_.Prefs();
  TPopupEnv *env = &env_;
  if (!S::ExtHotKey_ExpertHotKey.get(p)) {
    // No item exists here to write a log line, so it is written directly before the empty tree is
    // returned.
    env_.Log(QStringLiteral("__Disable20"));
    return root;
  }
  const int current = S::ExtHotKey_RejimNumKey.get(p);
  int k = 0;
  for (const auto &slot : S::ExtHotKey_User) {
    ++k;
    // The mode is fixed when the menu is built; the action stores that mode even if the slot's
    // setting changes meanwhile. Slots that share a mode are checked together.
    const int mode = slot.setting.get(p);
    const QString name = tr(QStringLiteral("ExtHotKey.%1").arg(mode).toLatin1().constData());
    // The tenth slot is listed as "0." in the menu, but the message on the screen calls it "10.".
    const QString number = k == 10 ? QStringLiteral("0") : QString::number(k);
    const QString shown = k == 10 ? QStringLiteral("10") : QString::number(k);
    AddAction(root, number + QStringLiteral(".") + name, k, true, mode == current, logged([env, mode, shown, name] {
      S::ExtHotKey_RejimNumKey.set(env->Prefs(), mode);
      env->SettingsChanged();
      env->ShowOSD(shown + QStringLiteral(".") + name);
    }, QStringLiteral("__Disable19")));
  }
  return root;
}

TMenuNode TPopupMenuBuilder::BuildMouseWheel() {
  TMenuNode root;
  CXMLPrefs *p = env_.Prefs();
  TPopupEnv *env = &env_;
  const QString line = QStringLiteral("__Disable15");
  // Ids 20 to 22 stay clear of the wheel switches below, which use 0 to 14.
  const std::pair<int, int> runs[] = {{20, Cmd::AudioSettings}, {21, Cmd::FilterGraph}, {22, Cmd::FileInfo}};
  for (const auto &[n, id] : runs)
    AddAction(root, commandName(id), n, true, false,
              logged([env, id = id] { env->ExecuteCommand(id); }, line));
  AddHeader(root, QStringLiteral("-- ") + tr("Config.Mouse.gbFuncSwitch") + QStringLiteral("--"));
  // The position in this array is the number in the language key and the item's id, so the order
  // must stay as it is.
  const std::array<S::Setting<bool>, 15> wheel = {
      S::Mouse_WheelOpts_Wheel0,  S::Mouse_WheelOpts_Wheel1,  S::Mouse_WheelOpts_Wheel2,  S::Mouse_WheelOpts_Wheel3,
      S::Mouse_WheelOpts_Wheel4,  S::Mouse_WheelOpts_Wheel5,  S::Mouse_WheelOpts_Wheel6,  S::Mouse_WheelOpts_Wheel7,
      S::Mouse_WheelOpts_Wheel8,  S::Mouse_WheelOpts_Wheel9,  S::Mouse_WheelOpts_Wheel10, S::Mouse_WheelOpts_Wheel11,
      S::Mouse_WheelOpts_Wheel12, S::Mouse_WheelOpts_Wheel13, S::Mouse_WheelOpts_Wheel14};
  const bool enabled = S::Mouse_Middle.get(p) == 4;
  for (int n = 0; n < 15; ++n) {
    // A copy for the action to keep, since the array is gone once this function returns.
    const S::Setting<bool> s = wheel[std::size_t(n)];
    AddAction(root, tr(QStringLiteral("Config.Mouse.WheelType.%1").arg(n).toLatin1().constData()), n, enabled,
              s.get(p), logged([env, s] { s.set(env->Prefs(), !s.get(env->Prefs())); }, line));
  }
  return root;
}

TMenuNode TPopupMenuBuilder::BuildSkin() {
  TMenuNode root;
  CXMLPrefs *p = env_.Prefs();
  TPopupEnv *env = &env_;
  const QString loaded = env_.LoadedSkinName();
  // In audio-list mode, with that mode's own skin loaded, no skin can be picked: a line is logged
  // and the tree is empty.
  if (S::Zarar_Skin_MinAudioList.get(p) && S::Zarar_Skin_SkinA.get(p) == loaded) {
    env_.Log(QStringLiteral("__Disable14b"));
    return root;
  }
  const QStringList names = env_.SkinNames();
  // The active skin is the one whose base name is the configured one (letter case ignored):
  // "Dark" is not "DarkBlue".
  const QString configured = QFileInfo(S::FrontEnd_Skin.get(p).trimmed()).fileName();
  // Strips folder and extension, so "skins/Dark.zip" becomes "Dark". Names starting with "<" stay
  // whole, and so do names whose only dot is the first character.
  auto base = [](const QString &name) {
    const QString file = QFileInfo(name.trimmed()).fileName();
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    return file.startsWith(QLatin1Char('<')) || dot <= 0 ? file : file.left(dot);
  };
  // With no match the first skin is checked. The loop does not stop at a match, so the last of
  // several wins.
  int current = 0;
  for (int i = 0; i < names.size(); ++i)
    if (names[i].compare(configured, Qt::CaseInsensitive) == 0 ||
        base(names[i]).compare(base(configured), Qt::CaseInsensitive) == 0)
      current = i;
  for (int i = 0; i < names.size(); ++i) {
    const QString name = names[i];
    AddAction(root, name, i, true, i == current, logged([env, name] { env->LoadSkin(name); }, QStringLiteral("__Disable14")));
  }
  return root;
}

TMenuNode TPopupMenuBuilder::BuildScheduler() {
  TMenuNode root;
  CXMLPrefs *p = env_.Prefs();
  TPopupEnv *env = &env_;
  // A power-off set up under another condition does not count, and both items are then shown
  // unchecked.
  const bool on = S::Scheduler_PowerOff_Enabled.get(p) && S::Scheduler_PowerOff_Cond.get(p) == 1;
  const int mode = S::Scheduler_PowerOff_Mode.get(p);
  const QString prefix = tr("Scheduler.PowerOff.Cond.1") + QStringLiteral(": ");
  // Items 0 and 1 stand for the stored modes 0 and 2, hence the mapping from n in the action.
  const int modes[] = {0, 2};
  for (int n = 0; n < 2; ++n) {
    const bool checked = on && mode == modes[n];
    AddAction(root, prefix + tr(QStringLiteral("Scheduler.PowerOff.Mode.%1").arg(modes[n]).toLatin1().constData()), n,
              true, checked, logged([env, n, checked] {
                CXMLPrefs *q = env->Prefs();
                // Whether to switch off or on follows the check mark the user saw. Choosing the
                // checked item turns the power-off off and resets its related settings; choosing
                // the other one replaces it.
                if (checked) {
                  S::Scheduler_PowerOff_Enabled.set(q, false);
                  S::Playlist_OnPlayListEnd.set(q, -1);
                  S::Scheduler_PowerOff_OnFileEnd.set(q, false);
                  S::Scheduler_PowerOff_TimeKind.set(q, 1);
                  S::Scheduler_PowerOff_Action.set(q, 0);
                } else {
                  S::Scheduler_PowerOff_Enabled.set(q, true);
                  S::Scheduler_PowerOff_TimeKind.set(q, 1);
                  S::Playlist_OnPlayListEnd.set(q, 0);
                  S::Scheduler_PowerOff_OnFileEnd.set(q, false);
                  S::Scheduler_PowerOff_Action.set(q, n == 0 ? 0 : 2);
                  S::Scheduler_PowerOff_Cond.set(q, 1);
                  S::Scheduler_PowerOff_Mode.set(q, n == 0 ? 0 : 2);
                  // The timer is started for the first item only; the second just stores its
                  // settings.
                  if (n == 0) env->StartPowerOffTimer();
                }
                // Runs for both outcomes, after the settings are written, so the caption and the
                // model value are refreshed from the new state.
                S::Scheduler_SaveState.set(q, true);
                env->UpdateCaption();
                env->SetModelInt(QString::fromLatin1(Model::Scheduler), checked ? 0 : 1);
              }, QStringLiteral("__Disable")));
  }
  return root;
}
