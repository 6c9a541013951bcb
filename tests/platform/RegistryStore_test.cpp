#include "platform/Dialogs.h"
#include "platform/RegistryStore.h"
#include "platform/SpareThreads.h"

#include "LockHolder.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThreadPool>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <cstdio>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using qx::platform::RegistryStore;
using Root = RegistryStore::Root;

namespace {

// Each test gets its own config folder, so stores start empty.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString dir = qxtest::freshDir(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", dir.toUtf8());
    RegistryStore::reloadAll();
    RegistryStore::setAdministratorOverride(std::nullopt);
  }
  void TearDown() override {
    // Nothing a case left unsaved goes into the next case's folder (a save job still waiting
    // included); its messages are shown now.
    qx::platform::LongJobPool()->waitForDone();
    RegistryStore::flushAtExit();
    QCoreApplication::sendPostedEvents();
    RegistryStore::setAdministratorOverride(std::nullopt);
    qx::platform::setPlatformLogSink(nullptr);
  }
  static RegistryStore &hkcu() { return RegistryStore::instance(Root::CurrentUser); }
  static RegistryStore &hklm() { return RegistryStore::instance(Root::LocalMachine); }
};

// Runs `f` inside a running event loop of the GUI thread, as the program's window does.
void inRunningLoop(const std::function<void()> &f) {
  QEventLoop loop;
  QTimer::singleShot(0, &loop, [&] {
    f();
    loop.quit();
  });
  loop.exec();
}

}  // namespace

TEST_F(Registry, ValuesSurviveReloadAndKeysMatchWithoutCase) {
  ASSERT_TRUE(hkcu().writeString(QStringLiteral("Software\\Velvane\\QX"), QStringLiteral("Path"),
                                 QStringLiteral("/opt/qx \"ünï\"\n2nd line")));
  ASSERT_TRUE(hkcu().writeInteger(QStringLiteral("Software/Velvane/QX"), QStringLiteral("Big"),
                                  Q_INT64_C(9007199254740993)));
  ASSERT_TRUE(hkcu().writeString(QStringLiteral("Software\\Velvane\\QX"), QString(), QStringLiteral("default")));
  EXPECT_TRUE(QFileInfo::exists(hkcu().filePath()));
  EXPECT_TRUE(hkcu().filePath().startsWith(QString::fromUtf8(qgetenv("XDG_CONFIG_HOME")) + "/Velvane/"));

  RegistryStore::reloadAll();
  const QString key = QStringLiteral("SOFTWARE//velvane\\qx\\");
  EXPECT_TRUE(hkcu().keyExists(key));
  EXPECT_EQ(hkcu().readString(key, QStringLiteral("path")), QStringLiteral("/opt/qx \"ünï\"\n2nd line"));
  EXPECT_EQ(hkcu().readInteger(key, QStringLiteral("BIG")), Q_INT64_C(9007199254740993));
  EXPECT_EQ(hkcu().readString(key, QString()), QStringLiteral("default"));
  // A value of the other type reads as missing.
  EXPECT_EQ(hkcu().readInteger(key, QStringLiteral("Path")), std::nullopt);
  EXPECT_EQ(hkcu().readString(key, QStringLiteral("Big")), std::nullopt);
  EXPECT_EQ(hkcu().readString(key, QStringLiteral("Nope")), std::nullopt);

  // Overwriting through another spelling keeps one value with its first name.
  ASSERT_TRUE(hkcu().writeString(key, QStringLiteral("PATH"), QStringLiteral("new")));
  EXPECT_EQ(hkcu().valueNames(key), (QStringList{QStringLiteral("Path"), QStringLiteral("Big"), QString()}));
  EXPECT_EQ(hkcu().readString(key, QStringLiteral("Path")), QStringLiteral("new"));
}

TEST_F(Registry, KeyTreeCreateListDelete) {
  ASSERT_TRUE(hkcu().createKey(QStringLiteral("Software\\Classes\\.mkv\\shell\\open")));
  ASSERT_TRUE(hkcu().writeString(QStringLiteral("Software\\Classes\\QX.mkv"), QString(), QStringLiteral("Video")));
  EXPECT_TRUE(hkcu().keyExists(QStringLiteral("software\\classes\\.MKV")));
  QStringList subs = hkcu().subKeys(QStringLiteral("software\\CLASSES"));
  subs.sort();
  EXPECT_EQ(subs, (QStringList{QStringLiteral(".mkv"), QStringLiteral("QX.mkv")}));
  EXPECT_EQ(hkcu().subKeys(QString()), QStringList{QStringLiteral("Software")});

  ASSERT_TRUE(hkcu().deleteKey(QStringLiteral("Software\\Classes\\.MKV")));
  RegistryStore::reloadAll();
  EXPECT_FALSE(hkcu().keyExists(QStringLiteral("Software\\Classes\\.mkv\\shell\\open")));
  EXPECT_FALSE(hkcu().keyExists(QStringLiteral("Software\\Classes\\.mkv")));
  EXPECT_TRUE(hkcu().keyExists(QStringLiteral("Software\\Classes\\QX.mkv")));
  EXPECT_FALSE(hkcu().deleteKey(QStringLiteral("Software\\Classes\\.mkv")));
  EXPECT_FALSE(hkcu().deleteKey(QString()));  // the root stays

  ASSERT_TRUE(hkcu().deleteValue(QStringLiteral("Software\\Classes\\QX.mkv"), QString()));
  EXPECT_FALSE(hkcu().deleteValue(QStringLiteral("Software\\Classes\\QX.mkv"), QString()));
  EXPECT_TRUE(hkcu().valueNames(QStringLiteral("Software\\Classes\\QX.mkv")).isEmpty());
}

