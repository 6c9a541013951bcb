// The real player's exit and start whatever the user's files do (a preloaded library: a stat,
// open or read of a file in a folder named "dead..." never returns, as on a share that stopped
// answering, and the reads of a file BLOCKING_READ_NAME names never return while its look and
// open answer; each held call is written down with the thread that made it). The exit ends
// within a second of Escape or SIGTERM, also when the kept list holds entries of such a share,
// with the bus name let go; a subtitle handed over from the share is said not to answer while the
// window goes on answering; a settings file that is a link to a FIFO or a device starts the
// player on defaults, is neither opened nor given a second name, and SIGTERM during that start
// ends it; a film of the share with subtitle folders asked for, and a favourites file whose reads
// never return, leave the window and the open dialog answering. No held call is ever the
// window's thread's.
#include "DragFiles.h"
#include "ShareProgram.h"
#include "WindowPing.h"

#include "core/Setting.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>

#include <sys/stat.h>

using namespace xprogram;

namespace {


class DeadShareExit : public ShareProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    // A folder of its own holds the share, so that a file chooser that lists the folders above
    // the test's files (as the report's save dialog does while its name is typed) never meets it.
    share = qxtest::freshDir(QStringLiteral("shares")) + QStringLiteral("/deadshare");
    QDir().mkpath(share);
    tids = qxtest::freshDir(QStringLiteral("held")) + QStringLiteral("/calls");
    usePrivateBus();
  }
  void TearDown() override {
    ProgramTest::TearDown();
    qunsetenv("BLOCKING_READ_TIDS");
    qunsetenv("BLOCKING_READ_NAME");
  }
  // Starts the player on `args` with the share's library, which writes down its held calls;
  // `shownDialogs` as for start().
  QProcess *startHeld(const QStringList &args, bool shownDialogs = false) {
    qputenv("BLOCKING_READ_TIDS", tids.toUtf8());
    QProcess *p = startOnShare(args, shownDialogs);
    qunsetenv("BLOCKING_READ_TIDS");
    return p;
  }
  // The held calls so far: "<thread id> <path>" lines.
  std::string logTail() const { return sessionLogTail(log, 60); }
  // The kept list "QX.qxp" holding `entries` (taken as they are, without a look at the files).
  void keepList(const QStringList &entries) {
    QString text;
    for (const QString &e : entries) text += e + QStringLiteral("\r\n\r\n");
    QDir().mkpath(xdg + QStringLiteral("/Velvane"));
    qxtest::writeFile(dataFile(QStringLiteral("QX.qxp")), qxtest::utf16File(text));
  }
  // Asks the player to end (Escape to its window, else SIGTERM) and waits for its end; the time
  // that took in ms, -1 when it did not end within 20 s.
  qint64 endAndTime(QProcess *p, quint64 window, bool byKey) {
    QElapsedTimer t;
    t.start();
    if (byKey) key(window, QStringLiteral("Escape"));
    else p->terminate();
    return p->waitForFinished(20000) ? t.elapsed() : -1;
  }

  QString share;
};

// The kept list read at start holds entries of the share: its check of the entries reaches them
// and is held there; no key is pressed. Escape, and SIGTERM, each end the process within 1 s,
// its settings and list saved, and the bus name is free once it ended.
TEST_F(DeadShareExit, AKeptListOfADeadShareLeavesTheExitBounded) {
  for (const bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "Escape" : "SIGTERM");
    keepList({share + QStringLiteral("/a.mkv"), share + QStringLiteral("/b.mkv"), share + QStringLiteral("/c.mkv")});
    QFile::remove(tids);
    QProcess *p = startHeld({});
    const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
    ASSERT_NE(w, 0u) << logTail();
    ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible"), 30000)) << logTail();
    ASSERT_TRUE(waitFor([&] { return heldCalls().join(u'\n').contains(share); }, 30000))
        << "the list's check never reached the share\n" << logTail();
    ASSERT_TRUE(waitFor([&] { return mprisNameOwned(); }, 20000)) << "no MPRIS name";
    ASSERT_TRUE(QFile::remove(dataFile(QStringLiteral("QX.xml"))));
    const qint64 took = endAndTime(p, w, byKey);
    EXPECT_GE(took, 0) << "the process did not end\n" << logTail() << threadStacks(p->processId()).toStdString();
    EXPECT_LE(took, 1000) << logTail();
    if (took < 0) {
      p->kill();
      p->waitForFinished();
      continue;
    }
    EXPECT_FALSE(mprisNameOwned()) << "the MPRIS name is still held";
    EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("QX.xml")))) << "the settings were not saved";
    EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t *>(qxtest::readFile(dataFile(QStringLiteral("QX.qxp"))).constData()))
                    .contains(share + QStringLiteral("/b.mkv")))
        << "the kept list lost its entries";
    EXPECT_EQ(heldOnWindowThread(p->processId()), QStringList());
  }
}

