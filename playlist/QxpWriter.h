#pragma once
// Writes the bytes of a playlist file of the own format, on the calling thread or on a worker
// thread of its own, one write at a time in the order asked, each atomically (temporary file
// and rename). A write of bytes that the file holds already is skipped (those it last wrote
// there while the file still holds them, or, where it neither wrote nor read the file, what the
// file holds now); so is one whose list has the print (a hash of what the file is made of, 0:
// none given) of the list the file last held, as written or read whole, while the file still
// holds the bytes it held then. Whether it does is told by a hash of its bytes, read again
// (a list rewritten behind the player's back with the same size and time is told apart;
// 256 MiB are read and hashed in well under a second). Owned by the playlist, made and
// destroyed on the GUI thread; destroying it waits for the writes still queued (a writer whose
// worker a file holds is let go with Abandon instead).
#include <QByteArray>
#include <QByteArrayView>
#include <QMutex>
#include <QWaitCondition>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QObject;

class TQxpWriter {
 public:
  // Superseded: a later WriteLater replaced this one before the worker took it up.
  // ChangedElsewhere: another writer (a copy of the player beside this one) replaced the file
  // since this writer last wrote or read it (ChangedElsewhere below): nothing was written; the
  // owner takes that file's entries (Seen) and writes again, so neither copy's entries are lost.
  // NotAnswering: WriteWithin's wait ended first; the write is still made in its turn.
  enum class Result { Written, Unchanged, Failed, Superseded, ChangedElsewhere, NotAnswering };
  using Done = std::function<void(Result, const QString &)>;

  TQxpWriter();
  ~TQxpWriter();
  TQxpWriter(const TQxpWriter &) = delete;
  TQxpWriter &operator=(const TQxpWriter &) = delete;

  // Writes on the calling thread, after the writes still queued; the reason of a failure in
  // `error`.
  Result Write(const QString &path, const QByteArray &bytes, QString *error, quint64 print = 0);
  // Queues the write for the worker, which calls `make` for the bytes (so a large file's text
  // is made there, not on the caller's thread). At most one write waits: a newer one replaces
  // it, and the replaced one is done with Superseded. `done` runs later on the thread that
  // made the writer (never once the writer is gone) with the result and the reason of a failure.
  // `print` (called on the worker, before `make`) gives the print of the list the bytes will be
  // made of: when the file holds that list, `make` is never called.
  void WriteLater(const QString &path, std::function<QByteArray()> make, Done done,
                  std::function<quint64()> print = {});
  // WriteLater, with the caller waiting for the result as long as a write of the player's files
  // is waited for (WriteLane.h: WaitForWrite): NotAnswering when it did not end in time (a file
  // or folder that does not answer holds the worker, never the caller; the write still runs in
  // its turn and its result is then only told to `late`, on the worker). The caller's thread
  // makes no call on the file.
  Result WriteWithin(const QString &path, std::function<QByteArray()> make, quint64 print, QString *error,
                     std::function<void(const QString &)> late = {});
  // Returns once the queued writes are done, or after `waitMs` (negative: no limit): false then.
  bool Wait(int waitMs = -1);
  // Lets go of the writer whose worker is still held (its wait gave up): nothing it reports
  // reaches its owner any more, and it is never freed (its worker may still use it).
  static void Abandon(std::unique_ptr<TQxpWriter> writer);
  // Whether the file at `path` holds the list of this print, as written or read last (after the
  // queued writes), and is still as it was then.
  bool Holds(const QString &path, quint64 print);
  // Whether another writer (a copy of the player beside this one) has replaced the file at
  // `path` since this writer last wrote or read it (after the queued writes): its identity or
  // time stamp differ. False when this writer never left or read that file.
  //
  // Copies of the player on one profile each keep the same list file. Every write checks this
  // and writes only while the file is as this writer last saw it, under an exclusive lock (flock)
  // on the file's folder that the copies' writers share: the check and the write are one step,
  // so a copy never writes over entries another wrote since it read the file. A write that
  // finds the file changed writes nothing (Result::ChangedElsewhere); its owner merges the file
  // into its list and writes again. The lock is waited for a short while at most (a copy stopped
  // while it writes must not hold up the others' saves for good); past that the write goes on
  // with the check alone.
  bool ChangedElsewhere(const QString &path);
  // The file at `path` was read (its entries taken into the list): a later write finds it
  // unchanged while nobody else writes it.
  void Seen(const QString &path);
  // The file at `path`, whose bytes are `bytes`, was read whole into a list of this print (a
  // write still queued that ends after this takes its place).
  void Adopt(const QString &path, quint64 print, QByteArrayView bytes);
  // The hash by which the file's bytes are told apart (the same whether the bytes are given
  // whole or read from the file a slice at a time).
  static size_t BytesHash(QByteArrayView bytes);

 private:
  struct Job {
    QString path;
    std::function<QByteArray()> make;
    Done done;
    std::function<quint64()> print;
    std::function<void(Result, const QString &)> here;  // WriteWithin's: told on the worker
  };
  Result write(const QString &path, const QByteArray &bytes, QString *error, quint64 print);
  bool changedElsewhere(const QString &path) const;  // mutex_ held
  bool holds(const QString &path, quint64 print) const;  // mutex_ held
  bool fileUnchanged() const;                            // mutex_ held
  void drain();
  void queue(Job job);
  void report(const Done &done, Result r, const QString &error);

  // The file as this writer last left or read it.
  struct Last {
    QString path;
    size_t hash = 0;  // BytesHash of its bytes
    qint64 size = -1;
    quint64 print = 0;
    QByteArray stamp;  // the file's device, inode and change time then (FileStamp)
  };
  QMutex mutex_;  // guards last_, seen_ and serialises writes
  Last last_;
  // The file as this writer last saw it (wrote or read), by path: its FileStamp.
  std::map<QString, QByteArray> seen_;
  QMutex queueMutex_;  // guards waiting_ and draining_
  std::optional<Job> waiting_;
  bool draining_ = false;
  QWaitCondition drained_;  // a drain ended (draining_ false)
  std::unique_ptr<QObject> receiver_;  // lives on the making thread: `done` runs there
  QThreadPool pool_;
};
