// The 82 exported entry points of libKMRenderer.so, in slot order. Each one validates its
// arguments, calls into the library's parts (engine, filter chains, overlays, captures, media
// information, video widget) and maps the answer to the interface's conventions.
#include "renderer/KMRendererApi.h"

#include "renderer/DecodeGraph.h"
#include "renderer/DiscTitles.h"
#include "renderer/DecoderLists.h"
#include "renderer/VideoOutputs.h"
#include "renderer/FilterChains.h"
#include "renderer/FormatChoices.h"
#include "renderer/FormatProbe.h"
#include "renderer/FrameCapture.h"
#include "renderer/GlVideoWidget.h"
#include "renderer/LanguageTable.h"
#include "renderer/MediaInfoReader.h"
#include "renderer/MpvEngine.h"
#include "renderer/OsdOverlays.h"
#include "renderer/RegularFileStream.h"
#include "renderer/RendererChoices.h"
#include "renderer/RendererLog.h"
#include "renderer/SubsPlacement.h"
#include "renderer/VideoWidget.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <mutex>
#include <regex>

using namespace km;

namespace {

// Everything the library keeps between calls.
struct Library {
  MpvEngine &engine = MpvEngine::instance();
  FilterChains filters{engine};
  OsdOverlays osd{engine};
  FrameCapture capture{engine};
  MediaInfoReader mediaInfo;
  DecodeGraph graph;  // the record Lib_System_GetGraph hands out

  std::mutex m;
  uint32_t setupGeneration = 0;
  int32_t batteryColors[5] = {0xFFFFFF, 0x000000, 0x0000FF, 0x00FFFF, 0x00FF00};
  TSubsParams subs{};
  std::u16string subsFont = u"Arial";
  TVideoParams video{0, 0.0f, 1.0f, 1.0f, 0, 0};
  std::u16string multiPropsName;  // text handed out by Lib_Filters_MultiProps_GetName
  QPointer<QWidget> widget;  // VideoWidget or GlVideoWidget inside the panel
  mpv_handle *widgetEngine = nullptr;  // the instance the widget's render context belongs to
  uint32_t videoWindow = 0;            // the panel of the last set-up
  // The disc the loaded media belongs to (kind None for plain files); shared with the queries,
  // which must not copy its title tables each time.
  std::shared_ptr<const Disc> disc = std::make_shared<const Disc>();
  int discTitle = -1;   // its title playing now
  std::string forcedSubStyle;  // the style last forced on ASS and SSA subtitles
  bool acceleratedDecoders = false;  // the last set-up allowed an accelerated decoder
  int32_t splitterFlags[KM_SPLITTER_FLAG_COUNT] = {};  // the last set-up's splitter switches

  Library() {
    subs.FontSize = 18;
    subs.FontScaleX = subs.FontScaleY = 100;
    subs.FontWeight = 700;
    subs.BorderWidth = 2;
    subs.ShadowDepth = 3;
    subs.PrimaryColor = 0xFFFFFF;
    subs.LoadingEmbedded = -1;
    subs.LoadingExternal = -1;
    subs.PicResolution = 2;  // a 384 x 288 picture, as the settings' defaults
    subs.PicWidth = 384;
    subs.PicHeight = 288;
  }
};

void applyVideoWindow(uint32_t panelHandle);

Library &lib() {
  static Library *l = [] {
    auto *created = new Library;  // lives as long as the process: mpv threads may call in
    created->engine.setTicker([created] { return created->osd.tick(); });
    created->engine.setOnRenewed([created] { applyVideoWindow(created->videoWindow); });
    return created;
  }();
  return *l;
}

// Copies text into the caller's 512-byte buffer, cut to 255 units (never inside a surrogate
// pair) and terminated. A null variable or buffer is left alone.
HRESULT putText(char16_t **out, const std::u16string &text) {
  if (!out) return E_POINTER;
  if (!*out) return E_POINTER;
  size_t n = text.size();
  if (n > KM_TEXT_BUFFER_UNITS - 1) {
    n = KM_TEXT_BUFFER_UNITS - 1;
    if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  }
  std::memcpy(*out, text.data(), n * sizeof(char16_t));
  (*out)[n] = 0;
  return S_OK;
}

HRESULT putText(char16_t **out, const std::string &utf8) { return putText(out, fromUtf8(utf8)); }

HRESULT noText(char16_t **out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return S_OK;
}

template <typename T>
HRESULT put(T *out, T value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

HRESULT ok(int mpvResult) { return mpvResult >= 0 ? S_OK : E_FAIL; }

// A stream file's addition: KM_S_PENDING while the engine has not answered it yet.
HRESULT added(int mpvResult) { return mpvResult == MpvEngine::kPending ? KM_S_PENDING : ok(mpvResult); }

std::vector<Track> tracksOf(const char *type) {
  std::vector<Track> out;
  for (Track &t : lib().engine.tracks())
    if (t.type == type) out.push_back(std::move(t));
  return out;
}

int selectedOrdinal(const std::vector<Track> &list) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].selected) return int(i);
  return -1;
}

