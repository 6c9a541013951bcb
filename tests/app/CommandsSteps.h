#pragma once
// The steps of the command sweep (the Commands*_xtest files): every command a user can bind,
// in an order that gives each the situation it acts in. The sweep is cut into slices, one per
// X test file; each slice starts its own player from the same clips and settings (a paused
// clip with chapters, audio and subtitle streams; the playlist panel hidden), so the slices run
// side by side. Steps between the looked-at commands that are not looked at restore the
// situation the next one needs. Plain data: the coverage test reads it without an X server.
#include "core/CommandCatalogue.h"

#include <vector>

namespace commandsrun {

// One step of a slice: a command that is looked at, a command or a key that only prepares the
// next situation, or the closing of a tool window the command before opened (it would cover the
// main window or block its input).
struct Step {
  enum Kind { Watch, Prepare, Key, Close } kind;
  int id = 0;
  const char *key = "";  // the xdotool key (Key) or the window's title (Close)
};
inline Step watch(Cmd::Id id) { return {Step::Watch, id}; }
inline Step prep(Cmd::Id id) { return {Step::Prepare, id}; }
inline Step rawKey(const char *k) { return {Step::Key, 0, k}; }
inline Step closeWindow(const char *title) { return {Step::Close, 0, title}; }

// Files and information, playback, seeking and bookmarks, the playlist's switches.
inline std::vector<Step> filesSteps() {
  return {
      watch(Cmd::OSDInfo), watch(Cmd::FileInfo), closeWindow("Media information"), watch(Cmd::EntryInfo),
      closeWindow("Media information"), watch(Cmd::ClearMediaHistory), watch(Cmd::OpenURL), closeWindow("Open URL"),
      watch(Cmd::PlayDisc), watch(Cmd::OpenDiscFolder), watch(Cmd::OpenChooser), closeWindow("Velvane v"),
      watch(Cmd::OpenFiles), watch(Cmd::Drives), closeWindow("frmDrives"), watch(Cmd::FilterGraph),
      closeWindow("Filters"), watch(Cmd::SpeedUp), watch(Cmd::SpeedDown),
      // Playback from the paused clip, paused again afterwards (Pause itself runs while another
      // file plays, in the playlist slice).
      watch(Cmd::SpeedPlay), prep(Cmd::Pause), watch(Cmd::Play), prep(Cmd::Pause), watch(Cmd::PlayPause),
      prep(Cmd::Pause), watch(Cmd::Stop), prep(Cmd::Play), prep(Cmd::Pause),
      // Seeking, bookmarks, marks.
      watch(Cmd::Rewind), watch(Cmd::SeekForwardLarge), watch(Cmd::SeekForward), watch(Cmd::FrameForward),
      watch(Cmd::FrameBackward), watch(Cmd::SeekBackward), watch(Cmd::SeekBackwardLarge), watch(Cmd::AddBookmark),
      watch(Cmd::MarkOpeningEnding), watch(Cmd::ABRepeat), watch(Cmd::StayOnTop), prep(Cmd::StayOnTop),
      // Playlist switches that only answer on the display.
      watch(Cmd::Shuffle), prep(Cmd::Shuffle), watch(Cmd::RepeatList), prep(Cmd::RepeatList),
      watch(Cmd::RepeatOneFile), prep(Cmd::RepeatOneFile), watch(Cmd::ShowBookmarks),
  };
}

// Subtitles, audio, the application and the system, and the window's size.
inline std::vector<Step> soundSystemSteps() {
  return {
      watch(Cmd::SubsDelayUp), watch(Cmd::SubsDelayDown), watch(Cmd::NextSubsStream), watch(Cmd::SubsDebug),
      prep(Cmd::SubsDebug), watch(Cmd::ShowSubtitles), watch(Cmd::OpenSubtitles), watch(Cmd::SubtitleSettings),
      closeWindow("Subtitle settings"), watch(Cmd::ChooseSubtitles), closeWindow("Velvane v"),
      watch(Cmd::SubtitleNavigator), closeWindow("Subtitle navigator"), watch(Cmd::AudioSettings),
      closeWindow("Audio settings"), watch(Cmd::VolumeUp), watch(Cmd::VolumeDown), watch(Cmd::Mute), prep(Cmd::Mute),
      watch(Cmd::ExternalAudio), watch(Cmd::NextAudioStream), watch(Cmd::AudioDelayUp), watch(Cmd::AudioDelayDown),
      // The application and the system.
      watch(Cmd::Preferences), closeWindow("Settings"), watch(Cmd::Help), watch(Cmd::About),
      closeWindow("About Velvane"), watch(Cmd::PowerOff), closeWindow("Shut down the computer"),
      watch(Cmd::Hibernate), watch(Cmd::MonitorOff), watch(Cmd::HibernateAfterPlaylist),
      watch(Cmd::PowerOffAfterPlaylist), prep(Cmd::PowerOffAfterPlaylist), watch(Cmd::ForgetMediaSettings),
      watch(Cmd::RemoteHelp), watch(Cmd::Scheduler), closeWindow("Scheduler"),
      // The window's size.
      watch(Cmd::Window50), watch(Cmd::Window100), watch(Cmd::Window150), watch(Cmd::Window200),
      watch(Cmd::RestoreWindow), watch(Cmd::NativeSize),
  };
}

// The picture, its information and the chapters and disc menus.
inline std::vector<Step> pictureSteps() {
  return {
      watch(Cmd::PictureSettings), closeWindow("Picture settings"), watch(Cmd::ScreenShot),
      watch(Cmd::ScreenShotToClipboard), watch(Cmd::SaveThumbnails), closeWindow("Thumbnail sheet"),
      watch(Cmd::SaveScreenshotPack), watch(Cmd::Aspect16x9), watch(Cmd::Aspect4x3), watch(Cmd::FitWidth),
      watch(Cmd::FitHeight), watch(Cmd::AspectCustom), watch(Cmd::FreeStretch), watch(Cmd::AspectOriginal),
      prep(Cmd::Aspect16x9), watch(Cmd::NextAspectPreset), watch(Cmd::CustomAspectWindow),
      closeWindow("Custom aspect ratio"), watch(Cmd::ZoomIn), watch(Cmd::ZoomOut), watch(Cmd::BrightnessUp),
      watch(Cmd::BrightnessDown), watch(Cmd::ContrastUp), watch(Cmd::ContrastDown), watch(Cmd::SaturationUp),
      watch(Cmd::SaturationDown), watch(Cmd::ResetColours), watch(Cmd::DebugInfo), prep(Cmd::DebugInfo),
      watch(Cmd::Statistics), prep(Cmd::Statistics), watch(Cmd::CopyInfo), watch(Cmd::PrevChapter),
      watch(Cmd::NextChapter), watch(Cmd::DVDTitleMenu), watch(Cmd::DVDRootMenu), watch(Cmd::DVDSubtitleMenu),
      watch(Cmd::DVDAudioMenu), watch(Cmd::DVDAngleMenu), watch(Cmd::DVDChapterMenu),
  };
}

// The window's modes, the playlist panel, and the end.
inline std::vector<Step> windowSteps() {
  return {
      watch(Cmd::MinimalMode), prep(Cmd::MinimalMode),
      watch(Cmd::FullScreen), prep(Cmd::FullScreen), watch(Cmd::Maximize), prep(Cmd::Maximize),
      watch(Cmd::Minimize), prep(Cmd::Minimize), watch(Cmd::AdvancedPlayList), prep(Cmd::AdvancedPlayList),
      // The playlist panel, with the cursor on the first row.
      watch(Cmd::PlayList), watch(Cmd::SortByPath), rawKey("Home"), watch(Cmd::MoveDown), watch(Cmd::MoveUp),
      // Sorted again, the playing clip is not the last: the next-file step stays in the list.
      watch(Cmd::Randomize), prep(Cmd::SortByPath), watch(Cmd::JumpToFile), closeWindow("Jump to file"),
      watch(Cmd::ShowInFileManager), watch(Cmd::PlayListReport), watch(Cmd::SavePlayList), watch(Cmd::AddFiles),
      watch(Cmd::AddFolder), watch(Cmd::NextFile), watch(Cmd::Pause), watch(Cmd::PrevFile), prep(Cmd::Pause),
      // The list's cursor row (the playing one, deletable here) goes.
      watch(Cmd::MoveToTrash), watch(Cmd::DeleteSelected), watch(Cmd::PlayCursor),
      prep(Cmd::Pause), watch(Cmd::Resume), prep(Cmd::Pause),
      // Emptying the list, and the end.
      watch(Cmd::ClearPlayList), watch(Cmd::Exit),
  };
}

// Every slice, in the order of the files.
inline std::vector<std::vector<Step>> allSlices() {
  return {filesSteps(), soundSystemSteps(), pictureSteps(), windowSteps()};
}

}  // namespace commandsrun
