#pragma once
// TfrAbout: the about box: version, build date and decoder versions, four pages (description,
// authors, donation, feedback form). The feedback form posts its message to the feedback
// server after the user typed the code of a check picture fetched from it. Every request runs
// on a worker thread; its answer comes back to the box on the GUI thread (a box closed
// meanwhile drops it). Made for one showing and freed after. GUI thread only.
#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;

// The form body of a feedback message: every value URL-encoded (a line break of the message
// becomes "<br>" and the line break, as the server shows it).
QByteArray FeedbackBody(const QString &mail, const QString &subject, const QString &message,
                        const QString &code, const QString &version);

struct TAboutHooks {
  // One request to the feedback server, called on a worker thread: the answer's bytes, empty
  // on failure.
  std::function<QByteArray(const QString &path, const QByteArray &body)> post;
  std::function<void()> startProxyProbe;  // once per run; the box calls it at creation
  std::function<void()> showHelp;
  QString ffmpegText;  // "FFMpeg: ..., LibAVCodec: v..."
};

class TfrAbout : public QDialog {
 public:
  TfrAbout(QWidget *parent, TAboutHooks hooks);
  ~TfrAbout() override;

  static constexpr const char *kFeedbackHost = "feedback.velvane.org";
  static constexpr const char *kFeedbackPath = "/sendmail.php";

  void SendLabClick();
  void ClrLabClick();
  void FetchCheckPicture();
  QLabel *Answer() const { return AnsLab_; }
  QLineEdit *Code() const { return msgCode_; }
  QPushButton *Send() const { return SendLab_; }
  QTabBar *Tabs() const { return tabs_; }

 protected:
  void keyPressEvent(QKeyEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  void updateSend();
  void setCodeEnabled(bool on);
  void showAnswer(const QByteArray &answer);
  void runPost(const QString &path, const QByteArray &body, std::function<void(const QByteArray &)> done);

  TAboutHooks hooks_;
  QTabBar *tabs_;
  QStackedWidget *pages_;
  QLineEdit *msgMail_, *msgSubject_, *msgCode_;
  QPlainTextEdit *msgMemo_;
  QLabel *imgCde_, *AnsLab_;
  QPushButton *SendLab_, *ClrLab_;
  bool pictureRequested_ = false;
  int pending_ = 0;  // requests still running
  std::shared_ptr<bool> alive_;
};