// "Russian [rus] - Commentary (aac, 2 ch)": the language's English name and code first, so
// that a preferred language matches by either.
std::string trackName(const Track &t, int ordinal) {
  std::string name;
  if (const Language *l = findLanguage(t.lang))
    name = std::string(l->name) + " [" + t.lang + "]";
  else if (!t.lang.empty())
    name = "[" + t.lang + "]";
  if (!t.title.empty() && (name.empty() || name.find(t.title) != 0))
    name += (name.empty() ? "" : " - ") + t.title;
  if (name.empty())
    name = (t.type == "audio" ? "Audio " : t.type == "sub" ? "Subtitle " : "Video ") +
           std::to_string(ordinal + 1);
  std::string detail = t.codec;
  if (t.channels > 0) detail += (detail.empty() ? "" : ", ") + std::to_string(t.channels) + " ch";
  if (t.external) detail += std::string(detail.empty() ? "" : ", ") + "external";
  if (!detail.empty()) name += " (" + detail + ")";
  return name;
}

// Runs `f` on the GUI thread (widgets live there); nothing when there is no application.
template <typename F>
void onGuiThread(F f) {
  QCoreApplication *app = QCoreApplication::instance();
  if (!qobject_cast<QApplication *>(app)) return;
  if (QThread::currentThread() == app->thread())
    f();
  else
    QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
}

void applyVideoWindow(uint32_t panelHandle) {
  Library &L = lib();
  onGuiThread([&] {
    L.videoWindow = panelHandle;
    QWidget *panel = VideoWidget::findPanel(panelHandle);
    if (L.widget && L.widget->parentWidget() == panel && L.widgetEngine == L.engine.handle()) return;
    // Back to no picture first; also when the panel took its video widget down with it.
    L.engine.setString("vo", "null");
    if (L.widget && L.widgetEngine != L.engine.handle()) {
      // Its render context stays with the instance that was left behind: freeing it would wait
      // for that instance. It is freed with that instance, once it answers again.
      if (auto *w = qobject_cast<VideoWidget *>(L.widget.data()))
        L.engine.leaveRenderContext(L.widgetEngine, w->abandonContext());
      if (auto *w = qobject_cast<GlVideoWidget *>(L.widget.data()))
        L.engine.leaveRenderContext(L.widgetEngine, w->abandonContext(), false);
    }
    delete L.widget.data();
    L.widgetEngine = L.engine.handle();
    // Only the OpenGL picture has an equaliser of its own.
    L.filters.setOutputEqualiser(panel && GlVideoWidget::probe());
    if (!panel) return;
    if (GlVideoWidget::probe()) {
      // The OpenGL context exists only once the widget is first shown; the video output is
      // switched to it then.
      L.widget = new GlVideoWidget(L.engine.handle(), panel,
                                   [&L] { L.engine.setString("vo", "libmpv"); });
      return;
    }
    auto *w = new VideoWidget(L.engine.handle(), panel);
    if (!w->ok()) {
      delete w;
      return;
    }
    w->onTargetSize = [&L](QSize s) { L.engine.setOutputSize(s.width(), s.height()); };
    L.widget = w;
    L.engine.setString("vo", "libmpv");
  });
}

// The picture widget covers the panel only while a file with a picture is open; otherwise the
// panel's own logo or cover shows through.
void showPicture(bool shown) {
  Library &L = lib();
  onGuiThread([&] {
    if (!L.widget) return;
    auto *w = qobject_cast<VideoWidget *>(L.widget.data());
    if (!shown && w) w->clearPicture();
    L.widget->setVisible(shown);
    if (shown && w) w->putPictureNow();
  });
}

bool naturalDisplaySize(MpvEngine &e, int64_t &dw, int64_t &dh);

// Whether the MicroDVD file `path` names no frame rate of its own (a first line "{1}{1}25"):
// such a file is read as if at 23.976 frames a second.
bool microDvdWithoutRate(const std::string &path) {
  std::string first;
  if (!readFirstLine(path, first)) return false;
  static const std::regex rate(R"(^\s*\{[01]\}\{\d*\}\s*\d+(\.\d+)?\s*$)");
  return !std::regex_match(first, rate);
}

// mpv times frame-numbered subtitles (a MicroDVD file without a rate of its own, read as if at
// 23.976 frames a second) by the media's frame rate. Without "use the frame rate of the media"
// they keep the rate they were read at: sub-fps cancels mpv's own factor (its speed is
// 23.976 / fps x sub-fps / fps).
void applySubsFrameRate() {
  Library &L = lib();
  bool mediaRate;
  {
    std::lock_guard<std::mutex> lock(L.m);
    mediaRate = L.subs.UseMediaFPS != 0;
  }
  MpvEngine &e = L.engine;
  double fps = 0;
  const bool frameNumbered = e.loaded() && e.getString("current-tracks/sub/codec") == "microdvd" &&
                             microDvdWithoutRate(pathOfRegularFileUrl(e.getString("current-tracks/sub/external-filename"))) &&
                             e.getDouble("container-fps", fps) && fps > 0;
  e.setDouble("sub-fps", !mediaRate && frameNumbered ? fps * fps / 23.976 : 0.0);
}