TEST_F(Registry, LocalMachineIsReadOnlyUnlessAdministrator) {
  RegistryStore::setAdministratorOverride(false);
  EXPECT_FALSE(hklm().writable());
  EXPECT_FALSE(hklm().writeString(QStringLiteral("Software\\Velvane"), QStringLiteral("A"), QStringLiteral("1")));
  EXPECT_FALSE(hklm().createKey(QStringLiteral("Software\\Velvane")));
  EXPECT_FALSE(hklm().keyExists(QStringLiteral("Software\\Velvane")));
  EXPECT_FALSE(QFileInfo::exists(hklm().filePath()));
  EXPECT_TRUE(hkcu().writable());

  RegistryStore::setAdministratorOverride(true);
  ASSERT_TRUE(hklm().writeInteger(QStringLiteral("Software\\Velvane"), QStringLiteral("A"), 5));
  EXPECT_NE(hklm().filePath(), hkcu().filePath());
  // Dropping the rights later: what was written stays readable, nothing more is written.
  RegistryStore::setAdministratorOverride(false);
  RegistryStore::reloadAll();
  EXPECT_EQ(hklm().readInteger(QStringLiteral("software\\velvane"), QStringLiteral("a")), 5);
  EXPECT_FALSE(hklm().deleteValue(QStringLiteral("Software\\Velvane"), QStringLiteral("A")));
  EXPECT_EQ(hklm().readInteger(QStringLiteral("Software\\Velvane"), QStringLiteral("A")), 5);
  EXPECT_FALSE(hkcu().keyExists(QStringLiteral("Software\\Velvane")));
}

TEST_F(Registry, FailedSaveReportsAndChangesNothing) {
  // The store's file path is taken by a folder: the write cannot be saved.
  QDir().mkpath(hkcu().filePath());
  EXPECT_FALSE(hkcu().writeString(QStringLiteral("K"), QStringLiteral("V"), QStringLiteral("x")));
  EXPECT_EQ(hkcu().readString(QStringLiteral("K"), QStringLiteral("V")), std::nullopt);
  EXPECT_FALSE(hkcu().keyExists(QStringLiteral("K")));
  // Made while the GUI thread's loop runs: counted as made, and dropped once the save fails.
  bool written = false;
  inRunningLoop([&] { written = hkcu().writeString(QStringLiteral("K"), QStringLiteral("V"), QStringLiteral("x")); });
  EXPECT_TRUE(written);
  EXPECT_TRUE(qxtest::spinUntil([&] { return !hkcu().keyExists(QStringLiteral("K")); }, 20000));
}

TEST_F(Registry, DamagedFileIsKeptAsideAndReported) {
  QStringList log;
  qx::platform::setPlatformLogSink([&](const QString &l) { log << l; });
  // The message queued for the user is shown after this body, when `log` is gone.
  const auto detach = qScopeGuard([] { qx::platform::setPlatformLogSink(nullptr); });
  qxtest::writeFile(hkcu().filePath(), "{ this is not json");
  RegistryStore::reloadAll();
  EXPECT_FALSE(hkcu().keyExists(QStringLiteral("Anything")));
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("damaged")));
  EXPECT_EQ(qxtest::readFile(hkcu().filePath() + ".damaged"), QByteArray("{ this is not json"));
  EXPECT_TRUE(hkcu().writeInteger(QStringLiteral("A"), QStringLiteral("B"), 1));
  RegistryStore::reloadAll();
  EXPECT_EQ(hkcu().readInteger(QStringLiteral("A"), QStringLiteral("B")), 1);
}

// The player and the editor share the file: what another process saved after this one read the
// file survives this one's next write.
TEST_F(Registry, AWriteKeepsWhatAnotherProcessSavedMeanwhile) {
  ASSERT_TRUE(hkcu().writeInteger(QStringLiteral("Software\\QXSE\\Main"), QStringLiteral("Mine"), 1));
  // The other process's save: the whole file replaced, as it writes it.
  qxtest::writeFile(hkcu().filePath(), R"({"format": "qx-registry-1", "keys": [
      {"path": "Software\\QXSE\\Main", "values": [{"name": "Mine", "type": "int", "data": "1"},
                                                     {"name": "Shared", "type": "int", "data": "7"}]},
      {"path": "Software\\Classes\\.qxs", "values": [{"name": "", "type": "sz", "data": "QXSE.qxs"}]}]})");
  ASSERT_TRUE(hkcu().writeInteger(QStringLiteral("Software\\QXSE\\Main"), QStringLiteral("Later"), 2));
  RegistryStore::reloadAll();
  EXPECT_EQ(hkcu().readInteger(QStringLiteral("Software\\QXSE\\Main"), QStringLiteral("Mine")), 1);
  EXPECT_EQ(hkcu().readInteger(QStringLiteral("Software\\QXSE\\Main"), QStringLiteral("Shared")), 7);
  EXPECT_EQ(hkcu().readInteger(QStringLiteral("Software\\QXSE\\Main"), QStringLiteral("Later")), 2);
  EXPECT_EQ(hkcu().readString(QStringLiteral("Software\\Classes\\.qxs"), QString()), QStringLiteral("QXSE.qxs"));
  EXPECT_FALSE(QFileInfo::exists(hkcu().filePath() + QStringLiteral(".lock")));
}

