#include "skineditor/WorkBesideWindow.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

namespace qx::skineditor {

namespace {
// Window's thread only: how deep runBesideWindow is nested, and what waits for its end.
int g_depth = 0;
std::vector<std::pair<QPointer<QObject>, std::function<void()>>> g_after;
}  // namespace

bool workingBesideWindow() { return g_depth > 0; }

void afterWorkBesideWindow(QObject *context, const std::function<void()> &then) {
  if (!workingBesideWindow()) {
    then();
    return;
  }
  g_after.emplace_back(context, then);
}

void runBesideWindow(const std::function<void()> &work) {
  QCoreApplication *app = QCoreApplication::instance();
  QAbstractEventDispatcher *dispatcher = app ? QAbstractEventDispatcher::instance(app->thread()) : nullptr;
  if (!dispatcher || QThread::currentThread() != app->thread()) {
    work();
    return;
  }
  ++g_depth;
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
    dispatcher->wakeUp();
  });
  while (!done)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::WaitForMoreEvents);
  worker.join();
  if (--g_depth == 0) {
    // Posted behind the held input, so they come after it and after the caller's own steps.
    for (auto &[context, then] : std::exchange(g_after, {}))
      if (context) QMetaObject::invokeMethod(context, then, Qt::QueuedConnection);
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qx::skineditor
