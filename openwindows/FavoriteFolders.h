#pragma once
// The ten favourite folders of the own open window and their file "Favorite.ini" in the data
// folder: section "Favorites" with the keys "Path0" to "Path9" (a missing key reads as the home
// folder). The file is rewritten whole from what was read, so sections and keys that others put
// there stay. Widget-free.
#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace qx::openwindows {

// An INI document kept in its order: sections with their "key=value" lines.
class IniDocument {
 public:
  // Lines "[name]" open a section, "key=value" lines belong to the last one (lines before
  // the first section are kept in a nameless one); other lines are dropped. UTF-8 (a byte-order
  // mark is skipped); at most 1 MiB is read.
  static IniDocument Parse(const QByteArray &bytes);
  QByteArray Format() const;
  // Section and key names compare without regard to letter case.
  QString Value(const QString &section, const QString &key, const QString &fallback) const;
  void SetValue(const QString &section, const QString &key, const QString &value);

 private:
  struct Section {
    QString name;
    QVector<QPair<QString, QString>> entries;
  };
  QVector<Section> sections_;
};

// The ten folders of "Favorite.ini" (the home folder for a missing key).
QStringList ReadFavoriteFolders(const IniDocument &ini);
void WriteFavoriteFolders(IniDocument &ini, const QStringList &folders);

// The height of a list row for a type size: 1.5 times it, halves to the even neighbour.
int FavoriteRowHeight(int fontSize);

}  // namespace qx::openwindows
