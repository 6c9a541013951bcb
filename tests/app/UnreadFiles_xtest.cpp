// The real player with files on a share that answers slowly (a preloaded library makes each read
// and close of a "slowread*" file take 3 s on the program's own threads) or not at all
// ("stuck*.mkv"): what the player has not read of a file yet is said to be not known, never 0,
// "No" or "none", and the playlist's chosen entries put into the history all get there once
// their keys are read, however long that takes.
#include "WindowPing.h"
#include "ShareProgram.h"

#include "core/PlayHistory.h"
#include "core/SettingsSchema.h"
#include "platform/Files.h"

#include <QDir>
#include <QRegularExpression>

using namespace xprogram;

namespace S = qx::settings;

namespace {

class UnreadFiles : public ShareProgramTest {
 protected:
  // The kept list (QX.qxp) of `paths`: the player lists them at its start and plays none.
  void keepList(const QStringList &paths) {
    QString text;
    for (const QString &p : paths) text += p + QStringLiteral("\r\n>N ") + QFileInfo(p).fileName() + QStringLiteral("\r\n>D 0\r\n\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    qxtest::writeFile(dataFile(QStringLiteral("QX.qxp")), bytes);
  }
  static constexpr int kEntries = 200;
  struct IntoHistory {
    QStringList files;
    quint64 main = 0, history = 0;
  };
  // kEntries entries never played, file i named `kind(i)` + i, kept in the list; the player is
  // started on them, every entry chosen and put into the history from its window's grid menu.
  // The history window is 0 when a step failed (said then).
  IntoHistory chooseIntoHistory(const std::function<QString(int)> &kind) {
    IntoHistory r;
    prepareSettings([](CXMLPrefs &p) {
      p.SetBool(QStringLiteral("PlayList.OpenState.wasClosed"), false);
      S::ExtHotKey_ExpertHotKey.set(&p, true);
      S::Zarar_MyExpert.set(&p, true);
    });
    if (HasFatalFailure()) return r;
    const QString share = qxtest::freshDir(QStringLiteral("share"));
    for (int i = 0; i < kEntries; ++i) {
      r.files << share + QLatin1Char('/') + kind(i) + QStringLiteral("%1.mkv").arg(i, 3, 10, QLatin1Char('0'));
      qxtest::writeFile(r.files.last(), QByteArray("entry ") + QByteArray::number(i) + QByteArray(1000, 'x'));
    }
    keepList(r.files);
    QProcess *p = startOnShare({});
    r.main = findWindow(QStringLiteral("Velvane"), 30000);
    EXPECT_NE(r.main, 0u) << "the window did not show";
    if (!r.main || !waitForLog(log, QStringLiteral("=== Application is responsible"))) return r;
    key(r.main, QStringLiteral("ctrl+a"));
    const quint64 h = openHistory(r.main);
    EXPECT_NE(h, 0u) << "the history window did not open";
    if (!h || !xsession::waitForFocus(h)) return r;
    // Its grid's menu, first entry: the chosen playlist entries into the history.
    EXPECT_GE(waitForLogLine(log, QStringLiteral("History: 0 records shown")), 0);
    const QRect hg = windowGeometry(h);
    const bool menu = clickOpensWindow(p->processId(), hg.center().x(), hg.center().y(), 3);
    EXPECT_TRUE(menu) << "no menu";
    if (!menu) return r;
    grab(h, QStringLiteral("unread_history_menu"));
    xdo({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
    r.history = h;
    return r;
  }
  static QByteArray clipboard() {
    QProcess p;
    p.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                      QStringLiteral("UTF8_STRING"), QStringLiteral("-o")});
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
  }

  // Starts the player on the slow share over its kept list and asks for a report (Ctrl+R) into
  // `out` through the save dialog. Check HasFatalFailure() after it.
  void startReport(const QString &out) {
    // The report is opened afterwards: a stand-in "xdg-open" first on the search path opens nothing.
    const QString bin = qxtest::freshDir(QStringLiteral("bin"));
    qxtest::writeFile(bin + QStringLiteral("/xdg-open"), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + path);
    startOnShare({}, true);
    qputenv("PATH", path);
    main = findWindow(QStringLiteral("Velvane"), 30000);
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
    key(main, QStringLiteral("ctrl+r"));
    const quint64 save = findWindow(english(QStringLiteral("Core.Title.Dialog.Report")));
    ASSERT_NE(save, 0u) << "no save dialog\n" << logLines(QStringLiteral("Report")).toStdString();
    ASSERT_TRUE(xsession::waitForFocus(save));
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+a")});
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), out});
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
  }
  // The history window of the player's window `w` (its playlist panel open), from the add
  // button's menu of the panel; 0 when it did not open.
  quint64 openHistory(quint64 w) {
    const QRect g = windowGeometry(w);
    if (!clickOpensWindow(procs.last()->processId(), g.right() - 128, g.bottom() - 74, 3)) return 0;
    xdo({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")});
    return findWindow(QStringLiteral("Play history"), 15000);
  }
  // The session log's lines that contain `part`, for a failure's message.
  QString logLines(const QString &part) const { return sessionLogLines(log).filter(part).join(QLatin1Char('\n')); }

  quint64 main = 0;
};

// A film playing from the slow share: its information window, opened before the file has told
// its information, shows its size, chapters and picture size as not known.
TEST_F(UnreadFiles, TheInformationWindowSaysWhatIsNotReadYetIsNotKnown) {
  if (run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v xclip")}).isEmpty()) GTEST_SKIP() << "no xclip";
  prepareSettings([](CXMLPrefs &) {});
  if (HasFatalFailure()) return;
  const QString film = qxtest::freshDir(QStringLiteral("share")) + QStringLiteral("/slowread-film.mkv");
  ASSERT_TRUE(QFile::copy(patternClip(QStringLiteral("film.mkv"), 30), film));
  useEngineSocket();
  startOnShare({film});
  const quint64 w = findWindow(QStringLiteral("slowread-film"), 60000);
  ASSERT_NE(w, 0u);
  // The engine has the picture (so the window has a video section) long before the player's own
  // reads of the file are through.
  ASSERT_TRUE(waitForEngine(ipc, QStringLiteral("width"), [](const QJsonValue &v) { return v.toInt() > 0; }, 30000));
  key(w, QStringLiteral("ctrl+i"));
  const quint64 info = findWindow(QStringLiteral("Media information"), 20000);
  ASSERT_NE(info, 0u) << "no information window";
  ASSERT_TRUE(xsession::waitForFocus(info));
  key(info, QStringLiteral("ctrl+a"));
  key(info, QStringLiteral("ctrl+c"));
  QString text;
  const QString notAnswering = english(QStringLiteral("Info.NotAnswering"));
  ASSERT_TRUE(waitFor([&] { return (text = QString::fromUtf8(clipboard())).contains(english(QStringLiteral("Info.FileSize"))); }, 10000))
      << "clipboard: " << text.toStdString();
  ASSERT_TRUE(text.contains(notAnswering)) << "the file answered before the window was copied:\n" << text.toStdString();
  const QString notKnown = english(QStringLiteral("Info.NotKnown"));
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  for (const char *key : {"Info.FileSize", "Info.ChaptersNav", "Info.VideoSize"}) {
    const QString label = english(QString::fromLatin1(key)) + QStringLiteral(": ");
    const QStringList shown = lines.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(label)));
    ASSERT_FALSE(shown.isEmpty()) << key << " missing:\n" << text.toStdString();
    EXPECT_EQ(shown.first(), label + notKnown) << text.toStdString();
  }
  // Once the file has answered, the window shows what it told.
  EXPECT_GE(waitForLogLine(log, QStringLiteral("ShowFileInfo: the information of ") + film + QStringLiteral(" came"), 0, 180000), 0);
}

