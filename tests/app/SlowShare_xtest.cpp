// The real player with media files on a share that answers slowly: a preloaded library makes each
// read and close of a "slowread*" file take 3 s, but for the engine's threads, and a listing of
// their folder ("slowdir") on the window's thread take 3 s. Changing from file to file keeps the
// window answering, and each file still gets its own kept settings (its sound delay), not those
// of the file before or after it, once its key (read from the file) is known.
#include "WindowPing.h"
#include "XProgram.h"

#include "core/SettingsSchema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>

#include <cmath>

using namespace xprogram;

namespace {

class SlowShare : public ProgramTest {
 protected:
  // The key of a file's kept settings: the MD5 of its first 32000 bytes.
  static QByteArray keyOf(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.read(32000), QCryptographicHash::Md5).toHex().toUpper();
  }
  // The engine's sound delay in milliseconds; -1 when it does not answer.
  long delayMs() const {
    const QJsonValue v = mpvProperty(ipc, QStringLiteral("audio-delay"));
    return v.isDouble() ? std::lround(v.toDouble() * 1000) : -1;
  }
  QString playing() const { return mpvProperty(ipc, QStringLiteral("filename")).toString(); }
  // Starts the player on `args` with the slow share, its engine socket and its session log (`log`).
  QProcess *startOnShare(const QStringList &args) {
    useEngineSocket();
    log = enableSessionLog(xdg);
    qputenv("LD_PRELOAD", QByteArrayLiteral(BLOCKING_READ_FILE));
    QProcess *p = start(args);
    qunsetenv("LD_PRELOAD");
    return p;
  }

  QString log;
};

TEST_F(SlowShare, ChangingFilesKeepsTheWindowAnsweringAndEachFileItsOwnSettings) {
  prepareSettings([](CXMLPrefs &) {});
  if (HasFatalFailure()) return;
  // Three clips of different content (so of different keys), each with a sound delay of its own.
  const QString dir = qxtest::freshDir(QStringLiteral("share")) + QStringLiteral("/slowdir");
  ASSERT_TRUE(QDir().mkpath(dir));
  QStringList files;
  QByteArray kept = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<MEDIASETTINGS app=\"Velvane\">";
  for (int i = 1; i <= 3; ++i) {
    const QString clip = patternClip(QStringLiteral("clip%1.mkv").arg(i), 30 + i);
    ASSERT_FALSE(clip.isEmpty());
    files << dir + QStringLiteral("/slowread%1.mkv").arg(i);
    ASSERT_TRUE(QFile::copy(clip, files.last()));
    kept += "<MEDIA id=\"" + keyOf(files.last()) + "\" SoundDelay=\"" + QByteArray::number(110 * i) + "\"/>";
  }
  qxtest::writeFile(dataFile(QStringLiteral("ms.xml")), kept + "</MEDIASETTINGS>");
  startOnShare(files);
  const quint64 w = findWindow(QStringLiteral("slowread1.mkv"), 60000);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  // The first file, with Resume (L) while its key is still being read; then the third, through
  // the second left at once (before its key is known); then back to the second.
  const struct {
    QStringList keys;
    int file;
  } steps[] = {{{QStringLiteral("l")}, 1}, {{QStringLiteral("Page_Down"), QStringLiteral("Page_Down")}, 3}, {{QStringLiteral("Page_Up")}, 2}};
  for (const auto &step : steps) {
    const QString name = QStringLiteral("slowread%1.mkv").arg(step.file);
    SCOPED_TRACE(name.toStdString());
    for (const QString &k : step.keys) {
      key(w, k);
      // A read or close of the file on the window's thread holds it 3 s; the bound is generous
      // for a busy machine.
      EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 2000)) << "the window did not answer after " << k.toStdString();
    }
    EXPECT_TRUE(waitFor([&] { return playing() == name && delayMs() == 110 * step.file; }, 30000))
        << "plays with a sound delay of " << delayMs() << " ms (" << playing().toStdString() << ")";
  }
  // The keys came after the opens: the settings were applied once each was known.
  EXPECT_FALSE(sessionLogLines(log).filter(QStringLiteral("is known now: its own settings apply")).isEmpty());
}