TEST_F(Registry, ConcurrentWritersLoseNothing) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 25; ++i)
        RegistryStore::instance(Root::CurrentUser)
            .writeInteger(QStringLiteral("Threads\\T%1").arg(t), QStringLiteral("V%1").arg(i), t * 100 + i);
    });
  for (auto &th : threads) th.join();
  RegistryStore::reloadAll();
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 25; ++i)
      EXPECT_EQ(hkcu().readInteger(QStringLiteral("threads\\t%1").arg(t), QStringLiteral("v%1").arg(i)), t * 100 + i);
}

namespace {

// The platform log's lines (the unattended message boxes among them), from any thread.
class LogLines {
 public:
  LogLines() {
    qx::platform::setPlatformLogSink([this](const QString &l) {
      QMutexLocker lock(&mutex_);
      lines_ << l;
    });
  }
  ~LogLines() { qx::platform::setPlatformLogSink(nullptr); }
  QStringList lines() const {
    QMutexLocker lock(&mutex_);
    return lines_;
  }
  // The lines holding every one of `parts`.
  int count(const QStringList &parts) const {
    int n = 0;
    for (const QString &l : lines()) {
      bool all = true;
      for (const QString &p : parts) all = all && l.contains(p);
      n += all;
    }
    return n;
  }

 private:
  mutable QMutex mutex_;
  QStringList lines_;
};

const QString kKey = QStringLiteral("Software\\Velvane\\Test");

}  // namespace

// Another process holds the lock file: reads and the GUI thread's writes answer at once, a
// worker's write waits a moment only, nothing goes into the file under the other's lock, and
// once the lock goes the retry saves every change, keeping what the other process saved.
TEST_F(Registry, LockHeldElsewhereHoldsNoCallAndTheRetrySavesOnceItGoes) {
  ASSERT_TRUE(hkcu().writeInteger(kKey, QStringLiteral("Before"), 1));
  auto holder = std::make_unique<qxtest::LockHolder>(hkcu().filePath() + QStringLiteral(".lock"));
  ASSERT_TRUE(holder->held());

  // A worker writes while the GUI thread reads: no read waits for the worker's try at the lock.
  std::atomic<bool> done{false};
  QElapsedTimer worker;
  worker.start();
  std::thread writer([&] {
    for (int i = 0; i < 5; ++i) hkcu().writeInteger(kKey, QStringLiteral("Worker%1").arg(i), i);
    done = true;
  });
  qint64 longestRead = 0;
  do {
    QElapsedTimer read;
    read.start();
    EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Before")), 1);
    longestRead = std::max(longestRead, read.elapsed());
  } while (!done);
  writer.join();
  const qint64 workerTook = worker.elapsed();
  EXPECT_LT(longestRead, 1000);
  EXPECT_LT(workerTook, 2000) << "the worker's writes waited for the lock one by one";

  QElapsedTimer gui;
  gui.start();
  EXPECT_TRUE(hkcu().writeString(kKey, QStringLiteral("Gui"), QStringLiteral("g")));
  EXPECT_TRUE(hkcu().deleteValue(kKey, QStringLiteral("Worker0")));
  EXPECT_LT(gui.elapsed(), 1000) << "the GUI thread waited for the lock";
  // Served from memory meanwhile; the file is left alone.
  EXPECT_EQ(hkcu().readString(kKey, QStringLiteral("Gui")), QStringLiteral("g"));
  EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Worker4")), 4);
  EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Worker0")), std::nullopt);
  const QByteArray inFile = qxtest::readFile(hkcu().filePath());
  EXPECT_FALSE(inFile.contains("Gui") || inFile.contains("Worker")) << inFile.constData();

  // The holder's own save, then it lets go.
  qxtest::writeFile(hkcu().filePath(), R"({"format": "qx-registry-1", "keys": [
      {"path": "Software\\Velvane\\Test", "values": [{"name": "Before", "type": "int", "data": "1"},
                                                      {"name": "Theirs", "type": "int", "data": "9"}]}]})");
  holder.reset();
  ASSERT_TRUE(qxtest::spinUntil([&] { return qxtest::readFile(hkcu().filePath()).contains("Gui"); }, 20000));
  RegistryStore::reloadAll();
  EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Theirs")), 9);
  EXPECT_EQ(hkcu().readString(kKey, QStringLiteral("Gui")), QStringLiteral("g"));
  EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Worker0")), std::nullopt);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Worker%1").arg(i)), i);
}

// The writes of one batch are saved with one take of the lock, from the GUI thread and from a
// worker; nested batches save when the outermost ends.
TEST_F(Registry, ABatchTakesTheLockOnce) {
  qxtest::LockTakes takes(hkcu().filePath());
  {
    const RegistryStore::Batch outer(hkcu());
    for (int i = 0; i < 20; ++i) hkcu().writeInteger(kKey, QStringLiteral("G%1").arg(i), i);
    {
      const RegistryStore::Batch inner(hkcu());
      hkcu().deleteValue(kKey, QStringLiteral("G0"));
    }
    EXPECT_EQ(takes.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(hkcu().filePath()));
  }
  EXPECT_EQ(takes.count(), 1);
  std::thread([] {
    const RegistryStore::Batch batch(RegistryStore::instance(Root::CurrentUser));
    for (int i = 0; i < 20; ++i)
      RegistryStore::instance(Root::CurrentUser).writeInteger(kKey, QStringLiteral("W%1").arg(i), i);
  }).join();
  EXPECT_EQ(takes.count(), 2);
  RegistryStore::reloadAll();
  EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("G0")), std::nullopt);
  EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("G19")), 19);
  EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("W19")), 19);
}

