#include "platform/Files.h"
#include "platform/PlatformLog.h"
#include "platform/RegularFd.h"
#include "platform/WriteLane.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace qx::platform {

// ---- atomic write ----

namespace {

bool fail(QString *error, const QString &text) {
  if (error) *error = text;
  return false;
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool writeAll(int fd, const char *data, qint64 size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

}  // namespace

namespace {

// Whether users other than the owner may create or rename entries in `dir`.
bool othersMayWrite(const QByteArray &dir) {
  struct stat st;
  return ::stat(dir.constData(), &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

// The process's umask, read without changing it: setting it to 0 even for a moment would let
// any other thread create files and folders open to every user meanwhile. Linux reports it in
// /proc/self/status; where it does not, the usual 022 is taken.
static mode_t currentUmask() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly))
    for (const QByteArray &line : status.readAll().split('\n'))
      if (line.startsWith("Umask:")) {
        bool ok = false;
        const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
        if (ok) return mode_t(mask & 0777);
      }
  return 022;
}

QByteArray cutUtf8(const QByteArray &bytes, qsizetype maxBytes) {
  if (bytes.size() <= maxBytes) return bytes;
  qsizetype cut = std::max<qsizetype>(maxBytes, 0);
  // Never inside a character: back over continuation bytes (10xxxxxx) to a character's start.
  while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80) --cut;
  return bytes.left(cut);
}

QString fitFileName(const QString &name, const QString &suffix) {
  const QByteArray end = QFile::encodeName(suffix);
  return QFile::decodeName(cutUtf8(QFile::encodeName(name), kMaxNameBytes - end.size()) + end);
}

QByteArray temporaryNameFor(const QByteArray &finalPath) {
  // The file name's own bytes, cut so that the suffix fits the longest name the system allows;
  // the clean-up of leftovers matches the suffix alone.
  const qsizetype slash = finalPath.lastIndexOf('/');
  const QByteArray folder = finalPath.left(slash + 1), name = finalPath.mid(slash + 1);
  static constexpr char kSuffix[] = ".tmp-XXXXXX";
  return folder + cutUtf8(name, kMaxNameBytes - qsizetype(sizeof kSuffix - 1)) + kSuffix;
}

// Puts the written temporary file `temp` at `finalName` when no entry (not even a link) has
// that name: renamed without replacing, or where the file system cannot do that, linked there
// (a link fails as well when the name is taken) and the temporary name removed.
static bool placeWithoutReplacing(const QByteArray &temp, const QByteArray &finalName) {
  if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, finalName.constData(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(temp.constData(), finalName.constData()) != 0) return false;
  ::unlink(temp.constData());
  return true;
}

namespace {

// How writeAtomically treats what it finds at the path.
struct WriteRules {
  bool followLink = true;    // a link of the user's own to a regular file is written through
  bool replace = true;       // an existing entry is replaced (else the write fails)
  bool privateFile = false;  // readable and writable by its owner alone, wherever it lies
};

// Whether `path` (links followed) is a regular file.
bool isRegularFile(const QString &path) {
  struct stat st;
  return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Writes `data` over the existing regular file `finalName` (never through a link) when this user
// may write it: the room is taken first, so a full disk leaves the file as it was; its
// permissions and owner stay. A failure later on (an I/O error) can leave it part-written.
// Flushes `fd` to the disk: a file of the player's own (`own`) as the exit allows (WriteLane.h),
// another on the calling thread.
static bool flushFile(int fd, bool own) { return own ? FlushUnlessExit(fd) : ::fsync(fd) == 0; }

static bool writeInPlace(const QByteArray &finalName, const QByteArray &data, bool own) {
  if (::access(finalName.constData(), W_OK) != 0) return false;
  const int fd = ::open(finalName.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok && data.size() > st.st_size) ok = ::posix_fallocate(fd, 0, off_t(data.size())) == 0;
  ok = ok && writeAll(fd, data.constData(), data.size()) && ::ftruncate(fd, off_t(data.size())) == 0 &&
       flushFile(fd, own);
  if (::close(fd) != 0) ok = false;
  if (ok) platformLog(QStringLiteral("%1: no file can be made in its folder, written in place")
                          .arg(QFile::decodeName(finalName)));
  return ok;
}

namespace {
bool writtenOnLane(const QString &path);
}  // namespace

static bool writeAtomicallyOnce(const QString &path, const QByteArray &data, QString *error, const WriteRules &rules) {
  const bool followLink = rules.followLink, replace = rules.replace;
  // The player's own files, and whatever the write lane saves (the settings store at the exit).
  const bool own = writtenOnLane(path) || OnWriteLane();
  if (path.isEmpty()) return fail(error, QStringLiteral("no file name"));
  const QString refused = writesRefusedFor(path);
  if (!refused.isEmpty()) return fail(error, refused);
  QFileInfo info(path);
  // Writing through a link replaces the file it points to and keeps the link, where only the
  // user can have put the link there. A link to anything but a regular file (a FIFO, a device,
  // a socket, a folder, nothing) is replaced itself: what it points to is never turned into a
  // file, and the file is where the next read of `path` finds it.
  QString leftAlone;
  bool throughLink = false;  // `info` is the regular file a link of the user's leads to
  if (info.isSymLink() && followLink && !othersMayWrite(QFile::encodeName(info.absolutePath()))) {
    const QString target = info.canonicalFilePath();
    if (isRegularFile(target)) {
      info = QFileInfo(target);
      throughLink = true;
    } else {
      leftAlone = target.isEmpty() ? info.symLinkTarget() : target;
    }
  }
  if (!info.isSymLink() && info.isDir()) return fail(error, QStringLiteral("%1 is a folder").arg(path));
  const QString finalPath = info.absoluteFilePath();
  const QByteArray finalName = QFile::encodeName(finalPath);
  const QByteArray dirName = QFile::encodeName(info.absolutePath());

  QByteArray tmpl = temporaryNameFor(finalName);
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    const int made = errno;
    const QString why = QStringLiteral("cannot create a file in %1: %2").arg(info.absolutePath(), errnoText());
    // No file can be made beside it (a folder the user cannot write): the file a link of the
    // user's leads to, where they may write it, is written in place rather than not at all.
    if (replace && throughLink && made != EROFS && writeInPlace(finalName, data, own)) return true;
    return fail(error, why);
  }
  // Keep the permissions of the file being replaced (a replaced link's are not a file's); a
  // new file gets the usual 0666 & ~umask. In a folder private to its user (the data and
  // configuration folders) the file is made private as well, and so is a file that holds secrets;
  // the user's own file that a link of theirs leads to keeps its permissions, which they chose.
  struct stat st, dirSt;
  mode_t mode = 0666 & ~currentUmask();
  bool ownTarget = false;
  if (::lstat(finalName.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
    mode = st.st_mode & 07777;
    ownTarget = throughLink && st.st_uid == ::geteuid();
  }
  if (!ownTarget &&
      (rules.privateFile || (::stat(dirName.constData(), &dirSt) == 0 && (dirSt.st_mode & 077) == 0)))
    mode &= ~mode_t(077);
  ::fchmod(fd, mode);
  const bool written = writeAll(fd, data.constData(), data.size()) && flushFile(fd, own);
  const QString writeError = written ? QString() : errnoText();
  if (::close(fd) != 0 || !written) {
    ::unlink(tmpl.constData());
    return fail(error, QStringLiteral("cannot write %1: %2").arg(path, writeError.isEmpty() ? errnoText() : writeError));
  }
  if (replace ? ::rename(tmpl.constData(), finalName.constData()) != 0 : !placeWithoutReplacing(tmpl, finalName)) {
    const QString e = errnoText();
    ::unlink(tmpl.constData());
    return fail(error, (replace ? QStringLiteral("cannot replace %1: %2") : QStringLiteral("cannot make %1: %2")).arg(path, e));
  }
  // Make the rename itself durable.
  const int dfd = ::open(dirName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    flushFile(dfd, own);
    ::close(dfd);
  }
  // Said once: the link is gone now, so the next save finds the file.
  if (!leftAlone.isEmpty())
    platformLog(QStringLiteral("%1 was a link to %2, which is not a regular file: the link is replaced by the file, "
                               "%2 is left as it was")
                    .arg(path, leftAlone));
  return true;
}

// ---- failed writes kept for the next start ----

namespace {

struct KeptWrites {
  std::mutex mutex;
  QString folder;  // the data folder (clean, absolute) whose failed writes are kept
};
KeptWrites &keptWrites() {
  static KeptWrites k;
  return k;
}

// Where failed writes are kept, in the order tried: the user's cache folder (it outlives a
// session), else their runtime folder (when the home folder itself cannot be written).
QStringList keepFolders() {
  QStringList folders;
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (!cache.isEmpty()) folders << QDir::cleanPath(cache) + QStringLiteral("/Velvane/unsaved");
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty()) folders << QDir::cleanPath(runtime) + QStringLiteral("/Velvane-unsaved");
  return folders;
}

QString cleanAbsolute(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// The name of the copy kept for `path`: a hash of its path; "<name>.path" holds the path, and a
// second line "private" for a file of secrets (written back as such).
QString keptName(const QString &path) {
  return QString::fromLatin1(
      QCryptographicHash::hash(QFile::encodeName(cleanAbsolute(path)), QCryptographicHash::Sha1).toHex().left(24));
}

bool keepsFailedWritesOf(const QString &path) {
  KeptWrites &k = keptWrites();
  std::lock_guard<std::mutex> lock(k.mutex);
  return !k.folder.isEmpty() && QFileInfo(cleanAbsolute(path)).absolutePath() == k.folder;
}

constexpr WriteRules kKeptRules{false, true, true};

// Keeps `data`, which could not be written to `path`; the folder it went to, empty when none.
QString keepFailedWrite(const QString &path, const QByteArray &data, bool privateFile) {
  for (const QString &folder : keepFolders()) {
    if (!makePrivateFolder(folder)) continue;
    const QString base = folder + QLatin1Char('/') + keptName(path);
    if (writeAtomicallyOnce(base, data, nullptr, kKeptRules) &&
        writeAtomicallyOnce(base + QStringLiteral(".path"),
                            QFile::encodeName(cleanAbsolute(path)) + (privateFile ? "\nprivate" : ""), nullptr,
                            kKeptRules))
      return folder;
  }
  return QString();
}

// A later write of `path` succeeded: a copy kept of an earlier one is older than the file.
void dropKeptWrite(const QString &path) {
  const QString name = keptName(path);
  for (const QString &folder : keepFolders()) {
    const QString base = folder + QLatin1Char('/') + name;
    if (!QFileInfo::exists(base + QStringLiteral(".path"))) continue;
    QFile::remove(base);
    QFile::remove(base + QStringLiteral(".path"));
  }
}

}  // namespace

namespace {

// keepFailedWrite for a write the exit gave up (its lane is held): on a thread of its own, since
// the keeping folder may not answer either, waited for at most what is left of kKeepWaitMs (for
// all such writes together). The folder it went to; empty when none, or not in time.
QString keepGivenUpWrite(const QString &path, const QByteArray &data, bool privateFile) {
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kKeepWaitMs{200};
  static std::mutex budgetMutex;
  static Clock::duration budget = kKeepWaitMs;
  std::unique_lock<std::mutex> budgetLock(budgetMutex);
  if (budget <= Clock::duration::zero()) return QString();
  struct Kept {
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<QString> folder;
  };
  auto kept = std::make_shared<Kept>();
  const Clock::time_point begun = Clock::now();
  try {
    std::thread([kept, path, data, privateFile] {
      const QString folder = keepFailedWrite(path, data, privateFile);
      std::lock_guard<std::mutex> lock(kept->mutex);
      kept->folder = folder;
      kept->ended.notify_all();
    }).detach();
  } catch (...) {
    return QString();  // no thread could be started
  }
  std::unique_lock<std::mutex> lock(kept->mutex);
  kept->ended.wait_until(lock, begun + budget, [&] { return kept->folder.has_value(); });
  budget -= Clock::now() - begun;
  return kept->folder.value_or(QString());
}

}  // namespace

namespace {

// What this process last wrote to each of the player's own files, and the file as that write left
// it: a save of the same bytes over a file that is still that one changes nothing and is not made
// (the exit saves every file, most of them as they were saved last, on a disk that may be slow).
struct LastWrites {
  std::mutex mutex;
  struct Written {
    QByteArray digest;
    struct stat st;
  };
  std::map<QString, Written> files;
};
LastWrites &lastWrites() {
  static auto *w = new LastWrites;  // never destroyed: a save may end while the process ends
  return *w;
}

QByteArray digestOf(const QByteArray &data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256); }

bool sameFile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mode == b.st_mode &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether `path` holds the bytes of `digest` as this process's last write of it left it.
bool holdsLastWrite(const QString &path, const QByteArray &digest) {
  struct stat now;
  if (::stat(QFile::encodeName(path).constData(), &now) != 0 || !S_ISREG(now.st_mode)) return false;
  LastWrites &w = lastWrites();
  std::lock_guard<std::mutex> lock(w.mutex);
  const auto it = w.files.find(path);
  return it != w.files.end() && it->second.digest == digest && sameFile(it->second.st, now);
}

void noteLastWrite(const QString &path, const QByteArray &digest) {
  struct stat now;
  const bool found = ::stat(QFile::encodeName(path).constData(), &now) == 0;
  LastWrites &w = lastWrites();
  std::lock_guard<std::mutex> lock(w.mutex);
  if (found) w.files[path] = {digest, now};
  else w.files.erase(path);
}

}  // namespace

// writeAtomically on the calling thread.
static bool writeAtomicallyHere(const QString &path, const QByteArray &data, QString *error, const WriteRules &rules) {
  const bool kept = rules.replace && !path.isEmpty() && keepsFailedWritesOf(path) && writesRefusedFor(path).isEmpty();
  const bool own = rules.replace && writtenOnLane(path);
  const QByteArray digest = own ? digestOf(data) : QByteArray();
  if (own && holdsLastWrite(path, digest)) {
    if (kept) dropKeptWrite(path);  // a failed write kept since is no longer what the file should hold
    return true;
  }
  QString why;
  const bool ok = writeAtomicallyOnce(path, data, &why, rules);
  if (own && ok) noteLastWrite(path, digest);
  if (ok && kept) dropKeptWrite(path);
  if (!ok && kept) {
    // The data folder cannot take it (read-only, full, gone): what it held waits where the next
    // start finds it and writes it back (restoreKeptWrites).
    const QString folder = keepFailedWrite(path, data, rules.privateFile);
    if (!folder.isEmpty()) {
      why += QStringLiteral("\nIt is kept in %1 and written back at the next start.").arg(folder);
      platformLog(QStringLiteral("%1 could not be written; kept in %2").arg(path, folder));
    }
  }
  if (!ok && error) *error = why;
  return ok;
}

namespace {


struct LaneFolders {
  std::mutex mutex;
  std::vector<QString> folders;  // clean, absolute
};
LaneFolders &laneFolders() {
  static LaneFolders l;
  return l;
}

// Whether `path` is a file of a folder of the player's own files (writeOnLaneIn).
bool writtenOnLane(const QString &path) {
  if (path.isEmpty()) return false;
  const QString folder = QFileInfo(cleanAbsolute(path)).absolutePath();
  LaneFolders &l = laneFolders();
  std::lock_guard<std::mutex> lock(l.mutex);
  return std::find(l.folders.begin(), l.folders.end(), folder) != l.folders.end();
}

}  // namespace

void writeOnLaneIn(const QString &dir) {
  if (dir.isEmpty()) return;
  const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
  LaneFolders &l = laneFolders();
  std::lock_guard<std::mutex> lock(l.mutex);
  if (std::find(l.folders.begin(), l.folders.end(), clean) == l.folders.end()) l.folders.push_back(clean);
}

namespace {
struct GivenUpSaves {
  std::mutex mutex;
  std::map<QString, std::pair<int, bool>> saves;  // path: those running, whether the last ended well
};
GivenUpSaves &givenUpSaves() {
  static auto *g = new GivenUpSaves;  // never destroyed: a save may end while the process ends
  return *g;
}
}  // namespace

void NoteSaveGivenUp(const QString &path) {
  GivenUpSaves &g = givenUpSaves();
  std::lock_guard<std::mutex> lock(g.mutex);
  ++g.saves[path].first;
}

void NoteGivenUpSaveEnded(const QString &path, bool ok) {
  GivenUpSaves &g = givenUpSaves();
  std::lock_guard<std::mutex> lock(g.mutex);
  auto &[running, landed] = g.saves[path];
  running = std::max(0, running - 1);
  landed = ok;
}

bool GivenUpSaveLanded(const QString &path) {
  GivenUpSaves &g = givenUpSaves();
  std::lock_guard<std::mutex> lock(g.mutex);
  const auto it = g.saves.find(path);
  return it != g.saves.end() && it->second.first == 0 && it->second.second;
}

// The window's thread hands a write of the player's own files to the write lane and waits for it
// a bounded time: a file or folder that does not answer holds the lane, never the window. Other
// threads, and the files the user names, write at once.
static bool writeAtomically(const QString &path, const QByteArray &data, QString *error, const WriteRules &rules) {
  if (!OnWindowThread() || OnWriteLane() || !writtenOnLane(path)) return writeAtomicallyHere(path, data, error, rules);
  struct Outcome {
    bool ok = false;
    QString why;
    bool givenUp = false;  // guarded by `mutex`
    std::mutex mutex;
  };
  auto out = std::make_shared<Outcome>();
  const bool ended = RunOnWriteLane([out, path, data, rules] {
    QString why;
    const bool ok = writeAtomicallyHere(path, data, &why, rules);
    std::lock_guard<std::mutex> lock(out->mutex);
    out->ok = ok;
    out->why = why;
    // Its waiter has said that it was not saved: the log tells how it ended.
    if (out->givenUp) {
      NoteGivenUpSaveEnded(path, ok);
      platformLog(ok ? QStringLiteral("%1 answered late: saved").arg(path)
                     : QStringLiteral("!%1 answered late: not saved: %2").arg(path, why));
    }
  }, -1);
  std::lock_guard<std::mutex> lock(out->mutex);
  if (ended) {
    if (!out->ok && error) *error = out->why;
    return out->ok;
  }
  out->givenUp = true;
  NoteSaveGivenUp(path);
  QString why = QStringLiteral("%1 does not answer: not saved in time, the file is left as it was").arg(path);
  platformLog(QStringLiteral("!") + why);
  // At the exit no later save comes: what was not saved is kept for the next start, as a failed
  // write of the data folder is.
  if (WriteWaitsLimited() && rules.replace && keepsFailedWritesOf(path) && writesRefusedFor(path).isEmpty()) {
    const QString folder = keepGivenUpWrite(path, data, rules.privateFile);
    if (!folder.isEmpty()) {
      why += QStringLiteral("\nIt is kept in %1 and written back at the next start.").arg(folder);
      platformLog(QStringLiteral("%1 was not saved in time; kept in %2").arg(path, folder));
    }
  }
  if (error) *error = why;
  return false;
}

QString keptWriteOf(const QString &path) {
  const QString name = keptName(path);
  for (const QString &folder : keepFolders())
    if (QFileInfo::exists(folder + QLatin1Char('/') + name + QStringLiteral(".path"))) return folder;
  return QString();
}

QString keptCopyToRead(const QString &path) {
  const QString folder = keptWriteOf(path);
  const QString copy = folder + QLatin1Char('/') + keptName(path);
  return !folder.isEmpty() && isRegularFile(copy) ? copy : path;
}

void keepFailedWritesIn(const QString &dir) {
  KeptWrites &k = keptWrites();
  std::lock_guard<std::mutex> lock(k.mutex);
  k.folder = dir.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).absolutePath());
}

