#include "playback/CompanionFiles.h"

#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/Files.h"
#include "platform/UserFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace S = qx::settings;

namespace {

// The folder is listed and the file looked at on a media-read thread (platform/UserFiles.h): a
// folder that does not answer is taken as one without the sibling.
QString FindSibling(const QString &path, bool clear, const QStringList &extensions) {
  const QFileInfo info(path);
  const QString folder = info.absolutePath();
  const QString base = info.completeBaseName();
  const std::optional<QString> sibling = qx::platform::AskUserFile<QString>([folder, base, extensions] {
    for (const QString &ext : extensions) {
      const QString found = qx::platform::findFileNoCase(folder, base + ext);
      if (!found.isEmpty() && qx::platform::LookAtUserFile(found).isFile) return found;
    }
    return QString();
  });
  if (!sibling) LogMsgW(QStringLiteral("The folder does not answer; no file beside found: ") + path);
  if (sibling && !sibling->isEmpty()) return *sibling;
  return clear ? QString() : path;
}

QString WithSlash(QString folder) {
  if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
  return folder;
}

// Creates the folder when missing; true when it exists and can be written afterwards. Made and
// looked at on a media-read thread: a folder that does not answer in time is not usable.
bool UsableFolder(const QString &folder) {
  if (folder.isEmpty()) return false;
  const std::optional<bool> usable = qx::platform::AskUserFile<bool>(
      [folder] { return QDir().mkpath(folder) && QFileInfo(folder).isWritable(); });
  if (!usable) LogMsgW(QStringLiteral(" ->The folder does not answer: ") + folder);
  return usable.value_or(false);
}

QString TrueFalse(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

QString FindVideoForSubtitle(const QString &path, bool clear) {
  return FindSibling(path, clear, {QStringLiteral(".avi"), QStringLiteral(".mkv"), QStringLiteral(".mp4"),
                                   QStringLiteral(".mpg"), QStringLiteral(".ogm"), QStringLiteral(".wmv")});
}

QString FindSubtitleForVideo(const QString &path, bool clear) {
  return FindSibling(path, clear, {QStringLiteral(".srt"), QStringLiteral(".ssa"), QStringLiteral(".ass")});
}

TScreenshotDirInputs ScreenshotDirInputsFor(const CXMLPrefs &prefs, std::int64_t positionMs) {
  TScreenshotDirInputs in;
  in.format = S::App_ScreenShotFormat.get(prefs);
  in.shotDir = S::App_ScreenShotDir.get(prefs);
  in.relatedDir = S::Video_CreateRelatedDirectoryName.get(prefs);
  in.positionMs = positionMs;
  in.picturesDir = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  in.documentsDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return in;
}

QString ScreenshotStamp(std::int64_t ms) {
  if (ms <= 0) return QStringLiteral("0-00-00-000");
  const std::int64_t s = ms / 1000;
  return QStringLiteral("%1-%2-%3-%4")
      .arg(s / 3600)
      .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'))
      .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString DetermineScreenshotDir(const QString &fileName, bool withName, bool forceBmp,
                               const TScreenshotDirInputs &in) {
  LogMsgW(QStringLiteral("+DetermineScreenshotDir(%1, %2, %3)")
              .arg(fileName, TrueFalse(withName), TrueFalse(forceBmp)));
  QString ext = in.format == 0 ? QStringLiteral(".bmp")
                               : in.format == 1 ? QStringLiteral(".jpg") : QStringLiteral(".png");
  if (forceBmp) ext = QStringLiteral(".bmp");
  LogMsgW(QStringLiteral(" ->Fmt: ") + ext);
  const QString base = QFileInfo(fileName).completeBaseName();
  const QString name = qx::platform::fitFileName(base, QLatin1Char('-') + ScreenshotStamp(in.positionMs) + ext);
  LogMsgW(QStringLiteral(" ->FN: ") + name);

  LogMsgW(QStringLiteral(" ->App.ScreenShotDir: ") + in.shotDir);
  QString folder = in.shotDir.trimmed();
  if (folder.isEmpty()) folder = in.picturesDir;
  if (!UsableFolder(folder)) folder = in.documentsDir;
  folder = WithSlash(folder);
  LogMsgW(QStringLiteral(" ->Path 1: ") + folder);
  if (in.relatedDir) {
    // Below the folder chosen above, so the documents fallback holds here too.
    const QString related = folder + base;
    folder = WithSlash(UsableFolder(related) ? related : folder);
    LogMsgW(QStringLiteral(" ->Path 2: ") + folder);
  }
  const QString result = withName ? folder + name : folder;
  LogMsgW(QStringLiteral("-DetermineScreenshotDir: ") + result);
  return result;
}

QString FreeScreenshotName(const QString &path) {
  const QFileInfo info(path);
  const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  // The stamp stays whole; the base before it gives up its end.
  QString base = info.completeBaseName(), stamp;
  static const QRegularExpression stampAtEnd(QStringLiteral("-\\d+-\\d\\d-\\d\\d-\\d\\d\\d$"));
  if (const QRegularExpressionMatch m = stampAtEnd.match(base); m.hasMatch()) {
    stamp = m.captured();
    base.chop(stamp.size());
  }
  const QString folder = info.path() + QLatin1Char('/');
  const QString first = folder + qx::platform::fitFileName(base, stamp + ext);
  // The names are looked at on a media-read thread: a folder that does not answer gets the
  // first name (its write then waits there, never in the window).
  const std::optional<QString> free = qx::platform::AskUserFile<QString>([first, folder, base, stamp, ext] {
    const auto taken = [](const QString &name) {
      return qx::platform::LookAtUserFile(name).exists || QFileInfo(name).isSymLink();
    };
    QString name = first;
    for (int n = 2; n <= 9999 && taken(name); ++n)
      name = folder + qx::platform::fitFileName(base, stamp + QStringLiteral(" (%1)").arg(n) + ext);
    return name;  // the last one tried when all are taken: the write then fails, replacing nothing
  });
  if (!free) LogMsgW(QStringLiteral("The screenshot folder does not answer: ") + folder);
  return free.value_or(first);
}
