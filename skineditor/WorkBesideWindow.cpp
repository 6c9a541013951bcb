#include "skineditor/WorkBesideWindow.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <exception>
#include <thread>

namespace qx::skineditor {

void runBesideWindow(const std::function<void()> &work) {
  QCoreApplication *app = QCoreApplication::instance();
  QAbstractEventDispatcher *dispatcher = app ? QAbstractEventDispatcher::instance(app->thread()) : nullptr;
  if (!dispatcher || QThread::currentThread() != app->thread()) {
    work();
    return;
  }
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
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qx::skineditor
