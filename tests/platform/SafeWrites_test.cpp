// Saves where other users could have planted a link, and the privacy of what the user's own
// folders hold: writeFileAtomically's links and permissions, private folders and the private
// temporary folder.
#include "platform/Files.h"
#include "platform/PlatformLog.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <dlfcn.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using qx::platform::makePrivateFolder;
using qx::platform::writeFileAtomically;
using qx::platform::writePrivateFileAtomically;

namespace {

mode_t safeWriteMode(const QString &path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

// Sets the umask for one test and puts the old one back.
struct SafeWriteUmask {
  explicit SafeWriteUmask(mode_t m) : old(::umask(m)) {}
  ~SafeWriteUmask() { ::umask(old); }
  mode_t old;
};

TEST(SafeWrites, ALinkIsFollowedOnlyWhereNoOtherUserCouldHavePutIt) {
  const struct Case {
    const char *name;
    mode_t folderMode;
    bool followLink;
    bool throughLink;  // the target gets the text and the link stays
  } cases[] = {
      {"the user's own folder", 0755, true, true},
      {"a private folder", 0700, true, true},
      {"a world-writable folder with the sticky bit (as /tmp)", 01777, true, false},
      {"a world-writable folder", 0777, true, false},
      {"a folder its group can write", 0775, true, false},
      {"a caller that opened no link", 0755, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString dir = qxtest::freshDir(QStringLiteral("links"));
    const QString elsewhere = qxtest::freshDir(QStringLiteral("target"));
    const QString target = qxtest::writeFile(elsewhere + QStringLiteral("/victim.txt"), "old");
    const QString link = dir + QStringLiteral("/Temp.avs");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), c.folderMode), 0);
    QString error;
    EXPECT_TRUE(writeFileAtomically(link, "new", &error, c.followLink)) << error.toStdString();
    if (c.throughLink) {
      EXPECT_TRUE(QFileInfo(link).isSymLink());
      EXPECT_EQ(qxtest::readFile(target), "new");
    } else {
      EXPECT_FALSE(QFileInfo(link).isSymLink());
      EXPECT_EQ(qxtest::readFile(link), "new");
      EXPECT_EQ(qxtest::readFile(target), "old");
    }
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    EXPECT_EQ(QDir(dir).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden), QStringList());
  }
}

// What a link of the user's own leads to when it is no regular file: a FIFO, a device, a socket,
// a folder or nothing. The save never turns it into a file (a FIFO or device would become a
// regular file holding the list, and in /dev the save would fail and the list be lost): the
// link itself is replaced by the file, where the next read of its name finds it, and the log
// says so once. A link to a regular file is still written through.
TEST(SafeWrites, ALinkToWhatIsNoRegularFileIsReplacedAndItsTargetLeftAlone) {
  enum Kind { Regular, Fifo, Socket, Device, Folder, Missing };
  const auto kindOf = [](const QString &path) {
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return Missing;
    if (S_ISFIFO(st.st_mode)) return Fifo;
    if (S_ISSOCK(st.st_mode)) return Socket;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return Device;
    if (S_ISDIR(st.st_mode)) return Folder;
    return Regular;
  };
  QStringList log;
  qx::platform::setPlatformLogSink([&](const QString &l) { log << l; });
  const auto detach = qScopeGuard([] { qx::platform::setPlatformLogSink(nullptr); });
  const struct Case {
    const char *name;
    Kind kind;
  } cases[] = {
      {"a FIFO", Fifo}, {"a socket", Socket}, {"a null device", Device},
      {"a folder", Folder}, {"nothing (a dangling link)", Missing}, {"a regular file", Regular},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    const QString dir = qxtest::freshDir(QStringLiteral("user"));
    const QString elsewhere = qxtest::freshDir(QStringLiteral("elsewhere"));
    QString target = elsewhere + QStringLiteral("/target");
    const QByteArray t = QFile::encodeName(target);
    int sock = -1;
    switch (c.kind) {
      case Regular: qxtest::writeFile(target, "old"); break;
      case Fifo: ASSERT_EQ(::mkfifo(t.constData(), 0600), 0); break;
      case Socket: {
        sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        ASSERT_LT(size_t(t.size()), sizeof addr.sun_path);
        std::memcpy(addr.sun_path, t.constData(), size_t(t.size()));
        ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0) << std::strerror(errno);
        break;
      }
      case Device:
        // As root a faulty save would replace the system's node: root gets a null device of its
        // own in the test's folder; another user links the system's, which it cannot replace.
        if (::geteuid() != 0) target = QStringLiteral("/dev/null");
        else ASSERT_EQ(::mknod(t.constData(), S_IFCHR | 0666, ::makedev(1, 3)), 0) << std::strerror(errno);
        break;
      case Folder: ASSERT_TRUE(QDir().mkpath(target)); break;
      case Missing: break;
    }
    const auto closeSocket = qScopeGuard([sock] { if (sock >= 0) ::close(sock); });
    const QString link = dir + QStringLiteral("/QX.qxp");
    ASSERT_TRUE(QFile::link(target, link));
    QString error;
    ASSERT_TRUE(writeFileAtomically(link, "list", &error)) << error.toStdString();
    EXPECT_EQ(qxtest::readFile(link), "list");
    EXPECT_EQ(kindOf(target), c.kind) << "what the link led to was changed";
    if (c.kind == Regular) {
      EXPECT_TRUE(QFileInfo(link).isSymLink());
      EXPECT_EQ(qxtest::readFile(target), "list");
      EXPECT_EQ(log, QStringList());
    } else {
      EXPECT_FALSE(QFileInfo(link).isSymLink());
      EXPECT_EQ(kindOf(link), Regular);
      EXPECT_EQ(log, QStringList{link + QStringLiteral(" was a link to ") + target +
                                 QStringLiteral(", which is not a regular file: the link is replaced by the file, ") +
                                 target + QStringLiteral(" is left as it was")});
      if (c.kind == Device) EXPECT_EQ(qxtest::readFile(target), QByteArray()) << "the null device holds the list";
    }
    // The next save writes the file in place and says nothing more.
    ASSERT_TRUE(writeFileAtomically(link, "list 2", &error)) << error.toStdString();
    EXPECT_EQ(qxtest::readFile(link), "list 2");
    EXPECT_EQ(kindOf(target), c.kind);
    EXPECT_LE(log.size(), 1);
    EXPECT_EQ(QDir(dir).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(elsewhere).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden), QStringList());
  }
}

