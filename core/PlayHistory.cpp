/*
 * Keeps the play history as an ordered list of sections with key and value pairs, beside a hash
 * from section name to list position. Loading turns the file's text into that list, edits go
 * through it by name, and saving writes it back out in the same order. Records and MakeHistoryView
 * then turn the raw sections into typed rows for display. The list and the hash must change
 * together, since the lookups trust the stored positions. A caller loads first and saves only when
 * that succeeded, because a failed load leaves the history empty.
 */
#include "core/PlayHistory.h"

#include "platform/Files.h"
#include "platform/UserFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

// These spellings are the file format itself: changing one would leave the values in existing
// files unread.
const QString kName = QStringLiteral("fName");
const QString kPath = QStringLiteral("fpatch");
const QString kSeconds = QStringLiteral("prosm");
const QString kDate = QStringLiteral("EndPlay");
const QString kComment = QStringLiteral("prim");

// Stands in for a missing or unreadable date, so that sorting by date always compares valid
// values.
QDateTime defaultDate() { return QDateTime(QDate(2010, 1, 1), QTime(1, 1, 1)); }

}  // namespace

bool TPlayHistory::Load(const QString &path) {
  Clear();
  error_.clear();
  // A regular file only, within a bounded wait: a FIFO or device in its place would block the
  // read, a link to a share that stopped answering would hold it.
  const qx::platform::TUserFileRead read = qx::platform::ReadUserFile(path, MaxFileBytes, qx::platform::kDataFileWaitMs);
  // A missing file is a normal first start, so the history stays empty and a later Save can create
  // it. A read that got no answer is not taken for a missing file and falls through to the failure
  // below.
  if (read.answer == qx::platform::FileAnswer::Answered && !read.exists) return true;
  if (read.answer == qx::platform::FileAnswer::TooLarge) {
    error_ = QStringLiteral("%1 is too large (%2 bytes)").arg(path).arg(read.size);
    return false;
  }
  // False here keeps the file intact: TPlayHistoryWriter skips its Save when Load fails.
  if (!read.ok()) {
    error_ = path + QLatin1Char(' ') + read.why;
    return false;
  }
  return LoadBytes(read.bytes);
}

// Parses line by line into the section that was opened last. A section name met twice continues
// the first one, and a key met twice keeps its place but takes the later value.
bool TPlayHistory::LoadBytes(const QByteArray &bytes) {
  Clear();
  error_.clear();
  // Checked here as well because callers can pass bytes that never went through Load.
  if (bytes.size() > MaxFileBytes) {
    error_ = QStringLiteral("the history is too large");
    return false;
  }
  // UTF-16 files hold NUL bytes and carry a BOM; anything else with NUL bytes is no text file.
  const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
  if (!utf16 && bytes.contains('\0')) {
    error_ = QStringLiteral("the history is not a text file");
    return false;
  }
  const QString text = qx::platform::decodeText(bytes);
  Section *current = nullptr;
  // The known key names are shared, not held once per section: a history near its size limit
  // has hundreds of thousands of sections.
  static const QString *const known[] = {&kName, &kPath, &kSeconds, &kDate, &kComment};
  const QStringView all(text);
  // The last line may lack a newline: end then becomes the text size and from passes it, which
  // ends the loop. Empty text gives one empty line, which is skipped.
  for (qsizetype from = 0; from <= all.size();) {
    qsizetype end = all.indexOf(QLatin1Char('\n'), from);
    if (end < 0) end = all.size();
    // Trimming also removes the carriage return of a CRLF ending.
    QStringView line = all.sliced(from, end - from).trimmed();
    from = end + 1;
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      // The pointer stays good only until another section is added, as the vector may then move
      // its elements; it is replaced at each header, so it is never used after that.
      current = &section(line.mid(1, line.size() - 2).trimmed().toString());
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (!current || eq <= 0) continue;  // a key outside a section or a line without one
    const QStringView keyView = line.left(eq).trimmed();
    // Only the first equals sign splits the line: "prim=a=b" gives the value "a=b". Blanks after
    // the sign stay in the value, so numbers and dates are trimmed where they are read.
    const QString value = line.mid(eq + 1).toString();
    auto it = std::find_if(current->keys.begin(), current->keys.end(),
                           [&](const auto &kv) { return kv.first.compare(keyView, Qt::CaseInsensitive) == 0; });
    if (it != current->keys.end()) {
      it->second = value;
      continue;
    }
    // The match is exact, so a key in another letter case keeps its own spelling when saved.
    const auto same = std::find_if(std::begin(known), std::end(known), [&](const QString *k) { return *k == keyView; });
    current->keys.emplace_back(same != std::end(known) ? **same : keyView.toString(), value);
  }
  return true;
}