// The kept list itself does not answer (its look answers, its reads never return): the start
// says so and goes on, a film handed over plays, and the exit ends in time without setting the
// list aside as broken or writing over the entries it could not read.
TEST_F(DeadShareExit, AKeptListThatDoesNotAnswerIsNeitherSetAsideNorWrittenOver) {
  const QString film = patternClip(QStringLiteral("film.mkv"), 30);
  ASSERT_FALSE(film.isEmpty());
  keepList({qxtest::freshDir(QStringLiteral("kept")) + QStringLiteral("/a.mkv")});
  const QByteArray kept = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
  qputenv("BLOCKING_READ_NAME", "QX.qxp");
  QProcess *p = startHeld({});
  qunsetenv("BLOCKING_READ_NAME");
  const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
  ASSERT_NE(w, 0u) << logTail();
  ASSERT_GE(waitForLogLine(log, QStringLiteral("Playlist file does not answer"), 0, 30000), 0) << logTail();
  EXPECT_TRUE(start({film})->waitForFinished(20000)) << "the hand-off did not end";
  EXPECT_TRUE(waitForPositionMoved(ipc, 30000)) << "the film handed over does not play\n" << logTail();
  const qint64 took = endAndTime(p, w, true);
  EXPECT_GE(took, 0) << "the process did not end\n" << logTail() << threadStacks(p->processId()).toStdString();
  if (took < 0) {
    p->kill();
    p->waitForFinished();
  }
  EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("QX.qxp.broken")))) << "the list was set aside as broken";
  EXPECT_EQ(qxtest::readFile(dataFile(QStringLiteral("QX.qxp"))), kept) << "the list was written over\n" << logTail();
  EXPECT_EQ(heldOnWindowThread(p->processId()), QStringList());
}

// While a local film plays, a subtitle of a share is handed over: one whose reads never return
// (its look and open answer), and one of the share whose every call is held. The window goes on
// answering, the file is named as not answering, the film plays on, and Exit ends the player
// within 1 s with its settings saved.
TEST_F(DeadShareExit, ASubtitleHandedOverFromADeadShareIsSaidNotToAnswer) {
  const QString film = patternClip(QStringLiteral("film.mkv"), 60);
  ASSERT_FALSE(film.isEmpty());
  const QString unread = qxtest::freshDir(QStringLiteral("readshare")) + QStringLiteral("/film.srt");
  qxtest::writeFile(unread, "1\n00:00:01,000 --> 00:00:05,000\nHello\n\n");
  for (const QString &subtitle : {unread, share + QStringLiteral("/film.srt")}) {
    SCOPED_TRACE(subtitle.toStdString());
    QFile::remove(tids);
    qputenv("BLOCKING_READ_NAME", "film.srt");
    QProcess *p = startHeld({film});
    qunsetenv("BLOCKING_READ_NAME");
    const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
    ASSERT_NE(w, 0u) << logTail();
    ASSERT_TRUE(waitForPositionMoved(ipc, 30000)) << "the film does not play\n" << logTail();
    QProcess *handoff = start({subtitle});
    EXPECT_TRUE(handoff->waitForFinished(20000)) << "the hand-off did not end";
    EXPECT_GE(waitForLogLine(log, QStringLiteral("OSD: The file does not answer: film.srt"), 0, 20000), 0)
        << "the display did not say that the subtitle does not answer\n" << logTail();
    EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 5000))
        << "the window does not answer\n" << logTail() << threadStacks(p->processId()).toStdString();
    const double before = mpvProperty(ipc, QStringLiteral("time-pos")).toDouble();
    EXPECT_TRUE(waitForPosition(ipc, before + 0.5, 20000)) << "the film stopped";
    ASSERT_TRUE(QFile::remove(dataFile(QStringLiteral("QX.xml"))));
    const qint64 took = endAndTime(p, w, true);
    EXPECT_GE(took, 0) << "the process did not end\n" << logTail() << threadStacks(p->processId()).toStdString();
    EXPECT_LE(took, 1000) << logTail();
    if (took < 0) {
      p->kill();
      p->waitForFinished();
      continue;
    }
    EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("QX.xml")))) << "the settings were not saved";
    EXPECT_FALSE(mprisNameOwned()) << "the MPRIS name is still held";
    EXPECT_EQ(heldOnWindowThread(p->processId()), QStringList());
  }
}