// A file of secrets is its owner's alone in any folder: a new one, and one that others could
// read. The user's own file that a link of theirs leads to keeps the mode they gave it (the link
// kept).
TEST(SafeWrites, APrivateFileIsItsOwnersAloneInAnyFolder) {
  const SafeWriteUmask mask(022);
  const struct Case {
    const char *name;
    int existingMode;  // -1: a new file
    bool throughLink;
    mode_t expected;
  } cases[] = {
      {"new file", -1, false, 0600},
      {"0644 file", 0644, false, 0600},
      {"0664 file through a link keeps its mode", 0664, true, 0664},
      {"0400 file stays read-only for its owner", 0400, false, 0400},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString dir = qxtest::freshDir(QStringLiteral("portable"));
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
    const QString file = dir + (c.throughLink ? QStringLiteral("/real.xml") : QStringLiteral("/QX.xml"));
    if (c.existingMode >= 0) {
      qxtest::writeFile(file, "old");
      ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode_t(c.existingMode)), 0);
    }
    const QString path = dir + QStringLiteral("/QX.xml");
    if (c.throughLink) ASSERT_TRUE(QFile::link(file, path));
    QString error;
    ASSERT_TRUE(qx::platform::writePrivateFileAtomically(path, "secret", &error)) << error.toStdString();
    EXPECT_EQ(qxtest::readFile(file), "secret");
    EXPECT_EQ(QFileInfo(path).isSymLink(), c.throughLink);
    EXPECT_EQ(safeWriteMode(file), c.expected) << std::oct << safeWriteMode(file);
  }
}

