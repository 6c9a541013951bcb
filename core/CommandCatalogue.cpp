/*
 * Holds every command as one constant row and derives the rest from those rows: category sizes,
 * identifier lists, language keys and default bindings. Small builder functions add a check rule,
 * an aspect pair or a gating slot to a plain row. A compile-time check ties each table row's
 * position to its identifier, so a misplaced row stops the build. Lookups scan the rows from the
 * start and hand out pointers into the table, which live as long as the program.
 */
#include "core/CommandCatalogue.h"

#include "core/MainWindowServices.h"

namespace {

// A plain row keeps the struct's defaults: check rule Buttons, aspect pair 0,0 and no gate. An
// absent chord or button is "" and not a null pointer, because later code reads its first
// character without a test.
constexpr TCommandInfo row(Cmd::Id id, int category, const char *chord = "", const char *button = "") {
  return TCommandInfo{id, category, chord, button};
}
// Works on a copy and returns it, so the builders can be nested around row() and still yield a
// constant.
constexpr TCommandInfo checked(TCommandInfo r, TCheckRule rule) {
  r.check = rule;
  return r;
}
// Sets the rule together with the pair, since the pair is only compared under AspectPair. Besides
// real ratios the pairs serve as markers: 0,0 for the original aspect, 1,0 and 0,1 for fitting
// width and height, -1,-1 for free stretching.
constexpr TCommandInfo aspect(TCommandInfo r, int x, int y) {
  r.check = TCheckRule::AspectPair;
  r.aspectX = x;
  r.aspectY = y;
  return r;
}
constexpr TCommandInfo gated(TCommandInfo r, int slot) {
  r.gateSlot = slot;
  return r;
}

// CommandCategoryOf also returns -1 for an unknown identifier, so that result alone does not tell
// an outside row from a missing one.
constexpr int kOutside = -1;

using namespace Cmd;

// Row order is part of the data: the n-th row of a category, counted from 0, must have the
// category's first identifier plus n. FrameBackward is row 1 of category 2, so 150 + 1 = 151. A
// new table command goes at the end of its category with the next identifier, and CommandCount and
// CatalogueSize grow with it.
constexpr std::array<TCommandInfo, CatalogueSize> kCatalogue = {{
    // 0: files and media information
    row(OpenFiles, 0, "F2", "Button_1"),
    row(FileInfo, 0, "Ctrl+I"),
    row(OSDInfo, 0, "I"),
    row(OpenURL, 0, "U"),
    row(EntryInfo, 0),
    row(ClearMediaHistory, 0),
    row(PlayDisc, 0, "F3"),
    row(OpenDiscFolder, 0, "Alt+F3"),
    row(OpenChooser, 0),
    // 1: playback
    row(Stop, 1, "Alt+Q"),
    row(Play, 1, "X"),
    row(PlayPause, 1, "Space", "Play/Pause"),
    row(SpeedPlay, 1, "Ctrl+X"),
    row(Pause, 1, "V"),
    row(Drives, 1),
    row(FilterGraph, 1, "F9"),
    row(SpeedUp, 1),
    row(SpeedDown, 1),
    // 2: frame step, seeking, bookmarks, A-B repeat
    row(FrameForward, 2, "Ctrl+Right"),
    row(FrameBackward, 2, "Ctrl+Left"),
    row(SeekForward, 2, "Right", "Source"),
    row(SeekBackward, 2, "Left", "Audio"),
    row(SeekForwardLarge, 2, "Shift+Right"),
    row(SeekBackwardLarge, 2, "Shift+Left"),
    row(Rewind, 2, "BkSp"),
    row(AddBookmark, 2, "B"),
    row(MarkOpeningEnding, 2, "O"),
    row(Resume, 2, "L"),
    row(ABRepeat, 2, "Alt+R"),
    // 3: window modes
    row(MinimalMode, 3, "`", "Mode"),
    row(PlayList, 3, "P"),
    gated(row(FullScreen, 3, "Enter", "Full_screen"), slotFullScreen),
    row(NativeSize, 3, "Home"),
    row(StayOnTop, 3, "A"),
    row(Minimize, 3, "End"),
    row(Maximize, 3, "Alt+Enter"),
    row(AdvancedPlayList, 3, "Alt+P"),
    // 4: playlist
    row(NextFile, 4, "PageDown", "Ch_Down"),
    row(PrevFile, 4, "PageUp", "Ch_Up"),
    row(PlayCursor, 4, "Ctrl+Enter"),
    row(AddFiles, 4, "Insert"),
    row(AddFolder, 4, "Shift+Insert"),
    row(DeleteSelected, 4, "Delete"),
    row(ClearPlayList, 4, "Shift+Delete"),
    row(SavePlayList, 4),
    row(MoveUp, 4, "Ctrl+Up"),
    row(MoveDown, 4, "Ctrl+Down"),
    row(Shuffle, 4),
    row(SortByPath, 4, "Ctrl+Home"),
    row(PlayListReport, 4, "Ctrl+R"),
    row(RepeatList, 4, "R"),
    row(ShowBookmarks, 4, "\\"),
    row(JumpToFile, 4, "Ctrl+J"),
    row(ShowInFileManager, 4, "Ctrl+F"),
    row(MoveToTrash, 4, "F8"),
    checked(row(RepeatOneFile, 4, "Shift+R"), TCheckRule::RepeatOneFile),
    row(Randomize, 4),
    // 5: picture, screenshots, window scale
    row(PictureSettings, 5, "Shift+V"),
    gated(row(ScreenShot, 5, "F12"), slotScreenShot),
    gated(row(ScreenShotToClipboard, 5, "Ctrl+F12"), slotScreenShot),
    row(SaveThumbnails, 5),
    row(SaveScreenshotPack, 5),
    row(Window50, 5, "Alt+1"),
    row(Window100, 5, "Alt+2"),
    row(Window200, 5, "Alt+4"),
    aspect(row(AspectOriginal, 5, "Shift+`"), 0, 0),
    aspect(row(Aspect16x9, 5, "Shift+1"), 16, 9),
    aspect(row(Aspect4x3, 5, "Shift+2"), 4, 3),
    aspect(row(FitWidth, 5, "Shift+3"), 1, 0),
    aspect(row(FitHeight, 5, "Shift+4"), 0, 1),
    checked(row(AspectCustom, 5, "Shift+5"), TCheckRule::AspectCustom),
    row(CustomAspectWindow, 5, "Shift+6"),
    aspect(row(FreeStretch, 5, "Shift+7"), -1, -1),
    row(ZoomIn, 5, "="),
    row(ZoomOut, 5, "-"),
    row(BrightnessUp, 5, "Shift+NP+"),
    row(BrightnessDown, 5, "Shift+NP-"),
    row(ContrastUp, 5, "Ctrl+NP+"),
    row(ContrastDown, 5, "Ctrl+NP-"),
    row(SaturationUp, 5, "Alt+NP+"),
    row(SaturationDown, 5, "Alt+NP-"),
    row(ResetColours, 5, "NP*"),
    row(RestoreWindow, 5, "Alt+`"),
    row(NextAspectPreset, 5, "NP.", "Aspect"),
    row(DebugInfo, 5, "Q"),
    row(CopyInfo, 5),
    row(Statistics, 5, "Ctrl+Q"),
    row(Window150, 5, "Alt+3"),
    // 6: subtitles
    row(OpenSubtitles, 6, "Alt+S", "Button_2"),
    checked(row(ShowSubtitles, 6, "S"), TCheckRule::SubtitlesShown),
    gated(row(SubtitleSettings, 6, "Shift+S"), slotSubtitleSettings),
    row(SubsDelayUp, 6, "Ctrl+,"),
    row(SubsDelayDown, 6, "Ctrl+."),
    row(NextSubsStream, 6, "Ctrl+/", "Teletext"),
    row(SubsDebug, 6, "Shift+Q"),
    row(ChooseSubtitles, 6),
    row(SubtitleNavigator, 6, "Ctrl+S"),
    // 7: audio
    row(AudioSettings, 7, "Shift+A"),
    row(VolumeUp, 7, "Up", "Vol_+"),
    row(VolumeDown, 7, "Down", "Vol_-"),
    row(Mute, 7, "M"),
    row(ExternalAudio, 7, "Alt+A"),
    row(NextAudioStream, 7, "/", "OK"),
    row(AudioDelayUp, 7, "NP+"),
    row(AudioDelayDown, 7, "NP-"),
    // 8: application and system
    row(Preferences, 8, "F10"),
    row(Help, 8, "Ctrl+F1"),
    row(About, 8, "F1"),
    row(Exit, 8, "Esc", "Power"),
    row(PowerOff, 8),
    row(Hibernate, 8, "", "Sleep"),
    row(MonitorOff, 8, "", "Freeze"),
    checked(row(HibernateAfterPlaylist, 8, "H"), TCheckRule::HibernateAtEnd),
    checked(row(PowerOffAfterPlaylist, 8, "Ctrl+P"), TCheckRule::PowerOffAtEnd),
    row(ForgetMediaSettings, 8),
    row(RemoteHelp, 8),
    checked(row(Scheduler, 8), TCheckRule::SchedulerOn),
    // 9: DVD menus and chapters
    row(DVDTitleMenu, 9, "F4"),
    row(DVDRootMenu, 9, "F5"),
    row(DVDSubtitleMenu, 9),
    row(DVDAudioMenu, 9),
    row(DVDAngleMenu, 9),
    row(DVDChapterMenu, 9),
    row(PrevChapter, 9, "Ctrl+PageUp"),
    row(NextChapter, 9, "Ctrl+PageDown"),
    // Outside the table
    row(HideFromBoss, kOutside),
    row(OpenScreenshotFolder, kOutside),
    row(UpdateVideoPosition, kOutside),
    row(Restart, kOutside),
}};

// Each category's rows are contiguous identifiers from its first one, in category order, and
// the ten categories hold the table's 125 identifiers.
constexpr std::array<int, CommandCategoryCount> categorySizes() {
  std::array<int, CommandCategoryCount> sizes{};
  // Outside rows are skipped because their category, -1, cannot be used as an index.
  for (const TCommandInfo &r : kCatalogue)
    if (r.category >= 0) ++sizes[std::size_t(r.category)];
  return sizes;
}

// Proves at compile time what the header promises about order. Category 1, for example, has nine
// rows, so they must carry 100 to 108 without a gap.
constexpr bool wellFormed() {
  int at = 0, total = 0;
  for (int c = 0; c < CommandCategoryCount; ++c) {
    // The index `at` runs on across categories while i restarts: category 0 takes rows 0 to 8, so
    // category 1 starts at row 9.
    for (int i = 0; i < categorySizes()[std::size_t(c)]; ++i, ++at)
      if (kCatalogue[std::size_t(at)].category != c || kCatalogue[std::size_t(at)].id != CategoryFirstId(c) + i)
        return false;
    total += categorySizes()[std::size_t(c)];
  }
  // What is left after the ten categories must be outside rows without a default chord or button;
  // a non-zero first character means the text is not empty.
  for (; at < CatalogueSize; ++at) {
    if (kCatalogue[std::size_t(at)].category != kOutside) return false;
    if (*kCatalogue[std::size_t(at)].chord || *kCatalogue[std::size_t(at)].button) return false;
  }
  return total == CommandCount;
}
static_assert(wellFormed(), "the catalogue's categories must be contiguous and hold 125 identifiers");

}  // namespace

