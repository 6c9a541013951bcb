#pragma once
// The state of the player's transport as a taskbar shows it: which of previous, stop,
// play/pause and next can be pressed, whether play/pause shows the pause picture, the overlay
// (stopped, paused, playing) and the progress state. A pure rule; the Linux desktop has no
// thumbnail toolbar, so the result is published over MPRIS (TMprisService) instead.
struct TTaskbarInputs {
  bool showState = true;     // "Zarar.ShowTackBarState"
  bool fileLoaded = false;
  int playerState = 0;       // 0 stopped, 1 playing, 3 paused, 4 speed play, other: busy
  int playingIndex = -1;
  int entryCount = 0;
  bool searchForNewFiles = true;  // "OnOpen.SearchForNewFiles": next stays enabled at the end
  // Playback does not advance: the engine (or its sound output) does not answer. A playing
  // player then shows as paused.
  bool stalled = false;
};

struct TTaskbarState {
  enum Overlay { NoOverlay = 0, Stopped = 1, Paused = 2, Playing = 3 };
  enum Progress { NoProgress = 0, Normal = 2, ProgressPaused = 4 };
  bool hidden = false;  // the buttons are hidden ("Zarar.ShowTackBarState" off)
  bool prevEnabled = false, stopEnabled = false, playPauseEnabled = false, nextEnabled = false;
  bool pausePicture = false;  // play/pause shows the pause picture (playback runs)
  int overlay = NoOverlay;
  int progress = NoProgress;
  bool operator==(const TTaskbarState &) const = default;
};

// `previous` gives the stop and play/pause states and the progress that a busy player keeps.
TTaskbarState ComputeTaskbarState(const TTaskbarInputs &in, const TTaskbarState &previous);