// A name of up to 255 bytes (the longest a file system takes) saves: the temporary name gives
// up the end of the name, never inside a character, and the clean-up of left-overs still finds it.
TEST(SafeWrites, LongNamesSaveAndTheirTemporaryNamesFit) {
  const QString dir = qxtest::freshDir(QStringLiteral("long"));
  const QString twoByte = QString(120, QChar(0x00E9));  // 240 bytes of "é"
  for (const QString &name : {QString(250, u'a'), QString(255, u'b'), twoByte + QStringLiteral("-list.qxp")}) {
    SCOPED_TRACE(name.size());
    QString error;
    EXPECT_TRUE(writeFileAtomically(dir + u'/' + name, "saved", &error)) << error.toStdString();
    EXPECT_EQ(qxtest::readFile(dir + u'/' + name), "saved");
    const QByteArray temp = qx::platform::temporaryNameFor(QFile::encodeName(dir + u'/' + name));
    const QByteArray tempName = temp.mid(temp.lastIndexOf('/') + 1);
    EXPECT_LE(tempName.size(), 255);
    EXPECT_TRUE(tempName.endsWith(".tmp-XXXXXX"));
    EXPECT_TRUE(QString::fromUtf8(tempName).toUtf8() == tempName) << "cut inside a character";
  }
  EXPECT_EQ(QDir(dir).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden), QStringList());
  // A left-over temporary file of a long name is of the pattern the clean-up removes.
  QByteArray left = qx::platform::temporaryNameFor(QFile::encodeName(dir + u'/' + QString(255, u'c')));
  left.replace("XXXXXX", "Ab12Cd");
  qxtest::writeFile(QFile::decodeName(left), "half");
  EXPECT_EQ(qx::platform::removeLeftoverTempFiles(dir, -1).size(), 1);
}

// A file that must be new is never put in place of anything at its name: a file, a link (even a
// dangling one) stays as it was.
TEST(SafeWrites, ANewFileReplacesNothing) {
  const QString dir = qxtest::freshDir(QStringLiteral("new"));
  const QString file = qxtest::writeFile(dir + QStringLiteral("/taken.bak"), "older");
  const QString target = qxtest::freshDir(QStringLiteral("target")) + QStringLiteral("/victim");
  ASSERT_TRUE(QFile::link(target, dir + QStringLiteral("/dangling.bak")));
  EXPECT_FALSE(qx::platform::writeNewFileAtomically(file, "newer"));
  EXPECT_EQ(qxtest::readFile(file), "older");
  EXPECT_FALSE(qx::platform::writeNewFileAtomically(dir + QStringLiteral("/dangling.bak"), "newer"));
  EXPECT_FALSE(QFile::exists(target));
  EXPECT_TRUE(qx::platform::writeNewFileAtomically(dir + QStringLiteral("/free.bak"), "newer"));
  EXPECT_EQ(qxtest::readFile(dir + QStringLiteral("/free.bak")), "newer");
  EXPECT_EQ(QDir(dir).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden), QStringList());
}

TEST(SafeWrites, FilesInAPrivateFolderArePrivate) {
  const SafeWriteUmask mask(022);
  const struct Case {
    const char *name;
    mode_t folderMode;
    int existingMode;  // -1: a new file
    mode_t expected;
  } cases[] = {
      {"new file, private folder", 0700, -1, 0600},
      {"0644 file, private folder", 0700, 0644, 0600},
      {"0640 file, private folder", 0700, 0640, 0600},
      {"new file, open folder", 0755, -1, 0644},
      {"0640 file, open folder keeps its mode", 0755, 0640, 0640},
      {"0400 file, private folder stays read-only for its owner", 0700, 0400, 0400},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString dir = qxtest::freshDir(QStringLiteral("modes"));
    const QString path = dir + QStringLiteral("/QX.xml");
    if (c.existingMode >= 0) {
      qxtest::writeFile(path, "old");
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.existingMode)), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), c.folderMode), 0);
    QString error;
    ASSERT_TRUE(writeFileAtomically(path, "new", &error)) << error.toStdString();
    EXPECT_EQ(safeWriteMode(path), c.expected) << std::oct << safeWriteMode(path);
  }
}

TEST(SafeWrites, PrivateFoldersAreMadeAndTightened) {
  const SafeWriteUmask mask(022);
  const QString root = qxtest::freshDir(QStringLiteral("private"));
  // Made with its missing parents, each private as the folder itself.
  const QString made = root + QStringLiteral("/a/b/Velvane");
  ASSERT_TRUE(makePrivateFolder(made));
  EXPECT_EQ(safeWriteMode(made), mode_t(0700));
  EXPECT_EQ(safeWriteMode(root + QStringLiteral("/a")), mode_t(0700));
  EXPECT_EQ(safeWriteMode(root + QStringLiteral("/a/b")), mode_t(0700));
  // An existing open folder is closed; what it holds stays.
  const QString open = root + QStringLiteral("/open");
  QDir().mkpath(open);
  qxtest::writeFile(open + QStringLiteral("/QX.qxp"), "list");
  ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
  ASSERT_TRUE(makePrivateFolder(open));
  EXPECT_EQ(safeWriteMode(open), mode_t(0700));
  EXPECT_EQ(qxtest::readFile(open + QStringLiteral("/QX.qxp")), "list");
  // A file in its place is no folder.
  const QString file = qxtest::writeFile(root + QStringLiteral("/file"), "x");
  EXPECT_FALSE(makePrivateFolder(file));
  EXPECT_FALSE(makePrivateFolder(QString()));
  // A folder others can write in is not taken, nor made private: what they put there stays
  // theirs. The reason is given.
  const QString shared = root + QStringLiteral("/shared");
  QDir().mkpath(shared);
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
  QString why;
  EXPECT_FALSE(makePrivateFolder(shared, &why));
  EXPECT_EQ(why, QStringLiteral("can be written by other users"));
  EXPECT_EQ(safeWriteMode(shared), mode_t(0777));
}

