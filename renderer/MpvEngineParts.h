#pragma once
// What the parts of the engine (MpvEngine*.cpp) share inside the library: the observed
// properties and their reply ids, the reply ids of the event thread's own requests, the open's
// ticket of its thread, the message layer's post function and the seconds text mpv takes.
#include "renderer/MpvEngine.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <locale>
#include <sstream>
#include <string>

namespace km {

// Properties watched by the event thread; the reply id is the index in this list.
// Those from kFirstSeen on are kept as a whole (seen_): what the window reads of them is served
// from there while the core does not answer.
enum ObservedId : uint64_t {
  kPause = 1, kIdle, kEof, kTimePos, kDuration, kPausedForCache,
  kFirstSeen, kTrackList = kFirstSeen, kChapterList, kChapter, kOsdWidth, kOsdHeight, kSpeed, kVolume,
  kCurrentAo, kSubTrack, kContainerFps
};
struct Observed {
  uint64_t id;
  const char *name;
  mpv_format format;
};
inline const Observed kObserved[] = {
    {kPause, "pause", MPV_FORMAT_FLAG},
    {kIdle, "idle-active", MPV_FORMAT_FLAG},
    {kEof, "eof-reached", MPV_FORMAT_FLAG},
    {kTimePos, "time-pos", MPV_FORMAT_DOUBLE},
    {kDuration, "duration", MPV_FORMAT_DOUBLE},
    {kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG},
    {kTrackList, "track-list", MPV_FORMAT_NODE},
    {kChapterList, "chapter-list", MPV_FORMAT_NODE},
    {kChapter, "chapter", MPV_FORMAT_INT64},
    {kOsdWidth, "osd-width", MPV_FORMAT_INT64},
    {kOsdHeight, "osd-height", MPV_FORMAT_INT64},
    {kSpeed, "speed", MPV_FORMAT_DOUBLE},
    {kVolume, "volume", MPV_FORMAT_DOUBLE},
    {kCurrentAo, "current-ao", MPV_FORMAT_STRING},
    {kSubTrack, "current-tracks/sub", MPV_FORMAT_NODE},
    {kContainerFps, "container-fps", MPV_FORMAT_DOUBLE},
};

// Reply ids of requests start here, far from the observed ids; below them, the event thread's own.
inline constexpr uint64_t kFirstReadId = 1u << 20;
inline constexpr uint64_t kLandingId = kFirstReadId - 1;        // where an exact seek landed
inline constexpr uint64_t kCommandNoAnswer = kFirstReadId - 2;  // a command whose answer no one needs
inline constexpr uint64_t kStreamsReadId = kFirstReadId - 3;    // the stream list after a late addition

using PostFn = int (*)(uint32_t, uint32_t, uintptr_t, intptr_t);

inline PostFn postFunction() {
  static PostFn fn = reinterpret_cast<PostFn>(dlsym(RTLD_DEFAULT, "QX_PostMessage"));
  return fn;
}

inline std::string secondsText(double seconds) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s.precision(6);
  s << std::fixed << seconds;
  return s.str();
}

// The process's main thread: the player's window lives there.
inline bool onMainThread() {
  static thread_local const bool main = pid_t(::syscall(SYS_gettid)) == ::getpid();
  return main;
}

// The open's own thread carries the ticket of its open: its waits end when the open is cancelled.
extern thread_local const uint64_t *tOpenTicket;

}  // namespace km
