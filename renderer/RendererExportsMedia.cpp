// The exported entry points of libKMRenderer.so for the sound, subtitle and video streams and
// the picture (RendererExports.cpp says how the groups are split).
#include "renderer/RendererExportsCommon.h"

using namespace km;
using namespace km::exports;

extern "C" {

// ---- Sound (slots 18-31) --------------------------------------------------------------------

HRESULT Lib_Sound_GetStreamVolume(int32_t, int32_t *volume) {
  if (!volume) return E_POINTER;
  double v = 100;
  lib().engine.getDouble("volume", v);
  // Rounded to the nearest whole number rather than cut off: 49.6 is reported as 50.
  return put(volume, int32_t(std::lround(v)));
}

HRESULT Lib_Sound_SetStreamVolume(int32_t, int32_t volume) {
  // The result of ensure() is dropped: the write below reports its own failure through ok().
  // Volumes out of range are pulled in rather than refused, so 130 sets 100 and -5 sets 0.
  lib().engine.ensure();
  return ok(lib().engine.setDouble("volume", std::clamp(volume, 0, 100)));
}

HRESULT Lib_Sound_GetStreamBallance(int32_t, int32_t *balance) {
  return put(balance, int32_t(lib().filters.balance()));
}

HRESULT Lib_Sound_SetStreamBallance(int32_t, int32_t balance) {
  lib().engine.ensure();
  lib().filters.setBalance(balance);
  return S_OK;
}

HRESULT Lib_Sound_GetStreamsCount(int32_t *count) {
  return put(count, int32_t(tracksOf("audio").size()));
}

HRESULT Lib_Sound_GetStreamIndex(int32_t *index) {
  if (!index) return E_POINTER;
  return put(index, int32_t(selectedOrdinal(tracksOf("audio"))));
}

HRESULT Lib_Sound_GetExternalStreamIndex(int32_t *index) {
  if (!index) return E_POINTER;
  const auto list = tracksOf("audio");
  // Searched from the end, so the last external stream in the list wins: with external ones at 1
  // and 2 the answer is 2. Without one, S_FALSE is returned and `index` is not written.
  for (int i = int(list.size()) - 1; i >= 0; --i)
    if (list[i].external) return put(index, int32_t(i));
  return S_FALSE;
}

HRESULT Lib_Sound_GetStreamName(int32_t index, char16_t **text) {
  if (!text) return E_POINTER;
  const auto list = tracksOf("audio");
  if (index < 0 || index >= int(list.size())) return noText(text);
  return putText(text, trackName(list[index], index));
}

HRESULT Lib_Sound_SwitchStream(int32_t index) {
  const auto list = tracksOf("audio");
  if (index < 0 || index >= int(list.size())) return E_INVALIDARG;
  // The stream chosen at the open is asked for again right after it: that is no switch (a
  // switch on a stream that cannot seek silences it).
  if (list[index].selected) return S_OK;
  // mpv's `aid` takes the track's own id, not its place in this list, so the caller's index has to
  // be translated.
  return ok(lib().engine.setInt("aid", list[index].id));
}

HRESULT Lib_Sound_GetParams(TAudioParams *params) {
  if (!params) return E_POINTER;
  lib().filters.audioParams(*params);
  return S_OK;
}

HRESULT Lib_Sound_SetParams(const TAudioParams *params) {
  if (!params) return E_POINTER;
  lib().engine.ensure();
  lib().filters.setAudioParams(*params);
  return S_OK;
}

HRESULT Lib_Sound_LoadExternal(const char16_t *path) {
  if (!path || !*path || !lib().engine.loaded()) return E_FAIL;
  // With `auto` the track is added without asking mpv to switch to it; Lib_Sound_SwitchStream does
  // that. The subtitle counterpart passes `select`, which selects the new track at once.
  return added(lib().engine.addStreamFile({"audio-add", regularFileUrl(toUtf8(path)), "auto"}));
}

HRESULT Lib_Sound_GetEqParams(TEqParams *params) {
  if (!params) return E_POINTER;
  *params = lib().filters.eq();
  return S_OK;
}

HRESULT Lib_Sound_SetEqParams(const TEqParams *params) {
  if (!params) return E_POINTER;
  lib().engine.ensure();
  lib().filters.setEq(*params);
  return S_OK;
}

// ---- Subtitles (slots 32-40) ----------------------------------------------------------------

HRESULT Lib_Subs_GetStreamsCount(int32_t *count) {
  return put(count, int32_t(tracksOf("sub").size()));
}

HRESULT Lib_Subs_GetStreamIndex(int32_t *index) {
  if (!index) return E_POINTER;
  const int i = selectedOrdinal(tracksOf("sub"));
  // With no subtitle selected the result is S_FALSE and `index` keeps what the caller had in it.
  return i >= 0 ? put(index, int32_t(i)) : S_FALSE;
}

HRESULT Lib_Subs_GetExternalFileName(char16_t **text) {
  if (!text) return E_POINTER;
  const auto list = tracksOf("sub");
  const Track *found = nullptr;
  // A selected external track beats the others; failing that, the last external one is taken. With
  // external A, B and C and B selected the answer is B, with none selected it is C. `found` points
  // into `list`, which therefore has to outlive it.
  for (const Track &t : list)
    if (t.external && (!found || t.selected || !found->selected)) found = &t;
  if (!found || found->externalFilename.empty()) return noText(text);
  return putText(text, found->externalFilename);
}

HRESULT Lib_Subs_GetStreamName(int32_t index, int32_t wantFilePath, char16_t **text) {
  if (!text) return E_POINTER;
  const auto list = tracksOf("sub");
  if (index < 0 || index >= int(list.size())) return noText(text);
  if (wantFilePath) {
    // An embedded track has no file of its own, so a path request gets no text instead of falling
    // back to the track's name.
    if (!list[index].external || list[index].externalFilename.empty()) return noText(text);
    return putText(text, list[index].externalFilename);
  }
  return putText(text, trackName(list[index], index));
}

HRESULT Lib_Subs_SwitchStream(int32_t index) {
  const auto list = tracksOf("sub");
  if (index < 0 || index >= int(list.size())) return E_INVALIDARG;
  return ok(lib().engine.setInt("sid", list[index].id));
}

HRESULT Lib_Subs_ShowHideStream(int32_t hide) {
  lib().engine.ensure();
  // The argument says hide while mpv's flag says visible, hence the inversion: 0 shows the
  // subtitles, any other value hides them. The selected track stays selected.
  return ok(lib().engine.setFlag("sub-visibility", hide == 0));
}

HRESULT Lib_Subs_GetParams(TSubsParams *params) {
  if (!params) return E_POINTER;
  Library &L = lib();
  std::lock_guard<std::mutex> lock(L.m);
  *params = L.subs;
  // The stored record holds no font pointer, so it is filled in here. It points into the library's
  // own string, which the caller must not free and the next Lib_Subs_SetParams replaces.
  params->FontName = L.subsFont.c_str();
  return S_OK;
}

HRESULT Lib_Subs_SetParams(const TSubsParams *params) {
  if (!params) return E_POINTER;
  Library &L = lib();
  L.engine.ensure();
  {
    std::lock_guard<std::mutex> lock(L.m);
    L.subs = *params;
    // The name is copied because the caller's buffer need not outlive the call, and the stored
    // pointer is then cleared so that it cannot dangle. The copy is complete before `subsFont`
    // changes.
    L.subsFont = params->FontName ? std::u16string(params->FontName) : std::u16string();
    L.subs.FontName = nullptr;
  }
  applySubs();
  return S_OK;
}

HRESULT Lib_Subs_LoadExternal(const char16_t *path) {
  Library &L = lib();
  if (!path || !*path || !L.engine.loaded()) return E_FAIL;
  return added(L.engine.addStreamFile({"sub-add", regularFileUrl(toUtf8(path)), "select"}));
}

// ---- Video (slots 41-53) --------------------------------------------------------------------

HRESULT Lib_Video_UpdatePosition(void) {
  // The video widget follows its panel by itself; the picture geometry and the OSD are laid
  // out again for the new size.
  applyVideoParams();
  lib().osd.redrawMessage();
  return S_OK;
}

HRESULT Lib_Video_CulcDrawRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                               TKMRect *drawRect) {
  if (!drawRect) return E_POINTER;
  Library &L = lib();
  const double W = std::max(0, right - left), H = std::max(0, bottom - top);
  int64_t dw = 0, dh = 0;
  naturalDisplaySize(L.engine, dw, dh);
  TVideoParams v;
  {
    std::lock_guard<std::mutex> lock(L.m);
    v = L.video;
  }
  // With no picture size known or no area to draw in, the rectangle is returned as given, without
  // the shift. This also keeps the division by `dh` below from seeing zero.
  if (dw <= 0 || dh <= 0 || W <= 0 || H <= 0) {
    *drawRect = {left, top, right, bottom};
    return S_OK;
  }
  double w = 0, h = 0;
  pictureSize(v, W, H, double(dw) / dh, w, h);
  const int32_t iw = int32_t(std::lround(w)), ih = int32_t(std::lround(h));
  // Centred, then moved by the shift: a 1600x900 picture in a 1600x1000 area at 0,0 gives
  // 0,50,1600,950 when the shift is zero. A picture larger than the area starts before its edge
  // and reaches past the other side.
  const int32_t x = left + (int32_t(W) - iw) / 2 + v.ShiftX, y = top + (int32_t(H) - ih) / 2 + v.ShiftY;
  *drawRect = {x, y, x + iw, y + ih};
  return S_OK;
}

