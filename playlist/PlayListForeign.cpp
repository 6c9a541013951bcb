// The playlist's side of the foreign formats: reading M3U, PLS, LST, ASX and CUE files into
// entries (inside the bounded nested reading of playlist files) and writing M3U and PLS.
#include "playlist/PlayList.h"

#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "core/XMLPrefs.h"
#include "platform/Files.h"
#include "platform/MediaReadPool.h"
#include "platform/SpareThreads.h"
#include "platform/UserFiles.h"
#include "playlist/ForeignLists.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <climits>
#include <algorithm>
#include <mutex>
#include <thread>

namespace S = qx::settings;
namespace pl = qx::playlist;

namespace {

// The readers by extension (upper case, with its full stop).
struct ListFormat {
  const char *ext;
  bool (TPlayList::*read)(const QString &);
};

QString upperExt(const QString &path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot).toUpper();
}

bool onWindowThread() {
  const QCoreApplication *app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// How long a look at a list waits: on the window's thread (a list added there, a list within a
// list) no longer than for any user's file; on a worker as long as for a data file.
int listWaitMs() { return onWindowThread() ? qx::platform::kUserFileWaitMs : qx::platform::kDataFileWaitMs; }

// How long the read of a list of `size` bytes, whose look has just answered, waits: on the
// window's thread the look's wait and a second for each 32 MiB (a large list on a busy machine),
// never longer than for a data file.
int listReadWaitMs(qint64 size) {
  if (!onWindowThread()) return qx::platform::kDataFileWaitMs;
  return int(std::min<qint64>(qx::platform::kDataFileWaitMs, qx::platform::kUserFileWaitMs + size / (32 * 1024)));
}

// The name of a list by which it is known once read: the file it leads to (through links), else
// its absolute name (a list that is not there, or does not answer).
QString listId(const QString &fileName, int waitMs) {
  const QFileInfo info(fileName);
  const QString id =
      qx::platform::AskUserFileAbout<QString>(fileName, [info] { return info.canonicalFilePath(); }, waitMs).value_or(QString());
  return id.isEmpty() ? info.absoluteFilePath() : id;
}

}  // namespace

TPlayList::ListRead TPlayList::readList(const QString &fileName, bool (TPlayList::*reader)(const QString &)) {
  const QString id = listId(fileName, listWaitMs());
  if (listStack_.contains(id)) {
    host_.Log(QStringLiteral(" Playlist cycle skipped: ") + fileName);
    return ListRead::Skipped;
  }
  if (listsRead_.contains(id)) {
    host_.Log(QStringLiteral(" Playlist already read, skipped: ") + fileName);
    return ListRead::Skipped;
  }
  if (listStack_.size() >= kMaxNestedLists) {
    host_.Log(QStringLiteral(" Playlists nested too deep, skipped: ") + fileName);
    return ListRead::Skipped;
  }
  listStack_ << id;
  listsRead_.insert(id);
  const bool ok = (this->*reader)(fileName);
  listStack_.removeLast();
  if (listStack_.isEmpty()) listsRead_.clear();
  reportTypeCheckSkips(fileName);
  return ok ? ListRead::Read : ListRead::Failed;
}

void TPlayList::reportTypeCheckSkips(const QString &from) {
  if (typeCheckSkips_ <= 0 || !listStack_.isEmpty()) return;
  host_.Log(QStringLiteral(" %1 entries of unsupported type skipped").arg(typeCheckSkips_) +
            (from.isEmpty() ? QString() : QStringLiteral(": ") + from));
  host_.ShowOSD(host_.Translate(QStringLiteral("Playlist.TypeCheckSkipped")).arg(typeCheckSkips_));
  typeCheckSkips_ = 0;
}

TPlayList::ListRead TPlayList::readListByExtension(const QString &path) {
  static const ListFormat formats[] = {
      {".QXP", &TPlayList::readQxpFile}, {".M3U", &TPlayList::readM3UFile}, {".PLS", &TPlayList::readPLSFile},
      {".LST", &TPlayList::readLSTFile}, {".ASX", &TPlayList::readASXFile}, {".CUE", &TPlayList::readCUEFile},
  };
  const QString ext = upperExt(path);
  for (const ListFormat &f : formats)
    if (ext == QLatin1String(f.ext)) return readList(path, f.read);
  host_.Log(QStringLiteral(" No playlist reader for this file, nothing read: ") + path);
  return ListRead::Failed;
}

