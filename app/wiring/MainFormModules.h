#pragma once
// The module factories of the player program over the main form: command table, command
// executor, application logic, per-file settings, the playlist with its player, the playback
// facade, the skin engine, the global hot keys, the remote-control client and the main window
// itself; and the command line's playlist steps of the core. ComposePlayer
// (PlayerComposition.h) calls these before the core object is created, respectively right
// after; whole-program tests that make the form themselves call them the same way.

// Fills Modules() with every factory and installs the skin engine's services.
void RegisterMainFormModules();
// Gives Core the playlist steps of ProcessCmdLine (add as a single add, play an entry, the
// video-file test). Core must exist.
void InstallCmdLineSteps();