// A lock that is never given: the user is told after a while and again at exit, when the last
// short try fails; the changes stay in memory all along and are saved once it goes after all.
TEST_F(Registry, LockNeverGivenTellsTheUserAndLosesNothingWhileRunning) {
  LogLines log;
  auto holder = std::make_unique<qxtest::LockHolder>(hkcu().filePath() + QStringLiteral(".lock"));
  ASSERT_TRUE(holder->held());
  ASSERT_TRUE(hkcu().writeString(kKey, QStringLiteral("Kept"), QStringLiteral("k")));
  const QString pid = QStringLiteral("(process %1)").arg(holder->pid());
  ASSERT_TRUE(qxtest::spinUntil(
      [&] { return log.count({QStringLiteral("Dialog (auto)"), hkcu().filePath(), pid, QStringLiteral("kept")}) == 1; },
      30000))
      << log.lines().join(u'\n').toStdString();
  EXPECT_FALSE(QFileInfo::exists(hkcu().filePath()));

  QElapsedTimer exit;
  exit.start();
  EXPECT_FALSE(RegistryStore::flushAtExit());
  EXPECT_LT(exit.elapsed(), 3000);
  EXPECT_EQ(log.count({QStringLiteral("Dialog (auto)"), hkcu().filePath(), pid, QStringLiteral("applied at the next start")}),
            1)
      << log.lines().join(u'\n').toStdString();
  EXPECT_EQ(hkcu().readString(kKey, QStringLiteral("Kept")), QStringLiteral("k"));

  holder.reset();
  ASSERT_TRUE(qxtest::spinUntil([&] { return qxtest::readFile(hkcu().filePath()).contains("Kept"); }, 20000));
}

// A settings file that cannot be used is kept aside unchanged before anything replaces it, and
// the user is told; one that cannot be kept aside is left alone and nothing is saved over it.
TEST_F(Registry, UnusableFileIsKeptAsideAndTheUserTold) {
  struct Case {
    const char *name;
    std::function<void(const QString &file)> make;
    const char *reason;
    bool keptAside;
  };
  const Case cases[] = {
      {"larger than the limit",
       [](const QString &file) {
         QFile f(qxtest::writeFile(file, "{\"format\": \"qx-registry-1\", \"keys\": []}"));
         ASSERT_TRUE(f.resize((qint64(64) << 20) + 1));
       },
       "is larger than", true},
      {"a FIFO",
       [](const QString &file) {
         QDir().mkpath(QFileInfo(file).absolutePath());
         ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
       },
       "is not a regular file", true},
      {"unreadable",
       [](const QString &file) {
         qxtest::writeFile(file, "{\"format\": \"qx-registry-1\", \"keys\": []}");
         QFile::setPermissions(file, QFileDevice::Permissions());
       },
       "cannot be read", true},
      {"a folder", [](const QString &file) { QDir().mkpath(file + QStringLiteral("/inside")); },
       "is not a regular file", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (QByteArray(c.name) == "unreadable" && ::geteuid() == 0) continue;  // root reads it anyway
    qputenv("XDG_CONFIG_HOME", qxtest::freshDir(QStringLiteral("config")).toUtf8());
    RegistryStore::reloadAll();
    const QString file = hkcu().filePath();
    c.make(file);
    if (::testing::Test::HasFatalFailure()) return;
    struct stat before;
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &before), 0);
    LogLines log;

    EXPECT_FALSE(hkcu().keyExists(kKey));
    ASSERT_TRUE(qxtest::spinUntil(
        [&] { return log.count({QStringLiteral("Dialog (auto)"), file, QString::fromLatin1(c.reason)}) == 1; }))
        << log.lines().join(u'\n').toStdString();
    const bool written = hkcu().writeInteger(kKey, QStringLiteral("After"), 1);
    struct stat aside, now;
    if (c.keptAside) {
      EXPECT_GE(log.count({QStringLiteral("kept as ") + file + QStringLiteral(".damaged")}), 1);
      ASSERT_EQ(::lstat(QFile::encodeName(file + QStringLiteral(".damaged")).constData(), &aside), 0);
      EXPECT_EQ(aside.st_ino, before.st_ino);
      EXPECT_EQ(aside.st_size, before.st_size);
      EXPECT_EQ(aside.st_mode, before.st_mode);
      // The new file is a readable settings file of its own.
      EXPECT_TRUE(written);
      ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &now), 0);
      EXPECT_TRUE(S_ISREG(now.st_mode));
      EXPECT_NE(now.st_ino, before.st_ino);
      EXPECT_TRUE(now.st_mode & S_IRUSR);
      RegistryStore::reloadAll();
      EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("After")), 1);
    } else {
      EXPECT_FALSE(written);
      EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".damaged")));
      EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral("/inside")));
      EXPECT_EQ(log.count({QStringLiteral("Dialog (auto)"), file, QStringLiteral("could not be kept aside")}), 1);
    }
    RegistryStore::flushAtExit();
    QCoreApplication::sendPostedEvents();
  }
}

