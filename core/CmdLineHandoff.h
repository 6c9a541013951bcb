#pragma once
// The hand-off text a second start sends to the running copy, and whether a start hands off.
//
// Hand-off text: the local time as whole milliseconds since 30 December 1899, "|", the
// sender's current folder, "|", "IgnorePlaylist|" and the sender's command line. The command
// line is the argument list joined by blanks; an argument that is empty or holds a blank, a
// tab or a double quote is enclosed in double quotes with every inner double quote doubled,
// so SplitCommandLine gives back exactly the arguments (quotes and non-ASCII included).
//
// QtCore only (the program's launcher hands off with it); the single-instance check and the
// queue drain over the channel are in SingleInstance.h.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class CXMLPrefs;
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
