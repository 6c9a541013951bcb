// The player program on a real X server, given a DVD folder made by dvdauthor: it plays the
// disc's longest title (red, then blue after its chapter at 3 s) to that title's end, and the
// chapter keys move between that title's chapters while paused.
#include "XProgram.h"

#include <QLocalSocket>

using namespace xprogram;

namespace {

// How many of the pixels in the middle of the window are mostly `channel` (0 red, 1 green,
// 2 blue), in percent.
int share(const QImage &img, int channel) {
  if (img.isNull()) return 0;
  const QRect middle(img.width() / 3, img.height() / 3, img.width() / 3, img.height() / 4);
  int hits = 0, all = 0;
  for (int y = middle.top(); y <= middle.bottom(); y += 2)
    for (int x = middle.left(); x <= middle.right(); x += 2) {
      const QRgb p = img.pixel(x, y);
      const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
      ++all;
      if (c[channel] > 120 && c[(channel + 1) % 3] < 80 && c[(channel + 2) % 3] < 80) ++hits;
    }
  return all ? hits * 100 / all : 0;
}

// Waits until the middle of the window is mostly `channel`; the last share seen otherwise.
int waitForColour(quint64 w, int channel, const QString &tag) {
  return share(xsession::grabUntil(w, QString(), tag, [&](const QImage &shot) { return share(shot, channel) >= 80; }, 15000),
               channel);
}

// Runs an mpv command on the player's engine over its IPC socket; true when it succeeded.
bool engineCommand(const QString &socket, const QJsonArray &command) {
  QLocalSocket s;
  s.connectToServer(socket);
  if (!s.waitForConnected(3000)) return false;
  s.write(QJsonDocument(QJsonObject{{QStringLiteral("command"), command}, {QStringLiteral("request_id"), 9}})
              .toJson(QJsonDocument::Compact) +
          '\n');
  s.flush();
  QByteArray buffer;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 10000) {
    if (s.waitForReadyRead(200)) buffer += s.readAll();
    int nl;
    while ((nl = buffer.indexOf('\n')) >= 0) {
      const QJsonObject reply = QJsonDocument::fromJson(buffer.left(nl)).object();
      buffer.remove(0, nl + 1);
      if (reply.value(QStringLiteral("request_id")).toInt() == 9)
        return reply.value(QStringLiteral("error")).toString() == QStringLiteral("success");
    }
  }
  return false;
}

using DiscTitles = ProgramTest;

}  // namespace

TEST_F(DiscTitles, DvdFolderPlaysItsLongestTitleAndStepsChapters) {
  const QString dvd = qxtest::media(QStringLiteral("DVD"));
  ASSERT_TRUE(QFile::exists(dvd + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));
  const QString engine = xdg + QStringLiteral("/mpv.sock");
  rendererOptions += engineSocketOption(engine);
  QProcess *p = start({dvd});
  const quint64 w = findWindow(QStringLiteral("VIDEO_TS"));
  ASSERT_NE(w, 0u) << "the disc did not start playing";
  EXPECT_EQ(mpvProperty(engine, QStringLiteral("path")).toString(), QStringLiteral("dvd://1"));
  // The title ends at its own end, however long the machine takes to get there: the disc's
  // navigation goes on into the short green title, and the engine must not follow it (it
  // would play on, green, and never end). At the end the player stops.
  ASSERT_TRUE(waitForEngine(engine, QStringLiteral("idle-active"), [](const QJsonValue &v) { return v.toBool(); }))
      << "the title never ended: " << mpvProperty(engine, QStringLiteral("time-pos")).toDouble() << " of "
      << mpvProperty(engine, QStringLiteral("duration")).toDouble();
  // Play again from the start, and pause as soon as it plays (no screenshot in between).
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(waitForPlaying(engine, true)) << "Space did not play the disc again";
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(waitForPauseTaken(engine)) << "Space did not pause";
  // Previous chapter: the title's red start (the short title is green), still paused.
  key(w, QStringLiteral("ctrl+Prior"));
  EXPECT_GE(waitForColour(w, 0, QStringLiteral("disc_start")), 80);
  // Next chapter: 3 s into the title, blue, still paused. (The display names the chapter of this
  // title: "Chapter 2 of 2: [0:00:03] ...".)
  key(w, QStringLiteral("ctrl+Next"));
  EXPECT_GE(waitForColour(w, 2, QStringLiteral("disc_next_chapter")), 80);
  // Still paused: once the chapter's seek ended, the engine stays paused for longer than the
  // three seconds the title had left to run (a resume would end the wait at once), and the
  // picture is still blue.
  EXPECT_TRUE(waitForSeekEnd(engine)) << "the chapter's seek never ended";
  EXPECT_FALSE(waitForPlaying(engine, true, 4000)) << "the title ran on while paused";
  EXPECT_GE(share(grab(w, QStringLiteral("disc_still_paused")), 2), 80) << "the title ran on while paused";
  // Previous chapter: back to the red start.
  key(w, QStringLiteral("ctrl+Prior"));
  EXPECT_GE(waitForColour(w, 0, QStringLiteral("disc_prev_chapter")), 80);
  // Near the end the disc reader runs ahead of the picture into the next title (the engine's
  // own duration grows then); a chapter jump from there still lands in this title.
  ASSERT_TRUE(engineCommand(engine, QJsonArray{QStringLiteral("seek"), 5.9, QStringLiteral("absolute+exact")}));
  EXPECT_TRUE(waitForEngine(engine, QStringLiteral("duration"), [](const QJsonValue &v) { return v.toDouble() > 6.5; }))
      << "the reader did not run on past the title's end";
  EXPECT_GE(waitForColour(w, 2, QStringLiteral("disc_near_end")), 80);
  key(w, QStringLiteral("ctrl+Prior"));
  EXPECT_GE(waitForColour(w, 0, QStringLiteral("disc_prev_from_end")), 80) << "the jump landed in another title";

  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  EXPECT_EQ(p->exitCode(), 0);
}
