// The real player and the settings store it shares with the skin editor: with the store's lock
// held by another live process the player starts, plays and ends as quickly as without it, and
// says at its end what it could not save; what it could not save is applied at its next start;
// a settings file it cannot use is kept aside before it is replaced, and the user is told, in
// a message captioned as the player's own.
#include "LockHolder.h"
#include "WindowPing.h"
#include "XProgram.h"

#include "core/HwDecoderValues.h"
#include "core/SettingsSchema.h"
#include "options/OptionsForm.h"
#include "platform/RegistryStore.h"

#include <QRegularExpression>

#include <iostream>

#include <sched.h>
#include <sys/stat.h>

namespace settings_lock {

using namespace xprogram;

// The stamp of the first line of the session log at `path` that contains `part`, in
// milliseconds since the log opened; -1 when none.
qint64 stampOf(const QString &path, const QString &part) {
  const QByteArray bytes = qxtest::readFile(path);
  if (bytes.size() < 2) return -1;
  static const QRegularExpression stamp(QStringLiteral("^\\[(\\d{3}):(\\d{2}),(\\d{4})\\]"));
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    const QRegularExpressionMatch m = stamp.match(line);
    if (m.hasMatch() && line.contains(part))
      return m.captured(1).toLongLong() * 60000 + m.captured(2).toLongLong() * 1000 + m.captured(3).toLongLong() / 10;
  }
  return -1;
}

class SettingsLock : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    clip_ = patternClip(QStringLiteral("clip.mkv"), 20);
    ASSERT_FALSE(clip_.isEmpty());
  }
  void TearDown() override {
    ProgramTest::TearDown();
    qputenv("XDG_CONFIG_HOME", oldConfig_);
  }
  // A store of its own for the next start (the player takes the test's environment).
  QString freshStore() {
    const QString config = qxtest::freshDir(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    return config + QStringLiteral("/Velvane/HKCU.json");
  }

  struct Run {
    qint64 shownMs = -1;     // from the start until the clip's window shows
    qint64 setupMs = -1;     // the player's set-up of the engine for the clip, read from its log
    qint64 endedMs = -1;     // from sending Escape until the process ended
    QStringList log;
  };
  // Starts the player with the clip, ends it with Escape as soon as its window shows.
  Run playAndEnd() {
    Run r;
    const QString logFile = enableSessionLog(xdg);
    QElapsedTimer t;
    t.start();
    QProcess *p = start({clip_});
    const quint64 w = liveWindow(QStringLiteral("clip.mkv"));
    if (!w) return r;
    r.shownMs = t.elapsed();
    // The set-up on the GUI thread reads the store while the start's writes wait for its lock.
    const qint64 from = stampOf(logFile, QStringLiteral("Call InitSetupParams"));
    const qint64 to = stampOf(logFile, QStringLiteral("Call System_Setup"));
    if (from >= 0 && to >= 0) r.setupMs = to - from;
    t.restart();
    key(w, QStringLiteral("Escape"));
    if (p->waitForFinished(60000)) r.endedMs = t.elapsed();
    r.log = sessionLogLines(logFile);
    return r;
  }

  // The next start opens the options dialog on the decoder page.
  void prepareDecoderPage() {
    int directShow = -1;
    for (const qx::options::PageEntry &e : qx::options::PageTable())
      if (qstrcmp(e.name, "DirectShow") == 0) directShow = e.index;
    ASSERT_GE(directShow, 0);
    prepareSettings([directShow](CXMLPrefs &p) {
      qx::settings::FrontEnd_Expert.set(&p, true);
      qx::settings::Config_ActivePage.set(&p, directShow);
    });
  }
  // Changes the decoder page's hardware values, which the player keeps in the shared store, on
  // the options dialog of the player's window `w`, and closes the dialog with OK.
  void changeDecoderValues(quint64 w) {
    key(w, QStringLiteral("F10"));
    const quint64 d = findWindow(QStringLiteral("Settings"));
    ASSERT_NE(d, 0u);
    ASSERT_TRUE(xsession::waitForFocus(d)) << "the options dialog did not take the keyboard";
    // Tab: the tab bar, the splitters, the decoders, the check level (Up to row 0: the full check),
    // the standard-definition box (switched off).
    for (int i = 0; i < 4; ++i) key(d, QStringLiteral("Tab"));
    for (int i = 0; i < 3; ++i) key(d, QStringLiteral("Up"));
    key(d, QStringLiteral("Tab"));
    key(d, QStringLiteral("space"));
    key(d, QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return findWindow(QStringLiteral("Settings"), 200) == 0; }, 10000));
  }
  // Starts the player with no file and changes the decoder values there (see above): the process,
  // its id in `pid` and its window in `window`.
  QProcess *startAndChangeDecoderValues(qint64 *pid, quint64 *window) {
    QProcess *p = start({});
    *window = liveWindow(QStringLiteral("Velvane"), pid);
    EXPECT_NE(*window, 0u);
    if (*window) changeDecoderValues(*window);
    return p;
  }
  // Starts the player with no lock held, waits until the changes kept in `kept` are applied to
  // `store`, ends it, and checks that the decoder values are in the store.
  void expectKeptDecoderValuesApplied(const QString &store, const QString &kept) {
    QProcess *p = start({});
    ASSERT_NE(liveWindow(QStringLiteral("Velvane")), 0u);
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(kept); }, 20000)) << "the kept changes were not applied";
    key(liveWindow(QStringLiteral("Velvane")), QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(60000));
    ASSERT_FALSE(QFileInfo::exists(kept));
    ASSERT_TRUE(qxtest::readFile(store).contains("DXVACheckCompatibility"));
    namespace P = qx::platform;
    P::RegistryStore::reloadAll();
    P::RegistryStore &hkcu = P::RegistryStore::instance(P::RegistryStore::Root::CurrentUser);
    EXPECT_EQ(hkcu.readInteger(HwDecoderValues::Key(), QStringLiteral("DXVACheckCompatibility")), 0);
    EXPECT_EQ(hkcu.readInteger(HwDecoderValues::Key(), QStringLiteral("DisableDXVA_SD")), 0);
    EXPECT_TRUE(hkcu.keyExists(QStringLiteral("SOFTWARE\\Classes\\ZID4_Shared")));
  }

  // Starts the player with no file on the first processor this process may use (Qt's shared
  // pool then has one thread); its window in `w`, its process id in `pid`.
  QProcess *startOnOneProcessor(quint64 *w, qint64 *pid = nullptr) {
    cpu_set_t all, one;
    EXPECT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &all)) {
        CPU_SET(c, &one);
        break;
      }
    EXPECT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    QProcess *p = start({});  // takes this process's processor
    EXPECT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    *w = liveWindow(QStringLiteral("Velvane"), pid, 120000);
    return p;
  }

  QByteArray oldConfig_;
  QString clip_;
};