// While a local film plays, a subtitle whose reads are held (its look and open answer) is handed
// over and said not to answer while its check is held; then its share answers again. The file is loaded and shown then, unless
// another film was opened meanwhile: that one is left without it.
TEST_F(DeadShareExit, ASubtitleOfAShareThatAnswersAgainIsLoadedUnlessTheFilmChanged) {
  const QString film = patternClip(QStringLiteral("film.mkv"), 60);
  const QString other = patternClip(QStringLiteral("other.mkv"), 60);
  ASSERT_FALSE(film.isEmpty() || other.isEmpty());
  const QString subtitle = qxtest::freshDir(QStringLiteral("readshare")) + QStringLiteral("/late.srt");
  qxtest::writeFile(subtitle, "1\n00:00:00,000 --> 00:00:59,000\nLate\n\n");
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "another film opened meanwhile" : "the same film");
    const QString release = qxtest::freshDir(QStringLiteral("release")) + QStringLiteral("/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(release).constData(), 0600), 0);
    QFile::remove(tids);
    qputenv("BLOCKING_READ_RELEASE", release.toUtf8());
    qputenv("BLOCKING_READ_NAME", "late.srt");
    QProcess *p = startHeld({film});
    qunsetenv("BLOCKING_READ_RELEASE");
    qunsetenv("BLOCKING_READ_NAME");
    const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
    ASSERT_NE(w, 0u) << logTail();
    ASSERT_TRUE(waitForPositionMoved(ipc, 30000)) << "the film does not play\n" << logTail();
    const int asked = sessionLogLines(log).size();
    EXPECT_TRUE(start({subtitle})->waitForFinished(20000)) << "the hand-off did not end";
    ASSERT_GE(waitForLogLine(log, QStringLiteral("OSD: The file does not answer: late.srt"), asked, 20000), 0)
        << "the display did not say that the subtitle does not answer\n" << logTail();
    ASSERT_FALSE(heldCalls().isEmpty()) << "the check's read is not held";
    if (changed) {
      EXPECT_TRUE(start({other})->waitForFinished(20000)) << "the hand-off did not end";
      ASSERT_TRUE(waitForEngine(ipc, QStringLiteral("filename"), [](const QJsonValue &v) { return v.toString() == QLatin1String("other.mkv"); }, 30000))
          << logTail();
    }
    {
      QFile fifo(release);
      ASSERT_TRUE(fifo.open(QIODevice::WriteOnly));
      fifo.write(QByteArray(4096, 'x'));  // every call on the share from now on goes on
    }
    const QString checked = changed ? QStringLiteral("Subtitle file checked late, left") : QStringLiteral("Subtitle file checked late: ");
    EXPECT_GE(waitForLogLine(log, checked, asked, 20000), 0) << logTail();
    const auto shown = [&] {
      return mpvProperty(ipc, QStringLiteral("current-tracks/sub/external-filename")).toString().endsWith(QStringLiteral("late.srt"));
    };
    if (changed) {
      EXPECT_FALSE(shown()) << "the other film was given the late file";
      EXPECT_EQ(mpvProperty(ipc, QStringLiteral("filename")).toString(), QStringLiteral("other.mkv"));
    } else {
      EXPECT_TRUE(waitFor(shown, 20000)) << "the file was not shown once it answered\n" << logTail();
    }
    EXPECT_EQ(heldOnWindowThread(p->processId()), QStringList());
    EXPECT_GE(endAndTime(p, w, true), 0);
  }
}

