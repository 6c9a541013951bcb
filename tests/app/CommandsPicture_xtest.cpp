// The command sweep's slice of the picture, its information, the chapters and the disc menus:
// each command, pressed in the real player on a real X server, acts or says why (CommandsRun.h).
#include "CommandsRun.h"

namespace {

class CommandsPicture : public commandsrun::CommandsProgram {};

TEST_F(CommandsPicture, EveryCommandActsOrSaysWhy) { runSlice(commandsrun::pictureSteps()); }

}  // namespace