QByteArray TPlayHistory::ToBytes() const {
  // Written a section at a time into bytes of the size they come to, without the whole text
  // held a second time as UTF-16.
  qsizetype size = 0;
  // Six covers the brackets and two CRLF pairs around a section, three the equals sign and CRLF of
  // a key. The sizes count UTF-16 units, so the extra eighth below leaves room for letters that
  // take more bytes in UTF-8.
  for (const Section &s : sections_) {
    size += s.name.size() + 6;
    for (const auto &[k, v] : s.keys) size += k.size() + v.size() + 3;
  }
  QByteArray out;
  out.reserve(size + size / 8);
  QString block;
  for (const Section &s : sections_) {
    block.clear();
    block += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
    for (const auto &[k, v] : s.keys) block += k + QLatin1Char('=') + v + QStringLiteral("\r\n");
    block += QStringLiteral("\r\n");
    out += block.toUtf8();
  }
  return out;
}

bool TPlayHistory::Save(const QString &path) const {
  QString error;
  const QByteArray bytes = ToBytes();
  // A file the next load would refuse is not written: the history on disk stays readable.
  if (bytes.size() > MaxFileBytes) {
    const_cast<TPlayHistory *>(this)->error_ =
        QStringLiteral("%1 not written: %2 bytes would pass the limit of %3").arg(path).arg(bytes.size()).arg(MaxFileBytes);
    return false;
  }
  if (qx::platform::writeFileAtomically(path, bytes, &error)) return true;
  const_cast<TPlayHistory *>(this)->error_ = error;
  return false;
}

void TPlayHistory::Clear() {
  sections_.clear();
  index_.clear();
}

// Finds the section or appends an empty one. The reference is valid only until a section is added
// or removed.
TPlayHistory::Section &TPlayHistory::section(const QString &name) {
  auto it = index_.constFind(name);
  if (it != index_.constEnd()) return sections_[std::size_t(*it)];
  // The position is taken before the append, when the size equals the new element's index.
  index_.insert(name, int(sections_.size()));
  sections_.push_back({name, {}});
  sections_.back().keys.reserve(5);  // the keys a record has
  return sections_.back();
}

const TPlayHistory::Section *TPlayHistory::find(const QString &name) const {
  auto it = index_.constFind(name);
  return it == index_.constEnd() ? nullptr : &sections_[std::size_t(*it)];
}

void TPlayHistory::reindex() {
  index_.clear();
  for (int i = 0; i < int(sections_.size()); ++i) index_.insert(sections_[std::size_t(i)].name, i);
}

QString TPlayHistory::Value(const QString &sectionName, const QString &key) const {
  const Section *s = find(sectionName);
  if (!s) return QString();
  for (const auto &[k, v] : s->keys)
    if (k.compare(key, Qt::CaseInsensitive) == 0) return v;
  return QString();
}

void TPlayHistory::SetValue(const QString &sectionName, const QString &key, const QString &value) {
  Section &s = section(sectionName);
  for (auto &[k, v] : s.keys)
    if (k.compare(key, Qt::CaseInsensitive) == 0) {
      v = value;
      return;
    }
  s.keys.emplace_back(key, value);
}

// A stored total that is missing, negative or not a number counts as 0. With "prosm=120" and 30
// more seconds, 150 is stored and 120 returned.
std::int64_t TPlayHistory::AddPlay(const QString &sectionName, const QString &path, std::int64_t seconds,
                                   const QDateTime &now) {
  bool ok = false;
  std::int64_t old = Value(sectionName, kSeconds).trimmed().toLongLong(&ok);
  if (!ok || old < 0) old = 0;
  SetValue(sectionName, kName, QFileInfo(path).fileName());
  SetValue(sectionName, kPath, path);
  SetValue(sectionName, kSeconds, QString::number(old + seconds));
  SetValue(sectionName, kDate, FormatDate(now));
  return old;
}

void TPlayHistory::SetComment(const QString &sectionName, const QString &comment) {
  // An unknown section is left alone, as SetValue would create one holding nothing but a comment.
  if (find(sectionName)) SetValue(sectionName, kComment, comment);
}

bool TPlayHistory::Remove(const QString &sectionName) {
  auto it = index_.constFind(sectionName);
  if (it == index_.constEnd()) return false;
  sections_.erase(sections_.begin() + *it);
  // Erasing shifts every later section down by one, so their stored positions must be rebuilt.
  reindex();
  return true;
}

