#pragma once
// Chosen playlist entries recorded into the play history ("History.ini" of the data folder) as
// their media keys come. The files whose keys are still to be read are kept in
// "History.pending" beside it, each request with its date and comment, so that a run that ends
// before they are read (the exit, a crash) leaves them to the next start, which reads their keys
// and records them (ResumePendingHistory). Files whose keys cannot be read are named to the
// user. GUI thread.
#include "openwindows/OpenWindowsHost.h"

#include <QString>

// One request of "into the history": its id in the pending file, and what its records say.
struct THistoryRequest {
  QString id;
  QString endPlay;  // the date the records carry (when the entries were chosen)
  QString comment;  // empty: none
};

// A new request, dated now, with the comment the settings give.
THistoryRequest NewHistoryRequest(OpenWindowsHost &host);
// Records the keyed entries of `keys` told for `request` (an alert when the history cannot be
// read or written, or names files that could not be read) and keeps `keys.waiting` pending for
// it (the request leaves the pending file with its last telling). True when records were
// written.
bool RecordInHistory(OpenWindowsHost &host, const THistoryRequest &request, const OpenWindowsHost::EntryKeys &keys);
// The requests a run before left pending: their keys are read and they are recorded.
void ResumePendingHistory(OpenWindowsHost &host);
