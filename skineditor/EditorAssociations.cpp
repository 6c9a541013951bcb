#include "skineditor/EditorAssociations.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "platform/Files.h"
#include "platform/RegistryStore.h"

namespace qx::skineditor {

namespace {

using platform::RegistryStore;

const QString kClasses = QStringLiteral("Software\\Classes\\");
const QString kBackup = QStringLiteral("QXSE_Backup");
const QString kBackupApp = QStringLiteral("QXSE_BackupApp");  // previous desktop default

RegistryStore &reg() { return RegistryStore::instance(RegistryStore::Root::CurrentUser); }

QString dataHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }
QString configHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }

QString runTool(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
    return QString();
  }
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The MIME package and the .desktop entry naming both skin types, written once per call.
void writeDesktopFiles(const QString &exe) {
  const QString mimeDir = dataHome() + QStringLiteral("/mime");
  QDir().mkpath(mimeDir + QStringLiteral("/packages"));
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const char *ext : {"qxs", "qxz"})
    xml += "  <mime-type type=\"application/x-" + QByteArray(ext) +
           "-skin\">\n    <comment>Velvane skin</comment>\n    <glob pattern=\"*." + QByteArray(ext) +
           "\"/>\n  </mime-type>\n";
  xml += "</mime-info>\n";
  platform::writeFileAtomically(mimeDir + QStringLiteral("/packages/qxse-skins.xml"), xml);
  runTool(QStringLiteral("update-mime-database"), {mimeDir});

  const QString apps = dataHome() + QStringLiteral("/applications");
  QDir().mkpath(apps);
  // Quoted only when the path needs it: desktop tools read an unquoted first word.
  QString quoted = exe;
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  if (std::any_of(exe.begin(), exe.end(), [](QChar c) { return reserved.contains(c); })) {
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
  }
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\nType=Application\nName=Velvane Skin Editor\n"
                            "Comment=Шкурка проигрывателя Velvane\nExec=%1 %f\n"
                            "MimeType=application/x-qxs-skin;application/x-qxz-skin;\nNoDisplay=true\n")
                            .arg(quoted);
  platform::writeFileAtomically(apps + QLatin1Char('/') + EditorAssociations::desktopId(), entry.toUtf8());
  runTool(QStringLiteral("update-desktop-database"), {apps});
}

// Drops the "mime=" default line from the user's mimeapps.list.
void dropDefault(const QString &mime) {
  const QString path = configHome() + QStringLiteral("/mimeapps.list");
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return;
  const QList<QByteArray> lines = f.readAll().split('\n');
  f.close();
  QByteArray out;
  bool inDefaults = false;
  for (const QByteArray &l : lines) {
    if (l.startsWith('[')) inDefaults = l.trimmed() == "[Default Applications]";
    if (inDefaults && l.startsWith(mime.toUtf8() + '=')) continue;
    out += l + '\n';
  }
  out.chop(1);
  platform::writeFileAtomically(path, out);
}

}  // namespace

QString EditorAssociations::mimeType(const QString &ext) {
  return QStringLiteral("application/x-%1-skin").arg(ext);
}

QString EditorAssociations::queryDefault(const QString &mime) {
  return runTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime});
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
  writeDesktopFiles(exe);
  runTool(QStringLiteral("xdg-mime"), {QStringLiteral("default"), desktopId(), mime});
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
  if (!backupApp.isEmpty())
    runTool(QStringLiteral("xdg-mime"), {QStringLiteral("default"), backupApp, mime});
  else
    dropDefault(mime);
}

}  // namespace qx::skineditor
