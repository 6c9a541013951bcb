/*
 * Answers the program's questions in one of two ways: with Qt's modal boxes and file choosers, or
 * at once, with a log line and no window. Callers reach an implementation through dialogs(), which
 * picks it anew on each call, a replacement first and the environment second. The Qt
 * implementation in turn hands a call to its own unattended answerer when no widget application
 * exists. Both share one rule for the default button, so a default that was not offered resolves
 * the same way in each. The convenience wrappers end in message(), so a replacement that overrides
 * it covers them too.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace qx::platform {
namespace {

QString buttonName(DialogButton b) {
  switch (b) {
    case DialogButton::Ok: return QStringLiteral("Ok");
    case DialogButton::Cancel: return QStringLiteral("Cancel");
    case DialogButton::Yes: return QStringLiteral("Yes");
    case DialogButton::No: return QStringLiteral("No");
    case DialogButton::Abort: return QStringLiteral("Abort");
    case DialogButton::Retry: return QStringLiteral("Retry");
    case DialogButton::Ignore: return QStringLiteral("Ignore");
  }
  // Reached only for a value outside the enum; the log line then ends with an empty answer.
  return QString();
}

QMessageBox::StandardButton toQt(DialogButton b) {
  switch (b) {
    case DialogButton::Ok: return QMessageBox::Ok;
    case DialogButton::Cancel: return QMessageBox::Cancel;
    case DialogButton::Yes: return QMessageBox::Yes;
    case DialogButton::No: return QMessageBox::No;
    case DialogButton::Abort: return QMessageBox::Abort;
    case DialogButton::Retry: return QMessageBox::Retry;
    case DialogButton::Ignore: return QMessageBox::Ignore;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon toQt(DialogIcon i) {
  switch (i) {
    case DialogIcon::None: return QMessageBox::NoIcon;
    case DialogIcon::Information: return QMessageBox::Information;
    case DialogIcon::Warning: return QMessageBox::Warning;
    case DialogIcon::Error: return QMessageBox::Critical;
    case DialogIcon::Question: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// The button an unattended run chooses: the default when offered, else the first offered.
DialogButton unattendedChoice(const QList<DialogButton> &buttons, DialogButton defaultButton) {
  // With no buttons there is nothing to choose from, so the default is returned as it is.
  // Otherwise the result is one of the offered buttons: {Yes, No} with default Ok gives Yes.
  if (buttons.isEmpty() || buttons.contains(defaultButton)) return defaultButton;
  return buttons.first();
}

// Answers every dialog at once with its default and reports what it was asked.
class AutoDialogs : public Dialogs {
 public:
  DialogButton message(QWidget *, const QString &text, const QString &caption, DialogIcon,
                       QList<DialogButton> buttons, DialogButton defaultButton) override {
    const DialogButton b = unattendedChoice(buttons, defaultButton);
    report(caption, text, buttonName(b));
    return b;
  }
  // Unattended choosers act as if cancelled: callers get the empty result they must handle anyway,
  // and the starting folder is logged in place of a message text.
  QString openFile(QWidget *, const QString &caption, const QString &dir, const QString &) override {
    report(caption, dir, QStringLiteral("Cancel"));
    return QString();
  }
  QStringList openFiles(QWidget *, const QString &caption, const QString &dir,
                        const QString &) override {
    report(caption, dir, QStringLiteral("Cancel"));
    return {};
  }
  QString saveFile(QWidget *, const QString &caption, const QString &dir, const QString &) override {
    report(caption, dir, QStringLiteral("Cancel"));
    return QString();
  }
  QString chooseFolder(QWidget *, const QString &caption, const QString &dir) override {
    report(caption, dir, QStringLiteral("Cancel"));
    return QString();
  }

 private:
  static void report(const QString &caption, const QString &text, const QString &answer) {
    // The three texts go in through one arg() call, so a "%1" inside a caption or message is kept
    // as text and not filled in by a later substitution.
    platformLog(QStringLiteral("Dialog (auto): %1: %2 -> %3").arg(caption, text, answer));
  }
};

// Qt's message boxes and file choosers. Without a widget application it falls back to the
// unattended answers, since no window can be shown.
class QtDialogs : public Dialogs {
 public:
  bool interactive() const override { return widgetsAvailable(); }
  DialogButton message(QWidget *parent, const QString &text, const QString &caption,
                       DialogIcon icon, QList<DialogButton> buttons,
                       DialogButton defaultButton) override {
    if (!widgetsAvailable())
      return fallback_.message(parent, text, caption, icon, buttons, defaultButton);
    // Done before the default is worked out: an empty list with default Cancel shows Ok and
    // returns Ok, while the unattended answerer returns Cancel for the same call.
    if (buttons.isEmpty()) buttons = {DialogButton::Ok};
    // The box starts without buttons, so it holds just those added from the list below.
    QMessageBox box(toQt(icon), caption, text, QMessageBox::NoButton, parent);
    for (DialogButton b : buttons) box.addButton(toQt(b));
    box.setDefaultButton(toQt(unattendedChoice(buttons, defaultButton)));
    box.exec();
    // With no clicked button this is NoButton, which toQt never yields, so the loop below finds no
    // match and the closing rules apply.
    const auto clicked = box.standardButton(box.clickedButton());
    for (DialogButton b : buttons)
      if (toQt(b) == clicked) return b;
    // Closed with the window's close button: the cancelling choice when there is one.
    for (DialogButton b : {DialogButton::Cancel, DialogButton::No, DialogButton::Abort})
      if (buttons.contains(b)) return b;
    // Reached when none of the three is offered: {Retry, Ignore} with default Ignore gives Ignore.
    return unattendedChoice(buttons, defaultButton);
  }
  QString openFile(QWidget *parent, const QString &caption, const QString &dir,
                   const QString &filter) override {
    if (!widgetsAvailable()) return fallback_.openFile(parent, caption, dir, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
  }
  QStringList openFiles(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter) override {
    if (!widgetsAvailable()) return fallback_.openFiles(parent, caption, dir, filter);
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
  }
  QString saveFile(QWidget *parent, const QString &caption, const QString &dir,
                   const QString &filter) override {
    if (!widgetsAvailable()) return fallback_.saveFile(parent, caption, dir, filter);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
  }
  QString saveFileWithFilter(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                             QString *selectedFilter) override {
    // The fallback goes to plain saveFile, so selectedFilter keeps the caller's value.
    if (!widgetsAvailable()) return fallback_.saveFile(parent, caption, dir, filter);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
  }
  QString chooseFolder(QWidget *parent, const QString &caption, const QString &dir) override {
    if (!widgetsAvailable()) return fallback_.chooseFolder(parent, caption, dir);
    return QFileDialog::getExistingDirectory(parent, caption, dir);
  }

 private:
  // Checked on each call, not stored, because the application object may be made after this one.
  // The cast gives null both when there is no application and when it is not a QApplication.
  static bool widgetsAvailable() {
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
  }
  AutoDialogs fallback_;
};

Dialogs *g_replacement = nullptr;

}  // namespace

void Dialogs::info(QWidget *parent, const QString &text, const QString &caption) {
  message(parent, text, caption, DialogIcon::Information, {DialogButton::Ok}, DialogButton::Ok);
}

void Dialogs::error(QWidget *parent, const QString &text, const QString &caption) {
  message(parent, text, caption, DialogIcon::Error, {DialogButton::Ok}, DialogButton::Ok);
}

bool Dialogs::askYesNo(QWidget *parent, const QString &text, const QString &caption,
                       bool defaultYes) {
  // Any answer but Yes counts as false, and an unattended run returns defaultYes.
  return message(parent, text, caption, DialogIcon::Question, {DialogButton::Yes, DialogButton::No},
                 defaultYes ? DialogButton::Yes : DialogButton::No) == DialogButton::Yes;
}

Dialogs &dialogs() {
  // Tested before the environment, so a test's replacement wins even under QX_DIALOGS=auto.
  if (g_replacement) return *g_replacement;
  static AutoDialogs automatic;
  static QtDialogs qt;
  // Read on each call, so a change applies from the next one. Case and outer spaces are ignored: "
  // AUTO " matches, while an unset variable reads as empty and selects Qt.
  if (qgetenv("QX_DIALOGS").trimmed().compare("auto", Qt::CaseInsensitive) == 0) return automatic;
  return qt;
}

// Only the pointer is kept, without a lock: the replacement must outlive its use, until another or
// nullptr is set.
void setDialogs(Dialogs *replacement) { g_replacement = replacement; }

}  // namespace qx::platform
