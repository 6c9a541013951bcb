#pragma once
// TPlayHistory: the play history file "History.ini" of the data folder, held whole in memory.
// One section per media file, named by the file's media key (the per-file settings' key), with
// the keys "fName" (file-name part), "fpatch" (full path), "prosm" (seconds played in total),
// "EndPlay" (last played) and "prim" (free comment). Sections and keys keep their file order;
// keys this code does not know are kept as they were.
//
// The file is written as UTF-8 with ISO 8601 dates ("2026-12-12T21:05:00"); dates of older
// files in the "dd.MM.yyyy hh:mm:ss" form or in the system locale's short date and long time
// are read as well, so a change of locale never makes the history unreadable. Reading never
// throws: a file that is not text, or is larger than MaxFileBytes, is refused (Load false,
// Error() says why) and must not be saved over.
//
// Not thread-safe: one owner at a time (the main window's recorder, the history window).
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// One record as the history window shows it.
struct THistoryRecord {
  QString section;     // the media key
  QString fileName;    // "fName"
  QString path;        // "fpatch"
  std::int64_t seconds = 0;  // "prosm"; 0 when absent or not a number
  bool secondsValid = true;  // "prosm" absent or a number
  QDateTime lastPlayed;      // "EndPlay"; 2010-01-01 01:01:01 when absent or unreadable
  QString comment;           // "prim"
};

class TPlayHistory {
 public:
  static constexpr qint64 MaxFileBytes = 32 * 1024 * 1024;

  // Reads `path`. A missing file gives an empty history and true.
  bool Load(const QString &path);
  // Reads the bytes of a file (decoded as the player decodes text files: BOM, UTF-8, else
  // Windows-1251). False for bytes that hold NUL characters or pass MaxFileBytes.
  bool LoadBytes(const QByteArray &bytes);
  // Writes the whole history atomically. False (and the old file kept) on failure, and for a
  // history that would pass MaxFileBytes (which Load would refuse).
  bool Save(const QString &path) const;
  QByteArray ToBytes() const;
  QString Error() const { return error_; }

  // The records in file order; sections without "fName" are left out.
  std::vector<THistoryRecord> Records() const;
  int SectionCount() const { return int(sections_.size()); }
  bool Contains(const QString &section) const { return index_.contains(section); }
  // Adds `seconds` to the section's total and sets its name, path and last-played time (the
  // section is made when missing; its comment stays). Returns the previous total.
  std::int64_t AddPlay(const QString &section, const QString &path, std::int64_t seconds,
                       const QDateTime &now);
  void SetComment(const QString &section, const QString &comment);
  // Removes the section; false when there is none.
  bool Remove(const QString &section);
  void Clear();

  // Raw access to one key (empty when missing).
  QString Value(const QString &section, const QString &key) const;
  void SetValue(const QString &section, const QString &key, const QString &value);

  // "hh:mm:ss", each at least two digits (hours may have more).
  static QString PlayedText(std::int64_t seconds);
  // A date as written in the file in any of the accepted forms; invalid when none fits.
  static QDateTime ParseDate(const QString &text);
  static QString FormatDate(const QDateTime &when);

 private:
  struct Section {
    QString name;
    std::vector<std::pair<QString, QString>> keys;
  };
  Section &section(const QString &name);
  const Section *find(const QString &name) const;
  void reindex();

  std::vector<Section> sections_;
  QHash<QString, int> index_;  // section name -> position in sections_
  QString error_;
};

// The history window's view of the records: filtered, sorted and cut to MaxViewRecords.
enum class THistoryFilter { None = -1, FileName = 0, MinMinutes = 1, Comment = 2, Path = 3 };
struct THistoryView {
  std::vector<THistoryRecord> records;
  bool tooMany = false;  // more matching records than MaxViewRecords: the first ones were kept
};
constexpr int MaxViewRecords = 999;
// Sort kinds: 2 file name, 3 last played, 5 comment, 6 path, any other value file order. The
// sort is stable and ascending; texts compare case-sensitively.
THistoryView MakeHistoryView(const std::vector<THistoryRecord> &records, THistoryFilter mode,
                             const QString &filterText, int sortKind);
