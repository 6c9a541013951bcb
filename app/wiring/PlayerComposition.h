#pragma once
// The real player put together in one place: the core's module factories (Modules()), the skin
// engine's services, the file-open windows, the options dialog, the core object with the
// command line's playlist steps, and the main window. The program body calls ComposePlayer
// once; whole-program tests call it the same way. GUI thread only.
#include <QStringList>

class TCore;

// Registers every factory and service, makes the core object (TCore.Create, then PostCreate,
// which ends the process when a running copy takes the command line over) and the main window,
// hidden until TCore.ShowGUI. `Core` and `frMain` are set on return; the core is returned.
// `holderFoundSilent`: the copy on the channel the launcher found not answering (-1: not known
// which; 0: none; TCore::HolderFoundSilent); `replacedHung`: this restart gave up waiting for the copy it
// replaces (TCore::ReplacedCopyHung).
TCore *ComposePlayer(const QStringList &arguments, qint64 holderFoundSilent = 0, bool replacedHung = false);
