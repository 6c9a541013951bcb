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
// The lines are made on the calling thread (the stamp is the call's time, the indent changes
// under a lock, so stamps and indents follow the order the lines are written in) and handed to
// the log's own writer thread, which writes them in that order as soon as they come: the log's
// file (on a share that stopped answering, or a link to anything) holds that thread alone, never
// the caller. Lines waiting to be written take at most kSessionLogQueueBytes; those beyond are
// dropped, and the first line written after says how many. When the log is closed a call costs
// one flag test.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>

// Logs one line (queued for the writer); nothing when the log is closed or `text` is empty. Any
// thread.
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

// Lines waiting for the writer take at most this much (UTF-16 text); further lines are dropped.
constexpr qsizetype kSessionLogQueueBytes = 4 * 1024 * 1024;
// The longest the log's close, or the drain at the process's end, waits for the writer.
constexpr int kSessionLogDrainMs = 200;

// Starts the log's writer thread now: a thread's start waits while a library loads (the
// renderer's, at the start), and the log's open must not wait for that.
void StartSessionLogAhead();

// Runs once before the program body: consumes the deletion markers "QX_log_del.txt" and
// "QX_xml_to_del.txt" in the data folder and the program folder, then opens the existing
// "QX.log" (program folder first, then data folder), empties it and writes "= Session Start =".
// Also routes the platform layer's reports into the log. Calling it again while open does
// nothing. Folders default to qx::platform::programDir() / userDataRoot().
// These file calls run on the writer thread; the caller waits for them at most
// qx::platform::kDataFileWaitMs of their own time (longer, 2 s at most, while the writer waits
// for a busy processor rather than for a file). Not answered by then, the session runs
// without a log (SessionLogOpen stays false, SettingsMarkerConsumed too), says so once on
// standard error, and what the writer finds later is left alone. Only a regular file (through
// links) is taken for the log: a FIFO, socket or device is never opened (said on standard error).
// A log that another session holds (a copy running beside this one) is added to, not emptied;
// `takeOver`: that session is the copy this one replaces, which did not end (a restart that
// gave up waiting for it), and the log is emptied all the same: this session's log is its own
// (the other's lines, should it wake, follow this one's).
void OpenSessionLog(bool takeOver = false);
void OpenSessionLog(const QString &programFolder, const QString &dataFolder, bool takeOver = false);
// The orderly end of the process (halts only): queues "= Session End =", closes the log and
// waits for the writer to write what is left and close the file, at most kSessionLogDrainMs and,
// on the window's thread at the exit, at most what the exit's budget leaves
// (qx::platform::WriteWaitLeft) but 50 ms at least; a writer that waits for a busy processor
// rather than for its file is waited for longer, 2 s at most. A writer held by its file is left
// to itself.
void CloseSessionLog();
// Waits until the lines logged before the call are written, at most `waitMs` and by the same
// rule as CloseSessionLog; the log stays open (the normal end, which has no closing line, before
// the process ends). True when they were written (or no log is open).
bool FlushSessionLog(int waitMs = kSessionLogDrainMs);

// The path of the open log file (empty when closed).
QString SessionLogPath();

// The time stamp text for `seconds` since opening: "[002:05,5000]" for 125.5 s.
QString FormatLogStamp(double seconds);
