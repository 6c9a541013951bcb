// The real player and renderer library with files whose reads never return (a preloaded library
// holds every blocking read of "stuck.mkv", as a network mount that stopped answering does).
// Once the engines left behind by such files reach their bound, the player refuses to open a good
// file: the refusal is what the display keeps saying, the list stays at that entry instead of
// walking on through the good files, and none of them is called unopenable; once an engine is
// let go, the refused file opens. Play and Play/Pause over MPRIS while such a file opens do what
// the Play/Pause key does: they never open the file again.
#include "WindowPing.h"
#include "XProgram.h"

#include <QDir>

#include <sys/stat.h>

using namespace xprogram;

namespace {

class OpenRefusal : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    mark = qxtest::freshDir(QStringLiteral("mark")) + QStringLiteral("/held");
    release = qxtest::freshDir(QStringLiteral("release")) + QStringLiteral("/fifo");
    ASSERT_EQ(::mkfifo(release.toLocal8Bit().constData(), 0600), 0);
    log = enableSessionLog(xdg);
    useEngineSocket();
  }
  // A fresh "stuck.mkv" in a folder of its own.
  QString stuckFile() {
    const QString file = qxtest::freshDir(QStringLiteral("media")) + QStringLiteral("/stuck.mkv");
    return QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), file) ? file : QString();
  }
  // Starts the player on `args` with the held reads.
  QProcess *startHeld(const QStringList &args) {
    qputenv("LD_PRELOAD", QByteArrayLiteral(BLOCKING_READ_FILE));
    qputenv("BLOCKING_READ_MARK", mark.toUtf8());
    qputenv("BLOCKING_READ_RELEASE", release.toUtf8());
    QProcess *p = start(args);
    qunsetenv("LD_PRELOAD");
    qunsetenv("BLOCKING_READ_MARK");
    qunsetenv("BLOCKING_READ_RELEASE");
    return p;
  }
  // Reads held so far.
  qint64 held() const { return QFileInfo(mark).size(); }
  QStringList lines() const { return sessionLogLines(log); }
  int count(const QString &part) const { return lines().filter(part).size(); }
  QString rendererLog() const { return QString::fromUtf8(qxtest::readFile(dataFile(QStringLiteral("QX_video.log")))); }

  // Five stuck files, then `good`: each stuck file is skipped once the engine's read of it is
  // held, until four engines are left behind and the fifth holds the last one. The good file
  // after them is then refused. Check HasFatalFailure() after it.
  void reachTheBound(const QStringList &good, quint64 *w) {
    QStringList list;
    for (int i = 0; i < 5; ++i) list << stuckFile();
    ASSERT_FALSE(list.contains(QString()));
    startHeld(list + good);
    *w = findWindow(QStringLiteral("Velvane"), 60000);
    ASSERT_NE(*w, 0u);
    ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
    for (qint64 step = 1; step <= 5; ++step) {
      ASSERT_TRUE(waitFor([&] { return held() >= step; }, 60000)) << "the engine never read stuck file " << step;
      key(*w, QStringLiteral("Page_Down"));
    }
    ASSERT_GE(waitForLogLine(log, QStringLiteral("!Open refused; OSD: ") + refused, 0, 60000), 0) << "no open was refused";
    EXPECT_EQ(rendererLog().count(QStringLiteral("a fresh engine takes over")), 4);
  }

  QString mark, release, log;
  const QString refused = english(QStringLiteral("OSD.EnginesHeld"));
};

TEST_F(OpenRefusal, TheRefusalStaysOnTheDisplayAndTheListAtTheRefusedEntry) {
  ASSERT_FALSE(refused.isEmpty());
  QStringList good;
  for (int i = 1; i <= 3; ++i) good << patternClip(QStringLiteral("good%1.mkv").arg(i), 30);
  ASSERT_FALSE(good.contains(QString()));
  quint64 w = 0;
  reachTheBound(good, &w);
  if (HasFatalFailure()) return;
  // Said again while it stands: it is still the player's word a while later.
  const int first = waitForLogLine(log, QStringLiteral("OSD: ") + refused);
  ASSERT_GE(first, 0) << "the display was not given the refusal";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("OSD again: ") + refused, first, 30000), 0) << "the refusal was not said again";
  EXPECT_EQ(count(QStringLiteral("+TPlayer.PlayFile(") + good[1] + u')'), 0) << "the list walked on past the refused entry";
  EXPECT_TRUE(lines().filter(english(QStringLiteral("Error.CantOpen"))).filter(QStringLiteral("good")).isEmpty())
      << "a good file was called unopenable";
  EXPECT_EQ(count(QStringLiteral("TPlayer.PlayFile(loadmedia fail)")), 0) << "the refused open was taken for a failed one";
  EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 30000)) << "the window did not answer";
}

