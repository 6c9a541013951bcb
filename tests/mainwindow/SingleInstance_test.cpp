#include "core/CmdLineHandoff.h"
#include "core/CmdParams.h"
#include "core/SingleInstance.h"
#include "core/XMLPrefs.h"

#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <chrono>
#include <thread>

namespace {

const char *const kChildClass = "QX_HANDOFF_CHILD_CLASS";

using qxtest::spinUntil;

QString uniqueClass(const char *tag) {
  return QStringLiteral("Velvane%1-%2").arg(QLatin1String(tag)).arg(QCoreApplication::applicationPid());
}

TEST(Handoff, CommandLineRoundTripKeepsEveryArgument) {
  const QList<QStringList> cases = {
      {"/usr/bin/QX", "/home/u/Фильмы/clip one.mkv"},
      {"QX", "a\"b.mkv", "\"quoted\"", ""},
      {"QX", "tab\there", "pipe|name|IgnorePlaylist|.mkv", "/ADD"},
      {"QX", "日本語 ファイル.mp4", "/SKIN=Dark Blue.qxs"},
  };
  for (const QStringList &args : cases) EXPECT_EQ(SplitCommandLine(JoinCommandLine(args)), args);
  EXPECT_EQ(SplitCommandLine(QStringLiteral("  QX   \"a b\"c  d ")), (QStringList{"QX", "a bc", "d"}));
}

TEST(Handoff, TextLayoutAndParsing) {
  const QDateTime t(QDate(1900, 1, 1), QTime(0, 0, 1));
  EXPECT_EQ(HandoffStamp(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0);
  EXPECT_EQ(HandoffStamp(t), 2 * 86400000LL + 1000);
  const QStringList args = {"/opt/QX", "/media/Música/a b.mkv"};
  const QString text = BuildHandoffText(t, QStringLiteral("/home/u/dir|with pipe"), args);
  EXPECT_TRUE(text.startsWith(QStringLiteral("172801000|/home/u/dir|with pipe|IgnorePlaylist|")));
  const auto h = ParseHandoffText(text);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->stamp, 172801000);
  EXPECT_EQ(h->folder, QStringLiteral("/home/u/dir|with pipe"));
  EXPECT_TRUE(h->commandLine.startsWith(QStringLiteral("IgnorePlaylist|")));
  EXPECT_EQ(h->args, args);

  EXPECT_FALSE(ParseHandoffText(QStringLiteral("no bars at all")));
  EXPECT_FALSE(ParseHandoffText(QStringLiteral("123|only one")));
  const auto odd = ParseHandoffText(QStringLiteral("abc|/tmp|QX x.mkv"));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->stamp, 0);
  EXPECT_EQ(odd->folder, QStringLiteral("/tmp"));
  EXPECT_EQ(odd->args, (QStringList{"QX", "x.mkv"}));
}

TEST(Handoff, SwitchesAndSettingSuppressHandOff) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml")));
  struct Row {
    QStringList args;
    bool multi;
    bool handOff;
  } rows[] = {
      {{"QX", "a.mkv"}, false, true},     {{"QX", "/NEW", "a.mkv"}, false, false},
      {{"QX", "/info"}, false, false},    {{"QX", "a.mkv"}, true, false},
      {{"QX", "/news/a.mkv"}, false, true},  // a path, not the switch
  };
  for (const Row &r : rows) {
    prefs.SetBool(QStringLiteral("FrontEnd.MultiInstance"), r.multi);
    TCmdParams params;
    params.ParseArgs(r.args);
    EXPECT_EQ(ShouldHandOff(&prefs, params), r.handOff) << r.args.join(' ').toStdString();
  }
}