void applySubs() {
  Library &L = lib();
  TSubsParams s;
  std::string font;
  {
    std::lock_guard<std::mutex> lock(L.m);
    s = L.subs;
    font = toUtf8(L.subsFont.c_str());
  }
  MpvEngine &e = L.engine;
  auto color = [](int32_t bgr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", bgr & 0xFF, (bgr >> 8) & 0xFF,
                  (bgr >> 16) & 0xFF);
    return std::string(buf);
  };
  if (!font.empty()) e.setString("sub-font", font);
  // Text size for the resolution choice; it is measured on the picture, not on the window with
  // its bars. The fitted picture size needs the video's shape: sent again after an open.
  int64_t dw = 0, dh = 0;
  const double aspect = naturalDisplaySize(e, dw, dh) ? double(dw) / dh : 4.0 / 3.0;
  const SubsResolution res =
      SubsResolutionFor(s.PicResolution, s.PicWidth, s.PicHeight, s.PicHorizontal != 0, aspect);
  e.setFlag("sub-scale-by-window", res.scaleByWindow);
  e.setFlag("sub-scale-with-window", false);
  e.setFlag("image-subs-video-resolution", res.imagesAtVideoSize);
  if (s.FontSize > 0) e.setDouble("sub-font-size", s.FontSize * res.fontFactor);
  e.setFlag("sub-bold", s.FontWeight >= 600);
  const int scale = (s.FontScaleX + s.FontScaleY) / 2;
  if (scale > 0) e.setDouble("sub-scale", scale / 100.0);
  e.setString("sub-color", color(s.PrimaryColor));
  e.setString("sub-border-color", color(s.OutlineColor));
  e.setString("sub-shadow-color", color(s.ShadowColor));
  e.setDouble("sub-border-size", s.BorderWidth >= 0 ? s.BorderWidth : 0);
  e.setDouble("sub-shadow-offset", s.ShadowDepth >= 0 ? s.ShadowDepth : 0);
  e.setString("sub-back-color", s.BorderType == 1 ? color(s.OutlineColor) : "#00000000");
  // The record's position is an alignment code, not a height: the text stays where its
  // alignment puts it (sub-pos at its neutral 100).
  const SubsPlacement place =
      PlaceSubtitles(s.AlignPos, s.AlignLeft, s.AlignTop, s.AlignRight, s.AlignBottom);
  e.setString("sub-align-x", place.alignX);
  e.setString("sub-align-y", place.alignY);
  e.setInt("sub-margin-x", place.marginX);
  e.setInt("sub-margin-y", place.marginY);
  e.setInt("sub-pos", 100);
  // Vertical padding: a band below the picture, where text subtitles are drawn.
  e.setDouble("video-margin-ratio-bottom", SubsPaddingRatio(s.PicVertical));
  // A new forced style makes mpv decode its subtitles afresh, and the text of a paused
  // picture would vanish: the track is read again (a file's own track: at the position).
  const std::string forced =
      place.forcedAlignment ? "Alignment=" + std::to_string(place.forcedAlignment) : std::string();
  bool changed;
  {
    std::lock_guard<std::mutex> lock(L.m);
    changed = forced != L.forcedSubStyle;
    L.forcedSubStyle = forced;
  }
  if (changed) {
    e.setString("sub-ass-force-style", forced);
    if (e.loaded() && e.command({"sub-reload"}) < 0) e.command({"seek", "0", "relative+exact"});
  }
  e.setFlag("sub-forced-only", s.ForcedOnly != 0);
  e.setDouble("sub-delay", s.DelayMs / 1000.0);
  if (s.SpeedSubs > 0 && s.SpeedVideo > 0) e.setDouble("sub-speed", double(s.SpeedSubs) / s.SpeedVideo);
  L.filters.setFlip(s.FlipPicture != 0);
  applySubsFrameRate();
  L.osd.showSubsDebug(s.Debug != 0);
}

// The video's own display size, rotation applied. dwidth/dheight carry a forced aspect ratio
// and follow a change of it only once mpv has rebuilt its video chain, a moment after the
// override is set; the decoder's display size never carries the override.
bool naturalDisplaySize(MpvEngine &e, int64_t &dw, int64_t &dh) {
  dw = dh = 0;
  if (!e.loaded()) return false;
  int64_t rotate = 0;
  if (e.getInt("video-dec-params/dw", dw) && e.getInt("video-dec-params/dh", dh) && dw > 0 && dh > 0) {
    e.getInt("video-dec-params/rotate", rotate);
    if (rotate % 180 == 90) std::swap(dw, dh);
    return true;
  }
  return false;
}