namespace {

// A program that uses the store and ends: the tests below start it as a process of its own with
// the config folder in QX_STORE_USER_CONFIG and its writes in QX_STORE_USER_WRITES, one a line:
// "s|key|name|text", "i|key|name|number", "dv|key|name", "ck|key", "dk|key". Its exit code is 10
// when everything was saved, else 20. With QX_STORE_USER_WAIT set it says "written" after the
// writes and waits for its standard input to close (or its kill) before it ends.
TEST(StoreUser, WritesAndEnds) {
  const QByteArray config = qgetenv("QX_STORE_USER_CONFIG");
  if (config.isEmpty()) GTEST_SKIP() << "runs only as a process started by the Registry tests";
  qputenv("XDG_CONFIG_HOME", config);
  RegistryStore::reloadAll();
  RegistryStore &store = RegistryStore::instance(Root::CurrentUser);
  for (const QString &line : qEnvironmentVariable("QX_STORE_USER_WRITES").split(u'\n', Qt::SkipEmptyParts)) {
    const QStringList f = line.split(u'|');
    bool ok = false;
    if (f[0] == "s") ok = store.writeString(f[1], f[2], f[3]);
    if (f[0] == "i") ok = store.writeInteger(f[1], f[2], f[3].toLongLong());
    if (f[0] == "dv") ok = store.deleteValue(f[1], f[2]);
    if (f[0] == "ck") ok = store.createKey(f[1]);
    if (f[0] == "dk") ok = store.deleteKey(f[1]);
    if (!ok) std::exit(1);
  }
  if (!qgetenv("QX_STORE_USER_WAIT").isEmpty()) {
    std::fputs("written\n", stdout);
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
  }
  std::exit(RegistryStore::flushAtExit() ? 10 : 20);
}

struct Ended {
  qint64 pid = 0;
  int code = -1;
  QString output;
};

// Runs a store user with `writes` on this test's config folder until it ends.
Ended runStoreUser(const QStringList &writes) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QX_STORE_USER_CONFIG"), qEnvironmentVariable("XDG_CONFIG_HOME"));
  env.insert(QStringLiteral("QX_STORE_USER_WRITES"), writes.join(u'\n'));
  p.setProcessEnvironment(env);
  p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StoreUser.*")});
  Ended e;
  if (!p.waitForStarted(10000)) return e;
  e.pid = p.processId();
  if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit) e.code = p.exitCode();
  e.output = QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
  return e;
}

// A store user that writes `writes` on this test's config folder and then waits, alive.
class LiveStoreUser {
 public:
  explicit LiveStoreUser(const QStringList &writes) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QX_STORE_USER_CONFIG"), qEnvironmentVariable("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("QX_STORE_USER_WRITES"), writes.join(u'\n'));
    env.insert(QStringLiteral("QX_STORE_USER_WAIT"), QStringLiteral("1"));
    proc.setProcessEnvironment(env);
    proc.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StoreUser.*")});
    QByteArray out;
    while (!out.contains("written") && proc.waitForReadyRead(30000)) out += proc.readAllStandardOutput();
    written = out.contains("written");
  }
  ~LiveStoreUser() { kill(); }
  void kill() {
    if (proc.state() == QProcess::NotRunning) return;
    proc.kill();  // SIGKILL
    proc.waitForFinished(30000);
  }
  QProcess proc;
  bool written = false;
};

// The files of kept changes beside the store (not those set aside).
QStringList keptFiles(const QString &store) {
  return QDir(QFileInfo(store).absolutePath())
      .entryList({QFileInfo(store).fileName() + QStringLiteral(".pending-*")}, QDir::Files | QDir::System, QDir::Name)
      .filter(QRegularExpression(QStringLiteral("pending-[0-9-]+$")));
}

}  // namespace

