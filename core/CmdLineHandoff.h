#pragma once
// The hand-off of a second start's command line to the running copy, and the running copy's
// queue drain.
//
// Hand-off text: the local time as whole milliseconds since 30 December 1899, "|", the
// sender's current folder, "|", "IgnorePlaylist|" and the sender's command line. The command
// line is the argument list joined by blanks; an argument that is empty or holds a blank, a
// tab or a double quote is enclosed in double quotes with every inner double quote doubled,
// so SplitCommandLine gives back exactly the arguments (quotes and non-ASCII included).
//
// Wiring in TCore:
//   PostCreate:  proxy_ = std::make_unique<TAppProxy>("Velvane" + Prefs "Zarar.N_QX");
//                if (CheckForSecondCopy(*proxy_, Prefs.get(), *CmdParams, arguments)) Halt();
//   TimerTick:   PlayParam(*proxy_, LastParamTime, [this](const QStringList &a) { ProcessCmdLine(a); });
//   DeactivateProxy: proxy_->SetActive(false);
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CXMLPrefs;
class TAppProxy;
class TCmdParams;

// Milliseconds since 30 December 1899 of a local date and time.
qint64 HandoffStamp(const QDateTime &localTime);

QString JoinCommandLine(const QStringList &args);
QStringList SplitCommandLine(const QString &commandLine);

QString BuildHandoffText(const QDateTime &now, const QString &folder, const QStringList &args);

struct THandoff {
  qint64 stamp = 0;         // 0 when the stamp is not a number
  QString folder;
  QString commandLine;      // begins with "IgnorePlaylist|"
  QStringList args;         // the sender's arguments (program first)
};
// Splits a hand-off text; nothing when it lacks the two "|". A folder that holds "|" is
// kept whole (the folder ends where "|IgnorePlaylist|" begins).
std::optional<THandoff> ParseHandoffText(const QString &text);

// True when this start must hand over instead of running: several instances are not allowed
// ("FrontEnd.MultiInstance" off) and neither "/NEW" nor "/INFO" is on the command line.
bool ShouldHandOff(const CXMLPrefs *prefs, const TCmdParams &params);

// The single-instance check: hands the command line to a running copy when one answers and
// ShouldHandOff holds (true: the caller ends the process); otherwise makes this copy the one
// that answers (false). `args` is the process's argument list, program first.
bool CheckForSecondCopy(TAppProxy &proxy, const CXMLPrefs *prefs, const TCmdParams &params,
                        const QStringList &args);

// Drains the queue: each text becomes the current folder and one call of `processCmdLine`
// with the sender's arguments; texts without two "|" are dropped. GUI thread.
void PlayParam(TAppProxy &proxy, QDateTime &lastParamTime,
               const std::function<void(const QStringList &args)> &processCmdLine);
