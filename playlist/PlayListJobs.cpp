// The list jobs of TPlayList: the sorts and the missing-file check of a large list. A pass over
// a million entries (a cache miss or more each, a file-system lookup for the check, a natural
// comparison of names for a sort) would hold the window for seconds: the entries' keys are
// taken on the GUI thread a slice at a time, the work is done on a worker thread of the
// playlist's own, and the result is put in on the GUI thread in one short step.
#include "playlist/PlayList.h"

#include "playlist/NameMatch.h"
#include "platform/UserFiles.h"

#include <QMetaObject>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace {

constexpr qint64 kSliceMs = 10;

QString fileNamePart(const QString &name) {
  const int cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u':'));
  return name.mid(cut + 1);
}

// The key a sort compares, as the sort in place reads it.
QString sortKey(TPlayList::JobKind kind, const TPlayEntry &e) {
  switch (kind) {
    case TPlayList::JobKind::SortTitle: return e.Title;
    case TPlayList::JobKind::SortFileName: return e.Name();  // cut on the worker
    default: return e.FullPath;
  }
}

bool sortLess(TPlayList::JobKind kind, const QString &a, const QString &b) {
  return kind == TPlayList::JobKind::SortFileName ? QString::compare(a, b) < 0 : NaturalCompare(a, b) < 0;
}

// The order of the keys (a permutation of their indices), as std::stable_sort of the entries
// gives it. Once `stop` is set every comparison is "not less", which ends the sort quickly.
std::vector<int> sortedOrder(TPlayList::JobKind kind, std::vector<QString> &keys, const std::atomic<bool> &stop) {
  if (kind == TPlayList::JobKind::SortFileName)
    for (QString &k : keys) k = fileNamePart(k);
  std::vector<int> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return !stop.load(std::memory_order_relaxed) && sortLess(kind, keys[std::size_t(a)], keys[std::size_t(b)]);
  });
  return order;
}

// The indices of the keys that name a file that is not there. Each look is bounded (UserFiles.h):
// a file of a share that stopped answering is not taken for missing, and the other files of its
// folder are not looked at again in this pass, so the pass (which the list's end waits for) ends
// soon whatever the shares do.
std::vector<int> missingOf(const std::vector<QString> &paths, const std::atomic<bool> &stop) {
  std::vector<int> gone;
  QSet<QString> silentFolders;
  for (std::size_t i = 0; i < paths.size() && !stop.load(std::memory_order_relaxed); ++i) {
    if (paths[i].isEmpty()) continue;
    const QString folder = paths[i].left(paths[i].lastIndexOf(u'/') + 1);
    if (silentFolders.contains(folder)) continue;
    const std::optional<bool> there = qx::platform::UserFileExists(paths[i]);
    if (!there) silentFolders.insert(folder);
    else if (!*there) gone.push_back(int(i));
  }
  return gone;
}

}  // namespace

QThreadPool &TPlayList::jobs() {
  if (!jobPool_) {
    jobPool_ = std::make_unique<QThreadPool>();
    jobPool_->setMaxThreadCount(2);
  }
  return *jobPool_;
}

void TPlayList::sortInPlace(JobKind kind) {
  auto &items = Entries.Items();
  std::stable_sort(items.begin(), items.end(), [kind](const auto &a, const auto &b) {
    if (kind == JobKind::SortFileName) return sortLess(kind, fileNamePart(a->Name()), fileNamePart(b->Name()));
    return sortLess(kind, sortKey(kind, *a), sortKey(kind, *b));
  });
}

void TPlayList::sortBy(JobKind kind) {
  if (sortJob_) {
    sortsWaiting_.push_back(kind);
    return;
  }
  if (Count() <= kInlineSortCount) {
    sortInPlace(kind);
    currentHint_ = -1;
    Changed();
    return;
  }
  host_.Log(QStringLiteral(" Sorting %1 entries on a worker").arg(Count()));
  startListJob(sortJob_, kind);
}

void TPlayList::CheckMissingInBackground(std::function<void(int)> done) {
  if (done) missingDone_.push_back(std::move(done));
  startListJob(missingJob_, JobKind::Missing);
}

bool TPlayList::jobAlive(JobKind kind, const std::shared_ptr<std::atomic<bool>> &stop) const {
  const ListJob *job = (kind == JobKind::Missing ? missingJob_ : sortJob_).get();
  return job && job->stop == stop;
}

void TPlayList::postToSelf(ListJob *job, std::function<void()> step) {
  if (!context_) context_ = std::make_unique<QObject>();
  QTimer::singleShot(0, context_.get(), [this, kind = job->kind, stop = job->stop, step = std::move(step)] {
    if (jobAlive(kind, stop)) step();
  });
}