TEST(SingleInstance, QueuesHandOffsInOrderAndAnswersExit) {
  TAppProxy running(uniqueClass("q"));
  ASSERT_TRUE(running.SetActive(true));
  EXPECT_TRUE(running.CopyExists());
  int exits = 0;
  running.OnExitRequest = [&exits] { ++exits; };

  const QStringList texts = {QStringLiteral("1|/tmp|IgnorePlaylist|QX \"/x/Ünïcødé файл.mkv\""),
                             QStringLiteral("2|/tmp|IgnorePlaylist|QX b.mkv")};
  bool sentAll = false, exitAnswered = false;
  std::thread second([&] {
    TAppProxy client(running.ClassName());
    sentAll = client.SendToCopy(texts[0]) && client.SendToCopy(texts[1]);
    exitAnswered = client.SendExitRequest();
  });
  spinUntil([&] { return exits == 1 && running.ParamCount() == 2; });
  second.join();
  EXPECT_TRUE(sentAll);
  EXPECT_TRUE(exitAnswered);
  EXPECT_EQ(exits, 1);
  ASSERT_EQ(running.ParamCount(), 2);
  EXPECT_EQ(running.PopParam(), texts[0]);
  EXPECT_EQ(running.PopParam(), texts[1]);
  EXPECT_FALSE(running.HasParams());
  EXPECT_EQ(running.PopParam(), QString());

  running.SetActive(false);
  EXPECT_FALSE(running.CopyExists(300));
  EXPECT_FALSE(TAppProxy(running.ClassName()).SendToCopy(QStringLiteral("x"), 300));
}

// The running copy is told of texts as they arrive, from its event loop: after the sender has
// its answer (acting on a text may take seconds), never for an exit request, and once for the
// texts that came in one go.
TEST(SingleInstance, ArrivingTextsAreAnnouncedAfterTheSenderIsAnswered) {
  TAppProxy running(uniqueClass("n"));
  ASSERT_TRUE(running.SetActive(true));
  std::atomic<bool> senderDone{false};
  int calls = 0, queuedAtCall = -1;
  bool senderAnsweredMeanwhile = true;
  bool waitForSender = true;
  running.OnParamQueued = [&] {
    ++calls;
    queuedAtCall = running.ParamCount();
    // Acting on the text holds this thread (as an open does): the sender has its answer all
    // the same, and goes on.
    if (waitForSender) {
      QElapsedTimer t;
      t.start();
      while (!senderDone.load() && t.elapsed() < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      senderAnsweredMeanwhile = senderDone.load();
    }
    while (running.HasParams()) running.PopParam();
  };
  bool sent = false;
  std::thread second([&] {
    sent = TAppProxy(running.ClassName()).SendToCopy(QStringLiteral("1|/tmp|IgnorePlaylist|QX a.mkv"), 10000);
    senderDone = true;
  });
  spinUntil([&] { return calls > 0; });
  second.join();
  EXPECT_TRUE(sent);
  EXPECT_TRUE(senderAnsweredMeanwhile);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(queuedAtCall, 1);
  waitForSender = false;

  // Two texts in one write: one announcement finds both queued.
  calls = 0;
  std::thread burst([&] {
    QLocalSocket s;
    s.connectToServer(running.ServerName());
    if (!s.waitForConnected(3000)) return;
    s.write(MakeHandoffFrame(kHandoffFrameText, "2|/tmp|IgnorePlaylist|QX b.mkv") +
            MakeHandoffFrame(kHandoffFrameText, "3|/tmp|IgnorePlaylist|QX c.mkv"));
    s.waitForBytesWritten(3000);
    while (s.bytesAvailable() < 2 && s.waitForReadyRead(3000)) {
    }
  });
  spinUntil([&] { return calls > 0; });
  burst.join();
  spinUntil([] { return false; }, 100);  // a second announcement would have come by now
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(queuedAtCall, 2);

  // An exit request is not a text.
  calls = 0;
  running.OnExitRequest = [] {};
  bool exitAnswered = false;
  std::thread exiting([&] { exitAnswered = TAppProxy(running.ClassName()).SendExitRequest(); });
  spinUntil([&] { return exitAnswered; });
  exiting.join();
  spinUntil([] { return false; }, 100);
  EXPECT_EQ(calls, 0);
}

TEST(SingleInstance, MalformedMessageIsDroppedAndChannelStaysUp) {
  TAppProxy running(uniqueClass("m"));
  ASSERT_TRUE(running.SetActive(true));
  std::thread bad([&] {
    QLocalSocket s;
    s.connectToServer(running.ServerName());
    if (s.waitForConnected(3000)) {
      s.write("Zgarbage-bytes");
      s.waitForBytesWritten(3000);
      s.waitForDisconnected(3000);
    }
  });
  spinUntil([] { return false; }, 300);
  bad.join();
  EXPECT_FALSE(running.HasParams());
  bool ok = false;
  std::thread good([&] { ok = TAppProxy(running.ClassName()).SendToCopy(QStringLiteral("1|/|IgnorePlaylist|QX")); });
  spinUntil([&] { return running.HasParams(); });
  good.join();
  EXPECT_TRUE(ok);
}

TEST(SingleInstance, StaleSocketOfCrashedCopyIsReplaced) {
  const QString cls = uniqueClass("s");
  const QString path = TAppProxy::ServerName(cls);
  qxtest::writeFile(path, "left over");  // nobody answers on it
  TAppProxy proxy(cls);
  EXPECT_FALSE(proxy.CopyExists(300));
  EXPECT_TRUE(proxy.SetActive(true));
  EXPECT_TRUE(proxy.CopyExists());
  // A second owner cannot take a live channel.
  TAppProxy other(cls);
  EXPECT_FALSE(other.SetActive(true));
  EXPECT_TRUE(proxy.CopyExists());
}

TEST(SingleInstance, PlayParamDrainsQueueIntoCommandLines) {
  const QString before = QDir::currentPath();
  const QString folder = qxtest::freshDir(QStringLiteral("Папка"));
  TAppProxy proxy(uniqueClass("p"));
  proxy.AddParam(BuildHandoffText(QDateTime::currentDateTime(), folder, {"QX", "first file.mkv"}));
  proxy.AddParam(QStringLiteral("broken text"));
  proxy.AddParam(BuildHandoffText(QDateTime::currentDateTime(), folder, {"QX", "second.mkv", "/ADD"}));
  QList<QStringList> seen;
  QDateTime last;
  PlayParam(proxy, last, [&seen](const QStringList &a) { seen << a; });
  const QString after = QDir::currentPath();
  QDir::setCurrent(before);
  EXPECT_FALSE(proxy.HasParams());
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0], (QStringList{"QX", "first file.mkv"}));
  EXPECT_EQ(seen[1], (QStringList{"QX", "second.mkv", "/ADD"}));
  EXPECT_EQ(QDir(after).canonicalPath(), QDir(folder).canonicalPath());
  EXPECT_TRUE(last.isValid());
}

