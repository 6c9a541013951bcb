#pragma once
// Where the platform layer reports (the unattended dialog answerer, the registry store, the
// message layer): a sink the session log sets, else standard error. QtCore only, so the
// program's launcher can link what uses it without the widget layer. Any thread.
#include <QString>

#include <functional>

namespace qx::platform {

// Replaces the sink (an empty function restores standard error).
void setPlatformLogSink(std::function<void(const QString &)> sink);
void platformLog(const QString &line);

}  // namespace qx::platform
