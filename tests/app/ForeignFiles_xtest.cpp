// Files that other programs wrote, opened in the real player on an X server as a user's language
// has it: a CUE sheet of two audio files names each file's tracks after its own performer; an M3U
// list in 8-bit text finds its file under a French user; subtitle files in 8-bit text, with a
// byte-order mark or with old-Mac line ends read in the subtitle navigator as written and are
// saved back in their own encoding; Ogg audio named ".oga" plays; the type chosen in the save
// dialog gives a typed playlist name its extension and format. Screenshots are written beside
// the test (foreign_*.png).
#include "XProgram.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

using namespace xprogram;

namespace {

class ForeignFiles : public ProgramTest {
 protected:
  // Starts the player with `args` for a user whose language is `locale` (LANG; LC_ALL and
  // LC_CTYPE unset, as a desktop session sets them).
  QProcess *startIn(const QString &locale, const QStringList &args, bool shownDialogs = false) {
    auto *p = new QProcess;
    QProcessEnvironment env = programEnvironment(shownDialogs);
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_CTYPE"));
    env.insert(QStringLiteral("LANG"), locale);
    if (shownDialogs) env.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program, args);
    p->waitForStarted();
    procs << p;
    return p;
  }
  // The kept playlist (UTF-16 with its mark) after the program ended: each path with the lines
  // of its block (">N" title, ">B" bookmarks, ...).
  std::vector<std::pair<QString, QStringList>> keptEntries() const {
    const QByteArray bytes = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
    std::vector<std::pair<QString, QStringList>> out;
    if (bytes.size() < 2) return out;
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
      if (!line.startsWith(u'>')) out.emplace_back(line, QStringList());
      else if (!out.empty()) out.back().second << line;
    }
    return out;
  }
  // Ends the program as a user does (Escape) and waits for its end.
  void quit(QProcess *p, quint64 w) {
    key(w, QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(15000));
    EXPECT_EQ(p->exitCode(), 0);
  }
};

// The navigator's grid as a user sees it: its rows, and its speed buttons' strip.
struct NavigatorView {
  int firstRow = 0, rowHeight = 0, stripTop = 0;
  static bool isBlack(QRgb c) { return qRed(c) < 20 && qGreen(c) < 20 && qBlue(c) < 20; }
  // The top of the first row and the height of a row, down the blank part of the "#" column
  // (black rows between grid lines), and the strip's top (its grey below the menu bar).
  bool read(const QImage &shot) {
    int y = 60;
    while (y < shot.height() && !isBlack(shot.pixel(30, y))) ++y;
    firstRow = y;
    while (y < shot.height() && isBlack(shot.pixel(30, y))) ++y;
    rowHeight = y - firstRow + 1;
    stripTop = 0;
    for (int s = 0; s < 60 && s < shot.height(); ++s)
      if (shot.width() > 600 && diff(shot.pixel(600, s), qRgb(243, 243, 243)) < 4) {
        stripTop = s - 2;
        break;
      }
    return firstRow < shot.height() && rowHeight > 8 && rowHeight < 40 && stripTop > 0;
  }
  QPoint row(int n) const { return QPoint(100, firstRow + n * rowHeight + rowHeight / 2); }
  // A speed button whose left edge is at `x` (34 pixels square, 2 below the menu bar).
  QPoint button(int x) const { return QPoint(x + 17, stripTop + 19); }
};

// A line of a cell as the navigator's grid draws it (Tahoma at 11 pixels, light grey on black),
// to be looked for in its screenshot.
QImage gridLinePicture(const QString &text) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  const QFontMetrics fm(font);
  QImage picture(fm.horizontalAdvance(text) + 4, fm.height() + 2, QImage::Format_RGB32);
  picture.fill(Qt::black);
  QPainter painter(&picture);
  painter.setFont(font);
  painter.setPen(QColor(192, 192, 192));
  painter.drawText(QPoint(2, 1 + fm.ascent()), text);
  return picture;
}