// Programs that end while another process holds the lock keep their changes beside the store;
// the next program to open the store shows them at once and, once the lock goes, applies them
// in the order they were made onto the file as it is then, and removes them.
TEST_F(Registry, ChangesLeftAtExitUnderAHeldLockAreAppliedAtTheNextOpen) {
  ASSERT_TRUE(hkcu().writeInteger(kKey, QStringLiteral("Before"), 1));
  ASSERT_TRUE(hkcu().writeString(kKey, QStringLiteral("Gone"), QStringLiteral("x")));
  const QString file = hkcu().filePath();
  auto holder = std::make_unique<qxtest::LockHolder>(file + QStringLiteral(".lock"));
  ASSERT_TRUE(holder->held());
  const QString created = QStringLiteral("Software\\Velvane\\Created");
  const auto w = [](const QStringList &fields) { return fields.join(u'|'); };
  const Ended first = runStoreUser({w({"i", kKey, "Count", "1"}), w({"s", kKey, "Name", "first \"ü\""}),
                                    w({"ck", created}), w({"dv", kKey, "Gone"})});
  const Ended second = runStoreUser({w({"i", kKey, "Count", "2"}), w({"dk", created}), w({"s", kKey, "Later", "y"})});
  const QString pid = QStringLiteral("(process %1)").arg(holder->pid());
  for (const Ended &e : {first, second}) {
    EXPECT_EQ(e.code, 20) << e.output.toStdString();
    const QString kept = file + QStringLiteral(".pending-%1").arg(e.pid);
    EXPECT_TRUE(QFileInfo(kept).isFile()) << e.output.toStdString();
    int told = 0;
    for (const QString &line : e.output.split(u'\n'))
      told += line.startsWith(QStringLiteral("Dialog (auto)")) && line.contains(pid) && line.contains(kept) &&
              line.contains(QStringLiteral("applied at the next start"));
    EXPECT_EQ(told, 1) << e.output.toStdString();
  }
  EXPECT_EQ(keptFiles(file).size(), 2);
  // The holder's own save before it lets go.
  const QByteArray theirs = R"({"format": "qx-registry-1", "keys": [
      {"path": "Software\\Velvane\\Test", "values": [{"name": "Before", "type": "int", "data": "1"},
                                                      {"name": "Gone", "type": "sz", "data": "x"},
                                                      {"name": "Theirs", "type": "int", "data": "9"}]}]})";
  qxtest::writeFile(file, theirs);

  // A program opening the store meanwhile sees the kept changes; the file waits for the lock.
  LogLines log;
  RegistryStore::reloadAll();
  const auto expectAll = [&] {
    EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Count")), 2);
    EXPECT_EQ(hkcu().readString(kKey, QStringLiteral("Name")), QStringLiteral("first \"ü\""));
    EXPECT_EQ(hkcu().readString(kKey, QStringLiteral("Later")), QStringLiteral("y"));
    EXPECT_EQ(hkcu().readString(kKey, QStringLiteral("Gone")), std::nullopt);
    EXPECT_FALSE(hkcu().keyExists(created));
    EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Before")), 1);
    EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Theirs")), 9);
  };
  expectAll();
  EXPECT_EQ(qxtest::readFile(file), theirs);
  EXPECT_EQ(keptFiles(file).size(), 2);

  holder.reset();
  // The retry saves on another thread, which logs each file it applied once it is removed.
  ASSERT_TRUE(qxtest::spinUntil(
      [&] { return keptFiles(file).isEmpty() && log.count({QStringLiteral("are applied to"), file}) >= 2; }, 20000))
      << keptFiles(file).join(u' ').toStdString();
  EXPECT_EQ(log.count({QStringLiteral("are applied to"), file}), 2) << log.lines().join(u'\n').toStdString();
  RegistryStore::reloadAll();
  expectAll();
}

// A file of kept changes that cannot be used is renamed "<name>.damaged" as it is and the user
// told; the usable ones are applied.
TEST_F(Registry, DamagedKeptChangesAreSetAsideAndTheUserTold) {
  const QString file = hkcu().filePath();
  ASSERT_TRUE(hkcu().writeInteger(kKey, QStringLiteral("Mine"), 1));
  struct Case {
    const char *name;
    QByteArray text;
  };
  const Case cases[] = {
      {"not JSON", "{ \"format\": \"qx-registry-pending-1\", \"chan"},
      {"an unknown change",
       R"({"format": "qx-registry-pending-1", "written": "1", "changes": [{"op": "rename", "key": "a"}]})"},
      {"a value without its type",
       R"({"format": "qx-registry-pending-1", "written": "1", "changes": [{"op": "put", "key": "a", "name": "n", "data": "1"}]})"},
  };
  for (int i = 0; i < 3; ++i) qxtest::writeFile(file + QStringLiteral(".pending-%1").arg(100 + i), cases[i].text);
  // One usable file, written by a program that ended while the lock was held.
  auto holder = std::make_unique<qxtest::LockHolder>(file + QStringLiteral(".lock"));
  ASSERT_TRUE(holder->held());
  const Ended user = runStoreUser({QStringList{"i", kKey, "Kept", "5"}.join(u'|')});
  ASSERT_EQ(user.code, 20) << user.output.toStdString();
  holder.reset();

  LogLines log;
  RegistryStore::reloadAll();
  EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Kept")), 5);
  // The user is told from the event loop, after the files are renamed.
  ASSERT_TRUE(qxtest::spinUntil(
      [&] { return keptFiles(file).isEmpty() && log.count({QStringLiteral("Dialog (auto)"), QStringLiteral(" is damaged")}) >= 3; },
      20000))
      << keptFiles(file).join(u' ').toStdString() << log.lines().join(u'\n').toStdString();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].name);
    const QString kept = file + QStringLiteral(".pending-%1").arg(100 + i);
    EXPECT_EQ(qxtest::readFile(kept + QStringLiteral(".damaged")), cases[i].text);
    EXPECT_EQ(log.count({QStringLiteral("Dialog (auto)"), kept + QStringLiteral(" is damaged"),
                         kept + QStringLiteral(".damaged")}),
              1)
        << log.lines().join(u'\n').toStdString();
  }
  RegistryStore::reloadAll();
  EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Kept")), 5);
  EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Mine")), 1);
}

