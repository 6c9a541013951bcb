// The checks and message for a local media file that cannot be played. Apart from the rest of the
// system helper, which reaches widgets: the playlist's readers link these alone.
#include "core/SystemHelper.h"

#include "platform/Files.h"
#include "platform/UserFiles.h"

bool TSystemHelper::IsSpecialFile(const QString &path) {
  const qx::platform::TUserFileLook look = qx::platform::LookAtUserFile(path);
  return look.exists && !look.isFile && !look.isDir;
}

QString TSystemHelper::UnplayableFileText(const QString &path,
                                          const std::function<QString(const QString &)> &translate) {
  const char *why = qx::platform::nameLostInDecoding(path) ? "Core.Alert.BadName"
                    : IsSpecialFile(path)                  ? "Core.Alert.NotRegularFile"
                                                           : "Core.Alert.NotFound";
  return translate(QStringLiteral("Command.Category.0")) + QStringLiteral(" \"") + path + QStringLiteral("\" ") +
         translate(QLatin1String(why));
}