// Computed from constant data, so it is ready before any code runs at start-up and other static
// initialisers may read it.
const std::array<int, CommandCategoryCount> CategorySizes = categorySizes();

const std::array<TCommandInfo, CatalogueSize> &CommandCatalogue() { return kCatalogue; }

// Returns nullptr for Cmd::None as for any other identifier without a row, so callers must test
// the result.
const TCommandInfo *FindCommandInfo(int id) {
  for (const TCommandInfo &r : kCatalogue)
    if (r.id == id) return &r;
  return nullptr;
}

int CommandCategoryOf(int id) {
  const TCommandInfo *r = FindCommandInfo(id);
  return r ? r->category : -1;
}

// The order comes straight from the table. Outside rows are left out, so loading or clearing
// bindings through this list creates no records for them.
QList<int> AllCommandIds() {
  QList<int> ids;
  ids.reserve(CommandCount);
  for (const TCommandInfo &r : kCatalogue)
    if (r.category >= 0) ids.append(r.id);
  return ids;
}

QList<int> AllCatalogueIds() {
  QList<int> ids;
  ids.reserve(CatalogueSize);
  for (const TCommandInfo &r : kCatalogue) ids.append(r.id);
  return ids;
}

// Pads to at least three digits with zeros: 50 gives "Command.050", while 1800 stays
// "Command.1800".
QString CommandLangKey(int id) { return QStringLiteral("Command.%1").arg(id, 3, 10, QLatin1Char('0')); }
QString CommandHintKey(int id) { return QStringLiteral("Hint.") + CommandLangKey(id); }

QString CategoryLangKey(int category) { return QStringLiteral("Command.Category.%1").arg(category); }

// The list is built on the first call and kept. One of the two texts is enough for an entry:
// Hibernate has an empty chord and the button "Sleep". The entries share the table's literal
// texts, so nothing needs freeing.
const QList<TDefaultBinding> &DefaultBindings() {
  static const QList<TDefaultBinding> bindings = [] {
    QList<TDefaultBinding> list;
    for (const TCommandInfo &r : kCatalogue)
      if (*r.chord || *r.button) list.append(TDefaultBinding{r.id, r.chord, r.button});
    return list;
  }();
  return bindings;
}
