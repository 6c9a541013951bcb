/*
 * Two growable lists work alike: the vector's size is the capacity, and count_ tells how many
 * leading slots are in use, so bounds are checked against count_. Appending goes through Insert,
 * which grows a full vector before it shifts the tail. Loading a file clears the lines, decodes
 * the bytes and splits the text; saving joins the lines and encodes them with the stored encoding.
 */
#include "subtitles/SubsFile.h"

#include "platform/Files.h"
#include "platform/ForeignText.h"
#include "platform/UserFiles.h"
#include "subtitles/SubsFuncs.h"

// Filled one by one, an empty list passes through capacities 4, 8, 12, 28, 44, 60, 76 and 95; the
// quarter is an integer division (76 / 4 = 19).
int SubtitleListGrowth(int capacity) {
  if (capacity > 64) return capacity + capacity / 4;
  if (capacity > 8) return capacity + 16;
  return capacity + 4;
}

// ---- TSubtitles ----

void TSubtitles::SetCapacity(int n) {
  if (n < 0) n = 0;
  // Items beyond the new capacity are dropped; count_ must never exceed the vector's size.
  if (n < count_) count_ = n;
  items_.resize(size_t(n));
  items_.shrink_to_fit();
}

void TSubtitles::Clear() {
  items_.clear();
  items_.shrink_to_fit();
  count_ = 0;
}

bool TSubtitles::GetItem(int index, TSubtitleItem &item) const {
  if (index < 0 || index >= count_) return false;
  item = items_[size_t(index)];
  return true;
}

QString TSubtitles::Text(int index) const {
  return index >= 0 && index < count_ ? items_[size_t(index)].Text : QString();
}

void TSubtitles::SetText(int index, const QString &text) {
  if (index >= 0 && index < count_) items_[size_t(index)].Text = text;
}

int TSubtitles::Add(std::int32_t start, std::int32_t stop, const QString &text, bool check) {
  if (check && (TrimControls(text).isEmpty() || start > stop)) return -1;
  // Insert gets false because its own check would also refuse a start of -1, which Add accepts.
  Insert(count_, start, stop, text, false);
  return count_ - 1;
}

bool TSubtitles::Insert(int index, std::int32_t start, std::int32_t stop, const QString &text,
                        bool check) {
  if (index < 0 || index > count_) return false;
  if (check && (TrimControls(text).isEmpty() || start > stop || start == -1)) return false;
  if (count_ == Capacity()) items_.resize(size_t(SubtitleListGrowth(Capacity())));
  // Walks from the end down so that no item is overwritten before it has moved.
  for (int i = count_; i > index; --i) items_[size_t(i)] = std::move(items_[size_t(i - 1)]);
  items_[size_t(index)] = TSubtitleItem{text, start, stop};
  ++count_;
  return true;
}

// ---- TSubtitleFile ----

TSubtitleFile::TSubtitleFile(const QString &fileName, bool trimLines) {
  if (!fileName.isEmpty()) LoadFromFile(fileName, trimLines);
}

void TSubtitleFile::SetCapacity(int n) {
  if (n < 0) n = 0;
  if (n < count_) count_ = n;
  lines_.resize(size_t(n));
  lines_.shrink_to_fit();
}

void TSubtitleFile::Clear() {
  lines_.clear();
  lines_.shrink_to_fit();
  count_ = 0;
}

bool TSubtitleFile::LoadFromFile(const QString &fileName, bool trimLines) {
  // Clearing first leaves the list empty on failure, while encoding_ changes only when bytes are
  // decoded.
  Clear();
  // Never blocks (a FIFO or device in the place of the file is refused) and never reads more
  // than a subtitle file can hold.
  // Bounded in time too (UserFiles.h): a file that does not answer is not read.
  const qx::platform::TUserFileRead read = qx::platform::ReadUserFile(fileName, kMaxFileBytes);
  if (!read.ok()) return false;
  appendSplit(qx::platform::decodeForeignText(read.bytes, &encoding_), trimLines);
  return true;
}

bool TSubtitleFile::SaveToFile(const QString &fileName) const {
  if (count_ == 0) return true;
  return qx::platform::writeFileAtomically(fileName, qx::platform::encodeForeignText(GetText(), encoding_));
}

QString TSubtitleFile::Line(int index) const {
  return index >= 0 && index < count_ ? lines_[size_t(index)] : QString();
}

bool TSubtitleFile::GetLine(int index, QString &line) const {
  if (index < 0 || index >= count_) return false;
  line = lines_[size_t(index)];
  return true;
}

void TSubtitleFile::SetLine(int index, const QString &text) {
  if (index >= 0 && index < count_) lines_[size_t(index)] = text;
}

int TSubtitleFile::Add(const QString &text, bool trimLines) {
  const int before = count_;
  Insert(count_, text, trimLines);
  // For a taken line this is its index; for a dropped blank one, the index the next appended line
  // will get.
  return before;
}

void TSubtitleFile::Insert(int index, const QString &text, bool trimLines) {
  if (index < 0 || index > count_) return;
  QString stored = trimLines ? TrimControls(text) : text;
  if (trimLines && stored.isEmpty()) return;
  if (count_ == Capacity()) lines_.resize(size_t(SubtitleListGrowth(Capacity())));
  for (int i = count_; i > index; --i) lines_[size_t(i)] = std::move(lines_[size_t(i - 1)]);
  lines_[size_t(index)] = std::move(stored);
  ++count_;
}

QString TSubtitleFile::GetText() const {
  qsizetype total = 0;
  for (int i = 0; i < count_; ++i) total += lines_[size_t(i)].size() + 2;
  QString out;
  out.reserve(total);
  for (int i = 0; i < count_; ++i) {
    out += lines_[size_t(i)];
    out += QLatin1String("\r\n");
  }
  return out;
}

void TSubtitleFile::SetText(const QString &text) {
  Clear();
  appendSplit(text, true);
}

void TSubtitleFile::appendSplit(const QString &text, bool trimLines) {
  const qsizetype n = text.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c != u'\r' && c != u'\n') continue;
    Add(text.mid(start, i - start), trimLines);
    // CR LF is one break; without this step an untrimmed load would add an empty line for the LF.
    // In a, CR, LF, b the next line starts at 3.
    if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;
    start = i + 1;
  }
  // After a final break start equals n, so the CR LF that GetText puts last adds no empty line on
  // reading.
  if (start < n) Add(text.mid(start), trimLines);
}