QStringList restoreKeptWrites() {
  QString dataFolder;
  {
    KeptWrites &k = keptWrites();
    std::lock_guard<std::mutex> lock(k.mutex);
    dataFolder = k.folder;
  }
  QStringList said;
  if (dataFolder.isEmpty() || !writesRefusedFor(dataFolder + QStringLiteral("/x")).isEmpty()) return said;
  for (const QString &folder : keepFolders()) {
    if (!foreignFolderReason(folder).isEmpty()) continue;  // none, or not the user's alone
    for (const QString &entry : QDir(folder).entryList({QStringLiteral("*.path")}, QDir::Files, QDir::Name)) {
      const QString base = folder + QLatin1Char('/') + entry.chopped(5);
      QByteArray pathBytes, data;
      if (!readRegularFile(base + QStringLiteral(".path"), 64 * 1024, &pathBytes)) continue;
      const QList<QByteArray> lines = pathBytes.split('\n');
      const QString target = QFile::decodeName(lines.first());
      WriteRules rules;
      rules.privateFile = lines.size() > 1 && lines.at(1) == "private";
      // Only the files of this data folder: another one's (a portable copy's) wait for it.
      if (target.isEmpty() || QFileInfo(target).absolutePath() != dataFolder || keptName(target) != entry.chopped(5))
        continue;
      if (!readRegularFile(base, qint64(1) << 31, &data)) continue;
      QString why;
      if (writeAtomicallyOnce(target, data, &why, rules)) {
        dropKeptWrite(target);
        said << QStringLiteral("restored %1, which could not be saved before, from %2").arg(target, folder);
      } else {
        said << QStringLiteral("%1, kept in %2, still cannot be written back: %3").arg(target, folder, why);
      }
    }
  }
  return said;
}

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error, bool followLink) {
  return writeAtomically(path, data, error, {followLink, true, false});
}