bool TPlayList::AddFromM3U(const QString &fileName) { return readList(fileName, &TPlayList::readM3UFile) != ListRead::Failed; }
bool TPlayList::AddFromPLS(const QString &fileName) { return readList(fileName, &TPlayList::readPLSFile) != ListRead::Failed; }
bool TPlayList::AddFromLST(const QString &fileName) { return readList(fileName, &TPlayList::readLSTFile) != ListRead::Failed; }
bool TPlayList::AddFromASX(const QString &fileName) { return readList(fileName, &TPlayList::readASXFile) != ListRead::Failed; }
bool TPlayList::AddFromCUE(const QString &fileName) { return readList(fileName, &TPlayList::readCUEFile) != ListRead::Failed; }

namespace {

// The bytes of a list file; false (with the reason) when it is no file, cannot be read, is too
// large or does not answer in time (listWaitMs, listReadWaitMs). Usable on any thread.
bool readListFileBytes(const QString &fileName, QByteArray &bytes, QString &why) {
  const qx::platform::TUserFileLook look = qx::platform::LookAtUserFile(fileName, listWaitMs());
  if (look.answer == qx::platform::FileAnswer::NotAnswering) {
    why = QStringLiteral(" Playlist file does not answer, not read");
    return false;
  }
  if (!look.isFile) {
    why = QStringLiteral(" File not exists");
    return false;
  }
  if (look.size > pl::kMaxListFileBytes) {
    why = QStringLiteral(" Playlist file too large (%1 bytes), not read").arg(look.size);
    return false;
  }
  qx::platform::TUserFileRead read = qx::platform::ReadUserFile(fileName, pl::kMaxListFileBytes, listReadWaitMs(look.size));
  switch (read.answer) {
    case qx::platform::FileAnswer::NotAnswering:
      why = QStringLiteral(" Playlist file does not answer, not read");
      return false;
    case qx::platform::FileAnswer::NotRegular:
      why = QStringLiteral(" File not exists");
      return false;
    case qx::platform::FileAnswer::TooLarge:
      why = QStringLiteral(" Playlist file too large (%1 bytes), not read").arg(read.size);
      return false;
    case qx::platform::FileAnswer::Answered: break;
  }
  if (!read.exists) {
    why = QStringLiteral(" File not exists");
    return false;
  }
  if (!read.ok()) {
    why = QStringLiteral(" I/O error: ") + read.why;
    return false;
  }
  bytes = std::move(read.bytes);
  return true;
}

}  // namespace

bool TPlayList::readListBytes(const QString &fileName, QByteArray &bytes) {
  QString why;
  if (readListFileBytes(fileName, bytes, why)) return true;
  host_.Log(why);
  return false;
}

void TPlayList::logProblems(const QString &fileName, const QStringList &problems) {
  // A list of junk may have a problem per line: the first few are enough to see why.
  const int shown = std::min<int>(int(problems.size()), 20);
  for (int i = 0; i < shown; ++i) host_.Log(QStringLiteral(" ") + problems.at(i));
  if (problems.size() > shown)
    host_.Log(QStringLiteral(" ... %1 more problem(s) in %2").arg(problems.size() - shown).arg(fileName));
}

bool TPlayList::addListItems(const QString &fileName, const QString &format,
                             pl::ListRead (*parse)(const QByteArray &, const QString &)) {
  host_.Log(QStringLiteral("+TPlayList.AddFrom%1(%2)").arg(format, fileName));
  QByteArray bytes;
  if (!readListBytes(fileName, bytes)) {
    host_.Log(QStringLiteral("-TPlayList.AddFrom") + format);
    return false;
  }
  const pl::ListRead read = parse(bytes, QFileInfo(fileName).absolutePath());
  logProblems(fileName, read.problems);
  BeginUpdate();
  Entries.Reserve(int(std::min<std::size_t>(read.items.size(), INT_MAX)));
  int added = 0;
  for (const pl::ListItem &item : read.items) added += addReadItem(item);
  EndUpdate();
  host_.Log(QStringLiteral(" %1 of %2 item(s) added").arg(added).arg(read.items.size()));
  host_.Log(QStringLiteral("-TPlayList.AddFrom") + format);
  return true;
}

