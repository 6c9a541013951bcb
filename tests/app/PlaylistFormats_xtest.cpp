// The player program on a real X server, given playlists of other players on its command line:
// an M3U as such players write it (UTF-8, LF, relative, no "#EXTM3U", no final line break) and
// a PLS with titles play whole and in order; a CUE sheet with tabs and a 100-minute time plays
// its audio file with one bookmark per track; the playlist report command writes its page.
#include "XProgram.h"

using namespace xprogram;

namespace {

class PlaylistFormats : public ProgramTest {
 protected:
  // The kept playlist's lines (UTF-16 with its mark) after the program ended.
  QStringList keptPlaylist() const {
    const QByteArray bytes = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
    if (bytes.size() < 2) return {};
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  }
  // Ends the program as a user does (Escape) and waits for its end.
  void quit(QProcess *p, quint64 w) {
    key(w, QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(15000));
    EXPECT_EQ(p->exitCode(), 0);
  }
};

TEST_F(PlaylistFormats, M3UAndPlsOfOtherPlayersPlayWholeAndInOrder) {
  const QString dir = qxtest::freshDir(QStringLiteral("lists"));
  QDir().mkpath(dir + QStringLiteral("/sub"));
  const QStringList names = {QString::fromUtf8("Один.mkv"), QStringLiteral("sub/two.mkv"), QStringLiteral("three.mkv")};
  for (int i = 0; i < names.size(); ++i)
    ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("short%1.mkv").arg(i + 1)), dir + u'/' + names[i]));
  const struct Case {
    const char *file;
    QByteArray text;
    QStringList titles;  // kept titles afterwards
  } cases[] = {
      {"other.m3u", names.join(u'\n').toUtf8(), {QString::fromUtf8("Один.mkv"), QStringLiteral("two.mkv"), QStringLiteral("three.mkv")}},
      {"other.pls",
       ("[playlist]\r\nFile1=" + names[0] + "\r\nTitle1=First\r\nFile2=" + names[1] + "\r\nFile3=" + names[2] +
        "\r\nTitle3=Third\r\nNumberOfEntries=3\r\nVersion=2\r\n")
           .toUtf8(),
       {QStringLiteral("First"), QStringLiteral("two.mkv"), QStringLiteral("Third")}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    xdg = qxtest::freshDir(QStringLiteral("xdg"));
    const QString list = qxtest::writeFile(dir + u'/' + QLatin1String(c.file), c.text);
    QProcess *p = start({list});
    const quint64 w = findWindow(QStringLiteral("\\[1/3\\]"));
    ASSERT_NE(w, 0u) << "the list did not start playing";
    // Each clip lasts 1.5 s: the next entries follow in the list's order.
    EXPECT_TRUE(waitForTitle(w, QStringLiteral("[2/3]")).contains(QStringLiteral("[2/3]")));
    EXPECT_TRUE(waitForTitle(w, QStringLiteral("[3/3]")).contains(QStringLiteral("[3/3]")));
    grab(w, QStringLiteral("formats_") + QString::fromLatin1(c.file).replace(u'.', u'_'));
    quit(p, w);
    const QStringList kept = keptPlaylist();
    QStringList paths, titles;
    for (const QString &line : kept) {
      if (!line.startsWith(u'>')) paths << line;
      else if (line.startsWith(QLatin1String(">N "))) titles << line.mid(3);
    }
    EXPECT_EQ(paths, (QStringList{dir + u'/' + names[0], dir + u'/' + names[1], dir + u'/' + names[2]}));
    EXPECT_EQ(titles, c.titles);
  }
}

TEST_F(PlaylistFormats, CueSheetPlaysItsAudioWithOneBookmarkPerTrack) {
  const QString dir = qxtest::freshDir(QStringLiteral("cue"));
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("audio.mp3")), dir + QStringLiteral("/album.mp3")));
  const QString sheet = qxtest::writeFile(
      dir + QStringLiteral("/album.cue"),
      "PERFORMER \"The Band\"\r\nTITLE \"Album\"\r\nFILE \"album.mp3\" MP3\r\n"
      "\tTRACK 01 AUDIO\r\n\t\tTITLE \"Opening\"\r\n\t\tINDEX 01 00:00:00\r\n"
      "\tTRACK 02 AUDIO\r\n\t\tTITLE \"Second\"\r\n\t\tPERFORMER \"Guest\"\r\n\t\tINDEX 01 00:01:00\r\n"
      "\tTRACK 03 AUDIO\r\n\t\tTITLE \"Far\"\r\n\t\tINDEX 01 100:00:00\r\n");
  QProcess *p = start({sheet});
  const quint64 w = findWindow(QStringLiteral("album.mp3"));
  ASSERT_NE(w, 0u) << "the sheet's audio file did not start";
  grab(w, QStringLiteral("formats_cue"));
  quit(p, w);
  QStringList paths, marks;
  for (const QString &line : keptPlaylist()) {
    if (!line.startsWith(u'>')) paths << line;
    else if (line.startsWith(QLatin1String(">B "))) marks << line.mid(3);
  }
  EXPECT_EQ(paths, QStringList{dir + QStringLiteral("/album.mp3")});
  EXPECT_EQ(marks, (QStringList{QStringLiteral("00:00:00.000 [ 0:00:00 ] The Band - Opening"),
                                QStringLiteral("00:00:01.000 [ 0:00:01 ] Guest - Second"),
                                QStringLiteral("01:40:00.000 [ 1:40:00 ] The Band - Far")}));
}

