// The about box and its feedback form.
#include "mainwindow/FrmAbout.h"
#include "platform/TerminationRequests.h"

#include "core/CommandCatalogue.h"
#include "core/LanguageManager.h"
#include "core/VersionInfo.h"
#include "skin/RichHint.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

// Shows program details on tabbed pages and sends user feedback from the last of them. The send
// button first fetches a check picture; later clicks encode the fields with FeedbackBody and post
// them. Both requests go through runPost, which calls the post hook on a worker thread and brings
// the answer back to the GUI thread, where it is dropped if the box is gone. A feedback answer is
// read as a language key, and its text decides whether the code field opens for another try.
QByteArray FeedbackBody(const QString &mail, const QString &subject, const QString &message, const QString &code,
                        const QString &version) {
  QString text = message;
  // CR LF is folded to LF first, so both line endings give the same result: "a", CR LF, "b"
  // becomes "a<br>", LF, "b" before encoding.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QStringLiteral("\n"), QStringLiteral("<br>\n"));
  const auto enc = [](const QString &v) { return QUrl::toPercentEncoding(v); };
  // Each value is percent-encoded on its own, so an "&" or "=" typed by the user becomes %26 or
  // %3D and cannot split a field.
  return "umail=" + enc(mail) + "&usubject=" + enc(subject) + "&ubody=" + enc(text) + "&ucode=" + enc(code) +
         "&ver=" + enc(version);
}

namespace {
// One entry per line; the constructor shows lines that start with "*" in bold as headings.
const char *const kAuthors =
    "*Program\n"
    "The Velvane team\n"
    "*Decoding and playback\n"
    "Built on libmpv and FFmpeg\n";
const char *const kProductPage = "https://www.velvane.org/";
const char *const kSupportMail = "support@velvane.org";

QLabel *link(QWidget *parent, const char *name, const QString &text, const QString &target) {
  auto *l = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped()), parent);
  l->setObjectName(QLatin1String(name));
  l->setTextFormat(Qt::RichText);
  // The label must not open the link itself, or linkActivated would not be emitted and the handler
  // below would be bypassed.
  l->setOpenExternalLinks(false);
  QObject::connect(l, &QLabel::linkActivated, l, [](const QString &url) {
    qx::platform::WithTerminationSignalsOpen([&] { return QDesktopServices::openUrl(QUrl(url)); });
  });
  return l;
}
}  // namespace

