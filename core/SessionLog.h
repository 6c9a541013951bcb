#pragma once
// The session log "QX.log": one time-stamped, indented line per reported step.
//
// The log is written only when "QX.log" already exists at start, beside the program
// (qx::platform::programDir()) or else in the user's data folder
// (qx::platform::userDataRoot()); the log never creates the file. At opening the file is
// emptied, gets a UTF-16 LE byte-order mark and the line "= Session Start =".
//
// Line format: "[mmm:ss,ffff]" (minutes, seconds, ten-thousandths since opening) + indent +
// text + CR LF, UTF-16 LE. A text starting with "+" opens a step: it is written with the
// current indent, then the indent grows by three blanks. A text starting with "-" closes a
// step: the indent shrinks by three blanks first. By convention " text" is a note and "!text"
// a failure.
//
// Usage:   LogMsg("+TCore.LoadModules"); ... LogMsg(" skin loaded"); ... LogMsg("-TCore.LoadModules");
//          LogMsgW(QStringLiteral(" file: ") + path);
//
// All calls are thread-safe: each line (stamp, indent and text) is written whole with one
// write, and the indent changes under the same lock. When the log is closed a call costs one
// flag test.
#include <QByteArray>
#include <QString>

#include <atomic>

// Writes one line; nothing when the log is closed or `text` is empty. Any thread.
void LogMsgW(const QString &text);
// 8-bit text is taken as UTF-8.
void LogMsg(const char *text);
void LogMsg(const QByteArray &text);
inline void LogMsg(const QString &text) { LogMsgW(text); }

// Set while the log file is open (the main window's caption and the renderer set-up read it).
extern std::atomic<bool> SessionLogOpen;
// Set when the settings-reset marker "QX_xml_to_del.txt" of the data folder was consumed at
// start (the settings loader then treats the settings as not portable).
extern std::atomic<bool> SettingsMarkerConsumed;

// Runs once before the program body: consumes the deletion markers "QX_log_del.txt" and
// "QX_xml_to_del.txt" in the data folder and the program folder, then opens the existing
// "QX.log" (program folder first, then data folder), empties it and writes "= Session Start =".
// Also routes the platform layer's reports into the log. Calling it again while open does
// nothing. Folders default to qx::platform::programDir() / userDataRoot().
// A log that another session holds (a copy running beside this one) is added to, not emptied;
// `takeOver`: that session is the copy this one replaces, which did not end (a restart that
// gave up waiting for it), and the log is emptied all the same: this session's log is its own
// (the other's lines, should it wake, follow this one's).
void OpenSessionLog(bool takeOver = false);
void OpenSessionLog(const QString &programFolder, const QString &dataFolder, bool takeOver = false);
// The orderly end of the process (halts only): writes "= Session End =" and closes the file.
void CloseSessionLog();

// The path of the open log file (empty when closed).
QString SessionLogPath();

// The time stamp text for `seconds` since opening: "[002:05,5000]" for 125.5 s.
QString FormatLogStamp(double seconds);
