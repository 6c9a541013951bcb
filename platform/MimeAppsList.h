#pragma once
// MimeAppsList: the text of a freedesktop "mimeapps.list" (the user's choice of the program
// that opens each MIME type), read and edited line by line so that every line the edit does
// not concern stays exactly as it was: comments, other groups, unknown keys, blank lines.
//
// Only the group "[Default Applications]" is edited. Its entries are "type=id;id;...": the
// desktop takes the first listed program that exists. Making a program the default puts it
// first and keeps the others after it, so taking it out again gives the type back to the
// program that had it before, however often it was made the default in between.
//
// A text that is not a well-formed list (invalid UTF-8, a NUL, a line that is neither blank,
// a comment, a "[group]" header nor "key=value", an entry before the first group) is refused
// whole: parse() fails and the caller must not write the file, so nothing of it is lost.
// A value object; no I/O.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qx::platform {

class MimeAppsList {
 public:
  // Reads `text`; false with `error` (a short English reason with the line number) when it is
  // malformed, and the list is then empty.
  bool parse(const QByteArray &text, QString *error = nullptr);
  QByteArray text() const;

  // The desktop ids listed as the type's default, in order (empty when none).
  QStringList defaults(const QString &mime) const;
  QString defaultApp(const QString &mime) const;
  // Puts `id` first in the type's default list (once), the other ids after it.
  void setDefault(const QString &mime, const QString &id);
  // Takes `id` out of the type's default list; the entry goes when nothing is left in it.
  void removeDefault(const QString &mime, const QString &id);

 private:
  static constexpr const char *kDefaults = "[Default Applications]";
  int defaultsHeader() const;            // line of the group header, -1 when none
  int entryLine(const QString &mime) const;  // line of the type's entry in the group, -1
  int groupEnd(int header) const;        // first line after the group's last entry
  static QStringList splitIds(const QString &value);

  QStringList lines_;
  bool finalNewline_ = true;
  bool bom_ = false;  // the text began with a byte order mark, kept on writing
};

}  // namespace qx::platform