// Size of the picture in a window of W x H for the picture record and the video's aspect
// ratio: 0 fits the window keeping the ratio, 1 fills its width, 2 its height, 3 stretches
// over it, 4 fits with the record's own ratio; the zoom factors apply on top.
void pictureSize(const TVideoParams &v, double W, double H, double videoAspect, double &w, double &h) {
  const double aspect = v.AspectMode == 4 && v.AspectRatio > 0.01f ? v.AspectRatio : videoAspect;
  switch (v.AspectMode) {
    case 1:
      w = W;
      h = W / aspect;
      break;
    case 2:
      h = H;
      w = H * aspect;
      break;
    case 3:
      w = W;
      h = H;
      break;
    default:
      w = W;
      h = W / aspect;
      if (h > H) {
        h = H;
        w = H * aspect;
      }
  }
  w *= v.ZoomX > 0.01f ? v.ZoomX : 1.0;
  h *= v.ZoomY > 0.01f ? v.ZoomY : 1.0;
}

// mpv fits the picture into its window keeping the ratio (keepaspect, which pan and scale
// need); the record's size is reached with the scale factors relative to that fit.
void applyVideoParams() {
  Library &L = lib();
  TVideoParams v;
  {
    std::lock_guard<std::mutex> lock(L.m);
    v = L.video;
  }
  MpvEngine &e = L.engine;
  if (v.AspectMode == 4 && v.AspectRatio > 0.01f)
    e.setDouble("video-aspect-override", v.AspectRatio);
  else
    e.setString("video-aspect-override", "-1");
  int64_t W = 0, H = 0, dw = 0, dh = 0;
  e.getInt("osd-width", W);
  e.getInt("osd-height", H);
  naturalDisplaySize(e, dw, dh);
  double sx = v.ZoomX > 0.01f ? v.ZoomX : 1.0, sy = v.ZoomY > 0.01f ? v.ZoomY : 1.0;
  double w = 0, h = 0;
  if (W > 0 && H > 0 && dw > 0 && dh > 0) {
    const double videoAspect = double(dw) / dh;
    TVideoParams fit = v;
    fit.AspectMode = v.AspectMode == 4 ? 4 : 0;
    fit.ZoomX = fit.ZoomY = 1.0f;
    double fw = 0, fh = 0;
    pictureSize(fit, double(W), double(H), videoAspect, fw, fh);
    pictureSize(v, double(W), double(H), videoAspect, w, h);
    sx = w / fw;
    sy = h / fh;
  }
  e.setDouble("video-scale-x", sx);
  e.setDouble("video-scale-y", sy);
  // The pan is a fraction of the scaled picture's size.
  e.setDouble("video-pan-x", w > 0 ? v.ShiftX / w : 0.0);
  e.setDouble("video-pan-y", h > 0 ? v.ShiftY / h : 0.0);
}

int64_t toMs(double seconds) { return int64_t(std::llround(seconds * 1000.0)); }

// Seconds as mpv reads them in an option, from milliseconds (no locale involved).
std::string secondsOption(int64_t ms) {
  ms = std::max<int64_t>(0, ms);
  const std::string frac = std::to_string(1000 + ms % 1000).substr(1);
  return std::to_string(ms / 1000) + "." + frac;
}

// The options a DVD title is loaded with: playback ends where the title ends. At a title's
// end the disc's own navigation goes on into the title it names next, and mpv plays on into
// it (its pictures, with a longer duration) instead of ending.
std::vector<std::string> titleOptions(const Disc &disc, int title) {
  if (disc.kind != Disc::Dvd || title < 0 || title >= int(disc.titles.size())) return {};
  const int64_t ms = disc.titles[size_t(title)].durationMs;
  if (ms <= 0) return {};
  return {"end=" + secondsOption(ms)};
}

enum class SeekKind { Exact, ExactAtOnce, KeyFrame };

// Seeks in the loaded media. A DVD title is read afresh from the target instead: the disc
// reader runs ahead of the picture, and near the title's end it has already followed the
// disc's navigation into the next title, so a plain seek would land in that title.
bool seekMedia(double seconds, SeekKind kind) {
  Library &L = lib();
  std::shared_ptr<const Disc> disc;
  int title = -1;
  {
    std::lock_guard<std::mutex> lock(L.m);
    disc = L.disc;
    title = L.discTitle;
  }
  if (disc && disc->kind == Disc::Dvd && L.engine.loaded()) {
    std::vector<std::string> options = titleOptions(*disc, title);
    options.push_back("start=" + secondsOption(toMs(seconds)));
    return L.engine.reopen(disc->url(title), options);
  }
  switch (kind) {
    case SeekKind::Exact:
      return L.engine.seek(seconds, true);
    case SeekKind::ExactAtOnce:
      return L.engine.seekExact(seconds);
    case SeekKind::KeyFrame:
      return L.engine.seekKeyFrame(seconds);
  }
  return false;
}

}  // namespace