TEST_F(ForeignFiles, CueSheetOfTwoFilesNamesEachTrackAfterThePerformerOfItsFile) {
  const QString dir = qxtest::freshDir(QStringLiteral("cue2"));
  for (const char *side : {"/sideA.mp3", "/sideB.mp3"})
    ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("audio.mp3")), dir + QLatin1String(side)));
  const QString sheet = qxtest::writeFile(
      dir + QStringLiteral("/sides.cue"),
      "TITLE \"Two sides\"\r\nFILE \"sideA.mp3\" MP3\r\nPERFORMER \"Artist One\"\r\n"
      "  TRACK 01 AUDIO\r\n    TITLE \"A1\"\r\n    INDEX 01 00:00:00\r\n"
      "  TRACK 02 AUDIO\r\n    TITLE \"A2\"\r\n    INDEX 01 00:01:00\r\n"
      "FILE \"sideB.mp3\" MP3\r\nPERFORMER \"Artist Two\"\r\n"
      "  TRACK 03 AUDIO\r\n    TITLE \"B1\"\r\n    INDEX 01 00:00:00\r\n");
  QProcess *p = start({sheet});
  const quint64 w = findWindow(QStringLiteral("sideA.mp3"));
  ASSERT_NE(w, 0u) << "the sheet's first audio file did not start";
  grab(w, QStringLiteral("foreign_cue"));
  quit(p, w);
  std::vector<std::pair<QString, QStringList>> expected = {
      {dir + QStringLiteral("/sideA.mp3"),
       {QStringLiteral(">B 00:00:00.000 [ 0:00:00 ] Artist One - A1"), QStringLiteral(">B 00:00:01.000 [ 0:00:01 ] Artist One - A2")}},
      {dir + QStringLiteral("/sideB.mp3"), {QStringLiteral(">B 00:00:00.000 [ 0:00:00 ] Artist Two - B1")}}};
  std::vector<std::pair<QString, QStringList>> kept;
  for (auto [path, lines] : keptEntries()) {
    QStringList marks;
    for (const QString &line : lines)
      if (line.startsWith(QLatin1String(">B "))) marks << line;
    kept.emplace_back(path, marks);
  }
  EXPECT_EQ(kept, expected);
}

// A list of an old player, in 8-bit text (Windows-1252), names a clip "æøå.mkv": under a French
// user the entry finds the clip, plays it and keeps its title.
TEST_F(ForeignFiles, EightBitM3UEntryPlaysUnderTheUsersCodePage) {
  const QString dir = qxtest::freshDir(QStringLiteral("nordic"));
  const QString clip = dir + QString::fromUtf8("/æøå.mkv");
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), clip));
  const QString list =
      qxtest::writeFile(dir + QStringLiteral("/nordic.m3u"), "#EXTM3U\r\n#EXTINF:2,Bl\xE5" "b\xE6r\r\n\xE6\xF8\xE5.mkv\r\n");
  const QString log = enableSessionLog(xdg);
  rendererOptions = QStringLiteral("ao=null");
  QProcess *p = startIn(QStringLiteral("fr_FR.UTF-8"), {list});
  EXPECT_GE(waitForLogLine(log, QStringLiteral("+TPlayer.PlayFile(") + clip + u')'), 0) << "the listed clip was not played";
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  grab(w, QStringLiteral("foreign_m3u"));
  quit(p, w);
  const auto kept = keptEntries();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].first, clip);
  EXPECT_TRUE(kept[0].second.contains(QString::fromUtf8(">N Blåbær"))) << kept[0].second.join(u'|').toStdString();
}

