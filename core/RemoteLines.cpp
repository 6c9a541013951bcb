/*
 * Cuts received bytes into lines, holding an unfinished one until its end arrives, and reads a
 * line's code, repeat count and button name; the two steps share no state.
 */
#include "core/RemoteLines.h"

#include <QRegularExpression>

QStringList TRemoteLineReader::Feed(QByteArrayView bytes) {
  QStringList lines;
  qsizetype at = 0;
  while (at < bytes.size()) {
    const qsizetype end = bytes.indexOf('\n', at);
    // Bytes holding ab, a line end and cd return ab and keep cd for the next call.
    const qsizetype stop = end < 0 ? bytes.size() : end;
    if (!discarding_) {
      partial_.append(bytes.sliced(at, stop - at));
      if (partial_.size() > kMaxLine) {
        partial_.clear();
        // The rest of the line is skipped, across later calls too, until its line end clears the
        // flag.
        discarding_ = true;
        ++dropped_;
      }
    }
    if (end < 0) break;
    if (!discarding_) {
      if (partial_.endsWith('\r')) partial_.chop(1);
      lines << QString::fromUtf8(partial_);
    }
    partial_.clear();
    discarding_ = false;
    at = end + 1;
  }
  return lines;
}

void TRemoteLineReader::Reset() {
  partial_.clear();
  discarding_ = false;
  dropped_ = 0;
}

namespace {

bool isHex(const QString &field, int maxDigits) {
  if (field.isEmpty() || field.size() > maxDigits) return false;
  for (QChar c : field)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
  return true;
}

}  // namespace

TRemoteLine ParseRemoteLine(const QString &line, bool repeatDelay, int repeatDelayValue) {
  static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
  const QStringList fields = line.trimmed().split(blanks, Qt::SkipEmptyParts);
  TRemoteLine out;
  if (fields.size() < 3 || !isHex(fields[0], 16) || !isHex(fields[1], 8)) return out;
  const QString &count = fields[1];
  // The second digit is compared by character code: 0a is taken as A, code 65, so it is a repeat
  // from a repeatDelayValue of 65 up.
  const bool repeated = count.size() >= 2 && count[0] == u'0' && count[1].toUpper().unicode() >= u'1' &&
                        count[1].toUpper().unicode() <= repeatDelayValue;
  out.kind = repeatDelay && repeated ? TRemoteLine::Repeat : TRemoteLine::Run;
  out.button = fields[2];
  return out;
}
