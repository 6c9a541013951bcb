#pragma once
// The watch of held threads: the process's threads as the kernel shows them (/proc), those that
// wait in a system call other than an idle thread's sleep, the file such a call is on, and the
// threads that sat in one and the same call through a whole wait (stuck: nothing in the process
// ends such a call). The engine asks it on its event thread (what holds the core: the sound
// output, or a file) and on the open's thread (whether the file before let go of the engine).
#include <sys/types.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace km {

class HeldThreads {
 public:
  // Takes the threads' calls now, as the start of a wait. False when the kernel does not show
  // the threads.
  bool begin();
  // The threads, other than `known`, that sat in one and the same call since begin() (or the
  // last stuck()), never leaving it meanwhile (their count of giving up the processor
  // unchanged). The calls now become the start of the next wait.
  std::set<pid_t> stuck(const std::set<pid_t> &known);
  // The file one of the process's threads is held in a call on, of the media file `path` and
  // the stream files given with it: a read, an open, a stat or a close that does not return, on
  // the file itself (`file`: the media's path with its links resolved), whether through a
  // descriptor or before one exists, or, for the media file, on a thread of the demuxer (which
  // reads the media). Empty when none is. Only the threads that `counts` are looked at; a stream
  // file is looked for first, as its open runs on the core's threads too.
  static std::string heldOnFile(const std::string &path, const std::string &file,
                                const std::vector<std::string> &streams, const std::function<bool(pid_t)> &counts);

 private:
  // Where a thread waits in the kernel: its system call with arguments, stack and program
  // counter (its /proc "syscall" line), and how often it gave up the processor.
  struct Call {
    std::string call;
    long switches = -1;
  };
  // The threads of this process that wait in a system call other than an idle wait. False when
  // the kernel does not show them.
  static bool calls(std::map<pid_t, Call> &out);
  std::map<pid_t, Call> before_;
};

}  // namespace km
