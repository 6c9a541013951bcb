// The own playlist format ".qxp": one block per entry (path line, then ">N" title, ">H" key,
// ">D" duration, ">B" bookmarks, ">L" for the playing entry, an empty line), UTF-16 LE with
// a byte-order mark and CR LF line ends.
#include "playlist/PlayList.h"

#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/Files.h"
#include "playlist/ForeignLists.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QSysInfo>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

namespace S = qx::settings;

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

bool TPlayList::AddFromQXP(const QString &fileName) {
  return readList(fileName, &TPlayList::readQxpFile) != ListRead::Failed;
}

bool TPlayList::readQxpFile(const QString &fileName) {
  host_.Log(QStringLiteral("+TPlayList.AddFromQXP(%1)").arg(fileName));
  QFile file(fileName);
  // Every way out closes the step, so the log's nesting stays right for the rest of the run.
  const auto leave = [&](const QString &why) {
    host_.Log(why);
    host_.Log(QStringLiteral("-TPlayList.AddFromQXP"));
    return false;
  };
  const QFileInfo info(fileName);
  if (!info.isFile()) return leave(QStringLiteral(" File not exists, leaving"));
  if (info.size() > qx::playlist::kMaxListFileBytes)
    return leave(QStringLiteral(" Playlist file too large (%1 bytes), not read").arg(info.size()));
  if (!qx::platform::openRegularFile(file, fileName)) return leave(QStringLiteral(" Unable to read the playlist file"));
  // Read no further than the size looked at (within the limit), should the file grow meanwhile.
  const QByteArray bytes = file.read(info.size());
  const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
  if (!utf16 && bytes.contains('\0'))
    return leave(QStringLiteral(" Not a playlist file (binary data), nothing read: ") + fileName);
  BeginUpdate();
  // Room for every path line up front, so the list and its index fill without regrowing.
  if (!bytes.startsWith("\xFE\xFF")) {
    const qsizetype pathLines =
        bytes.startsWith("\xFF\xFE")
            ? countPathLines(QStringView(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2))
            : countPathLines(QByteArrayView(bytes));
    Entries.Reserve(int(std::min<qsizetype>(pathLines, INT_MAX)));
  }
  int current = -1;
  QString lastPath;
  bool lastAdded = false;
  int broken = 0;
  // Lines are looked at in place; only a path line becomes a text of its own (the entry's).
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
          lastAdded = false;
          lastPath.clear();
          continue;
        }
        lastPath = line.toString();
        if (!qx::playlist::ListPathAllowed(lastPath)) {
          host_.Log(QStringLiteral(" Address not allowed in a list, skipped: ") + lastPath.left(200));
          lastAdded = false;
          lastPath.clear();
          continue;
        }
        lastAdded = AddEntry(lastPath, QString(), true, false);
        continue;
      }
      if (Entries.IsEmpty() || line.size() < 2) continue;
      const QChar tag = line[1];
      const QStringView value = line.size() > 3 ? line.sliced(3) : QStringView();
      TPlayEntry *last = Entries.Last();
      switch (tag.unicode()) {
        case u'N':
          // A title equal to the name shares its text (most entries of a large list).
          if (lastAdded) last->Title = value == last->Name() ? last->Name() : value.toString();
          break;
        case u'D':
          if (lastAdded) {
            bool ok = false;
            const qint64 d = value.trimmed().toLongLong(&ok);
            if (!ok) {
              host_.Log(QStringLiteral(" Exception while parsing QXP file ;("));
              ++broken;
            } else {
              last->Duration = d > 0 ? d : 0;
            }
          }
          break;
        case u'H':
          if (lastAdded) last->MediaKey = value.toString();
          break;
        case u'B':
          if (lastAdded) {
            // The time runs to the first blank (hours may have more than two digits), the name
            // is the rest; anything else is read at the fixed columns of the two-digit form.
            const QString rest = value.toString();
            const qsizetype blank = rest.indexOf(u' ');
            const QString time = blank < 0 ? rest : rest.left(blank);
            if (qxpTimePattern().match(time).hasMatch())
              last->AddBookmark(blank < 0 ? QString() : rest.mid(blank + 1), QxpParseTime(time));
            else
              last->AddBookmark(rest.mid(13), QxpParseTime(rest.left(12)));
          }
          break;
        case u'L': {
          // The entry of the last path line: the one just added, or the one already listed
          // under that path; a refused path leaves the current entry as it is.
          const int index = lastAdded ? Count() - 1 : (lastPath.isEmpty() ? -1 : IndexOfEntry(lastPath));
          if (index >= 0) current = index;
          break;
        }
        default:
          break;
      }
    }
  });
  if (broken > 0) host_.Log(QStringLiteral(" %1 broken line(s) skipped in %2").arg(broken).arg(fileName));
  EndUpdate();
  host_.SetGridCursor(current);
  SetCurrentIndex(current);
  Changed();
  host_.Log(QStringLiteral(" Count: %1").arg(Count()));
  if (current >= 0 && current < Count()) Entries.At(current)->Selected = true;
  host_.RequestMissingCheck();
  host_.Log(QStringLiteral("-TPlayList.AddFromQXP"));
  return true;
}

