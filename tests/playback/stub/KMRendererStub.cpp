// A recording stand-in for the renderer library: every entry point logs its call; the
// transport entry points keep a tiny state so the engine can be driven without media.
// Built with KM_STUB_OMIT_THUMBNAILS it lacks one export (Lib_Video_SaveThumbnails).
#include "renderer/KMRendererApi.h"
#include "KMRendererStub.h"

#include <algorithm>

#include <unistd.h>

namespace {
// The one state behind the whole library. Entry points write what they were told into it and
// answer from it, and a test reads and scripts it through KMStub_State. No entry point clears the
// logs, so calls, states and seeks grow across opens until the test empties them.
KMStubState g;
// Each renderer entry point calls this before doing anything else, so a call that then fails is
// still logged. The name must equal the export's spelling, because KMStubState::count compares
// whole strings.
void Record(const char *name) { g.calls.emplace_back(name); }
}  // namespace

// Hands out the live state, not a copy: a field changed by the test counts from the next call on.
// The library keeps ownership, so the caller must not delete it. This call is not logged itself.
extern "C" KM_RENDERER_API KMStubState *KMStub_State() { return &g; }

// Both paths are stored before the outcome is decided, so a test can also inspect what a failed
// open was given. A failing open returns before state, position and loaded are touched: after an
// earlier good open, loaded stays true and the old position remains.
extern "C" KM_RENDERER_API HRESULT Lib_Playback_OpenFile(const char16_t *mediaPath, const char16_t *subtitlePath) {
  Record("Lib_Playback_OpenFile");
  // A null pointer cannot be assigned to a u16string, so it is stored as a marker text. That also
  // lets a test tell null from an empty path.
  g.openedMedia = mediaPath ? mediaPath : u"(null)";
  g.openedSub = subtitlePath ? subtitlePath : u"(null)";
  // The match is on the whole path, so a folder name counts too: "/tmp/broken/a.mkv" fails just as
  // "broken.mkv" does.
  if (g.openedMedia.find(u"broken") != std::u16string::npos) return E_FAIL;
#ifdef KM_STUB_STUCK_OPEN
  // Built as a library whose open of a file named "...stuck..." never returns, as a read that
  // hangs for good would.
  if (g.openedMedia.find(u"stuck") != std::u16string::npos)
    for (;;) ::pause();
#endif
  // A good open ends stopped at 0, and playing takes a separate Lib_Playback_SetState. The rate
  // and the scripted duration keep their values.
  g.state = KM_STATE_STOPPED;
  g.position = 0;
  g.loaded = true;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Playback_GetState(int32_t *state) {
  Record("Lib_Playback_GetState");
  *state = g.state;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Playback_SetState(int32_t state) {
  Record("Lib_Playback_SetState");
  // The list keeps each request while g.state keeps the last one: setting 2 and then 1 leaves
  // states {2, 1} and state 1. A value is neither checked nor dropped as a repeat, and no open
  // file is needed.
  g.states.push_back(state);
  g.state = state;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Playback_GetPosition(int64_t *positionMs) {
  Record("Lib_Playback_GetPosition");
  *positionMs = g.position;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Playback_SetPosition(int64_t positionMs, int32_t flags) {
  Record("Lib_Playback_SetPosition");
  if (!g.loaded) return E_FAIL;  // as the library: nothing open, no seek
  // Reached only with a file open, so a refused seek shows in calls but not in seeks.
  g.seeks.push_back({'S', positionMs, flags});
  // Taken exactly as given, with no limit at the duration and no key-frame rounding: with
  // keyFrameSpacing 10000, a target of 14000 gives 14000 here, where a key-frame jump would give
  // 10000.
  g.position = positionMs;
  return S_OK;
}
namespace {
// Where a jump lands under the stand-in's key-frame model.
std::int64_t Landing(std::int64_t target, bool keyFrame) {
  // A spacing of 0 means a key frame on every position, and returning here also keeps the division
  // below from dividing by zero.
  if (!keyFrame || g.keyFrameSpacing <= 0) return target;
  // Integer division drops the remainder: with spacing 10000, target 14999 gives 1 * 10000 =
  // 10000, and target 20000 stays 20000.
  return target / g.keyFrameSpacing * g.keyFrameSpacing;
}
}  // namespace

// A forward key-frame jump may move backwards, since Landing rounds down without looking at the
// current position: at 12000 with spacing 10000, a jump to 15000 lands on 10000.
extern "C" KM_RENDERER_API HRESULT Lib_Playback_JumpForward(int64_t targetMs, int32_t keyFrame) {
  Record("Lib_Playback_JumpForward");
  if (!g.loaded) return E_FAIL;  // as the library: nothing open, no seek
  g.seeks.push_back({'F', targetMs, keyFrame});
  // stuckJump holds back only key-frame jumps; one with keyFrame 0 still moves. The seek is
  // already logged and S_OK follows either way, so a caller notices a stuck jump only by reading
  // the position.
  if (!(g.stuckJump && keyFrame)) g.position = Landing(targetMs, keyFrame != 0);
  return S_OK;
}
// Differs from the forward jump only in the logged name and the 'B' mark. The target is not
// compared with the current position, and it rounds down as well: 22000 with spacing 10000 lands
// on 20000.
extern "C" KM_RENDERER_API HRESULT Lib_Playback_JumpBackward(int64_t targetMs, int32_t keyFrame) {
  Record("Lib_Playback_JumpBackward");
  if (!g.loaded) return E_FAIL;  // as the library: nothing open, no seek
  g.seeks.push_back({'B', targetMs, keyFrame});
  if (!(g.stuckJump && keyFrame)) g.position = Landing(targetMs, keyFrame != 0);
  return S_OK;
}
// Reports 0 until an open succeeds and again after Lib_System_CleanUp, though g.duration itself is
// kept for the next open.
extern "C" KM_RENDERER_API HRESULT Lib_Playback_GetDuration(int64_t *durationMs) {
  Record("Lib_Playback_GetDuration");
  *durationMs = g.loaded ? g.duration : 0;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Playback_GetRate(float *rate) {
  Record("Lib_Playback_GetRate");
  *rate = g.rate;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Playback_SetRate(float rate) {
  Record("Lib_Playback_SetRate");
  g.rate = rate;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Playback_FrameStep(int32_t frames) {
  Record("Lib_Playback_FrameStep");
  return S_OK;
}
// Kinds other than title and chapter count 0. The parent is ignored, so the same chapters are
// reported under whatever title is asked for.
extern "C" KM_RENDERER_API HRESULT Lib_Playback_GetPartsCount(int32_t kind, int32_t parent, int32_t *count) {
  Record("Lib_Playback_GetPartsCount");
  *count = kind == KM_PART_TITLE ? g.titles : kind == KM_PART_CHAPTER ? int32_t(g.chapterNames.size()) : 0;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Playback_GetPartName(int32_t kind, int32_t parent, int32_t index, char16_t **text) {
  Record("Lib_Playback_GetPartName");
  // Indexes start at 0: with three chapters, 0 to 2 are valid. S_FALSE passes a SUCCEEDED test, so
  // a caller has to compare with S_OK to learn that no name was written; *text is left alone.
  if (kind != KM_PART_CHAPTER || index < 0 || index >= int32_t(g.chapterNames.size())) return S_FALSE;
  // The name goes into the buffer that *text already points to, which must hold the name and one
  // unit more, because the copy brings no terminator.
  std::copy(g.chapterNames[index].begin(), g.chapterNames[index].end(), *text);
  (*text)[g.chapterNames[index].size()] = 0;
  return S_OK;
}
// The answer is -1 for kinds other than chapters, and for chapters too until Lib_Playback_GoToPart
// or the test sets one.
extern "C" KM_RENDERER_API HRESULT Lib_Playback_GetCurrentPart(int32_t kind, int32_t *index) {
  Record("Lib_Playback_GetCurrentPart");
  *index = kind == KM_PART_CHAPTER ? g.currentChapter : -1;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Playback_GoToPart(int32_t kind, int32_t title, int32_t chapter) {
  Record("Lib_Playback_GoToPart");
  // Calls are flattened into one list, three entries each: call i, counted from 0, is at 3i to 3i
  // + 2, so the second call's chapter is entry 5.
  g.goToParts.insert(g.goToParts.end(), {kind, title, chapter});
  // Going to a title is logged but leaves the current chapter as it was. The chapter is not
  // checked against chapterNames.
  if (kind == KM_PART_CHAPTER) g.currentChapter = chapter;
  return S_OK;
}
// Like Lib_Playback_NextChapter, this only logs and does not move currentChapter, so a test checks
// it through calls.
extern "C" KM_RENDERER_API HRESULT Lib_Playback_PrevChapter(void) {
  Record("Lib_Playback_PrevChapter");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Playback_NextChapter(void) {
  Record("Lib_Playback_NextChapter");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Sound_GetStreamVolume(int32_t stream, int32_t *volume) {
  Record("Lib_Sound_GetStreamVolume");
  return S_OK;
}
// The volume is not stored, so a test can see that the call came but not its value.
extern "C" KM_RENDERER_API HRESULT Lib_Sound_SetStreamVolume(int32_t stream, int32_t volume) {
  Record("Lib_Sound_SetStreamVolume");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Sound_GetStreamBallance(int32_t stream, int32_t *balance) {
  Record("Lib_Sound_GetStreamBallance");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Sound_SetStreamBallance(int32_t stream, int32_t balance) {
  Record("Lib_Sound_SetStreamBallance");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Sound_GetStreamsCount(int32_t *count) {
  Record("Lib_Sound_GetStreamsCount");
  *count = g.audioCount;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Sound_GetStreamIndex(int32_t *index) {
  Record("Lib_Sound_GetStreamIndex");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Sound_GetExternalStreamIndex(int32_t *index) {
  Record("Lib_Sound_GetExternalStreamIndex");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Sound_GetStreamName(int32_t index, char16_t **text) {
  Record("Lib_Sound_GetStreamName");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Sound_SwitchStream(int32_t index) {
  Record("Lib_Sound_SwitchStream");
  // Only the history is kept: unlike the subtitle switch, no current index is updated.
  g.audioSwitches.push_back(index);
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Sound_GetParams(TAudioParams *params) {
  Record("Lib_Sound_GetParams");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Sound_SetParams(const TAudioParams *params) {
  Record("Lib_Sound_SetParams");
  // The struct copy takes OutDevice as a bare pointer. The text is copied separately below, so a
  // test can read audioDevice even after the caller's string is gone.
  g.audio = *params;
  g.audioDevice = params->OutDevice ? params->OutDevice : u"(null)";
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Sound_LoadExternal(const char16_t *path) {
  Record("Lib_Sound_LoadExternal");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Sound_GetEqParams(TEqParams *params) {
  Record("Lib_Sound_GetEqParams");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Sound_SetEqParams(const TEqParams *params) {
  Record("Lib_Sound_SetEqParams");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Subs_GetStreamsCount(int32_t *count) {
  Record("Lib_Subs_GetStreamsCount");
  *count = g.subsCount;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Subs_GetStreamIndex(int32_t *index) {
  Record("Lib_Subs_GetStreamIndex");
  *index = g.subsIndex;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Subs_GetExternalFileName(char16_t **text) {
  Record("Lib_Subs_GetExternalFileName");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Subs_GetStreamName(int32_t index, int32_t wantFilePath, char16_t **text) {
  Record("Lib_Subs_GetStreamName");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Subs_SwitchStream(int32_t index) {
  Record("Lib_Subs_SwitchStream");
  // The history goes to subsSwitches, while subsIndex is what Lib_Subs_GetStreamIndex answers
  // next. The index is not checked against subsCount.
  g.subsSwitches.push_back(index);
  g.subsIndex = index;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Subs_ShowHideStream(int32_t hide) {
  Record("Lib_Subs_ShowHideStream");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Subs_GetParams(TSubsParams *params) {
  Record("Lib_Subs_GetParams");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Subs_SetParams(const TSubsParams *params) {
  Record("Lib_Subs_SetParams");
  g.subs = *params;
  // The font name gets its own copy for the same reason as the audio device: g.subs holds only the
  // caller's pointer.
  g.subsFont = params->FontName ? params->FontName : u"(null)";
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Subs_LoadExternal(const char16_t *path) {
  Record("Lib_Subs_LoadExternal");
  // Only a scripted success adds a stream, so a refused load leaves the count and the list as they
  // were. The new stream is not selected: subsCount goes from 0 to 1 while subsIndex stays.
  if (g.subsLoadResult == S_OK) {
    g.subsLoaded.emplace_back(path);
    ++g.subsCount;
  }
  return g.subsLoadResult;
}
extern "C" KM_RENDERER_API HRESULT Lib_Video_UpdatePosition(void) {
  Record("Lib_Video_UpdatePosition");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Video_CulcDrawRect(int32_t left, int32_t top, int32_t right, int32_t bottom, TKMRect *drawRect) {
  Record("Lib_Video_CulcDrawRect");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Video_GetParams(TVideoParams *params) {
  Record("Lib_Video_GetParams");
  *params = g.video;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Video_SetParams(const TVideoParams *params) {
  Record("Lib_Video_SetParams");
  // The whole struct is replaced, and Lib_Video_GetParams returns it as it was last set, or the
  // header's defaults before that. A caller changing one field must fill in the others too.
  g.video = *params;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Video_GetFormat(TVideoFormat *format) {
  Record("Lib_Video_GetFormat");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Video_DisplayModeChanged(void) {
  Record("Lib_Video_DisplayModeChanged");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Video_SaveScreenshot(const char16_t *path, int32_t formatCode, int32_t timeStamp, const char16_t *infoText) {
  Record("Lib_Video_SaveScreenshot");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Video_SaveScreenshotsPack(const char *basePath, int32_t formatCode, int32_t count, int32_t timeStamp, const char16_t *infoText) {
  Record("Lib_Video_SaveScreenshotsPack");
  return S_OK;
}
#ifndef KM_STUB_OMIT_THUMBNAILS
// With KM_STUB_OMIT_THUMBNAILS defined the symbol does not exist at all, so looking it up fails,
// which is different from a call returning an error. Otherwise the test picks the result, and
// params is not read.
extern "C" KM_RENDERER_API HRESULT Lib_Video_SaveThumbnails(const TThumbnailParams *params) {
  Record("Lib_Video_SaveThumbnails");
  return g.thumbnailsResult;
}
#endif
extern "C" KM_RENDERER_API HRESULT Lib_Video_ColorControl(int32_t brightness, int32_t contrast, int32_t reserved, int32_t saturation) {
  Record("Lib_Video_ColorControl");
  g.colour[0] = brightness;
  g.colour[1] = contrast;
  // The reserved argument is left out, so the array is packed: slot 2 holds saturation, the fourth
  // argument.
  g.colour[2] = saturation;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Video_DisplayMessage(int32_t positionCode, const char16_t *text, int32_t durationMs, int32_t fontSize, const char16_t *fontFamily, int32_t textColor, int32_t outlineColor) {
  Record("Lib_Video_DisplayMessage");
  g.messagePosition = positionCode;
  // Keeps only the latest message and needs a non-null text; font and colours are not kept.
  g.messageText = text;
  g.messageDuration = durationMs;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Video_UpdateMessage(void) {
  Record("Lib_Video_UpdateMessage");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Video_StreamConnected(int32_t *connected) {
  Record("Lib_Video_StreamConnected");
  *connected = 1;
  return S_OK;
}
// Shares menuResult with Lib_DVD_SetAngle, so scripting one scripts both. It starts as E_NOTIMPL,
// as if menus and angles were unsupported.
extern "C" KM_RENDERER_API HRESULT Lib_DVD_SetMenu(int32_t menuId, int32_t reserved) {
  Record("Lib_DVD_SetMenu");
  return g.menuResult;
}
extern "C" KM_RENDERER_API HRESULT Lib_DVD_GetAnglesCount(int32_t *count) {
  Record("Lib_DVD_GetAnglesCount");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_DVD_GetAngleName(int32_t index, char16_t **text) {
  Record("Lib_DVD_GetAngleName");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_DVD_SetAngle(int32_t index) {
  Record("Lib_DVD_SetAngle");
  return g.menuResult;
}
extern "C" KM_RENDERER_API HRESULT Lib_DVD_SetDefaultLangs(const char16_t *audioLang, const char16_t *subtitleLang, const char16_t *menuLang) {
  Record("Lib_DVD_SetDefaultLangs");
  // The first part is made a u16string because two plain pointers cannot be added. "en", "ru" and
  // "de" give "en|ru|de". All three must be non-null, as there is no "(null)" marker here.
  g.langs = std::u16string(audioLang) + u"|" + subtitleLang + u"|" + menuLang;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_System_Setup(const TRendererSetup *setup) {
  Record("Lib_System_Setup");
  g.setup = *setup;
  // From here on Lib_System_GetNotify accepts only notifications carrying this generation.
  g.generation = setup->Generation;
  g.subtitleFolders = setup->SubtitleFolders ? setup->SubtitleFolders : u"(null)";
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_System_GetNotify(int32_t *code) {
  Record("Lib_System_GetNotify");
  // *code is both input and output: it arrives with a generation packed in and leaves as the bare
  // code, or as 0 when it belongs to another generation. After a setup with generation 7, a
  // notification made under 6 becomes 0, still with S_OK.
  if (KMNotifyGeneration(*code) != g.generation) *code = 0;
  else *code = KMNotifyCode(*code);
  return S_OK;
}
// Afterwards seeks fail and the duration reads 0 until the next open. The position, the opened
// paths and the logs survive, so a test can inspect them after the engine has shut down.
extern "C" KM_RENDERER_API HRESULT Lib_System_CleanUp(void) {
  Record("Lib_System_CleanUp");
  g.loaded = false;
  g.state = KM_STATE_STOPPED;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_System_ShowDebugInfo(int32_t show) {
  Record("Lib_System_ShowDebugInfo");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_System_ShowBattery(int32_t show, int32_t percent, int32_t transparency, int32_t positionCode) {
  Record("Lib_System_ShowBattery");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_System_GetMediaInfo(char16_t **text) {
  Record("Lib_System_GetMediaInfo");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_System_ExtMediaInfoOpen(const char16_t *path) {
  Record("Lib_System_ExtMediaInfoOpen");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_System_GetExtMediaInfo(int32_t streamKind, int32_t streamIndex, const char16_t *key, char16_t **text) {
  Record("Lib_System_GetExtMediaInfo");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_System_ExtMediaInfoClose(void) {
  Record("Lib_System_ExtMediaInfoClose");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_System_GetGraph(void **graph) {
  Record("Lib_System_GetGraph");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_System_GetLangsCount(int32_t *count) {
  Record("Lib_System_GetLangsCount");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_System_GetLangName(int32_t index, char16_t **text) {
  Record("Lib_System_GetLangName");
  // A negative index replaces the caller's pointer with null yet reports success, so a caller has
  // to check the pointer as well as the result.
  if (index < 0) { *text = nullptr; return S_OK; }
  // Index 0 is English, 2 is replaced by the overlong name below, and other positive indexes get
  // the non-ASCII name.
  const char16_t *name = index == 0 ? u"English" : u"Русский";
  std::u16string s(name);
  if (index == 2) s.assign(400, u'x');  // longer than any buffer
  // One unit is held back for the terminator, so the overlong name is cut to KM_TEXT_BUFFER_UNITS
  // - 1 units and the zero is still inside the buffer.
  const std::size_t n = std::min<std::size_t>(s.size(), KM_TEXT_BUFFER_UNITS - 1);
  std::copy(s.begin(), s.begin() + n, *text);
  (*text)[n] = 0;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_System_ShowStats(int32_t show) {
  Record("Lib_System_ShowStats");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_System_GetFFMpegCompiler(char16_t **text) {
  Record("Lib_System_GetFFMpegCompiler");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_System_GetLibAVCVersion(char16_t **text) {
  Record("Lib_System_GetLibAVCVersion");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Filters_GetFilters(void **filters) {
  Record("Lib_Filters_GetFilters");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Filters_GetFiltersCount(int32_t *count) {
  Record("Lib_Filters_GetFiltersCount");
  *count = int32_t(g.filterNames.size());
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Filters_GetFilterName(int32_t index, char16_t **text) {
  Record("Lib_Filters_GetFilterName");
  // A bad index sets the pointer to null, while Lib_Playback_GetPartName leaves it alone in the
  // same case.
  if (index < 0 || index >= int32_t(g.filterNames.size())) {
    *text = nullptr;
    return S_FALSE;
  }
  std::copy(g.filterNames[index].begin(), g.filterNames[index].end(), *text);
  (*text)[g.filterNames[index].size()] = 0;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Filters_HasPropertyPage(int32_t index, int32_t *hasPage) {
  Record("Lib_Filters_HasPropertyPage");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Filters_ShowFilterProperty(const char16_t *filterName, uint32_t parentWindow, int32_t index) {
  Record("Lib_Filters_ShowFilterProperty");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Filters_MultiProps_GetCount(int32_t filterIndex, int32_t *count) {
  Record("Lib_Filters_MultiProps_GetCount");
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_Filters_MultiProps_GetName(int32_t filterIndex, int32_t streamIndex, const char16_t **text, int32_t *group, int32_t *state) {
  Record("Lib_Filters_MultiProps_GetName");
  return S_OK;
}
// The call itself succeeds either way; whether the stream was taken is told only through
// *accepted, which the test scripts with multiAccepted.
extern "C" KM_RENDERER_API HRESULT Lib_Filters_MultiProps_SetStream(int32_t streamIndex, int32_t filterIndex, int32_t *accepted) {
  Record("Lib_Filters_MultiProps_SetStream");
  *accepted = g.multiAccepted;
  return S_OK;
}
extern "C" KM_RENDERER_API HRESULT Lib_DXVA_GetDescription(int32_t *value) {
  Record("Lib_DXVA_GetDescription");
  *value = g.dxva;
  return S_OK;
}

#ifdef KM_STUB_SLOW_LOAD
// Built as a library that loads slowly: while the dynamic loader relocates it (holding the
// locks that starting a thread needs too), an indirect function's resolver waits until the
// file KM_STUB_RELEASE_FILE exists (at most about 15 s), so a test can see what the rest of the
// process can do while a load is under way. The resolver runs before the library's own calls
// into other libraries are bound: it makes system calls directly.
#include <sys/syscall.h>
namespace {
// Constant-initialised, so it is valid when the resolver runs during relocation, and no later
// initialiser overwrites what the resolver stored.
bool g_releasedByFile = false;
void SlowTarget() {}
// The x86-64 Linux call convention: number in rax, arguments in rdi and rsi, with rcx and r11
// overwritten by the kernel. The memory clobber is needed because pointers are passed as plain
// integers. Errors come back as negative values, not through errno.
long RawCall(long number, long a, long b) {
  long result;
  asm volatile("syscall" : "=a"(result) : "a"(number), "D"(a), "S"(b) : "rcx", "r11", "memory");
  return result;
}
}  // namespace
extern "C" {
// The ifunc attribute below names this function by a string, so it needs C linkage to keep its
// name unmangled and must be defined in this same source file.
static void (*ResolveSlow())() {
  // Laid out as the kernel's timespec. 5000000 ns is 5 ms, and 3000 rounds of it make the 15 s
  // limit.
  struct {
    long seconds, nanoseconds;
  } pause = {0, 5000000};
  for (int i = 0; i < 3000 && !g_releasedByFile; ++i) {
    // Mode 0 asks only whether the file exists, and 0 means it does. The flag then ends the loop,
    // so the load goes on without another sleep.
    g_releasedByFile = RawCall(SYS_access, long(KM_STUB_RELEASE_FILE), 0) == 0;
    if (!g_releasedByFile) RawCall(SYS_nanosleep, long(&pause), 0);
  }
  return SlowTarget;
}
// A call to this runs the empty SlowTarget. Calls alone might be bound only when first made, so
// the pointer below, which needs the address at load time, is what forces the resolver to run
// during the load.
KM_RENDERER_API void KMStub_Slow() __attribute__((ifunc("ResolveSlow")));
// True when the load ended because the test let it, not because the wait gave up.
KM_RENDERER_API bool KMStub_ReleasedByFile() { return g_releasedByFile; }
}
// Makes the loader resolve KMStub_Slow while it relocates the library.
KM_RENDERER_API void (*volatile KMStub_SlowRef)() = &KMStub_Slow;
#endif