bool writePrivateFileAtomically(const QString &path, const QByteArray &data, QString *error) {
  return writeAtomically(path, data, error, {true, true, true});
}

bool writeNewFileAtomically(const QString &path, const QByteArray &data, QString *error) {
  return writeAtomically(path, data, error, {false, false, false});
}

namespace {

// Why another user could swap an entry of the folder `dir` (one level above a folder of ours);
// empty when no one could. Root's folders and the user's own that only their owner can write
// are safe; so is a sticky one of theirs (such as /tmp), where only an entry's owner may
// rename or remove it. A link to the folder must be root's or the user's too.
QString parentReason(const QString &dir) {
  const QByteArray name = QFile::encodeName(dir);
  const uid_t me = ::geteuid();
  struct stat st;
  if (::lstat(name.constData(), &st) != 0) return QStringLiteral("cannot be read");
  if (S_ISLNK(st.st_mode) && st.st_uid != me && st.st_uid != 0) return QStringLiteral("is a link of another user");
  if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return QStringLiteral("is not a folder");
  if (st.st_uid != me && st.st_uid != 0) return QStringLiteral("belongs to another user");
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)) return QStringLiteral("can be written by other users");
  return QString();
}

// The first folder above `path` (an absolute, clean path) up to the user's home (not
// included) or "/" that another user could swap an entry of, with the reason; empty when none.
QString unsafeParent(const QString &path, const QString &home) {
  for (QString up = QFileInfo(path).absolutePath();; up = QFileInfo(up).absolutePath()) {
    if (up == home) return QString();
    const QString why = parentReason(up);
    if (!why.isEmpty()) return QStringLiteral("is inside %1, which %2").arg(up, why);
    if (up == QLatin1String("/")) return QString();
  }
}

}  // namespace