TEST_F(SettingsLock, PlayerAnswersAndEndsAsSoonWithTheStoreLockedElsewhere) {
  freshStore();
  const Run free = playAndEnd();
  ASSERT_GE(free.shownMs, 0) << "the clip's window did not show";
  ASSERT_GE(free.endedMs, 0) << "the player did not end";
  ASSERT_GE(free.setupMs, 0) << free.log.join(u'\n').toStdString();

  const QString store = freshStore();
  qxtest::LockHolder holder(store + QStringLiteral(".lock"));
  ASSERT_TRUE(holder.held());
  const Run locked = playAndEnd();
  ASSERT_GE(locked.shownMs, 0) << "the clip's window did not show";
  ASSERT_GE(locked.endedMs, 0) << "the player did not end";
  ASSERT_GE(locked.setupMs, 0) << locked.log.join(u'\n').toStdString();
  std::cout << "without the lock: shown " << free.shownMs << " ms, set-up " << free.setupMs << " ms, end "
            << free.endedMs << " ms; with it: " << locked.shownMs << ", " << locked.setupMs << ", " << locked.endedMs
            << std::endl;
  // The store's lock adds no wait a user would see: the set-up (milliseconds), the start and the
  // end take about as long as without it, give or take what a busy machine adds (a wait for the
  // lock was 3 s per write).
  EXPECT_LT(locked.setupMs, free.setupMs + 1000);
  EXPECT_LT(locked.shownMs, 2 * free.shownMs + 2500);
  EXPECT_LT(locked.endedMs, 2 * free.endedMs + 2500);
  // Nothing was written under the other process's lock, and the player said what it could not
  // save when it ended.
  EXPECT_FALSE(QFileInfo::exists(store));
  const QString pid = QStringLiteral("(process %1)").arg(holder.pid());
  EXPECT_EQ(locked.log.filter(QRegularExpression(QStringLiteral("^Dialog \\(auto\\): Velvane message: .*still locked by .*") +
                                                 QRegularExpression::escape(pid)))
                .size(),
            1)
      << locked.log.join(u'\n').toStdString();
}

