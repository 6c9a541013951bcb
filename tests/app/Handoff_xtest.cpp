// The second start of the real player hands its file to the running copy before it builds
// anything of its own: it needs no display, leaves the running copy's session log alone, and
// reaches a running copy whose ticks went dormant for lack of work.
#include "XProgram.h"

#include <QRegularExpression>

using namespace xprogram;

namespace {

class HandoffProgram : public ProgramTest {
 protected:
  QStringList logLines() const {
    const QByteArray bytes = qxtest::readFile(dataFile(QStringLiteral("QX.log")));
    if (bytes.size() < 2) return {};
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d{3}:\\d{2},\\d{4}\\]\\s*"));
    QStringList lines;
    for (QString line : QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                           (bytes.size() - 2) / 2)
                            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      lines << line.remove(stamp);
    return lines;
  }
  bool waitForLogLine(const QString &line, int ms = 20000) const {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      if (logLines().contains(line)) return true;
      pause(50);
    }
    return false;
  }
};

TEST_F(HandoffProgram, SecondStartHandsOverWithoutADisplayToADormantCopy) {
  // An existing log file turns the running copy's session log on.
  ASSERT_TRUE(QDir().mkpath(dataFile(QString())));
  qxtest::writeFile(dataFile(QStringLiteral("QX.log")), QByteArray());
  QProcess *first = start({});
  ASSERT_NE(findWindow(QStringLiteral("Velvane")), 0u);
  ASSERT_TRUE(waitForLogLine(QStringLiteral("TfrMain: ticks dormant"))) << logLines().join(QLatin1Char('\n')).toStdString();

  // The second start finds no display: made the ordinary way it could not even build its
  // application object.
  const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), xdg);
  env.insert(QStringLiteral("QX_FIRST_START"), QStringLiteral("default"));
  env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":9371"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("QX_PROGRAM_DIR"));
  second.setProcessEnvironment(env);
  second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  second.start(program, {clip});
  ASSERT_TRUE(second.waitForFinished(15000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);

  // The running copy woke, took the file and plays it.
  EXPECT_NE(findWindow(QStringLiteral("clip.mkv")), 0u) << "the running copy did not take the file";
  EXPECT_TRUE(waitForLogLine(QStringLiteral("TfrMain: ticks awake")));
  // Its log goes on from where it was: the second start neither emptied nor wrote it.
  const QStringList lines = logLines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.first(), QStringLiteral("= Session Start ="));
  EXPECT_EQ(lines.count(QStringLiteral("= Session Start =")), 1);
  EXPECT_TRUE(lines.contains(QStringLiteral("TfrMain: ticks dormant")));
  EXPECT_FALSE(first->waitForFinished(200));
  key(findWindow(QStringLiteral("clip.mkv")), QStringLiteral("Escape"));
  EXPECT_TRUE(first->waitForFinished(15000));
}

}  // namespace