// A folder of the user's own is still not theirs alone when another user can rename a folder
// above it and put a link in its place: every level up to the user's home counts, on the path
// as given and on the path its links lead to. A sticky folder of root's (as /tmp) is safe.
TEST(SafeWrites, FoldersBelowAnotherUsersWritableFolderAreForeign) {
  ASSERT_EQ(::geteuid(), 0u) << "the cases of another user's folders need root";
  const uid_t other = 12345;
  const auto set = [](const QString &path, uid_t owner, mode_t mode) {
    return ::lchown(QFile::encodeName(path).constData(), owner, owner) == 0 &&
           (QFileInfo(path).isSymLink() || ::chmod(QFile::encodeName(path).constData(), mode) == 0);
  };
  struct Level { const char *path; uid_t owner; mode_t mode; const char *link = nullptr; };
  const struct Case {
    const char *name;
    QList<Level> levels;  // below the case's root, top down; the data folder is "<last>/Velvane"
    const char *why;      // with "%1" for the case's root; nullptr: the folder is the user's alone
  } cases[] = {
      {"own parents", {{"a", 0, 0755}, {"a/b", 0, 0700}}, nullptr},
      {"a sticky folder of root's (as /tmp)", {{"tmp", 0, 01777}}, nullptr},
      {"another user's writable folder",
       {{"shared", other, 0777}}, "is inside %1/shared, which belongs to another user"},
      {"another user's folder that only they can write",
       {{"theirs", other, 0755}}, "is inside %1/theirs, which belongs to another user"},
      {"another user's sticky folder", {{"theirs", other, 01777}}, "is inside %1/theirs, which belongs to another user"},
      {"root's folder that all can write", {{"open", 0, 0777}}, "is inside %1/open, which can be written by other users"},
      {"root's folder that its group can write", {{"group", 0, 0775}}, "is inside %1/group, which can be written by other users"},
      {"a writable folder two levels up",
       {{"shared", other, 0777}, {"shared/mine", 0, 0700}}, "is inside %1/shared, which belongs to another user"},
      {"another user's link among the parents",
       {{"real", 0, 0755}, {"via", other, 0, "real"}}, "is inside %1/via, which is a link of another user"},
      {"the user's own link into a writable folder",
       {{"shared", other, 0777}, {"shared/real", 0, 0700}, {"via", 0, 0, "shared/real"}},
       "is inside %1/shared, which belongs to another user"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString root = qxtest::freshDir(QStringLiteral("parents"));
    for (const Level &l : c.levels) {
      const QString path = root + QLatin1Char('/') + QLatin1String(l.path);
      if (l.link) ASSERT_TRUE(QFile::link(root + QLatin1Char('/') + QLatin1String(l.link), path));
      else ASSERT_TRUE(QDir().mkpath(path));
      ASSERT_TRUE(set(path, l.owner, l.mode));
    }
    const QString data = root + QLatin1Char('/') + QLatin1String(c.levels.last().path) + QStringLiteral("/Velvane");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0700), 0);
    const QString expected = c.why ? QString::fromLatin1(c.why).arg(root) : QString();
    EXPECT_EQ(qx::platform::foreignFolderReason(data), expected);
    QString why;
    EXPECT_EQ(makePrivateFolder(data, &why), c.why == nullptr);
    EXPECT_EQ(why, expected);
  }
}

