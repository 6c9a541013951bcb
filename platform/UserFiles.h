#pragma once
// The one way to touch a file the user named or linked: a media file, a list entry, a subtitle or
// sound-track file, a cover, a playlist, and the player's own data files (the settings store,
// QX.xml, ms.xml, the kept list, the histories), any of which may be a link to anything.
//
// Each call runs its look or read off the caller's thread (MediaReadPool.h: a wait of at most
// kUserFileWaitMs on the look lane, never behind other files' reads; a longer one on the
// media-read pool) and waits for it at most a stated time, so a share that stopped answering
// holds that thread, never the caller: neither the window's thread nor the exit waits on such a
// file longer than that. The kind is
// checked before anything is opened: a FIFO, socket or device (also behind a link) is never
// opened, so it can neither block nor be read without end. A whole file is read only up to a
// bound the caller states. Every call answers with one of the four FileAnswer values.
//
// Thread-safe; callable from any thread (the window's included). Nothing throws.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qx::platform {

// The longest the window's thread or the exit waits for one look or read, counted from its
// beginning (see RunUserFileJob).
constexpr int kUserFileWaitMs = 300;
// The longest a read of one of the player's own data files (settings, the settings store, the
// histories) waits: they are read whole, and a large one (tens of MiB) on a busy machine takes
// seconds.
constexpr int kDataFileWaitMs = 5000;

enum class FileAnswer {
  Answered,      // the look or read ended in time (the file may still be missing: see `exists`)
  NotAnswering,  // it did not end within its wait (it runs on, its result dropped), or could not start
  NotRegular,    // a FIFO, socket, device, folder or file of the system (/proc): not opened
  TooLarge,      // a regular file larger than the bound stated: not read
};

// What a look at a path found (one stat, through links).
struct TUserFileLook {
  FileAnswer answer = FileAnswer::NotAnswering;
  bool exists = false;
  bool isDir = false;
  bool isFile = false;  // a regular file
  qint64 size = -1;     // of a regular file
  // What tells this file from one put in its place or written since: its device, inode and last
  // change of its contents (whole seconds).
  quint64 device = 0, inode = 0;
  qint64 modified = 0;
};

// What a whole-file read found. `bytes` holds the file only when answer is Answered and `exists`.
struct TUserFileRead {
  FileAnswer answer = FileAnswer::NotAnswering;
  bool exists = false;
  QByteArray bytes;
  qint64 size = -1;  // of the regular file opened
  QString why;  // a short phrase when not read ("does not answer", "is not a regular file", ...)
  bool ok() const { return answer == FileAnswer::Answered && exists && why.isEmpty(); }
};

// Looks at `path` (stat through links) within `waitMs`. A folder or a regular file is answered
// as such; anything else that exists is NotRegular.
TUserFileLook LookAtUserFile(const QString &path, int waitMs = kUserFileWaitMs);
// Whether `path` names something that is there; nullopt when the look did not answer in time.
std::optional<bool> UserFileExists(const QString &path, int waitMs = kUserFileWaitMs);
// Reads the whole regular file `path` when it holds at most `cap` bytes, within `waitMs`.
// A file that does not exist is Answered with `exists` false.
TUserFileRead ReadUserFile(const QString &path, qint64 cap, int waitMs = kUserFileWaitMs);

// Runs `job` (which touches a user's file) on a media-read thread and waits `waitMs` of the job's
// own time for its end (a busy processor that has not run the job yet is no fault of the file:
// WaitForLaneJob): false when it did not end in time (it runs on, unwaited) or could not be queued.
// What `job` writes must be owned by it (a shared_ptr), never by the caller's stack.
bool RunUserFileJob(std::function<void()> job, int waitMs = kUserFileWaitMs);

// Queues `job` as one of this module's jobs (its looks and reads run at once there) on the lane of
// the files the user just named (RunOpenRead: never behind other files' reads), unwaited: the
// runner of a TLateResults (LateResult.h) for a file the user named (the reads before an open
// among them), whose result may come late. False when it could not be queued; a job whose `wanted` is
// false once it would begin is dropped unrun.
bool QueueUserFileJob(std::function<void()> job, std::function<bool()> wanted);

// Runs `job` at once on the calling thread as one of this module's jobs (its looks and reads run
// there, unwaited). Only off the window's thread, for a read whose result may come late anyway
// (a media-read thread's): a file that does not answer holds that thread alone, and a slow one
// is read to its end instead of being given up after a wait.
void RunUserFileJobHere(const std::function<void()> &job);

// RunUserFileJob with a result: nullopt when the job did not end in time.
template <typename R>
std::optional<R> AskUserFile(std::function<R()> job, int waitMs = kUserFileWaitMs) {
  auto out = std::make_shared<std::optional<R>>();
  if (!RunUserFileJob([out, job = std::move(job)] { *out = job(); }, waitMs)) return std::nullopt;
  return std::move(*out);
}

// A folder found not to answer (the user's data folder at the start, on a share that went away):
// looks, reads and opens of a path in it, or in a folder below it, answer NotAnswering at once
// from then on, rather than each waiting its bound anew. For the rest of the process.
void MarkFolderNotAnswering(const QString &dir);

// Whether `path` lies in a folder marked by MarkFolderNotAnswering (its name alone is compared).
bool InFolderNotAnswering(const QString &path);

// AskUserFile for a job about `path`: nullopt at once where `path` lies in a folder marked as not
// answering.
template <typename R>
std::optional<R> AskUserFileAbout(const QString &path, std::function<R()> job, int waitMs = kUserFileWaitMs) {
  if (InFolderNotAnswering(path)) return std::nullopt;
  return AskUserFile<R>(std::move(job), waitMs);
}

// The text for a FileAnswer that is not Answered, as the log gives it.
QString UserFileAnswerText(FileAnswer answer);

// Opens the regular file `path` for reading in blocks on the caller's own thread (a copy of a
// media file): the kind is checked first and the open waited for at most `waitMs`, as for
// ReadUserFile. A descriptor the caller closes, or -1 with the reason in `why` ("does not
// answer", "is not a regular file", ...). The reads that follow are the caller's and may hold its
// thread: only a thread that neither the window nor the exit waits for may make them.
int OpenUserFileForBlocks(const QString &path, QString *why, int waitMs = kUserFileWaitMs);

}  // namespace qx::platform
