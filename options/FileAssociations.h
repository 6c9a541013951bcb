#pragma once
// FileAssociations: makes the player the program that opens the file types chosen on the file
// types page, with the desktop's own means (platform/DesktopIntegration):
//   - the desktop entry "velvane-qx.desktop" (Exec = the running program, MimeType = the
//     types it holds now), present while at least one type is associated;
//   - each chosen type's MIME types led by that entry in the user's mimeapps.list, the program
//     that had the type before kept after it, so unchecking gives the type back to it however
//     often the type was stored in between (our own entry is never kept as "the previous");
//   - the chosen icon of each type installed under the type's icon name in the user's icon
//     theme (marked as ours; another program's icon stays);
//   - own MIME types ("application/x-velvane-<ext>") for extensions the system knows none for.
// A type is associated when every one of its MIME types has our entry as the default. A
// malformed, unreadable or read-only mimeapps.list stops the pass before anything is written
// and is reported through `error`. GUI thread.
#include "platform/DesktopIntegration.h"

#include <QImage>
#include <QSet>
#include <QString>
#include <QVector>

namespace qx::options {

struct FileTypeRow {
  QString id;    // "AVI", as the settings' file-type table holds it
  QString type;  // "P", "V" or "A"
  QString desc;
};

class FileAssociations {
 public:
  struct Choice {
    FileTypeRow row;
    bool checked = false;
    QImage icon;  // null: the program's own icon
  };

  explicit FileAssociations(QString exe, platform::DesktopIntegration desktop = platform::DesktopIntegration());

  static QString desktopId() { return QStringLiteral("velvane-qx.desktop"); }
  // The MIME types of a row: those the desktop knows for "*.<ext>" that fit its group
  // (video or application types for video, audio or application for audio, any but text for
  // playlists), else the own type.
  static QStringList mimeTypes(const FileTypeRow &row);
  static QString ownMimeType(const QString &ext);

  // The ids of the rows associated now; false with `error` when mimeapps.list cannot be read.
  bool associated(const QVector<FileTypeRow> &rows, QSet<QString> *ids, QString *error) const;
  // Associates the checked rows and gives the unchecked ones back. False with `error` when
  // the user's mimeapps.list is malformed or read-only: then nothing was changed.
  bool apply(const QVector<Choice> &choices, QString *error) const;

  // What the desktop entry offers besides the file types: folder verbs ("Play in" for folders,
  // the entry's "Play in" and "Enqueue" actions) and AutoPlay (disc and media content types).
  struct Integration {
    bool folderVerbs = false;
    bool autoPlay = false;
  };
  void SetIntegration(Integration integration) { integration_ = integration; }

 private:
  QString exe_;
  platform::DesktopIntegration desktop_;
  Integration integration_;
};

}  // namespace qx::options
