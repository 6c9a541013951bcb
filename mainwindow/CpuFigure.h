#pragma once
// The caption's CPU figure of the player's own process: the share of the processors it used
// between two samples, as " [CPU: 07%]" (rounded, at least two digits). The first sample after
// start shows nothing.
#include <QString>

#include <cstdint>
#include <optional>

class TCpuFigure {
 public:
  // `cpuTime` is the process's kernel + user time in 100-ns units, `nowMs` a monotonic clock.
  // The text for the interval since the previous sample; empty for the first one or an empty
  // interval.
  QString Sample(std::int64_t cpuTime, std::int64_t nowMs, int processors);
  void Reset() { last_.reset(); }

 private:
  struct Point {
    std::int64_t cpu, ms;
  };
  std::optional<Point> last_;
};