void TPlayList::startListJob(std::unique_ptr<ListJob> &slot, JobKind kind) {
  slot = std::make_unique<ListJob>();  // one still running is dropped and told to stop
  slot->kind = kind;
  slot->from.reserve(std::size_t(Count()));
  slot->keys.reserve(std::size_t(Count()));
  continueListJob(slot.get());
}

bool TPlayList::listJobCurrent(const ListJob &job) const {
  if (job.from.size() != std::size_t(Count())) return false;
  for (std::size_t i = 0; i < job.from.size(); ++i)
    if (Entries.At(int(i)) != job.from[i]) return false;
  return true;
}

void TPlayList::continueListJob(ListJob *job) {
  QElapsedTimer slice;
  slice.start();
  while (job->from.size() < std::size_t(Count())) {
    for (int k = 0; k < 1024 && job->from.size() < std::size_t(Count()); ++k) {
      const TPlayEntry *e = Entries.At(int(job->from.size()));
      job->from.push_back(e);
      if (job->kind != JobKind::Missing)
        job->keys.push_back(sortKey(job->kind, *e));
      else if (e->IsAddress || e->Missing || e->FullPath.contains(QLatin1String("://")))
        job->keys.emplace_back();
      else
        job->keys.push_back(e->FullPath);
    }
    if (slice.elapsed() >= kSliceMs) {
      postToSelf(job, [this, job] { continueListJob(job); });
      return;
    }
  }
  if (!listJobCurrent(*job)) {
    // Entries moved or went while they were taken: taken again.
    job->from.clear();
    job->keys.clear();
    postToSelf(job, [this, job] { continueListJob(job); });
    return;
  }
  if (!context_) context_ = std::make_unique<QObject>();
  auto keys = std::make_shared<std::vector<QString>>(std::move(job->keys));
  job->keys = {};
  QObject *context = context_.get();
  jobs().start([this, job, context, keys, kind = job->kind, stop = job->stop] {
    std::vector<int> result = kind == JobKind::Missing ? missingOf(*keys, *stop) : sortedOrder(kind, *keys, *stop);
    std::vector<QString> gone;  // the paths of the missing ones
    if (kind == JobKind::Missing)
      for (int i : result) gone.push_back((*keys)[std::size_t(i)]);
    keys->clear();  // the texts are let go here, not on the GUI thread
    if (*stop) return;
    QMetaObject::invokeMethod(context, [this, job, kind, stop, result = std::move(result), gone = std::move(gone)]() mutable {
      if (jobAlive(kind, stop)) finishListJob(job, std::move(result), gone);
    }, Qt::QueuedConnection);
  });
}

void TPlayList::finishListJob(ListJob *job, std::vector<int> result, const std::vector<QString> &gone) {
  const bool current = listJobCurrent(*job);
  if (job->kind == JobKind::Missing) {
    int marked = 0;
    const auto mark = [&marked](TPlayEntry *e) {
      if (!e->Missing) ++marked;
      e->Missing = true;
    };
    if (current) {
      for (int i : result) mark(Entries.At(i));
    } else {
      // The list changed meanwhile: the entries found missing that are still listed (the same
      // entry with the same path: a new entry may lie where a deleted one was).
      std::unordered_map<const TPlayEntry *, const QString *> found;
      for (std::size_t k = 0; k < result.size(); ++k) found.emplace(job->from[std::size_t(result[k])], &gone[k]);
      for (auto &e : Entries.Items()) {
        const auto it = found.find(e.get());
        if (it != found.end() && e->FullPath == *it->second) mark(e.get());
      }
    }
    const std::unique_ptr<ListJob> done = std::move(missingJob_);
    for (const auto &tell : std::exchange(missingDone_, {})) tell(marked);
    return;
  }
  if (!current) {
    host_.Log(QStringLiteral(" The playlist changed while it was sorted: sorted again"));
    startListJob(sortJob_, job->kind);
    return;
  }
  // The new order at once: a permutation of the owning pointers.
  auto &items = Entries.Items();
  const int playing = PlayingIndex();
  std::vector<std::unique_ptr<TPlayEntry>> sorted(items.size());
  for (std::size_t k = 0; k < result.size(); ++k) {
    sorted[k] = std::move(items[std::size_t(result[k])]);
    if (result[k] == playing) currentHint_ = int(k);
  }
  items.swap(sorted);
  sortJob_.reset();
  Changed();
  if (!sortsWaiting_.empty()) {
    const JobKind next = sortsWaiting_.front();
    sortsWaiting_.erase(sortsWaiting_.begin());
    sortBy(next);
  }
}