QByteArray TPlayList::qxpBytes(const QString &fileName) const {
  CXMLPrefs *prefs = host_.Prefs();
  const int marked = PlayingIndex() >= 0 ? PlayingIndex() : host_.GridCursor();
  const bool erase = prefs && S::Playlist_EraseOnExit.get(prefs) &&
                     QFileInfo(fileName).fileName().toLower() == QLatin1String("qx.qxp");
  QString out;
  if (Entries.IsEmpty() || erase) {
    out = QStringLiteral("\r\n");
  } else {
    for (int i = 0; i < Count(); ++i) {
      const TPlayEntry *e = Entries.At(i);
      out += e->FullPath + QLatin1String("\r\n");
      out += QStringLiteral(">N ") + e->Title + QLatin1String("\r\n");
      if (!e->MediaKey.isEmpty()) out += QStringLiteral(">H ") + e->MediaKey + QLatin1String("\r\n");
      out += QStringLiteral(">D %1\r\n").arg(e->Duration);
      for (const TBookMark &b : e->Bookmarks)
        out += QStringLiteral(">B ") + QxpTimeText(b.Time) + u' ' + b.Name + QLatin1String("\r\n");
      if (i == marked) out += QStringLiteral(">L\r\n");
      out += QLatin1String("\r\n");
    }
  }
  QByteArray bytes("\xFF\xFE", 2);
  bytes.append(reinterpret_cast<const char *>(out.utf16()), out.size() * 2);
  return bytes;
}

namespace {
constexpr auto kUnchangedText = "Unchanged since the last save: not written again";
}  // namespace

bool TPlayList::SaveToQXP(const QString &fileName, QString *errorOut) {
  host_.Log(QStringLiteral("+TPlayList.SaveToQXP(%1)").arg(fileName));
  if (!host_.Prefs()) {
    host_.Log(QStringLiteral("Prefs are dead?"));
    host_.Log(QStringLiteral("-TPlaylist.SaveToQxp"));
    return false;
  }
  if (!qxpWriter_) qxpWriter_ = std::make_unique<TQxpWriter>();
  QString error;
  const TQxpWriter::Result r = qxpWriter_->Write(fileName, qxpBytes(fileName), &error);
  if (r == TQxpWriter::Result::Unchanged) host_.Log(QStringLiteral(" ") + QLatin1String(kUnchangedText));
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
  host_.Log(QStringLiteral(" TPlayList.SaveToQXP(%1) in the background").arg(fileName));
  if (!qxpWriter_) qxpWriter_ = std::make_unique<TQxpWriter>();
  qxpWriter_->WriteLater(fileName, qxpBytes(fileName),
                         [this, fileName, done = std::move(done)](TQxpWriter::Result r, const QString &error) {
                           if (r == TQxpWriter::Result::Unchanged)
                             host_.Log(QStringLiteral(" ") + QLatin1String(kUnchangedText));
                           else if (r == TQxpWriter::Result::Failed)
                             host_.Log(QStringLiteral(" Unable to write the playlist: ") + error);
                           else
                             host_.Log(QStringLiteral(" Written in the background: ") + fileName);
                           if (done) done(r != TQxpWriter::Result::Failed, error);
                         });
}
