// The own playlist format ".qxp": one block per entry (path line, then ">N" title, ">H" key,
// ">D" duration, ">B" bookmarks, ">L" for the playing entry, an empty line), UTF-16 LE with
// a byte-order mark and CR LF line ends.
#include "playlist/PlayList.h"

#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "core/XMLPrefs.h"
#include "platform/Files.h"
#include "platform/PlatformLog.h"
#include "platform/UserFiles.h"
#include "playlist/ForeignLists.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QSysInfo>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <functional>
#include <vector>

namespace S = qx::settings;
namespace pl = qx::playlist;

namespace {
// "h:mm:ss" with any number of hour digits and an optional fraction (ignored by the reader).
const QRegularExpression &qxpTimePattern() {
  static const QRegularExpression re(QStringLiteral("^(\\d+):(\\d{2}):(\\d{2})(\\.\\d+)?$"));
  return re;
}
// Hands `bytes` on as the text decodeText makes of them, in blocks that each end at a line
// end, without holding the whole decoded text where that can be avoided: UTF-16 LE (the
// format's own) is looked at in place, UTF-8 without a byte-order mark is decoded a block at
// a time; anything else is decoded whole.
void forEachTextBlock(const QByteArray &bytes, const std::function<void(QStringView)> &use) {
  const bool bom16le = bytes.startsWith("\xFF\xFE");
  if (bom16le && bytes.size() % 2 == 0 && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
    use(QStringView(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2));
    return;
  }
  if (bom16le || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF")) {
    use(qx::platform::decodeText(bytes));
    return;
  }
  // Blocks end after a line feed, so no character and no line is cut in two; each is decoded
  // on its own as the whole would be (a byte-order mark inside stays a character).
  constexpr qsizetype kBlock = 256 * 1024;
  std::vector<QChar> buffer;
  const auto eachBlock = [&](const std::function<bool(QStringView)> &take) {
    for (qsizetype from = 0; from < bytes.size();) {
      qsizetype end = std::min(from + kBlock, bytes.size());
      if (end < bytes.size()) {
        const qsizetype feed = bytes.indexOf('\n', end - 1);
        end = feed < 0 ? bytes.size() : feed + 1;
      }
      QStringDecoder utf8(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
      const QByteArrayView piece = QByteArrayView(bytes).sliced(from, end - from);
      buffer.resize(std::size_t(piece.size()));
      const QChar *last = utf8.appendToBuffer(buffer.data(), piece);
      if (utf8.hasError() || !take(QStringView(buffer.data(), last - buffer.data()))) return false;
      from = end;
    }
    return true;
  };
  // Valid UTF-8 throughout is read as such; else the whole is decoded as decodeText does.
  if (eachBlock([](QStringView) { return true; })) eachBlock([&](QStringView text) { use(text); return true; });
  else use(qx::platform::decodeText(bytes));
}

char16_t unit(QChar c) { return c.unicode(); }
char16_t unit(char c) { return uchar(c); }

// Lines that do not start with ">": the path lines of a list, in its text or its bytes.
template <typename Text>
qsizetype countPathLines(const Text &text) {
  qsizetype lines = 0;
  bool lineStart = true;
  for (const auto c : text) {
    const char16_t u = unit(c);
    const bool lineEnd = u == u'\r' || u == u'\n';
    if (lineStart && !lineEnd && u != u'>') ++lines;
    lineStart = lineEnd;
  }
  return lines;
}

}  // namespace

QString TPlayList::QxpTimeText(std::int64_t ms) {
  const std::int64_t seconds = std::llrint(double(ms) / 1000.0);  // halves to even
  return QString::asprintf("%.2lld:%.2lld:%.2lld.%.3d", (long long)(seconds / 3600),
                           (long long)(seconds / 60 % 60), (long long)(seconds % 60), 0);
}

std::int64_t TPlayList::QxpParseTime(const QString &text) {
  const QRegularExpressionMatch match = qxpTimePattern().match(text);
  if (match.hasMatch()) {
    bool ok = false;
    const qint64 h = match.captured(1).toLongLong(&ok);
    if (!ok || h > 1000000000) return 0;
    return ((h * 60 + match.captured(2).toInt()) * 60 + match.captured(3).toInt()) * 1000;
  }
  bool okH = false, okM = false, okS = false;
  const int h = text.mid(0, 2).toInt(&okH);
  const int m = text.mid(3, 2).toInt(&okM);
  const int s = text.mid(6, 2).toInt(&okS);
  if (!okH || !okM || !okS || text.size() < 8) return 0;
  return ((std::int64_t(h) * 60 + m) * 60 + s) * 1000;
}

namespace {

// What the lines of a ".qxp" give, in their order.
class QxpSink {
 public:
  virtual ~QxpSink() = default;
  // A path line that may be an entry; true when the tag lines that follow belong to it.
  virtual bool path(const QString &path) = 0;
  virtual void title(QStringView title) = 0;
  virtual void key(QStringView key) = 0;
  virtual void duration(std::int64_t ms) = 0;
  virtual void bookmark(const QString &name, std::int64_t time) = 0;
  // ">L": the last path line's entry plays; `taken` is what path() said of it.
  virtual void current(bool taken, const QString &path) = 0;
  virtual void problem(const QString &text) = 0;
};

// Tells `sink` what the bytes of a ".qxp" give; returns the number of broken lines skipped.
// Lines are looked at in place; only a path line becomes a text of its own (the entry's).
int scanQxp(const QByteArray &bytes, QxpSink &sink) {
  QString lastPath;
  bool lastTaken = false;
  int broken = 0;
  forEachTextBlock(bytes, [&](QStringView all) {
    qsizetype start = 0;
    const qsizetype n = all.size();
    while (start <= n) {
      qsizetype end = start;
      while (end < n && all[end] != u'\r' && all[end] != u'\n') ++end;
      const QStringView line = all.sliced(start, end - start);
      start = end + ((end + 1 < n && all[end] == u'\r' && all[end + 1] == u'\n') ? 2 : 1);
      if (line.isEmpty()) {
        if (end >= n) break;
        continue;
      }
      if (line.front() != u'>') {
        // A path line; control characters mean the file is not a playlist of ours, and a line
        // longer than any path is none.
        const bool binary = line.size() > qx::playlist::kMaxListLine ||
                            std::any_of(line.begin(), line.end(),
                                        [](QChar c) { return c.unicode() < 32 && c != u'\t'; });
        if (binary) {
          ++broken;
          lastTaken = false;
          lastPath.clear();
          continue;
        }
        lastPath = line.toString();
        if (!qx::playlist::ListPathAllowed(lastPath)) {
          sink.problem(QStringLiteral("Address not allowed in a list, skipped: ") + lastPath.left(200));
          lastTaken = false;
          lastPath.clear();
          continue;
        }
        lastTaken = sink.path(lastPath);
        continue;
      }
      if (line.size() < 2) continue;
      const QChar tag = line[1];
      const QStringView value = line.size() > 3 ? line.sliced(3) : QStringView();
      if (tag == u'L') {
        sink.current(lastTaken, lastPath);
        continue;
      }
      if (!lastTaken) continue;
      switch (tag.unicode()) {
        case u'N':
          sink.title(value);
          break;
        case u'D': {
          bool ok = false;
          const qint64 d = value.trimmed().toLongLong(&ok);
          if (!ok) {
            sink.problem(QStringLiteral("Exception while parsing QXP file ;("));
            ++broken;
          } else {
            sink.duration(d > 0 ? d : 0);
          }
          break;
        }
        case u'H':
          sink.key(value);
          break;
        case u'B': {
          // The time runs to the first blank (hours may have more than two digits), the name
          // is the rest; anything else is read at the fixed columns of the two-digit form.
          const QString rest = value.toString();
          const qsizetype blank = rest.indexOf(u' ');
          const QString time = blank < 0 ? rest : rest.left(blank);
          if (qxpTimePattern().match(time).hasMatch())
            sink.bookmark(blank < 0 ? QString() : rest.mid(blank + 1), TPlayList::QxpParseTime(time));
          else
            sink.bookmark(rest.mid(13), TPlayList::QxpParseTime(rest.left(12)));
          break;
        }
        default:
          break;
      }
    }
  });
  return broken;
}

// Room for every path line up front, so a list and its index fill without regrowing.
qsizetype qxpPathLines(const QByteArray &bytes) {
  if (bytes.startsWith("\xFE\xFF")) return 0;
  return bytes.startsWith("\xFF\xFE")
             ? countPathLines(QStringView(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2))
             : countPathLines(QByteArrayView(bytes));
}

bool qxpIsBinary(const QByteArray &bytes) {
  const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
  return !utf16 && bytes.contains('\0');
}

// Collects the lines as list items, on any thread.
class QxpItems : public QxpSink {
 public:
  qx::playlist::ListRead read;

