#pragma once
// Text that other programs wrote (subtitle files, the lines of M3U, PLS, LST, ASX and CUE lists).
// A byte-order mark decides (UTF-8, UTF-16 LE or BE); else valid UTF-8 is UTF-8; else the text is
// 8-bit in the user's legacy code page: the one Windows takes from the user's language. The
// player's own files keep decodeText of Files.h, so what it wrote before reads the same.
#include <QByteArray>
#include <QString>

namespace qx::platform {

// The legacy code page of the language of a POSIX locale name ("fr_FR.UTF-8", "sr_RS@latin",
// "zh_TW.Big5"), as Windows picks its own from its locale, under the name Qt's converters take:
// "windows-1251" for Cyrillic languages, "windows-1250" for Central European ones, "GB18030"
// or "Big5" for Chinese by territory, "Shift_JIS", "windows-949", ...; "windows-1252" for any
// other language and for "C", "POSIX" or no name.
QByteArray legacyCodePageOf(const QString &locale);
// The locale that names the user's character type: LC_ALL, then LC_CTYPE, then LANG (the first
// that is set and not empty); empty when none is. Read from the environment, not from the C
// library: the name need not be installed.
QString localeFromEnvironment();
// legacyCodePageOf(localeFromEnvironment()), as the environment stands (a look at three
// variables: cheap next to the read of the file it decodes).
QByteArray userLegacyCodePage();

// How a text file was encoded, so that it can be written back the same way.
struct TextEncoding {
  enum Kind { Utf8, Utf16LE, Utf16BE, CodePage };
  Kind kind = Utf8;
  bool bom = false;  // the file began with a byte-order mark
  QByteArray codePage;  // the code page's name, for CodePage
  bool operator==(const TextEncoding &) const = default;
};

// Text of a file another program wrote (see above), decoded with `codePage` when it is neither
// marked nor valid UTF-8; the encoding found in `encoding` when given.
QString decodeForeignText(const QByteArray &bytes, TextEncoding *encoding = nullptr);
QString decodeForeignText(const QByteArray &bytes, const QByteArray &codePage, TextEncoding *encoding = nullptr);
// `text` as a file in `encoding`: its byte-order mark first when it had one; characters that
// the code page lacks become '?'.
QByteArray encodeForeignText(const QString &text, const TextEncoding &encoding);

// 8-bit text in the named code page and back (a name Qt does not know reads as Latin-1).
QString decodeCodePage(const QByteArray &bytes, const QByteArray &codePage);
QByteArray encodeCodePage(const QString &text, const QByteArray &codePage);

}  // namespace qx::platform
