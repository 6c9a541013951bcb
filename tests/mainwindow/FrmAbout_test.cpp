// The about box's feedback form against a recording server stand-in: the form body, when
// sending is possible, the two-step send and what each answer does to the code field.
#include "mainwindow/FrmAbout.h"

#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include "WidgetInput.h"
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

TEST(FrmAbout, FeedbackBodyKeepsEveryCharacter) {
  const QByteArray body = FeedbackBody(QStringLiteral("a&b@c.d"), QStringLiteral("x=y+z"),
                                       QStringLiteral("line 1\nline 2 & more"), QStringLiteral("12 34"), QStringLiteral("4.6.5.37"));
  // Decoded as a form, every field is what was typed; the line break arrives as "<br>" and LF.
  QUrlQuery q(QString::fromLatin1(body));
  EXPECT_EQ(q.queryItemValue(QStringLiteral("umail"), QUrl::FullyDecoded), QStringLiteral("a&b@c.d"));
  EXPECT_EQ(q.queryItemValue(QStringLiteral("usubject"), QUrl::FullyDecoded), QStringLiteral("x=y+z"));
  EXPECT_EQ(q.queryItemValue(QStringLiteral("ubody"), QUrl::FullyDecoded), QStringLiteral("line 1<br>\nline 2 & more"));
  EXPECT_EQ(q.queryItemValue(QStringLiteral("ucode"), QUrl::FullyDecoded), QStringLiteral("12 34"));
  EXPECT_EQ(q.queryItemValue(QStringLiteral("ver"), QUrl::FullyDecoded), QStringLiteral("4.6.5.37"));
  EXPECT_FALSE(body.contains('+')) << "a '+' would arrive as a blank";
}

TEST(FrmAbout, TwoStepSendAndAnswers) {
  QMutex m;
  QStringList paths;
  QByteArray reply;
  int probes = 0;
  TAboutHooks hooks;
  hooks.post = [&](const QString &path, const QByteArray &) {
    QMutexLocker l(&m);
    paths << path;
    return path.endsWith(QStringLiteral("?img")) ? QByteArray() : reply;
  };
  hooks.startProxyProbe = [&] { ++probes; };
  TfrAbout about(nullptr, hooks);
  EXPECT_EQ(probes, 1);
  auto *mail = about.findChild<QLineEdit *>(QStringLiteral("msgMail"));
  auto *subject = about.findChild<QLineEdit *>(QStringLiteral("msgSubject"));
  auto *memo = about.findChild<QPlainTextEdit *>(QStringLiteral("msgMemo"));
  EXPECT_FALSE(about.Send()->isEnabled());
  mail->setText(QStringLiteral("me@x"));
  subject->setText(QStringLiteral("Hi"));
  EXPECT_FALSE(about.Send()->isEnabled());
  memo->setPlainText(QStringLiteral("text"));
  EXPECT_TRUE(about.Send()->isEnabled());
  EXPECT_FALSE(about.Code()->isEnabled());

  about.SendLabClick();  // first click: a picture only
  EXPECT_TRUE(about.Code()->isEnabled());
  EXPECT_TRUE(widgetinput::waitUntil([&] {
    QMutexLocker l(&m);
    return paths.size() == 1;
  }));
  {
    QMutexLocker l(&m);
    EXPECT_EQ(paths.value(0), QStringLiteral("/sendmail.php?img"));
  }

  // The text of an answer ends at its first zero byte.
  static const char kSentThenZero[] = "AboutBox.Cmt.Status.Sent\0\r\nX-Tail";
  const struct {
    QByteArray answer;
    bool codeEnabled;
    const char *shown;
  } cases[] = {{"AboutBox.Cmt.Status.InvalidCode", true, "{AboutBox.Cmt.Status.InvalidCode}"},
               {"AboutBox.Cmt.Status.Sent", false, "{AboutBox.Cmt.Status.Sent}"},
               {QByteArray(kSentThenZero, sizeof kSentThenZero - 1), false, "{AboutBox.Cmt.Status.Sent}"},
               {"", false, "{AboutBox.Cmt.Status.NoAnswer}"}};
  for (const auto &c : cases) {
    {
      QMutexLocker l(&m);
      reply = c.answer;
      paths.clear();
    }
    about.Code()->setEnabled(true);
    about.Code()->setText(QStringLiteral("1234"));
    about.SendLabClick();
    EXPECT_EQ(about.Answer()->text(), QStringLiteral("{AboutBox.Wait}"));
    EXPECT_TRUE(widgetinput::waitUntil([&] { return about.Answer()->text() == QString::fromLatin1(c.shown); }))
        << about.Answer()->text().toStdString();
    EXPECT_EQ(about.Code()->isEnabled(), c.codeEnabled) << c.answer.toStdString();
    if (c.codeEnabled) EXPECT_TRUE(about.Code()->text().isEmpty());
    // The message, then a new picture.
    EXPECT_TRUE(widgetinput::waitUntil([&] {
      QMutexLocker l(&m);
      return paths.size() == 2;
    }));
    QMutexLocker l(&m);
    EXPECT_EQ(paths.value(0), QStringLiteral("/sendmail.php"));
  }
}

TEST(FrmAbout, AnswerAfterTheBoxClosedIsDropped) {
  QMutex gate;
  gate.lock();
  // Held by the server stand-in, so by the worker that asks it: free again once the worker is gone.
  auto worker = std::make_shared<int>(0);
  {
    TAboutHooks hooks;
    hooks.post = [&gate, worker](const QString &, const QByteArray &) {
      QMutexLocker l(&gate);  // a server that answers only after the box is gone
      return QByteArray("AboutBox.Cmt.Status.Sent");
    };
    TfrAbout about(nullptr, hooks);
    about.FetchCheckPicture();
  }
  ASSERT_GT(worker.use_count(), 1) << "no request was under way when the box closed";
  gate.unlock();
  // The answer reaches the GUI thread before the worker ends; the freed box takes none of it.
  EXPECT_TRUE(widgetinput::waitUntil([&] { return worker.use_count() == 1; }, 10000)) << "the worker never ended";
}

// Help closes the box before the help opens: a message the help shows (no help file) is the only
// window then, so one key closes one window.
TEST(FrmAbout, HelpOpensOnceTheBoxIsClosed) {
  TfrAbout *box = nullptr;
  int helped = 0;
  bool boxShownAtHelp = false;
  TAboutHooks hooks;
  hooks.showHelp = [&] {
    ++helped;
    boxShownAtHelp = box && box->isVisible();
  };
  TfrAbout about(nullptr, hooks);
  box = &about;
  about.show();
  about.findChild<QPushButton *>(QStringLiteral("bbHelp"))->click();
  EXPECT_EQ(about.result(), QDialog::Accepted);
  ASSERT_TRUE(widgetinput::waitUntil([&] { return helped > 0; }));
  EXPECT_FALSE(boxShownAtHelp) << "the help opened while the box was still shown";
  EXPECT_EQ(helped, 1);
}
