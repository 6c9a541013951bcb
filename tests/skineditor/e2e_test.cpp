// The built editor program, run headless: it finds its language file, opens the package
// named on its command line, and reports a bad package through the unattended dialogs.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>

#include "SkinFixture.h"
#include "TestEnv.h"
#include "skineditor/SkinPackageWriter.h"

using namespace qx::skineditor;
using namespace skinfixture;

namespace {

QString editor() { return qxtest::binDir() + QStringLiteral("/SkinEditor/QXSE"); }

// Runs the editor in a folder holding an empty "log.txt" until the log holds `until`.
struct EditorRun {
  QByteArray log, errors;
  bool reached = false;
  qint64 peakKb = 0;  // the program's peak resident memory (VmHWM) while it ran
};

qint64 peakResidentKb(qint64 pid) {
  const QByteArray status = qxtest::readFile(QStringLiteral("/proc/%1/status").arg(pid));
  const qsizetype at = status.indexOf("VmHWM:");
  return at < 0 ? 0 : status.mid(at + 6, status.indexOf('\n', at) - at - 6).trimmed().split(' ').first().toLongLong();
}

EditorRun runEditor(const QStringList &args, const QByteArray &until) {
  const QString cwd = qxtest::freshDir(QStringLiteral("e2e"));
  qxtest::writeFile(cwd + QStringLiteral("/log.txt"), QByteArray());
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
  env.remove(QStringLiteral("QX_PROGRAM_DIR"));
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(cwd);
  p.start(editor(), args);
  EditorRun r;
  if (!p.waitForStarted(10000)) return r;
  QDeadlineTimer deadline(20000);
  while (!deadline.hasExpired() && p.state() == QProcess::Running) {
    r.peakKb = std::max(r.peakKb, peakResidentKb(p.processId()));
    r.log = qxtest::readFile(cwd + QStringLiteral("/log.txt"));
    if (r.log.contains(until)) {
      r.reached = true;
      break;
    }
    QThread::msleep(50);
  }
  // The peak so far (a high-water mark: it covers the loading that the log line closed).
  r.peakKb = std::max(r.peakKb, peakResidentKb(p.processId()));
  p.terminate();
  if (!p.waitForFinished(5000)) p.kill();
  p.waitForFinished(5000);
  r.log = qxtest::readFile(cwd + QStringLiteral("/log.txt"));
  r.errors = p.readAllStandardError();
  return r;
}

}  // namespace

TEST(EditorProgram, OpensThePackageOnItsCommandLine) {
  ASSERT_TRUE(QFile::exists(editor())) << editor().toStdString();
  ASSERT_TRUE(QFile::exists(qxtest::binDir() + QStringLiteral("/SkinEditor/Langs/english.txt")));
  SkinModel m;
  fillFullSkin(m);
  const QString path = qxtest::freshDir(QStringLiteral("skin")) + QStringLiteral("/Blue Skin.qxs");
  QString error;
  ASSERT_TRUE(SkinPackageWriter(m).SaveSkin(path, false, &error));

  const EditorRun r = runEditor({path}, "-TFormMain::LoadFile()");
  ASSERT_TRUE(r.reached) << r.log.constData() << r.errors.constData();
  const QString log = QString::fromUtf8(r.log);
  EXPECT_TRUE(log.contains(QStringLiteral("+TFormMain::TFormMain")));
  EXPECT_TRUE(log.contains(QStringLiteral("   Создаем настройки в реестре")) ||
              log.contains(QStringLiteral("   Настройки загружены успешно")));
  EXPECT_TRUE(log.contains(QStringLiteral("-Скин загружен")));
  EXPECT_FALSE(log.contains(QStringLiteral("ReloadLang: No")));
  EXPECT_FALSE(r.errors.contains("No language files found!")) << r.errors.constData();
  EXPECT_FALSE(r.errors.contains("Dialog (auto)")) << r.errors.constData();
}

TEST(EditorProgram, ReportsABadPackageUnattended) {
  const QString path = qxtest::writeFile(qxtest::freshDir(QStringLiteral("bad")) + QStringLiteral("/bad.qxs"),
                                         "this is not an archive");
  const EditorRun r = runEditor({path}, "-TFormMain::LoadFile()");
  ASSERT_TRUE(r.reached) << r.log.constData() << r.errors.constData();
  const TLng lng = englishLng();
  EXPECT_TRUE(QString::fromUtf8(r.errors).contains(lng.get("Error.BadQXS"))) << r.errors.constData();
  EXPECT_FALSE(r.log.contains("-Скин загружен"));
}

// A 2 GB file named as a package is refused as too large without being read: the
// program's memory stays far below the file's size.
TEST(EditorProgram, RefusesAHugeFileWithoutReadingIt) {
  const QString path = qxtest::freshDir(QStringLiteral("huge")) + QStringLiteral("/huge.qxs");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(2ll << 30));  // sparse: no disk space used
  }
  const EditorRun r = runEditor({path}, "-TFormMain::LoadFile()");
  QFile::remove(path);
  ASSERT_TRUE(r.reached) << r.log.constData() << r.errors.constData();
  const TLng lng = englishLng();
  EXPECT_TRUE(QString::fromUtf8(r.errors).contains(lng.get("Error.TooLargeQXS"))) << r.errors.constData();
  EXPECT_GT(r.peakKb, 0);
  EXPECT_LT(r.peakKb, 200 * 1024) << "peak resident memory " << r.peakKb << " kB";
}

// A save killed between writing and renaming leaves "<package>.tmp-XXXXXX" beside the
// package: opening the package in the editor removes it (when it is over a minute old, so a
// save of another copy of the editor still running is not cut short).
TEST(EditorProgram, OpeningAPackageRemovesTheTemporaryFileOfAKilledSave) {
  SkinModel m;
  fillFullSkin(m);
  const QString dir = qxtest::freshDir(QStringLiteral("killed"));
  const QString path = dir + QStringLiteral("/Blue.qxs");
  QString error;
  ASSERT_TRUE(SkinPackageWriter(m).SaveSkin(path, false, &error));
  const QString left = qxtest::writeFile(path + QStringLiteral(".tmp-Q1w2E3"), "PK half an archive");
  {
    QFile f(left);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
  }
  const EditorRun r = runEditor({path}, "-TFormMain::LoadFile()");
  ASSERT_TRUE(r.reached) << r.log.constData() << r.errors.constData();
  EXPECT_FALSE(QFile::exists(left));
  EXPECT_TRUE(QFile::exists(path));
}
