#include "playlist/PlayEntry.h"

#include <algorithm>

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

void TPlayEntryList::count(const TPlayEntry &entry, int delta) {
  const QString key = entry.FullPath.toCaseFolded();
  const int n = paths_.value(key) + delta;
  if (n > 0) paths_.insert(key, n);
  else paths_.remove(key);
}

void TPlayEntryList::Append(std::unique_ptr<TPlayEntry> entry) {
  count(*entry, 1);
  items_.push_back(std::move(entry));
}

void TPlayEntryList::Insert(int index, std::unique_ptr<TPlayEntry> entry) {
  count(*entry, 1);
  items_.insert(items_.begin() + index, std::move(entry));
}

std::unique_ptr<TPlayEntry> TPlayEntryList::Extract(int index) {
  auto entry = std::move(items_[size_t(index)]);
  items_.erase(items_.begin() + index);
  count(*entry, -1);
  return entry;
}

void TPlayEntryList::Move(int from, int to) {
  auto entry = std::move(items_[size_t(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(entry));
}

void TPlayEntryList::Clear() {
  items_.clear();
  paths_.clear();
}

void TPlayEntryList::Replace(int index, std::unique_ptr<TPlayEntry> entry) {
  count(*items_[size_t(index)], -1);
  count(*entry, 1);
  items_[size_t(index)] = std::move(entry);
}
