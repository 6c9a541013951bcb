/*
 * Samples the process's threads from /proc, keeping for each one outside an idle wait its system
 * call line and its count of voluntary switches. Two samples taken a wait apart tell which threads
 * never moved: begin() stores the first in before_, and stuck() compares a new one with it.
 * heldOnFile() works from a fresh sample of its own and leaves before_ alone, so it needs no
 * begin().
 */
#include "renderer/HeldThreads.h"

#include "renderer/HeldCall.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace km {

namespace {

// The waits a thread with nothing to do sleeps in; a thread in one of them is not held.
bool idleWait(long nr) {
  static const std::set<long> idle = {
      SYS_futex, SYS_ppoll, SYS_pselect6, SYS_epoll_pwait, SYS_nanosleep, SYS_clock_nanosleep,
      SYS_rt_sigsuspend, SYS_rt_sigtimedwait, SYS_wait4, SYS_waitid,
#ifdef SYS_poll
      SYS_poll, SYS_select, SYS_epoll_wait, SYS_pause,
#endif
#ifdef SYS_epoll_pwait2
      SYS_epoll_pwait2,
#endif
  };
  return idle.count(nr) != 0;
}

std::string firstLine(const std::string &path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

bool HeldThreads::begin() { return calls(before_); }

std::set<pid_t> HeldThreads::stuck(const std::set<pid_t> &known) {
  std::map<pid_t, Call> now;
  calls(now);
  std::set<pid_t> held;
  for (const auto &[tid, call] : now) {
    auto was = before_.find(tid);
    // The same line alone is not enough: a thread repeating one identical read shows it too, but
    // its count moves on, say from 41 to 42. A thread missing from the earlier sample is not
    // reported.
    if (!known.count(tid) && was != before_.end() && was->second.call == call.call && was->second.switches == call.switches)
      held.insert(tid);
  }
  before_.swap(now);
  return held;
}

bool HeldThreads::calls(std::map<pid_t, Call> &out) {
  out.clear();
  DIR *dir = ::opendir("/proc/self/task");
  if (!dir) return false;
  bool shown = false;
  const pid_t self = pid_t(::syscall(SYS_gettid));  // it is reading these very files
  while (const dirent *entry = ::readdir(dir)) {
    const pid_t tid = pid_t(std::atol(entry->d_name));
    if (tid <= 0 || tid == self) continue;
    const std::string task = std::string("/proc/self/task/") + entry->d_name;
    const std::string call = firstLine(task + "/syscall");
    if (call.empty()) continue;
    // Set before the idle check, so a process whose other threads all sleep idle still counts as
    // shown.
    shown = true;
    char *end = nullptr;
    const long nr = std::strtol(call.c_str(), &end, 10);
    if (end == call.c_str() || nr < 0 || idleWait(nr)) continue;  // running, or sleeping idle
    std::ifstream status(task + "/status");
    Call &t = out[tid];
    t.call = call;
    // The match is anchored at the line's start, which keeps out "nonvoluntary_ctxt_switches:"; 24
    // is the label's length.
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) t.switches = std::atol(line.c_str() + 24);
  }
  ::closedir(dir);
  return shown;
}

std::string HeldThreads::heldOnFile(const std::string &path, const std::string &file,
                                    const std::vector<std::string> &streams, const std::function<bool(pid_t)> &counts) {
  std::map<pid_t, Call> now;
  calls(now);
  std::map<pid_t, std::string> files;
  for (const auto &[tid, call] : now)
    if (counts(tid)) files[tid] = fileOfCall(call.call);
  for (const auto &[tid, name] : files)
    for (const std::string &s : streams)
      if (!name.empty() && name == s) return s;
  // A thread named like a demuxer, opener or stream reader answers the media path whatever its
  // call is on.
  for (const auto &[tid, name] : files) {
    const std::string comm = firstLine("/proc/self/task/" + std::to_string(tid) + "/comm");
    if (comm.find("demux") != std::string::npos || comm.find("open") != std::string::npos ||
        comm.find("stream") != std::string::npos)
      return path;
    if (!path.empty() && !name.empty() && (name == file || name == path)) return path;
  }
  return std::string();
}

}  // namespace km
