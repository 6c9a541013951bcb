#include "playlist/PlayEntry.h"

#include <algorithm>
#include <utility>

namespace {

// The characters of `path` from `from` on, as a text sharing the path's block (a tail of the
// path stays terminated like the path, so no copy is needed).
QString pathTail(const QString &path, qsizetype from) {
  if (from <= 0) return path;
  QString::DataPointer tail = path.data_ptr();  // one more reference to the path's block
  tail.setBegin(tail.data() + from);
  tail.size -= from;
  return QString(std::move(tail));
}

qsizetype nameStart(const QString &path) { return path.lastIndexOf(u'/') + 1; }

}  // namespace

QString TPlayEntryValues::Name() const { return IsAddress ? FullPath : pathTail(FullPath, nameStart(FullPath)); }

QString TPlayEntryValues::Extension() const {
  if (IsAddress) return QString();
  const qsizetype from = nameStart(FullPath);
  const qsizetype dot = FullPath.lastIndexOf(u'.');
  return dot < from ? QString() : pathTail(FullPath, dot);
}

void TPlayEntry::AddBookmark(const QString &name, std::int64_t time) {
  Bookmarks.push_back(TBookMark{time, name, false});
  SortBookmarks();
}

void TPlayEntry::SortBookmarks() {
  std::stable_sort(Bookmarks.begin(), Bookmarks.end(),
                   [](const TBookMark &a, const TBookMark &b) { return a.Time < b.Time; });
}

bool TPlayEntry::HasBookmark(const QString &name, std::int64_t time) const {
  if (time < 0 && name.isEmpty()) return false;
  return std::any_of(Bookmarks.begin(), Bookmarks.end(), [&](const TBookMark &b) {
    return b.Time == time || b.Name.compare(name, Qt::CaseInsensitive) == 0;
  });
}

void TPlayEntry::DeleteBookmark(int index) {
  if (index >= 0 && index < int(Bookmarks.size())) Bookmarks.erase(Bookmarks.begin() + index);
}

TPlayEntry *TPlayEntryList::GetEntry(int index) const {
  if (index < 0 || items_.empty()) return nullptr;
  return items_[size_t(std::min(index, Count() - 1))].get();
}

namespace {

// FNV-1a over the UTF-16 units, then mixed so that the low bits pick table slots well.
std::size_t pathHash(QStringView path) {
  std::uint64_t h = 14695981039346656037ull;
  for (const QChar c : path) h = (h ^ c.unicode()) * 1099511628211ull;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return std::size_t(h);
}

}  // namespace

std::size_t TEntryPathIndex::homeOf(const Slot &slot) const {
  return pathHash(slot.entry()->FullPath) & (slots_.size() - 1);
}

void TEntryPathIndex::place(const Slot &slot, std::size_t hash) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].bits) i = (i + 1) & mask;
  slots_[i] = slot;
}

void TEntryPathIndex::resize(std::size_t slotCount) {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slotCount));
  for (const Slot &slot : old)
    if (slot.bits) place(slot, pathHash(slot.entry()->FullPath));
}

std::size_t TEntryPathIndex::slotsFor(std::size_t count, std::size_t slotCount) {
  slotCount = std::max<std::size_t>(16, slotCount);
  while (count * 2 > slotCount) slotCount *= 2;
  return slotCount;
}

void TEntryPathIndex::Reserve(std::size_t count) {
  settle();
  const std::size_t slotCount = slotsFor(count, slots_.size());
  if (slotCount != slots_.size()) resize(slotCount);
}

TEntryPathIndex::Room TEntryPathIndex::MakeRoom(std::size_t count) {
  Room room;
  room.table.resize(slotsFor(count, 0));
  return room;
}

void TEntryPathIndex::Reserve(std::size_t count, Room &&room) {
  settle();
  const std::size_t slotCount = slotsFor(count, slots_.size());
  if (slotCount == slots_.size()) return;
  if (room.table.size() != slotCount) {
    resize(slotCount);
    return;
  }
  std::vector<Slot> old = std::exchange(slots_, std::move(room.table));
  for (const Slot &slot : old)
    if (slot.bits) place(slot, pathHash(slot.entry()->FullPath));
}

void TEntryPathIndex::Insert(const TPlayEntry *entry) {
  settle();
  if ((count_ + 1) * 2 > slots_.size()) Reserve(count_ + 1);
  const std::size_t hash = pathHash(entry->FullPath);
  place(slotOf(entry, hash), hash);
  ++count_;
}

namespace {

// Places every one of `entries` in `table` (empty, a power of two long): the hashes first,
// then the slots, since each slot is a miss in a table of megabytes and the slot a few entries
// ahead is fetched while this one is placed.
template <typename Entries, typename Slot, typename MakeSlot>
void placeAll(const Entries &entries, std::vector<Slot> &table, MakeSlot makeSlot) {
  const std::size_t n = entries.size();
  constexpr std::size_t kAhead = 16;
  std::vector<std::size_t> hashes(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(&*entries[i + kAhead]);
    hashes[i] = pathHash(entries[i]->FullPath);
  }
  const std::size_t mask = table.size() - 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(&table[hashes[i + kAhead] & mask], 1);
    std::size_t at = hashes[i] & mask;
    while (table[at].bits) at = (at + 1) & mask;
    table[at] = makeSlot(&*entries[i], hashes[i]);
  }
}

// Below this many entries a rebuild is made at once: a thread's start costs more.
constexpr std::size_t kRebuildHere = 50000;

}  // namespace