// Ctrl+R asks where to write the report (the desktop's own save dialog, typed into as a user
// does) and writes the built-in HTML page of the playlist: Python's HTML parser reads one row
// per entry, and a file name holding markup shows literally. The page is then opened with the
// desktop's default program; when none can open it (xdg-open fails, as it does with no browser),
// a message names the file written.
TEST_F(PlaylistFormats, ReportCommandWritesTheHtmlPage) {
  const QString dir = qxtest::freshDir(QStringLiteral("report"));
  const QStringList names = {QStringLiteral("<b>&.mkv"), QStringLiteral("two.mkv"), QStringLiteral("three.mkv")};
  for (int i = 0; i < names.size(); ++i)
    ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("short%1.mkv").arg(i + 1)), dir + u'/' + names[i]));
  const QString list = qxtest::writeFile(dir + QStringLiteral("/three.m3u"), names.join(u'\n').toUtf8());
  const QString output = dir + QStringLiteral("/out/report.html");
  QDir().mkpath(dir + QStringLiteral("/out"));
  // The dialog opens in the folder the last report went to. Only a name is typed: a path would
  // let the name box's completer, which lags behind keys typed on a busy machine, take the Return
  // for its folder entry and open that folder instead of saving.
  const struct Case {
    const char *name;
    int openerExit;  // of xdg-open: 3 when no program can open the page
  } cases[] = {{"opened", 0}, {"no browser", 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(output);
    xdg = qxtest::freshDir(QStringLiteral("xdg"));
    prepareSettings([&](CXMLPrefs &prefs) { prefs.SetString(QStringLiteral("Playlist.ReportDir"), dir + QStringLiteral("/out")); });
    if (HasFatalFailure()) return;
    const QString log = enableSessionLog(xdg);
    const QString stub = qxtest::freshDir(QStringLiteral("opener"));
    const QString opened = stub + QStringLiteral("/opened.txt");
    qxtest::writeFile(stub + QStringLiteral("/xdg-open"),
                      QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\nexit %2\n").arg(opened).arg(c.openerExit).toUtf8());
    QFile::setPermissions(stub + QStringLiteral("/xdg-open"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Dialogs are shown this time: the save dialog is answered by typing.
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), xdg);
    env.insert(QStringLiteral("QX_FIRST_START"), QStringLiteral("default"));
    env.insert(QStringLiteral("QX_RENDERER_OPTIONS"), QStringLiteral("ao=null"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("QX_DIALOGS"));
    env.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    env.remove(QStringLiteral("QX_PROGRAM_DIR"));
    // The report is opened with the desktop's default program: the stub here.
    env.insert(QStringLiteral("PATH"), stub + u':' + qEnvironmentVariable("PATH"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program, {list});
    ASSERT_TRUE(p->waitForStarted());
    procs << p;
    const quint64 w = findWindow(QStringLiteral("\\[1/3\\]"));
    ASSERT_NE(w, 0u);
    xsession::focusedKey(w, QStringLiteral("ctrl+r"));
    const quint64 dialog = findWindow(QStringLiteral("Save playlist report"));
    ASSERT_NE(dialog, 0u) << "no save dialog";
    grab(dialog, QStringLiteral("formats_report_dialog"));
    // Typed into the dialog's name box, which takes the keys in order.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(dialog)});
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+a")});
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("report.html")});
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    waitFor([&] { return QFile::exists(output); }, 15000);
    ASSERT_TRUE(QFile::exists(output)) << "no report written";

    QProcess py;
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"), QStringLiteral(
                  "import sys, json\n"
                  "from html.parser import HTMLParser\n"
                  "class P(HTMLParser):\n"
                  "    rows, row, cell = [], None, None\n"
                  "    def handle_starttag(self, t, a):\n"
                  "        if t == 'tr': self.row = []\n"
                  "        elif t in ('td', 'th'): self.cell = ''\n"
                  "    def handle_endtag(self, t):\n"
                  "        if t in ('td', 'th'): self.row.append(self.cell.strip()); self.cell = None\n"
                  "        elif t == 'tr': self.rows.append(self.row)\n"
                  "    def handle_data(self, d):\n"
                  "        if self.cell is not None: self.cell += d\n"
                  "p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read()); p.close()\n"
                  "print(json.dumps([r[:2] for r in p.rows]))\n"),
              output});
    ASSERT_TRUE(py.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(),
              QStringLiteral("[[\"No\", \"File\"], [\"1\", \"<b>&.mkv\"], [\"2\", \"two.mkv\"], [\"3\", \"three.mkv\"]]"))
        << py.readAllStandardError().toStdString();
    waitFor([&] { return QFile::exists(opened); }, 15000);
    EXPECT_EQ(QString::fromUtf8(qxtest::readFile(opened)).trimmed(), output);
    const QString message = QStringLiteral("Core.Alert(The report was written, but no program could open it: ") + output;
    if (c.openerExit != 0) {
      EXPECT_GE(waitForLogLine(log, message), 0) << "no message names the report";
      const quint64 alert = findWindow(QStringLiteral("Velvane message"));
      ASSERT_NE(alert, 0u) << "the message is not shown";
      grab(alert, QStringLiteral("formats_report_not_opened"));
      key(alert, QStringLiteral("Escape"));
      // The message is modal: an Escape for the main window before it has gone would be lost.
      ASSERT_TRUE(xsession::waitForGone(QStringLiteral("Velvane message"))) << "the message did not close";
    }
    key(w, QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(15000));
    if (c.openerExit == 0) EXPECT_EQ(waitForLogLine(log, message, 0, 0), -1);
  }
}

}  // namespace