  bool path(const QString &path) override {
    read.items.push_back({path, {}, 0, false, false, nullptr});
    return true;
  }
  void title(QStringView title) override {
    read.items.back().title = title.toString();
    read.items.back().emptyTitle = title.isEmpty();
  }
  void key(QStringView key) override { more().mediaKey = key.toString(); }
  void duration(std::int64_t ms) override { read.items.back().duration = ms; }
  void bookmark(const QString &name, std::int64_t time) override { more().bookmarks.emplace_back(name, time); }
  void current(bool taken, const QString &) override {
    if (taken) read.current = std::ptrdiff_t(read.items.size()) - 1;
  }
  void problem(const QString &text) override { read.problems << text; }

 private:
  qx::playlist::ListItemMore &more() {
    std::shared_ptr<const qx::playlist::ListItemMore> &more = read.items.back().more;
    if (!more) more = std::make_shared<qx::playlist::ListItemMore>();
    return const_cast<qx::playlist::ListItemMore &>(*more);
  }
};

}  // namespace

qx::playlist::ListRead TPlayList::ReadQxpItems(const QByteArray &bytes, const QString &) {
  QxpItems items;
  if (qxpIsBinary(bytes)) {
    items.read.problems << QStringLiteral("Not a playlist file (binary data), nothing read");
    return std::move(items.read);
  }
  items.read.items.reserve(std::size_t(qxpPathLines(bytes)));
  const int broken = scanQxp(bytes, items);
  if (broken > 0) items.read.problems << QStringLiteral("%1 broken line(s) skipped").arg(broken);
  return std::move(items.read);
}

bool TPlayList::AddFromQXP(const QString &fileName) {
  return readList(fileName, &TPlayList::readQxpFile) != ListRead::Failed;
}

bool TPlayList::readQxpFile(const QString &fileName) {
  host_.Log(QStringLiteral("+TPlayList.AddFromQXP(%1)").arg(fileName));
  // As the file is now (or that there is none): a later save into it that finds it otherwise
  // takes in what another copy wrote meanwhile first.
  if (!qxpWriter_) qxpWriter_ = std::make_unique<TQxpWriter>();
  qxpWriter_->Seen(fileName);
  // What an earlier run could not save, while it waits to be written back, is what it holds.
  // Every way out closes the step, so the log's nesting stays right for the rest of the run.
  const auto leave = [&](const QString &why) {
    host_.Log(why);
    host_.Log(QStringLiteral("-TPlayList.AddFromQXP"));
    return false;
  };
  // The choice of the copy and its read, as one bounded job of the user's files: the player's
  // own kept list is read whole like its other data files, so it waits as long as they do.
  struct Read {
    QString source;
    qx::platform::TUserFileRead read;
  };
  const std::optional<Read> got = qx::platform::AskUserFile<Read>(
      [fileName] {
        Read r;
        r.source = qx::platform::keptCopyToRead(fileName);
        r.read = qx::platform::ReadUserFile(r.source, qx::playlist::kMaxListFileBytes);
        return r;
      },
      qx::platform::kDataFileWaitMs);
  if (!got || got->read.answer == qx::platform::FileAnswer::NotAnswering) {
    // Neither broken nor empty: it is left as it is, and this run never writes over it.
    unansweredQxp_ = fileName;
    const QString said = host_.Translate(QStringLiteral("OSD.FileNotAnswering"))
                             .replace(QStringLiteral("%s"), TSystemHelper::MessageName(fileName));
    host_.Log(QStringLiteral(" OSD: ") + said);
    host_.ShowOSD(said);
    leave(QStringLiteral(" Playlist file does not answer, not read; it is not written over in this run"));
    return true;
  }
  const QString &source = got->source;
  const qx::platform::TUserFileRead &read = got->read;
  if (read.answer == qx::platform::FileAnswer::NotRegular || !read.exists)
    return leave(QStringLiteral(" File not exists, leaving"));
  if (read.answer == qx::platform::FileAnswer::TooLarge)
    return leave(QStringLiteral(" Playlist file too large (%1 bytes), not read").arg(read.size));
  if (!read.ok()) return leave(QStringLiteral(" Unable to read the playlist file"));
  if (source != fileName) host_.Log(QStringLiteral(" Read from the copy kept of its last save: ") + source);
  const QByteArray &bytes = read.bytes;
  if (qxpIsBinary(bytes))
    return leave(QStringLiteral(" Not a playlist file (binary data), nothing read: ") + fileName);
  BeginUpdate();
  const bool wasEmpty = Count() == 0;
  const qsizetype pathLines = qxpPathLines(bytes);
  if (pathLines > 0) Entries.Reserve(int(std::min<qsizetype>(pathLines, INT_MAX)));
  // The entries are made as the lines come, straight into the list.
  struct EntrySink : QxpSink {
    TPlayList &list;
    int marked = -1;
    explicit EntrySink(TPlayList &l) : list(l) {}
    TPlayEntry *last() { return list.Entries.Last(); }
    bool path(const QString &path) override { return list.AddEntry(path, QString(), true, false); }
    void title(QStringView title) override {
      // A title equal to the name shares its text (most entries of a large list).
      last()->Title = title == last()->Name() ? last()->Name() : title.toString();
    }
    void key(QStringView key) override { last()->MediaKey = key.toString(); }
    void duration(std::int64_t ms) override { last()->Duration = ms; }
    void bookmark(const QString &name, std::int64_t time) override { last()->AddBookmark(name, time); }
    void current(bool taken, const QString &path) override {
      // The entry just added, or the one already listed under that path.
      const int index = taken ? list.Count() - 1 : (path.isEmpty() ? -1 : list.IndexOfEntry(path));
      if (index >= 0) marked = index;
    }
    void problem(const QString &text) override { list.host_.Log(QStringLiteral(" ") + text); }
  } sink(*this);
  const int broken = scanQxp(bytes, sink);
  const int current = sink.marked;
  if (broken > 0) host_.Log(QStringLiteral(" %1 broken line(s) skipped in %2").arg(broken).arg(fileName));
  EndUpdate();
  host_.SetGridCursor(current);
  SetCurrentIndex(current);
  Changed();
  host_.Log(QStringLiteral(" Count: %1").arg(Count()));
  if (current >= 0 && current < Count()) Entries.At(current)->Selected = true;
  // A file read whole into an empty list (every entry taken, no other list read within it) holds
  // that list: while neither changes, a save to it has nothing to write.
  if (wasEmpty && broken == 0 && Count() > 0 && Count() == pathLines && listStack_.size() == 1 && listsRead_.size() == 1) {
    if (!qxpWriter_) qxpWriter_ = std::make_unique<TQxpWriter>();
    qxpWriter_->Adopt(fileName, listPrint(false, qxpMarked()), bytes);
  }
  host_.RequestMissingCheck();
  host_.Log(QStringLiteral("-TPlayList.AddFromQXP"));
  return true;
}

void TPlayList::takeEntriesOfOtherCopy(const QString &fileName) {
  if (qxpWriter_) qxpWriter_->Seen(fileName);
  const qx::platform::TUserFileRead file =
      qx::platform::ReadUserFile(fileName, qx::playlist::kMaxListFileBytes, qx::platform::kDataFileWaitMs);
  if (!file.ok()) {
    if (file.answer == qx::platform::FileAnswer::NotAnswering)
      host_.Log(QStringLiteral(" Another copy's list does not answer, not taken in: ") + fileName);
    return;
  }
  const QByteArray &bytes = file.bytes;
  if (qxpIsBinary(bytes)) return;
  const qx::playlist::ListRead read = ReadQxpItems(bytes, QFileInfo(fileName).absolutePath());
  // What the other copy removed stays in this list: a merge never loses an entry.
  int added = 0;
  BeginUpdate();
  for (const qx::playlist::ListItem &item : read.items) {
    if (Entries.HasPath(item.path) || !AddEntry(item.path, QString(), false, true)) continue;
    TPlayEntry *entry = Entries.Last();
    if (!item.title.isEmpty()) entry->Title = item.title;
    if (item.duration > 0) entry->Duration = item.duration;
    if (item.more) entry->MediaKey = item.more->mediaKey;
    ++added;
  }
  EndUpdate();
  host_.Log(QStringLiteral(" Another copy wrote %1 meanwhile: %2 of its entries added").arg(fileName).arg(added));
  if (added > 0) Changed();
}

// What the file is made of, taken from the entries on the GUI thread: their texts are shared,
// not copied.
struct TPlayList::QxpSnapshot {
  struct Row {
    QString path, title, key;
    std::int64_t duration = 0;
    TBookMarks bookmarks;
    bool address = false;
  };
  std::deque<Row> rows;  // grows without moving the rows taken (a slice stays a slice)
  int marked = -1;
  bool erase = false;
};

// A snapshot taken a slice at a time, so that a list of a million entries (a cache miss or
// more per entry) never holds the window for long. The entries each row came from are kept: a
// list whose entries moved, went or were replaced meanwhile is taken again; entries appended
// meanwhile are taken too.
struct TPlayList::QxpSnapshotJob {
  QString fileName;
  std::shared_ptr<QxpSnapshot> snap = std::make_shared<QxpSnapshot>();
  std::vector<const TPlayEntry *> from;
  std::function<void(std::shared_ptr<const QxpSnapshot>)> ready;
};

void TPlayList::QxpSnapshotJobDelete::operator()(QxpSnapshotJob *job) const { delete job; }

namespace {
// A line break in a name would read back as the end of the entry and the start of others.
bool holdsLineBreak(const QString &text) { return text.contains(u'\n') || text.contains(u'\r'); }
QString withoutLineBreaks(QString text) {
  if (holdsLineBreak(text)) text.replace(u'\r', u' ').replace(u'\n', u' ');
  return text;
}
}  // namespace

namespace {
// A hash of what a list file is made of (each entry's path, title, key, length and bookmarks,
// and the marked row): two lists with one print make the same file. Cheaper by far than the
// file's text: no text is made. Never 0 (no print).
class ListPrint {
 public:
  void add(const QString &path, const QString &title, const QString &key, std::int64_t duration,
           const TBookMarks &marks) {
    h_ = qHash(path, h_);
    h_ = qHash(title, h_ ^ 0x9e3779b97f4a7c15ull);
    h_ = qHash(key, h_ ^ std::size_t(key.size()));
    h_ = qHash(duration, h_) ^ (std::size_t(marks.size()) << 1);
    for (const TBookMark &b : marks) h_ = qHash(b.Name, qHash(b.Time, h_));
    ++rows_;
  }
  // The print of the rows added, `marked` the marked one; an erasing save writes no entries.
  quint64 value(int marked, bool erase) const {
    if (erase || rows_ == 0) return 1;
    const quint64 v = qHash(rows_, qHash(marked, h_));
    return v <= 1 ? v + 2 : v;
  }

