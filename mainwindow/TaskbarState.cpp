/*
 * Works out the button, overlay and progress state from the inputs through a chain of early exits:
 * a switched-off display first, then no file, then the player state.
 */
#include "mainwindow/TaskbarState.h"

TTaskbarState ComputeTaskbarState(const TTaskbarInputs &in, const TTaskbarState &previous) {
  TTaskbarState s;
  if (!in.showState) {
    s.hidden = true;
    return s;
  }
  if (!in.fileLoaded) return s;  // all disabled, no overlay, no progress
  s.prevEnabled = in.playingIndex > 0;
  // With 5 entries, index 4 fails the comparison, so next stays enabled there through
  // searchForNewFiles alone.
  s.nextEnabled = in.playingIndex < in.entryCount - 1 || in.searchForNewFiles;
  switch (in.playerState) {
    case 1:
      s.stopEnabled = s.playPauseEnabled = s.pausePicture = true;
      s.overlay = in.stalled ? TTaskbarState::Paused : TTaskbarState::Playing;
      s.progress = in.stalled ? TTaskbarState::ProgressPaused : TTaskbarState::Normal;
      break;
    case 0:
      s.playPauseEnabled = true;
      s.overlay = TTaskbarState::Stopped;
      break;
    case 3:
      s.stopEnabled = s.playPauseEnabled = true;
      s.overlay = TTaskbarState::Paused;
      s.progress = TTaskbarState::ProgressPaused;
      break;
    default:
      // A busy player keeps its earlier buttons and progress, while the overlay stays at none.
      s.stopEnabled = previous.stopEnabled;
      s.playPauseEnabled = previous.playPauseEnabled;
      s.pausePicture = previous.pausePicture;
      s.progress = previous.progress;
      break;
  }
  return s;
}
