// Exceptions that reach event delivery are caught and logged; the program goes on.
#include "core/QXApplication.h"
#include "core/SessionLog.h"
#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

QString readLog(const QString &path) {
  FlushSessionLog();  // the log's writer has the lines
  const QByteArray bytes = qxtest::readFile(path);
  // The text is UTF-16, so half the number of bytes is the number of code units.
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}

TEST(ExceptionGuard, CatchesLogsAndGoesOn) {
  const QString dir = qxtest::freshDir(QStringLiteral("log"));
  qxtest::writeFile(dir + QStringLiteral("/QX.log"), "");
  OpenSessionLog(dir, qxtest::freshDir(QStringLiteral("data")));
  // Stops here if the log did not open, since the checks on its text would then say nothing about
  // the guard.
  ASSERT_TRUE(SessionLogOpen.load());

  EXPECT_FALSE(TQXApplication::DeliverGuarded([]() -> bool { throw std::runtime_error("boom in handler"); }));
  // An int is not a std::exception and has no message, so it is logged as an unknown exception.
  EXPECT_FALSE(TQXApplication::DeliverGuarded([]() -> bool { throw 42; }));
  // Without an exception the handler's own result is passed on, here also after two that threw.
  EXPECT_TRUE(TQXApplication::DeliverGuarded([] { return true; }));

  const QString log = readLog(dir + QStringLiteral("/QX.log"));
  EXPECT_TRUE(log.contains(QStringLiteral("!Exception: boom in handler"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("!Exception: unknown exception"))) << log.toStdString();
  CloseSessionLog();
}

}  // namespace
