#include "platform/FolderModelEnds.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

using namespace qx::platform;

namespace {

QStringList timerWarnings;
void keepTimerWarnings(QtMsgType, const QMessageLogContext &, const QString &text) {
  if (text.contains(QLatin1String("Timers cannot"))) timerWarnings << text;
}

// Runs the window thread's events until `done` or 10 s.
template <typename F> bool spinUntil(F done) {
  QDeadlineTimer deadline(10000);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::yieldCurrentThread();
  }
  return done();
}

}  // namespace

// A model ended just after its folder's entries came in still has its sort pending on the window
// thread's timer; that timer must neither fire into the ended model nor be left behind.
TEST(FolderModelEnds, AModelEndedWithItsSortPendingEndsCleanly) {
  // One processor, as on a small machine: the window's thread then reaches its timers only after
  // the ended model's thread ran.
  cpu_set_t all, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  timerWarnings.clear();
  struct Restore {
    cpu_set_t all;
    QtMessageHandler before = qInstallMessageHandler(keepTimerWarnings);
    ~Restore() {
      qInstallMessageHandler(before);
      sched_setaffinity(0, sizeof all, &all);
    }
  } restore{all};
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (int i = 0; i < 200; ++i) {
    QFile f(dir.filePath(QStringLiteral("file%1.mkv").arg(i)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  for (int round = 0; round < 40; ++round) {
    auto *model = new QFileSystemModel;
    model->setOption(QFileSystemModel::DontWatchForChanges, true);
    QSemaphore ended;
    QObject::connect(model, &QObject::destroyed, [&] { ended.release(); });
    // A batch of the entries came in just before, its sort waits for a timer: end the model now
    // (the open dialog ends a read of a folder left meanwhile so).
    QObject::connect(model, &QAbstractItemModel::rowsInserted, model, [model] {
      QObject::disconnect(model, &QAbstractItemModel::rowsInserted, nullptr, nullptr);
      EndFolderModel(model);
    });
    model->setRootPath(dir.path());
    ASSERT_TRUE(spinUntil([&] { return ended.available() > 0; })) << "round " << round;
    // The window thread's timers due by now run: the model's pending sort was one.
    bool passed = false;
    QTimer::singleShot(1, Qt::PreciseTimer, [&] { passed = true; });
    ASSERT_TRUE(spinUntil([&] { return passed; }));
  }
  EXPECT_EQ(timerWarnings, QStringList());
}
