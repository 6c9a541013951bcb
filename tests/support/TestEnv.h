#pragma once
#include <QString>
#include <functional>
#include <ostream>

class QWidget;

// Readable QString values in test failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// Paths and helpers shared by the tests.
namespace qxtest {

// Folder of the ffmpeg-made media (made by the "fixtures.media" test).
QString mediaDir();
// Path of one media file of that folder.
QString media(const QString &name);
// Folder of the built programs (build/bin).
QString binDir();
// Source tree root.
QString sourceDir();
// The folders of the product's code.
QStringList productFolders();
// The product's .cpp and .h files in the given folders of the source tree, as paths relative to
// its root ("core/Core.cpp").
QStringList productSources(const QStringList &folders);
// Files of this build. The generated TestPaths.cpp names them, so that no compile line carries
// an absolute path and a clone in another folder reuses the compiler cache.
extern const char *const kRealRendererFile;  // build/bin/libKMRenderer.so
extern const char *const kStubFullFile;      // the complete recording stand-in of that library
extern const char *const kStubMissingFile;   // the stand-in that lacks an export
// A fresh empty folder below this process's temporary root; removed when the process ends.
QString freshDir(const QString &hint = QStringLiteral("t"));
// Writes bytes to a file, creating folders; returns the path.
QString writeFile(const QString &path, const QByteArray &data);
QByteArray readFile(const QString &path);
// A text as UTF-16 LE bytes with a byte-order mark.
QByteArray utf16File(const QString &text);
// Copies a folder with its subfolders, keeping the files' permissions.
void copyTree(const QString &from, const QString &to);
// An exclusive lock (flock) of a file, held from the constructor's return while the object lives
// or until release(): another descriptor's flock of the file waits until then.
class FileLock {
 public:
  explicit FileLock(const QString &path);
  ~FileLock() { release(); }
  FileLock(const FileLock &) = delete;
  FileLock &operator=(const FileLock &) = delete;
  bool held() const { return fd_ >= 0; }
  void release();

 private:
  int fd_ = -1;
};
// True when the X server shows window `w` as it paints itself (all but 1 % of its pixels).
bool shownAsPainted(QWidget *w);
// Runs the event loop until `done` holds or `ms` milliseconds have passed; false on time-out.
bool spinUntil(const std::function<bool()> &done, int ms = 10000);
// Processes events for about ms milliseconds (at least once).
void spin(int ms);

}  // namespace qxtest