// Changes refused for the lock are kept beside the store at once, each later one added as it is
// made: a program killed meanwhile loses none. While the program lives its file is its own (no
// other program applies it, though the lock is free); after the kill the next save applies it.
TEST_F(Registry, ChangesWaitingForTheLockAreKeptAtOnceAndSurviveAKill) {
  ASSERT_TRUE(hkcu().writeInteger(kKey, QStringLiteral("Before"), 1));
  const QString file = hkcu().filePath();
  auto holder = std::make_unique<qxtest::LockHolder>(file + QStringLiteral(".lock"));
  ASSERT_TRUE(holder->held());
  const auto w = [](const QStringList &fields) { return fields.join(u'|'); };
  LiveStoreUser user({w({"i", kKey, "First", "1"}), w({"s", kKey, "Second", "two"}), w({"dv", kKey, "Before"})});
  ASSERT_TRUE(user.written) << user.proc.readAllStandardError().toStdString();
  const QString kept = file + QStringLiteral(".pending-%1").arg(user.proc.processId());
  // Written before the writes returned, with every one of them.
  ASSERT_TRUE(QFileInfo(kept).isFile()) << keptFiles(file).join(u' ').toStdString();
  const QByteArray keptText = qxtest::readFile(kept);
  EXPECT_TRUE(keptText.contains("\"First\"") && keptText.contains("\"two\"") && keptText.contains("deleteValue"))
      << keptText.constData();

  // The lock goes; this program saves, and leaves the live program's file alone.
  holder.reset();
  ASSERT_TRUE(hkcu().writeInteger(kKey, QStringLiteral("Mine"), 3));
  EXPECT_TRUE(qxtest::readFile(file).contains("Mine"));
  EXPECT_FALSE(qxtest::readFile(file).contains("First"));
  EXPECT_EQ(qxtest::readFile(kept), keptText);

  user.kill();
  ASSERT_TRUE(hkcu().writeInteger(kKey, QStringLiteral("After"), 4));
  EXPECT_FALSE(QFileInfo::exists(kept));
  RegistryStore::reloadAll();
  EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("First")), 1);
  EXPECT_EQ(hkcu().readString(kKey, QStringLiteral("Second")), QStringLiteral("two"));
  EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Before")), std::nullopt);
  EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Mine")), 3);
  EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("After")), 4);
}

// This program's own file of waiting changes goes once a save under the lock has applied them,
// and is not applied by this program a second time over a later change of another program.
TEST_F(Registry, OwnKeptChangesGoOnceSavedAndAreAppliedOnce) {
  const QString file = hkcu().filePath();
  auto holder = std::make_unique<qxtest::LockHolder>(file + QStringLiteral(".lock"));
  ASSERT_TRUE(holder->held());
  ASSERT_TRUE(hkcu().writeInteger(kKey, QStringLiteral("Mine"), 1));
  const QString kept = file + QStringLiteral(".pending-%1").arg(::getpid());
  ASSERT_TRUE(QFileInfo(kept).isFile()) << keptFiles(file).join(u' ').toStdString();
  ASSERT_TRUE(hkcu().writeInteger(kKey, QStringLiteral("Also"), 2));
  EXPECT_TRUE(qxtest::readFile(kept).contains("\"Also\""));
  holder.reset();
  ASSERT_TRUE(qxtest::spinUntil([&] { return !QFileInfo::exists(kept); }, 20000));
  EXPECT_TRUE(qxtest::readFile(file).contains("\"Also\""));
  // Another program changes the value; a later save here keeps that change.
  const Ended other = runStoreUser({QStringList{"i", kKey, "Mine", "7"}.join(u'|')});
  ASSERT_EQ(other.code, 10) << other.output.toStdString();
  RegistryStore::reloadAll();
  ASSERT_TRUE(hkcu().writeInteger(kKey, QStringLiteral("Later"), 3));
  RegistryStore::reloadAll();
  EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Mine")), 7);
  EXPECT_TRUE(keptFiles(file).isEmpty());
}

namespace {

// Watches the save that applies an ended program's kept changes: when it logs that it applied
// them, it asks the GUI thread's event loop for an answer and waits for it (at most 20 s) before
// it goes on. The loop answers only when that save runs on another thread.
class SaveWatch {
 public:
  SaveWatch() {
    qx::platform::setPlatformLogSink([this](const QString &line) {
      if (!line.contains(QStringLiteral("are applied to"))) return;
      auto answered = std::make_shared<std::atomic<bool>>(false);
      QMetaObject::invokeMethod(qApp, [answered] { *answered = true; }, Qt::QueuedConnection);
      QElapsedTimer t;
      t.start();
      while (!*answered && t.elapsed() < 20000) QThread::msleep(5);
      (*answered ? answeredDuring : unansweredDuring)++;
    });
  }
  ~SaveWatch() { qx::platform::setPlatformLogSink(nullptr); }
  std::atomic<int> answeredDuring{0}, unansweredDuring{0};
};

// The file of kept changes an ended program left beside `store`: `count` changes of one key.
QString leaveKeptChanges(const QString &store, int count) {
  QByteArray text = R"({"format": "qx-registry-pending-1", "written": "5", "changes": [)";
  for (int i = 0; i < count; ++i)
    text += QByteArray(i ? "," : "") + R"({"op": "put", "key": "Software/Velvane/Ended", "name": "V)" +
            QByteArray::number(i % 100) + R"(", "type": "int", "data": ")" + QByteArray::number(i) + "\"}";
  const QString path = store + QStringLiteral(".pending-999999");
  qxtest::writeFile(path, text + "]}");
  return path;
}

}  // namespace

