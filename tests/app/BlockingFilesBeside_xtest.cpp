// The real player with files beside the film that would block whoever opens or reads them: a
// FIFO without a writer as the subtitle file (itself, behind a link, or swapped in after the
// player's check and before the engine opens it) or as a sound track of the film's name. The
// film still plays, the subtitle's refusal is told, and the exit request ends the program.
#include "XProgram.h"

#include <QFileInfo>

#include <sys/stat.h>

using namespace xprogram;

namespace {

class BlockingFilesBeside : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    dir = qxtest::freshDir(QStringLiteral("film"));
    movie = dir + QStringLiteral("/clip.mkv");
    ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), movie));
    subs = dir + QStringLiteral("/clip.srt");
    log = enableSessionLog(xdg);
    useEngineSocket();
  }
  // A FIFO nobody writes to: an open for reading waits for a writer for good.
  static QString fifo(const QString &path) {
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
    return path;
  }
  // Asks the program to end as the system does; true when it ended within the bound (a hang
  // is what this catches; an exit takes well under a second).
  bool endsOnRequest(QProcess *p) {
    p->terminate();
    return p->waitForFinished(30000) && p->exitStatus() == QProcess::NormalExit;
  }
  // The film plays: the engine answers and its position moves on.
  bool filmPlays() { return waitForPosition(ipc, 0.3, 30000); }

  QString dir, movie, subs, log;
};

TEST_F(BlockingFilesBeside, FifoInPlaceOfASubtitleOrSoundTrackNeverHoldsTheFilmOrTheExit) {
  const struct {
    const char *name;
    std::function<void(const QString &dir, const QString &subs)> make;
    bool subtitleRefused;  // else the sound tracks beside are left alone, and the log says why
  } cases[] = {
      {"subtitle is a FIFO", [](const QString &, const QString &subs) { fifo(subs); }, true},
      {"subtitle links to a FIFO",
       [](const QString &, const QString &subs) {
         QFile::link(fifo(qxtest::freshDir(QStringLiteral("elsewhere")) + QStringLiteral("/f")), subs);
       },
       true},
      {"sound track of the film's name is a FIFO",
       [](const QString &dir, const QString &) { fifo(dir + QStringLiteral("/clip.mka")); }, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    c.make(dir, subs);
    QProcess *p = start({movie});
    EXPECT_TRUE(filmPlays()) << "the film did not start";
    if (c.subtitleRefused)
      EXPECT_GE(waitForLogLine(log, QStringLiteral("!Subtitle file not loaded (is not a regular file): ") + subs), 0);
    else
      EXPECT_TRUE(waitFor([&] {
        return qxtest::readFile(dataFile(QStringLiteral("QX_video.log"))).contains("sound tracks beside the media not loaded: clip.mka");
      }));
    EXPECT_TRUE(endsOnRequest(p)) << "the program did not end";
    EXPECT_GE(waitForLogLine(log, QStringLiteral("-Core.Destroy"), 0, 1000), 0);
  }
}

// The subtitle file is a regular file when the player checks it, and a FIFO when the engine opens
// it: a script of the engine's, run once the film's stream has opened (after the player's check,
// before the subtitle's open), swaps the name for a FIFO.
TEST_F(BlockingFilesBeside, SubtitleSwappedForAFifoAfterTheCheckIsRefusedByTheEngine) {
  qxtest::writeFile(subs, "1\n00:00:00,000 --> 00:00:30,000\nHello\n\n");
  const QString swap = fifo(dir + QStringLiteral("/swap"));
  const QString script = qxtest::writeFile(qxtest::freshDir(QStringLiteral("script")) + QStringLiteral("/swap.lua"),
                                           "local o = {from = '', to = ''}\n"
                                           "require 'mp.options'.read_options(o, 'swap')\n"
                                           "mp.add_hook('on_preloaded', 50, function() os.rename(o.from, o.to) end)\n");
  rendererOptions += QStringLiteral(" scripts=%1 script-opts=swap-from=%2,swap-to=%3").arg(script, swap, subs);
  QProcess *p = start({movie});
  EXPECT_TRUE(filmPlays()) << "the film did not start";
  EXPECT_FALSE(QFileInfo::exists(swap)) << "the engine's script did not run";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("!Subtitle file not loaded (is not a regular file): ") + subs), 0);
  EXPECT_TRUE(endsOnRequest(p)) << "the program did not end";
}

}  // namespace
