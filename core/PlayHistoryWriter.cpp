#include "core/PlayHistoryWriter.h"

#include "core/PlayHistory.h"
#include "core/SessionLog.h"

#include <utility>

TPlayHistoryWriter::TPlayHistoryWriter(QString historyPath) : path_(std::move(historyPath)) {
  pool_.setMaxThreadCount(1);
}

TPlayHistoryWriter::~TPlayHistoryWriter() { pool_.waitForDone(); }

void TPlayHistoryWriter::Add(Play play) {
  QMutexLocker lock(&mutex_);
  waiting_.push_back(std::move(play));
  if (draining_) return;
  draining_ = true;
  pool_.start([this] { drain(); });
}

void TPlayHistoryWriter::Wait() { pool_.waitForDone(); }

// Runs on the worker: the waiting plays, one reading and writing of the file for all of them,
// until none waits.
void TPlayHistoryWriter::drain() {
  for (;;) {
    std::vector<Play> plays;
    {
      QMutexLocker lock(&mutex_);
      if (waiting_.empty()) {
        draining_ = false;
        return;
      }
      plays.swap(waiting_);
    }
    TPlayHistory history;
    if (!history.Load(path_)) {
      // Never written over: the seconds are dropped, the file stays as it is.
      LogMsgW(QStringLiteral("!UpdatePlayHistory: ") + history.Error());
      continue;
    }
    for (const Play &p : plays) {
      const std::int64_t old = history.AddPlay(p.section, p.path, p.seconds, p.when);
      LogMsgW(QStringLiteral("kolvo  %1 prosm= %2").arg(p.seconds).arg(old));
    }
    if (!history.Save(path_)) LogMsgW(QStringLiteral("!UpdatePlayHistory: ") + history.Error());
  }
}
