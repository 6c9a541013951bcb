// libFuzzer target: the scheduler's stored texts as the player reads them at every tick: the
// alarm file in its form encoding and the due times. A decoded text encodes and decodes back to
// itself; a due time read from the settings never throws.
#include "FuzzSupport.h"
#include "mainwindow/Scheduler.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
  const QString decoded = qx::scheduler::DecodeForm(text);
  if (qx::scheduler::DecodeForm(qx::scheduler::EncodeForm(decoded)) != decoded) std::abort();
  const QDateTime due = QDateTime::fromString(text.trimmed(), Qt::ISODate);
  if (due.isValid()) {
    const int hhmm = qx::scheduler::ClockHHMM(due.time());
    qx::scheduler::TimeOfDayDue(due, hhmm);
    qx::scheduler::ElapsedDue(due, hhmm);
  }
  return 0;
}