QString foreignFolderReason(const QString &dir) {
  const QByteArray name = QFile::encodeName(dir);
  struct stat st;
  if (::lstat(name.constData(), &st) != 0) return QStringLiteral("does not exist");
  const uid_t me = ::geteuid();
  // A link planted by another user in a shared place would lead our files into their folder.
  if (S_ISLNK(st.st_mode) && st.st_uid != me && st.st_uid != 0) return QStringLiteral("is a link of another user");
  if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return QStringLiteral("is not a folder");
  if (st.st_uid != me) return QStringLiteral("belongs to another user");
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return QStringLiteral("can be written by other users");
  // A folder of ours is still theirs when they can rename it, or a level above it, and put a
  // link in its place: every level up to the user's home must be safe, both on the path as
  // given and on the path its links lead to.
  const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
  const QString home = QDir::cleanPath(QDir::homePath());
  QString why = unsafeParent(clean, home);
  const QString real = QFileInfo(clean).canonicalFilePath();
  if (why.isEmpty() && !real.isEmpty() && real != clean) {
    const QString realHome = QFileInfo(home).canonicalFilePath();
    why = unsafeParent(real, realHome.isEmpty() ? home : realHome);
  }
  return why;
}

bool makePrivateFolder(const QString &dir, QString *why) {
  const auto refuse = [&](const QString &reason) {
    if (why) *why = reason;
    return false;
  };
  if (dir.isEmpty()) return refuse(QStringLiteral("has no name"));
  const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
  const QByteArray name = QFile::encodeName(clean);
  struct stat st;
  if (::stat(name.constData(), &st) != 0) {
    // The missing levels, top down, each private: a folder the program makes is no one else's.
    QStringList missing{clean};
    for (QString up = QFileInfo(clean).absolutePath(); !QFileInfo::exists(up) && up != QFileInfo(up).absolutePath();
         up = QFileInfo(up).absolutePath())
      missing.prepend(up);
    for (const QString &level : missing)
      if (::mkdir(QFile::encodeName(level).constData(), 0700) != 0 && errno != EEXIST)
        return refuse(QStringLiteral("cannot be made: ") + QString::fromLocal8Bit(std::strerror(errno)));
  }
  const QString foreign = foreignFolderReason(clean);
  if (!foreign.isEmpty()) return refuse(foreign);
  if (::stat(name.constData(), &st) != 0) return refuse(QStringLiteral("does not exist"));
  if ((st.st_mode & 077) != 0 && ::chmod(name.constData(), st.st_mode & 07700) != 0)
    return refuse(QStringLiteral("cannot be made private"));
  return true;
}

