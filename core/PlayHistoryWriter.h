#pragma once
// TPlayHistoryWriter: adds plays to the play history file ("History.ini") on a worker thread of
// its own, so a history near its size limit (seconds of reading and writing) never holds the
// window. One update of the file at a time; plays asked for while one runs wait, and the next
// update adds them all with one reading and one writing of the file, so the memory taken is
// that of one history, however many plays pile up. Made, used and destroyed on one thread (the
// GUI thread); destroying it waits for the updates asked for. Failures go to the session log.
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <vector>

class TPlayHistoryWriter {
 public:
  struct Play {
    QString section;  // the media key
    QString path;     // the file's full path
    std::int64_t seconds = 0;
    QDateTime when;
  };

  explicit TPlayHistoryWriter(QString historyPath);
  ~TPlayHistoryWriter();
  TPlayHistoryWriter(const TPlayHistoryWriter &) = delete;
  TPlayHistoryWriter &operator=(const TPlayHistoryWriter &) = delete;

  void Add(Play play);
  // Returns once every play asked for is in the file (or its update failed): true; false when
  // that did not come within `waitMs` (negative: no limit): the plays are written in their turn.
  bool Wait(int waitMs = -1);
  // The file of the plays asked for from now on (the data folder moved while the player runs).
  void SetPath(const QString &historyPath);

 private:
  void drain();

  QMutex mutex_;  // guards path_, waiting_ and draining_
  QString path_;
  std::vector<Play> waiting_;
  bool draining_ = false;
  QThreadPool pool_;
};