void TEntryPathIndex::InsertAll(const std::vector<std::unique_ptr<TPlayEntry>> &entries) {
  settle();
  Reserve(count_ + entries.size());
  placeAll(entries, slots_, &TEntryPathIndex::slotOf);
  count_ += entries.size();
}

void TEntryPathIndex::RebuildLater(std::vector<const TPlayEntry *> entries) {
  settle();
  const std::size_t slotCount = slotsFor(entries.size(), 0);
  count_ = entries.size();
  auto make = [slotCount](std::vector<const TPlayEntry *> listed) {
    std::vector<Slot> table(slotCount);
    placeAll(listed, table, &TEntryPathIndex::slotOf);
    return table;
  };
  if (entries.size() < kRebuildHere) {
    slots_ = make(std::move(entries));
    return;
  }
  slots_ = {};
  rebuilt_ = std::async(std::launch::async, make, std::move(entries));
}

void TEntryPathIndex::settle() const {
  if (rebuilt_.valid()) slots_ = rebuilt_.get();
}

void TEntryPathIndex::Remove(const TPlayEntry *entry) {
  settle();
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = pathHash(entry->FullPath) & mask;
  while (slots_[hole].bits && slots_[hole].entry() != entry) hole = (hole + 1) & mask;
  if (slots_[hole].entry() != entry) {
    // Its path changed while indexed: no pointer to it may stay behind.
    const auto it = std::find_if(slots_.begin(), slots_.end(), [&](const Slot &s) { return s.entry() == entry; });
    if (it == slots_.end()) return;
    hole = std::size_t(it - slots_.begin());
  }
  // Backward shift: later slots of the run move into the hole unless that would put them
  // before their home slot, so lookups never meet a gap inside a run.
  for (std::size_t next = (hole + 1) & mask; slots_[next].bits; next = (next + 1) & mask) {
    const std::size_t home = homeOf(slots_[next]);
    if (((next - home) & mask) >= ((next - hole) & mask)) {
      slots_[hole] = slots_[next];
      hole = next;
    }
  }
  slots_[hole] = Slot{};
  --count_;
}

bool TEntryPathIndex::Contains(QStringView path) const {
  settle();
  if (slots_.empty()) return false;
  const std::size_t hash = pathHash(path);
  const std::size_t mask = slots_.size() - 1;
  const std::uintptr_t tag = hash >> 61;
  for (std::size_t i = hash & mask; slots_[i].bits; i = (i + 1) & mask)
    if ((slots_[i].bits & kTagMask) == tag && slots_[i].entry()->FullPath == path) return true;
  return false;
}

void TEntryPathIndex::Clear() {
  settle();
  slots_ = {};
  count_ = 0;
}

void TPlayEntryList::Append(std::unique_ptr<TPlayEntry> entry) {
  items_.push_back(std::move(entry));
  paths_.Insert(items_.back().get());
}

void TPlayEntryList::Insert(int index, std::unique_ptr<TPlayEntry> entry) {
  const TPlayEntry *added = entry.get();
  items_.insert(items_.begin() + index, std::move(entry));
  paths_.Insert(added);
}

std::unique_ptr<TPlayEntry> TPlayEntryList::Extract(int index) {
  auto entry = std::move(items_[size_t(index)]);
  items_.erase(items_.begin() + index);
  paths_.Remove(entry.get());
  return entry;
}

int TPlayEntryList::DeleteMarked(const std::vector<bool> &marked, std::vector<std::unique_ptr<TPlayEntry>> *out) {
  const std::size_t n = std::min(marked.size(), items_.size());
  const std::size_t gone = std::size_t(std::count(marked.begin(), marked.begin() + std::ptrdiff_t(n), true));
  if (gone == 0) return 0;
  // Many going: the path table is made anew from the entries that stay, cheaper than taking
  // each one out.
  const bool rebuild = gone * 4 > items_.size();
  if (rebuild) paths_.Clear();  // (waits for a rebuild still running: it reads the entries)
  if (out) out->reserve(out->size() + gone);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i < n && marked[i]) {
      if (!rebuild) paths_.Remove(items_[i].get());
      if (out)
        out->push_back(std::move(items_[i]));
      else
        items_[i].reset();
    } else {
      if (kept != i) items_[kept] = std::move(items_[i]);
      ++kept;
    }
  }
  items_.resize(kept);
  if (rebuild) {
    std::vector<const TPlayEntry *> listed(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) listed[i] = items_[i].get();
    paths_.RebuildLater(std::move(listed));
  }
  return int(gone);
}

void TPlayEntryList::Reserve(int more) {
  if (more <= 0) return;
  items_.reserve(items_.size() + std::size_t(more));
  paths_.Reserve(items_.size() + std::size_t(more));
}

void TPlayEntryList::Reserve(int more, TEntryPathIndex::Room &&room) {
  if (more <= 0) return;
  items_.reserve(items_.size() + std::size_t(more));
  paths_.Reserve(items_.size() + std::size_t(more), std::move(room));
}

void TPlayEntryList::Move(int from, int to) {
  auto entry = std::move(items_[size_t(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(entry));
}

void TPlayEntryList::Clear() {
  paths_.Clear();
  items_.clear();
}

void TPlayEntryList::Replace(int index, std::unique_ptr<TPlayEntry> entry) {
  paths_.Remove(items_[size_t(index)].get());
  paths_.Insert(entry.get());
  items_[size_t(index)] = std::move(entry);
}