// Subtitle files as other programs write them, shown in the navigator beside their clip: the
// second phrase reads as written; "+" on the first phrase saves the file, which keeps its
// encoding (8-bit text in the user's code page, a byte-order mark) so that only the changed times
// differ. A file with old-Mac line ends (CR alone) is read as the engine reads it.
TEST_F(ForeignFiles, NavigatorReadsSubtitlesAsWrittenAndSavesThemInTheirEncoding) {
  const QString clip = patternClip(QStringLiteral("navclip.mkv"), 20, 10);
  ASSERT_FALSE(clip.isEmpty());
  const auto srt = [](const QByteArray &first, const QByteArray &second, const char *start, const char *end,
                      const char *eol) {
    QByteArray out = "1" + QByteArray(eol) + start + " --> " + end + eol + first + eol + eol;
    out += "2" + QByteArray(eol) + "00:00:05,000 --> 00:00:07,000" + eol + second + eol + eol;
    return out;
  };
  const struct Case {
    const char *name;
    const char *locale;
    QByteArray bytes;
    QString shown;  // the second phrase
    QByteArray saved;  // the file after "+" on the first phrase
  } cases[] = {
      {"french", "fr_FR.UTF-8", srt("D\xE9j\xE0", "\xC9V\xC9NEMENTS", "00:00:01,000", "00:00:03,000", "\r\n"),
       QString::fromUtf8("ÉVÉNEMENTS"), srt("D\xE9j\xE0", "\xC9V\xC9NEMENTS", "00:00:01,100", "00:00:03,100", "\r\n")},
      {"russian", "ru_RU.UTF-8", srt("\xD3\xE6\xE5", "\xD1\xCE\xC1\xDB\xD2\xC8\xDF", "00:00:01,000", "00:00:03,000", "\r\n"),
       QString::fromUtf8("СОБЫТИЯ"), srt("\xD3\xE6\xE5", "\xD1\xCE\xC1\xDB\xD2\xC8\xDF", "00:00:01,100", "00:00:03,100", "\r\n")},
      {"marked", "fr_FR.UTF-8", "\xEF\xBB\xBF" + srt("D\xC3\xA9j\xC3\xA0", "\xC3\x89V\xC3\x89NEMENTS", "00:00:01,000", "00:00:03,000", "\r\n"),
       QString::fromUtf8("ÉVÉNEMENTS"),
       "\xEF\xBB\xBF" + srt("D\xC3\xA9j\xC3\xA0", "\xC3\x89V\xC3\x89NEMENTS", "00:00:01,100", "00:00:03,100", "\r\n")},
      {"old-mac", "en_US.UTF-8", srt("Old", "MAC LINES", "00:00:01,000", "00:00:03,000", "\r"), QStringLiteral("MAC LINES"),
       srt("Old", "MAC LINES", "00:00:01,100", "00:00:03,100", "\r\n")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A data folder of its own: the per-file settings of one clip would load another's subtitles.
    xdg = qxtest::freshDir(QStringLiteral("xdg"));
    const QString dir = qxtest::freshDir(QStringLiteral("subs"));
    const QString media = dir + u'/' + QLatin1String(c.name) + QStringLiteral(".mkv");
    ASSERT_TRUE(QFile::link(clip, media));
    const QString subs = qxtest::writeFile(dir + u'/' + QLatin1String(c.name) + QStringLiteral(".srt"), c.bytes);
    const QString ipc = xdg + QStringLiteral("/mpv.sock");
    rendererOptions = QStringLiteral("ao=null input-ipc-server=") + ipc;
    QProcess *player = startIn(QString::fromLatin1(c.locale), {media});
    const quint64 main = findWindow(QLatin1String(c.name) + QStringLiteral("\\.mkv"), 20000);
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(waitForPositionMoved(ipc));
    key(main, QStringLiteral("v"));  // pause
    ASSERT_TRUE(waitForPaused(ipc));
    key(main, QStringLiteral("ctrl+s"));
    const quint64 nav = findWindow(QStringLiteral("Subtitle navigator"), 10000);
    ASSERT_NE(nav, 0u) << "the navigator did not open";
    NavigatorView view;
    const QImage picture = gridLinePicture(c.shown);
    QPoint at(-1, -1);
    const QImage shot = xsession::peekUntil(nav, QString(), QStringLiteral("foreign_nav_") + QLatin1String(c.name),
                                            [&](const QImage &s) {
                                              return view.read(s) && (at = xsession::findPicture(s, picture)).x() >= 0;
                                            });
    ASSERT_TRUE(view.read(shot)) << "no grid rows on the screen";
    EXPECT_GE(at.x(), 0) << "the navigator does not show \"" << c.shown.toStdString() << "\"";
    click(nav, view.row(0));
    click(nav, view.button(119));  // "+": 100 ms later, and saved
    QByteArray now;
    waitFor([&] { return (now = qxtest::readFile(subs)) != c.bytes; }, 10000);
    EXPECT_EQ(now, c.saved);
    key(nav, QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([] { return findWindow(QStringLiteral("Subtitle navigator"), 200) == 0; }, 10000));
    key(main, QStringLiteral("Escape"));
    EXPECT_TRUE(player->waitForFinished(20000));
  }
}

// Ogg audio under the names the open dialog offers for it plays.
TEST_F(ForeignFiles, OggAudioOfEveryOfferedNamePlays) {
  const QString dir = qxtest::freshDir(QStringLiteral("ogg"));
  for (const char *name : {"tone.oga", "tone.ogx"}) {
    SCOPED_TRACE(name);
    xdg = qxtest::freshDir(QStringLiteral("xdg"));
    const QString file = dir + u'/' + QLatin1String(name);
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=440:duration=4"), QStringLiteral("-c:a"), QStringLiteral("libvorbis"),
                        QStringLiteral("-f"), QStringLiteral("ogg"), file}));
    const QString ipc = xdg + QStringLiteral("/mpv.sock");
    rendererOptions = QStringLiteral("ao=null input-ipc-server=") + ipc;
    QProcess *p = start({file});
    EXPECT_TRUE(waitForPositionMoved(ipc)) << "the file does not play";
    const quint64 w = findWindow(QRegularExpression::escape(QLatin1String(name)));
    ASSERT_NE(w, 0u) << "the window does not name the file";
    quit(p, w);
  }
}

