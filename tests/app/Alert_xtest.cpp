// The alert window of the real player on an X server, with dialogs shown as to a user: the
// help command without a help file alerts in the program's own message window, sized to its
// text; Escape and "OK" close it and the player goes on (no restart was asked for).
#include "XProgram.h"

#include <QSet>

using namespace xprogram;

namespace {

class AlertProgram : public ProgramTest {};

// Colours of a sample of the picture's pixels.
int colourCount(const QImage &shot) {
  QSet<QRgb> colours;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
  return int(colours.size());
}

bool gone(const QString &title) {
  for (int i = 0; i < 50; ++i) {
    if (findWindow(title, 100) == 0) return true;
    pause(100);
  }
  return false;
}

}  // namespace

TEST_F(AlertProgram, HelpWithoutAHelpFileAlertsInTheMessageWindow) {
  QProcess *qx = start({}, true);
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  const QString title = QStringLiteral("Velvane message");
  for (const char *closer : {"Escape", "Return"}) {
    key(w, QStringLiteral("ctrl+F1"));
    const quint64 alert = findWindow(title);
    ASSERT_NE(alert, 0u) << "no alert window after the help command";
    // Drawn: the sign and the text make the window more than one flat colour.
    const QImage shot = xsession::grabUntil(alert, QString(), QStringLiteral("alert_") + QString::fromLatin1(closer),
                                            [](const QImage &s) { return colourCount(s) > 8; });
    // Sized to "The help file was not found.": wider than the 80 pixels around the text, one
    // line high (text height + 120 outside).
    const QRect g = windowGeometry(alert);
    EXPECT_GT(g.width(), 80 + 100) << g.width();
    EXPECT_LT(g.width(), 80 + 400) << g.width();
    EXPECT_GE(g.height(), 120 - 30) << g.height();
    EXPECT_LT(g.height(), 120 + 40) << g.height();
    // The sign and the text are drawn: the window is not one flat colour.
    EXPECT_GT(colourCount(shot), 8);
    key(alert, QString::fromLatin1(closer));
    EXPECT_TRUE(gone(title)) << closer << " did not close the alert";
    EXPECT_EQ(qx->state(), QProcess::Running) << "closing the alert ended the player";
  }
  EXPECT_NE(findWindow(QStringLiteral("Velvane"), 2000), 0u);
}
