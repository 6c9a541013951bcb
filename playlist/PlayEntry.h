#pragma once
// One playlist entry with its bookmarks and media-information texts, and the owning list of
// entries. Texts are kept whole (UTF-16) wherever the file formats allow. An entry costs its
// path, names and numbers; its media-information texts live in a record allocated only for
// entries whose information was read.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <future>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

struct TBookMark {
  std::int64_t Time = 0;  // ms from the start of the media
  QString Name;
  bool Selected = false;
  bool operator==(const TBookMark &) const = default;
};

// An entry's bookmarks, ascending by time, with the interface of the vector they are kept in.
// The vector is allocated with the first bookmark, so the many entries without one cost a
// pointer.
class TBookMarks {
 public:
  using value_type = TBookMark;
  using iterator = std::vector<TBookMark>::iterator;
  using const_iterator = std::vector<TBookMark>::const_iterator;

  TBookMarks() = default;
  TBookMarks(std::initializer_list<TBookMark> marks) { if (marks.size()) items() = marks; }
  TBookMarks(std::vector<TBookMark> marks) { if (!marks.empty()) items() = std::move(marks); }
  TBookMarks(const TBookMarks &o) { if (!o.empty()) items() = *o.v_; }
  TBookMarks(TBookMarks &&) noexcept = default;
  TBookMarks &operator=(const TBookMarks &o) {
    if (this != &o) *this = TBookMarks(o);
    return *this;
  }
  TBookMarks &operator=(TBookMarks &&) noexcept = default;

  std::size_t size() const { return v_ ? v_->size() : 0; }
  bool empty() const { return !v_ || v_->empty(); }
  iterator begin() { return v_ ? v_->begin() : iterator(); }
  iterator end() { return v_ ? v_->end() : iterator(); }
  const_iterator begin() const { return v_ ? v_->cbegin() : const_iterator(); }
  const_iterator end() const { return v_ ? v_->cend() : const_iterator(); }
  TBookMark &operator[](std::size_t i) { return (*v_)[i]; }
  const TBookMark &operator[](std::size_t i) const { return (*v_)[i]; }
  TBookMark &front() { return v_->front(); }
  const TBookMark &front() const { return v_->front(); }
  TBookMark &back() { return v_->back(); }
  const TBookMark &back() const { return v_->back(); }
  void push_back(const TBookMark &b) { items().push_back(b); }
  void push_back(TBookMark &&b) { items().push_back(std::move(b)); }
  template <typename... A>
  TBookMark &emplace_back(A &&...a) { return items().emplace_back(std::forward<A>(a)...); }
  iterator erase(const_iterator at) { return v_->erase(at); }
  iterator erase(const_iterator from, const_iterator to) { return from == to ? iterator() : v_->erase(from, to); }
  iterator insert(const_iterator at, const TBookMark &b) {
    if (v_) return v_->insert(at, b);
    items().push_back(b);
    return v_->begin();
  }
  void clear() { v_.reset(); }
  bool operator==(const TBookMarks &o) const {
    return size() == o.size() && std::equal(begin(), end(), o.begin());
  }
  bool operator==(const std::vector<TBookMark> &o) const {
    return size() == o.size() && std::equal(begin(), end(), o.begin());
  }

 private:
  std::vector<TBookMark> &items() {
    if (!v_) v_ = std::make_unique<std::vector<TBookMark>>();
    return *v_;
  }
  std::unique_ptr<std::vector<TBookMark>> v_;
};

struct RAudioStream {
  QString Id;
  std::int32_t StreamKindId = 0;
  std::int32_t MenuId = 0;
  QString MenuIdText, Title;
  std::int64_t Duration = 0;
  QString DurationText, Format, FormatProfile, FormatInfo, CodecId, BitRate, BitRateMode,
      Channels, ChannelPositions, SamplingRate, StreamSizeText, EncodedLibrary, Language;
  bool HasCover = false;
  QString CoverDescription, CoverType, CoverMime, CoverData;
  std::int64_t StreamSize = 0;
};

struct RLanguageStream {
  QString Id, Language, Format, CodecId, CodecInfo, Delay, Title;
};

struct RMenuStream {
  QStringList ChapterTimes, ChapterNames;
};