// The decoder page's hardware values, which the player keeps in the shared store, changed on the
// options dialog while another live process holds the store's lock: the player keeps them beside
// the store when it ends and tells the user; with the lock gone, its next start applies them.
TEST_F(SettingsLock, ChangeMadeWhileTheStoreIsLockedIsAppliedAtTheNextStart) {
  const QString store = freshStore();
  prepareDecoderPage();
  ASSERT_FALSE(HasFatalFailure());
  const QByteArray before = qxtest::readFile(store);
  ASSERT_FALSE(before.isEmpty());
  ASSERT_FALSE(before.contains("DXVACheckCompatibility"));
  auto holder = std::make_unique<qxtest::LockHolder>(store + QStringLiteral(".lock"));
  ASSERT_TRUE(holder->held());

  const QString logFile = enableSessionLog(xdg);
  qint64 pid = 0;
  quint64 w = 0;
  QProcess *p = startAndChangeDecoderValues(&pid, &w);
  ASSERT_FALSE(HasFailure());
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(60000));
  const QStringList log = sessionLogLines(logFile);
  // Nothing went into the store under the other process's lock; the changes wait beside it.
  EXPECT_EQ(qxtest::readFile(store), before);
  const QString kept = store + QStringLiteral(".pending-%1").arg(pid);
  ASSERT_TRUE(QFileInfo(kept).isFile()) << log.join(u'\n').toStdString();
  EXPECT_TRUE(qxtest::readFile(kept).contains("DXVACheckCompatibility"));
  EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^Dialog \\(auto\\): Velvane message: .*still locked by .*") +
                                          QRegularExpression::escape(QStringLiteral("(process %1)").arg(holder->pid())) +
                                          QStringLiteral(".*") + QRegularExpression::escape(kept) +
                                          QStringLiteral(" and will be applied at the next start")))
                .size(),
            1)
      << log.join(u'\n').toStdString();

  holder.reset();
  expectKeptDecoderValuesApplied(store, kept);
}

// The same change, and the player killed once it is kept beside the store (it is kept there as
// soon as it waits for the lock, not at the player's end): the next start applies it.
TEST_F(SettingsLock, ChangeWaitingForTheLockSurvivesAKillOfThePlayer) {
  const QString store = freshStore();
  prepareDecoderPage();
  ASSERT_FALSE(HasFatalFailure());
  auto holder = std::make_unique<qxtest::LockHolder>(store + QStringLiteral(".lock"));
  ASSERT_TRUE(holder->held());
  qint64 pid = 0;
  quint64 w = 0;
  QProcess *p = startAndChangeDecoderValues(&pid, &w);
  ASSERT_FALSE(HasFailure());
  const QString kept = store + QStringLiteral(".pending-%1").arg(pid);
  ASSERT_TRUE(waitFor([&] { return qxtest::readFile(kept).contains("DXVACheckCompatibility"); }, 20000))
      << "the change was not kept beside the store while the player ran";
  p->kill();
  ASSERT_TRUE(p->waitForFinished(30000));
  ASSERT_TRUE(QFileInfo(kept).isFile());
  holder.reset();
  expectKeptDecoderValuesApplied(store, kept);
}

// What a player killed while writing its kept changes left under a temporary name, older than
// the start's clean-up of leftover files takes away: the next start applies it.
TEST_F(SettingsLock, KeptChangesLeftHalfSavedAreAppliedAtTheNextStart) {
  const QString store = freshStore();
  prepareSettings([](CXMLPrefs &) {});
  ASSERT_FALSE(HasFatalFailure());
  const QString leftover = store + QStringLiteral(".pending-77.tmp-Xy12Z9");
  qxtest::writeFile(leftover, R"({"format": "qx-registry-pending-1", "written": "5", "changes": [
      {"op": "put", "key": "Software/Velvane/Leftover", "name": "Whole", "type": "int", "data": "5"}]})");
  QFile f(leftover);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
  f.close();
  const QString logFile = enableSessionLog(xdg);
  QProcess *p = start({});
  const quint64 w = liveWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(waitFor([&] { return qxtest::readFile(store).contains("Leftover"); }, 20000))
      << sessionLogLines(logFile).join(u'\n').toStdString();
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(60000));
  EXPECT_FALSE(QFileInfo::exists(leftover));
  namespace P = qx::platform;
  P::RegistryStore::reloadAll();
  EXPECT_EQ(P::RegistryStore::instance(P::RegistryStore::Root::CurrentUser)
                .readInteger(QStringLiteral("Software\\Velvane\\Leftover"), QStringLiteral("Whole")),
            5);
}

