// Loaded into the player (LD_PRELOAD) by the test of a pause right after a change of file on a
// busy machine: it stands in for libmpv's asynchronous requests (the renderer library finds the
// preloaded ones first). While the file that BUSY_CORE_ARM names exists, each request the main
// thread (the player's window) makes takes 10 ms more (a window that gets a small share of the
// processors), and the main thread's first write of "pause" since the file appeared begins a
// spell in which the core takes nothing, until the file is gone (30 s at most): that request and
// every later one, of any thread, reach the core in the order made once the spell is over (a
// core that lost the processor).
#include <dlfcn.h>
#include <fcntl.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <mpv/client.h>
#include "MpvPreload.h"
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using mpvpreload::onMainThread;
using mpvpreload::real;

bool armed() {
  const char *arm = std::getenv("BUSY_CORE_ARM");
  struct stat st {};
  return arm && ::syscall(SYS_newfstatat, AT_FDCWD, arm, &st, 0) == 0;
}

using Clock = std::chrono::steady_clock;

std::mutex queueMutex;
std::condition_variable queueWake;
std::deque<std::function<void()>> queued;  // requests made during or after the spell, in order
bool spell = false;       // the core takes nothing now
bool spellUsed = false;   // the spell of this arming began
bool forwarding = false;  // the forwarding thread runs
bool wasArmed = false;

// Holds the requests until the file is gone (30 s at most), then hands them to the core in order.
void forward() {
  const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
  while (armed() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::unique_lock<std::mutex> lock(queueMutex);
  spell = false;
  while (!queued.empty()) {
    std::function<void()> next = std::move(queued.front());
    queued.pop_front();
    lock.unlock();
    next();
    lock.lock();
  }
  forwarding = false;
  queueWake.notify_all();
}

// Runs `send` now, or in order behind the requests queued; `pauseWrite` may begin the spell.
int route(bool pauseWrite, std::function<int()> send) {
  const bool main = onMainThread();
  const bool on = armed();
  if (main && on) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::unique_lock<std::mutex> lock(queueMutex);
  if (on && !wasArmed) spellUsed = false;
  wasArmed = on;
  if (on && main && pauseWrite && !spellUsed) {
    spellUsed = spell = true;
    if (!forwarding) {
      forwarding = true;
      std::thread(forward).detach();
    }
  }
  if (!forwarding) {
    lock.unlock();
    return send();
  }
  queued.push_back([send] { send(); });
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int mpv_set_property_async(mpv_handle *h, uint64_t id, const char *name,
                                                                             mpv_format format, void *data) {
  static const auto next = real<int (*)(mpv_handle *, uint64_t, const char *, mpv_format, void *)>("mpv_set_property_async");
  // The value is copied for a request sent later.
  std::string property = name, text;
  int flag = 0;
  int64_t integer = 0;
  double number = 0;
  switch (format) {
    case MPV_FORMAT_FLAG: flag = *static_cast<int *>(data); break;
    case MPV_FORMAT_INT64: integer = *static_cast<int64_t *>(data); break;
    case MPV_FORMAT_DOUBLE: number = *static_cast<double *>(data); break;
    case MPV_FORMAT_STRING: text = *static_cast<char **>(data) ? *static_cast<char **>(data) : ""; break;
    case MPV_FORMAT_NODE: {
      // A list of texts (the only node the renderer writes).
      const auto *node = static_cast<const mpv_node *>(data);
      std::vector<std::string> items;
      if (node->format == MPV_FORMAT_NODE_ARRAY && node->u.list)
        for (int i = 0; i < node->u.list->num; ++i)
          items.emplace_back(node->u.list->values[i].format == MPV_FORMAT_STRING ? node->u.list->values[i].u.string : "");
      return route(false, [=]() mutable {
        std::vector<mpv_node> values(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
          values[i].format = MPV_FORMAT_STRING;
          values[i].u.string = items[i].data();
        }
        mpv_node_list list{int(values.size()), values.data(), nullptr};
        mpv_node array;
        array.format = MPV_FORMAT_NODE_ARRAY;
        array.u.list = &list;
        return next(h, id, property.c_str(), MPV_FORMAT_NODE, &array);
      });
    }
    default:
      return route(false, [=] { return next(h, id, property.c_str(), format, data); });
  }
  return route(property == "pause", [=]() mutable {
    char *t = text.data();
    void *value = format == MPV_FORMAT_FLAG ? static_cast<void *>(&flag)
                  : format == MPV_FORMAT_INT64 ? static_cast<void *>(&integer)
                  : format == MPV_FORMAT_DOUBLE ? static_cast<void *>(&number)
                                                : static_cast<void *>(&t);
    return next(h, id, property.c_str(), format, value);
  });
}

extern "C" __attribute__((visibility("default"))) int mpv_get_property_async(mpv_handle *h, uint64_t id, const char *name,
                                                                             mpv_format format) {
  static const auto next = real<int (*)(mpv_handle *, uint64_t, const char *, mpv_format)>("mpv_get_property_async");
  std::string property = name;
  return route(false, [=] { return next(h, id, property.c_str(), format); });
}

extern "C" __attribute__((visibility("default"))) int mpv_command_async(mpv_handle *h, uint64_t id, const char **args) {
  static const auto next = real<int (*)(mpv_handle *, uint64_t, const char **)>("mpv_command_async");
  std::vector<std::string> copy;
  for (const char **a = args; a && *a; ++a) copy.emplace_back(*a);
  return route(false, [=] {
    std::vector<const char *> argv;
    for (const std::string &a : copy) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return next(h, id, argv.data());
  });
}
