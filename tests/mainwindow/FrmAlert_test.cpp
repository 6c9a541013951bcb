// The alert window: its size follows the text; only "OK" runs the restart's exit.
#include "mainwindow/FrmAlert.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include "WidgetInput.h"
#include <QTimer>

#include <gtest/gtest.h>

TEST(FrmAlert, SizesItselfToTheText) {
  int exits = 0;
  // The first callable tells whether a restart is due, the second is the exit it would run.
  // Setting texts must never reach the exit, so the count is still 0 at the end.
  TfrAlert alert(nullptr, [] { return false; }, [&] { ++exits; });
  const QFontMetrics fm(alert.Label()->font());
  const struct {
    QString text;
    int lines;
  } cases[] = {{QString(40, QLatin1Char('W')), 1}, {QStringLiteral("a\nb\nc\nd\ne"), 5}, {QString(), 1}};
  for (const auto &c : cases) {
    alert.SetText(c.text);
    EXPECT_EQ(alert.width(), alert.Label()->width() + 80) << c.text.toStdString();
    EXPECT_EQ(alert.height(), alert.Label()->height() + 120) << c.text.toStdString();
    EXPECT_GE(alert.Label()->height(), c.lines * fm.height()) << c.text.toStdString();
    // Together with the check above this pins the line count: five lines must take at least 5 and
    // less than 6 line heights. The empty text still takes one line.
    EXPECT_LT(alert.Label()->height(), (c.lines + 1) * fm.height()) << c.text.toStdString();
  }
  alert.SetText(QString(40, QLatin1Char('W')));
  EXPECT_GE(alert.width(), fm.horizontalAdvance(QString(40, QLatin1Char('W'))) + 80);
  // A sentence wider than the screen is wrapped at its words: the window fits the screen and
  // still shows the whole text.
  const QString longText = QStringList(80, QStringLiteral("folder")).join(QLatin1Char(' '));
  alert.SetText(longText);
  const int screenWidth = alert.screen()->availableGeometry().width();
  EXPECT_LE(alert.width(), screenWidth);
  EXPECT_GE(alert.Label()->height(), 2 * fm.height());
  // heightForWidth gives the height that the wrapped text needs at the label's width; a lower
  // label would cut off the last lines.
  EXPECT_GE(alert.Label()->height(), alert.Label()->heightForWidth(alert.Label()->width()));
  // A short text after it is one line again.
  alert.SetText(QStringLiteral("Short"));
  EXPECT_LT(alert.Label()->height(), 2 * fm.height());
  EXPECT_EQ(exits, 0);
}

TEST(FrmAlert, OnlyOkRunsTheRestartExit) {
  const struct {
    bool restart;
    const char *key;  // nullptr: click OK
    int exits;
    int result;
  } cases[] = {{true, nullptr, 1, QDialog::Accepted}, {false, nullptr, 0, QDialog::Accepted},
               {true, "Escape", 0, QDialog::Rejected}, {true, "Return", 1, QDialog::Accepted}};
  for (const auto &c : cases) {
    int exits = 0;
    TfrAlert alert(nullptr, [&] { return c.restart; }, [&] { ++exits; });
    alert.SetText(QStringLiteral("Restart needed"));
    // exec() blocks until the window closes, so the input is queued first and runs inside exec()'s
    // own event loop. Called directly after exec(), it would never be reached.
    QTimer::singleShot(0, &alert, [&] {
      auto *ok = alert.findChild<QPushButton *>(QStringLiteral("bbOk"));
      if (!c.key) ok->click();
      else widgetinput::key(ok, c.key[0] == 'E' ? Qt::Key_Escape : Qt::Key_Return);
    });
    EXPECT_EQ(alert.exec(), c.result) << c.restart << " " << (c.key ? c.key : "click");
    EXPECT_EQ(exits, c.exits) << c.restart << " " << (c.key ? c.key : "click");
  }
}