HRESULT Lib_Video_GetParams(TVideoParams *params) {
  if (!params) return E_POINTER;
  std::lock_guard<std::mutex> lock(lib().m);
  *params = lib().video;
  return S_OK;
}

HRESULT Lib_Video_SetParams(const TVideoParams *params) {
  if (!params) return E_POINTER;
  lib().engine.ensure();
  {
    std::lock_guard<std::mutex> lock(lib().m);
    lib().video = *params;
  }
  applyVideoParams();
  return S_OK;
}

HRESULT Lib_Video_GetFormat(TVideoFormat *format) {
  if (!format) return E_POINTER;
  *format = {0, 0, 0, 0};
  MpvEngine &e = lib().engine;
  if (!e.loaded()) return S_OK;
  int64_t v[4] = {0, 0, 0, 0};
  // The first pair is the size as shown, the second the size as decoded. They differ with
  // non-square pixels: a 720x576 picture meant for 16:9 has a display width of about 1024.
  e.getInt("dwidth", v[0]);
  e.getInt("dheight", v[1]);
  e.getInt("width", v[2]);
  e.getInt("height", v[3]);
  *format = {int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3])};
  return S_OK;
}

HRESULT Lib_Video_DisplayModeChanged(void) { return S_OK; }

HRESULT Lib_Video_SaveScreenshot(const char16_t *path, int32_t formatCode, int32_t timeStamp,
                                 const char16_t *infoText) {
  if (!path || !*path) return E_INVALIDARG;
  return lib().capture.saveScreenshot(QString::fromUtf16(path), formatCode, timeStamp != 0,
                                      infoText ? QString::fromUtf16(infoText) : QString());
}

