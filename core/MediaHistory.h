#pragma once
// TMediaHistory: the short list of the media files most recently started, oldest first, kept in
// "MH.txt" of the data folder (UTF-8, one full path per line, lines ended by CR LF). The first
// load runs on a worker while the main window is made, additions come from the player's
// start-up job and the context menu reads it, so every use of the list and of the file holds
// one lock. Reading never throws; a file that is not a regular file, not text or passes
// MaxFileBytes is refused and left as it is: after such a load Add and Save (and so Clear) do nothing and answer false.
#include <QMutex>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TMediaHistory {
 public:
  static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;
  // At most this many lines are taken from a file (the list's own limit is far below).
  static constexpr int MaxLines = 10000;

  explicit TMediaHistory(QString filePath) : path_(std::move(filePath)) {}

  // Reads the file when its size changed since the last load (a remembered size of 0 counts as
  // no load yet). `max` reserves room. False when the folder or the file could not be read.
  bool Load(int max);
  // Appends `fileName` unless `enabled` is off, it does not exist (`exists`), or the list
  // already holds it (letter case counts). With more than `max` entries the oldest goes first,
  // so the list holds at most max + 1. True when it was appended.
  bool Add(const QString &fileName, bool enabled, int max,
           const std::function<bool(const QString &)> &exists = {});
  // Writes the list, replacing the file atomically. False (the old file kept) on failure.
  bool Save();
  // Empties the list and writes an empty file.
  bool Clear();

  QStringList Entries() const;
  QString Path() const;
  // The file from now on (the data folder moved while the player runs); the list stays.
  void SetPath(const QString &filePath);

  // The lines of a file's bytes (decoded as the player decodes text files); empty lines are
  // left out. False for bytes that are not text.
  static bool ParseBytes(const QByteArray &bytes, QStringList &lines);
  // The lines of the file at `path` as Load reads them, for every reader of the file (the
  // context menu too): only a regular file of at most MaxFileBytes that is text is read (a FIFO
  // or a device would hang the reader). Refused files leave `lines` empty and say why in `why`.
  enum class FileRead { Read, Missing, Refused };
  static FileRead ReadFile(const QString &path, QStringList &lines, QString *why = nullptr);

 private:
  mutable QMutex lock_;
  QString path_;
  QStringList list_;
  qint64 seenSize_ = 0;  // 0 before the first load; -1 a missing file
  bool refused_ = false;  // the file was there but not read: it is neither added to nor saved
};