 private:
  std::size_t h_ = 0x2545f4914f6cdd1dull;
  std::size_t rows_ = 0;
};
}  // namespace

quint64 TPlayList::listPrint(bool erase, int marked) const {
  ListPrint print;
  if (!erase)
    for (int i = 0; i < Entries.Count(); ++i) {
      const TPlayEntry *e = Entries.At(i);
      print.add(e->FullPath, e->Title, e->MediaKey, e->Duration, e->Bookmarks);
    }
  return print.value(marked, erase);
}

quint64 TPlayList::snapshotPrint(const QxpSnapshot &snap) {
  ListPrint print;
  if (!snap.erase)
    for (const QxpSnapshot::Row &r : snap.rows) print.add(r.path, r.title, r.key, r.duration, r.bookmarks);
  return print.value(snap.marked, snap.erase);
}

void TPlayList::takeQxpRows(QxpSnapshotJob &job, qint64 sliceMs) const {
  QElapsedTimer slice;
  slice.start();
  auto &rows = job.snap->rows;
  while (rows.size() < std::size_t(Count())) {
    for (int k = 0; k < 1024 && rows.size() < std::size_t(Count()); ++k) {
      const TPlayEntry *e = Entries.At(int(rows.size()));
      rows.push_back({e->FullPath, e->Title, e->MediaKey, e->Duration, e->Bookmarks, e->IsAddress});
      if (holdsLineBreak(e->FullPath))
        host_.Log(QStringLiteral(" Not kept in the list file, its name holds a line break: ") + e->FullPath);
      job.from.push_back(e);
    }
    if (sliceMs >= 0 && slice.elapsed() >= sliceMs) return;
  }
}

// Whether the rows taken are still the list's first entries, in their places.
bool TPlayList::qxpRowsCurrent(const QxpSnapshotJob &job) const {
  if (job.from.size() > std::size_t(Count())) return false;
  for (std::size_t i = 0; i < job.from.size(); ++i)
    if (Entries.At(int(i)) != job.from[i]) return false;
  return true;
}

TPlayList::QxpSnapshotJobPtr TPlayList::startQxpSnapshot(const QString &fileName) const {
  QxpSnapshotJobPtr job(new QxpSnapshotJob());
  job->fileName = fileName;
  CXMLPrefs *prefs = host_.Prefs();
  job->snap->erase = prefs && S::Playlist_EraseOnExit.get(prefs) &&
                     QFileInfo(fileName).fileName().toLower() == QLatin1String("qx.qxp");
  return job;
}

int TPlayList::qxpMarked() const { return PlayingIndex() >= 0 ? PlayingIndex() : host_.GridCursor(); }

void TPlayList::finishQxpSnapshot(QxpSnapshotJob &job) const { job.snap->marked = qxpMarked(); }

void TPlayList::continueQxpSnapshot(QxpSnapshotJobPtr TPlayList::*slot) {
  QxpSnapshotJob *const job = (this->*slot).get();
  if (!job) return;
  if (!job->snap->erase) {
    constexpr qint64 kSliceMs = 10;
    takeQxpRows(*job, kSliceMs);
    // All taken, or more than the list now has (entries went meanwhile).
    const bool whole = job->snap->rows.size() >= std::size_t(Count());
    if (whole && !qxpRowsCurrent(*job)) {
      host_.Log(QStringLiteral(" The playlist changed while it was taken for the save: taken again"));
      job->snap->rows.clear();
      job->from.clear();
    }
    if (!whole || job->snap->rows.size() != std::size_t(Count())) {
      if (!context_) context_ = std::make_unique<QObject>();
      QTimer::singleShot(0, context_.get(), [this, job, slot] { if ((this->*slot).get() == job) continueQxpSnapshot(slot); });
      return;
    }
  }
  finishQxpSnapshot(*job);
  const QxpSnapshotJobPtr done = std::move(this->*slot);
  done->from = {};
  done->ready(std::move(done->snap));
}

QByteArray TPlayList::qxpBytes(const QxpSnapshot &snap) {
  const auto &rows = snap.rows;
  if (rows.empty() || snap.erase) return QByteArray("\xFF\xFE\r\0\n\0", 6);
  // The size first, so the text is made in one block without regrowing.
  QString out;
  qsizetype size = 0;
  for (const QxpSnapshot::Row &r : rows) {
    size += r.path.size() + r.title.size() + 32;
    if (!r.key.isEmpty()) size += r.key.size() + 5;
    for (const TBookMark &b : r.bookmarks) size += b.Name.size() + 24;
  }
  out.reserve(size);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const QxpSnapshot::Row &e = rows[i];
    // An entry is one line of its name and lines of its tags: a name with a line break is left
    // out, texts shown for it keep their words on one line.
    if (holdsLineBreak(e.path)) continue;
    out += e.path + QLatin1String("\r\n");
    out += QLatin1String(">N ") + withoutLineBreaks(e.title) + QLatin1String("\r\n");
    if (!e.key.isEmpty()) out += QLatin1String(">H ") + withoutLineBreaks(e.key) + QLatin1String("\r\n");
    out += QLatin1String(">D ") + QString::number(e.duration) + QLatin1String("\r\n");
    for (const TBookMark &b : e.bookmarks)
      out += QLatin1String(">B ") + QxpTimeText(b.Time) + u' ' + withoutLineBreaks(b.Name) + QLatin1String("\r\n");
    if (int(i) == snap.marked) out += QLatin1String(">L\r\n");
    out += QLatin1String("\r\n");
  }
  QByteArray bytes("\xFF\xFE", 2);
  bytes.append(reinterpret_cast<const char *>(out.utf16()), out.size() * 2);
  return bytes;
}

