// The command sweep's slice of subtitles, audio, the application and the system, and the
// window's size: each command, pressed in the real player on a real X server, acts or says why
// (CommandsRun.h).
#include "CommandsRun.h"

namespace {

class CommandsSoundSystem : public commandsrun::CommandsProgram {};

TEST_F(CommandsSoundSystem, EveryCommandActsOrSaysWhy) { runSlice(commandsrun::soundSystemSteps()); }

}  // namespace
