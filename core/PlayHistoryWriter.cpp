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

bool TPlayHistoryWriter::Wait(int waitMs) { return pool_.waitForDone(waitMs); }

void TPlayHistoryWriter::SetPath(const QString &historyPath) {
  QMutexLocker lock(&mutex_);
  path_ = historyPath;
}

// Runs on the worker: the waiting plays, one reading and writing of the file for all of them,
// until none waits.
void TPlayHistoryWriter::drain() {
  for (;;) {
    std::vector<Play> plays;
    QString path;
    {
      QMutexLocker lock(&mutex_);
      if (waiting_.empty()) {
        draining_ = false;
        return;
      }
      plays.swap(waiting_);
      path = path_;
    }
    TPlayHistory history;
    if (!history.Load(path)) {
      // Never written over: the seconds are dropped, the file stays as it is.
      LogMsgW(QStringLiteral("!UpdatePlayHistory: ") + history.Error());
      continue;
    }
    for (const Play &p : plays) {
      const std::int64_t old = history.AddPlay(p.section, p.path, p.seconds, p.when);
      LogMsgW(QStringLiteral("kolvo  %1 prosm= %2").arg(p.seconds).arg(old));
    }
    if (!history.Save(path)) LogMsgW(QStringLiteral("!UpdatePlayHistory: ") + history.Error());
  }
}
