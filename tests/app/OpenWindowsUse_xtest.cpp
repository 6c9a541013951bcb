// The player's own file-open windows on a real X server. The open dialog, left open over a busy
// folder (files made and removed twenty times a second, as a download or a log folder is), reads
// the folder at most once a second, counted as the folder reads (getdents64 calls) the kernel
// sees it make, and a file that appears still shows in its list. The own open window adds the
// chosen file on a right click of its add button.
#include "XProgram.h"

#include "core/SettingsSchema.h"

#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <thread>

namespace {

using namespace xprogram;
namespace S = qx::settings;

class OpenWindowsUseProgram : public ProgramTest {};

TEST_F(OpenWindowsUseProgram, BusyFolderIsReadAtMostOnceASecond) {
  const QString dir = qxtest::freshDir(QStringLiteral("busy"));
  // Old files: only files made during the test show in the highlight colour of new ones.
  for (int i = 0; i < 300; ++i) {
    QFile f(qxtest::writeFile(dir + QStringLiteral("/f%1.mkv").arg(i, 3, 10, QLatin1Char('0')), "x"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime));
  }
  prepareSettings([&](CXMLPrefs &p) {
    S::Zarar_GlobalOpenWinNew.set(&p, 0);
    S::FrontEnd_MediaDir.set(&p, dir);
    qx::settings::WriteInt64(&p, *S::OpenDialog_Filters.row(), 0);
  });
  ASSERT_FALSE(HasFatalFailure());
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), QString::number(w), QStringLiteral("F2")});
  const quint64 dlg = findWindow(QStringLiteral("Open media"));
  ASSERT_NE(dlg, 0u) << "the open dialog did not show";
  // Items in the highlight colour of new files.
  const auto blue = [](const QImage &img) {
    int n = 0;
    for (int y = 30; y < img.height() * 6 / 10; ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb c = img.pixel(x, y);
        if (qBlue(c) > 170 && qRed(c) < 90 && qGreen(c) < 90) ++n;
      }
    return n;
  };
  grabStill(dlg, QStringLiteral("busy_listed"));

  // The kernel counts the folder reads of the player while the folder is busy.
  QProcess trace;
  const QString counts = xdg + QStringLiteral("/getdents.txt");
  trace.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-c"), QStringLiteral("-e"),
                                         QStringLiteral("trace=getdents64"), QStringLiteral("-o"), counts,
                                         QStringLiteral("-p"), QString::number(p->processId())});
  ASSERT_TRUE(trace.waitForStarted());
  ASSERT_TRUE(waitFor([&] { return trace.readAllStandardError().contains("attached") || QFile::exists(counts); }, 10000))
      << "strace did not attach";
  QElapsedTimer busyFor;
  busyFor.start();
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    for (int i = 0; i < 100 && !stop; ++i) {
      const QString f = dir + QStringLiteral("/part%1.tmp").arg(i);
      qxtest::writeFile(f, "x");
      QThread::msleep(50);  // the busy folder's own pace
      QFile::remove(f);
    }
  });
  churn.join();
  const double seconds = busyFor.elapsed() / 1000.0;
  trace.terminate();  // strace prints its counts when it is stopped
  ASSERT_TRUE(trace.waitForFinished(10000));
  const QString summary = QString::fromUtf8(qxtest::readFile(counts));
  int reads = 0;
  for (const QString &line : summary.split(u'\n'))
    if (line.trimmed().endsWith(QLatin1String("getdents64"))) {
      const QStringList f = line.simplified().split(u' ');
      if (f.size() >= 5) reads = f.at(3).toInt();
    }
  // Each read of a folder of 300 names takes two or three calls; one read a second and the
  // dialog's own start are allowed for.
  EXPECT_LE(reads, 3 * (int(seconds) + 3)) << "folder reads in " << seconds << " s:\n" << summary.toStdString();

  // A file that comes later still shows, at the top of the list in the highlight colour.
  qxtest::writeFile(dir + QStringLiteral("/a-late.mkv"), "x");
  const QImage after = xsession::grabUntil(dlg, QString(), QStringLiteral("busy_late"),
                                           [&](const QImage &s) { return blue(s) > 300; }, 10000);
  EXPECT_GT(blue(after), 300) << "the new file did not show";
  key(dlg, QStringLiteral("Escape"));
  // Under the X test driver the open command comes a second time once the first dialog closes
  // (the key's release reaches the player window meanwhile): that dialog is closed too.
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(waitFor(
      [&] {
        if (p->waitForFinished(200)) return true;
        if (const quint64 late = findWindow(QStringLiteral("Open media"), 100)) key(late, QStringLiteral("Escape"));
        key(w, QStringLiteral("Escape"));
        return false;
      },
      20000));
}

// The add command with the own open window chosen: a file chosen with the keyboard is added by a
// right click on the add button (which also closes the window; the X test driver's repeated
// command shows it again, so only the add is looked at here).
TEST_F(OpenWindowsUseProgram, OwnOpenWindowAddsAndClosesOnARightClick) {
  const QString dir = qxtest::freshDir(QStringLiteral("ownadd"));
  for (const char *name : {"one.mkv", "three.mkv", "two.mkv"})
    ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), dir + u'/' + QLatin1String(name)));
  prepareSettings([&](CXMLPrefs &p) {
    S::Zarar_GlobalOpenWinNew.set(&p, 1);
    S::OpenWin_LastOpenDir.set(&p, dir);
  });
  ASSERT_FALSE(HasFatalFailure());
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  key(w, QStringLiteral("Insert"));
  const quint64 win = findWindow(QStringLiteral("Open media"));
  ASSERT_NE(win, 0u) << "the own open window did not show";
  // The file list: one.mkv, three.mkv, two.mkv; the last is chosen.
  xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(win)});
  const QRect g = windowGeometry(win);
  xdo({QStringLiteral("mousemove"), QString::number(g.x() + g.width() - 60), QString::number(g.y() + g.height() / 2),
       QStringLiteral("click"), QStringLiteral("1")});
  xdo({QStringLiteral("key"), QStringLiteral("End")});
  grab(win, QStringLiteral("own_add_chosen"));
  // The add button is the first of the bottom row.
  xdo({QStringLiteral("mousemove"), QString::number(g.x() + 20), QString::number(g.y() + g.height() - 17),
       QStringLiteral("click"), QStringLiteral("3")});
  // Under the X test driver the add command comes a second time once the window closes (the
  // key's release reaches the player meanwhile): whatever window shows is closed, then the player.
  ASSERT_TRUE(waitFor(
      [&] {
        if (p->waitForFinished(200)) return true;
        if (const quint64 again = findWindow(QStringLiteral("Open media"), 100)) key(again, QStringLiteral("Escape"));
        else key(w, QStringLiteral("Escape"));
        return false;
      },
      30000));
  const QByteArray qxp = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
  const QString kept = qxp.size() < 2 ? QString()
                                      : QString::fromUtf16(reinterpret_cast<const char16_t *>(qxp.constData() + 2),
                                                           (qxp.size() - 2) / 2);
  EXPECT_TRUE(kept.contains(dir + QStringLiteral("/two.mkv"))) << kept.toStdString();
}

}  // namespace
