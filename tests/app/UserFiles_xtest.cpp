// The user's own files as the real player leaves them at its exit: a kept list or per-file
// settings whose name is a link to a FIFO or a socket leave it as it was, the file kept where the
// next start reads it (the link gives way to the file), and the exit says so once and ends well;
// in portable mode the settings beside the program, which may hold an address's password, are the
// user's alone.
#include "XProgram.h"

#include "platform/Files.h"

#include <QLocalServer>

#include <sys/stat.h>

using namespace xprogram;

namespace {

class UserFiles : public ProgramTest {
 protected:
  // Starts the player with `args`, waits for its window named `title` and ends it with Escape;
  // its exit code (-1 when it did not end).
  int runOnce(const QStringList &args, const QString &title) {
    QProcess *p = start(args);
    const quint64 w = findWindow(title, 20000);
    EXPECT_NE(w, 0u) << "no window " << title.toStdString();
    if (!w) return -1;
    key(w, QStringLiteral("Escape"));
    if (!p->waitForFinished(20000)) return -1;
    return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
  }
  static mode_t typeOf(const QString &path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
  }
  static mode_t modeOf(const QString &path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
  }
  static QString keptList(const QString &path) { return qx::platform::decodeText(qxtest::readFile(path)); }
};

// The kept list linked to a FIFO, the per-file settings to a socket.
TEST_F(UserFiles, FilesLinkedToAFifoOrASocketLeaveThemAndAreReadAtTheNextStart) {
  const QString pipes = qxtest::freshDir(QStringLiteral("pipes"));
  const QString fifo = pipes + QStringLiteral("/list.fifo"), socket = pipes + QStringLiteral("/ms.sock");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QLocalServer server;
  ASSERT_TRUE(server.listen(socket)) << server.errorString().toStdString();
  ASSERT_EQ(typeOf(socket), mode_t(S_IFSOCK));
  const QString log = enableSessionLog(xdg);
  const QString kept = dataFile(QStringLiteral("QX.qxp")), perFile = dataFile(QStringLiteral("ms.xml"));
  ASSERT_TRUE(QFile::link(fifo, kept));
  ASSERT_TRUE(QFile::link(socket, perFile));
  const QString clip = qxtest::media(QStringLiteral("short1.mkv"));

  EXPECT_EQ(runOnce({clip}, QStringLiteral("short1.mkv")), 0) << "the exit failed";
  EXPECT_EQ(typeOf(fifo), mode_t(S_IFIFO)) << "the FIFO was replaced";
  EXPECT_EQ(typeOf(socket), mode_t(S_IFSOCK)) << "the socket was replaced";
  EXPECT_EQ(typeOf(kept), mode_t(S_IFREG)) << "no list where the next start reads it";
  EXPECT_EQ(typeOf(perFile), mode_t(S_IFREG)) << "no per-file settings where the next start reads them";
  EXPECT_TRUE(keptList(kept).contains(clip)) << keptList(kept).toStdString();
  EXPECT_TRUE(qxtest::readFile(perFile).contains("<MEDIASETTINGS")) << qxtest::readFile(perFile).constData();
  const QStringList said{kept + QStringLiteral(" was a link to ") + fifo, perFile + QStringLiteral(" was a link to ") + socket};
  for (const QString &line : said)
    EXPECT_EQ(sessionLogLines(log).filter(line).size(), 1) << line.toStdString() << "\n"
                                                            << sessionLogLines(log).join(u'\n').toStdString();

  // The next start reads the list: its exit keeps the entry, and nothing more is said.
  EXPECT_EQ(runOnce({}, QStringLiteral("Velvane")), 0);
  EXPECT_TRUE(keptList(kept).contains(clip)) << "the next start did not have the list: " << keptList(kept).toStdString();
  EXPECT_EQ(typeOf(fifo), mode_t(S_IFIFO));
  EXPECT_EQ(typeOf(socket), mode_t(S_IFSOCK));
  for (const QString &line : said) EXPECT_TRUE(sessionLogLines(log).filter(line).isEmpty());
}

TEST_F(UserFiles, PortableSettingsAreTheUsersAlone) {
  const QString copy = useProgramCopy();
  qxtest::writeFile(copy + QStringLiteral("/QX.portable"), QByteArray());
  const QString settings = copy + QStringLiteral("/QX.xml");
  ASSERT_EQ(runOnce({}, QStringLiteral("Velvane")), 0);
  ASSERT_TRUE(QFile::exists(settings)) << "the settings were not written beside the program";
  EXPECT_EQ(modeOf(settings), mode_t(0600)) << std::oct << modeOf(settings);
  // Settings an older version left open to others are closed at the next save.
  ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 0644), 0);
  ASSERT_EQ(runOnce({}, QStringLiteral("Velvane")), 0);
  EXPECT_EQ(modeOf(settings), mode_t(0600)) << std::oct << modeOf(settings);
}

}  // namespace
