#pragma once
// The command catalogue: the one table of every player command. Each row gives the command's
// identifier, its language key (display name), its category, the default key chord and
// remote-control button, how a menu decides its check mark, and which built-in button's
// enabled state gates it. The command table (key chords and buttons), the executor (which
// attaches one handler per identifier), the built-in buttons, the remote control and the
// menus read it; nothing else spells a command by number.
//
// Identifiers are stored and sent as integers (settings "Command.c050", WM_PLAYERCOMMAND), so
// Cmd::Id converts to int implicitly; code names them Cmd::FullScreen and so on.
//
// Constant data, no state: usable from any thread.
#include <QList>
#include <QString>

#include <array>

namespace Cmd {
enum Id : int {
  None = -1,  // an unbound chord; executing it does nothing

  // Category 0: files and information
  OpenFiles = 50,
  FileInfo = 51,
  OSDInfo = 52,
  OpenURL = 53,
  EntryInfo = 54,
  ClearMediaHistory = 55,
  PlayDisc = 56,
  OpenDiscFolder = 57,
  OpenChooser = 58,
  // Category 1: playback
  Stop = 100,
  Play = 101,
  PlayPause = 102,
  SpeedPlay = 103,
  Pause = 104,
  Drives = 105,
  FilterGraph = 106,
  SpeedUp = 107,
  SpeedDown = 108,
  // Category 2: frame step, seeking, bookmarks, A-B repeat
  FrameForward = 150,
  FrameBackward = 151,
  SeekForward = 152,
  SeekBackward = 153,
  SeekForwardLarge = 154,
  SeekBackwardLarge = 155,
  Rewind = 156,
  AddBookmark = 157,
  MarkOpeningEnding = 158,
  Resume = 159,
  ABRepeat = 160,
  // Category 3: window modes
  MinimalMode = 200,
  PlayList = 201,
  FullScreen = 202,
  NativeSize = 203,
  StayOnTop = 204,
  Minimize = 205,
  Maximize = 206,
  AdvancedPlayList = 207,
  // Category 4: playlist
  NextFile = 250,
  PrevFile = 251,
  PlayCursor = 252,
  AddFiles = 253,
  AddFolder = 254,
  DeleteSelected = 255,
  ClearPlayList = 256,
  SavePlayList = 257,
  MoveUp = 258,
  MoveDown = 259,
  Shuffle = 260,
  SortByPath = 261,
  PlayListReport = 262,
  RepeatList = 263,
  ShowBookmarks = 264,
  JumpToFile = 265,
  ShowInFileManager = 266,
  MoveToTrash = 267,
  RepeatOneFile = 268,
  Randomize = 269,
  // Category 5: picture, screenshots, window scale
  PictureSettings = 300,
  ScreenShot = 301,
  ScreenShotToClipboard = 302,
  SaveThumbnails = 303,
  SaveScreenshotPack = 304,
  Window50 = 305,
  Window100 = 306,
  Window200 = 307,
  AspectOriginal = 308,
  Aspect16x9 = 309,
  Aspect4x3 = 310,
  FitWidth = 311,
  FitHeight = 312,
  AspectCustom = 313,
  CustomAspectWindow = 314,
  FreeStretch = 315,
  ZoomIn = 316,
  ZoomOut = 317,
  BrightnessUp = 318,
  BrightnessDown = 319,
  ContrastUp = 320,
  ContrastDown = 321,
  SaturationUp = 322,
  SaturationDown = 323,
  ResetColours = 324,
  RestoreWindow = 325,
  NextAspectPreset = 326,
  DebugInfo = 327,
  CopyInfo = 328,
  Statistics = 329,
  Window150 = 330,
  // Category 6: subtitles
  OpenSubtitles = 350,
  ShowSubtitles = 351,
  SubtitleSettings = 352,
  SubsDelayUp = 353,
  SubsDelayDown = 354,
  NextSubsStream = 355,
  SubsDebug = 356,
  ChooseSubtitles = 357,
  SubtitleNavigator = 358,
  // Category 7: audio
  AudioSettings = 400,
  VolumeUp = 401,
  VolumeDown = 402,
  Mute = 403,
  ExternalAudio = 404,
  NextAudioStream = 405,
  AudioDelayUp = 406,
  AudioDelayDown = 407,
  // Category 8: application and system
  Preferences = 450,
  Help = 451,
  About = 452,
  Exit = 453,
  PowerOff = 454,
  Hibernate = 455,
  MonitorOff = 456,
  HibernateAfterPlaylist = 457,
  PowerOffAfterPlaylist = 458,
  ForgetMediaSettings = 459,
  RemoteHelp = 460,
  Scheduler = 461,
  // Category 9: DVD menus and chapters
  DVDTitleMenu = 500,
  DVDRootMenu = 501,
  DVDSubtitleMenu = 502,
  DVDAudioMenu = 503,
  DVDAngleMenu = 504,
  DVDChapterMenu = 505,
  PrevChapter = 506,
  NextChapter = 507,
  // Outside the table: reached only by other code, never bound by default
  HideFromBoss = 208,
  OpenScreenshotFolder = 463,
  UpdateVideoPosition = 1800,
  Restart = 2002,
};
}  // namespace Cmd

