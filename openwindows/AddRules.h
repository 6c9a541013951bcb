#pragma once
// Rules of the file-open windows as pure functions: the clearing of the playlist at the first
// add, file masks, the "last days" highlight and the days field. Widget-free.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qx::openwindows {

// The first add after the open-files command clears the playlist when "PlayList.AddReplacing"
// is 2 or more, or 1 while the window was opened by that command (open mode). The marker is
// lowered in every case. Returns whether to clear.
bool TakeClearOnFirstAdd(bool &replaceOnNextAdd, int addReplacing, bool openMode);

// The patterns of a mask such as "*.avi;*.mkv" (empty parts dropped).
QStringList MaskPatterns(const QString &mask);
// Whether a file name matches one of the mask's wildcard patterns ("*", "?"), without regard
// to letter case. An empty mask matches nothing.
bool MaskMatches(const QString &mask, const QString &fileName);

// An item is recent when `lastDays` > 0 and it is younger than that many days (fractions
// counted); an item whose date is unknown (invalid) never is.
bool IsRecentItem(const QDateTime &itemDate, int lastDays, const QDateTime &now);
// The days field on leaving it: not an integer "1", negative "0", 1000 or more "999".
QString NormalizeLastDays(const QString &text);

}  // namespace qx::openwindows

namespace qx::openwindows {
// A folder setting as a path: "~" and "~/..." stand for the home folder.
QString ExpandFolder(const QString &text);
}  // namespace qx::openwindows

#include <QRect>
#include <QList>

namespace qx::openwindows {
// The own open window's type size from its setting: below 8 gives 18, above 24 gives 24.
int OpenWinFontSize(int setting);
// The own open window's place: left and top raised to the monitor's edges and pulled back onto
// it when beyond them; width at least 520 and height at least 262, neither beyond the monitor.
QRect OpenWinPlacement(const QRect &saved, const QRect &monitor);
// The files a button of the own open window takes: every listed file with "all" ticked; else
// the current file alone (when it is selected; nothing otherwise) while fewer than two are
// selected; else the selected ones in list order.
QStringList OpenWinChosen(const QStringList &names, const QList<bool> &selected, int current, bool all);
}  // namespace qx::openwindows
