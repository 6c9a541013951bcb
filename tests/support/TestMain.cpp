// Test entry point: every test process runs with its own HOME and XDG folders and answers
// every dialog unattended, so no test touches the user's files or waits on a window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>

namespace {

// With QX_CASE_RESULTS naming a folder, each case's outcome is left there as a file
// "<Suite.Case>.passed|skipped|failed" ('/' of parameterised names as '~'), holding the failures'
// messages: a suite runs in one process, and each of its cases is then reported on its own
// (support/case-result.sh).
class CaseResultFiles : public ::testing::EmptyTestEventListener {
 public:
  explicit CaseResultFiles(QString dir) : dir_(std::move(dir)) {}
  void OnTestEnd(const ::testing::TestInfo &info) override {
    const ::testing::TestResult &r = *info.result();
    const char *outcome = r.Skipped() ? "skipped" : r.Failed() ? "failed" : "passed";
    QString name = QString::fromUtf8(info.test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info.name());
    name.replace(QLatin1Char('/'), QLatin1Char('~'));
    QFile f(dir_ + QLatin1Char('/') + name + QLatin1Char('.') + QLatin1String(outcome));
    if (!f.open(QIODevice::WriteOnly)) return;
    for (int i = 0; i < r.total_part_count(); ++i) {
      const ::testing::TestPartResult &part = r.GetTestPartResult(i);
      f.write(QByteArray(part.file_name() ? part.file_name() : "") + ':' + QByteArray::number(part.line_number()) +
              ": " + part.message() + '\n');
    }
  }

 private:
  QString dir_;
};

}  // namespace

int main(int argc, char **argv) {
  static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qxhome-XXXXXX"));
  const QByteArray h = home.path().toUtf8();
  setenv("HOME", h.constData(), 1);
  setenv("XDG_CONFIG_HOME", (h + "/config").constData(), 1);
  setenv("XDG_DATA_HOME", (h + "/data").constData(), 1);
  setenv("XDG_CACHE_HOME", (h + "/cache").constData(), 1);
  const QByteArray runtime = h + "/runtime";
  QDir().mkpath(QString::fromUtf8(runtime));
  QFile::setPermissions(QString::fromUtf8(runtime),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
  setenv("QX_FIRST_START", "default", 0);
  setenv("QX_DIALOGS", "auto", 0);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  ::testing::InitGoogleTest(&argc, argv);
  if (const char *results = getenv("QX_CASE_RESULTS"); results && *results) {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseResultFiles(QString::fromLocal8Bit(results)));
    unsetenv("QX_CASE_RESULTS");  // not for the test programs a case starts itself
  }
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  return RUN_ALL_TESTS();
}
