// The bound on subtitle files handed to the engine: a file is taken up to the size and line
// length limits (exactly at them too), a line is measured across the reader's blocks, and a file
// or line one byte over, or something that is not a regular file, is refused with its reason.
#include "playback/QXPlayerVideo.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

namespace {

TEST(SubtitleCap, FilesUpToTheLimitsAreTakenOthersRefusedWithTheReason) {
  const QString dir = qxtest::freshDir(QStringLiteral("subs"));
  const qint64 line = CQXPlayerVideo::kMaxSubtitleLine;
  const QByteArray longest(int(line), 'a');
  struct Case {
    const char *name;
    QByteArray text;
    const char *why;  // the start of the reason; empty when taken
  } cases[] = {
      {"normal.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n", ""},
      {"longest.srt", longest + "\n" + longest, ""},
      {"longest-crlf.srt", longest.left(int(line) - 1) + "\r\n", ""},
      {"over.srt", "1\n" + longest + "b\n", "a line longer than 65536"},
      {"over-at-end.srt", longest + "\n" + longest + "b", "a line longer than 65536"},
      // The long line straddles the reader's first 1 MiB block.
      {"straddle.srt", QByteArray((1 << 20) - 10, '\n') + longest + "b", "a line longer than 65536"},
      {"empty.srt", QByteArray(), ""},
  };
  for (const Case &c : cases) {
    const QString path = qxtest::writeFile(dir + u'/' + QLatin1String(c.name), c.text);
    const QString why = CQXPlayerVideo::SubtitleRefusal(path);
    EXPECT_TRUE(*c.why ? why.startsWith(QLatin1String(c.why)) : why.isEmpty()) << c.name << ": " << why.toStdString();
  }

  // Size: a sparse file one byte over is refused by its size before it is read.
  QFile big(dir + QStringLiteral("/big.srt"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  ASSERT_TRUE(big.resize(CQXPlayerVideo::kMaxSubtitleBytes + 1));
  big.close();
  EXPECT_TRUE(CQXPlayerVideo::SubtitleRefusal(big.fileName()).contains(QLatin1String("more than 67108864")));

  // What could block a read or an open is refused unread, also behind a link: a FIFO (it would
  // hold the reader until a writer comes), a device, a file of the kernel's pseudo file systems
  // (regular to stat, but a read may block for good). A folder is no subtitle. A missing file is
  // left to the engine, which says it cannot load it.
  const QString fifo = dir + QStringLiteral("/fifo.srt");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const struct {
    const char *name;
    QString target;  // the link's target; empty for the file itself
    const char *why;
  } refused[] = {
      {"fifo.srt", QString(), "is not a regular file"},
      {"to-fifo.srt", fifo, "is not a regular file"},
      {"to-device.srt", QStringLiteral("/dev/zero"), "is not a regular file"},
      {"to-proc.srt", QStringLiteral("/proc/self/status"), "is a file of the system"},
      {"", dir, "is not a regular file"},
  };
  for (const auto &c : refused) {
    QString path = *c.name ? dir + u'/' + QLatin1String(c.name) : c.target;
    if (*c.name && !c.target.isEmpty()) ASSERT_TRUE(QFile::link(c.target, path)) << c.name;
    const QString why = CQXPlayerVideo::SubtitleRefusal(path);
    EXPECT_TRUE(why.startsWith(QLatin1String(c.why))) << c.name << ": " << why.toStdString();
  }
  EXPECT_TRUE(CQXPlayerVideo::SubtitleRefusal(dir + QStringLiteral("/missing.srt")).isEmpty());
}

}  // namespace
