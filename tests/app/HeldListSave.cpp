// Loaded into the player (LD_PRELOAD) by the single-copy test: the replace of the kept list
// "QX.qxp" never returns, as on a network or FUSE mount that stopped answering, so the exit
// that saves it keeps the process alive for good. Before it blocks, it makes "<target>.held"
// (the test waits for that file). Every other rename goes through at once.
#include <dlfcn.h>
#include <fcntl.h>

#include <cstring>
#include <string>

#include <unistd.h>

extern "C" __attribute__((visibility("default"))) int rename(const char *from, const char *to) {
  using Rename = int (*)(const char *, const char *);
  static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
  const char *slash = std::strrchr(to, '/');
  if (std::strcmp(slash ? slash + 1 : to, "QX.qxp") == 0) {
    const int marker = ::open((std::string(to) + ".held").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (marker >= 0) ::close(marker);
    for (;;) ::pause();
  }
  return real(from, to);
}
