#pragma once
// TRamCopy: copies the file that has just started playing into a folder on a RAM-backed file
// system (the "RAM disk", by default $XDG_RUNTIME_DIR), so that playback can go on from memory.
// The copy runs on a worker thread in blocks of 100000 bytes; its progress and its end reach
// the GUI thread as queued calls, so the worker never waits for the GUI. A new copy, Stop and
// the destructor end a running copy at its next block and delete its partial file. The media file
// is looked at and opened through platform/UserFiles; its reads are the worker's own.
// Owned by the main window's desktop parts; every member function is for the GUI thread.
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QThread;

class TRamCopy : public QObject {
  Q_OBJECT
 public:
  struct Progress {
    int elapsed = 0;  // whole seconds since the copy began
    int percent = 0;  // 0, 25, 50 or 75
    int left = 0;     // estimated seconds still to go
  };
  struct Hooks {
    std::function<void(const Progress &)> progress;  // at the start and after each quarter
    std::function<void(const QString &target)> done;  // the copy is complete
    std::function<void(const QString &why)> failed;   // the copy could not be made (logged too)
  };

  explicit TRamCopy(Hooks hooks, QObject *parent = nullptr);
  ~TRamCopy() override;

  // The RAM disk: `configured` when given, else $XDG_RUNTIME_DIR, else /dev/shm when it exists;
  // empty when there is none.
  static QString RamDiskRoot(const QString &configured);
  // The folder the copies go into below the RAM disk.
  static QString CopyFolder(const QString &root);
  // Makes `folder` (mode 0700) or opens the existing one: a descriptor of it, or -1 with the
  // reason in `why` when it is a link, not a folder, another user's or writable by others (a
  // folder of the user's own that others may only read is made private). The RAM disk may be a
  // shared folder such as /dev/shm, where anyone can make that name first.
  static int OpenPrivateFolder(const QString &folder, QString *why = nullptr);
  // Creates `target` afresh (mode 0600) in its private folder (OpenPrivateFolder), never
  // through a link: whatever has that name there is removed first. A descriptor open for
  // writing, or -1 with the reason in `why`.
  static int CreateCopyFile(const QString &target, QString *why = nullptr);
  // True when `path` lies on the RAM disk `root` (the copies never copy themselves).
  static bool IsOnRamDisk(const QString &path, const QString &root);
  // The block numbers (counted from 1, blocks of 100000 bytes) after which 25, 50 and 75 % are
  // reported: size x 25/50/75 % / 100000, rounded to the nearest with halves to even.
  static std::array<std::int64_t, 3> Thresholds(std::int64_t size);
  // The progress text of the on-screen display.
  static QString ProgressText(const Progress &p);

  // Starts the copy of `file` when it is not the file of the last start, not empty and not on
  // the RAM disk: a running copy is stopped first, and the last copy is deleted (its playlist
  // entry is the caller's, through `previousCopy`). False when no copy was started.
  bool Start(const QString &file, const QString &root, QString *previousCopy = nullptr);
  // Asks a running copy to end and waits up to `waitMs` for it, never longer than a look at a
  // user's file (UserFiles.h): a copy held by a read of a share that stopped answering is left.
  void Stop(int waitMs = 2000);
  bool Running() const;
  // The target of the last started copy; empty when none.
  QString LastCopy() const { return lastCopy_; }
  // Deletes the last copy when it lies on the RAM disk and exists; its path, or empty.
  QString DeleteLastCopy();
  // Forgets the remembered source, so the same file may be copied again.
  void Forget() { lastSource_.clear(); }

  // Block size of the copy.
  static constexpr std::int64_t kBlock = 100000;

 private:
  struct Job;
  void finished(const std::shared_ptr<Job> &job, bool complete, const QString &why);

  Hooks hooks_;
  QString lastSource_, lastCopy_, root_;
  std::shared_ptr<Job> job_;
  QThread *thread_ = nullptr;
};
