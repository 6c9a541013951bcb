#pragma once
// HiddenIni: a file of the hidden-settings layout in memory. One section per settings key,
// headed "[Key]", with the lines "Type=", "Value=", "Comment=" and "UserFilter=". The built-in
// table (":/hidden/HiddenSettings.ini"), "UserSet.ini" and the partial export use it.
//
// Reading never fails and never throws: any bytes give some sections (binary or truncated
// input gives few or none). Text is decoded by the usual rule (BOM, else UTF-8, else
// Windows-1251). Section and line names match without regard to case; lines are trimmed;
// lines beginning with ";" and lines before the first section are ignored; a second section
// of a name already seen adds its lines to the first. Writing gives UTF-8 with CR LF, sections
// in their order, an empty line after each; Save() writes atomically.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class HiddenIni {
 public:
  HiddenIni() = default;
  static HiddenIni FromBytes(const QByteArray &bytes);
  // Reads `path`; a missing or unreadable file gives an empty document (and false).
  bool Load(const QString &path);
  QByteArray ToBytes() const;
  // Atomic write; false (with `error`) when the file cannot be written.
  bool Save(const QString &path, QString *error = nullptr) const;

  QStringList Sections() const;
  bool HasSection(const QString &name) const;
  // The line's value, `def` when the section or the line is missing.
  QString Value(const QString &section, const QString &name, const QString &def = QString()) const;
  bool HasValue(const QString &section, const QString &name) const;
  // Sets a line, adding the line or the section (at the end) when missing.
  void SetValue(const QString &section, const QString &name, const QString &value);
  void EraseSection(const QString &name);

  // The reading defaults of the layout.
  QString Type(const QString &section) const;     // upper-cased, "WRITEINTEGER" when missing
  int Category(const QString &section) const;     // "UserFilter", 1 when missing or no number

 private:
  struct Section {
    QString name;
    QList<QPair<QString, QString>> lines;
  };
  int IndexOf(const QString &name) const;
  QList<Section> sections_;
};
