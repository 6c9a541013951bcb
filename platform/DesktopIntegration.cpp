#include "platform/DesktopIntegration.h"

#include "platform/Files.h"
#include "platform/TerminationRequests.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace qx::platform {

namespace {

constexpr char kOwnerKey[] = "X-Icon-Owner";
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

QString envOr(const char *name, const QString &fallback) {
  const QString v = qEnvironmentVariable(name);
  return v.isEmpty() ? fallback : v;
}

}  // namespace

XdgRoots XdgRoots::fromEnvironment() {
  const QString home = QDir::homePath();
  return {envOr("XDG_CONFIG_HOME", home + QStringLiteral("/.config")),
          envOr("XDG_DATA_HOME", home + QStringLiteral("/.local/share"))};
}

DesktopIntegration::DesktopIntegration(XdgRoots roots) : roots_(std::move(roots)) {}

QString DesktopIntegration::runTool(const QString &program, const QStringList &args) {
  if (QStandardPaths::findExecutable(program).isEmpty()) return QString();
  QProcess p;
  StartWithTerminationSignalsOpen(p);
  p.start(program, args);
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
    return QString();
  }
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString DesktopIntegration::execProgram(const QString &exe) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`%");
  if (!std::any_of(exe.begin(), exe.end(), [](QChar c) { return reserved.contains(c); })) return exe;
  QString quoted = exe;
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
      .replace(QLatin1Char('"'), QStringLiteral("\\\""))
      .replace(QLatin1Char('`'), QStringLiteral("\\`"))
      .replace(QLatin1Char('$'), QStringLiteral("\\$"));
  // In a desktop entry a literal percent sign is written twice.
  quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
  // The entry's own escaping: a backslash in a string value is written twice again.
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString DesktopIntegration::mimeIconName(const QString &mime) {
  QString name = mime;
  return name.replace(QLatin1Char('/'), QLatin1Char('-'));
}

bool DesktopIntegration::readMimeApps(MimeAppsList *list, QString *error) const {
  QFile f(mimeAppsPath());
  if (!f.exists()) {
    list->parse(QByteArray());
    return true;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = mimeAppsPath() + QStringLiteral(": ") + f.errorString();
    return false;
  }
  QString why;
  if (!list->parse(f.readAll(), &why)) {
    if (error) *error = mimeAppsPath() + QStringLiteral(": ") + why;
    return false;
  }
  return true;
}

bool DesktopIntegration::mimeAppsWritable(QString *error) const {
  const QFileInfo file(mimeAppsPath());
  const QString target = file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
  const QFileInfo t(target);
  const QFileInfo dir(t.absolutePath());
  // The owner's write bit decides as well: the administrator may write anything, yet a file
  // or folder the user made read-only is meant to stay as it is.
  const auto writable = [](const QFileInfo &f) { return f.isWritable() && (f.permissions() & QFileDevice::WriteOwner); };
  bool ok = true;
  if (t.exists())
    ok = writable(t) && writable(dir);
  else
    ok = !dir.exists() || writable(dir);
  if (!ok && error) *error = target + QStringLiteral(": read-only");
  return ok;
}

bool DesktopIntegration::changeDefaults(const QString &id, const QStringList &take, const QStringList &giveBack,
                                        QString *error) const {
  MimeAppsList list;
  if (!readMimeApps(&list, error)) return false;
  const QByteArray before = list.text();
  for (const QString &mime : giveBack) list.removeDefault(mime, id);
  for (const QString &mime : take) list.setDefault(mime, id);
  if (list.text() == before) return true;
  if (!mimeAppsWritable(error)) return false;
  const QFileInfo file(mimeAppsPath());
  const QString target = file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
  QDir().mkpath(QFileInfo(target).absolutePath());
  QString why;
  if (!writeFileAtomically(target, list.text(), &why)) {
    if (error) *error = target + QStringLiteral(": ") + why;
    return false;
  }
  return true;
}

bool DesktopIntegration::writeDesktopEntry(const QString &id, const QByteArray &content) const {
  QDir().mkpath(applicationsDir());
  if (!writeFileAtomically(applicationsDir() + QLatin1Char('/') + id, content)) return false;
  runTool(QStringLiteral("update-desktop-database"), {applicationsDir()});
  return true;
}

void DesktopIntegration::removeDesktopEntry(const QString &id) const {
  if (QFile::remove(applicationsDir() + QLatin1Char('/') + id))
    runTool(QStringLiteral("update-desktop-database"), {applicationsDir()});
}

bool DesktopIntegration::writeMimePackage(const QString &name, const QByteArray &xml) const {
  const QString mimeDir = roots_.dataHome + QStringLiteral("/mime");
  QDir().mkpath(mimeDir + QStringLiteral("/packages"));
  if (!writeFileAtomically(mimeDir + QStringLiteral("/packages/") + name, xml)) return false;
  runTool(QStringLiteral("update-mime-database"), {mimeDir});
  return true;
}

void DesktopIntegration::removeMimePackage(const QString &name) const {
  const QString mimeDir = roots_.dataHome + QStringLiteral("/mime");
  if (QFile::remove(mimeDir + QStringLiteral("/packages/") + name))
    runTool(QStringLiteral("update-mime-database"), {mimeDir});
}

QString DesktopIntegration::iconPath(const QString &context, const QString &name, int size) const {
  return roots_.dataHome + QStringLiteral("/icons/hicolor/%1x%1/").arg(size) + context + QLatin1Char('/') + name +
         QStringLiteral(".png");
}

bool DesktopIntegration::installIcon(const QString &context, const QString &name, const QImage &image,
                                     const QString &owner) const {
  if (image.isNull()) return false;
  const int size = std::max(image.width(), image.height());
  QImage img = image;
  img.setText(QString::fromLatin1(kOwnerKey), owner);
  const QString path = iconPath(context, name, size);
  QDir().mkpath(QFileInfo(path).absolutePath());
  // Another program's icon of the same name is left in place.
  if (QFile::exists(path)) {
    QImageReader reader(path);
    if (reader.text(QString::fromLatin1(kOwnerKey)) != owner) return false;
  }
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, "PNG")) return false;
  }
  return writeFileAtomically(path, png);
}

void DesktopIntegration::removeIcon(const QString &context, const QString &name, const QString &owner) const {
  for (int size : kIconSizes) {
    const QString path = iconPath(context, name, size);
    if (!QFile::exists(path)) continue;
    QImageReader reader(path);
    if (reader.text(QString::fromLatin1(kOwnerKey)) == owner) QFile::remove(path);
  }
}

}  // namespace qx::platform