// How a menu decides the check mark beside a command. Every command is checked while a
// built-in button bound to it is down; a rule other than Buttons overrides that.
enum class TCheckRule : unsigned char {
  Buttons,         // only the built-in buttons
  SubtitlesShown,  // while subtitles are shown
  HibernateAtEnd,  // the hibernate-at-playlist-end flag
  PowerOffAtEnd,   // the power-off-at-playlist-end flag
  RepeatOneFile,   // the setting "Playlist.RepeatOneFile"
  SchedulerOn,     // a scheduler action is enabled
  AspectPair,      // the picture's aspect pair equals the row's pair (needs the picture model)
  AspectCustom,    // a positive pair other than 16:9 and 4:3 (needs the picture model)
};

// One command.
struct TCommandInfo {
  Cmd::Id id;
  int category;        // 0..9; -1 outside the table (no binding, no help page)
  const char *chord;   // default key chord, "" when unbound
  const char *button;  // default remote-control button, "" when none
  TCheckRule check = TCheckRule::Buttons;
  int aspectX = 0, aspectY = 0;  // the aspect pair of the aspect commands
  int gateSlot = -1;  // the built-in button whose Enabled state enables the command; -1 none
};

constexpr int CommandCategoryCount = 10;
// The 125 identifiers of the ten categories (the ones with bindings and help pages).
constexpr int CommandCount = 125;
// Every command the executor performs: the table's 125 and 208, 463, 1800, 2002.
constexpr int CatalogueSize = 129;
constexpr int NoCommand = Cmd::None;

// All rows: the ten categories in identifier order, then the identifiers outside the table.
const std::array<TCommandInfo, CatalogueSize> &CommandCatalogue();
// The row of `id`; nullptr when the catalogue has none.
const TCommandInfo *FindCommandInfo(int id);

// Category i (0..9) owns the identifiers from 50 * (i + 1) upwards, as many as its size.
constexpr int CategoryFirstId(int category) { return 50 * (category + 1); }
extern const std::array<int, CommandCategoryCount> CategorySizes;
// The category of `id`, -1 when it is not one of the table's 125.
int CommandCategoryOf(int id);
// The table's 125 identifiers in category order.
QList<int> AllCommandIds();
// Every catalogue identifier (129) in catalogue order.
QList<int> AllCatalogueIds();

// The language key of a command's display name ("Command.050") and of a category's
// ("Command.Category.0").
QString CommandLangKey(int id);
// The language key of a command's hint ("Hint.Command.050").
QString CommandHintKey(int id);
QString CategoryLangKey(int category);

// The default binding of every identifier that has one: {id, chord, button}.
struct TDefaultBinding {
  int id;
  const char *key;
  const char *lirc;
};
const QList<TDefaultBinding> &DefaultBindings();
