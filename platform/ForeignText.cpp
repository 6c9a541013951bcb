// Text that other programs wrote: the user's legacy code page and the decoding and encoding.
#include "platform/ForeignText.h"

#include "platform/Files.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

namespace qx::platform {

namespace {

// Languages by the code page Windows gives their locales (Latin scripts where a language has
// two; the other script is named by a modifier below).
struct CodePageOfLanguages {
  const char *codePage;
  // Lower case, since legacyCodePageOf lowers the locale's name before it looks here and the match
  // is exact.
  QStringList languages;
};

// No language stands in two rows, so the order of the rows does not matter. Chinese is absent
// because its code page depends on the territory, which legacyCodePageOf settles before it comes
// here.
const CodePageOfLanguages kCodePages[] = {
    {"windows-1251", {"ru", "uk", "be", "bg", "sr", "mk", "kk", "ky", "tt", "mn", "tg", "ba", "sah"}},
    {"windows-1250", {"cs", "pl", "sk", "sl", "hu", "hr", "ro", "bs", "sq", "hsb", "dsb", "tk"}},
    {"windows-1253", {"el"}},
    {"windows-1254", {"tr", "az", "uz"}},
    {"windows-1255", {"he", "iw"}},
    {"windows-1256", {"ar", "fa", "ur", "ug", "ckb", "sd"}},
    {"windows-1257", {"et", "lv", "lt"}},
    {"windows-1258", {"vi"}},
    {"windows-874", {"th"}},
    {"Shift_JIS", {"ja"}},
    {"windows-949", {"ko"}},
};

// Each call converts its input as a whole. A sequence cut off at the end of the bytes then counts
// as an error instead of being held for a next call, which the UTF-8 test in decodeForeignText
// relies on.
const QStringConverter::Flags kStateless = QStringConverter::Flag::Stateless;

}  // namespace

QByteArray legacyCodePageOf(const QString &locale) {
  QString name = locale.trimmed().toLower();
  QString modifier;
  // The modifier is taken before the cut at the dot: in "sr_RS.UTF-8@latin" it follows the
  // encoding and would be lost with it.
  if (const qsizetype at = name.indexOf(u'@'); at >= 0) {
    modifier = name.mid(at + 1);
    name.truncate(at);
  }
  if (const qsizetype dot = name.indexOf(u'.'); dot >= 0) name.truncate(dot);
  // Lets names written with hyphens, such as "zh-Hant-TW", split like POSIX ones.
  name.replace(u'-', u'_');
  QStringList parts = name.split(u'_', Qt::SkipEmptyParts);  // language, then script or territory
  const QString language = parts.isEmpty() ? QString() : parts.takeFirst();
  if (language == QLatin1String("zh")) {
    for (const QString &p : parts)
      if (p == QLatin1String("tw") || p == QLatin1String("hk") || p == QLatin1String("mo") || p == QLatin1String("hant"))
        return "Big5";
    // Reached by "zh" alone and by "zh_CN".
    return "GB18030";
  }
  // Serbian in Latin letters is Central European; Uzbek and Azeri in Cyrillic ones are Cyrillic.
  const bool latin = modifier == QLatin1String("latin") || parts.contains(QLatin1String("latn"));
  const bool cyrillic = modifier == QLatin1String("cyrillic") || parts.contains(QLatin1String("cyrl"));
  // These two exceptions come before the table, whose rows would give "sr" windows-1251 and "uz"
  // and "az" windows-1254. So "sr_RS@latin" ends here, while plain "sr_RS" goes on to its row.
  if (language == QLatin1String("sr") && latin) return "windows-1250";
  if ((language == QLatin1String("uz") || language == QLatin1String("az")) && cyrillic) return "windows-1251";
  for (const CodePageOfLanguages &row : kCodePages)
    if (row.languages.contains(language)) return row.codePage;
  return "windows-1252";
}

QString localeFromEnvironment() {
  for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    // Trimmed, so a variable holding only spaces counts as unset and the next one is asked.
    const QString value = qEnvironmentVariable(variable).trimmed();
    if (!value.isEmpty()) return value;
  }
  return QString();
}

QByteArray userLegacyCodePage() { return legacyCodePageOf(localeFromEnvironment()); }

QString decodeCodePage(const QByteArray &bytes, const QByteArray &codePage) {
  QStringDecoder decoder(codePage.constData(), kStateless);
  // Latin-1 gives each byte the character of the same number, so no byte is lost, and
  // encodeCodePage falls back the same way.
  if (!decoder.isValid()) return QString::fromLatin1(bytes);
  return decoder(bytes);
}

QByteArray encodeCodePage(const QString &text, const QByteArray &codePage) {
  QStringEncoder encoder(codePage.constData(), kStateless);
  if (!encoder.isValid()) return text.toLatin1();
  QByteArray out = encoder(text);
  if (!encoder.hasError()) return out;
  // Some character is not in the code page (the converter puts its own substitute in): each
  // character on its own, those that fail as '?'.
  out.clear();
  for (qsizetype i = 0; i < text.size();) {
    // A surrogate pair is taken as one character, so an emoji the code page lacks gives one '?'
    // and not two.
    const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
    // A new encoder for each character, so that an error belongs to that character alone.
    QStringEncoder one(codePage.constData(), kStateless);
    const QByteArray bytes = one(QStringView(text).mid(i, n));
    out += one.hasError() ? QByteArray("?") : bytes;
    i += n;
  }
  return out;
}

QString decodeForeignText(const QByteArray &bytes, TextEncoding *encoding) {
  return decodeForeignText(bytes, userLegacyCodePage(), encoding);
}

QString decodeForeignText(const QByteArray &bytes, const QByteArray &codePage, TextEncoding *encoding) {
  TextEncoding found;
  QString text;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    found = {TextEncoding::Utf8, true, {}};
    text = decodeText(bytes);
  } else if (bytes.startsWith("\xFF\xFE")) {
    found = {TextEncoding::Utf16LE, true, {}};
    text = decodeText(bytes);
  } else if (bytes.startsWith("\xFE\xFF")) {
    found = {TextEncoding::Utf16BE, true, {}};
    text = decodeText(bytes);
  } else {
    QStringDecoder utf8(QStringConverter::Utf8, kStateless);
    // The decoding is also the test. Plain ASCII and empty input pass it and leave `found` at its
    // default, UTF-8 without a mark.
    text = utf8(bytes);
    if (utf8.hasError()) {
      // The code page is kept with the result, so encodeForeignText writes the text back in it
      // even if the locale has changed since.
      found = {TextEncoding::CodePage, false, codePage};
      text = decodeCodePage(bytes, codePage);
    }
  }
  if (encoding) *encoding = found;
  return text;
}

QByteArray encodeForeignText(const QString &text, const TextEncoding &encoding) {
  switch (encoding.kind) {
    case TextEncoding::CodePage:
      return encodeCodePage(text, encoding.codePage);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      const bool le = encoding.kind == TextEncoding::Utf16LE;
      QStringEncoder utf16(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE, kStateless);
      // The mark is added by hand because the encoder, not given the flag for it, writes none. The
      // length is explicit: two bytes.
      QByteArray out = encoding.bom ? QByteArray(le ? "\xFF\xFE" : "\xFE\xFF", 2) : QByteArray();
      return out + utf16(text);
    }
    case TextEncoding::Utf8:
      break;
  }
  return (encoding.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
}

}  // namespace qx::platform
