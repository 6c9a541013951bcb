#include "platform/TerminationRequests.h"

#include <QProcess>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qx::platform {

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_requested{false};  // lock-free: set from the handler
static_assert(std::atomic<bool>::is_always_lock_free);
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Whether one of the three is pending for this thread or the process (sent, not yet taken).
bool terminationPending() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (int s : kSignals)
    if (sigismember(&pending, s) == 1) return true;
  return false;
}

// Taken by a thread that has the signals open.
void onSignal(int) {
  g_requested.store(true, std::memory_order_relaxed);
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
}

}  // namespace

bool TerminationRequested() {
  // A held signal stays pending until the GUI thread reads it, which sets the flag first: no
  // moment when it is neither.
  return g_requested.load(std::memory_order_relaxed) || terminationPending();
}

void StartWithTerminationSignalsOpen(QProcess &process) {
  process.setChildProcessModifier([] { OpenTerminationSignalsInChild(); });
}

bool WithTerminationSignalsOpen(const std::function<bool()> &call) {
  // A detached start does not run the child modifier: the calling thread opens the signals for
  // the call's length (a request meanwhile is taken by the handler, as in a thread that never
  // held them).
  sigset_t before;
  const sigset_t set = TerminationSignalSet();
  pthread_sigmask(SIG_UNBLOCK, &set, &before);
  const bool done = call();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return done;
}

TerminationRequests::TerminationRequests(QObject *parent) : QObject(parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return;
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationRequests::onReadable);
  struct sigaction sa = {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : kSignals) sigaction(s, &sa, nullptr);
  // The held ones are read here (also one sent before this object was made).
  const sigset_t set = TerminationSignalSet();
  signalFd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signalFd_ < 0) return;
  signalNotifier_ = new QSocketNotifier(signalFd_, QSocketNotifier::Read, this);
  connect(signalNotifier_, &QSocketNotifier::activated, this, &TerminationRequests::onSignalRead);
}

TerminationRequests::~TerminationRequests() {
  if (!notifier_) return;
  // The default actions again, before the socket pair goes.
  for (int s : kSignals) std::signal(s, SIG_DFL);
  if (signalFd_ >= 0) {
    delete signalNotifier_;
    ::close(signalFd_);
    signalFd_ = -1;
  }
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
  // A request from now on ends the process by the default action, as before this object.
  OpenTerminationSignals();
}

void TerminationRequests::onReadable() {
  char byte;
  if (::read(g_pipe[0], &byte, 1) == 1) Q_EMIT requested();
}

void TerminationRequests::onSignalRead() {
  // The flag before the read: while the signal is pending it is seen as such, after the read
  // by the flag.
  if (terminationPending()) g_requested.store(true, std::memory_order_relaxed);
  signalfd_siginfo info;
  for (;;) {
    const ssize_t n = ::read(signalFd_, &info, sizeof info);
    if (n == ssize_t(sizeof info)) {
      g_requested.store(true, std::memory_order_relaxed);
      Q_EMIT requested();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

}  // namespace qx::platform