std::vector<THistoryRecord> TPlayHistory::Records() const {
  std::vector<THistoryRecord> out;
  out.reserve(sections_.size());
  for (const Section &s : sections_) {
    THistoryRecord r;
    bool hasName = false;
    QString seconds, date;
    for (const auto &[k, v] : s.keys) {
      if (k.compare(kName, Qt::CaseInsensitive) == 0) r.fileName = v, hasName = true;
      else if (k.compare(kPath, Qt::CaseInsensitive) == 0) r.path = v;
      else if (k.compare(kSeconds, Qt::CaseInsensitive) == 0) seconds = v;
      else if (k.compare(kDate, Qt::CaseInsensitive) == 0) date = v;
      else if (k.compare(kComment, Qt::CaseInsensitive) == 0) r.comment = v;
    }
    if (!hasName) continue;
    r.section = s.name;
    // An absent value leaves secondsValid true, while "12a" makes it false and the seconds 0.
    if (!seconds.isEmpty()) r.seconds = seconds.trimmed().toLongLong(&r.secondsValid);
    if (!r.secondsValid) r.seconds = 0;
    r.lastPlayed = date.isEmpty() ? QDateTime() : ParseDate(date);
    if (!r.lastPlayed.isValid()) r.lastPlayed = defaultDate();
    out.push_back(std::move(r));
  }
  return out;
}

// Negative input shows as zero. For example, 3725 gives "01:02:05" and 360000 gives "100:00:00".
QString TPlayHistory::PlayedText(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString TPlayHistory::FormatDate(const QDateTime &when) {
  return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// The first form that fits wins, so the order matters: "03/04/2020 5:06:07" is read as 3 April,
// while the same text with "PM" at the end fits only the month-first form. The system locale comes
// last because its result depends on the machine.
QDateTime TPlayHistory::ParseDate(const QString &raw) {
  const QString text = raw.trimmed();
  QDateTime d = QDateTime::fromString(text, Qt::ISODate);
  if (d.isValid()) return d;
  for (const char *form : {"dd.MM.yyyy H:mm:ss", "d.M.yyyy H:mm:ss", "dd.MM.yy H:mm:ss", "dd/MM/yyyy H:mm:ss",
                           "M/d/yyyy h:mm:ss AP", "yyyy-MM-dd H:mm:ss"}) {
    d = QDateTime::fromString(text, QString::fromLatin1(form));
    if (d.isValid()) return d;
  }
  const QLocale sys = QLocale::system();
  d = sys.toDateTime(text, sys.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + sys.timeFormat(QLocale::LongFormat));
  return d;
}

THistoryView MakeHistoryView(const std::vector<THistoryRecord> &records, THistoryFilter mode,
                             const QString &filterText, int sortKind) {
  THistoryView view;
  const bool filtering = !filterText.isEmpty() && mode != THistoryFilter::None;
  // Text that is not a number gives 0, which lets every record pass; "5" keeps records of at least
  // 300 seconds.
  const std::int64_t minMinutes = filterText.trimmed().toLongLong();
  for (const THistoryRecord &r : records) {
    if (filtering) {
      bool pass = true;
      switch (mode) {
        case THistoryFilter::FileName: pass = r.fileName.contains(filterText, Qt::CaseInsensitive); break;
        case THistoryFilter::MinMinutes: pass = minMinutes <= 0 || r.seconds >= minMinutes * 60; break;
        case THistoryFilter::Comment: pass = r.comment.contains(filterText, Qt::CaseInsensitive); break;
        case THistoryFilter::Path: pass = r.path.contains(filterText, Qt::CaseInsensitive); break;
        case THistoryFilter::None: break;
      }
      if (!pass) continue;
    }
    // Tested only once a further record has matched, so exactly 999 matches do not set tooMany.
    // The cut comes before the sort: a long history shows its first 999 matches in file order,
    // sorted among themselves, not the top 999 of the whole.
    if (int(view.records.size()) == MaxViewRecords) {
      view.tooMany = true;
      break;
    }
    view.records.push_back(r);
  }
  auto by = [&](auto key) {
    std::stable_sort(view.records.begin(), view.records.end(),
                     [&](const THistoryRecord &a, const THistoryRecord &b) { return key(a) < key(b); });
  };
  switch (sortKind) {
    case 2: by([](const THistoryRecord &r) { return r.fileName; }); break;
    case 3: by([](const THistoryRecord &r) { return r.lastPlayed; }); break;
    case 5: by([](const THistoryRecord &r) { return r.comment; }); break;
    case 6: by([](const THistoryRecord &r) { return r.path; }); break;
    default: break;
  }
  return view;
}