// The player's main paths with every file the user names on the share: a kept list read at start
// with a local film (played) and an entry of the share, a film of the share handed over while the
// local one plays (its open is held), another added, the information window asked for, then the
// exit. None of the held calls is the window's thread's, the window answers throughout, and the
// exit ends within 1 s.
TEST_F(DeadShareExit, TheMainPathsOverADeadShareNeverHoldTheWindow) {
  const QString film = patternClip(QStringLiteral("local.mkv"), 60);
  ASSERT_FALSE(film.isEmpty());
  keepList({film + QStringLiteral("\r\n>L"), share + QStringLiteral("/kept.mkv")});
  QProcess *p = startHeld({});
  const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
  ASSERT_NE(w, 0u) << logTail();
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible"), 30000)) << logTail();
  key(w, QStringLiteral("x"));  // play
  ASSERT_TRUE(waitForPositionMoved(ipc, 30000)) << "the film does not play\n" << logTail();
  const QString dead = share + QStringLiteral("/film.mkv");
  QProcess *handoff = start({dead});
  EXPECT_TRUE(handoff->waitForFinished(20000)) << "the hand-off did not end";
  EXPECT_TRUE(waitFor([&] { return heldCalls().join(u'\n').contains(dead); }, 30000)) << "the share was never reached\n" << logTail();
  EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 5000)) << "the window does not answer after the hand-off\n" << logTail();
  QProcess *add = start({QStringLiteral("/ADD"), share + QStringLiteral("/added.mkv")});
  EXPECT_TRUE(add->waitForFinished(20000)) << "the add did not end";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("added.mkv"), 0, 20000), 0) << logTail();
  EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 5000)) << "the window does not answer after the add\n" << logTail();
  key(w, QStringLiteral("ctrl+i"));
  EXPECT_NE(findWindow(QStringLiteral("Media information"), 20000), 0u) << "no information window\n" << logTail();
  EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 5000)) << "the window does not answer with the information window\n" << logTail();
  EXPECT_EQ(heldOnWindowThread(p->processId()), QStringList());
  const qint64 took = endAndTime(p, w, false);
  EXPECT_GE(took, 0) << "the process did not end\n" << logTail() << threadStacks(p->processId()).toStdString();
  EXPECT_LE(took, 1000) << logTail();
  EXPECT_EQ(heldOnWindowThread(p->processId()), QStringList());
}

