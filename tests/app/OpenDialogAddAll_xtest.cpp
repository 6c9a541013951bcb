// "Add all files" in the player's own open dialog, on a real X server, for a folder that holds
// a clip and a list file of hundreds of thousands of lines: the list is read off the GUI thread
// (a key opens a window meanwhile), its entries come in where the list stands (after the clip,
// before the list file's own entry) and the first entry plays once the last is in.
#include "XProgram.h"

#include "core/SettingsSchema.h"

using namespace xprogram;
namespace S = qx::settings;

namespace {

constexpr int kAddAllLines = 300000;

// The paths of the kept playlist, in their order (UTF-16 LE after its byte-order mark; each
// entry is its path line followed by ">" lines).
QStringList addAllKeptPaths(const QString &qxp) {
  const QByteArray bytes = qxtest::readFile(qxp);
  if (bytes.size() < 2) return {};
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  QStringList paths;
  for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    if (!line.startsWith(u'>')) paths << line;
  return paths;
}

QString addAllMissingName(int i) {
  return QStringLiteral("/nonexistent/dir%1/file%2.mkv").arg(i % 1000).arg(i, 7, 10, QLatin1Char('0'));
}

class OpenDialogAddAllProgram : public ProgramTest {
 protected:
  // The folder lists the clip first, then the list: names of files that are not there (its
  // size is what counts).
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    folder = qxtest::freshDir(QStringLiteral("addall"));
    clip = folder + QStringLiteral("/a_clip.mkv");
    ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), clip));
    QByteArray m3u = "#EXTM3U\n";
    m3u.reserve(kAddAllLines * 40);
    for (int i = 0; i < kAddAllLines; ++i) m3u += addAllMissingName(i).toUtf8() + '\n';
    list = qxtest::writeFile(folder + QStringLiteral("/b_large.m3u"), m3u);
  }
  QString folder, clip, list;
};

TEST_F(OpenDialogAddAllProgram, ReadsTheListOffTheWindowThreadAndKeepsTheOrder) {
  prepareSettings([&](CXMLPrefs &p) {
    S::Zarar_GlobalOpenWinNew.set(&p, 0);
    S::FrontEnd_MediaDir.set(&p, folder);
    S::OpenDialog_Filters.set(&p, false);  // the first filter: every file
    S::OpenDialog_CloseAfterAdd.set(&p, true);
  });
  ASSERT_FALSE(HasFatalFailure());
  const QString log = enableSessionLog(xdg);
  start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  key(w, QStringLiteral("F2"));
  const quint64 dlg = findWindow(QStringLiteral("Open media"), 20000);
  ASSERT_NE(dlg, 0u) << "F2 showed no open dialog";
  const QImage shot = grabStill(dlg, QStringLiteral("own_open_add_all"));
  ASSERT_FALSE(shot.isNull());
  // "Add all files" is the middle button of the add panel, 151 pixels above the dialog's foot.
  const QRect g = windowGeometry(dlg);
  click(dlg, QPoint(308, g.height() - 151));
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("Open media")))
      << "the dialog stayed: the button was not hit, or the window stopped answering";

  // With the list being read, F1 opens the About window.
  expectAnswerWhileListLoads(w, log, list);
  ASSERT_FALSE(HasFatalFailure());

  ASSERT_GE(waitForLogLine(log, QStringLiteral("-TPlayList.AddFromM3U"), 0, 240000), 0) << "the list was not read whole";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("%1 of %1 item(s) added").arg(kAddAllLines), 0, 0), 0);
  EXPECT_GE(waitForLogLine(log, QStringLiteral("+TPlayer.PlayFile(") + clip, 0, 30000), 0)
      << "the first entry did not play";

  // The kept playlist: the clip, the list's entries in their order, the list file itself.
  const QString qxp = dataFile(QStringLiteral("QX.qxp"));
  QStringList kept;
  waitFor([&] { return (kept = addAllKeptPaths(qxp)).size() >= kAddAllLines + 2; }, 60000);
  ASSERT_EQ(kept.size(), kAddAllLines + 2);
  EXPECT_EQ(kept.first(), clip);
  EXPECT_EQ(kept.last(), list);
  int outOfPlace = 0;
  for (int i = 0; i < kAddAllLines; ++i)
    if (kept.at(i + 1) != addAllMissingName(i) && ++outOfPlace == 1)
      ADD_FAILURE() << "entry " << i + 1 << " is " << kept.at(i + 1).toStdString();
  EXPECT_EQ(outOfPlace, 0);
}

}  // namespace