namespace {
constexpr auto kUnchangedText = "Unchanged since the last save: not written again";
constexpr auto kUnreadText = "Not written: it did not answer when it was read, and its entries would be lost";
}  // namespace

bool TPlayList::SaveToQXP(const QString &fileName, QString *errorOut) {
  host_.Log(QStringLiteral("+TPlayList.SaveToQXP(%1)").arg(fileName));
  if (!host_.Prefs()) {
    host_.Log(QStringLiteral("Prefs are dead?"));
    host_.Log(QStringLiteral("-TPlaylist.SaveToQxp"));
    return false;
  }
  if (fileName == unansweredQxp_) {
    host_.Log(QStringLiteral(" ") + QLatin1String(kUnreadText));
    host_.Log(QStringLiteral("-TPlayList.SaveToQXP"));
    return true;
  }
  if (!qxpWriter_) qxpWriter_ = std::make_unique<TQxpWriter>();
  snapJob_.reset();  // this save takes the list as it is now
  QString error;
  TQxpWriter::Result r = TQxpWriter::Result::ChangedElsewhere;
  // Another copy wrote the file while this one ran: what it added is taken in first, not written
  // over (the writer writes only while the file is as this list last saw it). A copy that keeps
  // writing gets a few turns.
  // The file calls are the writer's worker's, waited for a bounded time (the window's thread
  // and the exit never wait on the data folder longer than the write lane allows).
  for (int turn = 0; turn < 5 && r == TQxpWriter::Result::ChangedElsewhere; ++turn) {
    if (turn > 0) takeEntriesOfOtherCopy(fileName);
    const QxpSnapshotJobPtr job = startQxpSnapshot(fileName);
    finishQxpSnapshot(*job);
    const quint64 print = listPrint(job->snap->erase, job->snap->marked);
    if (!job->snap->erase) takeQxpRows(*job, -1);
    // The text is made on the worker, and only where the file does not hold this list already
    // (a million entries took seconds at the exit).
    std::shared_ptr<const QxpSnapshot> snap = std::move(job->snap);
    r = qxpWriter_->WriteWithin(fileName, [snap] { return qxpBytes(*snap); }, print, &error,
                                [](const QString &line) { qx::platform::platformLog(line); });
  }
  if (r == TQxpWriter::Result::ChangedElsewhere) {
    r = TQxpWriter::Result::Failed;
    error = QStringLiteral("another copy of the player keeps writing it");
  }
  if (r == TQxpWriter::Result::Unchanged) host_.Log(QStringLiteral(" ") + QLatin1String(kUnchangedText));
  if (r == TQxpWriter::Result::NotAnswering) r = TQxpWriter::Result::Failed;
  if (r == TQxpWriter::Result::Failed) {
    host_.Log(QStringLiteral(" Unable to write the playlist: ") + error);
    if (errorOut) *errorOut = error;
  }
  host_.Log(QStringLiteral("-TPlayList.SaveToQXP"));
  return r != TQxpWriter::Result::Failed;
}

