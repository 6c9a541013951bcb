#pragma once
// IconPack: the icon packs of the file types page. A pack is a folder "Icons/<name>" beside
// the program holding its pictures as "<index>.png" (0, 1, 2, ...), optionally described by
// "Icons/<name>.xml":
//   <ICONLIB><AUTHOR name= ICQ= email= homepage= comments=/>
//            <ICONS><ICON id="3" Ext="AVI,MKV"/><ICON id="1" type="Video"/>...</ICONS></ICONLIB>
// An ICON with "Ext" names the icon of each listed extension; one with only "type" ("Video",
// "Sound", "PlayList") the icon of that group. The description is untrusted text: the reader
// never throws and ignores what it does not understand. Pure functions; any thread.
#include <QImage>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace qx::options {

struct IconPackInfo {
  QVector<QPair<QString, QString>> indexes;  // name=value list: extension or type name -> id
  QStringList author;                        // the author lines shown under the list
};

class IconPack {
 public:
  // The pack names in `iconsDir` (its folders), in natural order.
  static QStringList list(const QString &iconsDir);
  // The description's name=value list and author lines; empty for text that is no description.
  static IconPackInfo parse(const QByteArray &xml);
  // The icon index of an extension ("AVI") of the given type letter ("V", "A", "P"): its own
  // entry when it is a number, else its type's entry when that is a number, else 0; 0 when the
  // list has no entry for the extension.
  static int iconIndex(const QString &ext, const QString &typeLetter, const IconPackInfo &info);
  // The pack's picture of `index` scaled to size x size; null when the pack lacks it.
  static QImage icon(const QString &packDir, int index, int size);
  // The player's own icon, drawn at size x size: what a type shows without a pack.
  static QImage programIcon(int size);
};

}  // namespace qx::options
