// The real player given hostile files: lists nested past any stack, lists naming the engine's
// own protocols, history files it must not write over; its data folder is private, and what is
// added to the list survives a kill.
#include "QxRun.h"
#include "platform/Files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

using qxapp::Install;

namespace {

class Hardening : public ::testing::Test {
 protected:
  void SetUp() override {
    app = Install::make();
    ASSERT_TRUE(app.addRenderer());
    qputenv("QX_RENDERER_OPTIONS", "ao=null");
  }
  void TearDown() override {
    for (QProcess *p : {&proc, &second})
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished();
      }
  }
  bool logHas(const QString &start) const {
    for (const QString &l : app.logLines())
      if (l.trimmed().startsWith(start)) return true;
    return false;
  }
  // Waits (20 s at most) until `done` holds; false when the program ended first or time ran out.
  bool waitFor(const std::function<bool()> &done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      if (done()) return true;
      if (proc.state() == QProcess::NotRunning) return done();
      proc.waitForFinished(50);
    }
    return false;
  }
  // Asks the program to end as the system does; true when it ended normally with code 0.
  bool stop() {
    proc.terminate();
    if (!proc.waitForFinished(20000)) return false;
    return proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
  }
  // The path lines of the kept playlist.
  QStringList keptPaths() const {
    const QString text = qx::platform::decodeText(qxtest::readFile(app.dataDir() + QStringLiteral("/QX.qxp")));
    QStringList out;
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      if (!line.startsWith(u'>')) out << line;
    return out;
  }
  QString playLine(const QString &path) const { return QStringLiteral("+TPlayer.PlayFile(") + path; }

  Install app;
  QProcess proc, second;
};

// An ASX whose entry nests elements hundreds of thousands deep overflowed the stack.
TEST_F(Hardening, ADeeplyNestedAsxPlaysWhatItLists) {
  const QString clip = qxtest::media(QStringLiteral("short1.mkv"));
  const int depth = 300000;
  QByteArray xml = "<asx version=\"3.0\"><entry>";
  for (int i = 0; i < depth; ++i) xml += "<e>";
  xml += "<ref href=\"" + clip.toUtf8() + "\"/>";
  for (int i = 0; i < depth; ++i) xml += "</e>";
  xml += "</entry></asx>";
  const QString list = qxtest::writeFile(qxtest::freshDir(QStringLiteral("asx")) + QStringLiteral("/deep.asx"), xml);
  app.start(proc, {list});
  ASSERT_TRUE(proc.waitForStarted());
  ASSERT_TRUE(waitFor([&] { return logHas(playLine(clip)); }))
      << "exit status " << int(proc.exitStatus()) << "\n" << app.logLines().join(u'\n').toStdString();
  EXPECT_TRUE(stop());
}

// Entries naming the engine's own protocols (filter graphs, descriptors, files behind an edit
// list) never become entries: the list's one file plays, and the kept list holds only it.
TEST_F(Hardening, EngineProtocolsInAListNeverPlay) {
  const QString clip = qxtest::media(QStringLiteral("short1.mkv"));
  const QStringList hostile = {QStringLiteral("av://lavfi:sine=frequency=440"),
                               QStringLiteral("lavf://file:/etc/passwd"),
                               QStringLiteral("fd://0"),
                               QStringLiteral("edl://") + clip + QStringLiteral(";/etc/passwd"),
                               QStringLiteral("memory://not media"),
                               QStringLiteral("appending:///etc/passwd")};
  const QString list = qxtest::writeFile(qxtest::freshDir(QStringLiteral("proto")) + QStringLiteral("/list.m3u"),
                                         (hostile.join(QStringLiteral("\n")) + u'\n' + clip + u'\n').toUtf8());
  app.start(proc, {list});
  ASSERT_TRUE(proc.waitForStarted());
  ASSERT_TRUE(waitFor([&] { return logHas(playLine(clip)); })) << app.logLines().join(u'\n').toStdString();
  for (const QString &h : hostile) EXPECT_FALSE(logHas(playLine(h))) << h.toStdString();
  ASSERT_TRUE(stop());
  EXPECT_EQ(keptPaths(), QStringList{clip});
}

// A list of hundreds of files the player does not play raised a message box for each; a name
// it does not play was dropped without a word. Each is now skipped (and logged), and the
// user is told once how many were.
TEST_F(Hardening, UnsupportedEntriesAreToldOnce) {
  const QString dir = qxtest::freshDir(QStringLiteral("junk"));
  const QString clip = qxtest::media(QStringLiteral("short1.mkv"));
  QByteArray m3u;
  for (int i = 0; i < 300; ++i) {
    const QString name = dir + QStringLiteral("/junk%1.qqq").arg(i);
    qxtest::writeFile(name, "x");
    m3u += name.toUtf8() + "\n";
  }
  m3u += clip.toUtf8() + "\n";
  const QString list = qxtest::writeFile(dir + QStringLiteral("/list.m3u"), m3u);
  const QString m3u8 = qxtest::writeFile(dir + QStringLiteral("/other.m3u8"), "#EXTM3U\n" + clip.toUtf8() + "\n");
  const struct Case {
    const char *what;
    QString arg;
    QString told;
  } cases[] = {
      {"a list of 300 unsupported files", list, QStringLiteral("300 entries of unsupported type skipped: ") + list},
      {"a name of an unsupported type", m3u8, QStringLiteral("1 entries of unsupported type skipped")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    qxtest::writeFile(app.logPath(), QByteArray());
    app.start(proc, {c.arg});
    ASSERT_TRUE(proc.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return logHas(c.told); })) << app.logLines().join(u'\n').toStdString();
    ASSERT_TRUE(stop());
    int alerts = 0;
    for (const QString &l : app.logLines()) alerts += l.contains(QStringLiteral("Core.Alert(")) ? 1 : 0;
    EXPECT_EQ(alerts, 0);
  }
}

