/*
 * Gives tests their paths, scratch folders, file helpers and waits on the event loop. Scratch
 * folders hang below one temporary root per process, created on first use and removed with its
 * contents at normal exit. The file helpers report no errors of their own, so a test sees a
 * failure in the contents it reads back or, for a lock, in held(). The waits serve events on the
 * calling thread, so handlers may run inside them.
 */
#include "TestEnv.h"

#include <QDirIterator>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QTemporaryDir>
#include <atomic>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qxtest {

// A function-local static: built by the first caller, even when several threads race for it, and
// deleted by its destructor at exit.
QTemporaryDir &processRoot() {
  static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/qxtest-XXXXXX"));
  return root;
}

// `extern` is needed because a const at namespace scope is otherwise private to its source file,
// and these are defined in another one.
extern const char *const kMediaDirPath;
extern const char *const kBinDirPath;
extern const char *const kSourceDirPath;

QString mediaDir() {
  // A variable set to an empty text counts as unset.
  const QByteArray env = qgetenv("QX_TEST_MEDIA");
  return env.isEmpty() ? QString::fromUtf8(kMediaDirPath) : QString::fromUtf8(env);
}
QString media(const QString &name) { return mediaDir() + QLatin1Char('/') + name; }
QString binDir() { return QString::fromUtf8(kBinDirPath); }
QString sourceDir() { return QString::fromUtf8(kSourceDirPath); }

QStringList productFolders() {
  return {QStringLiteral("app"),      QStringLiteral("commands"), QStringLiteral("core"),     QStringLiteral("mainwindow"),
          QStringLiteral("openwindows"), QStringLiteral("options"), QStringLiteral("platform"), QStringLiteral("playback"),
          QStringLiteral("playlist"), QStringLiteral("renderer"), QStringLiteral("skin"),     QStringLiteral("subtitles"),
          QStringLiteral("skineditor")};
}

QStringList productSources(const QStringList &folders) {
  QStringList files;
  for (const QString &folder : folders) {
    // The size + 1 below cuts the root and its slash: with root "/src", "/src/core/Core.cpp"
    // becomes "core/Core.cpp". The iterator does not sort, so callers must not rely on the order.
    QDirIterator it(sourceDir() + QLatin1Char('/') + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next().mid(sourceDir().size() + 1);
  }
  return files;
}

QString freshDir(const QString &hint) {
  // Shared by all hints and atomic, so names stay distinct across threads: hints "a" then "b" give
  // "a-0" and "b-1".
  static std::atomic<int> counter{0};
  const QString path = processRoot().path() + QStringLiteral("/%1-%2").arg(hint).arg(counter++);
  QDir().mkpath(path);
  return path;
}

QString writeFile(const QString &path, const QByteArray &data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(data);
  return path;
}

FileLock::FileLock(const QString &path) {
  // The file must already exist. O_CLOEXEC keeps programs started meanwhile from inheriting the
  // descriptor, which would hold the lock beyond release().
  fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) release();
}

void FileLock::release() {
  // Closing drops the lock; the -1 makes a second call, such as the destructor's, harmless.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void copyTree(const QString &from, const QString &to) {
  QDir().mkpath(to);
  for (const QFileInfo &e : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString target = to + QLatin1Char('/') + e.fileName();
    if (e.isDir()) {
      copyTree(e.absoluteFilePath(), target);
    } else {
      // QFile::copy does not overwrite: a file already at the target keeps its contents.
      QFile::copy(e.absoluteFilePath(), target);
      QFile::setPermissions(target, e.permissions());
    }
  }
}

QByteArray readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray utf16File(const QString &text) {
  QByteArray b("\xFF\xFE", 2);
  // Counts UTF-16 units, two bytes each: "A" gives FF FE 41 00 on a little-endian machine.
  b.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
  return b;
}

bool shownAsPainted(QWidget *w) {
  const QImage painted = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage screen =
      QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  if (screen.size() != painted.size()) return false;
  qint64 differ = 0;
  for (int y = 0; y < painted.height(); ++y)
    for (int x = 0; x < painted.width(); ++x) differ += painted.pixel(x, y) != screen.pixel(x, y);
  // Strictly under 1 %: of 5000 pixels 49 may differ, 50 may not.
  return differ * 100 < qint64(painted.width()) * painted.height();
}

// Events are always processed at least once before giving up, so a test thread that was
// descheduled past the whole wait on a busy machine still sees what was already posted.
bool spinUntil(const std::function<bool()> &done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    const bool last = t.elapsed() > ms;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (last) return done();
    // Keeps the loop from using a full core while no events are pending.
    QThread::msleep(2);
  }
  return true;
}

void spin(int ms) {
  spinUntil([] { return false; }, ms);
}

}  // namespace qxtest
