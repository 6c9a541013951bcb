// The command sweep's slice of the window's modes, the playlist panel and the exit command: each
// command, pressed in the real player on a real X server, acts or says why (CommandsRun.h).
#include "CommandsRun.h"

namespace {

class CommandsWindow : public commandsrun::CommandsProgram {};

TEST_F(CommandsWindow, EveryCommandActsOrSaysWhy) { runSlice(commandsrun::windowSteps()); }

}  // namespace
