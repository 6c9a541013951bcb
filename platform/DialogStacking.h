#pragma once
// Dialogs above the window they were opened from. A window kept on top (the advanced playlist,
// a main window set to stay on top) lies in the window manager's upper layer; a dialog owned by
// another window (most are the main window's) is stacked in the normal layer, under it, where
// its controls are hidden. A dialog shown while one of the program's windows kept on top (or a
// dialog of one) is the active one is made transient for that window: the window manager then
// stacks it above it, in its layer. Only the stacking changes: the dialog keeps its owner (and
// lifetime) and its modality.

namespace qx::platform {

// Watches the application's dialogs from now on (once; later calls do nothing). GUI thread.
void keepDialogsAboveTheirWindow();

}  // namespace qx::platform