// "MH.txt" the player refused to read is left as it was after a file played.
TEST_F(Hardening, ARefusedMediaHistoryIsLeftAsItWas) {
  const QString clip = qxtest::media(QStringLiteral("short1.mkv"));
  // The media history is kept (it is off by default).
  ASSERT_TRUE(app.startAndStop());
  {
    CXMLPrefs prefs;
    ASSERT_TRUE(prefs.LoadPrefsFromFile(app.dataDir() + QStringLiteral("/QX.xml")));
    prefs.SetBool(QStringLiteral("MediaHistory.Enabled"), true);
    ASSERT_TRUE(prefs.Save(app.dataDir() + QStringLiteral("/QX.xml")));
  }
  QByteArray big(5 * 1024 * 1024, 'x');
  for (int i = 100; i < big.size(); i += 100) big[i] = '\n';
  const struct Case {
    const char *what;
    QByteArray bytes;
  } cases[] = {
      {"a NUL byte", QByteArray("/m/a.mkv\r\n\0/m/b.mkv\r\n", 21)},
      {"over 4 MB", big},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString mh = qxtest::writeFile(app.dataDir() + QStringLiteral("/MH.txt"), c.bytes);
    qxtest::writeFile(app.logPath(), QByteArray());
    app.start(proc, {clip});
    ASSERT_TRUE(proc.waitForStarted());
    // The history is added to when playback has started.
    ASSERT_TRUE(waitFor([&] { return logHas(QStringLiteral("TPlayer.PlayFile: PostponedPlay - Misc")); }))
        << app.logLines().join(u'\n').toStdString();
    ASSERT_TRUE(stop());
    EXPECT_EQ(qxtest::readFile(mh), c.bytes);
  }
}

// "LP.txt" larger than the recent-folder list ever is, or a FIFO in its place: not read (the
// player neither waits on it nor takes a gigabyte of memory) and left as it was at the end.
TEST_F(Hardening, AnOversizedRecentFolderListIsLeftAlone) {
  const QString lp = app.dataDir() + QStringLiteral("/LP.txt");
  QByteArray big;
  for (int i = 0; big.size() <= (1 << 20); ++i) big += "/media/folder number " + QByteArray::number(i) + "\r\n";
  const struct Case {
    const char *what;
    bool fifo;
  } cases[] = {{"over 1 MiB", false}, {"a FIFO", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QDir().mkpath(app.dataDir());
    QFile::remove(lp);
    if (c.fifo) ASSERT_EQ(::mkfifo(QFile::encodeName(lp).constData(), 0600), 0);
    else qxtest::writeFile(lp, big);
    EXPECT_TRUE(app.startAndStop());
    if (c.fifo) {
      struct stat st;
      ASSERT_EQ(::lstat(QFile::encodeName(lp).constData(), &st), 0);
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
    } else {
      EXPECT_EQ(qxtest::readFile(lp), big);
    }
  }
}

// The data folder and the files the player writes there are the user's alone, also when an
// older run left them open to others.
TEST_F(Hardening, TheDataFolderIsPrivate) {
  const mode_t old = ::umask(022);
  const auto modeOf = [](const QString &path) {
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? mode_t(st.st_mode & 07777) : mode_t(-1);
  };
  for (const bool leftOpen : {false, true}) {
    SCOPED_TRACE(leftOpen ? "left open by an older run" : "made by this run");
    if (leftOpen) {
      ::chmod(QFile::encodeName(app.dataDir()).constData(), 0755);
      for (const QString &f : {QStringLiteral("/QX.xml"), QStringLiteral("/QX.qxp")})
        ::chmod(QFile::encodeName(app.dataDir() + f).constData(), 0644);
    }
    EXPECT_TRUE(app.startAndStop());
    EXPECT_EQ(modeOf(app.dataDir()), mode_t(0700)) << std::oct << modeOf(app.dataDir());
    for (const QString &f : {QStringLiteral("/QX.xml"), QStringLiteral("/QX.qxp")}) {
      ASSERT_TRUE(QFileInfo::exists(app.dataDir() + f)) << f.toStdString();
      EXPECT_EQ(modeOf(app.dataDir() + f) & 077, mode_t(0)) << f.toStdString() << " " << std::oct << modeOf(app.dataDir() + f);
    }
  }
  ::umask(old);
}

// Entries added to a running player are in the kept list within seconds, so a kill does not
// lose them: here a file added through a second start while another plays.
TEST_F(Hardening, AddedEntriesSurviveAKill) {
  const QString playing = qxtest::media(QStringLiteral("longgop.mp4"));
  const QString added = qxtest::media(QStringLiteral("short2.mkv"));
  app.start(proc, {playing});
  ASSERT_TRUE(proc.waitForStarted());
  ASSERT_TRUE(waitFor([&] { return logHas(QStringLiteral("TPlayer.PlayFile: OnOpen.Play")); }))
      << app.logLines().join(u'\n').toStdString();
  app.start(second, {QStringLiteral("/ADD"), added});
  ASSERT_TRUE(second.waitForFinished(15000));
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(waitFor([&] { return keptPaths().contains(added); }, 15000))
      << keptPaths().join(u'|').toStdString() << "\n" << app.logLines().join(u'\n').toStdString();
  ::kill(pid_t(proc.processId()), SIGKILL);
  proc.waitForFinished();
  EXPECT_EQ(keptPaths(), (QStringList{playing, added}));
}

}  // namespace
