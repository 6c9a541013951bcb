#pragma once
// TVideoPropsModel: zoom, aspect request and shift of the loaded video. One model per opened
// file (made by the player, held by the main window, freed when the file closes). It publishes
// its zoom as the integer models "App.VideoProps.ZoomX"/"ZoomY" (coupled unless the aspect is
// free), the command "App.VideoProps.ZoomReset" and the plain model "App.VideoProps.Geometry"
// (changed whenever the state is applied), and sends its state to the engine. Its destruction
// also drops "App.VideoProps.Decoder", whoever registered it.
//
// The picture operations of the commands (zoom steps, aspect modes, the preset cycle, the
// custom ratio) are the free functions below. GUI thread only.
#include <QString>

#include <functional>

class CQXPlayerVideo;
class CXMLPrefs;
class TModel;
class TModelManager;
class TCommandModel;

// What the model and the picture operations use of the rest of the player.
struct TVideoPropsServices {
  TModelManager *models = nullptr;  // may be null: no named models
  CXMLPrefs *prefs = nullptr;       // may be null: defaults
  // The engine of the playlist's player; nullptr when any link is missing.
  std::function<CQXPlayerVideo *()> engine;
  std::function<void(const QString &)> showOSD;
  std::function<QString(const QString &)> translate;
  std::function<void(int)> executeCommand;
};

// Aspect modes sent to the engine.
enum TAspectMode : int { amAsIs = 0, amByWidth = 1, amByHeight = 2, amFree = 3, amRatio = 4 };

class TVideoPropsModel {
 public:
  explicit TVideoPropsModel(TVideoPropsServices services);
  ~TVideoPropsModel();
  TVideoPropsModel(const TVideoPropsModel &) = delete;
  TVideoPropsModel &operator=(const TVideoPropsModel &) = delete;

  // Adds the deltas, clamps to 50..Max ("Mouse.WheelChange.MaxZoom", 300 outside 110..500),
  // publishes the values and shows "<Misc.Zoom>: X%".
  void ChangeZoom(int dX, int dY);
  // Both zooms to exactly X and Y (clamped as above).
  void SetZoom(int x, int y);
  // Sends zoom, aspect and shift to the engine (nothing without one), then announces the
  // change on "App.VideoProps.Geometry".
  void ApplyToVideo();
  bool IsFreeAspect() const { return AspectX == -1; }
  // The engine mode of an aspect request (see the table of the pair encoding).
  static int ModeOf(int aspectX, int aspectY);

  bool Updating = false;
  int ShiftX = 0, ShiftY = 0;
  int ZoomX = 100, ZoomY = 100;
  int AspectX = 0, AspectY = 0;

 private:
  void OnZoomChanged(bool x);
  int MaxZoom() const;
  void Publish();

  TVideoPropsServices s_;
  TModel *zoomXModel_ = nullptr;
  TModel *zoomYModel_ = nullptr;
  TModel *resetModel_ = nullptr;
  TModel *geometryModel_ = nullptr;
};

// The aspect request X, Y on `model` (nothing when null), applied, with its OSD text.
void SetAspectRatioMode(TVideoPropsModel *model, const TVideoPropsServices &s, int x, int y);
// The OSD text of an aspect request: "OSD.AspectRatioAsIs", ... or "" for an unknown pair.
QString AspectRatioText(const TVideoPropsServices &s, int x, int y);
// "Video.AspectRatioCustom" (default "47:20") as the aspect request; nothing when broken.
void ApplyCustomAspectRatio(TVideoPropsModel *model, const TVideoPropsServices &s);
// ChangeZoom on the model and the OSD text "X% x Y%".
void ZoomVideo(TVideoPropsModel *model, const TVideoPropsServices &s, int dX, int dY);
// The aspect preset cycle: index 0..6 (wrapping) → commands 308, 309, 310, 311, 312, 313, 315.
struct TAspectPresetCycle {
  int Index = 0;
  int Step = 1;
  // Moves by Step and returns the command executed.
  int StepPreset(const TVideoPropsServices &s);
};
