/*
 * Reads folders and session facts from the environment afresh on each call, keeping no state.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

namespace qx::platform {

QString programDir() {
  const QByteArray env = qgetenv("QX_PROGRAM_DIR");
  // An empty variable counts as unset.
  if (!env.isEmpty()) return QDir::cleanPath(QString::fromUtf8(env));
  return QCoreApplication::applicationDirPath();
}

QString userDataRoot() {
  QString base = QString::fromUtf8(qgetenv("XDG_DATA_HOME"));
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
  return QDir::cleanPath(base + QStringLiteral("/Velvane"));
}

// The effective user id decides, so a set-user-ID root program counts too.
bool isAdministrator() { return geteuid() == 0; }

bool sessionBusNamed() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // Only the socket path's existence is tested; nothing connects to it.
  return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace qx::platform