bool TPlayList::addReadItem(const pl::ListItem &item) {
  // A path the reader found on the disk needs no second look (as a walked file), nor one the
  // disk told it is not there, nor one whose folder did not answer the reader: the window's
  // thread does not wait for it again (the check for vanished entries looks at it later, bounded).
  if (!addEntry(item.path, true, false, item.found || item.unanswered, item.missing)) return false;
  TPlayEntry *entry = Entries.Last();
  // A title equal to the name keeps sharing the name's text.
  if (item.emptyTitle || (!item.title.isEmpty() && item.title != entry->Title)) entry->Title = item.title;
  if (item.duration > 0) entry->Duration = item.duration;
  if (item.more) {
    entry->MediaKey = item.more->mediaKey;
    for (const auto &[name, time] : item.more->bookmarks) entry->Bookmarks.push_back(TBookMark{time, name, false});
    entry->SortBookmarks();
  }
  return true;
}

bool TPlayList::readM3UFile(const QString &f) { return addListItems(f, QStringLiteral("M3U"), &pl::ReadM3U); }
bool TPlayList::readPLSFile(const QString &f) { return addListItems(f, QStringLiteral("PLS"), &pl::ReadPLS); }
bool TPlayList::readLSTFile(const QString &f) { return addListItems(f, QStringLiteral("LST"), &pl::ReadLST); }
bool TPlayList::readASXFile(const QString &f) { return addListItems(f, QStringLiteral("ASX"), &pl::ReadASX); }

bool TPlayList::readCUEFile(const QString &fileName) {
  host_.Log(QStringLiteral("+TPlayList.AddFromCUE(%1)").arg(fileName));
  QByteArray bytes;
  if (!readListBytes(fileName, bytes)) {
    host_.Log(QStringLiteral("-TPlayList.AddFromCUE(%1)").arg(fileName));
    return false;
  }
  const pl::ListRead read =
      pl::ReadCUEItems(bytes, QFileInfo(fileName).absolutePath(), S::Playlist_Separator.get(host_.Prefs()));
  logProblems(fileName, read.problems);
  const int before = Count();
  BeginUpdate();
  // A file already listed gets no second entry and no bookmarks.
  for (const pl::ListItem &item : read.items) addReadItem(item);
  EndUpdate();
  // The first new entry plays from its first track, unless the add is one whose caller plays
  // what it added (the command line and the hand-off from a second start).
  if (Count() > before && !job_) PlayIndex(before, 0, true);
  host_.Log(QStringLiteral("-TPlayList.AddFromCUE"));
  return true;
}

std::vector<pl::ListWriteEntry> TPlayList::writeEntries() const {
  std::vector<pl::ListWriteEntry> out;
  out.reserve(size_t(Count()));
  for (int i = 0; i < Count(); ++i) {
    const TPlayEntry *e = Entries.At(i);
    out.push_back(pl::ListWriteEntry{e->FullPath, e->Name(), e->Title, e->Duration});
  }
  return out;
}

bool TPlayList::saveForeign(const QString &fileName, const QString &format, QString *errorOut) {
  host_.Log(QStringLiteral("+TPlayList.SaveTo%1(%2)").arg(format, fileName));
  QStringList skipped;
  const QString dir = QFileInfo(fileName).absolutePath();
  const QByteArray bytes = format == QLatin1String("PLS") ? pl::WritePLS(writeEntries(), dir, &skipped)
                                                          : pl::WriteM3U(writeEntries(), dir, &skipped);
  for (const QString &path : skipped) host_.Log(QStringLiteral(" Not written (an address with a line break): ") + path);
  QString error;
  const bool ok = qx::platform::writeFileAtomically(fileName, bytes, &error);
  if (!ok) host_.Log(QStringLiteral(" Unable to write the playlist: ") + error);
  if (!ok && errorOut) *errorOut = error;
  host_.Log(QStringLiteral("-TPlayList.SaveTo") + format);
  return ok;
}

