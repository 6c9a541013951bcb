// The exported entry points of libKMRenderer.so for the set-up, notices, information, filters and
// the additions beyond the 82 slots (outputs, renderer choices, decoders).
#include "renderer/RendererExportsCommon.h"

extern "C" {
#include <libavutil/avutil.h>
}

using namespace km;
using namespace km::exports;

extern "C" {

// ---- System (slots 59-73) -------------------------------------------------------------------

HRESULT Lib_System_Setup(const TRendererSetup *setup) {
  if (!setup) return E_POINTER;
  Library &L = lib();
  if (!L.engine.ensure()) return E_FAIL;
  {
    std::lock_guard<std::mutex> lock(L.m);
    L.setupGeneration = setup->Generation & KM_NOTIFY_GENERATION_MASK;
    const int32_t colors[5] = {setup->BatteryBorderColor, setup->BatteryBackColor,
                               setup->BatteryLowColor, setup->BatteryMiddleColor,
                               setup->BatteryHighColor};
    std::memcpy(L.batteryColors, colors, sizeof colors);
  }
  L.engine.setNotifyTarget(setup->MainWindow);
  setLogFile(setup->LogOpen && setup->LogPath ? toUtf8(setup->LogPath) : std::string());

  // Hardware decoding only where the user allowed an accelerated decoder.
  bool hw = false;
  for (int i = 3; i <= 6; ++i) hw = hw || setup->VideoFlags[i];
  // The video decoder's own values: how strictly a stream is checked before the hardware
  // takes it, and software decoding for standard-definition pictures.
  L.engine.setString("vd-lavc-check-hw-profile", km::HwProfileCheck(setup->HwCompatCheck));
  L.engine.setHwOffForSD(setup->HwOffForSD != 0);
  L.engine.setString("hwdec", km::RendererHwdec(setup->RendererCode, hw));
  {
    std::lock_guard<std::mutex> lock(L.m);
    L.acceleratedDecoders = hw;
  }
  // Decoders switched off are left out of libmpv's decoder lists. A record with no decoder
  // switch on at all carries no decoder choices (a caller that fills only the output part):
  // every decoder stays allowed rather than none.
  // The decoder list is asked of libmpv only when something is switched off.
  auto anyOn = [](const int32_t *flags, int n) { return std::any_of(flags, flags + n, [](int32_t f) { return f != 0; }); };
  std::vector<std::string> deniedVideo = anyOn(setup->VideoFlags, KM_VIDEO_FLAG_COUNT)
                                             ? km::DeniedVideoDecoders(setup->VideoFlags)
                                             : std::vector<std::string>();
  std::vector<std::string> deniedAudio = anyOn(setup->AudioFlags, KM_AUDIO_FLAG_COUNT)
                                             ? km::DeniedAudioDecoders(setup->AudioFlags)
                                             : std::vector<std::string>();
  // The per-format choices and the custom filters name decoders that are tried first; the
  // blocked filters name decoders that are never used. Each goes to the list of its kind.
  std::vector<std::string> preferredVideo, preferredAudio;
  auto sortByKind = [](const std::vector<std::string> &names, std::vector<std::string> &video,
                       std::vector<std::string> &audio) {
    for (const std::string &name : names) {
      const AVCodec *codec = avcodec_find_decoder_by_name(name.c_str());
      if (codec && codec->type == AVMEDIA_TYPE_VIDEO) video.push_back(name);
      else if (codec && codec->type == AVMEDIA_TYPE_AUDIO) audio.push_back(name);
      else logLine("no such decoder: " + name);
    }
  };
  sortByKind(km::ChoiceDecoders(setup->VideoDecoders, KM_VDEC_COUNT), preferredVideo, preferredAudio);
  sortByKind(km::ChoiceDecoders(setup->AudioDecoders, KM_ADEC_COUNT), preferredVideo, preferredAudio);
  sortByKind(km::ChoiceDecoders(setup->CustomFilters, setup->CustomFilterCount), preferredVideo, preferredAudio);
  sortByKind(km::ChoiceDecoders(setup->BlockedFilters, setup->BlockedFilterCount), deniedVideo, deniedAudio);
  const std::vector<std::string> decoders =
      deniedVideo.empty() && deniedAudio.empty() ? std::vector<std::string>() : L.engine.decoderNames();
  const std::string vd = km::DecoderSelection(decoders, deniedVideo, preferredVideo);
  const std::string ad = km::DecoderSelection(decoders, deniedAudio, preferredAudio);
  L.engine.setString("vd", vd);
  L.engine.setString("ad", ad);
  if (!preferredVideo.empty() || !preferredAudio.empty())
    logLine("decoders tried first: video \"" + vd.substr(0, vd.find(",-")) + "\", audio \"" +
            ad.substr(0, ad.find(",-")) + "\"");
  // The splitter switches decide when a file is opened (they depend on its format).
  {
    std::lock_guard<std::mutex> lock(L.m);
    std::memcpy(L.splitterFlags, setup->SplitterFlags, sizeof L.splitterFlags);
  }
  // A sound file named like the video is played with it.
  L.engine.setString("audio-file-auto", setup->AddSound ? "exact" : "no");
  // The hardware colour switch: colour in the video output, or in a software filter.
  L.filters.setColourInOutput(setup->DxvaOff == 0);
  static const char *const kScalers[] = {"bilinear", "bicubic", "spline36",
                                         "lanczos",  "ewa_lanczos", "mitchell"};
  // The software picture's scaler: nearest neighbour, bilinear (one and two passes), bicubic.
  static const char *const kSoftScalers[] = {"point", "bilinear", "bilinear", "bicubic", "bicubic", "bicubic"};
  if (setup->Resizer >= 0 && setup->Resizer <= 5) {
    L.engine.setString("scale", kScalers[setup->Resizer]);
    L.engine.setString("sws-scaler", kSoftScalers[setup->Resizer]);
  }
  L.engine.setString("video-sync", km::RendererChoiceFor(setup->RendererCode).displaySync || setup->SyncDisplay
                                       ? "display-resample" : "audio");

  // Extra subtitle folders "|a|b" (relative ones are relative to the media file).
  std::vector<std::string> folders;
  const std::string text = toUtf8(setup->SubtitleFolders);
  size_t start = 0;
  while (start <= text.size() && folders.size() < 64) {
    size_t bar = text.find('|', start);
    if (bar == std::string::npos) bar = text.size();
    if (bar > start) folders.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  L.engine.setStringList("sub-file-paths", folders);

  applyVideoWindow(setup->VideoWindow);
  return S_OK;
}

HRESULT Lib_System_GetNotify(int32_t *code) {
  if (!code) return E_POINTER;
  const int32_t kind = KMNotifyCode(*code);
  if (kind == KM_NOTIFY_ENGINES_HELD || kind == KM_NOTIFY_ENGINES_HELD_BY_SOUND || kind == KM_NOTIFY_ENGINE_FREED ||
      kind == KM_NOTIFY_ENGINE_ANSWERS)
    return put(code, kind);
  MpvEngine &e = lib().engine;
  const uint32_t generation = KMNotifyGeneration(*code);
  // What does not answer concerns the file loaded or the one being opened.
  const bool current = kind == KM_NOTIFY_SOUND_NOT_ANSWERING || kind == KM_NOTIFY_FILE_NOT_ANSWERING
                           ? e.ofCurrentFile(generation)
                           : e.currentGeneration() && generation == e.currentGeneration();
  *code = current ? kind : 0;
  return S_OK;
}

HRESULT Lib_System_SetCallsWait(int32_t mayWait) {
  MpvEngine::setCallsWait(mayWait);
  return S_OK;
}

HRESULT Lib_System_GetHeldFile(char16_t **text) {
  if (!text) return E_POINTER;
  const std::string held = lib().engine.heldFile();
  return held.empty() ? noText(text) : putText(text, held);
}

HRESULT Lib_System_CleanUp(void) {
  Library &L = lib();
  L.engine.unload();
  L.graph.clear();
  if (L.engine.handle()) L.osd.clear();
  showPicture(false);
  return S_OK;
}

HRESULT Lib_System_ShowDebugInfo(int32_t show) {
  if (!lib().engine.ensure()) return E_FAIL;
  lib().osd.showDebug(show != 0);
  return S_OK;
}

HRESULT Lib_System_ShowBattery(int32_t show, int32_t percent, int32_t transparency,
                               int32_t positionCode) {
  Library &L = lib();
  if (!L.engine.ensure()) return E_FAIL;
  int32_t colors[5];
  {
    std::lock_guard<std::mutex> lock(L.m);
    std::memcpy(colors, L.batteryColors, sizeof colors);
  }
  L.osd.showBattery(show != 0 && percent >= 0, percent, transparency, positionCode, colors);
  return S_OK;
}

HRESULT Lib_System_GetMediaInfo(char16_t **text) {
  if (text) noText(text);
  return E_NOTIMPL;
}

HRESULT Lib_System_ExtMediaInfoOpen(const char16_t *path) {
  if (!path || !*path) return E_INVALIDARG;
  return lib().mediaInfo.open(toUtf8(path)) ? S_OK : E_FAIL;
}

HRESULT Lib_System_GetExtMediaInfo(int32_t streamKind, int32_t streamIndex, const char16_t *key,
                                   char16_t **text) {
  if (!text) return E_POINTER;
  if (!key) return noText(text);
  const std::string value = lib().mediaInfo.get(streamKind, streamIndex, toUtf8(key));
  return putText(text, value);
}

HRESULT Lib_System_ExtMediaInfoClose(void) {
  lib().mediaInfo.close();
  return S_OK;
}

HRESULT Lib_System_GetGraph(void **graph) {
  if (!graph) return E_POINTER;
  const TGraph *g = lib().graph.build(lib().engine, lib().filters);
  *graph = const_cast<TGraph *>(g);
  return g ? S_OK : E_NOINTERFACE;
}

HRESULT Lib_System_GetLangsCount(int32_t *count) { return put(count, int32_t(languageCount())); }

HRESULT Lib_System_GetLangName(int32_t index, char16_t **text) {
  if (!text) return E_POINTER;
  const Language *l = languageAt(index);
  return l ? putText(text, std::string(l->name)) : noText(text);
}

HRESULT Lib_System_ShowStats(int32_t show) {
  if (!lib().engine.ensure()) return E_FAIL;
  lib().osd.showStats(show != 0);
  return S_OK;
}

HRESULT Lib_System_GetFFMpegCompiler(char16_t **text) {
  if (!text) return E_POINTER;
  lib().engine.ensure();
  std::string t = "GCC " __VERSION__;
  const std::string mpv = lib().engine.mpvVersion();
  if (!mpv.empty()) t += ", " + mpv;
  return putText(text, t);
}

HRESULT Lib_System_GetLibAVCVersion(char16_t **text) {
  if (!text) return E_POINTER;
  lib().engine.ensure();
  // The engine's own "ffmpeg-version" is this text of the library it was built with.
  const char *v = av_version_info();
  return v && *v ? putText(text, std::string("FFmpeg ") + v) : noText(text);
}

// ---- Filters (slots 74-81) and DXVA (slot 82) -----------------------------------------------
// The "graph" is a list of the stages that play the file: the demuxer (which also selects
// streams), the decoders, the filters and the outputs.

static std::vector<std::string> filterNames() {
  std::vector<std::string> names;
  MpvEngine &e = lib().engine;
  if (!e.loaded()) return names;
  names.push_back("Demuxer: " + e.getString("file-format"));
  const std::string vcodec = e.getString("video-codec");
  if (!vcodec.empty()) names.push_back("Video decoder: " + vcodec);
  const std::string acodec = e.getString("audio-codec");
  if (!acodec.empty()) names.push_back("Audio decoder: " + acodec);
  for (std::string &stage : lib().filters.stageNames()) names.push_back(std::move(stage));
  const std::string vo = e.getString("current-vo");
  if (!vo.empty()) names.push_back("Video output: " + vo);
  const std::string ao = e.getString("current-ao");
  if (!ao.empty()) names.push_back("Audio output: " + ao);
  return names;
}

HRESULT Lib_Filters_GetFilters(void **filters) {
  if (filters) *filters = nullptr;
  return E_NOTIMPL;
}

HRESULT Lib_Filters_GetFiltersCount(int32_t *count) {
  return put(count, int32_t(filterNames().size()));
}

HRESULT Lib_Filters_GetFilterName(int32_t index, char16_t **text) {
  if (!text) return E_POINTER;
  const auto names = filterNames();
  if (index < 0 || index >= int(names.size())) return noText(text);
  return putText(text, names[index]);
}

HRESULT Lib_Filters_HasPropertyPage(int32_t, int32_t *hasPage) { return put(hasPage, 0); }

HRESULT Lib_Filters_ShowFilterProperty(const char16_t *, uint32_t, int32_t) { return E_NOTIMPL; }

HRESULT Lib_Filters_MultiProps_GetCount(int32_t filterIndex, int32_t *count) {
  if (!count) return E_POINTER;
  if (filterIndex != 0 || !lib().engine.loaded()) return put(count, 0);
  return put(count, int32_t(lib().engine.tracks().size()));
}

HRESULT Lib_Filters_MultiProps_GetName(int32_t filterIndex, int32_t streamIndex,
                                       const char16_t **text, int32_t *group, int32_t *state) {
  if (!text || !group || !state) return E_POINTER;
  Library &L = lib();
  const auto list = L.engine.tracks();
  if (filterIndex != 0 || streamIndex < 0 || streamIndex >= int(list.size())) {
    *text = nullptr;
    *group = -1;
    *state = -1;
    return E_INVALIDARG;
  }
  const Track &t = list[streamIndex];
  int ordinal = 0;
  for (int i = 0; i < streamIndex; ++i) ordinal += list[i].type == t.type;
  std::lock_guard<std::mutex> lock(L.m);
  L.multiPropsName = fromUtf8(trackName(t, ordinal));
  *text = L.multiPropsName.c_str();
  *group = t.type == "video" ? 0 : t.type == "audio" ? 1 : 2;
  *state = t.selected ? 1 : 0;
  return S_OK;
}

HRESULT Lib_Filters_MultiProps_SetStream(int32_t streamIndex, int32_t filterIndex,
                                         int32_t *accepted) {
  if (!accepted) return E_POINTER;
  const auto list = lib().engine.tracks();
  if (filterIndex != 0 || streamIndex < 0 || streamIndex >= int(list.size())) return put(accepted, 0);
  const Track &t = list[streamIndex];
  const char *prop = t.type == "video" ? "vid" : t.type == "audio" ? "aid" : "sid";
  return put(accepted, int32_t(lib().engine.setInt(prop, t.id) >= 0 ? 1 : 0));
}

HRESULT Lib_DXVA_GetDescription(int32_t *value) {
  if (!value) return E_POINTER;
  const std::string hw = lib().engine.getString("hwdec-current");
  return put(value, int32_t(!hw.empty() && hw != "no" ? 1 : 0));
}

// ---- Addition: the audio outputs ------------------------------------------------------------

HRESULT Lib_Sound_GetDevice(int32_t index, int32_t field, char16_t **text) {
  if (!text) return E_POINTER;
  if (!lib().engine.ensure()) {
    noText(text);
    return E_FAIL;
  }
  const auto list = lib().engine.audioDevices();
  if (index < 0 || index >= int(list.size()) ||
      (field != KM_DEVICE_DESCRIPTION && field != KM_DEVICE_ID)) {
    noText(text);
    return E_INVALIDARG;
  }
  return putText(text, field == KM_DEVICE_ID ? list[index].name : list[index].description);
}

// ---- Addition: the video outputs ------------------------------------------------------------

HRESULT Lib_Video_GetOutputAvailable(int32_t rendererCode, int32_t *available) {
  if (!available) return E_POINTER;
  if (!lib().engine.ensure()) {
    *available = 0;
    return E_FAIL;
  }
  return put(available, km::OutputAvailable(rendererCode, km::VideoOutputDrivers()) ? 1 : 0);
}

// ---- Addition: what the renderer codes mean to libmpv -------------------------------------

HRESULT Lib_Video_GetRendererChoice(int32_t rendererCode, char16_t **text) {
  if (!text) return E_POINTER;
  if (rendererCode < 0 || rendererCode > 8) {
    *text = nullptr;
    return E_INVALIDARG;
  }
  bool accelerated;
  {
    std::lock_guard<std::mutex> lock(lib().m);
    accelerated = lib().acceleratedDecoders;
  }
  return putText(text, km::RendererCaption(rendererCode, accelerated));
}

// ---- Addition: the decoders, for the player's custom decoder choices -----------------------
HRESULT Lib_Codecs_GetDecoder(int32_t index, int32_t field, char16_t **text) {
  if (!text) return E_POINTER;
  if (!lib().engine.ensure()) {
    noText(text);
    return E_FAIL;
  }
  const auto list = lib().engine.decoders();
  if (index < 0 || index >= int(list.size()) || (field != KM_DECODER_NAME && field != KM_DECODER_DESCRIPTION)) {
    noText(text);
    return E_INVALIDARG;
  }
  return putText(text, field == KM_DECODER_NAME ? list[index].name : list[index].description);
}

}  // extern "C"
