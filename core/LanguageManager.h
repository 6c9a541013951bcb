#pragma once
// The language table: every visible text of the player is looked up by a dotted language key
// in the file "Langs/<language>.txt" beside the program.
//
// File layout: lines "key=value", no sections. The key is everything before the first "="
// (blanks included, compared without regard to letter case); the value is everything after
// it, kept exactly. The first line with a key wins; lines without "=" are never found. The
// bytes are decoded by qx::platform::decodeText (BOM, else UTF-8, else Windows-1251).
#include <QHash>
#include <QString>
#include <QStringList>
#include <stdexcept>

class CLanguageManager {
 public:
  // Raised by Load when the language file is missing or unreadable.
  struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  // Language files larger than this (bytes), and anything but a regular file, are refused.
  static constexpr qint64 kMaxFileBytes = 16 << 20;

  CLanguageManager() = default;

  // Loads the language `name` from the "Langs" folder beside the program (an empty name
  // becomes "Russian"). The file name is matched without regard to letter case. Throws
  // LoadError when the file is missing or cannot be read; the table is then empty.
  void Load(const QString &name);
  // Loads the table from one file (Load uses it); throws LoadError when it is no regular file,
  // is larger than kMaxFileBytes or cannot be read.
  void LoadFile(const QString &path);
  // Replaces the table by the given text (one file's decoded contents).
  void LoadText(const QString &text);

  // The value of `key`; empty when no line has it.
  QString Get(const QString &key) const;
  bool Contains(const QString &key) const;

  QString Language() const { return language_; }
  const QStringList &Lines() const { return lines_; }

  // The path of the language file `name` (matched without case), or empty when it does not
  // exist. `langDir` defaults to the "Langs" folder beside the program.
  static QString FindLanguageFile(const QString &name, const QString &langDir = QString());
  static QString LanguageDir();

 private:
  QStringList lines_;
  QHash<QString, QString> index_;  // case-folded key -> value of its first line
  QString language_;
};

// The text of a language key in the current language. While the core object does not exist
// (inside its construction) the key is returned between "{" and "}"; afterwards a key the
// language file lacks gives an empty text.
QString Translate(const char *key);
QString Translate(const QString &key);
// The "cannot open" text naming what could not be opened (a file, a skin, the settings).
QString CantOpenText(const QString &what);
// The text for a media file that could not be opened, by its file name (a stream by its whole
// address): "cannot open", or where its name was not valid UTF-8 on disk
// (platform::nameLostInDecoding), that this is the cause.
QString CantOpenFileText(const QString &path);
// The "cannot save" text naming the file that could not be written.
QString CantSaveText(const QString &what);
