#pragma once
// The second start's fast way out: at the top of main, before the application object, the
// session log or any window exists, a start that would hand its command line to a running
// copy does so over a plain socket and ends.
//
// It takes this way only where the ordinary check (CheckForSecondCopy in TCore::PostCreate)
// is certain to decide the same: the settings file of the data folder is read without
// writing anything, and every case it cannot judge from outside the ordinary start-up (a
// settings-reset marker, settings of another program build, an unreadable settings file, an
// argument Qt itself might take, "/INSTALL" or "/UNINSTALL") is left to the ordinary start.
// The running copy answers once the text is queued, so the sender never waits for it to act.
#include <QString>
#include <QStringList>

#include <optional>

// The inputs the decision needs, read from outside the application object.
struct TEarlyHandoffInputs {
  QStringList args;        // the process's arguments, program first
  QString programDir;      // the folder of the program file (QX_PROGRAM_DIR honoured)
  QString userDataRoot;    // qx::platform::userDataRoot()
  bool isAdmin = false;
};

// The channel's class name ("Velvane" + "Zarar.N_QX") when this start must hand off; nothing
// when it must not, or when the ordinary start has to judge. Reads files only.
std::optional<QString> EarlyHandoffClass(const TEarlyHandoffInputs &in);

// What the early hand-off came to.
enum class TEarlyHandoff {
  NotDone,     // not this start's to judge, or nobody listens: the ordinary start decides
  HandedOver,  // a running copy queued the text, or took it whole without answering in time:
               // the caller ends the process with exit code 0
  CopySilent,  // the copy on the channel neither answered nor showed life (THandoffPatience):
               // the ordinary start does not wait for it again
};

// Hands the command line over when EarlyHandoffClass names a channel. `listener`: set to the
// process that listened on it (0 when none or not known).
TEarlyHandoff HandOffBeforeApplication(int argc, char **argv, qint64 *listener = nullptr);
