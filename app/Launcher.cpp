// The program QX: a second start hands its command line to the running copy and ends;
// otherwise the player library beside the program is loaded and runs the player.
//
// The program links QtCore and what the hand-off reads (settings file, channel) only, so a
// second start maps a handful of libraries; the player library brings Qt's GUI modules and
// everything else. Its file name comes from the build (QX_PLAYER_LIBRARY).
#include "app/PlayerEntry.h"
#include "core/EarlyHandoff.h"
#include "core/HandoffChannel.h"
#include "platform/TerminationSignals.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// The folder of the program file (symbolic links resolved), from the process itself.
std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  const std::string exe(path, size_t(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

}  // namespace

int main(int argc, char **argv) {
  // Until the player runs, a request to end ends this start at once (also one started with the
  // signals held).
  qx::platform::OpenTerminationSignals();
  // A restart of the player: the copy it replaces ends first (it holds the channel till then).
  // One that does not end in time hangs at its exit: the command line is not handed to it, and
  // this copy runs beside it without waiting for it on the channel.
  const bool replacedEnded = AwaitReplacedProcess();
  qint64 silentHolder = 0;
  const TEarlyHandoff handoff =
      replacedEnded ? HandOffBeforeApplication(argc, argv, &silentHolder) : TEarlyHandoff::CopySilent;
  if (handoff == TEarlyHandoff::HandedOver) return 0;
  unsigned launch = handoff == TEarlyHandoff::CopySilent ? kLaunchHolderSilent : 0u;
  if (!replacedEnded) launch |= kLaunchReplacedHung;

  const std::string folder = programFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "QX: cannot find the program's folder (/proc/self/exe is unreadable)\n");
    return 1;
  }
  // The player takes them on its window's thread; held before its library starts any thread.
  qx::platform::HoldTerminationSignals();
  const std::string library = folder + "/" QX_PLAYER_LIBRARY;
  // Global, so that the renderer library finds QX_PostMessage with dlsym(RTLD_DEFAULT, ...).
  void *player = ::dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!player) {
    std::fprintf(stderr, "QX: cannot load the player library: %s\n", ::dlerror());
    return 1;
  }
  auto *entry = reinterpret_cast<decltype(&QXPlayerMain)>(::dlsym(player, kPlayerEntryName));
  if (!entry) {
    std::fprintf(stderr, "QX: the player library %s has no entry point %s\n", library.c_str(),
                 kPlayerEntryName);
    return 1;
  }
  return entry(argc, argv, launch, handoff == TEarlyHandoff::CopySilent ? silentHolder : 0);
}