// The walk up ends at the user's home: what lies above it is the system's business.
TEST(SafeWrites, FoldersAboveTheHomeAreNotLookedAt) {
  ASSERT_EQ(::geteuid(), 0u) << "another user's folder needs root";
  const QString shared = qxtest::freshDir(QStringLiteral("above"));
  ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 12345, 12345), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
  const QString home = shared + QStringLiteral("/home");
  const QString data = home + QStringLiteral("/.local/share/Velvane");
  ASSERT_TRUE(QDir().mkpath(data));
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(home));
  const QString inHome = qx::platform::foreignFolderReason(data);
  qputenv("HOME", oldHome);
  EXPECT_EQ(inHome, QString());
  EXPECT_EQ(qx::platform::foreignFolderReason(data), QStringLiteral("is inside %1, which belongs to another user").arg(shared));
}

// Writes into a refused folder fail with its reason; other folders are not touched by it.
TEST(SafeWrites, RefusedFoldersAreNotWritten) {
  const QString root = qxtest::freshDir(QStringLiteral("refused"));
  const QString refused = root + QStringLiteral("/data");
  QDir().mkpath(refused);
  qx::platform::refuseWritesIn(refused, QStringLiteral("can be written by other users"));
  QString error;
  EXPECT_FALSE(qx::platform::writeFileAtomically(refused + QStringLiteral("/QX.xml"), "x", &error));
  EXPECT_EQ(error, refused + QStringLiteral(" can be written by other users"));
  EXPECT_FALSE(qx::platform::createPrivateFile(refused + QStringLiteral("/LP.txt")));
  EXPECT_TRUE(QDir(refused).isEmpty());
  EXPECT_TRUE(qx::platform::writeFileAtomically(root + QStringLiteral("/QX.xml"), "x"));
  EXPECT_TRUE(qx::platform::createPrivateFile(root + QStringLiteral("/LP.txt")));
  EXPECT_EQ(safeWriteMode(root + QStringLiteral("/LP.txt")), mode_t(0600));
}

TEST(SafeWrites, ThePrivateTemporaryFolderIsTheUsersAlone) {
  const QString dir = qx::platform::privateTempDir();
  ASSERT_FALSE(dir.isEmpty());
  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
  EXPECT_NE(QDir(dir).absolutePath(), QDir(QDir::tempPath()).absolutePath());
}

// A save of the player's own file with the bytes this process last wrote to it, over the file that
// write left, makes no write (the file keeps its inode); once another program changed the file, or
// the bytes differ, it is written. A failed write kept meanwhile goes with such a save: the file
// holds what it should.
TEST(SafeWrites, TheSameBytesOverTheFileTheyLeftAreNotWrittenAgain) {
  const QString data = qxtest::freshDir(QStringLiteral("own"));
  qx::platform::writeOnLaneIn(data);
  qx::platform::keepFailedWritesIn(data);
  const auto reset = qScopeGuard([] { qx::platform::keepFailedWritesIn(QString()); });
  const QString settings = data + QStringLiteral("/QX.xml");
  const auto inode = [&] {
    struct stat st;
    return ::stat(QFile::encodeName(settings).constData(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  ASSERT_TRUE(writeFileAtomically(settings, "one"));
  const ino_t first = inode();
  ASSERT_TRUE(writeFileAtomically(settings, "one"));
  EXPECT_EQ(inode(), first) << "the same bytes were written again";
  ASSERT_TRUE(writeFileAtomically(settings, "two"));
  EXPECT_NE(inode(), first);
  EXPECT_EQ(qxtest::readFile(settings), "two");

  // Another program writes the file: the same bytes as ours are written over it again.
  const ino_t ours = inode();
  qxtest::writeFile(settings, "theirs");
  ASSERT_TRUE(writeFileAtomically(settings, "two"));
  EXPECT_EQ(qxtest::readFile(settings), "two");
  EXPECT_NE(inode(), ours);

  // A write that fails (a folder in the file's place for a moment) is kept for the next start; the
  // file comes back as the last write left it, and a save of those bytes drops the kept one.
  const QString aside = data + QStringLiteral("/aside");
  ASSERT_EQ(::rename(QFile::encodeName(settings).constData(), QFile::encodeName(aside).constData()), 0);
  ASSERT_TRUE(QDir().mkpath(settings));
  EXPECT_FALSE(writeFileAtomically(settings, "three"));
  EXPECT_FALSE(qx::platform::keptWriteOf(settings).isEmpty());
  ASSERT_TRUE(QDir(settings).removeRecursively());
  ASSERT_EQ(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(settings).constData()), 0);
  ASSERT_TRUE(writeFileAtomically(settings, "two"));
  EXPECT_TRUE(qx::platform::keptWriteOf(settings).isEmpty()) << "the failed write would come back at the next start";
  EXPECT_TRUE(qx::platform::restoreKeptWrites().isEmpty());
  EXPECT_EQ(qxtest::readFile(settings), "two");
}

}  // namespace

// The calls that set the umask, counted: the test program's own umask stands in for the C
// library's and forwards to it.
std::atomic<int> g_umaskSets{0};
extern "C" mode_t umask(mode_t mask) {
  using Real = mode_t (*)(mode_t);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "umask"));
  ++g_umaskSets;
  return real(mask);
}

