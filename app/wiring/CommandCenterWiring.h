#pragma once
// The command table's hooks into the running player, kept apart from the table itself so that
// the table can be used and tested without the core object.
#include "core/CommandCenter.h"

// Over the core and the main window's services: settings Core->Prefs, the main window's handle,
// its stay-on-top button and its buttons' enabled states, language texts, the on-screen display,
// bring-to-front and the subtitle state.
TCommandCenter::Hooks CoreCommandCenterHooks();
// Every hook of the running player's table: CoreCommandCenterHooks, and the check marks kept
// by the built-in buttons, the playlist's end-of-list power flags and the picture model's
// aspect ratio.
TCommandCenter::Hooks PlayerCommandCenterHooks();
