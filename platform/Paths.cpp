#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <unistd.h>

namespace qx::platform {

QString programDir() {
  const QByteArray env = qgetenv("QX_PROGRAM_DIR");
  if (!env.isEmpty()) return QDir::cleanPath(QString::fromUtf8(env));
  return QCoreApplication::applicationDirPath();
}

QString userDataRoot() {
  QString base = QString::fromUtf8(qgetenv("XDG_DATA_HOME"));
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
  return QDir::cleanPath(base + QStringLiteral("/Velvane"));
}

bool isAdministrator() { return geteuid() == 0; }

}  // namespace qx::platform
