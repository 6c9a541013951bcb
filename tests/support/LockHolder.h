#pragma once
// Lock files of the programs' settings store, for tests.
//
// LockHolder: a live process that holds a lock file as a running program of ours does: the file
// made exclusively, locked with flock and naming the process (pid, program name, host), so Qt's
// lock file takes it for held and not stale. It holds the lock until release() or its end.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

namespace qxtest {

class LockHolder {
 public:
  explicit LockHolder(const QString &lockFile) {
    static const char *const script = R"(
import fcntl, os, socket, sys
path = sys.argv[1]
os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o644)
fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
name = os.path.basename(os.readlink('/proc/self/exe'))
os.write(fd, ('%d\n%s\n%s\n' % (os.getpid(), name, socket.gethostname())).encode())
print('held', flush=True)
sys.stdin.read()
os.unlink(path)
)";
    proc_.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), lockFile});
    QElapsedTimer t;
    t.start();
    while (!out_.contains("held") && proc_.state() != QProcess::NotRunning && t.elapsed() < 20000) {
      proc_.waitForReadyRead(100);
      out_ += proc_.readAllStandardOutput();
    }
    held_ = out_.contains("held");
  }
  ~LockHolder() { release(); }

  // True once the process holds the lock.
  bool held() const { return held_; }
  qint64 pid() const { return proc_.processId(); }
  // Lets the lock go (the lock file removed) and waits for the process's end.
  void release() {
    if (proc_.state() == QProcess::NotRunning) return;
    proc_.closeWriteChannel();
    if (!proc_.waitForFinished(10000)) {
      proc_.kill();
      proc_.waitForFinished();
    }
    held_ = false;
  }

 private:
  QProcess proc_;
  QByteArray out_;
  bool held_ = false;
};

// Counts the takes of a store's lock file: each take makes "<file>.lock" anew in its folder.
class LockTakes {
 public:
  explicit LockTakes(const QString &file) : name_(QFileInfo(file).fileName().toUtf8() + ".lock") {
    QDir().mkpath(QFileInfo(file).absolutePath());
    fd_ = inotify_init1(IN_NONBLOCK);
    inotify_add_watch(fd_, QFile::encodeName(QFileInfo(file).absolutePath()).constData(), IN_CREATE);
  }
  ~LockTakes() { ::close(fd_); }
  int count() {
    alignas(inotify_event) char buffer[8192];
    ssize_t n;
    while ((n = ::read(fd_, buffer, sizeof buffer)) > 0)
      for (char *p = buffer; p < buffer + n;) {
        const auto *e = reinterpret_cast<const inotify_event *>(p);
        if (e->len && name_ == e->name) ++count_;
        p += sizeof(inotify_event) + e->len;
      }
    return count_;
  }

 private:
  QByteArray name_;
  int fd_ = -1;
  int count_ = 0;
};

}  // namespace qxtest