// The media-information texts, stream lists and numbers of an entry. Most entries never have
// them filled, so an entry allocates this record on the first write of any of them.
#define QX_ENTRY_INFO_TEXTS(X) \
  X(DurationText) X(OverallBitRate) X(OverallBitRateMode) \
  X(OverallBitRateMin) X(OverallBitRateNominal) X(OverallBitRateMax) \
  X(FormatUrl) X(FormatExtensions) X(FormatCommercial) \
  X(EncodedDate) X(EncodedApplication) X(EncodedLibrary) \
  X(EncodedBy) X(Artist) X(Album) \
  X(Genre) X(RecordedDate) X(Comment) \
  X(InfoUrl) X(RightsTag) X(Composer) \
  X(VideoId) X(VideoDurationText) X(VideoFormat) \
  X(VideoFormatInfo) X(VideoFormatProfile) X(VideoCodecId) \
  X(VideoCodecHint) X(VideoFormatVersion) X(VideoAspectRatio) \
  X(VideoFrameRateText) X(VideoBitRate) X(VideoBitRateMin) \
  X(VideoBitRateMax) X(VideoBitRateMode) X(VideoStandard) \
  X(VideoColorSpace) X(VideoScanType) X(VideoBitsPerPixelFrame) \
  X(VideoStreamSize) X(VideoEncodedApplication) X(VideoEncodedLibrary) \
  X(VideoEncodingSettings) X(VideoTitle)

struct TMediaInfoRecord {
#define QX_ENTRY_INFO_TEXT(name) QString name;
  QX_ENTRY_INFO_TEXTS(QX_ENTRY_INFO_TEXT)
#undef QX_ENTRY_INFO_TEXT
  std::vector<RAudioStream> AudioStreams;
  std::vector<RLanguageStream> TextStreams;
  std::vector<RMenuStream> MenuStreams;
  // The numbers read with the texts above.
  std::int64_t VideoDuration = 0;  // ms
  std::int32_t VideoCount = 0, AudioCount = 0, TextCount = 0, MenuCount = 0;
  std::int32_t VideoWidth = 0, VideoHeight = 0;
  float VideoFrameRate = 0;
  bool HasText = false, HasMenu = false;
};

namespace qx::playentry {

// The one pointer an entry keeps for its record (nullptr until a field is written).
struct RecordSlot {
  TMediaInfoRecord *record;
};

// One field of the record, used through the entry like the value itself: reads give an empty
// value while there is no record, the first write allocates it. The fields of an entry are
// members of one anonymous union with its RecordSlot, so each is the same one pointer (a
// common initial sequence) and costs no storage of its own.
template <typename T, T TMediaInfoRecord::*Member>
class Field {
 public:
  const T &get() const { return record ? record->*Member : none(); }
  operator const T &() const { return get(); }
  const T *operator->() const { return &get(); }
  // The value for writing; allocates the record.
  T &edit() {
    if (!record) record = new TMediaInfoRecord;
    return record->*Member;
  }
  Field &operator=(const T &v) { edit() = v; return *this; }
  Field &operator=(T &&v) { edit() = std::move(v); return *this; }
  Field &operator=(const Field &o) {
    if (this != &o) edit() = o.get();
    return *this;
  }
  template <typename V>
  Field &operator+=(const V &v) {
    edit() += v;
    return *this;
  }
  bool operator==(const T &v) const { return get() == v; }

  // Reads of texts and lists, as on the value.
  bool isEmpty() const { return get().isEmpty(); }
  bool empty() const { return get().empty(); }
  auto size() const { return get().size(); }
  auto length() const { return get().length(); }
  template <typename... A>
  auto toInt(A &&...a) const { return get().toInt(std::forward<A>(a)...); }
  template <typename... A>
  auto toLongLong(A &&...a) const { return get().toLongLong(std::forward<A>(a)...); }
  template <typename... A>
  auto toDouble(A &&...a) const { return get().toDouble(std::forward<A>(a)...); }
  template <typename... A>
  auto contains(A &&...a) const { return get().contains(std::forward<A>(a)...); }
  template <typename... A>
  auto startsWith(A &&...a) const { return get().startsWith(std::forward<A>(a)...); }
  template <typename... A>
  auto endsWith(A &&...a) const { return get().endsWith(std::forward<A>(a)...); }
  auto trimmed() const { return get().trimmed(); }
  // Only for lists and texts, so that numbers do not look like ranges to generic code.
  template <typename U = T>
  auto begin() const -> decltype(std::declval<const U &>().begin()) { return get().begin(); }
  template <typename U = T>
  auto end() const -> decltype(std::declval<const U &>().end()) { return get().end(); }
  const auto &operator[](std::size_t i) const { return get()[i]; }
  const auto &front() const { return get().front(); }
  const auto &back() const { return get().back(); }
  // Writes of lists.
  template <typename V>
  void push_back(V &&v) { edit().push_back(std::forward<V>(v)); }
  template <typename U = T>
  void push_back(typename U::value_type v) { edit().push_back(std::move(v)); }  // {a, b, ...}
  template <typename... A>
  auto &emplace_back(A &&...a) { return edit().emplace_back(std::forward<A>(a)...); }
  void clear() {
    if (record) (record->*Member).clear();
  }