// Hooks may be left empty: startProxyProbe, showHelp and post are each tested before use. The
// shared alive_ flag lets answers still under way find out whether the box exists.
TfrAbout::TfrAbout(QWidget *parent, TAboutHooks hooks)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      hooks_(std::move(hooks)),
      alive_(std::make_shared<bool>(true)) {
  setObjectName(QStringLiteral("frAbout"));
  const CVersionInfo &version = ProgramVersion();
  setWindowTitle(version.Expand(Translate(CommandLangKey(Cmd::About)) + QStringLiteral(" Velvane")));
  if (hooks_.startProxyProbe) hooks_.startProxyProbe();
  resize(529, 362);
  auto *main = new QVBoxLayout(this);

  auto *head = new QGridLayout;
  auto *mName = new QLabel(version.Expand(QStringLiteral("{P} v{maj}.{min}{ri}")), this);
  mName->setObjectName(QStringLiteral("mName"));
  QFont big = mName->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  mName->setFont(big);
  auto *buName = new QLabel(version.Expand(QStringLiteral("build {b}")), this);
  buName->setObjectName(QStringLiteral("buName"));
  // The build time shown is the modification time of the executable file, not a value compiled
  // into the program.
  const QDateTime built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
  QString date = Translate("About.VerBuild");
  // The first %s of the translated text takes the date; a second one is optional and takes the
  // time.
  date.replace(date.indexOf(QStringLiteral("%s")), 2, QLocale::c().toString(built.date(), QStringLiteral("dd.MM.yyyy")));
  if (date.contains(QStringLiteral("%s")))
    date.replace(date.indexOf(QStringLiteral("%s")), 2, built.time().toString(QStringLiteral("HH:mm")));
  auto *label4 = new QLabel(date, this);
  label4->setObjectName(QStringLiteral("Label4"));
  auto *ff = new QLabel(hooks_.ffmpegText, this);
  ff->setObjectName(QStringLiteral("lblFFAVC"));
  auto *url = link(this, "UrlLab", QString::fromLatin1(kProductPage), QString::fromLatin1(kProductPage));
  auto *mail = link(this, "mailLab", QString::fromLatin1(kSupportMail), QStringLiteral("mailto:") + QLatin1String(kSupportMail));
  mail->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto *copy = new QAction(Translate("Forms.Info.CopyBtn"), mail);
  copy->setObjectName(QStringLiteral("Copy1"));
  connect(copy, &QAction::triggered, this, [] { QApplication::clipboard()->setText(QString::fromLatin1(kSupportMail)); });
  mail->addAction(copy);
  head->addWidget(mName, 0, 0);
  head->addWidget(buName, 1, 0);
  head->addWidget(label4, 2, 0);
  head->addWidget(ff, 3, 0);
  head->addWidget(url, 0, 1, Qt::AlignRight);
  head->addWidget(mail, 1, 1, Qt::AlignRight);
  main->addLayout(head);

  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("TabSetEx1"));
  tabs_->setFocusPolicy(Qt::StrongFocus);
  // Tabs and pages are matched by index alone, so these keys must stay in the order in which the
  // pages are added below: description, authors, donation text, feedback form.
  for (const char *key : {"AboutBox.About", "AboutBox.Authors", "AboutBox.Mypay", "AboutBox.Cmt"})
    tabs_->addTab(QLatin1Char(' ') + Translate(key));
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("PC"));
  // The description and the donation text are markup labels.
  auto *desc = new TVsLab(pages_);
  desc->setObjectName(QStringLiteral("VsLab1"));
  desc->SetCaption(Translate("AboutBox.AboutDesc"));
  pages_->addWidget(desc);
  auto *authors = new QTextBrowser(pages_);
  authors->setObjectName(QStringLiteral("auMemo"));
  for (const QString &line : QString::fromLatin1(kAuthors).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    authors->append(line.startsWith(QLatin1Char('*')) ? QStringLiteral("<b>%1</b>").arg(line.toHtmlEscaped()) : line.toHtmlEscaped());
  pages_->addWidget(authors);
  auto *pay = new TVsLab(pages_);
  pay->setObjectName(QStringLiteral("VsLab2"));
  pay->SetCaption(Translate("AboutBox.MyPay_Desc"));
  pages_->addWidget(pay);

  auto *form = new QWidget(pages_);
  auto *grid = new QGridLayout(form);
  msgMail_ = new QLineEdit(form);
  msgMail_->setObjectName(QStringLiteral("msgMail"));
  msgSubject_ = new QLineEdit(form);
  msgSubject_->setObjectName(QStringLiteral("msgSubject"));
  msgMemo_ = new QPlainTextEdit(form);
  msgMemo_->setObjectName(QStringLiteral("msgMemo"));
  // Tab then moves on to the next field instead of being typed into the message.
  msgMemo_->setTabChangesFocus(true);
  msgCode_ = new QLineEdit(form);
  msgCode_->setObjectName(QStringLiteral("msgCode"));
  imgCde_ = new QLabel(form);
  imgCde_->setObjectName(QStringLiteral("imgCde"));
  imgCde_->setFixedSize(65, 25);
  // A plain label has no click signal, so eventFilter watches for the press and fetches a new
  // picture.
  imgCde_->installEventFilter(this);
  SendLab_ = new QPushButton(Translate("AboutBox.Cmt.Send2"), form);
  SendLab_->setObjectName(QStringLiteral("SendLab"));
  SendLab_->setFlat(true);
  // With auto-default off here and on the clear and help buttons, none of them takes the default
  // role from Ok when focused.
  SendLab_->setAutoDefault(false);
  ClrLab_ = new QPushButton(Translate("AboutBox.Cmt.Clear"), form);
  ClrLab_->setObjectName(QStringLiteral("ClrLab"));
  ClrLab_->setFlat(true);
  ClrLab_->setAutoDefault(false);
  AnsLab_ = new QLabel(form);
  AnsLab_->setObjectName(QStringLiteral("AnsLab"));
  QFont bold = AnsLab_->font();
  bold.setBold(true);
  AnsLab_->setFont(bold);
  grid->addWidget(new QLabel(Translate("AboutBox.Cmt.YourEmail"), form), 0, 0);
  grid->addWidget(msgMail_, 0, 1, 1, 3);
  grid->addWidget(new QLabel(Translate("AboutBox.Cmt.Subject"), form), 1, 0);
  grid->addWidget(msgSubject_, 1, 1, 1, 3);
  grid->addWidget(new QLabel(Translate("AboutBox.Cmt.Body"), form), 2, 0, Qt::AlignTop);
  grid->addWidget(msgMemo_, 2, 1, 1, 3);
  grid->addWidget(new QLabel(Translate("AboutBox.Cmt.Code"), form), 3, 0);
  grid->addWidget(msgCode_, 3, 1);
  grid->addWidget(imgCde_, 3, 2);
  grid->addWidget(SendLab_, 3, 3);
  grid->addWidget(AnsLab_, 4, 0, 1, 3);
  grid->addWidget(ClrLab_, 4, 3);
  pages_->addWidget(form);
  main->addWidget(tabs_);
  main->addWidget(pages_, 1);

  auto *buttons = new QHBoxLayout;
  auto *help = new QPushButton(Translate("About.Help"), this);
  help->setObjectName(QStringLiteral("bbHelp"));
  help->setAutoDefault(false);
  auto *ok = new QPushButton(QStringLiteral("Ok"), this);
  ok->setObjectName(QStringLiteral("Button1"));
  ok->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(help);
  buttons->addWidget(ok);
  main->addLayout(buttons);

  // Connected only now because adding the first tab already changes the current index, at a time
  // when pages_ and AnsLab_ did not exist yet. Changing tabs also removes an old answer.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
    pages_->setCurrentIndex(i);
    AnsLab_->clear();
  });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // The hook is copied and the timer is bound to qApp, so the help still opens if this box has
  // been freed by then.
  connect(help, &QPushButton::clicked, this, [this] {
    // The box closes first and the help opens from the event loop: a message the help shows
    // (no help file) is then the only window, and the key that closes it closes nothing else.
    if (std::function<void()> show = hooks_.showHelp) QTimer::singleShot(0, qApp, std::move(show));
    accept();
  });
  for (QLineEdit *e : {msgMail_, msgSubject_, msgCode_}) connect(e, &QLineEdit::textChanged, this, [this] { updateSend(); });
  connect(msgMemo_, &QPlainTextEdit::textChanged, this, [this] { updateSend(); });
  connect(SendLab_, &QPushButton::clicked, this, [this] { SendLabClick(); });
  connect(ClrLab_, &QPushButton::clicked, this, [this] { ClrLabClick(); });
  setCodeEnabled(false);
  updateSend();
  tabs_->setFocus();
}

