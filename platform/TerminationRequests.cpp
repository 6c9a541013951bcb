#include "platform/TerminationRequests.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace qx::platform {

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_requested{false};  // lock-free: set from the handler
static_assert(std::atomic<bool>::is_always_lock_free);
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int) {
  g_requested.store(true, std::memory_order_relaxed);
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
}

}  // namespace

bool TerminationRequested() { return g_requested.load(std::memory_order_relaxed); }

TerminationRequests::TerminationRequests(QObject *parent) : QObject(parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return;
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationRequests::onReadable);
  struct sigaction sa = {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : kSignals) sigaction(s, &sa, nullptr);
}

TerminationRequests::~TerminationRequests() {
  if (!notifier_) return;
  // The default actions again, before the socket pair goes.
  for (int s : kSignals) std::signal(s, SIG_DFL);
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

void TerminationRequests::onReadable() {
  char byte;
  if (::read(g_pipe[0], &byte, 1) == 1) Q_EMIT requested();
}

}  // namespace qx::platform
