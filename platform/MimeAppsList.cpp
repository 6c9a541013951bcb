/*
 * Edits a MIME defaults list held as an array of raw lines. parse() checks the whole text before
 * storing a line, and text() joins the lines again with the byte order mark and final newline it
 * noted. Lookups go from defaultsHeader() through entryLine() to the raw line, which is split
 * afresh on each call, so no index needs updating after an edit.
 */
#include "platform/MimeAppsList.h"

#include <QStringDecoder>

namespace qx::platform {

namespace {

bool isBlankOrComment(const QString &t) { return t.isEmpty() || t.startsWith(QLatin1Char('#')); }

bool isHeader(const QString &t) {
  // The size test refuses "[]", whose name would be empty.
  if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')) || t.size() < 3) return false;
  const QString name = t.mid(1, t.size() - 2);
  return !name.contains(QLatin1Char('[')) && !name.contains(QLatin1Char(']'));
}

// The key of an entry line ("key = value"), empty when the line is no entry.
QString keyOf(const QString &t) {
  const int eq = t.indexOf(QLatin1Char('='));
  return eq <= 0 ? QString() : t.left(eq).trimmed();
}

// Expects an entry line. It cuts at the first "=", so a later one stays in the value.
QString valueOf(const QString &t) { return t.mid(t.indexOf(QLatin1Char('=')) + 1).trimmed(); }

}  // namespace

bool MimeAppsList::parse(const QByteArray &text, QString *error) {
  lines_.clear();
  finalNewline_ = true;
  bom_ = false;
  auto fail = [&](const QString &why) {
    lines_.clear();
    bom_ = false;
    if (error) *error = why;
    return false;
  };
  if (text.contains('\0')) return fail(QStringLiteral("the file holds a NUL byte"));
  // ConvertInitialBom leaves a leading mark in the decoded string, where it can be noted and
  // removed; Stateless makes a sequence cut off at the end an error.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString decoded = utf8.decode(text);
  if (utf8.hasError()) return fail(QStringLiteral("the file is not UTF-8 text"));
  bom_ = decoded.startsWith(QChar(0xFEFF));
  if (bom_) decoded.remove(0, 1);
  QStringList lines = decoded.split(QLatin1Char('\n'));
  // "a\n" splits into "a" and "", and the empty piece only marks the final newline. Empty text
  // splits into one empty piece, which is dropped without setting the flag.
  finalNewline_ = lines.size() > 1 && lines.last().isEmpty();
  if (finalNewline_ || (lines.size() == 1 && lines.first().isEmpty())) lines.removeLast();
  bool inGroup = false;
  for (int i = 0; i < lines.size(); ++i) {
    // The checks use a trimmed copy; the stored line keeps its indentation and carriage return.
    QString t = lines[i];
    if (t.endsWith(QLatin1Char('\r'))) t.chop(1);
    t = t.trimmed();
    if (isBlankOrComment(t)) continue;
    if (t.startsWith(QLatin1Char('['))) {
      if (!isHeader(t)) return fail(QStringLiteral("line %1: a broken group header").arg(i + 1));
      inGroup = true;
      continue;
    }
    if (keyOf(t).isEmpty()) return fail(QStringLiteral("line %1: neither a group nor key=value").arg(i + 1));
    if (!inGroup) return fail(QStringLiteral("line %1: an entry before the first group").arg(i + 1));
  }
  lines_ = lines;
  return true;
}

QByteArray MimeAppsList::text() const {
  QString out = lines_.join(QLatin1Char('\n'));
  // A newly made object has finalNewline_ set but no lines, and must give empty text.
  if (finalNewline_ && !lines_.isEmpty()) out += QLatin1Char('\n');
  if (bom_) out.prepend(QChar(0xFEFF));
  return out.toUtf8();
}

int MimeAppsList::defaultsHeader() const {
  for (int i = 0; i < lines_.size(); ++i)
    if (lines_[i].trimmed() == QLatin1String(kDefaults)) return i;
  return -1;
}

// Blank lines and comments don't move the end: with the header at 0, an entry at 1, a blank at 2
// and the next header at 3, the result is 2. A group without entries gives header + 1.
int MimeAppsList::groupEnd(int header) const {
  int end = header + 1;
  for (int i = header + 1; i < lines_.size(); ++i) {
    const QString t = lines_[i].trimmed();
    if (t.startsWith(QLatin1Char('['))) break;
    if (!isBlankOrComment(t)) end = i + 1;
  }
  return end;
}

int MimeAppsList::entryLine(const QString &mime) const {
  const int header = defaultsHeader();
  if (header < 0) return -1;
  for (int i = header + 1; i < lines_.size(); ++i) {
    const QString t = lines_[i].trimmed();
    if (t.startsWith(QLatin1Char('['))) break;
    if (!isBlankOrComment(t) && keyOf(t) == mime) return i;
  }
  return -1;
}

QStringList MimeAppsList::splitIds(const QString &value) {
  QStringList ids;
  for (const QString &part : value.split(QLatin1Char(';'))) {
    const QString id = part.trimmed();
    // "a;;b;a;" gives a, b: empty pieces and repeats are dropped, and the first position counts.
    if (!id.isEmpty() && !ids.contains(id)) ids << id;
  }
  return ids;
}

QStringList MimeAppsList::defaults(const QString &mime) const {
  const int line = entryLine(mime);
  return line < 0 ? QStringList() : splitIds(valueOf(lines_[line].trimmed()));
}

QString MimeAppsList::defaultApp(const QString &mime) const {
  const QStringList ids = defaults(mime);
  return ids.isEmpty() ? QString() : ids.first();
}

void MimeAppsList::setDefault(const QString &mime, const QString &id) {
  QStringList ids = defaults(mime);
  // Already first: the line keeps its own spacing instead of being rewritten.
  if (!ids.isEmpty() && ids.first() == id) return;
  // Removing before prepending avoids a duplicate: "b;a;" with a chosen becomes "a;b;".
  ids.removeAll(id);
  ids.prepend(id);
  const QString entry = mime + QLatin1Char('=') + ids.join(QLatin1Char(';')) + QLatin1Char(';');
  const int line = entryLine(mime);
  if (line >= 0) {
    lines_[line] = entry;
    return;
  }
  int header = defaultsHeader();
  if (header < 0) {
    // A blank line sets the new group off from the text before it, unless one is there already.
    if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty()) lines_ << QString();
    lines_ << QLatin1String(kDefaults);
    header = lines_.size() - 1;
    finalNewline_ = true;
  }
  lines_.insert(groupEnd(header), entry);
}

void MimeAppsList::removeDefault(const QString &mime, const QString &id) {
  const int line = entryLine(mime);
  if (line < 0) return;
  QStringList ids = defaults(mime);
  // An entry that doesn't list the id is left exactly as written.
  if (!ids.contains(id)) return;
  ids.removeAll(id);
  if (ids.isEmpty()) {
    // A later entry of the same type would take effect once this line went: it stays, empty.
    bool later = false;
    for (int i = line + 1; i < lines_.size() && !later; ++i) {
      const QString t = lines_[i].trimmed();
      if (t.startsWith(QLatin1Char('['))) break;
      later = !isBlankOrComment(t) && keyOf(t) == mime;
    }
    if (later)
      lines_[line] = mime + QLatin1Char('=');
    else
      lines_.removeAt(line);
  } else
    lines_[line] = mime + QLatin1Char('=') + ids.join(QLatin1Char(';')) + QLatin1Char(';');
}

}  // namespace qx::platform