// A settings file the player cannot use (larger than its limit; not a file it can read) is
// kept aside as it is before the player's first save replaces it, and the user is told.
TEST_F(SettingsLock, UnusableSettingsFileIsKeptAsideAndTheUserTold) {
  struct Case {
    const char *name;
    std::function<bool(const QString &)> make;
    const char *reason;
  };
  const Case cases[] = {
      {"larger than the limit",
       [](const QString &file) {
         QFile f(qxtest::writeFile(file, "{\"format\": \"qx-registry-1\", \"keys\": []}"));
         return f.resize((qint64(68) << 20));
       },
       "is larger than"},
      {"not readable as a file",
       [](const QString &file) {
         QDir().mkpath(QFileInfo(file).absolutePath());
         return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0;
       },
       "is not a regular file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString store = freshStore();
    ASSERT_TRUE(c.make(store));
    struct stat before, aside, now;
    ASSERT_EQ(::lstat(QFile::encodeName(store).constData(), &before), 0);
    const Run r = playAndEnd();
    ASSERT_GE(r.endedMs, 0) << "the player did not end";
    EXPECT_EQ(r.log.filter(QRegularExpression(QStringLiteral("^Dialog \\(auto\\): Velvane message: .*") +
                                              QRegularExpression::escape(store) + u' ' + QLatin1String(c.reason) +
                                              QStringLiteral(".*kept as ") +
                                              QRegularExpression::escape(store + QStringLiteral(".damaged"))))
                  .size(),
              1)
        << r.log.join(u'\n').toStdString();
    ASSERT_EQ(::lstat(QFile::encodeName(store + QStringLiteral(".damaged")).constData(), &aside), 0);
    EXPECT_EQ(aside.st_ino, before.st_ino);
    EXPECT_EQ(aside.st_size, before.st_size);
    EXPECT_EQ(aside.st_mode, before.st_mode);
    // The player's own values went into a new file.
    ASSERT_EQ(::lstat(QFile::encodeName(store).constData(), &now), 0);
    EXPECT_TRUE(S_ISREG(now.st_mode));
    EXPECT_TRUE(qxtest::readFile(store).contains("ZID4_Shared"));
  }
}

// A valid settings file of about `bytes` bytes: many keys of ten string values.
bool writeLargeStore(const QString &file, qint64 bytes) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write("{\"format\": \"qx-registry-1\", \"keys\": [\n");
  const QByteArray filler(60, 'x');
  for (int i = 0; f.size() < bytes; ++i) {
    QByteArray key = (i ? ",\n" : "") + QByteArray("{\"path\": \"Software\\\\Velvane\\\\Bulk\\\\K") +
                     QByteArray::number(i) + "\", \"values\": [";
    for (int j = 0; j < 10; ++j)
      key += QByteArray(j ? ", " : "") + "{\"name\": \"V" + QByteArray::number(j) + "\", \"type\": \"sz\", \"data\": \"" +
             filler + QByteArray::number(i) + "\"}";
    f.write(key + "]}");
  }
  f.write("]}\n");
  return f.error() == QFileDevice::NoError;
}

// A large valid settings file (60 MB) saved by the start's worker while the player runs on one
// processor (Qt's shared pool then has one thread; painting a scaled picture waits for it): the
// window paints itself before the save ends, and the player ends.
TEST_F(SettingsLock, WindowPaintsWhileALargeStoreSavesOnOneProcessor) {
  const QString store = freshStore();
  ASSERT_TRUE(writeLargeStore(store, qint64(60) << 20));
  struct stat before;
  ASSERT_EQ(::stat(QFile::encodeName(store).constData(), &before), 0);
  const auto saving = [&] {
    struct stat now;
    return ::stat(QFile::encodeName(store).constData(), &now) == 0 && now.st_ino == before.st_ino;
  };
  quint64 w = 0;
  QProcess *p = startOnOneProcessor(&w);
  ASSERT_NE(w, 0u);
  // The start saves its shared keys into the store: under way while the store's lock file is there.
  ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(store + QStringLiteral(".lock")) || !saving(); }, 120000));
  ASSERT_TRUE(saving()) << "the save ended before the window was looked at";
  // The window's looks during the save, each taken while the save was still under way.
  QList<QImage> during;
  while (true) {
    const QImage shot = xsession::peek(w);
    if (!saving()) break;
    during << shot;
  }
  ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(store + QStringLiteral(".lock")); }, 60000));
  // The window as it paints itself once the save is over (its picture area: the clock aside):
  // it must have shown so during the save.
  const QImage first = xsession::peek(w);
  const QRect area(first.width() / 4, first.height() / 4, first.width() / 2, first.height() / 3);
  const auto plain = [](const QImage &i) {
    for (int y = 0; y < i.height(); ++y)
      for (int x = 0; x < i.width(); ++x)
        if (i.pixel(x, y) != i.pixel(0, 0)) return false;
    return true;
  };
  QImage settled = first;
  ASSERT_TRUE(waitFor([&] {
    const QImage again = xsession::peek(w);
    const bool same = again.copy(area) == settled.copy(area) && !plain(again.copy(area));
    settled = again;
    return same;
  }, 20000));
  bool paintedDuring = false;
  for (const QImage &shot : during) paintedDuring = paintedDuring || shot.copy(area) == settled.copy(area);
  if (!during.isEmpty()) during.last().save(QDir::currentPath() + QStringLiteral("/largestore-during.png"));
  settled.save(QDir::currentPath() + QStringLiteral("/largestore-after.png"));
  EXPECT_TRUE(paintedDuring) << during.size() << " looks during the save, none with the window painted";
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(60000)) << "the player did not end";
}