HRESULT Lib_Video_SaveScreenshotsPack(const char *basePath, int32_t formatCode, int32_t count,
                                      int32_t timeStamp, const char16_t *infoText) {
  // At least 1 and at most 1000 pictures. The path is UTF-8 here, whereas Lib_Video_SaveScreenshot
  // takes UTF-16.
  if (!basePath || !*basePath || count <= 0 || count > 1000) return E_INVALIDARG;
  return lib().capture.saveScreenshotsPack(QString::fromUtf8(basePath), formatCode, count,
                                           timeStamp != 0,
                                           infoText ? QString::fromUtf16(infoText) : QString());
}

HRESULT Lib_Video_SaveThumbnails(const TThumbnailParams *params) {
  if (!params) return E_POINTER;
  if (!lib().engine.loaded()) return E_FAIL;
  return lib().capture.saveThumbnails(*params);
}

HRESULT Lib_Video_ColorControl(int32_t brightness, int32_t contrast, int32_t, int32_t saturation) {
  lib().engine.ensure();
  // Each value is clamped to its own range, so a contrast of 250 becomes 200. The third argument
  // is unnamed and has no effect.
  lib().filters.setColour(std::clamp(brightness, -100, 100), std::clamp(contrast, 0, 200),
                          std::clamp(saturation, 0, 300));
  return S_OK;
}

HRESULT Lib_Video_DisplayMessage(int32_t positionCode, const char16_t *text, int32_t durationMs,
                                 int32_t fontSize, const char16_t *fontFamily, int32_t textColor,
                                 int32_t outlineColor) {
  if (!text) return E_POINTER;
  if (!lib().engine.ensure()) return E_FAIL;
  lib().osd.showMessage(positionCode, toUtf8(text), durationMs, fontSize, toUtf8(fontFamily),
                        textColor, outlineColor);
  return S_OK;
}

HRESULT Lib_Video_UpdateMessage(void) {
  lib().osd.redrawMessage();
  return S_OK;
}

HRESULT Lib_Video_StreamConnected(int32_t *connected) {
  if (!connected) return E_POINTER;
  if (!lib().engine.loaded()) return put(connected, 0);
  // Cover art is a video track to mpv, so a song with an embedded cover would otherwise count as
  // having video. Only a selected track that is no cover gives 1.
  for (const Track &t : tracksOf("video"))
    if (t.selected && !t.albumart) return put(connected, 1);
  return put(connected, 0);
}

}  // extern "C"
