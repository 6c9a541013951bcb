// The real player's saves never lose what the user had, run as a user who is not root (the
// tests run as root, which any folder lets write): a settings file that a link of the user's
// leads to is written where it lies, with the permissions the user gave it, also in a folder the
// user cannot write (in place); saves that fail on a read-only data folder are kept and written
// back at the next start, and the exit is a good one.
#include "XProgram.h"

#include <QScopeGuard>

#include <sys/stat.h>
#include <unistd.h>

using namespace xprogram;

namespace {

constexpr uid_t kNobody = 65534;

// The kept list's text (UTF-16 with its byte-order mark).
QString keptList(const QString &path) {
  const QByteArray bytes = qxtest::readFile(path);
  if (bytes.size() < 2) return QString();
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

mode_t modeOf(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class SavesKept : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the player as another user";
    requireTools({"setpriv", "unshare", "mount"});
    if (IsSkipped()) return;
    // A tree of the user's own below a folder of root's that everyone may enter.
    QByteArray root = QFile::encodeName(QDir::tempPath() + QStringLiteral("/qxkept-XXXXXX"));
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    top = QFile::decodeName(root);
    ::chmod(root.constData(), 0755);
    home = top + QStringLiteral("/home");
    for (const QString &d : {QStringLiteral("/data"), QStringLiteral("/config"), QStringLiteral("/cache"),
                             QStringLiteral("/runtime"), QStringLiteral("/clips")})
      ASSERT_TRUE(QDir().mkpath(home + d));
    // The user's own copy of a clip (the test media are root's alone), under two names.
    const QString clip = home + QStringLiteral("/clips/clip.mp4");
    ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("longgop.mp4")), clip));
    for (const QString &name : {QStringLiteral("first.mp4"), QStringLiteral("second.mp4")}) {
      clips << home + QStringLiteral("/clips/") + name;
      ASSERT_TRUE(QFile::link(clip, clips.last()));
    }
    ASSERT_EQ(run(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), home}), QString());
    ::chmod(QFile::encodeName(home).constData(), 0700);
    ::chmod(QFile::encodeName(home + QStringLiteral("/runtime")).constData(), 0700);
    xdg = home + QStringLiteral("/data");  // dataFile() and the tear-down's search for copies
  }
  void TearDown() override {
    ProgramTest::TearDown();
    if (!top.isEmpty()) QDir(top).removeRecursively();
  }
  // Starts the player as the user `nobody`; with `readOnlyData`, its data folder is a read-only
  // mount (a mount namespace of its own, so the mount goes with the process).
  QProcess *startAsUser(const QStringList &args, bool readOnlyData = false) {
    QProcessEnvironment env = programEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("TMPDIR"));
    const QStringList asUser = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), QStringLiteral("--"), program};
    QStringList command = asUser + args;
    if (readOnlyData) {
      const QString data = dataFile(QString());
      command = QStringList{QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("--"), QStringLiteral("sh"),
                            QStringLiteral("-c"),
                            QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && shift && "
                                           "exec \"$@\""),
                            QStringLiteral("sh"), data} +
                command;
    }
    auto *p = new QProcess;
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(command.first(), command.mid(1));
    p->waitForStarted();
    procs << p;
    return p;
  }
  // Runs the player as the user until a window named `title` shows (and `until` holds), then
  // ends it as the user does; its exit code, -1 when it did not come up or end.
  int runAsUser(const QStringList &args, const QString &title, bool readOnlyData = false,
                const std::function<bool()> &until = {}) {
    QProcess *p = startAsUser(args, readOnlyData);
    qint64 pid = 0;
    const quint64 w = liveWindow(title, &pid, 30000);
    if (w == 0) return -1;
    if (until && !waitFor(until, 20000)) return -1;
    key(w, QStringLiteral("Escape"));
    if (!p->waitForFinished(30000)) return -1;
    return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
  }

  QString top, home;
  QStringList clips;
};

// The settings file is a link of the user's to their own file (mode 0644) in a folder of their
// own, or in one they cannot write: either way the file is written where it lies, keeps its mode
// and stays the link's target; the exit is a good one.
TEST_F(SavesKept, ALinkedSettingsFileIsWrittenWhereItLiesWithItsMode) {
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_EQ(runAsUser({}, QStringLiteral("Velvane")), 0) << "the first start";
  const QString settings = dataFile(QStringLiteral("QX.xml"));
  ASSERT_TRUE(QFileInfo(settings).isFile());
  struct Case {
    const char *name;
    uid_t folderOwner;  // the folder of the file the link leads to: the user's, or root's (0755)
  };
  for (const Case &c : {Case{"a folder of the user's", kNobody}, Case{"a folder the user cannot write", 0}}) {
    SCOPED_TRACE(c.name);
    const QString folder = top + QStringLiteral("/linked-%1").arg(c.folderOwner);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.folderOwner, c.folderOwner), 0);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    const QString target = folder + QStringLiteral("/QX.xml");
    // The user's own file, readable by all, with a mark that a save does not write again.
    const QByteArray before = qxtest::readFile(QFileInfo(settings).canonicalFilePath()) + "<!-- mark -->\r\n";
    QFile::remove(target);
    qxtest::writeFile(target, before);
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    QFile::remove(settings);
    ASSERT_TRUE(QFile::link(target, settings));
    ::lchown(QFile::encodeName(settings).constData(), kNobody, kNobody);

    EXPECT_EQ(runAsUser({}, QStringLiteral("Velvane")), 0) << "the exit said a save failed";
    const QByteArray after = qxtest::readFile(target);
    EXPECT_FALSE(after.contains("<!-- mark -->")) << "not written";
    EXPECT_TRUE(after.contains("<APP")) << after.left(200).toStdString();
    EXPECT_EQ(modeOf(target), mode_t(0644));
    EXPECT_TRUE(QFileInfo(settings).isSymLink()) << "the link was replaced";
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden).isEmpty());
  }
}

// Saves that fail on a read-only data folder (a read-only mount): the exit is a good one, and
// what they held (the list with the file of that run) is written back at the next start.
TEST_F(SavesKept, SavesThatFailOnAReadOnlyFolderAreKeptAndWrittenBackAtTheNextStart) {
  if (IsSkipped() || HasFatalFailure()) return;
  const QString kept = dataFile(QStringLiteral("QX.qxp"));
  ASSERT_EQ(runAsUser({clips[0]}, QStringLiteral("first.mp4"), false, [&] { return keptList(kept).contains(clips[0]); }),
            0);
  const QByteArray listBefore = qxtest::readFile(kept);

  // The run on the read-only mount adds the second clip to the list; no save can land.
  EXPECT_EQ(runAsUser({clips[1]}, QStringLiteral("second.mp4"), true), 0) << "the exit lost the session's saves";
  EXPECT_EQ(qxtest::readFile(kept), listBefore) << "the read-only folder was written";
  const QString unsaved = home + QStringLiteral("/cache/Velvane/unsaved");
  EXPECT_FALSE(QDir(unsaved).entryList(QDir::Files).isEmpty()) << "nothing kept in " << unsaved.toStdString();

  // The next start (the folder writable again) writes them back: the list holds both clips.
  EXPECT_EQ(runAsUser({}, QStringLiteral("Velvane")), 0);
  const QString list = keptList(kept);
  EXPECT_TRUE(list.contains(clips[1])) << "the kept save was not written back:\n" << list.toStdString();
  EXPECT_TRUE(list.contains(clips[0])) << list.toStdString();
  EXPECT_TRUE(QDir(unsaved).entryList(QDir::Files).isEmpty()) << "copies left after they were written back";
}

}  // namespace