extern "C" {

// ---- Playback (slots 1-17) ------------------------------------------------------------------

// The player calls this on a thread of its own, so that a stream that does not answer never
// holds its window; Lib_Playback_SetState(KM_STATE_STOPPED) meanwhile cancels the open.
HRESULT Lib_Playback_OpenFile(const char16_t *mediaPath, const char16_t *subtitlePath) {
  // "-" would make mpv read standard input.
  if (!mediaPath || !*mediaPath || std::u16string_view(mediaPath) == u"-") return E_FAIL;
  Library &L = lib();
  if (!L.engine.ensure()) return E_FAIL;
  uint32_t gen;
  bool embedded;
  {
    std::lock_guard<std::mutex> lock(L.m);
    gen = L.setupGeneration;
    // "Load no subtitles" switches the embedded streams off with the files beside the media.
    embedded = L.subs.LoadingEmbedded != 0 && L.subs.LoadingIdx != 1;
  }
  L.osd.clear();
  // Embedded subtitles are chosen automatically unless switched off; a subtitle file given
  // with the media (the player passes one the loading switches allow, or one the user chose)
  // is selected either way.
  L.engine.setString("sid", embedded ? "auto" : "no");
  // A disc's index file opens the disc: its longest title (or the playlist a ".mpls" names).
  std::string target = toUtf8(mediaPath);
  Disc disc = discOf(target);
  int title = -1;
  std::vector<std::string> options;
  // The splitter switches: a file whose splitter is off goes to the next demuxer for its
  // format, or is refused when there is none.
  std::string demuxer;
  if (disc.kind == Disc::None) {
    int32_t flags[KM_SPLITTER_FLAG_COUNT];
    {
      std::lock_guard<std::mutex> lock(L.m);
      std::memcpy(flags, L.splitterFlags, sizeof flags);
    }
    const bool address = target.find("://") != std::string::npos;
    // The probe runs only where a switch that is off could refuse the file or pick its demuxer.
    const std::string format = target.rfind("cdda://", 0) == 0            ? target
                               : address || !DemuxerChoiceMatters(flags) ? std::string()
                                                                         : ProbeFormat(target);
    switch (DemuxerFor(format, flags)) {
      case DemuxerVerdict::Refused:
        logLine("splitter switched off for " + format + ": " + target);
        return E_FAIL;
      case DemuxerVerdict::Libavformat:
        demuxer = "lavf";
        break;
      case DemuxerVerdict::Default:
        break;
    }
  }
  if (disc.kind != Disc::None) {
    // mpv reads the disc with the same libraries: a disc they cannot read is not opened.
    if (!readDiscTitles(disc)) {
      logLine("disc not readable: " + disc.root);
      return E_FAIL;
    }
    L.engine.setString(disc.kind == Disc::Dvd ? "dvd-device" : "bluray-device", disc.root);
    title = disc.startTitle();
    target = disc.url(title);
    options = titleOptions(disc, title);
  }
  {
    std::lock_guard<std::mutex> lock(L.m);
    L.disc = std::make_shared<const Disc>(std::move(disc));
    L.discTitle = title;
  }
  if (!L.engine.open(target, toUtf8(subtitlePath), gen, demuxer, options)) return E_FAIL;
  // With embedded subtitles on, the media always has a current subtitle stream when it has
  // any: mpv's own choice (preferred language, default flag) first, else the first stream.
  // Whether it is drawn is the visibility switch's business.
  if (embedded) {
    const std::vector<Track> subs = tracksOf("sub");
    if (!subs.empty() && selectedOrdinal(subs) < 0) L.engine.setInt("sid", subs.front().id);
  }
  applySubs();
  // Album art (embedded, or a cover file beside the media) is a video track that is never
  // drawn (audio-display=no): the panel's own cover or logo shows instead.
  const std::vector<Track> video = tracksOf("video");
  showPicture(std::any_of(video.begin(), video.end(), [](const Track &t) { return !t.albumart; }));
  return S_OK;
}

HRESULT Lib_Playback_GetState(int32_t *state) {
  if (!state) return E_POINTER;
  MpvEngine &e = lib().engine;
  if (!e.loaded()) return put(state, int32_t(KM_STATE_STOPPED));
  return put(state, int32_t(e.paused() ? KM_STATE_PAUSED : KM_STATE_PLAYING));
}

HRESULT Lib_Playback_SetState(int32_t state) {
  MpvEngine &e = lib().engine;
  switch (state) {
    case KM_STATE_STOPPED:
      e.unload();
      return S_OK;
    case KM_STATE_PLAYING: {
      if (!e.loaded()) return E_FAIL;
      // At the end (the file stays open there) play starts again from the beginning.
      bool eof = false;
      if (e.getFlag("eof-reached", eof) && eof) seekMedia(0, SeekKind::Exact);
      return ok(e.setFlag("pause", false));
    }
    case KM_STATE_PAUSED:
      if (!e.loaded()) return E_FAIL;
      return ok(e.setFlag("pause", true));
    default:
      return E_INVALIDARG;
  }
}

HRESULT Lib_Playback_GetPosition(int64_t *positionMs) {
  if (!positionMs) return E_POINTER;
  double pos = 0;
  if (!lib().engine.loaded() || !lib().engine.position(pos)) return S_FALSE;
  return put(positionMs, std::max<int64_t>(0, toMs(pos)));
}

// Exact seeks return once begun (the position then answers the target); key-frame jumps
// return where they landed, on the key frame at or before the target whichever way they go
// (so a jump forward may land behind the position: the caller decides what then).
static HRESULT jump(int64_t targetMs, bool keyFrame) {
  MpvEngine &e = lib().engine;
  if (!e.loaded()) return E_FAIL;
  const double t = std::max<int64_t>(0, targetMs) / 1000.0;
  return seekMedia(t, keyFrame ? SeekKind::KeyFrame : SeekKind::ExactAtOnce) ? S_OK : E_FAIL;
}

HRESULT Lib_Playback_SetPosition(int64_t positionMs, int32_t) { return jump(positionMs, false); }

HRESULT Lib_Playback_JumpForward(int64_t targetMs, int32_t keyFrame) {
  return jump(targetMs, keyFrame != 0);
}

HRESULT Lib_Playback_JumpBackward(int64_t targetMs, int32_t keyFrame) {
  return jump(targetMs, keyFrame != 0);
}

HRESULT Lib_Playback_GetDuration(int64_t *durationMs) {
  if (!durationMs) return E_POINTER;
  Library &L = lib();
  if (!L.engine.loaded()) return put(durationMs, int64_t(0));
  // A DVD title's length is its table's: mpv's grows once its reader has run on past the
  // title's end.
  {
    std::lock_guard<std::mutex> lock(L.m);
    if (L.disc && L.disc->kind == Disc::Dvd && L.discTitle >= 0 && L.discTitle < int(L.disc->titles.size()) &&
        L.disc->titles[size_t(L.discTitle)].durationMs > 0)
      return put(durationMs, L.disc->titles[size_t(L.discTitle)].durationMs);
  }
  double d = 0;
  if (!L.engine.duration(d)) return put(durationMs, int64_t(0));
  return put(durationMs, std::max<int64_t>(0, toMs(d)));
}

HRESULT Lib_Playback_GetRate(float *rate) {
  if (!rate) return E_POINTER;
  double s = 1.0;
  if (!lib().engine.getDouble("speed", s)) s = 1.0;
  return put(rate, float(s));
}

HRESULT Lib_Playback_SetRate(float rate) {
  if (!(rate >= 0.01f && rate <= 100.0f)) return E_INVALIDARG;
  lib().engine.ensure();
  return ok(lib().engine.setDouble("speed", rate));
}

HRESULT Lib_Playback_FrameStep(int32_t frames) {
  if (!lib().engine.loaded()) return E_FAIL;
  if (frames == 0) return S_OK;
  return lib().engine.frameStep(frames) ? S_OK : E_FAIL;
}

// The disc of the loaded media and its title playing now; kind None when none is loaded.
static std::shared_ptr<const Disc> loadedDisc(int *title) {
  static const std::shared_ptr<const Disc> none = std::make_shared<const Disc>();
  Library &L = lib();
  std::lock_guard<std::mutex> lock(L.m);
  *title = L.discTitle;
  if (!L.engine.loaded()) return none;
  return L.disc;
}

HRESULT Lib_Playback_GetPartsCount(int32_t kind, int32_t parent, int32_t *count) {
  if (!count) return E_POINTER;
  if (!lib().engine.loaded()) return put(count, 0);
  int current = -1;
  const std::shared_ptr<const Disc> held = loadedDisc(&current);
  const Disc &disc = *held;
  const int titles = int(disc.titles.size());
  switch (kind) {
    case KM_PART_TITLE:
      return put(count, int32_t(titles));
    case KM_PART_PLAYLIST:
      return put(count, int32_t(disc.kind == Disc::Bluray ? titles : 0));
    case KM_PART_CHAPTER: {
      if (disc.kind == Disc::None)
        return put(count, parent <= 0 ? int32_t(lib().engine.chapters().size()) : 0);
      const int t = parent < 0 ? current : parent;
      if (t < 0 || t >= titles) return put(count, 0);
      return put(count, int32_t(disc.titles[size_t(t)].chapterStartsMs.size()));
    }
  }
  return put(count, 0);
}

// A chapter's name: its start in milliseconds between brackets, then its title.
static std::string chapterName(int64_t startMs, int index, const std::string &title) {
  return "[" + std::to_string(startMs) + "] " + (title.empty() ? "Chapter " + std::to_string(index + 1) : title);
}

HRESULT Lib_Playback_GetPartName(int32_t kind, int32_t parent, int32_t index, char16_t **text) {
  if (!text) return E_POINTER;
  if (!lib().engine.loaded()) return noText(text);
  int current = -1;
  const std::shared_ptr<const Disc> held = loadedDisc(&current);
  const Disc &disc = *held;
  if (kind == KM_PART_PLAYLIST || (kind == KM_PART_TITLE && disc.kind == Disc::Bluray)) {
    if (disc.kind != Disc::Bluray) return noText(text);
    const std::string name = disc.playlistName(index);
    return name.empty() ? noText(text) : putText(text, name);
  }
  if (kind == KM_PART_TITLE) {
    if (index < 0 || index >= int(disc.titles.size())) return noText(text);
    return putText(text, "Title " + std::to_string(index + 1));
  }
  if (kind != KM_PART_CHAPTER) return noText(text);
  if (disc.kind != Disc::None) {
    const int t = parent < 0 ? current : parent;
    if (t < 0 || t >= int(disc.titles.size())) return noText(text);
    const std::vector<int64_t> &starts = disc.titles[size_t(t)].chapterStartsMs;
    if (index < 0 || index >= int(starts.size())) return noText(text);
    return putText(text, chapterName(starts[size_t(index)], index, std::string()));
  }
  if (parent > 0) return noText(text);
  const auto list = lib().engine.chapters();
  if (index < 0 || index >= int(list.size())) return noText(text);
  const Chapter &c = list[size_t(index)];
  return putText(text, chapterName(toMs(c.time), index, c.title));
}

// The chapter at the position (the target of a seek under way, so that a step right after a jump
// goes from where the jump goes): the last that starts at or before it; -1 before the first.
static int64_t currentChapter(MpvEngine &e) {
  const auto list = e.chapters();
  double pos = 0;
  if (list.empty() || !e.position(pos)) return -1;
  int64_t c = -1;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].time <= pos + 0.001) c = int64_t(i);
  return c;
}