// A save never sets the umask, not even for a moment: meanwhile any other thread's new files and
// folders would be open to every user (the store and the lists save on workers while the
// window's thread makes folders).
TEST(SafeWrites, ASaveLeavesTheUmaskAlone) {
  const SafeWriteUmask umask(027);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);  // not private: the umask decides
  const QString file = dir.path() + QStringLiteral("/saved");
  const int before = g_umaskSets;
  ASSERT_TRUE(qx::platform::writeFileAtomically(file, QByteArray("x"), nullptr));
  EXPECT_EQ(g_umaskSets - before, 0) << "the save set the umask";
  EXPECT_EQ(safeWriteMode(file), mode_t(0640)) << "a new file's mode follows the umask";
}

// A failed write of a file of the data folder is kept and written back at the next start; a
// later write that succeeds drops the copy; files of other folders are neither kept nor
// written back by it.
TEST(SafeWrites, FailedWritesOfTheDataFolderAreKeptAndWrittenBack) {
  const QString data = qxtest::freshDir(QStringLiteral("data"));
  const QString other = qxtest::freshDir(QStringLiteral("other"));
  qx::platform::keepFailedWritesIn(data);
  const auto reset = qScopeGuard([] { qx::platform::keepFailedWritesIn(QString()); });
  // A folder in the file's place: no write can land, whoever runs it.
  const QString list = data + QStringLiteral("/QX.qxp");
  const QString settings = data + QStringLiteral("/QX.xml");
  ASSERT_TRUE(QDir().mkpath(list));
  ASSERT_TRUE(QDir().mkpath(settings));
  ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/QX.qxp")));

  QString error;
  EXPECT_FALSE(writeFileAtomically(list, "the list", &error));
  EXPECT_TRUE(error.contains(QStringLiteral("written back at the next start"))) << error.toStdString();
  EXPECT_FALSE(qx::platform::keptWriteOf(list).isEmpty());
  EXPECT_FALSE(writePrivateFileAtomically(settings, "older settings"));
  EXPECT_FALSE(writePrivateFileAtomically(settings, "settings"));
  EXPECT_FALSE(writeFileAtomically(other + QStringLiteral("/QX.qxp"), "elsewhere", &error));
  EXPECT_TRUE(qx::platform::keptWriteOf(other + QStringLiteral("/QX.qxp")).isEmpty()) << "kept for another folder";

  // Still no file can be written: the copies wait, and are what a read of the files finds.
  EXPECT_EQ(qx::platform::restoreKeptWrites().size(), 2);
  EXPECT_FALSE(qx::platform::keptWriteOf(list).isEmpty());
  EXPECT_EQ(qxtest::readFile(qx::platform::keptCopyToRead(settings)), "settings");
  EXPECT_EQ(qx::platform::keptCopyToRead(other + QStringLiteral("/QX.qxp")), other + QStringLiteral("/QX.qxp"));

  // The list's save succeeds later on: its copy is older than the file and goes.
  ASSERT_TRUE(QDir(list).removeRecursively());
  ASSERT_TRUE(writeFileAtomically(list, "a newer list"));
  EXPECT_TRUE(qx::platform::keptWriteOf(list).isEmpty());

  // The next start writes the settings back (the last failed write's bytes).
  ASSERT_TRUE(QDir(settings).removeRecursively());
  const QStringList said = qx::platform::restoreKeptWrites();
  ASSERT_EQ(said.size(), 1);
  EXPECT_TRUE(said.first().startsWith(QStringLiteral("restored ") + settings)) << said.first().toStdString();
  EXPECT_EQ(qxtest::readFile(settings), "settings");
  EXPECT_EQ(safeWriteMode(settings) & 077, 0u) << "kept settings were written back readable by others";
  EXPECT_EQ(qxtest::readFile(list), "a newer list");
  EXPECT_TRUE(qx::platform::keptWriteOf(settings).isEmpty());
  EXPECT_TRUE(qx::platform::restoreKeptWrites().isEmpty());
}
