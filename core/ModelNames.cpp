/*
 * Ties the names that skin controls use to command identifiers through one constant table, and
 * answers from it which row a name has and which language key a button's hint takes. ModelHintKey
 * goes through FindModelRow, which scans the table from the top, while ModelTable hands the whole
 * table to callers that walk the rows. Nothing here changes at run time, so calls may come in any
 * order and a returned row pointer stays valid for the whole run.
 */
#include "core/ModelNames.h"

#include "core/CommandCatalogue.h"

namespace {

using H = TModelHint;
using namespace Cmd;

// The about box's link to the developers' page: a language key only, no command.
constexpr int kDevLinkKey = 1500;

// A command does not identify a row: App.SuperPlay and Application.OpenPlayPause both stand for
// PlayPause. Playback.Stop stands for Pause, and Playback.RealStop is the one that stands for
// Stop. The names listed in namespace Model all have posts false here, because the logic gives
// them their own handlers; setting one to true would make firing it post the command instead.
constexpr TModelRow kModels[] = {
    {"App.About", About, H::Hint, false},
    {"App.StayOnTop", StayOnTop, H::Name, false},
    {"App.Minimize", Minimize, H::Name, true},
    {"App.Maximize", Maximize, H::Name, false},
    {"App.Exit", Exit, H::Name, false},
    {"App.Prefs", Preferences, H::Hint, false},
    {"App.SuperPlay", PlayPause, H::Hint, false},
    {"Application.OpenPlayPause", PlayPause, H::None, true},
    {"Player.FrameStep", FrameForward, H::Hint, true},
    {"Player.ScreenShot", ScreenShot, H::Hint, true},
    {"Player.SpeedPlay", SpeedPlay, H::Hint, false},
    {"Playback.Play", Play, H::Name, false},
    {"Playback.Stop", Pause, H::Name, false},
    {"Playback.RealStop", Stop, H::Name, true},
    {"Playback.SpeedUp", SpeedUp, H::Name, true},
    {"Playback.SpeedDown", SpeedDown, H::Name, true},
    {"Window.FullScreen", FullScreen, H::Name, false},
    {"Window.Original", NativeSize, H::Hint, true},
    {"Window.PlayList", PlayList, H::Hint, false},
    {"Window.AudioProps", AudioSettings, H::Hint, true},
    {"Window.VideoProps", PictureSettings, H::Hint, true},
    {"Window.SubProps", SubtitleSettings, H::Hint, true},
    {"Window.Filters", FilterGraph, H::Hint, true},
    {"Window.FileInfo", FileInfo, H::Hint, true},
    {"PlayList.Prev", PrevFile, H::Name, true},
    {"PlayList.Next", NextFile, H::Hint, true},
    {"PlayList.OpenFiles", OpenFiles, H::Name, true},
    {"Audio.Mute", Mute, H::Name, false},
    {"PList.Play", PlayCursor, H::Hint, false},
    {"PList.AddFiles", AddFiles, H::Hint, false},
    {"PList.AddDir", AddFolder, H::Name, false},
    {"PList.Remove", DeleteSelected, H::Hint, false},
    {"PList.Clear", ClearPlayList, H::Name, false},
    {"PList.MoveUp", MoveUp, H::Name, false},
    {"PList.MoveDown", MoveDown, H::Name, false},
    {"PList.Shuffle", Shuffle, H::Name, false},
    {"PList.ShowMarks", ShowBookmarks, H::Name, false},
    {"PList.Repeat", RepeatList, H::Hint, false},
    {"PList.Report", PlayListReport, H::Name, false},
    {"PList.Save", SavePlayList, H::Name, false},
    {"PList.Jump", JumpToFile, H::Name, true},
    {"PList.Search", ShowInFileManager, H::Name, true},
    {"PList.Sort", SortByPath, H::Name, true},
    {"PList.VisShuffle", Randomize, H::Name, true},
    {"File.OpenDVD", OpenDiscFolder, H::Name, true},
    {"File.PlayDVD", PlayDisc, H::Name, true},
    {"File.OSDInfo", OSDInfo, H::Name, true},
    {"File.OpenFile_Fullscr", OpenChooser, H::Name, true},
    {"Seek.SetBookmark", AddBookmark, H::Name, true},
    {"Seek.SetOE", MarkOpeningEnding, H::Name, true},
    {"Sound.Switch", NextAudioStream, H::Name, true},
    {"Video.RatioSwitch", NextAspectPreset, H::Name, true},
    {"Video.ScreenshotCB", ScreenShotToClipboard, H::Name, true},
    {"Video.SaveThumbs", SaveThumbnails, H::Name, true},
    {"Video.SaveScreensPack", SaveScreenshotPack, H::Name, true},
    {"Subtitles.Open_Fullscr", ChooseSubtitles, H::Name, true},
    {"Subtitles.Switch", NextSubsStream, H::Name, true},
    {"Subtitles.Show", ShowSubtitles, H::Name, false},
    {"Application.Scheduler", Scheduler, H::Hint, false},
    {"Application.PowerOff", PowerOff, H::Name, false},
    {"Application.Hibernate", Hibernate, H::Name, true},
    {"Application.MonitorOff", MonitorOff, H::Name, true},
    {"Application.OpenScrFolder", OpenScreenshotFolder, H::Name, true},
    {"About.DevLink", kDevLinkKey, H::Name, false},
};

}  // namespace

std::span<const TModelRow> ModelTable() { return kModels; }

const TModelRow *FindModelRow(const QString &name) {
  // The first match wins, so "playback.play" finds Playback.Play, and a second row whose name
  // differs only in letter case would never be reached.
  for (const TModelRow &r : kModels)
    if (name.compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0) return &r;
  return nullptr;
}

QString ModelHintKey(const QString &name) {
  const TModelRow *r = FindModelRow(name);
  // An unknown name and a row marked None, such as Application.OpenPlayPause, both give an empty
  // string, so the caller cannot tell them apart.
  if (!r || r->hint == TModelHint::None) return {};
  // App.About is marked Hint and takes the hint key of About; App.Exit is marked Name and takes
  // the name key of Exit.
  return r->hint == TModelHint::Hint ? CommandHintKey(r->command) : CommandLangKey(r->command);
}
