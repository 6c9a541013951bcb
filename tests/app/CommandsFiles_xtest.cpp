// The command sweep's slice of files and information, playback, seeking and bookmarks, and the
// playlist's switches: each command, pressed in the real player on a real X server, acts or says
// why (CommandsRun.h).
#include "CommandsRun.h"

namespace {

class CommandsFiles : public commandsrun::CommandsProgram {};

TEST_F(CommandsFiles, EveryCommandActsOrSaysWhy) { runSlice(commandsrun::filesSteps()); }

}  // namespace
