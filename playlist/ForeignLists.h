#pragma once
// Readers and writers of the playlist formats other players use: M3U (with #EXTINF titles) and
// PLS read and written, ASX, plain ".lst" lists and CUE sheets read. Pure functions over a
// file's bytes: they never throw, never add to a playlist and look at the file system only to
// resolve the names they read; TPlayList turns their records into entries.
//
// Text comes in as UTF-8 (or UTF-16 with a byte-order mark); old 8-bit files are read in the
// user's legacy code page (platform::decodeForeignText). The writers write UTF-8 without a
// byte-order mark.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qx::playlist {

// Lines longer than this (in characters) are not paths of any file system: skipped.
inline constexpr int kMaxListLine = 32768;
// Files larger than this are not read as playlists.
inline constexpr qint64 kMaxListFileBytes = 256 * 1024 * 1024;
// A CUE sheet's tracks beyond this count (per audio file) are dropped.
inline constexpr int kMaxCueTracks = 1000;

// What the own format and CUE sheets give an entry beyond its title and length.
struct ListItemMore {
  QString mediaKey;
  std::vector<std::pair<QString, std::int64_t>> bookmarks;  // name and ms, in the list's order
};

struct ListItem {
  QString path;   // resolved: absolute path or address
  QString title;  // empty when the list gives none
  std::int64_t duration = 0;  // ms; 0 when the list gives no positive length
  bool found = false;  // the path was found on the disk while the list was read
  bool emptyTitle = false;  // the list gives an empty title (the own format)
  std::shared_ptr<const ListItemMore> more;  // null when the list gives nothing more
  bool unanswered = false;  // not found: its folder did not answer while the list was read
  bool missing = false;     // not found: the disk answered that it is not there
};

struct ListRead {
  std::vector<ListItem> items;
  // What was skipped, one line each, for the session log.
  QStringList problems;
  // The item the list marks as the one playing (the own format's ">L"); -1 when none.
  std::ptrdiff_t current = -1;
};

// `listDir` is the folder of the list file; relative names are taken below it. A name that
// does not exist where it points, but whose file name exists beside the list, becomes that
// file (lists moved together with their media). "file://" URLs become local paths; other
// addresses ("scheme://...") stay as they are; "\" separators become "/".
QString ResolveListPath(const QString &name, const QString &listDir);

// Whether a path read from a list file may become an entry: a file or folder path (a
// "file://" URL already made one) or an address of a network scheme (http, https, ftp, rtsp,
// rtmp, mms and their variants). The engine's own schemes that reach devices, descriptors,
// filter graphs or files the list does not name as media ("av://", "lavf://", "fd://",
// "edl://", "memory://", "appending://", "dvd://", ...) are refused, as is any scheme not known.
bool ListPathAllowed(const QString &path);

// M3U: "#" lines are comments, "#EXTINF:<seconds>,<title>" titles the next path and gives its
// length. Every line is
// read, the first one too unless it is "#EXTM3U", the last one with or without a line break.
ListRead ReadM3U(const QByteArray &bytes, const QString &listDir);
// PLS: "File<n>=" paths in their order (counting from 0 or 1), "Title<n>=" titles them and
// "Length<n>=" (seconds) gives their lengths.
ListRead ReadPLS(const QByteArray &bytes, const QString &listDir);
// Plain list: every non-empty line is a path.
ListRead ReadLST(const QByteArray &bytes, const QString &listDir);
// ASX: the first REF's HREF below every ENTRY of the root element. Read leniently: tag and
// attribute names without regard to case, a bare "&" kept as text, and what parsed of a
// broken document is used.
ListRead ReadASX(const QByteArray &bytes, const QString &listDir);

struct CueTrack {
  QString title;
  QString performer;  // the track's own
  QString albumPerformer;  // the album's in force where the track stands (the last before it)
  std::int64_t time = -1;  // ms of INDEX 01 (else of the first INDEX), frames left out; -1 none
};

struct CueFile {
  QString name;  // as the sheet gives it
  QString path;  // resolved against the sheet's folder
  std::vector<CueTrack> tracks;
};

struct CueSheet {
  std::vector<CueFile> files;
  QStringList problems;
};

// A CUE sheet read by tokens: keywords in any case, any blanks or tabs, quoted or bare values,
// minutes of any number of digits in "mm:ss:ff".
CueSheet ReadCUE(const QByteArray &bytes, const QString &listDir);
// A CUE sheet as playlist items: one per FILE that is a file on the disk (the others are
// problems), its tracks as bookmarks named by CueBookmarkName, each title led by its
// performer (else the album's in force where the track stands) and `separator`. Looks at the disk: for a worker thread.
ListRead ReadCUEItems(const QByteArray &bytes, const QString &listDir, const QString &separator);
// The milliseconds of "mm:ss:ff" (frames ignored); -1 when it is not such a time.
std::int64_t CueTime(const QString &text);
// A track's bookmark name: "[ H:MM:SS ] " and the title ("0:00:00" for a time of 0 or none).
QString CueBookmarkName(std::int64_t time, const QString &title);

// What the writers take of an entry.
struct ListWriteEntry {
  QString path;  // full path or address
  QString name;  // file-name part
  QString title;
  std::int64_t duration = 0;  // ms; 0 or less when unknown
};

// The path as a list in `listDir` names it: relative when the file lies below that folder,
// else absolute; addresses as they are.
QString PathForList(const QString &path, const QString &listDir);
// "#EXTM3U", then per entry "#EXTINF:<seconds or -1>,<title>" and its path; CR LF line ends.
// A path a reader would take for something else (blanks at its ends, a line break, a leading
// "#") is written as a "file://" URL. `skipped` gets the addresses that cannot stand on a line.
QByteArray WriteM3U(const std::vector<ListWriteEntry> &entries, const QString &listDir,
                    QStringList *skipped = nullptr);
// "[playlist]", per entry File<i>/Title<i>/Length<i> counting from 1, then NumberOfEntries and
// "Version=2".
QByteArray WritePLS(const std::vector<ListWriteEntry> &entries, const QString &listDir,
                    QStringList *skipped = nullptr);

}  // namespace qx::playlist
