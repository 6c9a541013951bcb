#pragma once
// The items of a drop on the player's windows, read from the drop's data. Widget-free, so the
// fuzz build links it alone.
#include <QStringList>

class QMimeData;

// The dropped items in order: local files as absolute paths, other addresses as they are. Items
// that name nothing definite (an empty or relative path, an address without a scheme) and items
// holding a NUL, which no file name can, are left out.
QStringList DroppedPaths(const QMimeData *data);
