#pragma once
// Spare threads: threads started ahead that wait for a job, so that a job can begin while a
// thread could not be started. While a library loads (the renderer library on its worker at the
// start), the dynamic loader holds back every other thread's start until the load ends; the
// player's first jobs (walking a folder, reading a list named on the command line) run on a
// spare thread meanwhile.
//
// A spare thread runs one job at a time and then waits for the next; one that waited
// kIdleMs without a job ends. Jobs given while no spare thread waits get a thread of their own.
// Thread-safe.
#include <functional>

namespace qx::platform {

// Starts `count` spare threads (beyond those waiting already); each runs `setUp` first (a
// thread's own data, set up before a library load holds the loader's lock). Returns once every
// thread has run it (at most about 5 s).
void StartSpareThreads(int count, const std::function<void()> &setUp = {});
// Runs `job` on a waiting spare thread, else on a new detached thread.
void RunOnSpareThread(std::function<void()> job);

}  // namespace qx::platform
