#pragma once
// TInputHost: what the main window's mouse, wheel, media-key and expert-key handling asks of
// the running player. The main form implements it over the real command table, player,
// playlist and video properties model (TMainInputHost, MainFormInput.cpp); tests give a fake
// that records the calls. Transport, playlist and window steps are required; every query
// answers "nothing loaded" by default.
//
// TInputState: the wheel-zoom state the wheel, the video panel's mouse and the expert keys
// share (one instance, owned by the main form). GUI thread only.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

class CXMLPrefs;

struct TInputState {
  int WheelZoom = 100;        // the wheel zoom value (percent)
  bool Zoomed = false;        // the picture is zoomed by the wheel (not exactly 100)
  bool ZoomByWheel = false;   // the right button is down on the video panel
  bool WheelUsed = false;     // the wheel zoomed during that press
  int KeptZoom = 100;         // the zoom the next file's picture gets ("Zarar.SessionZoom")
};

class TInputHost {
 public:
  virtual ~TInputHost() = default;

  // Commands: Execute is the synchronous send of the command table, ExecuteNow runs the
  // executor directly.
  virtual void Execute(int id) = 0;
  virtual void ExecuteNow(int id) { Execute(id); }
  virtual CXMLPrefs *Prefs() = 0;
  virtual void ShowOSD(const QString &text) = 0;
  virtual QString Translate(const QString &key) = 0;

  // Media: a file is loaded when its name is known and the video properties model exists.
  virtual bool FileLoaded() = 0;
  virtual int PlayerState() = 0;
  virtual std::int64_t Position() = 0;
  virtual std::int64_t Duration() = 0;
  virtual void SeekTo(std::int64_t target, bool forward) = 0;
  virtual QSize VideoSize() = 0;
  virtual bool HasAudio() = 0;

  // Transport and playlist.
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void SpeedPlay() = 0;
  virtual void PlayNext() = 0;
  virtual void PlayPrev() = 0;
  virtual void Rewind() = 0;
  virtual void ShowHelp() = 0;
  virtual void OpenFiles() = 0;
  virtual void AppExit() = 0;

  // Frame stepping: latch the built-in frame button, then step.
  virtual void LatchFrameButton() = 0;
  virtual void FrameStep(int frames) = 0;

  // Window.
  virtual bool FullScreenButtonDown() = 0;
  virtual QSize VideoPanelSize() = 0;
  virtual void ResizeScaled(int percent) = 0;
  virtual void CenterForm() = 0;

  // Picture: the model's zoom X; SetZoom puts both zooms (and, with `resetShift`, a picture
  // shift of 0,0) and applies them to the video. MoveShift adds to the picture shift.
  virtual int ZoomX() = 0;
  virtual void SetZoom(int zoom, bool resetShift) = 0;
  virtual void MoveShift(int dx, int dy) = 0;
  virtual void ChangeZoom(int dx, int dy) = 0;
  // The direction (+1 / -1) in which command 326 steps through the aspect presets.
  virtual void SetAspectStep(int direction) = 0;
  virtual void GetBCS(int &b, int &c, int &s) { b = 0, c = 100, s = 150; }
  virtual void SetBCS(int b, int c, int s) = 0;

  // Sound: the volume bar (0..100), the audio shift and the subtitle delay. The setters send
  // the value, store it ("AudioSw.Shift", "Subtitles.View.Timing.Delay") and show it.
  virtual int Volume() = 0;
  virtual void SetVolume(int volume) = 0;
  virtual int AudioShift() = 0;
  virtual void SetAudioShift(int ms) = 0;
  virtual int SubsDelay() = 0;
  virtual void SetSubsDelay(int ms) = 0;

  // The playlist panel with its grid shows.
  virtual bool PlayListShown() = 0;
  // The grid's cursor goes to the first (or, with `end`, the last) entry; with `moveEntry` the
  // cursor's entry is moved there first.
  virtual void PlayListToEdge(bool end, bool moveEntry) = 0;
  // Every entry the grid shows becomes selected.
  virtual void PlayListSelectAll() = 0;
};
