#pragma once
// What the exported entry points share: the library's state between calls (Library), the
// conventions of their answers (texts, values, results), and the steps several groups of entry
// points take (tracks, the picture's window and parameters, subtitles, seeks). Only the
// RendererExports*.cpp files include it.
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

namespace km::exports {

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
  double subsFps = -1;  // event thread: the subtitles' frame rate as last written (-1: none yet)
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

enum class SeekKind { Exact, ExactAtOnce, KeyFrame };

Library &lib();
// Copies text into the caller's 512-byte buffer, cut to 255 units (never inside a surrogate
// pair) and terminated. A null variable or buffer is left alone.
HRESULT putText(char16_t **out, const std::u16string &text);
HRESULT putText(char16_t **out, const std::string &utf8);
HRESULT noText(char16_t **out);
std::vector<Track> tracksOf(const char *type);
int selectedOrdinal(const std::vector<Track> &list);
// "Russian [rus] - Commentary (aac, 2 ch)": the language's English name and code first, so
// that a preferred language matches by either.
std::string trackName(const Track &t, int ordinal);
void applyVideoWindow(uint32_t panelHandle);
// The picture widget covers the panel only while a file with a picture is open; otherwise the
// panel's own logo or cover shows through.
void showPicture(bool shown);
// Whether the MicroDVD file `path` names no frame rate of its own (a first line "{1}{1}25"):
// such a file is read as if at 23.976 frames a second.
bool microDvdWithoutRate(const std::string &path);
// mpv times frame-numbered subtitles (a MicroDVD file without a rate of its own, read as if at
// 23.976 frames a second) by the media's frame rate. Without "use the frame rate of the media"
// they keep the rate they were read at: sub-fps cancels mpv's own factor (its speed is
// 23.976 / fps x sub-fps / fps). On the event thread, with the current subtitle track mpv
// reported and the media's frame rate.
void applySubsFrameRate(const Node &track, double fps);
void applySubs();
// The video's own display size, rotation applied. dwidth/dheight carry a forced aspect ratio
// and follow a change of it only once mpv has rebuilt its video chain, a moment after the
// override is set; the decoder's display size never carries the override.
bool naturalDisplaySize(MpvEngine &e, int64_t &dw, int64_t &dh);
// Size of the picture in a window of W x H for the picture record and the video's aspect
// ratio: 0 fits the window keeping the ratio, 1 fills its width, 2 its height, 3 stretches
// over it, 4 fits with the record's own ratio; the zoom factors apply on top.
void pictureSize(const TVideoParams &v, double W, double H, double videoAspect, double &w, double &h);
// mpv fits the picture into its window keeping the ratio (keepaspect, which pan and scale
// need); the record's size is reached with the scale factors relative to that fit.
void applyVideoParams();
int64_t toMs(double seconds);
// Seconds as mpv reads them in an option, from milliseconds (no locale involved).
std::string secondsOption(int64_t ms);
// The options a DVD title is loaded with: playback ends where the title ends. At a title's
// end the disc's own navigation goes on into the title it names next, and mpv plays on into
// it (its pictures, with a longer duration) instead of ending.
std::vector<std::string> titleOptions(const Disc &disc, int title);
// Seeks in the loaded media. A DVD title is read afresh from the target instead: the disc
// reader runs ahead of the picture, and near the title's end it has already followed the
// disc's navigation into the next title, so a plain seek would land in that title.
bool seekMedia(double seconds, SeekKind kind);
// The disc of the loaded media and its title playing now; kind None when none is loaded.
std::shared_ptr<const Disc> loadedDisc(int *title);

template <typename T>
HRESULT put(T *out, T value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

inline HRESULT ok(int mpvResult) { return mpvResult >= 0 ? S_OK : E_FAIL; }

// A stream file's addition: KM_S_PENDING while the engine has not answered it yet.
inline HRESULT added(int mpvResult) { return mpvResult == MpvEngine::kPending ? KM_S_PENDING : ok(mpvResult); }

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

}  // namespace km::exports
