// The player's file-open dialog in the real program on a real X server, as it looks: with
// "last days" colouring on, only the file touched today is drawn in the highlight colour; the
// files dated back by `touch -d` keep the plain text colour.
#include "core/SettingsSchema.h"
#include "tests/app/XProgram.h"

#include <QDir>
#include <QFile>

namespace S = qx::settings;
using namespace xprogram;

namespace {

class OpenDialogLook : public ProgramTest {};

// Red enough to be the highlight (TColor 255) drawn with smoothing, and nothing else on the form.
bool highlightRed(QRgb c) { return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90; }

TEST_F(OpenDialogLook, OnlyItemsOfTheLastDaysAreColoured) {
  const QString dir = qxtest::freshDir(QStringLiteral("lastdays"));
  for (const char *name : {"new.mkv", "old1.mkv", "old2.mkv"})
    EXPECT_TRUE(QFile::copy(qxtest::media(QStringLiteral("clip.mkv")), dir + QLatin1Char('/') + QLatin1String(name)));
  for (const char *name : {"old1.mkv", "old2.mkv"})
    run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("10 days ago"), dir + QLatin1Char('/') + QLatin1String(name)});
  prepareSettings([&](CXMLPrefs &p) {
    S::Zarar_GlobalOpenWinNew.set(&p, 0);
    S::FrontEnd_MediaDir.set(&p, dir);
    qx::settings::WriteInt64(&p, *S::OpenDialog_Filters.row(), 0);
    S::OpenDialog_Highlight_Enabled.set(&p, true);
    S::OpenDialog_Highlight_LastDays.set(&p, 3);
    S::OpenDialog_Highlight_Color.set(&p, 255);
  });
  ASSERT_FALSE(HasFatalFailure());
  const QString log = dataFile(QStringLiteral("QX.log"));
  qxtest::writeFile(log, QByteArray());
  QProcess *proc = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), QString::number(w), QStringLiteral("F2")});
  const quint64 dlg = findWindow(QStringLiteral("Open media"));
  ASSERT_NE(dlg, 0u) << "the open dialog did not show";
  // The rows of red pixels in the upper part (the lists; the colour box below shows a swatch):
  // one item's height at most (the item new.mkv).
  int top = -1, bottom = -1, reds = 0;
  const QImage shot = xsession::grabUntil(dlg, QString(), QStringLiteral("open-dialog-last-days"), [&](const QImage &img) {
    top = bottom = -1;
    reds = 0;
    for (int y = 30; y < img.height() * 6 / 10; ++y)
      for (int x = 0; x < img.width(); ++x)
        if (highlightRed(img.pixel(x, y))) {
          ++reds;
          if (top < 0) top = y;
          bottom = y;
        }
    return reds > 20;
  });
  EXPECT_GT(reds, 20) << "the file of today is not coloured";
  EXPECT_LT(bottom - top, 22) << "more than one item is coloured (rows " << top << " to " << bottom << ")";
  key(dlg, QStringLiteral("Escape"));
  // The main window takes no key while the dialog is still there (a busy machine closes it late).
  EXPECT_TRUE(waitFor([] { return xsession::visibleWindows(QStringLiteral("Open media")).isEmpty(); }, 15000));
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(proc->waitForFinished(15000));
}

}  // namespace