HRESULT Lib_Playback_GetCurrentPart(int32_t kind, int32_t *index) {
  if (!index) return E_POINTER;
  if (!lib().engine.loaded()) return put(index, -1);
  int current = -1;
  const std::shared_ptr<const Disc> held = loadedDisc(&current);
  const Disc &disc = *held;
  if (kind == KM_PART_TITLE) return put(index, int32_t(disc.kind != Disc::None ? current : -1));
  if (kind == KM_PART_PLAYLIST) return put(index, int32_t(disc.kind == Disc::Bluray ? current : -1));
  if (kind != KM_PART_CHAPTER) return put(index, -1);
  return put(index, int32_t(currentChapter(lib().engine)));
}

// Chapter jumps are exact seeks to the chapter's start: a plain chapter switch lands on the
// key frame nearest to it.
static HRESULT seekToChapter(MpvEngine &e, int chapter) {
  const auto list = e.chapters();
  if (chapter < 0 || chapter >= int(list.size())) return E_INVALIDARG;
  return seekMedia(list[size_t(chapter)].time, SeekKind::Exact) ? S_OK : E_FAIL;
}

// Another title of the loaded disc replaces the one playing, from its start.
static HRESULT switchTitle(const Disc &disc, int title) {
  Library &L = lib();
  if (title < 0 || title >= int(disc.titles.size())) return E_INVALIDARG;
  if (!L.engine.reopen(disc.url(title), titleOptions(disc, title))) return E_FAIL;
  std::lock_guard<std::mutex> lock(L.m);
  L.discTitle = title;
  return S_OK;
}

