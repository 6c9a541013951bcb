/*
 * Keeps the zoom, aspect and shift of a video and sends them to the engine. With a model registry,
 * a zoom change is written to two named integer models, whose handlers call OnZoomChanged; that
 * copies the value to the other direction unless the aspect is free, clamps both and applies them.
 * Without a registry ChangeZoom does the coupling and applying itself. `Updating` is set while a
 * handler works, so the writes it makes do not start another round. The free functions turn user
 * requests into calls on the model and show the on-screen text.
 */
#include "playback/VideoPropsModel.h"

#include "core/CommandCatalogue.h"
#include "core/ModelManager.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "playback/QXPlayerVideo.h"

#include <algorithm>

namespace S = qx::settings;

namespace {
const char kZoomX[] = "App.VideoProps.ZoomX";
const char kZoomY[] = "App.VideoProps.ZoomY";
const char kZoomReset[] = "App.VideoProps.ZoomReset";
const char kGeometry[] = "App.VideoProps.Geometry";
// Published elsewhere while a file is open; it goes with the file's model.
const char kDecoder[] = "App.VideoProps.Decoder";

QString Tr(const TVideoPropsServices &s, const char *key) {
  return s.translate ? s.translate(QString::fromLatin1(key)) : QString::fromLatin1(key);
}
void Osd(const TVideoPropsServices &s, const QString &text) {
  if (s.showOSD) s.showOSD(text);
}
}  // namespace

TVideoPropsModel::TVideoPropsModel(TVideoPropsServices services) : s_(std::move(services)) {
  if (!s_.models) return;
  auto *zx = new TSInt32Model(ZoomX);
  // The handler captures `this`, so the models have to be out of use before the object is gone;
  // the destructor takes them out of the registry.
  zx->Subscribe(TBlindHandler(this, [this] { OnZoomChanged(true); }, 1));
  auto *zy = new TSInt32Model(ZoomY);
  zy->Subscribe(TBlindHandler(this, [this] { OnZoomChanged(false); }, 2));
  zoomXModel_ = zx;
  zoomYModel_ = zy;
  s_.models->Register(QString::fromLatin1(kZoomX), zx);
  s_.models->Register(QString::fromLatin1(kZoomY), zy);
  // Writing the models rather than ZoomX and ZoomY sends the reset through the same handlers as
  // other zoom changes.
  resetModel_ = new TCommandModel([this] {
    s_.models->SetInt(QString::fromLatin1(kZoomX), 100);
    s_.models->SetInt(QString::fromLatin1(kZoomY), 100);
  });
  geometryModel_ = new TModel();
  s_.models->Register(QString::fromLatin1(kZoomReset), resetModel_);
  s_.models->Register(QString::fromLatin1(kGeometry), geometryModel_);
}

TVideoPropsModel::~TVideoPropsModel() {
  if (!s_.models) return;
  // Only slots still holding this object's models are emptied (and those models freed).
  const TModel *mine[] = {geometryModel_, resetModel_, zoomYModel_, zoomXModel_};
  // Entry i here names the slot of entry i in `mine`; the two orders have to change together.
  const char *names[] = {kGeometry, kZoomReset, kZoomY, kZoomX};
  for (int i = 0; i < 4; ++i)
    if (mine[i] && s_.models->GetModel(QString::fromLatin1(names[i])) == mine[i])
      s_.models->Unregister(QString::fromLatin1(names[i]));
  s_.models->Unregister(QString::fromLatin1(kDecoder));
}

int TVideoPropsModel::MaxZoom() const {
  int max = s_.prefs ? S::Mouse_WheelChange_MaxZoom.get(s_.prefs) : 300;
  // An out-of-range setting is replaced, not cut to the nearest limit: 600 gives 300, while 500
  // stays.
  if (max < 110 || max > 500) max = 300;
  return max;
}

void TVideoPropsModel::Publish() {
  if (!s_.models) return;
  s_.models->SetInt(QString::fromLatin1(kZoomX), ZoomX);
  s_.models->SetInt(QString::fromLatin1(kZoomY), ZoomY);
}

void TVideoPropsModel::ChangeZoom(int dX, int dY) {
  const int max = MaxZoom();
  const int oldX = ZoomX, oldY = ZoomY;
  ZoomX = std::min(std::max(ZoomX + dX, 50), max);
  ZoomY = std::min(std::max(ZoomY + dY, 50), max);
  if (s_.models) {
    Publish();  // the listeners couple the directions and apply
  } else if (!Updating && (ZoomX != oldX || ZoomY != oldY)) {
    // No registry to announce through: couple and apply here, as the listeners would.
    if (!IsFreeAspect()) {
      if (ZoomX != oldX)
        ZoomY = ZoomX;
      else
        ZoomX = ZoomY;
    }
    ApplyToVideo();
  }
  Osd(s_, Tr(s_, "Misc.Zoom") + QStringLiteral(": %1%").arg(ZoomX));
}

