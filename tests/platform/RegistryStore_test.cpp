#include "platform/Dialogs.h"
#include "platform/RegistryStore.h"

#include "LockHolder.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <atomic>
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
    // Nothing a case left unsaved goes into the next case's folder; its messages are shown now.
    RegistryStore::flushAtExit();
    QCoreApplication::sendPostedEvents();
    RegistryStore::setAdministratorOverride(std::nullopt);
    qx::platform::setPlatformLogSink(nullptr);
  }
  static RegistryStore &hkcu() { return RegistryStore::instance(Root::CurrentUser); }
  static RegistryStore &hklm() { return RegistryStore::instance(Root::LocalMachine); }
};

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
}

TEST_F(Registry, DamagedFileIsKeptAsideAndReported) {
  QStringList log;
  qx::platform::setPlatformLogSink([&](const QString &l) { log << l; });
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
  EXPECT_EQ(log.count({QStringLiteral("Dialog (auto)"), hkcu().filePath(), pid, QStringLiteral("could not be saved")}), 1)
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