// The player's other main paths with every file the user names on the share, while a local film
// plays and the playlist panel is open: a sound file of the share dropped onto the control bar
// (loaded as the film's sound track, its open held), a report of the list (which holds entries of
// the share) written through its save dialog, the history window with a record of the share and
// its check for missing files on, and a film of the share dropped onto the picture. After each the
// window answers; none of the held calls is the window's thread's, and SIGTERM ends the player
// within 1 s.
TEST_F(DeadShareExit, TheDropsTheReportAndTheHistoryOverADeadShareNeverHoldTheWindow) {
  const QString film = patternClip(QStringLiteral("local.mkv"), 60);
  ASSERT_FALSE(film.isEmpty());
  prepareSettings([](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("PlayList.OpenState.wasClosed"), false);
    qx::settings::History_ChekFileExist.set(&p, true);
  });
  if (HasFatalFailure()) return;
  keepList({film + QStringLiteral("\r\n>L"), share + QStringLiteral("/kept.mkv")});
  qxtest::writeFile(dataFile(QStringLiteral("History.ini")),
                    QStringLiteral("[K1]\r\nfName=seen.mkv\r\nfpatch=%1/seen.mkv\r\nprosm=60\r\nEndPlay=2026-12-03T10:00:00\r\n")
                        .arg(share)
                        .toUtf8());
  // The report is opened once written: a stand-in "xdg-open" first on the search path opens nothing.
  const QString bin = qxtest::freshDir(QStringLiteral("bin"));
  qxtest::writeFile(bin + QStringLiteral("/xdg-open"), "#!/bin/sh\nexit 0\n");
  QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.toUtf8() + ':' + path);
  QProcess *p = startHeld({}, true);  // the report's save dialog is shown
  qputenv("PATH", path);
  const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
  ASSERT_NE(w, 0u) << logTail();
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible"), 30000)) << logTail();
  key(w, QStringLiteral("x"));  // play
  ASSERT_TRUE(waitForPositionMoved(ipc, 30000)) << "the film does not play\n" << logTail();
  const auto answers = [&](const char *after) {
    EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 5000))
        << "the window does not answer after " << after << "\n" << logTail() << threadStacks(p->processId()).toStdString();
  };
  const auto droppedSince = [&](int from) {
    return [this, from] { return waitForLogLine(log, QStringLiteral("+TfrMain.OnDropFiles"), from, 0) >= 0; };
  };
  QRect g = windowGeometry(w);

  const QString sound = share + QStringLiteral("/sound.mka");
  int asked = sessionLogLines(log).size();
  EXPECT_TRUE(dragFile(sound, QPoint(g.left() + g.width() / 4, g.bottom() - 10), droppedSince(asked)))
      << "the player did not take the sound file\n" << logTail();
  EXPECT_GE(waitForLogLine(log, QStringLiteral("SoundLoadExternal: ") + sound, asked, 20000), 0)
      << "the sound file was not loaded\n" << logTail();
  EXPECT_TRUE(waitFor([&] { return heldCalls().join(u'\n').contains(sound); }, 30000)) << "the sound file was never reached\n" << logTail();
  answers("the sound file's drop");

  const QString out = xdg + QStringLiteral("/report.html");
  key(w, QStringLiteral("ctrl+r"));
  const quint64 save = findWindow(english(QStringLiteral("Core.Title.Dialog.Report")), 20000);
  EXPECT_NE(save, 0u) << "no save dialog\n" << logTail();
  if (save && xsession::waitForFocus(save)) {
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+a")});
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), out});
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_GE(waitForLogLine(log, QStringLiteral("Report written: ") + out, 0, 60000), 0) << "no report written\n" << logTail();
  }
  answers("the report");

  // The history window, from the add button's menu of the playlist panel.
  g = windowGeometry(w);
  asked = sessionLogLines(log).size();
  if (clickOpensWindow(p->processId(), g.right() - 128, g.bottom() - 74, 3))
    xdo({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")});
  const quint64 history = findWindow(QStringLiteral("Play history"), 20000);
  EXPECT_NE(history, 0u) << "the history window did not open\n" << logTail();
  EXPECT_GE(waitForLogLine(log, QStringLiteral("History: 1 records shown"), asked, 20000), 0) << logTail();
  EXPECT_GE(waitForLogLine(log, QStringLiteral("History: the files do not answer"), asked, 20000), 0)
      << "the history's check did not say that the share does not answer\n" << logTail();
  answers("the history window");
  if (history) {
    key(history, QStringLiteral("Escape"));
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("Play history"))) << "the history window did not close";
  }

  const QString dropped = share + QStringLiteral("/dropped.mkv");
  asked = sessionLogLines(log).size();
  g = windowGeometry(w);
  EXPECT_TRUE(dragFile(dropped, QPoint(g.left() + g.width() / 4, g.top() + g.height() / 2), droppedSince(asked)))
      << "the player did not take the film\n" << logTail();
  EXPECT_TRUE(waitFor([&] { return heldCalls().join(u'\n').contains(dropped); }, 30000))
      << "the dropped film was never reached\n" << logTail();
  answers("the film's drop");

  EXPECT_EQ(heldOnWindowThread(p->processId()), QStringList());
  const qint64 took = endAndTime(p, w, false);
  EXPECT_GE(took, 0) << "the process did not end\n" << logTail() << threadStacks(p->processId()).toStdString();
  EXPECT_LE(took, 1000) << logTail();
  EXPECT_EQ(heldOnWindowThread(p->processId()), QStringList());
}

