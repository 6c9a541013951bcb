#pragma once
// The playlist's check for vanished files: every entry that is not an address and whose file no
// longer exists (its folder or mount gone included) is marked missing. The check only marks;
// it never clears a mark.
#include <QString>

#include <functional>

class TPlayEntryList;

// Marks the missing entries; the number of entries newly marked.
int MarkMissingFiles(TPlayEntryList &entries, const std::function<bool(const QString &)> &exists);
