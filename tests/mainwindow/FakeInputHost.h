/*
 * Answers an input handler's questions from plain public fields and notes what it asks for in
 * lists, so a test sets the fields, sends its input and then compares the lists. Setters for zoom,
 * volume, audio shift, subtitle delay and colours write the fields that their getters read, so
 * repeated relative steps add up. Seeks, Play and Pause are noted only: position and state stay as
 * the test set them.
 */
#pragma once
// A TInputHost that records what the wheel, the video mouse and the expert keys ask of the
// player; a playing 640x360 clip of ten minutes unless told otherwise.
#include "core/XMLPrefs.h"
#include "mainwindow/InputHost.h"

#include <QList>
#include <QStringList>

class FakeHost : public TInputHost {
 public:
  // Shares one list with ExecuteNow, so a test sees the order of the commands but not which of the
  // two calls brought them.
  void Execute(int id) override { commands << id; }
  void ExecuteNow(int id) override { commands << id; }
  CXMLPrefs *Prefs() override { return prefs; }
  void ShowOSD(const QString &t) override { osd << t; }
  bool FileLoaded() override { return loaded; }
  int PlayerState() override { return state; }
  std::int64_t Position() override { return position; }
  std::int64_t Duration() override { return 600000; }
  // The sign keeps the direction: 95000 sought backward is noted as -95000. A backward seek to 0
  // looks the same as a forward one.
  void SeekTo(std::int64_t t, bool forward) override { seeks << (forward ? t : -t); }
  // Without a file the size is a default QSize, which is invalid (-1 x -1) and not 0 x 0.
  QSize VideoSize() override { return loaded ? QSize(640, 360) : QSize(); }
  void Play() override { calls << "play"; }
  void Pause() override { calls << "pause"; }
  void PlayNext() override { calls << "next"; }
  void PlayPrev() override { calls << "prev"; }
  void Rewind() override { calls << "rewind"; }
  void LatchFrameButton() override { calls << "latch"; }
  void ShowHelp() override { calls << "help"; }
  void OpenFiles() override { calls << "open"; }
  void AppExit() override { calls << "exit"; }
  void CenterForm() override { calls << "center"; }
  void FrameStep(int n) override { calls << QStringLiteral("step%1").arg(n); }
  QSize VideoPanelSize() override { return QSize(panelWidth, 300); }
  void ResizeScaled(int p) override { scales << p; }
  // No playlist panel shows unless a test says so: the expert keys leave the list alone.
  bool PlayListShown() override { return playListShown; }
  void PlayListToEdge(bool, bool) override { calls << "edge"; }
  void PlayListSelectAll() override { calls << "selectall"; }
  int ZoomX() override { return zoom; }
  void SetZoom(int z, bool) override { zoom = z; }
  void SetAspectStep(int d) override { aspectStep = d; }
  int AudioShift() override { return shift; }
  void SetAudioShift(int ms) override { shift = ms; }
  int Volume() override { return volume; }
  void SetVolume(int v) override { volume = v; }
  void GetBCS(int &b, int &c, int &s) override { b = bcs[0], c = bcs[1], s = bcs[2]; }
  void SetBCS(int b, int c, int s) override { bcs[0] = b, bcs[1] = c, bcs[2] = s; }
  bool HasAudio() override { return true; }
  void SpeedPlay() override { calls << "speed"; }
  void MoveShift(int dx, int dy) override { shiftX += dx, shiftY += dy; }
  void ChangeZoom(int dx, int dy) override { calls << QStringLiteral("zoom%1,%2").arg(dx).arg(dy); }
  int SubsDelay() override { return delay; }
  void SetSubsDelay(int ms) override { delay = ms; }
  QString Translate(const QString &key) override { return key; }
  bool FullScreenButtonDown() override { return false; }

  // Not owned, and null until a test points it at its own settings.
  CXMLPrefs *prefs = nullptr;
  bool loaded = true;
  bool playListShown = false;
  int volume = 50, bcs[3] = {0, 100, 150}, shiftX = 0, shiftY = 0;
  int state = 1, zoom = 100, shift = 0, delay = 0, aspectStep = 0, panelWidth = 640;
  std::int64_t position = 100000;
  QList<int> commands, scales;
  QList<std::int64_t> seeks;
  QStringList calls, osd;
};