// A file of `count` changes a program that ended kept beside `store` for the next start.
QString leaveKeptChanges(const QString &store, int count) {
  const QString path = store + QStringLiteral(".pending-999999");
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return QString();
  f.write(R"({"format": "qx-registry-pending-1", "written": "1", "changes": [)" "\n");
  for (int i = 0; i < count; ++i)
    f.write((i ? ",\n" : "") + QByteArray(R"({"op": "put", "key": "Software\\Velvane\\Kept\\K)") +
            QByteArray::number(i / 10 % 4000) + R"(", "name": "V)" + QByteArray::number(i % 10) +
            R"(", "type": "sz", "data": "kept )" + QByteArray::number(i) + "\"}");
  f.write("]}\n");
  return f.error() == QFileDevice::NoError ? path : QString();
}

// The player starts on one processor while another program holds the store's lock; the lock
// goes once the window shows and the player's changes wait for it, and the player's retry does
// the heavy work then: it reads the 400,000 changes an ended program kept, or rewrites a 60 MB
// store. The window answers the window manager's ping while that save is under way.
TEST_F(SettingsLock, WindowAnswersWhileTheSaveAfterTheLockGoesRunsOnOneProcessor) {
  const struct {
    const char *name;
    bool keptChanges;  // else a 60 MB store
  } cases[] = {{"400,000 kept changes", true}, {"a 60 MB store", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString store = freshStore();
    QString kept;
    if (c.keptChanges) {
      kept = leaveKeptChanges(store, 400000);
      ASSERT_FALSE(kept.isEmpty());
    } else {
      ASSERT_TRUE(writeLargeStore(store, qint64(60) << 20));
    }
    struct stat before = {};
    ::stat(QFile::encodeName(store).constData(), &before);
    const auto saved = [&] {
      if (c.keptChanges) return !QFileInfo::exists(kept);
      struct stat now;
      return ::stat(QFile::encodeName(store).constData(), &now) == 0 && now.st_ino != before.st_ino;
    };
    qxtest::LockHolder holder(store + QStringLiteral(".lock"));
    ASSERT_TRUE(holder.held());
    quint64 w = 0;
    qint64 pid = 0;
    QProcess *p = startOnOneProcessor(&w, &pid);
    ASSERT_NE(w, 0u);
    // The lock goes once the player's own changes wait for it (kept beside the store): its
    // retry makes the save.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(store + QStringLiteral(".pending-%1").arg(pid)); }, 120000));
    ASSERT_FALSE(saved());
    holder.release();
    // The player's save takes the lock: under way while its lock file is there.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(store + QStringLiteral(".lock")) || saved(); }, 120000));
    ASSERT_FALSE(saved()) << "the save ended before the window was asked";
    EXPECT_TRUE(xping::answersWhile(w, [&] { return !saved(); })) << "the window did not answer during the save";
    ASSERT_TRUE(waitFor(saved, 120000));
    key(w, QStringLiteral("Escape"));
    EXPECT_TRUE(p->waitForFinished(60000)) << "the player did not end";
    const QByteArray text = qxtest::readFile(store);
    EXPECT_TRUE(text.contains("ZID4_Shared"));
    if (c.keptChanges) EXPECT_TRUE(text.contains("\"kept 399999\""));
  }
}

}  // namespace settings_lock