// A report of files whose reading does not answer: the report goes on, and their streams and
// sizes are written as not known, not as none.
TEST_F(UnreadFiles, TheReportWritesFilesNotReadAsNotKnown) {
  prepareSettings([](CXMLPrefs &) {});
  if (HasFatalFailure()) return;
  const QString share = qxtest::freshDir(QStringLiteral("share"));
  QStringList files;
  for (int i = 1; i <= 3; ++i) {
    files << share + QStringLiteral("/stuck%1.mkv").arg(i);
    ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("clip.mkv")), files.last()));
  }
  keepList(files);
  const QString out = xdg + QStringLiteral("/report.html");
  startReport(out);
  if (HasFatalFailure()) return;
  ASSERT_GE(waitForLogLine(log, QStringLiteral("Report written: ") + out, 0, 60000), 0) << "no report written";
  const QString report = QString::fromUtf8(qxtest::readFile(out));
  for (const QString &f : files) EXPECT_TRUE(report.contains(QFileInfo(f).fileName())) << report.toStdString();
  EXPECT_FALSE(report.contains(QLatin1String("<td>none</td>"))) << "a file not read is said to have no such stream:\n" << report.toStdString();
  EXPECT_GE(report.count(english(QStringLiteral("Report.NotKnown"))), 3 * 3) << report.toStdString();
}

// A report of files on a share that stopped answering (a stat of a "dead*" file never returns):
// the report measures no file on the window's thread, so it is written, with their sizes not
// known, and the window goes on answering.
TEST_F(UnreadFiles, TheReportMeasuresNoFileOnTheWindowsThread) {
  prepareSettings([](CXMLPrefs &) {});
  if (HasFatalFailure()) return;
  const QString share = qxtest::freshDir(QStringLiteral("share"));
  // The first file's information never comes, so the report reads none of the files after it;
  // those are on the share that stopped answering.
  QStringList files{share + QStringLiteral("/stuck.mkv"), share + QStringLiteral("/dead1.mkv"), share + QStringLiteral("/dead2.mkv")};
  for (const QString &f : files) ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("clip.mkv")), f));
  keepList(files);
  const QString out = xdg + QStringLiteral("/report.html");
  startReport(out);
  if (HasFatalFailure()) return;
  ASSERT_GE(waitForLogLine(log, QStringLiteral("Report written: ") + out, 0, 60000), 0)
      << "no report written\n" << logLines(QStringLiteral("Report")).toStdString();
  const QString report = QString::fromUtf8(qxtest::readFile(out));
  for (const QString &f : files) EXPECT_TRUE(report.contains(QFileInfo(f).fileName())) << report.toStdString();
  EXPECT_TRUE(xping::answersWhile(main, [] { return true; }, 5000)) << "the window does not answer";
}

