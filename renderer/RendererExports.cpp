// The exported entry points of libKMRenderer.so that play the media: opening, state, position,
// rate, steps, chapters and titles, and the disc's angles. Each one validates its arguments,
// calls into the library's parts and maps the answer to the interface's conventions. The other
// groups: RendererExportsMedia.cpp (sound, subtitles, video) and RendererExportsSystem.cpp.
#include "renderer/RendererExportsCommon.h"

using namespace km;
using namespace km::exports;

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

}  // extern "C"
