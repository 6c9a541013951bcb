#pragma once
// COSDPanel: the screen-area frames. A second shaped child widget of the main window, drawn
// over the video panel, that shows where a mouse screen area lies: a rectangle outline (the
// frame) and the lines dividing it into click zones. Only the lines belong to the widget's
// shape; the video shows through everything else. It shows 100 ms after ShowArea and hides
// after "Mouse.Area.DeltaShow" seconds or at HideFrames.
//
// Wiring by the main form: created right after the on-screen display,
//   frames_ = new COSDPanel(this, settings_, hooks);  // settings_: the form's settings cache
// the mouse handlers call frames_->ShowArea(...) and HideFrames(); the form's
// AreaFramesShown is frames_->FramesShown(). LoadSettings() after the options store.
// GUI thread only.
#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <functional>

class CXMLPrefs;
class TMainSettingsCache;

class COSDPanel : public QWidget {
 public:
  struct Hooks {
    std::function<CXMLPrefs *()> prefs;      // "OSD.Enabled" (nullptr: enabled)
    std::function<bool()> ready;             // start-up command line handled (true)
    std::function<bool()> playlistBusy;      // (false)
    std::function<int()> videoPanelWidth;    // (0: nothing is shown)
  };
  // Zone kinds.
  enum Zones { zoneNone = 0, zoneHorizontal = 1, zoneVertical = 2, zoneHorizontal3 = 3, zoneFiveFixed = 4 };

  COSDPanel(QWidget *parent, const TMainSettingsCache &settings, Hooks hooks = Hooks());
  ~COSDPanel() override;

  void LoadSettings();
  // Asks for the frame at (left, top) in the parent's coordinates, w x h, with the zone kind
  // and up to three zone percentages (0: no line). Dropped before start-up ended, while the
  // playlist is busy, with the display off or with a video panel of 100 pixels or less.
  void ShowArea(int left, int top, int width, int height, int zoneKind, int p1, int p2, int p3);
  void HideFrames();
  bool FramesShown() const { return framesShown_; }

  // Draws and shapes for the last request (the show timer calls it).
  void Render();
  void FlushShow() { onShowTimer(); }
  const QImage &Bitmap() const { return bitmap_; }
  QRegion Shape() const { return shape_; }

 protected:
  void paintEvent(QPaintEvent *) override;

 private:
  void armTimers();
  void onShowTimer();
  void drawPass(QImage &img, bool configuredColours);

  const TMainSettingsCache &settings_;
  Hooks hooks_;
  QTimer hideTimer_, showTimer_;
  QImage bitmap_;
  QRegion shape_;
  bool busy_ = false, enabled_ = true, framesShown_ = false;
  QRect area_;
  int kind_ = 0, pct_[3] = {0, 0, 0};
};