bool TPlayList::SaveToM3U(const QString &fileName, QString *error) { return saveForeign(fileName, QStringLiteral("M3U"), error); }
bool TPlayList::SaveToPLS(const QString &fileName, QString *error) { return saveForeign(fileName, QStringLiteral("PLS"), error); }

// ---- List files of the background add ----

// Shared by the worker thread that reads and parses the file and the playlist that takes its
// entries. The worker fills `read` and `ok` and posts to `owner`; dropping the load clears
// `owner`, so a worker still parsing ends without telling anyone.
struct TPlayList::ListLoad {
  QString path;
  QString id;
  QString format;
  std::mutex mutex;
  QObject *owner = nullptr;  // guarded by mutex
  bool ok = false;
  QString why;  // the reason when !ok
  pl::ListRead read;
  // The path table for the list's entries after `listed` ones, cleared on the worker.
  std::size_t listed = 0;
  TEntryPathIndex::Room room;
  // Taken on the GUI thread only, once the worker has posted.
  std::size_t next = 0;
  int added = 0;
  int marked = -1;  // the entry of the list's ">L" item, once added
  QSet<QString> listsRead;
};

bool TPlayList::startListLoad(const QString &path) {
  using Parse = std::function<pl::ListRead(const QByteArray &, const QString &)>;
  const QString separator = S::Playlist_Separator.get(host_.Prefs());
  const struct {
    const char *ext;
    const char *format;
    Parse parse;
  } formats[] = {{".M3U", "M3U", &pl::ReadM3U},
                 {".PLS", "PLS", &pl::ReadPLS},
                 {".LST", "LST", &pl::ReadLST},
                 {".ASX", "ASX", &pl::ReadASX},
                 {".QXP", "QXP", &TPlayList::ReadQxpItems},
                 {".CUE", "CUE", [separator](const QByteArray &bytes, const QString &dir) {
                    return pl::ReadCUEItems(bytes, dir, separator);
                  }}};
  if (ExtPrecise && FileKind(path, false) != fkPlaylist) return false;
  const QString ext = upperExt(path);
  const auto *format = std::find_if(std::begin(formats), std::end(formats),
                                    [&](const auto &f) { return ext == QLatin1String(f.ext); });
  if (format == std::end(formats)) return false;
  // Asked of the disk only for the name of a list, and off the window's thread: a list that
  // does not answer is not read here (its add says so).
  if (!qx::platform::LookAtPath(path).isFile) return false;
  const QFileInfo info(path);

  host_.Log(QStringLiteral(" Item: ") + path);
  auto load = std::make_shared<ListLoad>();
  load->path = path;
  load->id = listId(path, qx::platform::kUserFileWaitMs);
  load->format = QLatin1String(format->format);
  load->listsRead.insert(load->id);
  load->listed = std::size_t(Count());
  if (!context_) context_ = std::make_unique<QObject>();
  load->owner = context_.get();
  load_ = load;
  lastProgress_.start();
  host_.Log(QStringLiteral("+TPlayList.AddFrom%1(%2)").arg(load->format, path));
  host_.ShowOSD(host_.Translate(QStringLiteral("Playlist.ReadingList")).arg(info.fileName()));
  const auto parse = format->parse;
  // On a spare thread: the read begins even while a library load holds back thread starts.
  const bool started = qx::platform::RunOnSpareThread([this, load, parse] {
    QByteArray bytes;
    QString why;
    pl::ListRead read;
    const bool ok = readListFileBytes(load->path, bytes, why);
    if (ok) read = parse(bytes, QFileInfo(load->path).absolutePath());
    bytes = QByteArray();
    TEntryPathIndex::Room room;
    if (ok) room = TEntryPathIndex::MakeRoom(load->listed + read.items.size());
    std::lock_guard<std::mutex> hold(load->mutex);
    if (!load->owner) return;
    load->ok = ok;
    load->why = why;
    load->read = std::move(read);
    load->room = std::move(room);
    QMetaObject::invokeMethod(load->owner, [this, load] { if (load_ == load) takeListLoad(); },
                              Qt::QueuedConnection);
  });
  if (!started) {
    // Not read, and said so as a list that could not be read.
    load->ok = false;
    load->why = QStringLiteral(" No thread could be started to read it");
    QMetaObject::invokeMethod(load->owner, [this, load] { if (load_ == load) takeListLoad(); }, Qt::QueuedConnection);
  }
  return true;
}