// Needs the renderer to let an engine go once its held read returns (KM_NOTIFY_ENGINE_FREED).
TEST_F(OpenRefusal, TheRefusedFileOpensOnceAnEngineIsLetGo) {
  const QString good = patternClip(QStringLiteral("good.mkv"), 30);
  ASSERT_FALSE(good.isEmpty());
  quint64 w = 0;
  reachTheBound({good}, &w);
  if (HasFatalFailure()) return;
  // Every held read returns (fails): the engines left behind come free.
  QFile fifo(release);
  ASSERT_TRUE(fifo.open(QIODevice::WriteOnly));
  fifo.write(QByteArray(5, 'x'));
  fifo.close();
  EXPECT_TRUE(waitFor([&] {
    return mpvProperty(ipc, QStringLiteral("filename")).toString() == QStringLiteral("good.mkv") &&
           mpvProperty(ipc, QStringLiteral("time-pos")).toDouble() > 0.2;
  }, 60000)) << "the refused file did not open";
  EXPECT_EQ(count(QStringLiteral("+TPlayer.PlayFile(") + good + u')'), 2);
}

// Stop (Alt+Q) while the player refuses a file ends the refusal: its text leaves the display and
// is not said again, and the refused file does not open when the engines are let go later.
TEST_F(OpenRefusal, StopEndsTheRefusal) {
  prepareSettings([](CXMLPrefs &prefs) {
    prefs.SetBool(QStringLiteral("OSD.UseSkinColor"), false);
    prefs.SetBool(QStringLiteral("OSD.BG.IsColor"), true);
    prefs.SetInteger(QStringLiteral("OSD.BG.Color"), 0x00FF00);
    prefs.SetInteger(QStringLiteral("OSD.Info.Duration"), 2);
  });
  if (HasFatalFailure()) return;
  const QString good = patternClip(QStringLiteral("good.mkv"), 30);
  ASSERT_FALSE(good.isEmpty());
  quint64 w = 0;
  reachTheBound({good}, &w);
  if (HasFatalFailure()) return;
  const auto box = [&](const QImage &shot) { return greenBoxPixels(shot) > 300; };
  ASSERT_TRUE(box(xsession::peekUntil(w, QString(), QStringLiteral("refusal_shown"), box, 30000))) << "the refusal is not on the display";
  key(w, QStringLiteral("alt+q"));
  const int stopped = waitForLogLine(log, QStringLiteral("TPlayer: stopped; the refused file is not opened"), 0, 30000);
  EXPECT_GE(stopped, 0) << "Stop did not end the refusal";
  EXPECT_FALSE(box(xsession::peekUntil(w, QString(), QStringLiteral("refusal_stopped"), [&](const QImage &shot) { return !box(shot); }, 10000)))
      << "the refusal stayed on the display";

  // Every held read returns: the engines left behind come free, and the refused file stays closed.
  QFile fifo(release);
  ASSERT_TRUE(fifo.open(QIODevice::WriteOnly));
  fifo.write(QByteArray(5, 'x'));
  fifo.close();
  ASSERT_GE(waitForLogLine(log, QStringLiteral("An engine held by a file was let go"), 0, 60000), 0) << rendererLog().toStdString();
  ASSERT_TRUE(xping::answersWhile(w, [] { return true; }, 30000)) << "the window did not answer";
  EXPECT_EQ(count(QStringLiteral("+TPlayer.PlayFile(") + good + u')'), 1) << "the refused file opened after Stop";
  EXPECT_EQ(lines().mid(std::max(stopped, 0)).filter(QStringLiteral("OSD again: ") + refused).size(), 0)
      << "the refusal was said again after Stop";
  EXPECT_NE(mpvProperty(ipc, QStringLiteral("filename")).toString(), QStringLiteral("good.mkv"));
}

// Play/Pause and Play over MPRIS while a stuck file opens: nothing opens again (one open of it in
// the log, one engine, one read held), as with the Play/Pause key.
TEST_F(OpenRefusal, MprisPlayDuringAHeldOpenOpensNothingAgain) {
  requireTools({"dbus-daemon", "dbus-send"});
  usePrivateBus();
  if (HasFatalFailure()) return;
  const QString film = stuckFile();
  startHeld({film});
  const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  ASSERT_TRUE(waitFor([&] { return held() >= 1; }, 60000)) << "the engine never read the film";
  for (const char *method : {"PlayPause", "Play"}) {
    SCOPED_TRACE(method);
    const int before = count(QStringLiteral("MediaKey "));
    // The call returns once the player has acted on it.
    run(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--reply-timeout=60000"),
                                      QStringLiteral("--dest=org.mpris.MediaPlayer2.qx"), QStringLiteral("/org/mpris/MediaPlayer2"),
                                      QStringLiteral("org.mpris.MediaPlayer2.Player.") + QLatin1String(method)},
        60000);
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("MediaKey ")) > before; })) << "the call did not reach the player";
    ASSERT_TRUE(xping::answersWhile(w, [] { return true; }, 30000)) << "the window did not answer";
    EXPECT_EQ(count(QStringLiteral("+TPlayer.PlayFile(") + film + u')'), 1);
    EXPECT_EQ(rendererLog().count(QStringLiteral("a fresh engine takes over")), 0);
    EXPECT_EQ(held(), 1);
  }
}

}  // namespace
