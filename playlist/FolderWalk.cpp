#include "playlist/FolderWalk.h"

#include "platform/Files.h"
#include "platform/SpareThreads.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <dirent.h>
#include <time.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct FolderId {
  dev_t dev;
  ino_t ino;
  bool operator==(const FolderId &o) const { return dev == o.dev && ino == o.ino; }
};
size_t qHash(const FolderId &id, size_t seed = 0) noexcept {
  return ::qHash(quint64(id.ino), seed) ^ ::qHash(quint64(id.dev), seed);
}

struct Listed {
  QString name;
  unsigned char type;  // d_type
  qsizetype prefix;    // qx::platform::naturalPrefixLength(name), for the sort
};

// The entries of a folder ("." and ".." aside), in natural name order.
std::vector<Listed> listEntries(const QString &dir) {
  std::vector<Listed> out;
  DIR *d = ::opendir(QFile::encodeName(dir).constData());
  if (!d) return out;
  while (dirent *e = ::readdir(d)) {
    const char *n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    QString name = QFile::decodeName(n);
    const qsizetype prefix = qx::platform::naturalPrefixLength(name);
    out.push_back({std::move(name), e->d_type, prefix});
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(), [](const Listed &a, const Listed &b) {
    return qx::platform::naturalCompare(a.name, a.prefix, b.name, b.prefix) < 0;
  });
  return out;
}

// A folder listed ahead: its state before the listing, and the listing once made.
struct ListedAhead {
  QString dir;
  bool statted = false;
  struct stat before {};
  std::vector<Listed> entries;
  bool done = false;
};

bool sameFolderState(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

struct AheadRegistry {
  std::mutex mutex;
  std::condition_variable listed;
  std::vector<std::shared_ptr<ListedAhead>> folders;
};
AheadRegistry &ahead() {
  // Never destroyed: a listing thread may still run while the process ends.
  static AheadRegistry *const registry = new AheadRegistry;
  return *registry;
}

// Takes the listing made ahead of the folder whose state the walk has just read (`root`): true,
// with the listing moved into `entries`, when there is one and the folder has not changed since.
// Waits while that listing is being made.
bool takeListedAhead(const struct stat &root, std::vector<Listed> &entries) {
  AheadRegistry &r = ahead();
  std::unique_lock<std::mutex> lock(r.mutex);
  const std::vector<std::shared_ptr<ListedAhead>> folders = r.folders;  // the waits unlock
  for (const std::shared_ptr<ListedAhead> &folder : folders) {
    r.listed.wait(lock, [&] { return folder->statted || folder->done; });
    if (!folder->statted || folder->before.st_dev != root.st_dev || folder->before.st_ino != root.st_ino)
      continue;
    const auto it = std::find(r.folders.begin(), r.folders.end(), folder);
    if (it == r.folders.end()) return false;  // dropped meanwhile
    r.folders.erase(it);
    r.listed.wait(lock, [&] { return folder->done; });
    if (!sameFolderState(folder->before, root)) return false;
    entries = std::move(folder->entries);
    return true;
  }
  return false;
}

QString childPath(const QString &dir, const QString &name) {
  return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

}  // namespace

TFolderWalk::Result TFolderWalk::Run(const QString &root, const Accept &accept,
                                     const TFolderWalkLimits &limits, const std::atomic<bool> *cancel,
                                     const Deliver &deliver, int batchMs, bool keepRest) {
  Result result;
  struct stat st {};
  if (::stat(QFile::encodeName(root).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return result;

  QSet<FolderId> visited;
  visited.insert({st.st_dev, st.st_ino});
  struct Frame {
    QString dir;
    std::vector<Listed> entries;
    size_t next = 0;
  };
  std::vector<Frame> stack;
  std::vector<Listed> rootEntries;
  result.listedAhead = takeListedAhead(st, rootEntries);
  if (!result.listedAhead) rootEntries = listEntries(root);
  stack.push_back({root, std::move(rootEntries), 0});
  TFolderWalkProgress &progress = result.progress;
  progress.folders = 1;
  progress.folder = root;

  QStringList batch;
  QElapsedTimer sinceDelivery;
  sinceDelivery.start();
  auto flush = [&] {
    if (deliver) deliver(std::exchange(batch, {}), progress);
    sinceDelivery.restart();
  };

  while (!stack.empty()) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      result.cancelled = true;
      break;
    }
    Frame &top = stack.back();
    if (top.next >= top.entries.size()) {
      stack.pop_back();
      continue;
    }
    const Listed &entry = top.entries[top.next++];
    const QString full = childPath(top.dir, entry.name);
    bool isDir = entry.type == DT_DIR;
    bool isFile = entry.type == DT_REG;
    if (isDir || (!isFile && entry.type != DT_FIFO && entry.type != DT_SOCK && entry.type != DT_CHR &&
                  entry.type != DT_BLK)) {
      // Folders, links and entries of unknown type: what they lead to decides.
      if (::stat(QFile::encodeName(full).constData(), &st) != 0) continue;
      isDir = S_ISDIR(st.st_mode);
      isFile = S_ISREG(st.st_mode);
    }
    if (isDir) {
      const FolderId id{st.st_dev, st.st_ino};
      if (visited.contains(id)) continue;  // a link back into the tree, or a second way in
      if (progress.folders >= limits.maxFolders) {
        result.cut = true;
        break;
      }
      visited.insert(id);
      ++progress.folders;
      progress.folder = full;
      stack.push_back({full, listEntries(full), 0});  // `top` is not used after this
      if (sinceDelivery.elapsed() >= batchMs) flush();
      continue;
    }
    if (!isFile || (accept && !accept(full))) continue;
    // The walk is cut only when a file past the limit exists: a folder that holds exactly
    // as many files as the limit is taken whole.
    if (progress.files >= limits.maxFiles) {
      result.cut = true;
      break;
    }
    batch << full;
    ++progress.files;
    if (sinceDelivery.elapsed() >= batchMs) flush();
  }
  if (keepRest) result.rest = std::move(batch);
  else flush();
  return result;
}

void TFolderWalk::ListAhead(const QStringList &folders) {
  if (folders.isEmpty()) return;
  AheadRegistry &r = ahead();
  std::vector<std::shared_ptr<ListedAhead>> listing;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const QString &dir : folders) {
      auto folder = std::make_shared<ListedAhead>();
      folder->dir = dir;
      r.folders.push_back(folder);
      listing.push_back(std::move(folder));
    }
  }
  // Detached: the process may end before it does; each listing is kept by its walk or dropped.
  std::thread([listing = std::move(listing), &r] {
    // Every folder's state first, so that a walk looking for its own listing among them does
    // not wait for the listing of another.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    for (const std::shared_ptr<ListedAhead> &folder : listing) {
      struct stat before {};
      // A folder changed in the last seconds is not listed ahead: a file system stamps changes
      // with a coarse clock (ticks of milliseconds, up to 2 s), so a change made after this
      // look could carry the same time and pass unseen; a change made later than that shows.
      const bool statted = ::stat(QFile::encodeName(folder->dir).constData(), &before) == 0 &&
                           S_ISDIR(before.st_mode) && now.tv_sec - before.st_mtim.tv_sec > 2;
      std::lock_guard<std::mutex> lock(r.mutex);
      folder->before = before;
      folder->statted = statted;
      if (!statted) folder->done = true;
    }
    r.listed.notify_all();
    for (const std::shared_ptr<ListedAhead> &folder : listing) {
      if (!folder->statted) continue;  // written by this thread only
      std::vector<Listed> entries = listEntries(folder->dir);
      {
        std::lock_guard<std::mutex> lock(r.mutex);
        folder->entries = std::move(entries);
        folder->done = true;
      }
      r.listed.notify_all();
    }
  }).detach();
}

