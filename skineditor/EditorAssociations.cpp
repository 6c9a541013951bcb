/*
 * Makes the skin editor the default program for a skin file type, and takes that back. Assoc saves
 * the previous owner, writes the file type into the registry store, installs icons, MIME package
 * and desktop entry, and then asks the desktop to change its default. Unassoc restores the saved
 * values, but only where the editor still holds the type. The registry store and the desktop's own
 * list are separate, so each is checked for the current owner on its own.
 */
#include "skineditor/EditorAssociations.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "platform/DesktopIntegration.h"
#include "platform/Dialogs.h"
#include "platform/RegistryStore.h"

namespace qx::skineditor {

namespace {

using platform::RegistryStore;

const QString kClasses = QStringLiteral("Software\\Classes\\");
// Value under the extension's key that keeps the file type name registered there before the
// editor's.
const QString kBackup = QStringLiteral("QXSE_Backup");
const QString kBackupApp = QStringLiteral("QXSE_BackupApp");  // previous desktop default
const QString kOwner = QStringLiteral("qxse");                 // marks the icons as the editor's

RegistryStore &reg() { return RegistryStore::instance(RegistryStore::Root::CurrentUser); }

// The MIME package and the .desktop entry naming both skin types, written once per call.
void writeDesktopFiles(const platform::DesktopIntegration &desktop, const QString &exe) {
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  // The type name is spelled out here, in the desktop entry below and in mimeType(); all three
  // must agree, or the desktop will not connect the files with the editor. The icon name comes
  // from the same helper as the installed icons.
  for (const char *ext : {"qxs", "qxz"})
    xml += "  <mime-type type=\"application/x-" + QByteArray(ext) +
           "-skin\">\n    <comment>Velvane skin</comment>\n    <icon name=\"" +
           platform::DesktopIntegration::mimeIconName(EditorAssociations::mimeType(QLatin1String(ext))).toUtf8() +
           "\"/>\n    <glob pattern=\"*." + QByteArray(ext) + "\"/>\n  </mime-type>\n";
  xml += "</mime-info>\n";
  // The icons first, so that the rebuilt MIME database finds them.
  for (int size : {16, 32, 48}) {
    const QImage icon = EditorAssociations::editorIcon(size);
    desktop.installIcon(QStringLiteral("apps"), EditorAssociations::iconName(), icon, kOwner);
    for (const char *ext : {"qxs", "qxz"})
      desktop.installIcon(QStringLiteral("mimetypes"),
                          platform::DesktopIntegration::mimeIconName(EditorAssociations::mimeType(QLatin1String(ext))),
                          icon, kOwner);
  }
  desktop.writeMimePackage(QStringLiteral("qxse-skins.xml"), xml);
  // Only %1 and %2 are filled in by arg(); %f stays in the text, and the desktop replaces it with
  // the file to open.
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\nType=Application\nName=Velvane Skin Editor\n"
                            "Comment=Create and edit skins for the Velvane player\nExec=%1 %f\nIcon=%2\n"
                            "MimeType=application/x-qxs-skin;application/x-qxz-skin;\nNoDisplay=true\n")
                            .arg(platform::DesktopIntegration::execProgram(exe), EditorAssociations::iconName());
  desktop.writeDesktopEntry(EditorAssociations::desktopId(), entry.toUtf8());
}

}  // namespace

QImage EditorAssociations::editorIcon(int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it must be cleared before drawing.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Shapes are given as fractions of the size, so one drawing serves all sizes. Line widths stop
  // at one pixel: s / 24 would be 0.67 at size 16, while size 48 gives 2.
  const qreal s = size;
  // A skin's window: a blue caption over a grey face.
  p.setPen(QPen(QColor(0x20, 0x20, 0x28), std::max(1.0, s / 24)));
  p.setBrush(QColor(0xd8, 0xd8, 0xdc));
  const QRectF window(s * 0.06, s * 0.12, s * 0.78, s * 0.7);
  p.drawRoundedRect(window, s * 0.06, s * 0.06);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x3a, 0x6e, 0xc8));
  p.drawRect(QRectF(window.left() + s * 0.03, window.top() + s * 0.03, window.width() - s * 0.06, s * 0.14));
  // A pen across it, point down to the left.
  QPainterPath pen;
  // The first point is the tip of the pen, at the lower left.
  pen.moveTo(s * 0.42, s * 0.86);
  pen.lineTo(s * 0.5, s * 0.66);
  pen.lineTo(s * 0.86, s * 0.3);
  pen.lineTo(s * 0.96, s * 0.4);
  pen.lineTo(s * 0.6, s * 0.76);
  pen.closeSubpath();
  p.setBrush(QColor(0xf0, 0xa0, 0x20));
  p.setPen(QPen(QColor(0x60, 0x30, 0x00), std::max(1.0, s / 32)));
  p.drawPath(pen);
  return img;
}

