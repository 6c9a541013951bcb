#pragma once
// Makes the editor the program that opens skin archives (".qxs", ".qxz") and takes that back.
// The registry store keeps the association and the previous owner as the editor's own record
// ("Software\Classes"); the desktop really opens the files through freedesktop means
// (platform/DesktopIntegration, shared with the player): a .desktop entry and the package MIME
// types in $XDG_DATA_HOME, and the editor first in the type's defaults in mimeapps.list. Skin
// files take the editor's icon: it goes into the user's hicolor theme as the types' icon and
// as the entry's.
// Removing gives the type back to the program that had it before. A mimeapps.list that cannot
// be changed is reported and left as it was. GUI thread; runs the short helper programs
// synchronously.
#include <QImage>
#include <QString>

namespace qx::skineditor {

class EditorAssociations {
 public:
  // `ext` is "qxs" or "qxz"; `exe` the editor's program file.
  static void Assoc(const QString &ext, const QString &exe);
  // Does nothing when another program took the type meanwhile.
  static void Unassoc(const QString &ext);

  static QString mimeType(const QString &ext);  // "application/x-qxs-skin"
  static QString desktopId() { return QStringLiteral("qxse.desktop"); }
  // The desktop's current default program for the type (a .desktop id; empty when none).
  static QString queryDefault(const QString &mime);
  // The editor's icon, drawn at `size` pixels: a pen over a skin's window.
  static QImage editorIcon(int size);
  static QString iconName() { return QStringLiteral("velvane-qxse"); }
};

}  // namespace qx::skineditor
