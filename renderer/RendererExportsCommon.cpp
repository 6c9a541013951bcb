// The steps the exported entry points share (RendererExportsCommon.h).
#include "renderer/RendererExportsCommon.h"

namespace km::exports {

void applyVideoWindow(uint32_t panelHandle);

Library &lib() {
  static Library *l = [] {
    auto *created = new Library;  // lives as long as the process: mpv threads may call in
    created->engine.setTicker([created] { return created->osd.tick(); });
    created->engine.setOnSubsTrack(applySubsFrameRate);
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

// Decided on the event thread from what mpv reports of the current track, so a track added or
// switched to while the core is busy is judged once it is there, not by a read that came too late.
void applySubsFrameRate(const Node &track, double fps) {
  Library &L = lib();
  bool mediaRate;
  {
    std::lock_guard<std::mutex> lock(L.m);
    mediaRate = L.subs.UseMediaFPS != 0;
  }
  const Node *codec = track.get("codec");
  const Node *file = track.get("external-filename");
  const bool frameNumbered = codec && codec->text == "microdvd" && file && fps > 0 &&
                             microDvdWithoutRate(pathOfRegularFileUrl(file->text));
  const double rate = !mediaRate && frameNumbered ? fps * fps / 23.976 : 0.0;
  if (rate == L.subsFps) return;
  L.subsFps = rate;
  L.engine.setDouble("sub-fps", rate);
  if (rate > 0) logLine("frame-numbered subtitles kept at their own rate: sub-fps " + std::to_string(rate));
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
  L.engine.recheckSubsTrack();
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

// The disc of the loaded media and its title playing now; kind None when none is loaded.
std::shared_ptr<const Disc> loadedDisc(int *title) {
  static const std::shared_ptr<const Disc> none = std::make_shared<const Disc>();
  Library &L = lib();
  std::lock_guard<std::mutex> lock(L.m);
  *title = L.discTitle;
  if (!L.engine.loaded()) return none;
  return L.disc;
}

}  // namespace km::exports
