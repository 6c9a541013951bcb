/*
 * Each call measures processor use against the sample the previous call left in last_ and formats
 * it as caption text.
 */
#include "mainwindow/CpuFigure.h"

#include <cmath>

QString TCpuFigure::Sample(std::int64_t cpuTime, std::int64_t nowMs, int processors) {
  const std::optional<Point> before = last_;
  last_ = Point{cpuTime, nowMs};
  if (!before) return QString();
  const std::int64_t used = cpuTime - before->cpu, elapsed = nowMs - before->ms;
  // The new sample is already stored, so after a rejected interval the next call measures from
  // here.
  if (used < 0 || elapsed <= 0) return QString();
  // 100-ns units over milliseconds: / 10000 gives the share of one processor.
  const double percent = double(used) / double(elapsed) / 100.0 / double(processors > 0 ? processors : 1);
  // With 2 processors, 1400000 units used in 1000 ms give 7, padded to 07.
  return QStringLiteral(" [CPU: %1%]").arg(qlonglong(std::llround(percent)), 2, 10, QLatin1Char('0'));
}