namespace {

struct RefusedFolders {
  std::mutex mutex;
  std::vector<std::pair<QString, QString>> folders;  // clean path, reason
};
RefusedFolders &refusedFolders() {
  static RefusedFolders r;
  return r;
}

}  // namespace

void refuseWritesIn(const QString &dir, const QString &why) {
  RefusedFolders &r = refusedFolders();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.folders.emplace_back(QDir::cleanPath(QDir(dir).absolutePath()), why);
}

QString writesRefusedFor(const QString &path) {
  RefusedFolders &r = refusedFolders();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.folders.empty() || path.isEmpty()) return QString();
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  const QString folder = QFileInfo(clean).absolutePath();
  for (const auto &[dir, why] : r.folders)
    if (clean == dir || folder == dir) return dir + QLatin1Char(' ') + why;
  return QString();
}

bool createPrivateFile(const QString &path) {
  if (!writesRefusedFor(path).isEmpty()) return false;
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

namespace {

void tell(QString *why, const QString &text) {
  if (why) *why = text;
}

}  // namespace

bool nameLostInDecoding(const QString &path) {
  struct stat st;
  return path.contains(QChar(QChar::ReplacementCharacter)) && ::lstat(QFile::encodeName(path).constData(), &st) != 0;
}

bool openRegularFile(QFile &file, const QString &path, QString *why) {
  file.close();
  RegularFdRefusal refusal = RegularFdRefusal::None;
  const int fd = openRegularFd(QFile::encodeName(path).constData(), &refusal);
  switch (refusal) {
    case RegularFdRefusal::None:
      break;
    case RegularFdRefusal::CannotOpen:
      tell(why, QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno)));
      return false;
    case RegularFdRefusal::NotRegular:
      tell(why, QStringLiteral("is not a regular file"));
      return false;
    case RegularFdRefusal::PseudoFile:
      tell(why, QStringLiteral("is a file of the system (/proc, /sys), not a regular file"));
      return false;
  }
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    tell(why, QStringLiteral("cannot be read: ") + file.errorString());
    return false;
  }
  return true;
}