// A queued text that names a file to play ends the open under way before anything else, also
// while the queue is held (the start's own open) or drained (an earlier text's open); one that
// only adds, or names no file, leaves it alone.
TEST(SingleInstance, PlayParamAbandonsTheOpenForAFileToPlay) {
  struct Case {
    const char *name;
    QStringList args;
    bool held, draining, abandons;
  };
  const Case cases[] = {
      {"file", {"QX", "/media/film.mkv"}, false, false, true},
      {"file while held", {"QX", "/media/film.mkv"}, true, false, true},
      {"file while draining", {"QX", "/media/film.mkv"}, false, true, true},
      {"file with a switch", {"QX", "/FULLSCREEN", "/media/film.mkv"}, true, false, true},
      {"added file", {"QX", "/media/film.mkv", "/ADD"}, true, false, false},
      {"no file", {"QX"}, true, false, false},
      {"switch only", {"QX", "/SKIN=Other"}, false, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString before = QDir::currentPath();
    TAppProxy proxy(uniqueClass("a"));
    proxy.AddParam(BuildHandoffText(QDateTime::currentDateTime(), before, c.args));
    proxy.HoldParams(c.held);
    proxy.SetDraining(c.draining);
    int abandoned = 0, acted = 0;
    QDateTime last;
    PlayParam(proxy, last, [&acted](const QStringList &) { ++acted; }, [&abandoned] { ++abandoned; });
    QDir::setCurrent(before);
    EXPECT_EQ(abandoned, c.abandons ? 1 : 0);
    // Held or drained, the text waits for the start or the drain that holds it.
    EXPECT_EQ(acted, c.held || c.draining ? 0 : 1);
    EXPECT_EQ(proxy.HasParams(), c.held || c.draining);
  }
}

// The second start of the two-process test: runs only when started by it.
TEST(HandoffChild, SecondStart) {
  const QString cls = qEnvironmentVariable(kChildClass);
  if (cls.isEmpty()) GTEST_SKIP() << "runs only as the second process of TwoProcesses tests";
  // The test main gave this process folders of its own; the channel lives in the first one's.
  qputenv("XDG_RUNTIME_DIR", qgetenv("QX_HANDOFF_CHILD_RUNTIME"));
  QStringList args = qEnvironmentVariable("QX_HANDOFF_CHILD_ARGS").split(QLatin1Char('\n'));
  TCmdParams params;
  params.ParseArgs(args);
  TAppProxy proxy(cls);
  const bool handedOff = CheckForSecondCopy(proxy, nullptr, params, args);
  // Exit code tells the first process what happened: 10 handed off, 20 runs on its own.
  std::exit(handedOff ? 10 : 20);
}

int runSecondStart(const QString &cls, const QStringList &args, const QString &cwd) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QLatin1String(kChildClass), cls);
  env.insert(QStringLiteral("QX_HANDOFF_CHILD_ARGS"), args.join(QLatin1Char('\n')));
  env.insert(QStringLiteral("QX_HANDOFF_CHILD_RUNTIME"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(cwd);
  p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=HandoffChild.*")});
  if (!p.waitForStarted(10000)) return -1;
  // The first process must keep serving its channel while the second one waits.
  spinUntil([&p] { return p.state() == QProcess::NotRunning; }, 30000);
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

TEST(SingleInstance, TwoProcessesHandOffNonAsciiPath) {
  const QString cls = uniqueClass("2p");
  TAppProxy running(cls);
  ASSERT_TRUE(running.SetActive(true));
  const QString cwd = qxtest::freshDir(QStringLiteral("Рабочая папка"));
  const QString media = qxtest::writeFile(QDir(cwd).filePath(QStringLiteral("Фильм \"1\" ü.mkv")), "x");
  const QStringList args = {QStringLiteral("/opt/QX/QX"), media, QStringLiteral("/ADD")};
  EXPECT_EQ(runSecondStart(cls, args, cwd), 10);
  ASSERT_TRUE(spinUntil([&] { return running.HasParams(); }, 2000));
  const QString before = QDir::currentPath();
  QList<QStringList> seen;
  QDateTime last;
  PlayParam(running, last, [&seen](const QStringList &a) { seen << a; });
  const QString folder = QDir::currentPath();
  QDir::setCurrent(before);
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(seen[0], args);
  EXPECT_EQ(QDir(folder).canonicalPath(), QDir(cwd).canonicalPath());

  // "/NEW" starts a copy of its own: nothing is handed over.
  EXPECT_EQ(runSecondStart(cls, {QStringLiteral("QX"), QStringLiteral("/NEW"), media}, cwd), 20);
  spinUntil([] { return false; }, 200);
  EXPECT_FALSE(running.HasParams());
  EXPECT_TRUE(running.CopyExists());  // the channel stays with the first copy
}

TEST(SingleInstance, FirstStartTakesTheChannel) {
  const QString cls = uniqueClass("f");
  TAppProxy first(cls);
  TCmdParams params;
  params.ParseArgs({QStringLiteral("QX")});
  EXPECT_FALSE(CheckForSecondCopy(first, nullptr, params, {QStringLiteral("QX")}));
  EXPECT_TRUE(first.Active());
  EXPECT_TRUE(first.CopyExists());
}

}  // namespace

namespace {

// The claim is one copy's at a time, stays with it after it stops listening (it may still be
// saving), and passes on once that copy is gone: a start that waits on it then holds it.
TEST(SingleInstance, ClaimIsExclusiveAndPassesOnOnlyWhenItsHolderIsGone) {
  const QString cls = uniqueClass("c");
  auto first = std::make_unique<TAppProxy>(cls);
  ASSERT_TRUE(first->SetActive(true));
  TAppProxy second(cls);
  EXPECT_FALSE(second.Claim());
  EXPECT_FALSE(second.SetActive(true));
  first->SetActive(false);
  EXPECT_FALSE(second.Claim()) << "the claim passed on while its holder still ran";
  std::atomic<int> result{-1};
  std::thread waiting([&] { result = int(second.HandOff(QStringLiteral("1|/|IgnorePlaylist|QX"))); });
  first.reset();
  spinUntil([&] { return result.load() >= 0; }, 20000);
  waiting.join();
  EXPECT_EQ(result.load(), int(TAppProxy::THandOff::Claimed));
  EXPECT_TRUE(second.Claimed());
  EXPECT_TRUE(second.SetActive(true));
}

// A start that finds the claim taken by a copy not listening yet (still starting) waits for it
// to listen and hands its text over once; the holder queues it once.
TEST(SingleInstance, HandOffWaitsForAHolderThatListensLate) {
  const QString cls = uniqueClass("l");
  TAppProxy holder(cls);
  ASSERT_TRUE(holder.Claim());
  EXPECT_FALSE(holder.Active());
  std::atomic<bool> started{false};
  std::atomic<int> result{-1};
  std::thread second([&] {
    TAppProxy proxy(cls);
    started = true;
    result = int(proxy.HandOff(QStringLiteral("1|/tmp|IgnorePlaylist|QX late.mkv")));
  });
  ASSERT_TRUE(spinUntil([&] { return started.load(); }));
  ASSERT_TRUE(holder.SetActive(true));
  spinUntil([&] { return result.load() >= 0; }, 20000);
  second.join();
  EXPECT_EQ(result.load(), int(TAppProxy::THandOff::HandedOver));
  ASSERT_EQ(holder.ParamCount(), 1);
  EXPECT_EQ(holder.PopParam(), QStringLiteral("1|/tmp|IgnorePlaylist|QX late.mkv"));
}

}  // namespace

namespace {

// A lock file that cannot be used (something else in its place; root opens any file mode, so
// only kinds of entry are tried) holds no copy: the start neither waits nor takes it for another
// copy's. It names the problem, listens without the claim, and a later start hands over to it
// at once; a lock held by another copy still means that copy.
TEST(SingleInstance, UnusableLockFileIsNotTakenForAnotherCopy) {
  struct Case {
    const char *name;
    std::function<bool(const QString &lock)> make;
  };
  const QString elsewhere = qxtest::freshDir(QStringLiteral("elsewhere"));
  const QString target = qxtest::writeFile(elsewhere + QStringLiteral("/file"), QByteArray());
  const Case cases[] = {
      {"folder", [](const QString &lock) { return QDir().mkdir(lock); }},
      {"link to a file", [&](const QString &lock) { return QFile::link(target, lock); }},
      {"dangling link", [&](const QString &lock) { return QFile::link(elsewhere + QStringLiteral("/none"), lock); }},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString cls = uniqueClass("u") + QString::number(n++);
    const QString lock = TAppProxy::ServerName(cls) + QStringLiteral(".lock");
    ASSERT_TRUE(c.make(lock));
    TCmdParams params;
    params.ParseArgs({QStringLiteral("QX")});
    TAppProxy first(cls);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(CheckForSecondCopy(first, nullptr, params, {QStringLiteral("QX")}));
    EXPECT_LT(clock.elapsed(), 5000) << "the start waited for a copy that cannot exist";
    EXPECT_EQ(first.TryClaim(), TAppProxy::TClaim::Unusable);
    EXPECT_TRUE(first.LockProblem().startsWith(lock + QStringLiteral(" ("))) << first.LockProblem().toStdString();
    EXPECT_TRUE(first.Active()) << "it runs without its hand-off channel";

    std::atomic<int> result{-1};
    std::thread second([&] {
      TAppProxy proxy(cls);
      result = int(proxy.HandOff(QStringLiteral("1|/tmp|IgnorePlaylist|QX b.mkv")));
    });
    spinUntil([&] { return result.load() >= 0; }, 20000);
    second.join();
    EXPECT_EQ(result.load(), int(TAppProxy::THandOff::HandedOver));
    EXPECT_EQ(first.ParamCount(), 1);
    // Nobody to hand over to: the answer comes at once.
    first.SetActive(false);
    TAppProxy third(cls);
    clock.restart();
    EXPECT_EQ(third.HandOff(QStringLiteral("1|/tmp|IgnorePlaylist|QX c.mkv")), TAppProxy::THandOff::NoChannel);
    EXPECT_LT(clock.elapsed(), 5000);
    QFile::remove(lock);
    QDir().rmdir(lock);
  }

  const QString cls = uniqueClass("h");
  TAppProxy holder(cls);
  ASSERT_EQ(holder.TryClaim(), TAppProxy::TClaim::Taken);
  TAppProxy other(cls);
  EXPECT_EQ(other.TryClaim(), TAppProxy::TClaim::Held);
  EXPECT_TRUE(other.LockProblem().isEmpty());
}

}  // namespace
