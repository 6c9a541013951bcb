#pragma once
// The in-memory model of a subtitle file: its text lines (TSubtitleFile) and its timed items
// (TSubtitles). Both lists grow by a quarter above 64 slots, by 16 above 8, else by 4.
#include "platform/ForeignText.h"

#include <QString>
#include <cstdint>
#include <vector>

// Format codes of a subtitle list.
enum SubtitleFormat : std::uint8_t {
  sfNone = 0,  // detection matched nothing
  sfASS = 1,
  sfSubRip = 2,
  sfSSA = 3,
  sfSAMI = 4,
  sfUnknown = 255,  // a new list; any code 0 or >= 128 asks a reader to detect
};

inline bool SubtitleFormatNeedsDetection(int format) { return format == 0 || format >= 128; }

// Capacity after growing a full list of `capacity` slots.
int SubtitleListGrowth(int capacity);

struct TSubtitleItem {
  QString Text;  // line breaks inside are CR LF; markup stays as read
  std::int32_t Start = 0;  // ms
  std::int32_t Stop = 0;   // ms
  bool operator==(const TSubtitleItem &) const = default;
};

class TSubtitles {
 public:
  TSubtitles() = default;
  ~TSubtitles() { Format = sfUnknown; }

  int Count() const { return count_; }
  int Capacity() const { return int(items_.size()); }
  void SetCapacity(int n);
  void Clear();

  // Copies the item at `index`; out of range leaves `item` unchanged and returns false.
  bool GetItem(int index, TSubtitleItem &item) const;
  QString Text(int index) const;  // empty out of range
  void SetText(int index, const QString &text);  // nothing out of range
  const TSubtitleItem &At(int index) const { return items_[index]; }

  // Appends and returns the index; with `check`, -1 for an empty trimmed text or start > stop.
  int Add(std::int32_t start, std::int32_t stop, const QString &text, bool check);
  // Inserts at `index`; with `check` nothing for an empty trimmed text, start > stop or start -1.
  bool Insert(int index, std::int32_t start, std::int32_t stop, const QString &text, bool check);

  std::uint8_t Format = sfUnknown;
  // The text encoding of the file the items were read from (UTF-8 for a new list); a save
  // writes the file in it again.
  qx::platform::TextEncoding Encoding;

 private:
  std::vector<TSubtitleItem> items_;  // size() is the capacity
  int count_ = 0;
};

class TSubtitleFile {
 public:
  TSubtitleFile() = default;
  explicit TSubtitleFile(const QString &fileName, bool trimLines);

  int Count() const { return count_; }
  int Capacity() const { return int(lines_.size()); }
  void SetCapacity(int n);
  void Clear();

  // Reads a text file written by another program (a BOM decides the encoding; else UTF-8 when
  // valid, else the user's legacy code page: platform::decodeForeignText); lines end at CR LF,
  // LF or CR. False when the file cannot be read, is not a regular file or holds more than
  // kMaxFileBytes (the list stays empty).
  bool LoadFromFile(const QString &fileName, bool trimLines);
  static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
  // Writes every line followed by CR LF in Encoding(), replacing the file atomically. Does
  // nothing and returns true for an empty list; false when the file cannot be written.
  bool SaveToFile(const QString &fileName) const;
  // The encoding the last load found (UTF-8 without a BOM until then); SaveToFile writes in it.
  const qx::platform::TextEncoding &Encoding() const { return encoding_; }
  void SetEncoding(const qx::platform::TextEncoding &encoding) { encoding_ = encoding; }

  QString Line(int index) const;  // empty out of range
  bool GetLine(int index, QString &line) const;  // false and unchanged out of range
  void SetLine(int index, const QString &text);  // nothing out of range

  // Appends; returns the count before the call whether or not the line was taken.
  int Add(const QString &text, bool trimLines);
  // With `trimLines` the text is trimmed and an empty result is not inserted.
  void Insert(int index, const QString &text, bool trimLines);

  // All lines, each followed by CR LF.
  QString GetText() const;
  // Clears, then adds every line of `text` trimmed (blank lines vanish).
  void SetText(const QString &text);

 private:
  void appendSplit(const QString &text, bool trimLines);
  std::vector<QString> lines_;  // size() is the capacity
  int count_ = 0;
  qx::platform::TextEncoding encoding_;
};