// The history window with the missing-file check on and a record of a file on a share that
// stopped answering: the files are looked up off the window's thread, so the window opens and
// lists the records, and the main window goes on answering.
TEST_F(UnreadFiles, TheHistoryWindowLooksUpItsFilesOffTheWindowsThread) {
  prepareSettings([](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("PlayList.OpenState.wasClosed"), false);
    S::History_ChekFileExist.set(&p, true);
  });
  if (HasFatalFailure()) return;
  const QString share = qxtest::freshDir(QStringLiteral("share"));
  qxtest::writeFile(dataFile(QStringLiteral("History.ini")),
                    QStringLiteral("[K1]\r\nfName=dead.mkv\r\nfpatch=%1/dead.mkv\r\nprosm=60\r\nEndPlay=2026-12-03T10:00:00\r\n\r\n"
                                   "[K2]\r\nfName=gone.mkv\r\nfpatch=%1/gone.mkv\r\nprosm=60\r\nEndPlay=2026-12-02T10:00:00\r\n")
                        .arg(share)
                        .toUtf8());
  qxtest::writeFile(share + QStringLiteral("/dead.mkv"), "x");
  startOnShare({});
  const quint64 w = findWindow(QStringLiteral("Velvane"), 30000);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  EXPECT_NE(openHistory(w), 0u) << "the history window did not open";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("History: 2 records shown")), 0);
  EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 5000)) << "the window does not answer";
}

// 200 entries never played, some of whose files answer slowly, chosen and put into the history:
// every one of them is recorded once its key is read.
TEST_F(UnreadFiles, IntoTheHistoryRecordsEveryChosenEntry) {
  // Each file a key of its own; every twentieth answers slowly, the first of them second.
  const IntoHistory chosen = chooseIntoHistory([](int i) { return i % 20 == 1 ? QStringLiteral("slowread") : QStringLiteral("file"); });
  ASSERT_NE(chosen.history, 0u);
  const QStringList &files = chosen.files;
  const QString history = dataFile(QStringLiteral("History.ini"));
  const auto recorded = [&] {
    TPlayHistory h;
    return h.Load(history) ? h.SectionCount() : -1;
  };
  EXPECT_TRUE(waitFor([&] { return recorded() == kEntries; }, 180000)) << recorded() << " of " << kEntries << " recorded\n"
      << logLines(QStringLiteral("History")).toStdString() << logLines(QStringLiteral("SelectedEntryKeys")).toStdString();
  const QString text = qx::platform::decodeText(qxtest::readFile(history));
  for (const QString &f : {files[1], files[199]}) EXPECT_TRUE(text.contains(QStringLiteral("fpatch=") + f)) << f.toStdString();
  EXPECT_TRUE(sessionLogLines(log).filter(QStringLiteral("not recorded")).isEmpty());
}

// 200 entries never played, every file of which answers slowly, chosen and put into the
// history, and the player closed at once, before their keys are read: the entries still to be
// recorded are kept, and the next start (the share answers again) records every one.
TEST_F(UnreadFiles, IntoTheHistoryOfSlowEntriesThenExitRecordsEveryOneByTheNextStart) {
  const IntoHistory chosen = chooseIntoHistory([](int) { return QStringLiteral("slowread"); });
  ASSERT_NE(chosen.history, 0u);
  const QStringList &files = chosen.files;
  QProcess *first = procs.last();
  const quint64 w = chosen.main, h = chosen.history;
  ASSERT_GE(waitForLogLine(log, QStringLiteral("SelectedEntryKeys: 200 keys are read from the files")), 0);
  key(h, QStringLiteral("Escape"));  // the history window
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("Play history")));
  key(w, QStringLiteral("Escape"));  // the exit
  ASSERT_TRUE(first->waitForFinished(90000)) << "the player did not end";
  const QString history = dataFile(QStringLiteral("History.ini"));
  const auto recorded = [&] {
    TPlayHistory h;
    return QFileInfo::exists(history) && h.Load(history) ? h.SectionCount() : 0;
  };
  ASSERT_LT(recorded(), kEntries) << "every key was read before the exit: nothing to see";
  // The next start, with the share answering again.
  log = enableSessionLog(xdg);
  start({});
  EXPECT_TRUE(waitFor([&] { return recorded() == kEntries; }, 60000)) << recorded() << " of " << kEntries << " recorded\n"
      << logLines(QStringLiteral("History")).toStdString();
  const QString text = qx::platform::decodeText(qxtest::readFile(history));
  for (const QString &f : {files[0], files[199]}) EXPECT_TRUE(text.contains(QStringLiteral("fpatch=") + f)) << f.toStdString();
  EXPECT_TRUE(sessionLogLines(log).filter(QStringLiteral("not recorded")).isEmpty());
}

}  // namespace
