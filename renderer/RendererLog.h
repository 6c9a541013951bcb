#pragma once
// The renderer library's own log ("QX_video.log" named by the set-up record). Lines are
// appended with a time stamp while a log file is set; otherwise they are dropped.
#include <string>

namespace km {

// Sets (or with an empty path clears) the log file. Thread-safe.
void setLogFile(const std::string &path);
// Appends one line. Thread-safe; never throws.
void logLine(const std::string &line);

}  // namespace km
