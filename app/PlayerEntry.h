#pragma once
// The entry point of the player library (bin/libQXPlayer.so): the whole life of the player
// process once the launcher (Launcher.cpp) found no running copy to hand its command line to.
// `argc` and `argv` are the process's own, unchanged; `launch` holds the kLaunch bits below;
// `silentHolder` is the process the launcher's hand-off found not answering (0 when none or not
// known); the result is the process's exit code.

// The launcher's hand-off found the copy on the channel not answering (TEarlyHandoff::CopySilent).
inline constexpr unsigned kLaunchHolderSilent = 1;
// A restart whose wait for the copy it replaces ran out (that copy hangs at its exit): nothing
// was handed to that copy, and this one starts its own session log (kLaunchHolderSilent is set
// too: the copy is not waited for again).
inline constexpr unsigned kLaunchReplacedHung = 2;

extern "C" int QXPlayerMain(int argc, char **argv, unsigned launch, long long silentHolder);

// The name the launcher looks the entry point up by (dlsym).
inline constexpr char kPlayerEntryName[] = "QXPlayerMain";