QString EditorAssociations::mimeType(const QString &ext) {
  return QStringLiteral("application/x-%1-skin").arg(ext);
}

QString EditorAssociations::queryDefault(const QString &mime) {
  return platform::DesktopIntegration::runTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime});
}

void EditorAssociations::Assoc(const QString &ext, const QString &exe) {
  RegistryStore &r = reg();
  const RegistryStore::Batch batch(r);  // the values below are saved as one change of the file
  const QString key = kClasses + QLatin1Char('.') + ext, progId = QStringLiteral("QXSE.") + ext;
  const QString mime = mimeType(ext);
  r.createKey(key);
  // Backups are taken only when the editor does not hold the type yet. If ".qxs" named
  // "Other.Skin", that name is saved and "QXSE.qxs" takes its place; a second call skips this
  // block, which would otherwise overwrite the backup with the editor's own name.
  if (r.readString(key, QString()).value_or(QString()) != progId) {
    r.writeString(key, kBackup, r.readString(key, QString()).value_or(QString()));
    // Must be asked before changeDefaults below, after which the answer would be the editor
    // itself.
    const QString before = queryDefault(mime);
    // If the editor is already the desktop default, an empty name is saved, so that Unassoc does
    // not put the editor back.
    r.writeString(key, kBackupApp, before == desktopId() ? QString() : before);
    r.writeString(key, QString(), progId);
  }
  // From here on everything is written on each call, so a changed program path is brought up to
  // date.
  r.createKey(kClasses + progId);
  r.writeString(kClasses + progId, QString(), QStringLiteral("Шкурка проигрывателя Velvane"));
  r.createKey(kClasses + progId + QStringLiteral("\\DefaultIcon"));
  r.writeString(kClasses + progId + QStringLiteral("\\DefaultIcon"), QString(), exe + QStringLiteral(",0"));
  r.createKey(kClasses + progId + QStringLiteral("\\Shell\\Open\\Command"));
  // The quotes keep paths with spaces in one piece. No arg() is applied, so "%1" is stored as it
  // stands, as the place of the file name.
  r.writeString(kClasses + progId + QStringLiteral("\\Shell\\Open\\Command"), QString(),
                QLatin1Char('"') + exe + QStringLiteral("\" \"%1\""));
  const platform::DesktopIntegration desktop;
  // The desktop entry is written before it is made the default, since the default refers to it by
  // its id.
  writeDesktopFiles(desktop, exe);
  QString error;
  if (!desktop.changeDefaults(desktopId(), {mime}, {}, &error)) platform::dialogs().error(nullptr, error);
}

void EditorAssociations::Unassoc(const QString &ext) {
  RegistryStore &r = reg();
  const RegistryStore::Batch batch(r);  // the values below are saved as one change of the file
  const QString key = kClasses + QLatin1Char('.') + ext, progId = QStringLiteral("QXSE.") + ext;
  // If another program has taken the extension since, its registration and the desktop default are
  // left untouched.
  if (!r.keyExists(key) || r.readString(key, QString()).value_or(QString()) != progId) return;
  // Read now, because the value is deleted below and needed only at the end.
  const QString backupApp = r.readString(key, kBackupApp).value_or(QString());
  // Without a saved name the default value becomes empty.
  r.writeString(key, QString(), r.readString(key, kBackup).value_or(QString()));
  r.deleteValue(key, kBackup);
  r.deleteValue(key, kBackupApp);
  r.deleteKey(kClasses + progId);
  const QString mime = mimeType(ext);
  if (queryDefault(mime) != desktopId()) return;  // the desktop gave the type to another program
  // The program listed after the editor becomes the default again; a backup kept by an
  // earlier version of the editor is put back when nothing else is listed.
  const platform::DesktopIntegration desktop;
  QString error;
  if (!desktop.changeDefaults(desktopId(), {}, {mime}, &error)) {
    platform::dialogs().error(nullptr, error);
    return;
  }
  platform::MimeAppsList list;
  // The order of the conditions matters: readMimeApps must fill the list before defaultApp is
  // asked.
  if (!backupApp.isEmpty() && desktop.readMimeApps(&list, &error) && list.defaultApp(mime).isEmpty())
    desktop.changeDefaults(backupApp, {mime}, {}, &error);
}

}  // namespace qx::skineditor
