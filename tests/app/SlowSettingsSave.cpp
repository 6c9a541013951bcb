// Loaded into the player (LD_PRELOAD) by the stuck-open exit test: each replace of the settings
// file "QX.xml" takes 12 s, as on a slow or overloaded disk, which is longer than the exit's
// watchdog waits once an open was left behind (10 s). Every other rename goes through at once.
#include <dlfcn.h>

#include <cstring>

#include <unistd.h>

extern "C" __attribute__((visibility("default"))) int rename(const char *from, const char *to) {
  using Rename = int (*)(const char *, const char *);
  static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
  const char *slash = std::strrchr(to, '/');
  if (std::strcmp(slash ? slash + 1 : to, "QX.xml") == 0) ::sleep(12);
  return real(from, to);
}