void TFolderWalk::DropListedAhead() {
  AheadRegistry &r = ahead();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.folders.clear();
}

TFolderScan::TFolderScan(QString root, TFolderWalk::Accept accept, TFolderWalkLimits limits,
                         std::function<void()> wake)
    : root_(std::move(root)), wake_(std::move(wake)) {
  pending_.progress.folder = root_;
  // On a spare thread: the walk begins even while a library load holds back thread starts.
  const bool started = qx::platform::RunOnSpareThread([this, accept = std::move(accept), limits] {
    TFolderWalk::Result result = TFolderWalk::Run(
        root_, accept, limits, &cancel_, [this](QStringList files, const TFolderWalkProgress &progress) {
          {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.files += files;
            pending_.progress = progress;
          }
          ready();
        },
        100, true);
    // The last files and the end in one step: a walk that ends within its first batch is
    // taken whole, before the first entry is played.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.files += std::move(result.rest);
      pending_.done = true;
      result.rest.clear();
      pending_.result = result;
      pending_.progress = result.progress;
    }
    ready();
    // The last touch of this object: the destructor waits for it.
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    endedSignal_.notify_all();
  });
  if (started) return;
  // Ends at once, as a walk that was never made, for the add to say so.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.done = true;
    pending_.result.notStarted = true;
    ended_ = true;
  }
  ready();
}

TFolderScan::~TFolderScan() {
  cancel_ = true;
  std::unique_lock<std::mutex> lock(mutex_);
  endedSignal_.wait(lock, [this] { return ended_; });
}

void TFolderScan::ready() {
  if (!wakePending_.exchange(true) && wake_) wake_();
}

TFolderScan::Batch TFolderScan::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  wakePending_ = false;
  Batch out = pending_;
  pending_.files.clear();
  if (out.done) pending_.done = false;  // the end is reported once
  return out;
}
