#pragma once
// Media information of playlist entries: reading it key by key from a media-information
// source into an entry (RetrieveInfo) with the display-title rule, and the texts built from
// it: the title template with placeholders in braces, the information window's text, the
// codec summary and file sizes. Rules over plain inputs, so they can be tested with tables;
// TPlayList gathers the inputs (PlayList.cpp).
#include "playlist/PlayEntry.h"

#include <QHash>
#include <QString>
#include <QTime>

#include <cstdint>
#include <functional>

// The media information of one file at a time. Kinds: 0 general, 1 video, 2 audio, 3 text,
// 6 menu; keys are the MediaInfo parameter names. A value the source does not know is empty.
class TMediaInfoSource {
 public:
  virtual ~TMediaInfoSource() = default;
  // False when the file cannot be read (the values are then all empty).
  virtual bool Open(const QString &path) = 0;
  virtual QString Get(int kind, int index, const QString &key) = 0;
  virtual void Close() = 0;
};

struct TRetrieveOptions {
  // "PlayList.Separator" between artist and title.
  QString separator = QStringLiteral(" - ");
  // "Zarar.NotInfo": nothing is ever read.
  bool notInfo = false;
  // For a Blu-ray entry: the name of the engine's current Blu-ray playlist when this entry
  // is loaded and under the grid's cursor, else empty (the "Title" key is used then).
  std::function<QString()> bluRayTitle;
  std::function<void(const QString &)> log;
};

// Reads the entry's media information once (Blu-ray entries every time) and derives its
// display title. Nothing for a null entry or with notInfo.
void RetrieveInfo(TPlayEntry *entry, TMediaInfoSource &source, const TRetrieveOptions &options);
// Whether the information of `path` is read every time it is wanted (a Blu-ray playlist).
bool InfoReadEveryTime(const QString &path);

// The answers one reading of a file gave, to give them again on another thread: RetrieveInfo
// reads a file off the GUI thread into one, and applies it to the entries on the GUI thread.
class TRecordedInfo : public TMediaInfoSource {
 public:
  // Reads the information of `path` (an address when `isAddress`) through `source`, as
  // RetrieveInfo does; `bluRayTitle` stands for the options' one. Any thread.
  TRecordedInfo(const QString &path, bool isAddress, const QString &bluRayTitle, TMediaInfoSource &source);
  bool Open(const QString &) override { return opened_; }
  QString Get(int kind, int index, const QString &key) override;
  void Close() override {}

 private:
  bool opened_ = false;
  QHash<QString, QString> values_;
};

// The number in a media-information value: a whole number, or a plain decimal number
// ("4011.000", rounded); anything else is 0. Independent of the locale.
std::int64_t InfoNumber(const QString &text);

// What the title template needs beyond the entry.
struct TTitleContext {
  int count = 0;                  // entries in the playlist
  int current = -1;               // index of the current entry
  std::int64_t position = 0;      // playback position, ms
  std::int64_t mediaDuration = 0; // duration of the loaded media, ms
  QTime now;                      // time of day
  bool mediaHasVideo = false;     // the playback facade's video flag
  bool fileLoaded = false;
  int audioStreamIndex = -1;      // the engine's current audio stream
};

// Expands every placeholder of `templ` for `entry` (letter case ignored). With noTimes,
// "{DURATION}" and "{POSITION}" stay as they are.
QString FormatTitleText(const QString &templ, const TPlayEntry &entry, const TTitleContext &ctx,
                        bool noTimes);

// "<video format> (<codec id>) + <audio format> (<codec id>) ...".
QString CodecsText(const TPlayEntry &entry);

// The information window's text: "label: value" lines joined by CR LF, the labels through
// `translate`. `fileSize` is the measured size of the file. What is not read yet (the size of a
// file still unmeasured, the duration, chapters and picture size before the information came)
// reads "Info.NotKnown".
QString InfoText(const TPlayEntry &entry, std::int64_t fileSize,
                 const std::function<QString(const QString &)> &translate);

// "%.2f GB" / "MB" / "KB" (1024-based) or "<n> Byte(s)".
QString FormatFileSize(std::int64_t size);