// Subtitle folders searched below the media's own folder are asked for: a film of the share is
// handed over while a local one plays. The look at the film for its folders is held on the share
// as its open's reads are, never on the window's thread: the window goes on answering, the film
// is said not to answer, and the exit ends within 1 s.
TEST_F(DeadShareExit, SubtitleFoldersBesideAFilmOfADeadShareNeverHoldTheWindow) {
  const QString film = patternClip(QStringLiteral("local.mkv"), 60);
  ASSERT_FALSE(film.isEmpty());
  prepareSettings([](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("Subtitles.Folder.Use"), true);
    p.WithDocument([](pugi::xml_node root) {
      pugi::xml_node dir = qx::settings::FindList(root, qx::settings::Subtitles_Folder_List).append_child("Dir");
      dir.append_attribute("src").set_value("./subs");
      dir.append_attribute("Recursive").set_value("1");
    });
  });
  if (HasFatalFailure()) return;
  QFile::remove(tids);
  QProcess *p = startHeld({film});
  const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
  ASSERT_NE(w, 0u) << logTail();
  ASSERT_TRUE(waitForPositionMoved(ipc, 30000)) << "the film does not play\n" << logTail();
  const QString dead = share + QStringLiteral("/film.mkv");
  const int asked = sessionLogLines(log).size();
  EXPECT_TRUE(start({dead})->waitForFinished(20000)) << "the hand-off did not end";
  EXPECT_TRUE(waitFor([&] { return heldCalls().join(u'\n').contains(dead); }, 30000)) << "the share was never reached\n" << logTail();
  EXPECT_GE(waitForLogLine(log, QStringLiteral("OSD: The file does not answer: film.mkv"), asked, 20000), 0)
      << "the display did not say that the film does not answer\n" << logTail();
  EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 5000))
      << "the window does not answer\n" << logTail() << threadStacks(p->processId()).toStdString();
  EXPECT_EQ(heldOnWindowThread(p->processId()), QStringList());
  const qint64 took = endAndTime(p, w, false);
  EXPECT_GE(took, 0) << "the process did not end\n" << logTail() << threadStacks(p->processId()).toStdString();
  EXPECT_LE(took, 1000) << logTail();
}

// The favourites file of the open dialog reads as a file of a share that stopped answering (its
// look and open answer, no read of it returns). The dialog comes up with the window answering,
// says that the file does not answer, and leaves it as it was when it closes; no held read is
// the window's thread's, and the exit ends within 1 s.
TEST_F(DeadShareExit, AFavouritesFileThatDoesNotAnswerLeavesTheOpenDialogAnswering) {
  prepareSettings([](CXMLPrefs &p) { qx::settings::Zarar_GlobalOpenWinNew.set(&p, 0); });
  if (HasFatalFailure()) return;
  const QByteArray favourites("Films|/srv/films\r\n");
  qxtest::writeFile(dataFile(QStringLiteral("QX.favorites")), favourites);
  QFile::remove(tids);
  qputenv("BLOCKING_READ_NAME", "QX.favorites");
  QProcess *p = startHeld({});
  qunsetenv("BLOCKING_READ_NAME");
  const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
  ASSERT_NE(w, 0u) << logTail();
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible"), 30000)) << logTail();
  const int asked = sessionLogLines(log).size();
  key(w, QStringLiteral("F2"));
  const quint64 dialog = findWindow(QStringLiteral("Open media"), 20000);
  EXPECT_NE(dialog, 0u) << "the open dialog did not show\n" << logTail() << threadStacks(p->processId()).toStdString();
  EXPECT_GE(waitForLogLine(log, QStringLiteral("The favourites file does not answer"), asked, 20000), 0)
      << "the dialog did not say that the favourites file does not answer\n" << logTail();
  EXPECT_FALSE(heldCalls().isEmpty()) << "the favourites file was never read";
  EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 5000))
      << "the window does not answer\n" << logTail() << threadStacks(p->processId()).toStdString();
  if (dialog) {
    key(dialog, QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([] { return findWindow(QStringLiteral("Open media"), 200) == 0; }, 10000)) << "the dialog did not close";
  }
  EXPECT_EQ(qxtest::readFile(dataFile(QStringLiteral("QX.favorites"))), favourites) << "the favourites were written over";
  EXPECT_EQ(heldOnWindowThread(p->processId()), QStringList());
  const qint64 took = endAndTime(p, w, false);
  EXPECT_GE(took, 0) << "the process did not end\n" << logTail() << threadStacks(p->processId()).toStdString();
  EXPECT_LE(took, 1000) << logTail();
}