 private:
  static const T &none() {
    static const T none{};
    return none;
  }
  TMediaInfoRecord *record;
};

}  // namespace qx::playentry

// The entry's fields other than the record: copied and compared as plain values.
struct TPlayEntryValues {
  QString FullPath;  // path of the media file, or the address as added
  QString MediaKey;  // key of the per-file settings
  QString Title;
  TBookMarks Bookmarks;  // ascending time
  std::int64_t Size = 0;      // bytes; -1 address or not found; 0 not measured
  std::int64_t Duration = 0;  // ms; 0 until read
  bool Missing = false;
  bool Selected = false;
  bool Current = false;
  bool InfoRetrieved = false;
  bool HasVideo = false, HasAudio = false;
  bool IsDvd = false;
  bool IsAddress = false;

  // Part after the last "/"; the whole address for an address. Both name texts are tails of
  // the path sharing its characters, so an entry stores its path once.
  QString Name() const;
  // With its full stop, as in the path; empty for an address and for a name without ".".
  QString Extension() const;
};

class TPlayEntry : public TPlayEntryValues {
 public:
  TPlayEntry() : slot_{nullptr} {}
  TPlayEntry(const TPlayEntry &o) : TPlayEntryValues(o), slot_{copyOf(o)} {}
  TPlayEntry &operator=(const TPlayEntry &o) {
    if (this != &o) {
      TPlayEntryValues::operator=(o);
      TMediaInfoRecord *copy = copyOf(o);
      delete slot_.record;
      slot_.record = copy;
    }
    return *this;
  }
  ~TPlayEntry() { delete slot_.record; }

  // Whether any media-information text or stream list was written.
  bool HasInfoRecord() const { return slot_.record != nullptr; }

  union {
    qx::playentry::RecordSlot slot_;
#define QX_ENTRY_INFO_TEXT(name) qx::playentry::Field<QString, &TMediaInfoRecord::name> name;
    QX_ENTRY_INFO_TEXTS(QX_ENTRY_INFO_TEXT)
#undef QX_ENTRY_INFO_TEXT
    qx::playentry::Field<std::vector<RAudioStream>, &TMediaInfoRecord::AudioStreams> AudioStreams;
    qx::playentry::Field<std::vector<RLanguageStream>, &TMediaInfoRecord::TextStreams> TextStreams;
    qx::playentry::Field<std::vector<RMenuStream>, &TMediaInfoRecord::MenuStreams> MenuStreams;
    qx::playentry::Field<std::int64_t, &TMediaInfoRecord::VideoDuration> VideoDuration;
    qx::playentry::Field<std::int32_t, &TMediaInfoRecord::VideoCount> VideoCount;
    qx::playentry::Field<std::int32_t, &TMediaInfoRecord::AudioCount> AudioCount;
    qx::playentry::Field<std::int32_t, &TMediaInfoRecord::TextCount> TextCount;
    qx::playentry::Field<std::int32_t, &TMediaInfoRecord::MenuCount> MenuCount;
    qx::playentry::Field<std::int32_t, &TMediaInfoRecord::VideoWidth> VideoWidth;
    qx::playentry::Field<std::int32_t, &TMediaInfoRecord::VideoHeight> VideoHeight;
    qx::playentry::Field<float, &TMediaInfoRecord::VideoFrameRate> VideoFrameRate;
    qx::playentry::Field<bool, &TMediaInfoRecord::HasText> HasText;
    qx::playentry::Field<bool, &TMediaInfoRecord::HasMenu> HasMenu;
  };

  // Appends a bookmark and keeps the list ordered by time.
  void AddBookmark(const QString &name, std::int64_t time);
  // Orders the bookmarks by time (equal times keep their order).
  void SortBookmarks();
  // False when time < 0 and the name is empty; else whether a bookmark has exactly that time
  // or that name (letter case ignored).
  bool HasBookmark(const QString &name, std::int64_t time) const;
  void DeleteBookmark(int index);  // nothing out of range

 private:
  static TMediaInfoRecord *copyOf(const TPlayEntry &o) {
    return o.slot_.record ? new TMediaInfoRecord(*o.slot_.record) : nullptr;
  }
};

static_assert(alignof(TPlayEntry) > 4, "the path index keeps three bits in an entry's address");
static_assert(sizeof(TPlayEntry) == sizeof(TPlayEntryValues) + sizeof(void *),
              "the media-information fields share the entry's one record pointer");