void TPlayList::SaveToQXPInBackground(const QString &fileName, std::function<void(bool, const QString &)> done) {
  if (!host_.Prefs()) {
    host_.Log(QStringLiteral("Prefs are dead?"));
    if (done) done(false, QString());
    return;
  }
  if (fileName == unansweredQxp_) {
    host_.Log(QStringLiteral(" TPlayList.SaveToQXP(%1): ").arg(fileName) + QLatin1String(kUnreadText));
    if (done) done(true, QString());
    return;
  }
  host_.Log(QStringLiteral(" TPlayList.SaveToQXP(%1) in the background").arg(fileName));
  if (!qxpWriter_) qxpWriter_ = std::make_unique<TQxpWriter>();
  // A snapshot still being taken for an earlier save gives way to this one.
  snapJob_ = startQxpSnapshot(fileName);
  // "Written in the background" says the file holds the list as it is: a save whose list
  // changed after its snapshot began (a list still coming in, an entry added meanwhile) says
  // that it holds an earlier list; the change asked for the save that keeps it.
  const quint64 asked = changes_;
  snapJob_->ready = [this, fileName, asked, done = std::move(done)](std::shared_ptr<const QxpSnapshot> snap) {
    const auto print = [snap] { return snapshotPrint(*snap); };
    qxpWriter_->WriteLater(fileName, [snap = std::move(snap)] { return qxpBytes(*snap); },
                           [this, fileName, asked, done](TQxpWriter::Result r, const QString &error) {
                             if (r == TQxpWriter::Result::Superseded) return;  // the later save reports
                             if (r == TQxpWriter::Result::ChangedElsewhere) {
                               // Another copy wrote it since: its entries are taken in, and the
                               // list is saved again.
                               takeEntriesOfOtherCopy(fileName);
                               SaveToQXPInBackground(fileName, done);
                               return;
                             }
                             if (r == TQxpWriter::Result::Unchanged)
                               host_.Log(QStringLiteral(" ") + QLatin1String(kUnchangedText));
                             else if (r == TQxpWriter::Result::Failed)
                               host_.Log(QStringLiteral(" Unable to write the playlist: ") + error);
                             else if (changes_ != asked)
                               host_.Log(QStringLiteral(" Written in the background before the latest change: ") +
                                         fileName);
                             else
                               host_.Log(QStringLiteral(" Written in the background: ") + fileName);
                             if (done) done(r != TQxpWriter::Result::Failed, error);
                           }, print);
  };
  continueQxpSnapshot();
}

