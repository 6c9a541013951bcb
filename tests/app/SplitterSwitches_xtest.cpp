// The splitter switches of the codec settings in the real player: the demuxer libmpv reads a
// Matroska clip with follows "Codecs.Splitters.MATROSKA" (its own reader while the switch is
// on, libavformat's when it is off), whatever else the settings switch.
#include "XProgram.h"

using namespace xprogram;

namespace {

class SplitterSwitches : public ProgramTest {
 protected:
  // The demuxer the player's engine reads the clip with, once it plays.
  QString demuxerOf(const QString &file) {
    useEngineSocket();
    QProcess *p = start({qxtest::media(file)});
    const quint64 w = findWindow(file);
    if (!w) return QStringLiteral("(no window)");
    if (!waitForPositionMoved(ipc)) return QStringLiteral("(does not play)");
    const QString demuxer = mpvProperty(ipc, QStringLiteral("current-demuxer")).toString();
    key(w, QStringLiteral("Escape"));
    p->waitForFinished(15000);
    return demuxer;
  }
};

TEST_F(SplitterSwitches, EverySplitterOnLeavesTheDemuxerToTheEngine) {
  EXPECT_EQ(demuxerOf(QStringLiteral("clip.mkv")), QStringLiteral("mkv"));
}

TEST_F(SplitterSwitches, MatroskaSwitchedOffReadsTheClipWithLibavformat) {
  prepareSettings([](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("Codecs.Splitters.MATROSKA"), false);
    p.SetBool(QStringLiteral("Codecs.Splitters.FLIC"), false);  // a switch for another format
  });
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(demuxerOf(QStringLiteral("clip.mkv")), QStringLiteral("lavf"));
}

}  // namespace