// The settings file, the per-file settings, the settings store or the kept list's backup is a
// link to a FIFO or to a character device. The player starts on defaults and says why; nothing reads the device (the
// process reads far less than a copy of it would), nothing gives the FIFO a second name, and
// SIGTERM while the start runs ends the process.
TEST_F(DeadShareExit, ASettingsFileLinkedToAFifoOrDeviceStartsOnDefaults) {
  const QString fifo = qxtest::freshDir(QStringLiteral("fifo")) + QStringLiteral("/settings");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // The settings store lies below XDG_CONFIG_HOME: this case's own, for the players it starts.
  const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
  const QString config = xdg + QStringLiteral("/config");
  qputenv("XDG_CONFIG_HOME", config.toUtf8());
  const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", savedConfig); });
  const struct {
    const char *name;  // the file, relative to the data folder ("@" for the settings store)
    QString target;
  } cases[] = {
      {"QX.xml", fifo}, {"QX.xml", QStringLiteral("/dev/zero")},
      {"ms.xml", fifo}, {"ms.xml", QStringLiteral("/dev/zero")},
      {"@HKCU.json", fifo}, {"@HKCU.json", QStringLiteral("/dev/zero")},
      {"QX.qxp.bak", fifo}, {"QX.qxp.bak", QStringLiteral("/dev/zero")},
  };
  for (const auto &c : cases) {
    const QString name = QString::fromLatin1(c.name);
    SCOPED_TRACE((name + QStringLiteral(" -> ") + c.target).toStdString());
    const QString path = name.startsWith(u'@') ? config + QStringLiteral("/Velvane/") + name.mid(1) : dataFile(name);
    const QString file = QFileInfo(path).fileName();
    for (const bool duringStart : {true, false}) {
      SCOPED_TRACE(duringStart ? "SIGTERM during the start" : "a whole start, then Escape");
      // Each start meets the link anew (the exit before replaced it by the file it saved).
      QDir(xdg + QStringLiteral("/Velvane")).removeRecursively();
      QDir(config).removeRecursively();
      QDir().mkpath(QFileInfo(path).absolutePath());
      QDir().mkpath(xdg + QStringLiteral("/Velvane"));
      ASSERT_TRUE(QFile::link(c.target, path));
      QProcess *p = startHeld({});
      // What the start says of the file.
      const auto saysWhy = [&] {
        for (const QString &line : sessionLogLines(log))
          if (line.contains(file) && line.contains(QLatin1String("not a regular file"))) return true;
        return false;
      };
      EXPECT_TRUE(waitFor(saysWhy, 30000)) << "the start never said why the file is not read\n" << logTail();
      if (duringStart) {
        p->terminate();
      } else {
        const quint64 w = findWindow(QStringLiteral("Velvane"), 30000);
        EXPECT_NE(w, 0u) << "the window never showed\n" << logTail() << threadStacks(p->processId()).toStdString();
        EXPECT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible"), 30000)) << logTail();
        const QByteArray io = qxtest::readFile(QStringLiteral("/proc/%1/io").arg(p->processId()));
        const qint64 read = io.mid(io.indexOf("rchar:") + 6, io.indexOf('\n', io.indexOf("rchar:")) - io.indexOf("rchar:") - 6).trimmed().toLongLong();
        EXPECT_LT(read, qint64(1) << 30) << "the device was read";
        if (w) key(w, QStringLiteral("Escape"));
        else p->terminate();
      }
      EXPECT_TRUE(p->waitForFinished(15000)) << "the process did not end\n" << logTail() << threadStacks(p->processId()).toStdString();
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished();
      }
      struct stat st;
      ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
      EXPECT_EQ(st.st_nlink, 1u) << "the FIFO was given a second name";
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
  }
}

}  // namespace