HRESULT Lib_Playback_GoToPart(int32_t kind, int32_t title, int32_t chapter) {
  MpvEngine &e = lib().engine;
  if (!e.loaded()) return E_FAIL;
  int current = -1;
  const std::shared_ptr<const Disc> held = loadedDisc(&current);
  const Disc &disc = *held;
  if (disc.kind == Disc::None) {
    if (kind != KM_PART_CHAPTER || title > 0) return E_FAIL;
    return seekToChapter(e, chapter);
  }
  if (title >= 0 && title != current) {
    const HRESULT r = switchTitle(disc, title);
    if (FAILED(r)) return r;
  }
  if (kind != KM_PART_CHAPTER || chapter <= 0) return S_OK;
  return seekToChapter(e, chapter);
}

static HRESULT stepChapter(int delta) {
  MpvEngine &e = lib().engine;
  if (!e.loaded() || e.chapters().empty()) return E_FAIL;
  const int64_t current = currentChapter(e);
  const int count = int(e.chapters().size());
  const int target = int(current) + delta;
  // Past the last chapter there is nothing to step to; before the first, the first.
  if (target >= count) return E_FAIL;
  return seekToChapter(e, std::max(target, 0));
}

HRESULT Lib_Playback_PrevChapter(void) { return stepChapter(-1); }
HRESULT Lib_Playback_NextChapter(void) { return stepChapter(1); }

// ---- Sound (slots 18-31) --------------------------------------------------------------------

HRESULT Lib_Sound_GetStreamVolume(int32_t, int32_t *volume) {
  if (!volume) return E_POINTER;
  double v = 100;
  lib().engine.getDouble("volume", v);
  return put(volume, int32_t(std::lround(v)));
}

HRESULT Lib_Sound_SetStreamVolume(int32_t, int32_t volume) {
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
  return i >= 0 ? put(index, int32_t(i)) : S_FALSE;
}

