#pragma once
// The editor's language table: "Langs/<name>.txt" beside the program, key=value lines.
// Keys match without regard to letter case; the first line with a key wins; a missing key
// gives an empty text.
#include <QHash>
#include <QString>
#include <functional>

namespace qx::skineditor {

class TLng {
 public:
  // Folder holding the language files; default: "Langs" beside the program.
  explicit TLng(QString langsDir = QString());

  // Loads Langs/<name>.txt (file name matched without letter case); an empty name means
  // "Russian". A missing English file is replaced by the copy built into the program. Any
  // other missing file shows "No language files found!" through `notify` and leaves the
  // table empty. Keys the file lacks take the built-in English text.
  bool Load(const QString &name, const std::function<void(const QString &)> &notify = {});
  // Parses the text of a language file (any line ends).
  void loadText(const QString &text);
  QString get(const QString &key) const;
  bool hasFile(const QString &name) const;
  QString fileOf(const QString &name) const;
  const QString &LangName() const { return m_langName; }
  const QString &langsDir() const { return m_dir; }
  bool isEmpty() const { return m_values.isEmpty(); }

 private:
  QString m_dir, m_langName;
  QHash<QString, QString> m_values;  // lower-cased key -> value
};

}  // namespace qx::skineditor