// While the GUI thread's event loop runs, whatever starts a save (a write, the retry once
// another program lets the lock go) it runs elsewhere: the loop answers while the save reads
// an ended program's kept changes and writes the store. The writes return before it.
TEST_F(Registry, SavesRunOffTheGuiThreadWhileItsLoopRuns) {
  enum class Start { Write, Retry };
  const struct {
    const char *name;
    Start start;
  } cases[] = {{"a write", Start::Write}, {"the lock's retry", Start::Retry}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    qputenv("XDG_CONFIG_HOME", qxtest::freshDir(QStringLiteral("config")).toUtf8());
    RegistryStore::reloadAll();
    const QString file = hkcu().filePath();
    ASSERT_TRUE(hkcu().writeInteger(kKey, QStringLiteral("Before"), 1));
    std::unique_ptr<qxtest::LockHolder> holder;
    if (c.start == Start::Retry) {
      holder = std::make_unique<qxtest::LockHolder>(file + QStringLiteral(".lock"));
      ASSERT_TRUE(holder->held());
    }
    const QString ended = leaveKeptChanges(file, 1000);
    SaveWatch watch;
    inRunningLoop([&] {
      EXPECT_TRUE(hkcu().writeInteger(kKey, QStringLiteral("Mine"), 2));
      EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Mine")), 2);
      EXPECT_FALSE(qxtest::readFile(file).contains("Mine")) << "saved before the write returned";
    });
    holder.reset();
    ASSERT_TRUE(qxtest::spinUntil([&] { return watch.answeredDuring + watch.unansweredDuring > 0; }, 60000));
    EXPECT_EQ(watch.answeredDuring, 1) << "the GUI thread's loop did not answer during the save";
    ASSERT_TRUE(qxtest::spinUntil([&] { return !QFileInfo::exists(ended) && !keptFiles(file).size(); }, 20000));
    RegistryStore::flushAtExit();
    RegistryStore::reloadAll();
    EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Mine")), 2);
    EXPECT_EQ(hkcu().readInteger(QStringLiteral("Software\\Velvane\\Ended"), QStringLiteral("V99")), 999);
  }
}

// What a program killed while writing its file of kept changes left under the temporary name:
// a whole one is applied; one cut short is set aside as it is and the user told; one still held
// by its writer, or empty, is left alone. None is thrown away unread.
TEST_F(Registry, LeftoversOfKeptChangesAreAppliedOrSetAside) {
  const QString file = hkcu().filePath();
  ASSERT_TRUE(hkcu().writeInteger(kKey, QStringLiteral("Mine"), 1));
  const QByteArray whole =
      R"({"format": "qx-registry-pending-1", "written": "5", "changes": [{"op": "put", "key": "Software\\Velvane\\Test", "name": "Whole", "type": "int", "data": "5"}]})";
  struct Case {
    const char *name;
    QByteArray text;
    bool held;
    enum { Applied, SetAside, Left } outcome;
  };
  const Case cases[] = {
      {"whole", whole, false, Case::Applied},
      {"cut short", whole.left(whole.size() / 2), false, Case::SetAside},
      {"being written", whole, true, Case::Left},
      {"empty", QByteArray(), false, Case::Left},
  };
  QList<QString> paths;
  std::vector<std::unique_ptr<QProcess>> holders;
  for (int i = 0; i < 4; ++i) {
    paths << file + QStringLiteral(".pending-%1.tmp-aB3dE%2").arg(200 + i).arg(i);
    qxtest::writeFile(paths[i], cases[i].text);
    if (!cases[i].held) continue;
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import fcntl,sys\nf=open(sys.argv[1])\nfcntl.flock(f,fcntl.LOCK_EX)\nprint('held',flush=True)\nsys.stdin.read()"),
              paths[i]});
    ASSERT_TRUE(p->waitForReadyRead(20000));
    holders.push_back(std::move(p));
  }
  LogLines log;
  // Taken up before anything else looks: the start clears leftover temporary files next.
  RegistryStore::takeLeftoverKeptChanges();
  EXPECT_FALSE(QFileInfo::exists(paths[0]));
  ASSERT_TRUE(hkcu().writeInteger(kKey, QStringLiteral("Next"), 2));
  RegistryStore::reloadAll();
  EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Whole")), 5);
  EXPECT_EQ(hkcu().readInteger(kKey, QStringLiteral("Next")), 2);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].name);
    const QString aside = paths[i] + QStringLiteral(".damaged");
    switch (cases[i].outcome) {
      case Case::Applied:
        EXPECT_FALSE(QFileInfo::exists(paths[i]));
        EXPECT_FALSE(QFileInfo::exists(aside));
        break;
      case Case::SetAside:
        EXPECT_FALSE(QFileInfo::exists(paths[i]));
        EXPECT_EQ(qxtest::readFile(aside), cases[i].text);
        EXPECT_TRUE(qxtest::spinUntil(
            [&] { return log.count({QStringLiteral("Dialog (auto)"), paths[i], aside}) == 1; }, 10000))
            << log.lines().join(u'\n').toStdString();
        break;
      case Case::Left:
        EXPECT_EQ(qxtest::readFile(paths[i]), cases[i].text);
        EXPECT_FALSE(QFileInfo::exists(aside));
        break;
    }
  }
  EXPECT_TRUE(keptFiles(file).isEmpty()) << keptFiles(file).join(u' ').toStdString();
  for (auto &p : holders) {
    p->closeWriteChannel();
    p->waitForFinished(10000);
  }
}
