// The real player with a subtitle file beside the film that would take the engine over: one with
// a line of megabytes is not handed to the engine at all (the display and the log name it) and the
// film plays; a large one the engine may take keeps its core busy for seconds, and the window
// answers a key meanwhile; a normal one still shows.
#include "XProgram.h"

#include <QLocalSocket>

using namespace xprogram;

namespace {

class HugeSubtitlesProgram : public ProgramTest {
 protected:
  // The film `name`.mp4 (a copy of a test clip) in a folder of its own; its subtitle file goes
  // beside it as `name`.srt.
  QString film(const QString &name) {
    const QString path = qxtest::freshDir(QStringLiteral("film")) + u'/' + name + QStringLiteral(".mp4");
    return QFile::copy(qxtest::media(QStringLiteral("longgop.mp4")), path) ? path : QString();
  }
  static QString subtitleOf(const QString &film) { return film.left(film.size() - 4) + QStringLiteral(".srt"); }
};

// One cue whose text is a single line of 1 MB (the reported file had 100 MB: gigabytes of memory
// and a window that never answered again).
TEST_F(HugeSubtitlesProgram, SubtitleWithAHugeLineIsRefusedByNameAndTheFilmPlays) {
  const QString movie = film(QStringLiteral("hugeline"));
  ASSERT_FALSE(movie.isEmpty());
  const QString subs = subtitleOf(movie);
  qxtest::writeFile(subs, "1\n00:00:00,000 --> 00:00:30,000\n" + QByteArray(1024 * 1024, 'x') + "\n\n");
  const QString log = enableSessionLog(xdg);
  useEngineSocket();
  start({movie});
  ASSERT_NE(findWindow(QStringLiteral("hugeline.mp4")), 0u);
  EXPECT_GE(waitForLogLine(log, QStringLiteral("!Subtitle file not loaded (a line longer than 65536 bytes): ") + subs), 0);
  EXPECT_TRUE(waitForPosition(ipc, 0.5)) << "the film did not play";
  EXPECT_EQ(mpvProperty(ipc, QStringLiteral("track-list/count")).toInt(), 2) << "a subtitle track was added";
}

// A subtitle stream inside the film (no file to refuse) whose one cue is a line of 600 KB: from
// the cue's start the engine's core is busy with it for seconds. The window's ticks ask the
// engine for the position and state meanwhile; they must not wait for the core. A question put to
// the engine over its socket before F1 is pressed is still unanswered when the About window
// opens.
TEST_F(HugeSubtitlesProgram, WindowAnswersWhileTheEngineIsBusyWithASubtitle) {
  const QString dir = qxtest::freshDir(QStringLiteral("embedded"));
  const QString subs = qxtest::writeFile(dir + QStringLiteral("/long.srt"),
                                         "1\n00:00:00,500 --> 00:00:30,000\n" + QByteArray(600 * 1000, 'w') + "\n\n");
  const QString movie = dir + QStringLiteral("/embedded.mkv");
  ASSERT_TRUE(ffmpeg({QStringLiteral("-y"), QStringLiteral("-i"), qxtest::media(QStringLiteral("longgop.mp4")),
                      QStringLiteral("-i"), subs, QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"),
                      QStringLiteral("1"), QStringLiteral("-c"), QStringLiteral("copy"), movie}));
  const QString log = enableSessionLog(xdg);
  useEngineSocket();
  QProcess *p = start({movie});
  ASSERT_NE(findWindow(QStringLiteral("embedded.mkv")), 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  // The engine is at the cue: its memory grows by hundreds of megabytes.
  const auto residentMb = [&] {
    const QString status = QString::fromLatin1(qxtest::readFile(QStringLiteral("/proc/%1/status").arg(p->processId())));
    const int at = status.indexOf(QStringLiteral("VmRSS:"));
    return at < 0 ? 0 : status.mid(at + 6, status.indexOf(QLatin1Char('\n'), at) - at - 6).trimmed().split(u' ').first().toLongLong() / 1024;
  };
  ASSERT_TRUE(waitFor([&] { return residentMb() > 250; }, 30000)) << "the engine never took the cue";
  QLocalSocket question;
  question.connectToServer(ipc);
  ASSERT_TRUE(question.waitForConnected(3000));
  question.write(R"({"command":["get_property","time-pos"],"request_id":31})" "\n");
  question.flush();
  // A second start without files hands over to the running player, which then logs it.
  const int before = int(sessionLogLines(log).size());
  start({});
  ASSERT_GE(waitForLogLine(log, QStringLiteral("No params"), before, 60000), 0) << "the hand-over was not taken";
  question.waitForReadyRead(0);
  EXPECT_FALSE(question.readAll().contains("\"request_id\":31")) << "the window answered only once the engine was free";
}

// A normal subtitle beside the film is handed over and shows.
TEST_F(HugeSubtitlesProgram, NormalSubtitleShows) {
  const QString movie = film(QStringLiteral("normal"));
  ASSERT_FALSE(movie.isEmpty());
  qxtest::writeFile(subtitleOf(movie), "1\n00:00:00,000 --> 00:00:30,000\nHello there\n\n");
  useEngineSocket();
  start({movie});
  ASSERT_NE(findWindow(QStringLiteral("normal.mp4")), 0u);
  const auto hello = [](const QJsonValue &v) { return v.toString() == QStringLiteral("Hello there"); };
  EXPECT_TRUE(waitForEngine(ipc, QStringLiteral("sub-text"), hello)) << "the subtitle does not show";
}

}  // namespace
