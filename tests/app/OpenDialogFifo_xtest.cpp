// The real player's open dialog with FIFOs where its recent-folder list "LP.txt" and its
// favourites "QX.favorites" should be, on a real X server: the dialog reads neither, shows, and
// leaves both as they were.
#include "XProgram.h"

#include "core/SettingsSchema.h"

#include <sys/stat.h>

using namespace xprogram;
namespace S = qx::settings;

namespace {

class OpenDialogFifoProgram : public ProgramTest {};

TEST_F(OpenDialogFifoProgram, ShowsWithoutReadingFifos) {
  prepareSettings([&](CXMLPrefs &p) { S::Zarar_GlobalOpenWinNew.set(&p, 0); });
  ASSERT_FALSE(HasFatalFailure());
  const QStringList fifos = {dataFile(QStringLiteral("LP.txt")), dataFile(QStringLiteral("QX.favorites"))};
  for (const QString &f : fifos) {
    QFile::remove(f);
    ASSERT_EQ(::mkfifo(QFile::encodeName(f).constData(), 0600), 0) << f.toStdString();
  }
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  key(w, QStringLiteral("F2"));
  const quint64 dlg = findWindow(QStringLiteral("Open media"), 20000);
  EXPECT_NE(dlg, 0u) << "the open dialog did not show";
  if (dlg) {
    grabStill(dlg, QStringLiteral("opendialog_fifos"));
    key(dlg, QStringLiteral("Escape"));
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("Open media")));
  }
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(20000)) << "the player hung";  // a hung one is killed at tear-down
  for (const QString &f : fifos) {
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(f).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << f.toStdString() << " was replaced";
  }
}

}  // namespace
