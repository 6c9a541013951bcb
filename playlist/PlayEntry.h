#pragma once
// One playlist entry with its bookmarks and media-information texts, and the owning list of
// entries. Texts are kept whole (UTF-16) wherever the file formats allow.
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

struct TBookMark {
  std::int64_t Time = 0;  // ms from the start of the media
  QString Name;
  bool Selected = false;
  bool operator==(const TBookMark &) const = default;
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

class TPlayEntry {
 public:
  QString FullPath;  // path of the media file, or the address as added
  QString Name;      // part after the last "/" (or ":"); the whole address for an address
  std::int64_t Size = 0;      // bytes; -1 address or not found; 0 not measured
  std::int64_t Duration = 0;  // ms; 0 until read
  QString DurationText, OverallBitRate, OverallBitRateMode, OverallBitRateMin,
      OverallBitRateNominal, OverallBitRateMax;
  QString Extension;  // with its full stop, as in the path; empty for an address
  QString FormatUrl, FormatExtensions, FormatCommercial;
  QString EncodedDate, EncodedApplication, EncodedLibrary, EncodedBy;
  QString MediaKey;  // key of the per-file settings
  bool Missing = false;
  bool Selected = false;
  bool Current = false;
  std::vector<TBookMark> Bookmarks;  // ascending time
  bool InfoRetrieved = false;
  bool HasVideo = false, HasAudio = false, HasText = false, HasMenu = false;
  std::int32_t VideoCount = 0, AudioCount = 0, TextCount = 0, MenuCount = 0;
  QString Title;
  QString Artist;
  bool IsDvd = false;
  bool IsAddress = false;
  QString Album, Genre, RecordedDate, Comment, InfoUrl, RightsTag, Composer;
  QString VideoId;
  std::int64_t VideoDuration = 0;
  QString VideoDurationText, VideoFormat, VideoFormatInfo, VideoFormatProfile, VideoCodecId,
      VideoCodecHint, VideoFormatVersion;
  std::int32_t VideoWidth = 0, VideoHeight = 0;
  QString VideoAspectRatio, VideoFrameRateText;
  float VideoFrameRate = 0;
  QString VideoBitRate, VideoBitRateMin, VideoBitRateMax, VideoBitRateMode;
  QString VideoStandard, VideoColorSpace, VideoScanType, VideoBitsPerPixelFrame, VideoStreamSize;
  QString VideoEncodedApplication, VideoEncodedLibrary, VideoEncodingSettings, VideoTitle;
  std::vector<RAudioStream> AudioStreams;
  std::vector<RLanguageStream> TextStreams;
  std::vector<RMenuStream> MenuStreams;

  // Appends a bookmark and keeps the list ordered by time.
  void AddBookmark(const QString &name, std::int64_t time);
  // Orders the bookmarks by time (equal times keep their order).
  void SortBookmarks();
  // False when time < 0 and the name is empty; else whether a bookmark has exactly that time
  // or that name (letter case ignored).
  bool HasBookmark(const QString &name, std::int64_t time) const;
  void DeleteBookmark(int index);  // nothing out of range
};

// The owning list of entries. It keeps a count of entries per path (letter case ignored), so
// duplicate tests stay fast in lists of many thousands; entries' paths are set before they
// are added and not changed while listed.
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
  void Move(int from, int to);
  void Clear();
  // Puts `entry` in the place of the entry at `index`, which must have the same path.
  void Replace(int index, std::unique_ptr<TPlayEntry> entry);
  // For reordering only (sorts): membership must not change through it.
  std::vector<std::unique_ptr<TPlayEntry>> &Items() { return items_; }
  // Whether an entry has this path (letter case ignored).
  bool HasPath(const QString &path) const { return paths_.contains(path.toCaseFolded()); }

 private:
  void count(const TPlayEntry &entry, int delta);
  std::vector<std::unique_ptr<TPlayEntry>> items_;
  QHash<QString, int> paths_;
};
