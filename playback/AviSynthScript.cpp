/*
 * Turns a template into a script file in one pass: the file is checked and read, its bytes decoded
 * to text, the placeholders filled in, and the text's UTF-16 units written to the target. A
 * byte-order mark travels through as the first character, so expansion copies it like other text.
 * The target is touched only by the last step, so a template that is refused or cannot be opened
 * leaves an older script alone.
 */
#include "playback/AviSynthScript.h"

#include "platform/Files.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Bytes without a byte-order mark that look like UTF-16 LE: zero high bytes (as ASCII-range
// characters have) outnumber zero low bytes. UTF-8 and 8-bit text hold no zeros at all.
bool looksLikeUtf16Le(const QByteArray &bytes) {
  // The bytes 41 00 42 00 ("AB") give zeroHigh 2 and zeroLow 0, so true. Empty input gives false.
  qsizetype zeroHigh = 0, zeroLow = 0;
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    if (bytes.at(i) == 0) ++zeroLow;
    if (bytes.at(i + 1) == 0) ++zeroHigh;
  }
  return zeroHigh > 0 && zeroHigh > zeroLow;
}

}  // namespace

QString decodeAviSynthTemplate(const QByteArray &bytes) {
  const bool bom = bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
                   bytes.startsWith("\xFE\xFF");
  if (bom) return QChar(0xFEFF) + qx::platform::decodeText(bytes);
  // Tested before the fallback because a zero byte is valid UTF-8 and would not reveal the wrong
  // encoding there.
  if (looksLikeUtf16Le(bytes))  // a trailing odd byte is dropped
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
  return qx::platform::decodeText(bytes);
}

QString ExpandAviSynthTemplate(const QString &templateText, const QString &mediaPath,
                               const QString &pluginsDir) {
  static const QString kSource = QStringLiteral("{SOURCE}");
  static const QString kPlugs = QStringLiteral("{PLUGS}");
  const QString source = QLatin1Char('"') + mediaPath + QLatin1Char('"');
  QString out;
  out.reserve(templateText.size() + source.size());
  qsizetype i = 0;
  while (i < templateText.size()) {
    if (templateText.at(i) == QLatin1Char('{')) {
      const QStringView rest = QStringView(templateText).mid(i);
      if (rest.startsWith(kSource, Qt::CaseInsensitive)) {
        out += source;
        i += kSource.size();
        continue;
      }
      if (rest.startsWith(kPlugs, Qt::CaseInsensitive)) {
        out += pluginsDir;
        i += kPlugs.size();
        continue;
      }
    }
    // A brace that opens neither placeholder is copied like any other character.
    out += templateText.at(i++);
  }
  return out;
}

bool WriteAviSynthScript(const QString &templatePath, const QString &mediaPath,
                         const QString &pluginsDir, const QString &targetPath, QString *error) {
  // A link is followed to a regular file; a FIFO or device would never end the read.
  const QFileInfo info(templatePath);
  if (!info.isFile() || info.size() > kMaxAviSynthTemplateBytes) {
    if (error)
      *error = QStringLiteral("the template \"%1\" is no regular file of at most %2 bytes")
                   .arg(templatePath)
                   .arg(kMaxAviSynthTemplateBytes);
    return false;
  }
  QFile in(templatePath);
  if (!in.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read the template \"%1\"").arg(templatePath);
    return false;
  }
  // Bounded by the size checked above, so a file that has grown since cannot exceed the limit.
  const QByteArray bytes = in.read(info.size());
  const QString text = decodeAviSynthTemplate(bytes);
  const QString script = ExpandAviSynthTemplate(text, mediaPath, pluginsDir);
  // Two bytes for each UTF-16 unit, without the terminating zero.
  const QByteArray out(reinterpret_cast<const char *>(script.utf16()), script.size() * 2);
  return qx::platform::writeFileAtomically(targetPath, out, error);
}
