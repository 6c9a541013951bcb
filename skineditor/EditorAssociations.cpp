#include "skineditor/EditorAssociations.h"


#include "platform/DesktopIntegration.h"
#include "platform/Dialogs.h"
#include "platform/RegistryStore.h"

namespace qx::skineditor {

namespace {

using platform::RegistryStore;

const QString kClasses = QStringLiteral("Software\\Classes\\");
const QString kBackup = QStringLiteral("QXSE_Backup");
const QString kBackupApp = QStringLiteral("QXSE_BackupApp");  // previous desktop default

RegistryStore &reg() { return RegistryStore::instance(RegistryStore::Root::CurrentUser); }

// The MIME package and the .desktop entry naming both skin types, written once per call.
void writeDesktopFiles(const platform::DesktopIntegration &desktop, const QString &exe) {
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const char *ext : {"qxs", "qxz"})
    xml += "  <mime-type type=\"application/x-" + QByteArray(ext) +
           "-skin\">\n    <comment>Velvane skin</comment>\n    <glob pattern=\"*." + QByteArray(ext) +
           "\"/>\n  </mime-type>\n";
  xml += "</mime-info>\n";
  desktop.writeMimePackage(QStringLiteral("qxse-skins.xml"), xml);
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\nType=Application\nName=Velvane Skin Editor\n"
                            "Comment=Шкурка проигрывателя Velvane\nExec=%1 %f\n"
                            "MimeType=application/x-qxs-skin;application/x-qxz-skin;\nNoDisplay=true\n")
                            .arg(platform::DesktopIntegration::execProgram(exe));
  desktop.writeDesktopEntry(EditorAssociations::desktopId(), entry.toUtf8());
}

}  // namespace

QString EditorAssociations::mimeType(const QString &ext) {
  return QStringLiteral("application/x-%1-skin").arg(ext);
}

QString EditorAssociations::queryDefault(const QString &mime) {
  return platform::DesktopIntegration::runTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime});
}

void EditorAssociations::Assoc(const QString &ext, const QString &exe) {
  RegistryStore &r = reg();
  const QString key = kClasses + QLatin1Char('.') + ext, progId = QStringLiteral("QXSE.") + ext;
  const QString mime = mimeType(ext);
  r.createKey(key);
  if (r.readString(key, QString()).value_or(QString()) != progId) {
    r.writeString(key, kBackup, r.readString(key, QString()).value_or(QString()));
    const QString before = queryDefault(mime);
    r.writeString(key, kBackupApp, before == desktopId() ? QString() : before);
    r.writeString(key, QString(), progId);
  }
  r.createKey(kClasses + progId);
  r.writeString(kClasses + progId, QString(), QStringLiteral("Шкурка проигрывателя Velvane"));
  r.createKey(kClasses + progId + QStringLiteral("\\DefaultIcon"));
  r.writeString(kClasses + progId + QStringLiteral("\\DefaultIcon"), QString(), exe + QStringLiteral(",0"));
  r.createKey(kClasses + progId + QStringLiteral("\\Shell\\Open\\Command"));
  r.writeString(kClasses + progId + QStringLiteral("\\Shell\\Open\\Command"), QString(),
                QLatin1Char('"') + exe + QStringLiteral("\" \"%1\""));
  const platform::DesktopIntegration desktop;
  writeDesktopFiles(desktop, exe);
  QString error;
  if (!desktop.changeDefaults(desktopId(), {mime}, {}, &error)) platform::dialogs().error(nullptr, error);
}

void EditorAssociations::Unassoc(const QString &ext) {
  RegistryStore &r = reg();
  const QString key = kClasses + QLatin1Char('.') + ext, progId = QStringLiteral("QXSE.") + ext;
  if (!r.keyExists(key) || r.readString(key, QString()).value_or(QString()) != progId) return;
  const QString backupApp = r.readString(key, kBackupApp).value_or(QString());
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
  if (!backupApp.isEmpty() && desktop.readMimeApps(&list, &error) && list.defaultApp(mime).isEmpty())
    desktop.changeDefaults(backupApp, {mime}, {}, &error);
}

}  // namespace qx::skineditor
