#pragma once
// Where the skin engine's readers report what they refused or could not read: one line per
// event to the session log. Tests may also observe the lines through a sink.
#include <QString>

#include <functional>

// Writes `text` as one session-log line (and hands it to the sink when one is set).
void SkinLog(const QString &text);
// Replaces the observer of skin log lines (none by default); returns the previous one.
std::function<void(const QString &)> SetSkinLogSink(std::function<void(const QString &)> sink);
