#pragma once
// The main window's once-a-second play-history counting. A file is recorded once its playing
// time reaches the minimum ("History.PlayTimeHistory"); the seconds played after that are added
// when the file changes, stops, the player exits or the history window opens, again only when
// they reach the minimum. Pure state: every second the window calls Tick with what plays, and
// writes each returned record into "History.ini" (TPlayHistory). GUI thread only.
#include <QString>

#include <optional>

struct THistoryWrite {
  QString path;     // the file's full path
  QString section;  // its media key
  int seconds = 0;
};

class TPlayHistoryRecorder {
 public:
  struct Tick {
    bool enabled = false;  // "History.EnableHistory"
    int minimum = 30;      // "History.PlayTimeHistory" in seconds
    QString file;          // the loaded file; empty when none
    QString section;       // the playing entry's media key
    int playerState = 0;   // 1 playing, 4 speed play count
  };
  // One second passed.
  std::optional<THistoryWrite> OnTick(const Tick &t);
  // The pending seconds of the current file (stop, exit, history window), when enabled and
  // they reach the minimum.
  std::optional<THistoryWrite> Flush(bool enabled, int minimum);

  int Counter() const { return counter_; }

 private:
  QString previousFile_, previousSection_;
  int counter_ = 0;
  bool recorded_ = false;
};