void TPlayList::SaveToFileInBackground(const QString &fileName, std::function<void(bool, const QString &)> done) {
  if (userSave_) {  // one snapshot at a time; the saves keep the order they were asked in
    savesWaiting_.push_back({fileName, std::move(done)});
    return;
  }
  const QString ext = QFileInfo(fileName).suffix();
  const QString format = ext.compare(QLatin1String("M3U"), Qt::CaseInsensitive) == 0   ? QStringLiteral("M3U")
                         : ext.compare(QLatin1String("PLS"), Qt::CaseInsensitive) == 0 ? QStringLiteral("PLS")
                                                                                       : QStringLiteral("QXP");
  host_.Log(QStringLiteral(" TPlayList.SaveTo%1(%2) in the background").arg(format, fileName));
  userSave_ = startQxpSnapshot(fileName);
  userSave_->ready = [this, fileName, format, done = std::move(done)](std::shared_ptr<const QxpSnapshot> snap) {
    if (!savePool_) {
      savePool_ = std::make_unique<QThreadPool>();
      savePool_->setMaxThreadCount(1);  // one write at a time, in order
    }
    if (!context_) context_ = std::make_unique<QObject>();
    savePool_->start([this, context = context_.get(), snap, fileName, format, done] {
      QStringList skipped;
      QByteArray bytes;
      if (format == QLatin1String("QXP")) {
        bytes = qxpBytes(*snap);
      } else {
        std::vector<pl::ListWriteEntry> rows;
        rows.reserve(snap->rows.size());
        for (const QxpSnapshot::Row &r : snap->rows)
          rows.push_back({r.path, r.address ? r.path : r.path.mid(r.path.lastIndexOf(u'/') + 1), r.title, r.duration});
        const QString dir = QFileInfo(fileName).absolutePath();
        bytes = format == QLatin1String("PLS") ? pl::WritePLS(rows, dir, &skipped) : pl::WriteM3U(rows, dir, &skipped);
      }
      QString error;
      const bool ok = qx::platform::writeFileAtomically(fileName, bytes, &error);
      QMetaObject::invokeMethod(context, [this, ok, error, skipped, fileName, done] {
        for (const QString &path : skipped) host_.Log(QStringLiteral(" Not written (an address with a line break): ") + path);
        host_.Log(ok ? QStringLiteral(" Written in the background: ") + fileName
                     : QStringLiteral(" Unable to write the playlist: ") + error);
        if (done) done(ok, error);
      }, Qt::QueuedConnection);
    });
    if (!savesWaiting_.empty()) {
      WaitingSave next = std::move(savesWaiting_.front());
      savesWaiting_.erase(savesWaiting_.begin());
      SaveToFileInBackground(next.fileName, std::move(next.done));
    }
  };
  continueQxpSnapshot(&TPlayList::userSave_);
}
