#pragma once
// File helpers: atomic writes, case-insensitive lookup, natural ordering, text decoding.
#include <QByteArray>
#include <QString>
#include <QStringList>

class QFile;

namespace qx::platform {

// The longest file name (one path component) in bytes that Linux file systems take.
inline constexpr qsizetype kMaxNameBytes = 255;
// `bytes` cut to at most `maxBytes`, never inside a UTF-8 character.
QByteArray cutUtf8(const QByteArray &bytes, qsizetype maxBytes);
// `name` (one component) followed by `suffix`, the name cut so that the whole fits
// kMaxNameBytes once encoded.
QString fitFileName(const QString &name, const QString &suffix);
// The mkstemp template of the temporary file for `finalPath` (encoded): beside it, named
// after it + ".tmp-" + six letters or digits, its name cut so that the whole fits.
QByteArray temporaryNameFor(const QByteArray &finalPath);

// Writes to a temporary file beside `path` and renames it over `path`, so a crash never
// leaves half a file. False (and the old file untouched) on any failure. The temporary file
// is named `path` + ".tmp-" + six letters or digits (a long name cut to fit; see
// temporaryNameFor).
//
// A link at `path` is written through (its target replaced, the link kept) only when
// `followLink` is set and the link's folder is writable by its owner alone; in a folder that
// other users can write (such as the system's temporary folder) anyone may have planted the
// link, so the link itself is replaced and its target left alone. A link that leads to no
// regular file (a FIFO, a device, a socket, a folder, or nothing) is replaced by the file as
// well, its target left as it was, and the log says so: the next read of `path` finds the
// file. A replaced file keeps its permissions, a new one gets 0666 & ~umask; in a folder
// private to its user (0700) the file is made private too, except the user's own file that a
// link leads to, which keeps its permissions. Where no file can be made beside the file a link
// leads to (a folder the user cannot write), that file is written in place when the user may
// write it (not atomically: the room is taken first, so a full disk leaves it whole, but an I/O
// error midway can leave it part-written).
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr,
                         bool followLink = true);
// writeFileAtomically for a file that holds secrets (the settings with an address's password):
// readable and writable by its owner alone (group and others' bits dropped) in any folder; the
// user's own file that a link of theirs leads to keeps the permissions the user gave it.
bool writePrivateFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);
// writeFileAtomically for a file that must not exist yet: false, nothing written, when any
// entry (a file, a link, even a dangling one) has the name `path`, so no file is ever replaced.
bool writeNewFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

// The files of the folder `dir` are the player's own (its data folder, the settings store's):
// a write of one of them (writeFileAtomically and its kinds) asked for on the window's thread
// runs on the write lane (WriteLane.h), waited for a bounded time; false, with the reason "does
// not answer", when it did not end within that wait (the file stays as it was until the write
// runs, which the log tells). Writes asked for on other threads run on their thread.
void writeOnLaneIn(const QString &dir);

// Failed writes (of writeFileAtomically and its kinds that replace) of the files in `dir` (the
// data folder) are kept: the bytes go to the user's cache folder ("Velvane/unsaved", else
// "Velvane-unsaved" in the runtime folder), the error text says where, and a later write of the
// file that succeeds drops the copy. A folder refused by refuseWritesIn is not kept for.
void keepFailedWritesIn(const QString &dir);
// The folder where a copy of `path` waits (its last write failed); empty when none.
QString keptWriteOf(const QString &path);
// A save whose waiter gave up on it (the exit's time was out) runs on and may still end well
// before the process ends. Its waiter notes the give-up, the save its end (both under the lock
// they share, so neither misses the other); GivenUpSaveLanded says whether the last save of `path`
// given up on ended well and none given up since runs (false when none was given up).
void NoteSaveGivenUp(const QString &path);
void NoteGivenUpSaveEnded(const QString &path, bool ok);
bool GivenUpSaveLanded(const QString &path);
// The file to read for `path`: the copy kept of its last write while one waits (it could not be
// written back, the folder is still read-only), else `path` itself. So a run that cannot write
// back what an earlier one kept still starts from it, and its own failed saves keep both.
QString keptCopyToRead(const QString &path);
// Writes the copies kept for files of that folder back to their files (at start, before they
// are read); a line for the log per copy, restored or still waiting.
QStringList restoreKeptWrites();

