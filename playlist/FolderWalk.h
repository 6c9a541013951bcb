#pragma once
// The walk of a folder tree for a folder add: the files that `accept` takes, depth first, each
// folder's entries in natural name order (files and subfolders as they come in that order).
//
// The walk is bounded: a folder is entered once (it is known by device and inode, so a link or
// a bind mount leading back into a folder already visited is not followed), and it stops at
// TFolderWalkLimits (20,000 files taken or 10,000 folders entered, whichever comes first),
// reporting that it was cut. It runs iteratively, so a deep tree cannot exhaust the stack.
//
// TFolderWalk::Run walks on the calling thread. TFolderScan runs the same walk on a thread of
// its own and hands the files over in batches; it is made, read and destroyed on one thread
// (the GUI thread), and its destructor stops the walk and waits for the thread.
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

struct TFolderWalkLimits {
  int maxFiles = 20000;
  int maxFolders = 10000;
};

struct TFolderWalkProgress {
  int files = 0;    // taken so far
  int folders = 0;  // entered so far (the root counts)
  QString folder;   // the folder entered last (the root until a subfolder is entered)
};

class TFolderWalk {
 public:
  // Called with each file's full path; may run on the walking thread, so it must only read
  // data of its own (a snapshot taken before the walk).
  using Accept = std::function<bool(const QString &path)>;
  // Gets the files taken since the previous call (in walk order) and the progress.
  using Deliver = std::function<void(QStringList files, const TFolderWalkProgress &progress)>;

  struct Result {
    TFolderWalkProgress progress;
    bool cut = false;        // stopped at a limit
    bool cancelled = false;  // stopped because `cancel` was set
    bool notStarted = false;  // no thread could be started for the walk: nothing was walked
    bool listedAhead = false;  // the root's listing was the one made ahead (ListAhead)
    QStringList rest;          // with `keepRest`: the files found since the last delivery
  };

  // Walks `root` (nothing when it is not a folder). `deliver` is called at least every
  // `batchMs` milliseconds while files come in, and once at the end with the rest; with
  // `keepRest` the rest is left in the result instead, for the caller to hand over with the end.
  static Result Run(const QString &root, const Accept &accept, const TFolderWalkLimits &limits,
                    const std::atomic<bool> *cancel, const Deliver &deliver, int batchMs = 100,
                    bool keepRest = false);

  // Lists and sorts `folders` (those given on the command line) in turn on a thread of their
  // own, while the player starts up. A walk whose root is one of them takes that listing
  // instead of reading the folder again, when the folder is unchanged since (same device,
  // inode, modification and change times); else it lists the folder itself. A listing is
  // taken once.
  static void ListAhead(const QStringList &folders);
  // Forgets the listings made ahead that no walk has taken.
  static void DropListedAhead();
};

class TFolderScan {
 public:
  struct Batch {
    QStringList files;
    TFolderWalkProgress progress;
    bool done = false;  // the walk has ended; `result` holds how
    TFolderWalk::Result result;
  };

  // Starts the walk. `wake` is called on the walking thread whenever a batch is ready and the
  // previous one was taken; it should post a call of Take() to the owner's thread.
  TFolderScan(QString root, TFolderWalk::Accept accept, TFolderWalkLimits limits,
              std::function<void()> wake);
  ~TFolderScan();
  TFolderScan(const TFolderScan &) = delete;
  TFolderScan &operator=(const TFolderScan &) = delete;

  // The files delivered since the last call, the progress, and whether the walk has ended.
  Batch Take();
  const QString &Root() const { return root_; }

 private:
  void ready();

  QString root_;
  std::function<void()> wake_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> wakePending_{false};
  std::mutex mutex_;
  Batch pending_;
  std::condition_variable endedSignal_;
  bool ended_ = false;  // the walk's thread is done with this object
};
