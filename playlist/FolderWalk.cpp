#include "playlist/FolderWalk.h"

#include "platform/Files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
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
};

// The entries of a folder ("." and ".." aside), in natural name order.
std::vector<Listed> listEntries(const QString &dir) {
  std::vector<Listed> out;
  DIR *d = ::opendir(QFile::encodeName(dir).constData());
  if (!d) return out;
  while (dirent *e = ::readdir(d)) {
    const char *n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    out.push_back({QFile::decodeName(n), e->d_type});
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(),
            [](const Listed &a, const Listed &b) { return qx::platform::naturalLess(a.name, b.name); });
  return out;
}

QString childPath(const QString &dir, const QString &name) {
  return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

}  // namespace

TFolderWalk::Result TFolderWalk::Run(const QString &root, const Accept &accept,
                                     const TFolderWalkLimits &limits, const std::atomic<bool> *cancel,
                                     const Deliver &deliver, int batchMs) {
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
  stack.push_back({root, listEntries(root), 0});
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
      if (!stack.empty()) progress.folder = stack.back().dir;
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
  flush();
  return result;
}

TFolderScan::TFolderScan(QString root, TFolderWalk::Accept accept, TFolderWalkLimits limits,
                         std::function<void()> wake)
    : root_(std::move(root)), wake_(std::move(wake)) {
  pending_.progress.folder = root_;
  thread_ = std::thread([this, accept = std::move(accept), limits] {
    const TFolderWalk::Result result = TFolderWalk::Run(
        root_, accept, limits, &cancel_, [this](QStringList files, const TFolderWalkProgress &progress) {
          {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.files += files;
            pending_.progress = progress;
          }
          ready();
        });
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.done = true;
      pending_.result = result;
      pending_.progress = result.progress;
    }
    ready();
  });
}

TFolderScan::~TFolderScan() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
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