bool readRegularFile(const QString &path, qint64 cap, QByteArray *out, QString *why) {
  QFile file;
  if (!openRegularFile(file, path, why)) return false;
  if (file.size() > cap) {
    tell(why, QStringLiteral("is larger than %1 bytes").arg(cap));
    return false;
  }
  // Read to its end, but never past the limit, in case the file grew since its size was taken.
  out->clear();
  out->reserve(qsizetype(file.size()));
  char chunk[65536];
  qint64 n = 0;
  while (out->size() <= cap && (n = file.read(chunk, sizeof chunk)) > 0) out->append(chunk, qsizetype(n));
  if (out->size() > cap) {
    out->clear();
    tell(why, QStringLiteral("is larger than %1 bytes").arg(cap));
    return false;
  }
  return true;
}

QString privateTempDir() {
  // Qt makes the runtime folder when missing and checks that it is the user's own with 0700.
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty() || !makePrivateFolder(dir)) {
    dir = QDir::tempPath() + QStringLiteral("/qx-") + QString::number(::geteuid());
    if (!makePrivateFolder(dir)) return QString();
  }
  return dir;
}

namespace {
// A save's temporary name: "<name>.tmp-" and six letters or digits. Matched by hand: a regular
// expression keeps a stack per thread, whose first making on a reading thread would wait for the
// dynamic loader's lock while the renderer library loads.
bool isSaveTempName(const QString &name) {
  constexpr qsizetype kTail = 11;  // ".tmp-" and six
  if (name.size() <= kTail || name.mid(name.size() - kTail, 5) != QLatin1String(".tmp-")) return false;
  for (qsizetype i = name.size() - 6; i < name.size(); ++i) {
    const char16_t c = name.at(i).unicode();
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) return false;
  }
  return true;
}
}  // namespace