// The entries of a list by path, compared exactly: names that differ only in letter case are
// different files on Linux. It holds the entries themselves, not copies of their paths: one
// open-addressed table of 8-byte slots, each an entry's address with a few bits of its path's
// hash in the bits the address's alignment leaves free, so adding costs no allocation of its
// own and most probes of other paths end without reading an entry. An entry's path must not
// change while it is indexed.
class TEntryPathIndex {
 public:
  void Insert(const TPlayEntry *entry);
  // Insert of each of `entries`, in one pass.
  void InsertAll(const std::vector<std::unique_ptr<TPlayEntry>> &entries);
  // Removes this entry (by identity; equal paths of other entries stay).
  void Remove(const TPlayEntry *entry);
  bool Contains(QStringView path) const;
  void Clear();
  // Makes room for `count` entries in all, so adding up to there never regrows the table.
  void Reserve(std::size_t count);
  // Makes the table anew for `entries` (all the listed ones), on a thread of its own for a large
  // list: hashing half a million paths held the window. The entries must stay alive, with their
  // paths, until the next call of any other method, which first waits for the table.
  void RebuildLater(std::vector<const TPlayEntry *> entries);

  TEntryPathIndex() = default;
  TEntryPathIndex(TEntryPathIndex &&) = default;
  TEntryPathIndex &operator=(TEntryPathIndex &&) = default;
  ~TEntryPathIndex() { settle(); }

 private:
  struct Slot {
    std::uintptr_t bits = 0;  // 0: free
    const TPlayEntry *entry() const { return reinterpret_cast<const TPlayEntry *>(bits & ~kTagMask); }
  };
  static constexpr std::uintptr_t kTagMask = 7;  // entries are at least 8-byte aligned
  static Slot slotOf(const TPlayEntry *entry, std::size_t hash) {
    return Slot{reinterpret_cast<std::uintptr_t>(entry) | (hash >> 61)};
  }
  void resize(std::size_t slotCount);
  // Puts `slot` of a path with `hash` at its place.
  void place(const Slot &slot, std::size_t hash);
  // The home of a slot's entry, from its path (a table of addresses keeps no hash).
  std::size_t homeOf(const Slot &slot) const;
  // The table length Reserve wants for `count` entries with `slotCount` slots now.
  static std::size_t slotsFor(std::size_t count, std::size_t slotCount);
  // Takes the table a rebuild made, once it is done (waiting for it).
  void settle() const;
  mutable std::vector<Slot> slots_;  // a power of two long, at most half full
  std::size_t count_ = 0;
  mutable std::future<std::vector<Slot>> rebuilt_;  // valid while a rebuild runs

 public:
  // An empty table for `count` entries in all, made ahead on any thread: for a large list
  // clearing the table is most of what Reserve costs.
  struct Room {
    std::vector<Slot> table;
  };
  static Room MakeRoom(std::size_t count);
  // Reserve, taking `room`'s table when it has the length wanted.
  void Reserve(std::size_t count, Room &&room);
};

// The owning list of entries. It indexes its entries by exact path, so
// duplicate tests stay fast in lists of many thousands; the index holds the entries
// themselves, not copies of their paths. Entries' paths are set before they are added and
// not changed while listed.
class TPlayEntryList {
 public:
  int Count() const { return int(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  // nullptr for a negative index or an empty list; an index past the end gives the last entry.
  TPlayEntry *GetEntry(int index) const;
  TPlayEntry *Last() const { return items_.empty() ? nullptr : items_.back().get(); }
  TPlayEntry *At(int index) const { return items_[size_t(index)].get(); }

  void Append(std::unique_ptr<TPlayEntry> entry);
  void Insert(int index, std::unique_ptr<TPlayEntry> entry);
  std::unique_ptr<TPlayEntry> Extract(int index);
  void Delete(int index) { Extract(index); }
  // Deletes the entries whose places are marked (entries past the end of `marked` stay), the
  // others keeping their order: one pass over the list, whatever the number marked. The
  // number deleted. With `gone`, the deleted entries are moved there instead of destroyed.
  int DeleteMarked(const std::vector<bool> &marked, std::vector<std::unique_ptr<TPlayEntry>> *gone = nullptr);
  void Move(int from, int to);
  void Clear();
  // Makes room for `more` entries beyond the listed ones (an estimate; any number may follow).
  void Reserve(int more);
  // The same with the path table made ahead (TEntryPathIndex::MakeRoom for the total).
  void Reserve(int more, TEntryPathIndex::Room &&room);
  // Puts `entry` in the place of the entry at `index`, which must have the same path.
  void Replace(int index, std::unique_ptr<TPlayEntry> entry);
  // For reordering only (sorts): membership must not change through it.
  std::vector<std::unique_ptr<TPlayEntry>> &Items() { return items_; }
  // Whether an entry has exactly this path.
  bool HasPath(const QString &path) const { return paths_.Contains(path); }

 private:
  std::vector<std::unique_ptr<TPlayEntry>> items_;
  TEntryPathIndex paths_;
};
