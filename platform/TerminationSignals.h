#pragma once
// The three signals that ask the program to end (SIGTERM, SIGINT, SIGHUP) and how a thread holds
// or opens them. Header only, with no library of its own: the launcher and a forked child use it.
//
// A program holds them before it starts any thread: then no thread takes them at an arbitrary
// moment; they stay pending until the program reads them (TerminationRequests.h).
#include <csignal>
#include <pthread.h>

namespace qx::platform {

inline sigset_t TerminationSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

// Holds the three in the calling thread and in every thread it starts from now on.
inline void HoldTerminationSignals() {
  const sigset_t set = TerminationSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Opens them again in the calling thread (a program started with them held).
inline void OpenTerminationSignals() {
  const sigset_t set = TerminationSignalSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// In a forked child, before its exec or its work: the default actions, open (async-signal-safe).
inline void OpenTerminationSignalsInChild() {
  const sigset_t set = TerminationSignalSet();
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace qx::platform