HRESULT Lib_Subs_GetExternalFileName(char16_t **text) {
  if (!text) return E_POINTER;
  const auto list = tracksOf("sub");
  const Track *found = nullptr;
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
    if (!list[index].external || list[index].externalFilename.empty()) return noText(text);
    return putText(text, list[index].externalFilename);
  }
  return putText(text, trackName(list[index], index));
}

HRESULT Lib_Subs_SwitchStream(int32_t index) {
  const auto list = tracksOf("sub");
  if (index < 0 || index >= int(list.size())) return E_INVALIDARG;
  const HRESULT hr = ok(lib().engine.setInt("sid", list[index].id));
  applySubsFrameRate();
  return hr;
}

HRESULT Lib_Subs_ShowHideStream(int32_t hide) {
  lib().engine.ensure();
  return ok(lib().engine.setFlag("sub-visibility", hide == 0));
}

HRESULT Lib_Subs_GetParams(TSubsParams *params) {
  if (!params) return E_POINTER;
  Library &L = lib();
  std::lock_guard<std::mutex> lock(L.m);
  *params = L.subs;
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
    L.subsFont = params->FontName ? std::u16string(params->FontName) : std::u16string();
    L.subs.FontName = nullptr;
  }
  applySubs();
  return S_OK;
}

HRESULT Lib_Subs_LoadExternal(const char16_t *path) {
  Library &L = lib();
  if (!path || !*path || !L.engine.loaded()) return E_FAIL;
  const HRESULT hr = added(L.engine.addStreamFile({"sub-add", regularFileUrl(toUtf8(path)), "select"}));
  applySubsFrameRate();
  return hr;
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
  if (dw <= 0 || dh <= 0 || W <= 0 || H <= 0) {
    *drawRect = {left, top, right, bottom};
    return S_OK;
  }
  double w = 0, h = 0;
  pictureSize(v, W, H, double(dw) / dh, w, h);
  const int32_t iw = int32_t(std::lround(w)), ih = int32_t(std::lround(h));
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
  for (const Track &t : tracksOf("video"))
    if (t.selected && !t.albumart) return put(connected, 1);
  return put(connected, 0);
}

// ---- DVD (slots 54-58): disc menus are not available here; angles are the title's --------

HRESULT Lib_DVD_SetMenu(int32_t, int32_t) { return E_NOTIMPL; }

// Angles of the disc title playing now; 0 when it has only one.
static int titleAngles() {
  int current = -1;
  const std::shared_ptr<const Disc> held = loadedDisc(&current);
  const Disc &disc = *held;
  if (current < 0 || current >= int(disc.titles.size())) return 0;
  const int n = disc.titles[size_t(current)].angles;
  return n > 1 ? n : 0;
}

HRESULT Lib_DVD_GetAnglesCount(int32_t *count) {
  if (!count) return E_POINTER;
  return put(count, int32_t(titleAngles()));
}
HRESULT Lib_DVD_GetAngleName(int32_t index, char16_t **text) {
  if (!text) return E_POINTER;
  if (index < 0 || index >= titleAngles()) return noText(text);
  return putText(text, "Angle " + std::to_string(index + 1));
}
HRESULT Lib_DVD_SetAngle(int32_t index) {
  if (index < 0 || index >= titleAngles()) return E_INVALIDARG;
  return ok(lib().engine.setInt("angle", index + 1));
}

HRESULT Lib_DVD_SetDefaultLangs(const char16_t *audioLang, const char16_t *subtitleLang,
                                const char16_t *) {
  MpvEngine &e = lib().engine;
  if (!e.ensure()) return E_FAIL;
  // Preferred languages, a comma list in order of preference, as mpv code lists ("Russian,de"
  // -> "rus,ru,ger,de,deu").
  auto codes = [](const char16_t *langs) {
    std::string list;
    std::stringstream names(toUtf8(langs));
    for (std::string name; std::getline(names, name, ',');) {
      if (name.empty()) continue;
      const Language *l = findLanguage(name);
      std::string one = name;
      if (l) {
        one = std::string(l->code3) + "," + l->code2;
        if (std::strcmp(l->code3, l->code3t)) one += std::string(",") + l->code3t;
      }
      list += (list.empty() ? "" : ",") + one;
    }
    return list;
  };
  e.setString("alang", codes(audioLang));
  e.setString("slang", codes(subtitleLang));
  return S_OK;
}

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
  if (kind == KM_NOTIFY_ENGINES_HELD || kind == KM_NOTIFY_ENGINES_HELD_BY_SOUND || kind == KM_NOTIFY_ENGINE_FREED)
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
  const std::string mpv = lib().engine.getString("mpv-version");
  if (!mpv.empty()) t += ", " + mpv;
  return putText(text, t);
}

HRESULT Lib_System_GetLibAVCVersion(char16_t **text) {
  if (!text) return E_POINTER;
  lib().engine.ensure();
  const std::string v = lib().engine.getString("ffmpeg-version");
  return v.empty() ? noText(text) : putText(text, "FFmpeg " + v);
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