// A file left before its key was read from it played with the general settings, not its own:
// what was kept for it stays as it was.
TEST_F(SlowShare, AFileLeftBeforeItsKeyIsKnownKeepsWhatWasKeptForIt) {
  prepareSettings([](CXMLPrefs &) {});
  if (HasFatalFailure()) return;
  const QString dir = qxtest::freshDir(QStringLiteral("share"));
  QStringList files;
  for (int i = 1; i <= 2; ++i) {
    files << dir + QStringLiteral("/slowread%1.mkv").arg(i);
    ASSERT_TRUE(QFile::copy(patternClip(QStringLiteral("clip%1.mkv").arg(i), 30 + i), files.last()));
  }
  const QByteArray first = keyOf(files[0]);
  qxtest::writeFile(dataFile(QStringLiteral("ms.xml")), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<MEDIASETTINGS app=\"Velvane\"><MEDIA id=\"" +
                                                            first + "\" SoundDelay=\"110\" PlayPos=\"12345\"/></MEDIASETTINGS>");
  QProcess *p = startOnShare(files);
  const quint64 w = findWindow(QStringLiteral("slowread1.mkv"), 60000);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitFor([&] { return playing() == QStringLiteral("slowread1.mkv"); }, 30000));
  key(w, QStringLiteral("Page_Down"));
  ASSERT_TRUE(waitFor([&] { return playing() == QStringLiteral("slowread2.mkv"); }, 30000));
  ASSERT_GE(waitForLogLine(log, QStringLiteral("the key of \"") + files[0] + QStringLiteral("\" came after the file was left"), 0, 30000), 0)
      << "the first file's key was known before it was left";
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(30000));
  const QString kept = QString::fromUtf8(qxtest::readFile(dataFile(QStringLiteral("ms.xml"))));
  const QRegularExpressionMatch element = QRegularExpression(QStringLiteral("<MEDIA id=\"%1\"[^>]*>").arg(QString::fromLatin1(first))).match(kept);
  ASSERT_TRUE(element.hasMatch()) << kept.toStdString();
  EXPECT_TRUE(element.captured().contains(QStringLiteral("SoundDelay=\"110\""))) << kept.toStdString();
  EXPECT_TRUE(element.captured().contains(QStringLiteral("PlayPos=\"12345\""))) << kept.toStdString();
}

// A sound track of the film's name in a folder of external sound tracks on the slow share: the
// folder is looked through while the window goes on answering, and the track is loaded.
TEST_F(SlowShare, TheFoldersOfExternalSoundTracksAreLookedThroughOffTheWindow) {
  prepareSettings([](CXMLPrefs &prefs) {
    prefs.SetBool(QStringLiteral("Sound.ExternalFolders.Use"), true);
    prefs.WithDocument([](pugi::xml_node root) {
      return qx::settings::FindList(root, qx::settings::Sound_ExternalFolders_List).first_child().attribute("dir").set_value("./slowdir");
    });
  });
  if (HasFatalFailure()) return;
  const QString dir = qxtest::freshDir(QStringLiteral("share"));
  ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/slowdir")));
  const QString first = dir + QStringLiteral("/first.mkv"), film = dir + QStringLiteral("/film.mkv");
  ASSERT_TRUE(QFile::copy(patternClip(QStringLiteral("first.mkv"), 30), first));
  ASSERT_TRUE(QFile::copy(patternClip(QStringLiteral("film.mkv"), 30), film));
  const QString track = dir + QStringLiteral("/slowdir/film.mka");
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=30"),
                      QStringLiteral("-c:a"), QStringLiteral("flac"), track}));
  startOnShare({first, film});
  const quint64 w = findWindow(QStringLiteral("first.mkv"), 60000);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitFor([&] { return playing() == QStringLiteral("first.mkv"); }, 30000));
  key(w, QStringLiteral("Page_Down"));
  // A listing of the folder on the window's thread holds it 3 s.
  EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 2000)) << "the window did not answer while film.mkv opened";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("SoundLoadExternal: ") + track, 0, 30000), 0) << "the track was not loaded";
  EXPECT_EQ(playing(), QStringLiteral("film.mkv"));
}

}  // namespace