QStringList removeLeftoverTempFiles(const QString &dir, int minAgeSeconds) {
  QStringList removed;
  const qint64 before = QDateTime::currentSecsSinceEpoch() - minAgeSeconds;
  const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo &fi : entries) {
    if (!isSaveTempName(fi.fileName())) continue;
    struct stat st;
    if (::lstat(QFile::encodeName(fi.absoluteFilePath()).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    if (qint64(st.st_mtime) > before) continue;
    if (QFile::remove(fi.absoluteFilePath())) removed << fi.fileName();
  }
  return removed;
}

// ---- case-insensitive lookup ----

namespace {

// The names of one folder, listed once (unsorted) for any number of case-blind look-ups.
class FolderNames {
 public:
  explicit FolderNames(const QString &dir) : dir_(dir) {}
  // The entry matching `part` without regard to case; among several case variants the first
  // in natural order, so the choice is stable. Empty when none.
  QString match(const QString &part) {
    if (!listed_) {
      // Names only, straight from the directory: a listing that filters by kind would stat
      // every one of possibly many thousands of entries.
      if (DIR *d = opendir(QFile::encodeName(dir_).constData())) {
        while (const dirent *e = readdir(d))
          if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names_ << QFile::decodeName(e->d_name);
        closedir(d);
      }
      listed_ = true;
    }
    QString found;
    for (const QString &entry : names_)
      if (entry.compare(part, Qt::CaseInsensitive) == 0 && (found.isEmpty() || naturalLess(entry, found)))
        found = entry;
    return found;
  }

 private:
  QString dir_;
  QStringList names_;
  bool listed_ = false;
};

}  // namespace

QStringList findFilesNoCase(const QString &dir, const QStringList &names) {
  const QString start = dir.isEmpty() ? QStringLiteral(".") : dir;
  // Folders are listed only when an exact name misses, and each at most once for all names.
  std::map<QString, FolderNames> listings;
  QStringList out;
  for (const QString &name : names) {
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = name.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : start;
    bool missing = parts.isEmpty();
    for (const QString &part : parts) {
      const QString base = current.endsWith(QLatin1Char('/')) ? current : current + QLatin1Char('/');
      if (part == QLatin1String(".") || part == QLatin1String("..") || QFileInfo::exists(base + part)) {
        current = base + part;
        continue;
      }
      const QString found = listings.try_emplace(current, current).first->second.match(part);
      if (found.isEmpty()) {
        missing = true;
        break;
      }
      current = base + found;
    }
    out << (missing ? QString() : QDir::cleanPath(current));
  }
  return out;
}

QString findFileNoCase(const QString &dir, const QString &name) {
  return findFilesNoCase(dir, {name}).value(0);
}

// ---- natural order ----
//
// The order of version sort ("sort -V") with letters folded: names are compared in runs of
// digits and non-digits; digit runs compare as numbers of any length (leading zeros ignored),
// letters sort before other characters, '~' before everything, and a trailing extension
// (".mkv", ".tar.gz") is compared only when the names before it are equal. Names that are
// still equal are ordered by their exact characters.

namespace {

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool isAsciiAlpha(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}
bool isAsciiAlnum(QChar c) { return isDigit(c) || isAsciiAlpha(c); }

// Length of the name without its trailing extension groups (".abc" with a letter or '~' first).
qsizetype prefixLength(const QString &s) {
  const qsizetype n = s.size();
  qsizetype prefix = 0;
  for (qsizetype i = 0;;) {
    if (i == n) return prefix;
    ++i;
    prefix = i;
    while (i + 1 < n && s[i] == QLatin1Char('.') &&
           (isAsciiAlpha(s[i + 1]) || s[i + 1] == QLatin1Char('~'))) {
      for (i += 2; i < n && (isAsciiAlnum(s[i]) || s[i] == QLatin1Char('~')); ++i) {
      }
    }
  }
}

int order(const QString &s, qsizetype pos, qsizetype len) {
  if (pos == len) return -1;
  const char16_t c = s[pos].unicode();
  if (c >= '0' && c <= '9') return 0;
  if (c >= 'a' && c <= 'z') return c - ('a' - 'A');
  if (c >= 'A' && c <= 'Z') return c;
  if (c == u'~') return -2;
  // Other characters after letters; letters beyond ASCII fold their case too.
  return QChar(c).toCaseFolded().unicode() + 0x100;
}

// Compares a[0, alen) with b[0, blen) from `start`, a place both reach together in a run of
// non-digits (their texts before it are the same).
int versionCompare(const QString &a, qsizetype alen, const QString &b, qsizetype blen, qsizetype start) {
  qsizetype i = start, j = start;
  while (i < alen || j < blen) {
    int firstDiff = 0;
    while ((i < alen && !isDigit(a[i])) || (j < blen && !isDigit(b[j]))) {
      const int ac = order(a, i, alen);
      const int bc = order(b, j, blen);
      if (ac != bc) return ac < bc ? -1 : 1;
      ++i;
      ++j;
    }
    while (i < alen && a[i] == QLatin1Char('0')) ++i;
    while (j < blen && b[j] == QLatin1Char('0')) ++j;
    while (i < alen && j < blen && isDigit(a[i]) && isDigit(b[j])) {
      if (!firstDiff) firstDiff = a[i].unicode() - b[j].unicode();
      ++i;
      ++j;
    }
    if (i < alen && isDigit(a[i])) return 1;
    if (j < blen && isDigit(b[j])) return -1;
    if (firstDiff) return firstDiff < 0 ? -1 : 1;
  }
  return 0;
}

// Where the comparison of a[0, alen) and b[0, blen) may start: past the characters the two
// share, backed up to the start of a run of digits (a number is compared whole).
qsizetype sharedStart(const QString &a, qsizetype alen, const QString &b, qsizetype blen) {
  const qsizetype n = std::min(alen, blen);
  const QChar *pa = a.constData(), *pb = b.constData();
  qsizetype k = 0;
  while (k < n && pa[k] == pb[k]) ++k;
  while (k > 0 && isDigit(pa[k - 1])) --k;
  return k;
}

int foldedCompare(const QString &a, qsizetype ap, const QString &b, qsizetype bp) {
  if (a.isEmpty() || b.isEmpty()) return a.isEmpty() ? (b.isEmpty() ? 0 : -1) : 1;
  // "." first, then "..", then other hidden names, then the rest.
  const bool aHidden = a[0] == QLatin1Char('.');
  const bool bHidden = b[0] == QLatin1Char('.');
  if (aHidden != bHidden) return aHidden ? -1 : 1;
  if (aHidden) {
    for (const QLatin1String special : {QLatin1String("."), QLatin1String("..")}) {
      const bool as = a == special, bs = b == special;
      if (as || bs) return as && bs ? 0 : (as ? -1 : 1);
    }
  }
  const int r = versionCompare(a, ap, b, bp, sharedStart(a, ap, b, bp));
  if (r != 0 || (ap == a.size() && bp == b.size())) return r;
  return versionCompare(a, a.size(), b, b.size(), sharedStart(a, a.size(), b, b.size()));
}

}  // namespace

qsizetype naturalPrefixLength(const QString &name) { return prefixLength(name); }

int naturalCompare(const QString &a, qsizetype aPrefix, const QString &b, qsizetype bPrefix) {
  const int r = foldedCompare(a, aPrefix, b, bPrefix);
  if (r != 0) return r;
  const int exact = a.compare(b, Qt::CaseSensitive);
  return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
}

int naturalCompare(const QString &a, const QString &b) {
  return naturalCompare(a, prefixLength(a), b, prefixLength(b));
}

void sortNaturally(QStringList &names) {
  struct Keyed {
    qsizetype prefix;
    QString name;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(size_t(names.size()));
  for (QString &name : names) {
    const qsizetype prefix = prefixLength(name);
    keyed.push_back({prefix, std::move(name)});
  }
  std::sort(keyed.begin(), keyed.end(),
            [](const Keyed &a, const Keyed &b) { return naturalCompare(a.name, a.prefix, b.name, b.prefix) < 0; });
  for (qsizetype i = 0; i < names.size(); ++i) names[i] = std::move(keyed[size_t(i)].name);
}

QStringList listFolder(const QString &dir, bool files, bool folders) {
  QDir::Filters filters = QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
  if (files) filters |= QDir::Files;
  if (folders) filters |= QDir::Dirs;
  if (!files && !folders) return {};
  QStringList names = QDir(dir).entryList(filters, QDir::NoSort);
  sortNaturally(names);
  return names;
}

// ---- text decoding ----

namespace {

// Windows-1251, bytes 0x80..0xFF. 0x98 is unassigned and stands for U+0098.
const char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

QString decodeUtf16(const QByteArray &bytes, qsizetype from, bool bigEndian) {
  const qsizetype units = (bytes.size() - from) / 2;
  // A lone trailing byte cannot be a character.
  const bool odd = (bytes.size() - from) % 2;
  QString out(units + (odd ? 1 : 0), Qt::Uninitialized);
  char16_t *to = reinterpret_cast<char16_t *>(out.data());
  const char *p = bytes.constData() + from;
  if (bigEndian) qFromBigEndian<char16_t>(p, units, to);
  else qFromLittleEndian<char16_t>(p, units, to);
  if (odd) to[units] = char16_t(QChar::ReplacementCharacter);
  return out;
}

}  // namespace

QString decodeWindows1251(const QByteArray &bytes) {
  QString out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    out.append(QChar(b < 0x80 ? char16_t(b) : kCp1251High[b - 0x80]));
  }
  return out;
}

QByteArray encodeWindows1251(const QString &text) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (u < 0x80) {
      out.append(static_cast<char>(u));
      continue;
    }
    char mapped = '?';
    for (int k = 0; k < 128; ++k) {
      if (kCp1251High[k] == u) {
        mapped = static_cast<char>(0x80 + k);
        break;
      }
    }
    out.append(mapped);
    // A pair of surrogates is one character and becomes one '?'.
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
  }
  return out;
}

QString decodeText(const QByteArray &bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
  if (bytes.startsWith("\xFF\xFE")) return decodeUtf16(bytes, 2, false);
  if (bytes.startsWith("\xFE\xFF")) return decodeUtf16(bytes, 2, true);
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8(bytes);
  if (!utf8.hasError()) return text;
  return decodeWindows1251(bytes);
}

QStringList readTextLines(const QByteArray &bytes) {
  QStringList lines;
  for (QString line : decodeText(bytes).split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (!line.isEmpty()) lines << line;
  }
  return lines;
}

}  // namespace qx::platform