// Running workers are not waited for; clearing the flag makes their answers end unused.
TfrAbout::~TfrAbout() { *alive_ = false; }

bool TfrAbout::eventFilter(QObject *watched, QEvent *e) {
  if (watched == imgCde_ && e->type() == QEvent::MouseButtonPress) {
    FetchCheckPicture();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void TfrAbout::keyPressEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

// The code is not required, since the first click on the button is what fetches the picture to
// copy it from. Runs on each edit of the form's text fields.
void TfrAbout::updateSend() {
  SendLab_->setEnabled(!msgMail_->text().isEmpty() && !msgSubject_->text().isEmpty() &&
                       !msgMemo_->toPlainText().isEmpty());
}

// The background follows the state: white when the field can be filled in, the dialog's button
// colour when it cannot.
void TfrAbout::setCodeEnabled(bool on) {
  msgCode_->setEnabled(on);
  QPalette pal = msgCode_->palette();
  pal.setColor(QPalette::Base, on ? QColor(Qt::white) : palette().color(QPalette::Button));
  msgCode_->setPalette(pal);
}

// Calls post off the GUI thread and done on it, so done may touch widgets while post must not.
// Without a post hook nothing starts and done is not called. Requests may overlap, and their
// answers are then handled in order of arrival.
void TfrAbout::runPost(const QString &path, const QByteArray &body, std::function<void(const QByteArray &)> done) {
  if (!hooks_.post) return;
  ++pending_;
  std::weak_ptr<bool> alive = alive_;
  // The worker gets its own copy of the hook, because hooks_ may be destroyed with the box during
  // the call.
  auto post = hooks_.post;
  QThread *worker = QThread::create([this, alive, post, path, body, done] {
    const QByteArray answer = post(path, body);
    // Back to the GUI thread; a box freed meanwhile drops the answer.
    QMetaObject::invokeMethod(qApp, [this, alive, answer, done] {
      // This runs on the thread that also destroys the box, so the box cannot vanish between the
      // check and the use of this. The check has to come before pending_ is touched.
      if (alive.expired() || !*alive.lock()) return;
      --pending_;
      done(answer);
    });
  });
  // The thread object has no parent; it frees itself once its function has returned.
  connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  worker->start();
}

void TfrAbout::FetchCheckPicture() {
  runPost(QString::fromLatin1(kFeedbackPath) + QStringLiteral("?img"), QByteArray(), [this](const QByteArray &bytes) {
    // Decoded in memory: no file is written for the picture.
    QImage picture;
    // Empty or undecodable bytes leave the earlier picture in place. A good one is stretched to
    // the label: 130x50 would be halved to 65x25.
    if (!bytes.isEmpty() && picture.loadFromData(bytes))
      imgCde_->setPixmap(QPixmap::fromImage(picture.scaled(imgCde_->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  });
}

void TfrAbout::SendLabClick() {
  // The first click only fetches the picture, opens the code field and relabels the button; the
  // message goes out with a later click.
  if (!pictureRequested_) {
    pictureRequested_ = true;
    FetchCheckPicture();
    setCodeEnabled(true);
    SendLab_->setText(Translate("AboutBox.Cmt.Send"));
    return;
  }
  AnsLab_->setText(Translate("AboutBox.Wait"));
  // Greyed when the post starts; updateSend in the callback enables it again if the three required
  // fields are still filled.
  SendLab_->setEnabled(false);
  const QByteArray body = FeedbackBody(msgMail_->text(), msgSubject_->text(), msgMemo_->toPlainText(), msgCode_->text(),
                                       ProgramVersion().Expand(QStringLiteral("{maj}.{min}{ri}.{b}")));
  runPost(QString::fromLatin1(kFeedbackPath), body, [this](const QByteArray &answer) {
    showAnswer(answer);
    updateSend();
    // Each answer, good or bad, is followed by a new picture. The mail address, subject and
    // message stay in the form.
    FetchCheckPicture();
  });
}

void TfrAbout::showAnswer(const QByteArray &answer) {
  // The answer's text ends at its first zero byte; what follows it is not part of the key.
  const qsizetype zero = answer.indexOf('\0');
  // Trimming makes an answer of blanks alone count as no answer.
  const QString key = QString::fromUtf8(zero >= 0 ? answer.left(zero) : answer).trimmed();
  // A server that never answers (or fails) is said so instead of an empty line.
  // An answer that is no language key of the current language shows as an empty line.
  const QString text = key.isEmpty() ? Translate("AboutBox.Cmt.Status.NoAnswer") : Translate(key);
  AnsLab_->setText(text);
  // The translated texts are compared, not the keys. A wrong or absent code empties the code field
  // and opens it for another try; other answers close it.
  const bool retry = !text.isEmpty() && (text.contains(Translate("AboutBox.Cmt.Status.InvalidCode")) ||
                                         text.contains(Translate("AboutBox.Cmt.Status.EnterCode")));
  if (retry) msgCode_->clear();
  setCodeEnabled(retry);
}

// Emptying the fields fires textChanged, and through it updateSend greys the send button. A post
// already under way is not cancelled, so its answer can still appear afterwards.
void TfrAbout::ClrLabClick() {
  AnsLab_->clear();
  msgMemo_->clear();
  msgMail_->clear();
  msgSubject_->clear();
  msgCode_->clear();
  imgCde_->clear();
  setCodeEnabled(false);
}