void TPlayList::dropListLoad() {
  if (!load_) return;
  {
    std::lock_guard<std::mutex> hold(load_->mutex);
    load_->owner = nullptr;
  }
  host_.Log(QStringLiteral(" Playlist reading cancelled: ") + load_->path);
  load_.reset();
}

// Adds the next slice of the list's entries: as many as fit in a few tens of milliseconds, so
// the window keeps answering; then the next slice is queued behind the events waiting.
void TPlayList::takeListLoad() {
  const std::shared_ptr<ListLoad> load = load_;
  if (!load || !job_) return;
  BackgroundAdd *const job = job_.get();
  const auto finish = [&] {
    load_.reset();
    if (load->format == QLatin1String("QXP")) {
      // The list's playing entry becomes the current one unless another is current by now
      // (the first entry, started while the list was still coming in).
      if (load->marked >= 0 && load->marked < Count() && PlayingIndex() < 0) {
        host_.SetGridCursor(load->marked);
        SetCurrentIndex(load->marked);
        Entries.At(load->marked)->Selected = true;
      }
      host_.RequestMissingCheck();
    }
    host_.Log(QStringLiteral("-TPlayList.AddFrom") + load->format);
    reportTypeCheckSkips(load->path);
    if (job_.get() == job) continueBackgroundAdd();
  };
  if (!load->ok) {
    host_.Log(load->why);
    host_.ShowOSD(host_.Translate(QStringLiteral("Error.CantOpen")) + QStringLiteral(": ") +
                  TSystemHelper::MessageName(load->path));
    finish();
    return;
  }
  const std::vector<pl::ListItem> &items = load->read.items;
  if (load->next == 0) {
    logProblems(load->path, load->read.problems);
    // Room for every entry at once: the list and its path index never regrow (copying a
    // table of hundreds of thousands) inside a slice. The worker has cleared the table.
    Entries.Reserve(int(std::min<std::size_t>(items.size(), INT_MAX)), std::move(load->room));
    load->room = {};
  }

  // Nested lists are read inside this slice, within the bounds counted from this list.
  QStringList outerStack = std::exchange(listStack_, QStringList{load->id});
  QSet<QString> outerRead = std::exchange(listsRead_, load->listsRead);
  QElapsedTimer slice;
  slice.start();
  noPump_ = true;
  BeginUpdate();
  if (!job->reported && FirstAddedState != 2) {
    FirstAddedState = 1;
    FirstAddedIndex = Count();
  }
  while (load->next < items.size() && slice.elapsed() < 30) {
    for (int k = 0; k < 256 && load->next < items.size(); ++k) {
      const std::size_t at = load->next++;
      const bool added = addReadItem(items[at]);
      load->added += added;
      if (std::ptrdiff_t(at) == load->read.current)
        load->marked = added ? Count() - 1 : IndexOfEntry(items[at].path);
    }
  }
  EndUpdate();
  noPump_ = false;
  load->listsRead = std::exchange(listsRead_, std::move(outerRead));
  listStack_ = std::move(outerStack);

  const bool done = load->next >= items.size();
  if (done) {
    host_.Log(QStringLiteral(" %1 of %2 item(s) added").arg(load->added).arg(items.size()));
  } else if (lastProgress_.elapsed() >= 250) {
    lastProgress_.restart();
    const QString text = host_.Translate(QStringLiteral("Playlist.ListProgress"))
                             .arg(QFileInfo(load->path).fileName())
                             .arg(load->next)
                             .arg(items.size());
    host_.Log(QStringLiteral(" Progress: ") + text);
    host_.ShowOSD(text);
  }
  // The first entry may start playing, which may clear the list or start another add.
  reportFirstAdded();
  if (load_ != load || job_.get() != job) return;
  if (done) {
    finish();
    return;
  }
  QTimer::singleShot(0, context_.get(), [this, load] { if (load_ == load) takeListLoad(); });
}
