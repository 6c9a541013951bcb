// The real player with media files on a share that answers slowly: a preloaded library makes each
// read and close of a "slowread*" file take 3 s, but for the engine's threads, and a listing of
// their folder ("slowdir") on the window's thread take 3 s. Changing from file to file keeps the
// window answering, and each file still gets its own kept settings (its sound delay), not those
// of the file before or after it, once its key (read from the file) is known.
#include "WindowPing.h"
#include "ShareProgram.h"

#include "core/SettingsSchema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <cmath>

using namespace xprogram;

namespace {

class SlowShare : public ShareProgramTest {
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

// Media information of a film on the slow share (its tags for the window's caption, the
// information window's text) and a cover beside an audio file there: each is read while the
// window goes on answering, and shows once read.
class SlowShareReads : public SlowShare {
 protected:
  // A film of 30 s with the title tag "Tagged Title", at `path`.
  static bool taggedFilm(const QString &path) {
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=duration=30:size=160x120:rate=10"),
                   QStringLiteral("-metadata"), QStringLiteral("title=Tagged Title"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"), path});
  }
  // Starts the player on `film` and waits for its window (named after the file) while it plays.
  quint64 playOnShare(const QString &film) {
    startOnShare({film});
    const quint64 w = findWindow(QFileInfo(film).completeBaseName(), 60000);
    if (w && !waitFor([&] { return playing() == QFileInfo(film).fileName(); }, 30000)) return 0;
    return w;
  }
  // A read of the file on the window's thread holds it 3 s; the bound is generous for a busy
  // machine.
  static bool answers(quint64 w) { return xping::answersWhile(w, [] { return true; }, 2000); }
};

TEST_F(SlowShareReads, TheCaptionShowsTheFileNameUntilItsTagsAreRead) {
  prepareSettings([](CXMLPrefs &prefs) { prefs.SetBool(QStringLiteral("FrontEnd.CaptionFromTags"), true); });
  if (HasFatalFailure()) return;
  const QString film = qxtest::freshDir(QStringLiteral("share")) + QStringLiteral("/slowread-tagged.mkv");
  ASSERT_TRUE(taggedFilm(film));
  const quint64 w = playOnShare(film);
  ASSERT_NE(w, 0u) << "no window named after the file, playing it";
  EXPECT_TRUE(answers(w)) << "the window did not answer while the tags were read";
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("Tagged Title"), 120000).contains(QStringLiteral("Tagged Title")));
}

TEST_F(SlowShareReads, TheInformationWindowFillsInOnceTheFileAnswers) {
  prepareSettings([](CXMLPrefs &) {});
  if (HasFatalFailure()) return;
  const QString film = qxtest::freshDir(QStringLiteral("share")) + QStringLiteral("/slowread-tagged.mkv");
  ASSERT_TRUE(taggedFilm(film));
  const quint64 w = playOnShare(film);
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("ctrl+i"));
  EXPECT_TRUE(answers(w)) << "the window did not answer while the file's information was read";
  EXPECT_NE(findWindow(QStringLiteral("Media information"), 20000), 0u) << "no information window";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("ShowFileInfo: ") + film + QStringLiteral(" does not answer yet")), 0);
  EXPECT_GE(waitForLogLine(log, QStringLiteral("ShowFileInfo: the information of ") + film + QStringLiteral(" came"), 0, 120000), 0);
}

TEST_F(SlowShareReads, ACoverBesideTheFileShowsOnceRead) {
  prepareSettings([](CXMLPrefs &prefs) { prefs.SetBool(QStringLiteral("FrontEnd.ShowSkinLogo"), false); });
  if (HasFatalFailure()) return;
  const QString share = qxtest::freshDir(QStringLiteral("share")), dir = share + QStringLiteral("/slowdir");
  ASSERT_TRUE(QDir().mkpath(dir));
  const QString film = share + QStringLiteral("/film.mkv"), song = dir + QStringLiteral("/song.mka"), cover = dir + QStringLiteral("/Cover.png");
  ASSERT_TRUE(QFile::copy(patternClip(QStringLiteral("film.mkv"), 30), film));
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=30"),
                      QStringLiteral("-c:a"), QStringLiteral("flac"), song}));
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(cover));
  startOnShare({film, song});
  const quint64 w = findWindow(QStringLiteral("film.mkv"), 60000);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitFor([&] { return playing() == QStringLiteral("film.mkv"); }, 30000));
  key(w, QStringLiteral("Page_Down"));
  // Found, and being read: each read of it takes 3 s.
  const int found = waitForLogLine(log, QStringLiteral("CoverFileName = ") + cover, 0, 30000);
  ASSERT_GE(found, 0) << "the cover was not found";
  EXPECT_TRUE(answers(w)) << "the window did not answer while the cover was read";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("Set logo!"), found + 1, 120000), 0) << "the cover was not shown";
  // The red cover in the window.
  const auto redShown = [&] {
    const QImage shot = grab(w, QStringLiteral("cover"));
    int red = 0;
    for (int y = 0; y < shot.height(); y += 2)
      for (int x = 0; x < shot.width(); x += 2) red += nearColour(shot.pixel(x, y), qRgb(255, 0, 0));
    return red > 500;
  };
  EXPECT_TRUE(waitFor(redShown, 20000)) << "no cover in the window";
}

}  // namespace