// Creates the folder `dir` (with its missing parents, each made 0700) private to this user:
// mode 0700. An existing folder of this user that others could read or enter is made private.
// False (with the reason in `why`) when it cannot be made or is not this user's alone (see
// foreignFolderReason): what others could have put there is not taken for ours.
bool makePrivateFolder(const QString &dir, QString *why = nullptr);
// Why the existing folder `dir` is not this user's alone; empty when it is. A link is followed
// to its folder, but the link itself must be this user's (or root's); the folder must belong
// to this user, and neither its group nor other users may write in it. Every folder above it
// up to the user's home ($HOME, itself not checked) or "/", on the path as given and on the
// path its links lead to, must be root's or this user's, and writable by its owner alone
// unless it has the sticky bit (as /tmp); a link among them must be root's or this user's.
QString foreignFolderReason(const QString &dir);

// Folders this program must not write into (a data folder that is not the user's alone), with
// the reason: writeFileAtomically and createPrivateFile refuse paths in them. Set at start,
// read from any thread.
void refuseWritesIn(const QString &dir, const QString &why);
// The reason writes into the folder of `path` (or into `path`, a folder) are refused; empty when
// they are not.
QString writesRefusedFor(const QString &path);
// Creates `path` empty with mode 0600 when it does not exist (never through a link); false when
// it exists or cannot be made or its folder is refused.
bool createPrivateFile(const QString &path);

// A folder for temporary files that only this user can enter (the user's runtime folder, else
// one of the user's own in the system's temporary folder); made when missing. Empty when no
// such folder can be had. Files put there are still removed by their owner when done.
QString privateTempDir();

// Removes from `dir` (not below it) the temporary files of writeFileAtomically that an
// interrupted save left: regular files of this user named by its pattern and older than
// `minAgeSeconds` (so a save still running in another copy of the program is not cut short).
// Returns the names removed.
QStringList removeLeftoverTempFiles(const QString &dir, int minAgeSeconds = 60);

// The path (dir + "/" + the name as found on disk) of the entry of `dir` whose name equals
// `name` without regard to letter case (an exact match wins); `name` may hold several
// "/"-separated parts, each looked up that way. Empty when none.
QString findFileNoCase(const QString &dir, const QString &name);
// findFileNoCase for several names at once, in their order (empty texts for those not found);
// each folder is listed at most once for all of them.
QStringList findFilesNoCase(const QString &dir, const QStringList &names);

// Natural order: runs of digits compare as numbers ("S1E10" < "S10E1"), letters without case.
int naturalCompare(const QString &a, const QString &b);
inline bool naturalLess(const QString &a, const QString &b) { return naturalCompare(a, b) < 0; }
// For sorting many names: the length of a name without its trailing extension, which every
// comparison needs, taken once per name; naturalCompare with those lengths given.
qsizetype naturalPrefixLength(const QString &name);
int naturalCompare(const QString &a, qsizetype aPrefix, const QString &b, qsizetype bPrefix);
// Sorts `names` in natural order, each name's prefix length taken once.
void sortNaturally(QStringList &names);
// Names in a folder (files and/or folders), sorted naturally.
QStringList listFolder(const QString &dir, bool files = true, bool folders = false);

// Whether `path` names no file because its name was not valid UTF-8 on disk: Qt decodes file
// names as UTF-8, an invalid byte becomes U+FFFD, and that name leads to no file. Such a file
// cannot be opened as it is (the user is told so rather than "not found").
bool nameLostInDecoding(const QString &path);

// Opens `path` for reading only when it is a regular file (a link is followed to one) whose
// read cannot block: a FIFO, socket or device is refused before it is opened (opening some
// has effects of its own), and so is a file of the kernel's pseudo file systems (/proc, /sys
// and their kind), which call themselves regular but may block or lie about their size. The
// open itself does not block. False with the reason in `why` (a short phrase, "is not a
// regular file") otherwise; `file` is then closed.
bool openRegularFile(QFile &file, const QString &path, QString *why = nullptr);
// openRegularFile, then the whole file when it holds at most `cap` bytes (else refused unread).
bool readRegularFile(const QString &path, qint64 cap, QByteArray *out, QString *why = nullptr);

// Text of a file's bytes: a BOM decides (UTF-8, UTF-16 LE or BE); else valid UTF-8 is UTF-8,
// else Windows-1251.
QString decodeText(const QByteArray &bytes);
// The lines of a small text list (the recent-folder list "LP.txt", a skin's "SkinInfo.txt"):
// decoded by decodeText, split at line feeds with a carriage return before one dropped, empty
// lines left out.
QStringList readTextLines(const QByteArray &bytes);
QByteArray encodeWindows1251(const QString &text);  // unmappable characters become '?'
QString decodeWindows1251(const QByteArray &bytes);

}  // namespace qx::platform