void TVideoPropsModel::SetZoom(int x, int y) {
  // The upper limit is at most 500, so taking off 1000 lands both zooms on 50; the second call
  // then adds the difference: for 120 it is 70, and 50 + 70 = 120.
  ChangeZoom(-1000, -1000);
  ChangeZoom(x - 50, y - 50);
}

void TVideoPropsModel::OnZoomChanged(bool x) {
  if (Updating || !s_.models) return;
  Updating = true;
  const int value = s_.models->GetInt(QString::fromLatin1(x ? kZoomX : kZoomY));
  (x ? ZoomX : ZoomY) = value;
  if (!IsFreeAspect()) {
    (x ? ZoomY : ZoomX) = value;
    s_.models->SetInt(QString::fromLatin1(x ? kZoomY : kZoomX), value);
  }
  // Adding nothing clamps a value written to the model from outside and publishes the result: a
  // written 20 becomes 50. `Updating` is still set, so this publishing does no work here again.
  ChangeZoom(0, 0);
  ApplyToVideo();
  Updating = false;
}

int TVideoPropsModel::ModeOf(int aspectX, int aspectY) {
  // A positive pair is tested first, so 1, 1 is a ratio while 1, 0 means by width. A pair that
  // fits no case, such as 2, 0, is taken as is.
  if (aspectX > 0 && aspectY > 0) return amRatio;
  if (aspectX == 1 && aspectY == 0) return amByWidth;
  if (aspectX == 0 && aspectY == 1) return amByHeight;
  if (aspectX == -1 && aspectY == -1) return amFree;
  return amAsIs;
}

void TVideoPropsModel::ApplyToVideo() {
  if (CQXPlayerVideo *engine = s_.engine ? s_.engine() : nullptr) {
    engine->SetZoom(float(ZoomX), float(ZoomY));
    engine->SetAspect(ModeOf(AspectX, AspectY), AspectX, AspectY);
    engine->SetShift(ShiftX, ShiftY);
  }
  // Every geometry change ends here: windows showing the geometry follow it.
  if (geometryModel_) geometryModel_->Changed();
}

QString AspectRatioText(const TVideoPropsServices &s, int x, int y) {
  switch (TVideoPropsModel::ModeOf(x, y)) {
    case amRatio: return Tr(s, "OSD.AspectRatio") + QStringLiteral(": %1:%2").arg(x).arg(y);
    case amByWidth: return Tr(s, "OSD.AspectRatioByWidth");
    case amByHeight: return Tr(s, "OSD.AspectRatioByHeight");
    case amFree: return Tr(s, "OSD.AspectRatioFree");
    default: return x == 0 && y == 0 ? Tr(s, "OSD.AspectRatioAsIs") : QString();
  }
}

void SetAspectRatioMode(TVideoPropsModel *model, const TVideoPropsServices &s, int x, int y) {
  if (!model) return;
  model->AspectX = x;
  model->AspectY = y;
  model->ApplyToVideo();
  Osd(s, AspectRatioText(s, x, y));
}

void ApplyCustomAspectRatio(TVideoPropsModel *model, const TVideoPropsServices &s) {
  QString text = s.prefs ? S::Video_AspectRatioCustom.get(s.prefs)
                         : QStringLiteral("47:20");
  const qsizetype colon = text.indexOf(u':');
  if (colon < 0) return;
  bool okX = false, okY = false;
  const int x = text.left(colon).trimmed().toInt(&okX);
  const int y = text.mid(colon + 1).trimmed().toInt(&okY);
  // Both parts have to be whole numbers: "47:20" gives 47 and 20, while "16:9:1" leaves "9:1" for
  // the second part and is dropped.
  if (!okX || !okY) return;
  SetAspectRatioMode(model, s, x, y);
}

void ZoomVideo(TVideoPropsModel *model, const TVideoPropsServices &s, int dX, int dY) {
  if (!model) return;
  model->ChangeZoom(dX, dY);
  // The values are read back because clamping and coupling may have changed what the deltas asked
  // for.
  const int x = s.models ? s.models->GetInt(QString::fromLatin1(kZoomX)) : model->ZoomX;
  const int y = s.models ? s.models->GetInt(QString::fromLatin1(kZoomY)) : model->ZoomY;
  Osd(s, QStringLiteral("%1% x %2%").arg(x).arg(y));
}

int TAspectPresetCycle::StepPreset(const TVideoPropsServices &s) {
  static constexpr Cmd::Id commands[] = {Cmd::AspectOriginal, Cmd::Aspect16x9, Cmd::Aspect4x3, Cmd::FitWidth,
                                         Cmd::FitHeight,      Cmd::AspectCustom, Cmd::FreeStretch};
  // The index moves before it is used, so from 0 with Step 1 the first command is Aspect16x9.
  // Passing either end goes to the other one: 6 + 1 gives 0, 0 - 1 gives 6.
  Index += Step;
  if (Index > 6) Index = 0;
  if (Index < 0) Index = 6;
  const int command = commands[Index];
  if (s.executeCommand) s.executeCommand(command);
  return command;
}
