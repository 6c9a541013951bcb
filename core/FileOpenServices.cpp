/*
 * Holds one process-wide pointer to the file-open windows, without owning them.
 */
#include "core/FileOpenServices.h"

namespace {
FileOpenWindows *g_fileOpenWindows = nullptr;
}  // namespace

FileOpenWindows *fileOpenWindows() { return g_fileOpenWindows; }
void setFileOpenWindows(FileOpenWindows *windows) { g_fileOpenWindows = windows; }
