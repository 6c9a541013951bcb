#pragma once
// A live process that holds a lock file as a running program of ours does: the file made
// exclusively, locked with flock and naming the process (pid, program name, host), so Qt's lock
// file takes it for held and not stale. It holds the lock until release() or its destruction.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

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

}  // namespace qxtest
