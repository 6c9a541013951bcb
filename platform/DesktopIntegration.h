#pragma once
// DesktopIntegration: the freedesktop means by which a program becomes the one that opens a
// file type for the current user, shared by the player and the skin editor:
//   - a .desktop entry in $XDG_DATA_HOME/applications,
//   - MIME types of its own in $XDG_DATA_HOME/mime/packages (for types the system lacks),
//   - the default program of each type in $XDG_CONFIG_HOME/mimeapps.list (MimeAppsList),
//   - icons in the user's icon theme ($XDG_DATA_HOME/icons/hicolor).
// The folders are taken from the environment when the object is made (tests pass their own).
// mimeapps.list is the user's file: a malformed, unreadable or read-only one is reported and
// never written; a symbolic link is written through to its target. Icons carry their owner's
// name, and only icons of that owner are removed. GUI thread; the desktop's cache tools run
// synchronously (short).
#include "platform/MimeAppsList.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace qx::platform {

struct XdgRoots {
  QString configHome;  // $XDG_CONFIG_HOME, else ~/.config
  QString dataHome;    // $XDG_DATA_HOME, else ~/.local/share
  static XdgRoots fromEnvironment();
};

class DesktopIntegration {
 public:
  explicit DesktopIntegration(XdgRoots roots = XdgRoots::fromEnvironment());

  QString mimeAppsPath() const { return roots_.configHome + QStringLiteral("/mimeapps.list"); }
  QString applicationsDir() const { return roots_.dataHome + QStringLiteral("/applications"); }

  // The user's list; a missing file is an empty list. False with `error` when the file cannot
  // be read or is malformed.
  bool readMimeApps(MimeAppsList *list, QString *error) const;
  // False with `error` when the list could not be written now (read-only file or folder).
  bool mimeAppsWritable(QString *error) const;
  // Makes `id` the default of every type of `take` and takes it out of every type of
  // `giveBack` (the program listed after it becomes the default again), in one write. The
  // file is unchanged when it returns false.
  bool changeDefaults(const QString &id, const QStringList &take, const QStringList &giveBack, QString *error) const;

  // Writes applications/<id> with `content` and refreshes the desktop's cache of them.
  bool writeDesktopEntry(const QString &id, const QByteArray &content) const;
  void removeDesktopEntry(const QString &id) const;
  // Writes mime/packages/<name> (a shared-mime-info document) and rebuilds the user's MIME
  // database; removing does the same without it.
  bool writeMimePackage(const QString &name, const QByteArray &xml) const;
  void removeMimePackage(const QString &name) const;
  // Installs `image` as the icon `name` of `context` ("apps", "mimetypes") in the user's
  // hicolor theme at the image's size, marked as `owner`'s.
  bool installIcon(const QString &context, const QString &name, const QImage &image, const QString &owner) const;
  // Removes the icon of every size when it is `owner`'s; another program's icon stays.
  void removeIcon(const QString &context, const QString &name, const QString &owner) const;
  QString iconPath(const QString &context, const QString &name, int size) const;

  // The program as the first word of an Exec line: quoted only when the path needs it.
  static QString execProgram(const QString &exe);
  // The icon name of a MIME type ("video/x-matroska" -> "video-x-matroska").
  static QString mimeIconName(const QString &mime);
  // Runs a helper program; its standard output (trimmed), empty when it failed or is missing.
  static QString runTool(const QString &program, const QStringList &args);

 private:
  XdgRoots roots_;
};

}  // namespace qx::platform