// Save playlist: a name typed without an extension takes the one of the type chosen in the save
// dialog (the desktop's own, answered as a user does), and the list is written in that format.
TEST_F(ForeignFiles, SaveDialogsTypeGivesTheTypedNameItsExtension) {
  const QString dir = qxtest::freshDir(QStringLiteral("saved"));
  for (const char *name : {"/one.mkv", "/two.mkv"})
    ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("short1.mkv")), dir + QLatin1String(name)));
  const QString out = qxtest::freshDir(QStringLiteral("out"));
  const struct Case {
    int type;  // in the dialog's list of types: 0 the own format, 1 M3U, 2 PLS
    const char *file;
    QByteArray head;  // how the written file begins
  } cases[] = {{1, "mylist.m3u", "#EXTM3U\r\n"}, {2, "mylist.pls", "[playlist]\r\n"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    xdg = qxtest::freshDir(QStringLiteral("xdg"));
    prepareSettings([&](CXMLPrefs &p) {
      p.SetString(QStringLiteral("Command.c257"), QStringLiteral("Ctrl+Alt+K|"));  // save playlist
      p.SetString(QStringLiteral("Playlist.PlaylistDir"), out);
    });
    if (HasFatalFailure()) return;
    QProcess *p = startIn(QStringLiteral("en_US.UTF-8"), {dir + QStringLiteral("/one.mkv"), dir + QStringLiteral("/two.mkv")}, true);
    const quint64 w = findWindow(QStringLiteral("one\\.mkv"));
    ASSERT_NE(w, 0u);
    xsession::focusedKey(w, QStringLiteral("ctrl+alt+k"));
    const quint64 dialog = findWindow(QStringLiteral("Save playlist"));
    ASSERT_NE(dialog, 0u) << "no save dialog";
    xsession::grabUntil(dialog, QString(), QStringLiteral("foreign_save_dialog"), dialogDrawn);
    run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(dialog)});
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+a")});
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("mylist")});
    // The type list follows the name box (Tab); Down moves its choice on.
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Tab")});
    for (int i = 0; i < c.type; ++i) run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Down")});
    grab(dialog, QStringLiteral("foreign_save_type"));
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    const QString written = out + u'/' + QLatin1String(c.file);
    EXPECT_TRUE(waitFor([&] { return QFile::exists(written); }, 15000)) << "not written: " << written.toStdString();
    EXPECT_TRUE(qxtest::readFile(written).startsWith(c.head));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/mylist.qxp")));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/mylist")));
    quit(p, w);
    QFile::remove(written);
  }
}

}  // namespace
