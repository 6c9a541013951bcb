// The real player and the settings store it shares with the skin editor: with the store's lock
// held by another live process the player starts, plays and ends as quickly as without it, and
// says at its end what it could not save; what it could not save is applied at its next start;
// a settings file it cannot use is kept aside before it is replaced, and the user is told, in
// a message captioned as the player's own.
#include "LockHolder.h"
#include "XProgram.h"

#include "core/HwDecoderValues.h"
#include "core/SettingsSchema.h"
#include "options/OptionsForm.h"
#include "platform/RegistryStore.h"

#include <QRegularExpression>

#include <iostream>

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
  int directShow = -1;
  for (const qx::options::PageEntry &e : qx::options::PageTable())
    if (qstrcmp(e.name, "DirectShow") == 0) directShow = e.index;
  ASSERT_GE(directShow, 0);
  prepareSettings([directShow](CXMLPrefs &p) {
    qx::settings::FrontEnd_Expert.set(&p, true);
    qx::settings::Config_ActivePage.set(&p, directShow);
  });
  ASSERT_FALSE(HasFatalFailure());
  const QByteArray before = qxtest::readFile(store);
  ASSERT_FALSE(before.isEmpty());
  ASSERT_FALSE(before.contains("DXVACheckCompatibility"));
  auto holder = std::make_unique<qxtest::LockHolder>(store + QStringLiteral(".lock"));
  ASSERT_TRUE(holder->held());

  const QString logFile = enableSessionLog(xdg);
  QProcess *p = start({});
  qint64 pid = 0;
  const quint64 w = liveWindow(QStringLiteral("Velvane"), &pid);
  ASSERT_NE(w, 0u);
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
  p = start({});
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

}  // namespace settings_lock
