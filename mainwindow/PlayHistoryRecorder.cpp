/*
 * Counts playing seconds per file and returns a record when enough have gathered, on a tick or on
 * request.
 */
#include "mainwindow/PlayHistoryRecorder.h"

#include "core/SessionLog.h"

std::optional<THistoryWrite> TPlayHistoryRecorder::OnTick(const Tick &t) {
  if (!t.enabled || t.file.isEmpty()) return std::nullopt;
  std::optional<THistoryWrite> out;
  if (t.file != previousFile_) {
    if (counter_ >= t.minimum && !previousFile_.isEmpty()) {
      LogMsg("History: PredFN<>LoadedFileName");
      out = THistoryWrite{previousFile_, previousSection_, counter_};
    }
    // The tick that brings a new file already counts as its first second, whatever the player
    // state.
    counter_ = 1;
    recorded_ = false;
    previousFile_ = t.file;
    previousSection_ = t.section;
    return out;
  }
  // The media key may be known only after the file was opened.
  if (previousSection_.isEmpty()) previousSection_ = t.section;
  if (t.playerState == 1 || t.playerState == 4) ++counter_;
  // With a minimum of 30, the first record holds 30 and the count restarts at 0. If 45 more
  // seconds follow, the file change returns a second record of 45; 20 more would be dropped.
  if (counter_ >= t.minimum && !recorded_) {
    LogMsg("History: PredFN=LoadedFileName");
    recorded_ = true;
    out = THistoryWrite{previousFile_, previousSection_, counter_};
    counter_ = 0;
  }
  return out;
}

std::optional<THistoryWrite> TPlayHistoryRecorder::Flush(bool enabled, int minimum) {
  if (!enabled || previousFile_.isEmpty() || counter_ < minimum) return std::nullopt;
  THistoryWrite w{previousFile_, previousSection_, counter_};
  // Clearing the count keeps a second Flush from returning the same seconds again.
  counter_ = 0;
  return w;
}
