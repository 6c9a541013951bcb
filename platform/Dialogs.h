#pragma once
// Message boxes, questions and file choosers go through this interface, so tests replace it
// and no test blocks on a window. With QX_DIALOGS=auto the default implementation answers
// every call with its default button and logs it instead of showing it.
#include "platform/PlatformLog.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace qx::platform {

enum class DialogButton { Ok, Cancel, Yes, No, Abort, Retry, Ignore };
enum class DialogIcon { None, Information, Warning, Error, Question };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows a message with the given buttons; returns the one chosen (the default when unattended).
  virtual DialogButton message(QWidget *parent, const QString &text, const QString &caption,
                               DialogIcon icon, QList<DialogButton> buttons,
                               DialogButton defaultButton) = 0;
  // File choosers: empty / empty list when cancelled.
  virtual QString openFile(QWidget *parent, const QString &caption, const QString &dir,
                           const QString &filter) = 0;
  virtual QStringList openFiles(QWidget *parent, const QString &caption, const QString &dir,
                                const QString &filter) = 0;
  virtual QString saveFile(QWidget *parent, const QString &caption, const QString &dir,
                           const QString &filter) = 0;
  virtual QString chooseFolder(QWidget *parent, const QString &caption, const QString &dir) = 0;
  // A save chooser that also tells the filter chosen: `selectedFilter` names the one shown first
  // and receives the one the user chose. By default saveFile, the filter left as it was.
  virtual QString saveFileWithFilter(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter, QString *selectedFilter) {
    (void)selectedFilter;
    return saveFile(parent, caption, dir, filter);
  }

  // True when the dialogs are shown to a user, so a window of the program's own may be shown
  // modally too; false for the unattended answerer and for replacements made by tests.
  virtual bool interactive() const { return false; }

  // Convenience wrappers over message().
  void info(QWidget *parent, const QString &text, const QString &caption = QString());
  void error(QWidget *parent, const QString &text, const QString &caption = QString());
  bool askYesNo(QWidget *parent, const QString &text, const QString &caption = QString(),
                bool defaultYes = false);
};

// The dialogs in use: Qt's own, or the unattended answerer under QX_DIALOGS=auto.
Dialogs &dialogs();
// Tests install their own (nullptr restores the default). Not owned.
void setDialogs(Dialogs *replacement);

}  // namespace qx::platform
