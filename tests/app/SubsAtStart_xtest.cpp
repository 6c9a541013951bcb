// Embedded subtitles in the real player: a file whose subtitle streams carry no default flag
// shows its first stream from the start, on the first open and on every later open with its
// per-file settings; a stream the user switched to is the one shown the next time.
#include "XProgram.h"

namespace {

using namespace xprogram;

using SubsAtStartProgram = ProgramTest;

// The subtitle text libmpv shows at the moment ("" when none).
QString shownSubtitle(const QString &ipc) { return mpvProperty(ipc, QStringLiteral("sub-text")).toString(); }

// The "SubsStream" value kept for the only file in the per-file settings.
QString keptSubsStream(const QString &msXml) {
  const QString text = QString::fromUtf8(qxtest::readFile(msXml));
  const int at = text.indexOf(QStringLiteral("SubsStream=\""));
  if (at < 0) return QString();
  const int from = at + 12;
  return text.mid(from, text.indexOf(QLatin1Char('"'), from) - from);
}

TEST_F(SubsAtStartProgram, FirstEmbeddedStreamShowsFromTheStartAndAChosenStreamIsKept) {
  const QString dir = qxtest::freshDir(QStringLiteral("subsatstart"));
  const QString first = qxtest::writeFile(dir + QStringLiteral("/first.srt"),
                                          "1\n00:00:00,000 --> 00:00:59,000\nFirst track\n");
  const QString second = qxtest::writeFile(dir + QStringLiteral("/second.srt"),
                                           "1\n00:00:00,000 --> 00:00:59,000\nSecond track\n");
  // 60 s, below the default "Media.MinMediaDur" of 300 s: the open never seeks to a kept place.
  const QString clip = dir + QStringLiteral("/twosubs.mkv");
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=size=320x240:rate=25:duration=60"), QStringLiteral("-i"), first,
                      QStringLiteral("-i"), second, QStringLiteral("-map"), QStringLiteral("0:v"),
                      QStringLiteral("-map"), QStringLiteral("1:s"), QStringLiteral("-map"), QStringLiteral("2:s"),
                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                      QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("25"),
                      QStringLiteral("-c:s"), QStringLiteral("srt"), QStringLiteral("-disposition:s:0"),
                      QStringLiteral("0"), QStringLiteral("-disposition:s:1"), QStringLiteral("0"), clip}));
  useEngineSocket();
  const QString log = enableSessionLog(xdg);

  // First open, then an open with the file's per-file settings present: the first stream shows
  // without a key press.
  for (int run = 0; run < 2; ++run) {
    QProcess *p = start({clip});
    const quint64 w = findWindow(QStringLiteral("twosubs.mkv"));
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(waitForPositionMoved(ipc)) << "the clip does not play";
    EXPECT_TRUE(waitFor([&] { return shownSubtitle(ipc) == QLatin1String("First track"); }, 15000))
        << "run " << run << ": shown \"" << shownSubtitle(ipc).toStdString() << "\", sid "
        << mpvProperty(ipc, QStringLiteral("sid")).toVariant().toString().toStdString();
    key(w, QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(15000));
  }
  ASSERT_TRUE(sessionLogLines(log).contains(QStringLiteral("-TPlayer.ApplyMediaSettings")))
      << "the per-file settings were not applied";

  // The user switches to the second stream (Ctrl+/): it is kept and shown at the next open.
  QProcess *p = start({clip});
  quint64 w = findWindow(QStringLiteral("twosubs.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc));
  ASSERT_TRUE(waitFor([&] { return shownSubtitle(ipc) == QLatin1String("First track"); }, 15000));
  key(w, QStringLiteral("ctrl+slash"));
  ASSERT_TRUE(waitFor([&] { return shownSubtitle(ipc) == QLatin1String("Second track"); }, 15000));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  EXPECT_EQ(keptSubsStream(dataFile(QStringLiteral("ms.xml"))), QStringLiteral("1"));

  p = start({clip});
  w = findWindow(QStringLiteral("twosubs.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc));
  EXPECT_TRUE(waitFor([&] { return shownSubtitle(ipc) == QLatin1String("Second track"); }, 15000))
      << "shown \"" << shownSubtitle(ipc).toStdString() << "\"";
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
}

}  // namespace
