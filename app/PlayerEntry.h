#pragma once
// The entry point of the player library (bin/libQXPlayer.so): the whole life of the player
// process once the launcher (Launcher.cpp) found no running copy to hand its command line to.
// `argc` and `argv` are the process's own, unchanged; the result is the process's exit code.

extern "C" int QXPlayerMain(int argc, char **argv);

// The name the launcher looks the entry point up by (dlsym).
inline constexpr char kPlayerEntryName[] = "QXPlayerMain";
