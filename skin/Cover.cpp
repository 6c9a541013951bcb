#include "skin/Cover.h"

#include "core/SessionLog.h"
#include "platform/Files.h"
#include "platform/UserFiles.h"
#include "skin/SkinHost.h"
#include "skin/SkinServices.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QThread>

bool RealCoverShown = false;

namespace {

// Largest picture a cover or logo may decode to, in megabytes.
constexpr int kCoverAllocationLimitMB = 64;
// Largest cover or logo file read.
constexpr qint64 kMaxCoverFileBytes = qint64(64) << 20;

bool isUserFile(const QString &path) { return qx::platform::LookAtUserFile(path).isFile; }

QString existingNoCase(const QString &dir, const QString &name) {
  const QString exact = dir.isEmpty() ? name : dir + QLatin1Char('/') + name;
  if (isUserFile(exact)) return exact;
  const QString found = qx::platform::findFileNoCase(dir.isEmpty() ? QStringLiteral(".") : dir, name);
  return !found.isEmpty() && isUserFile(found) ? found : QString();
}

QString randomLogo(const QString &programDir) {
  const QString dir = qx::platform::findFileNoCase(programDir, QStringLiteral("Logo"));
  if (dir.isEmpty() || !QFileInfo(dir).isDir()) return {};
  QStringList candidates;
  for (const QString &name : qx::platform::listFolder(dir, true, false)) {
    const QString ext = QFileInfo(name).suffix().toLower();
    if (!name.startsWith(QLatin1Char('_')) &&
        (ext == QLatin1String("jpg") || ext == QLatin1String("bmp") || ext == QLatin1String("png")))
      candidates << dir + QLatin1Char('/') + name;
  }
  if (candidates.isEmpty()) return {};
  return candidates.at(int(QRandomGenerator::global()->bounded(candidates.size())));
}

// Decodes a cover or logo picture under a fixed allocation limit, so a header declaring a
// giant picture is refused before any pixel memory is taken. Null on any failure.
QImage readCoverPicture(const QString &path) {
  // Read as a regular file only, so that a FIFO or device in a cover's place (put there after
  // the look-up, or behind a link) is never opened.
  const qx::platform::TUserFileRead read = qx::platform::ReadUserFile(path, kMaxCoverFileBytes);
  if (!read.ok()) {
    LogMsgW(QStringLiteral(" Cover picture not loaded: ") + (read.why.isEmpty() ? QStringLiteral("not found") : read.why));
    return QImage();
  }
  QBuffer file;  // opened by the reader
  file.setData(read.bytes);
  QImageReader reader(&file);
  // Its suffix names the format to try first, as the name of a file opened by the reader does.
  reader.setFormat(QFileInfo(path).suffix().toLower().toLatin1());
  reader.setAllocationLimit(kCoverAllocationLimitMB);
  QImage picture = reader.read();
  if (picture.isNull())
    LogMsgW(QStringLiteral(" Cover picture not loaded: ") + reader.errorString());
  return picture;
}

}  // namespace

QString FindCoverFile(const QString &mediaPath) {
  // No media ("empty" or nothing): there is no folder to search, and the working directory
  // must not stand in for one.
  if (mediaPath.isEmpty() || mediaPath == QLatin1String("empty")) return {};
  const QString dir = QFileInfo(mediaPath).absolutePath();
  for (const char *name : {"Cover.jpg", "Folder.jpg", "Cover.bmp", "Cover.png", "qxmain.png"}) {
    const QString found = existingNoCase(dir, QString::fromLatin1(name));
    if (!found.isEmpty()) return found;
  }
  return {};
}

namespace {

// Whether a cover is wanted ("FrontEnd.HideLogo" on); false when the skin's logo is shown
// instead, as it is now.
bool coverWanted(ISkinVideoPanel *panel) {
  if (SkinWindowState().ShowSkinLogo) {
    LogMsg(" Use skin logo");
    if (panel) {
      panel->ShowLogo();
      panel->SetLogoDrawn(true);
    }
    return false;
  }
  return true;
}

}  // namespace

TCoverPicture ReadCover(const QString &mediaPath, const QString &programDir) {
  // The looks and the read run at once inside one job of the user's files. On the window's thread
  // (a caller without a reader of its own) it is bounded as a whole: a cover on a share that
  // stopped answering holds that job's thread, never the window. On a reading thread, whose
  // result comes late anyway, it runs there to its end: a slow share's cover is still shown.
  const auto read = [mediaPath, programDir] {
    const QString a = randomLogo(programDir);
    const QString b = FindCoverFile(mediaPath);
    TCoverPicture cover;
    cover.path = !b.isEmpty() ? b : a;
    if (!cover.path.isEmpty()) {
      LogMsgW(QStringLiteral(" CoverFileName = ") + cover.path);
      cover.picture = readCoverPicture(cover.path);
    }
    return cover;
  };
  const QCoreApplication *app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) {
    TCoverPicture cover;
    qx::platform::RunUserFileJobHere([&] { cover = read(); });
    return cover;
  }
  const std::optional<TCoverPicture> cover = qx::platform::AskUserFile<TCoverPicture>(read, qx::platform::kUserFileWaitMs);
  if (cover) return *cover;
  LogMsgW(QStringLiteral(" Cover not read: its folder does not answer: ") + mediaPath);
  return TCoverPicture();
}

void ShowCover(ISkinVideoPanel *panel, const TCoverPicture &cover) {
  RealCoverShown = false;
  if (!cover.path.isEmpty()) {
    const QString lower = QFileInfo(cover.path).fileName().toLower();
    RealCoverShown = !cover.picture.isNull() && (lower == QLatin1String("cover.jpg") || lower == QLatin1String("cover.bmp") ||
                                                 lower == QLatin1String("cover.png"));
    if (cover.picture.isNull()) {
      if (panel) panel->ShowLogo();
    } else {
      LogMsg(" Set logo!");
      if (panel) {
        panel->SetCover(cover.picture);
        panel->SetLogoDrawn(true);
      }
    }
  } else {
    LogMsg("= Cover could not be found!");
    if (panel) panel->ShowLogo();
  }
  if (panel) panel->SetLogoDrawn(true);
}

void LoadCover(ISkinVideoPanel *panel, const QString &mediaPath,
               const std::function<void(const QString &mediaPath)> &readLater) {
  LogMsgW(QStringLiteral("+LoadCover(") + mediaPath + QStringLiteral(")"));
  if (!SkinWindowState().HideLogo) return;  // the step stays open in the log, as it always did
  if (coverWanted(panel)) {
    if (readLater)
      readLater(mediaPath);
    else
      ShowCover(panel, ReadCover(mediaPath, SkinServices().ProgramDir()));
  }
  LogMsg("-LoadCover");
}

void RefreshVideoPanel(ISkinVideoPanel *panel) {
  if (panel) panel->ClearLogo();
}
