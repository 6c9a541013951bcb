#pragma once
// The engine's requests to its core and their answers, which MpvEngine composes: the requests
// sent and not answered yet (by reply id) with what each asks, the writes of the window and the
// event thread held back as the newest of their kind (merged) while one of the kind is
// unanswered, and the order in which writes of a kind are asked for and sent. Used under the
// engine's lock; `sendTurn` is taken before it.
#include "renderer/EngineNode.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace km {

// A property value as written, to be written again on a fresh instance.
struct Written {
  mpv_format format = MPV_FORMAT_STRING;  // or FLAG, DOUBLE, INT64, NODE_ARRAY (of strings)
  std::string text;
  double number = 0;
  std::vector<std::string> list;
  bool operator==(const Written &o) const {
    return format == o.format && text == o.text && number == o.number && list == o.list;
  }
};

class RequestBook {
 public:
  // A request sent to the core and not yet answered.
  struct Answer {
    bool answered = false;
    bool waiting = true;    // its sender waits for it
    bool timedOut = false;  // its sender gave up waiting (counted in `abandoned`)
    int error = 0;
    Node value;
    uint64_t at = 0;
    std::chrono::steady_clock::time_point sent;
    // The observed property a read asks for, whose answer (in mpv's order of events, so newer
    // than every change seen before it) also becomes what the event thread last saw of it.
    const char *seen = nullptr;
    std::string read;   // the property a read asks for
    std::string merge;  // the kind of a write (Request::merge)
    std::string written;  // the property a write sets
    Node writtenValue;    // the value it sets
    bool streamFile = false;  // a stream file's addition no one waited for: the window is told
  };
  // A write held back: the newest of its kind, sent once the one in flight is answered.
  struct Merged {
    uint64_t seq = 0;  // Request::seq
    bool isCommand = false;
    std::vector<std::string> args;  // a command
    std::string name;               // a property write
  };

  // Whether a request has gone unanswered for longer than `bound`, or one was given up on.
  bool late(std::chrono::steady_clock::duration bound) const;
  // Whether a read of `name` is sent and not answered yet.
  bool readInFlight(const char *name) const;
  // Whether a write of kind `kind` is sent and not answered yet.
  bool writeInFlight(const std::string &kind) const;
  // The value of the newest write of property `name` held back or sent and not answered yet
  // (what the property is about to be); false when there is none.
  bool writtenInFlight(const char *name, Node &value) const;
  // The order of a write of a kind asked for now.
  uint64_t nextSeq() { return ++writeSeq_; }
  // A write of `kind` asked for as `seq` is about to be sent: false (not to be sent) when a newer
  // one of its kind was sent already.
  bool mayBeSent(const std::string &kind, uint64_t seq);

  std::map<uint64_t, Answer> answers;  // by reply id
  uint64_t lastId = 0;                 // the last reply id given
  size_t abandoned = 0;                // answers whose sender gave up waiting
  std::map<std::string, Merged> merged;         // the newest write of each kind held back
  std::map<std::string, Written> mergedValues;  // the value of each held-back property write
  std::mutex sendTurn;  // held while a write of a kind is registered and sent

 private:
  uint64_t writeSeq_ = 0;                      // the last order given
  std::map<std::string, uint64_t> sentSeq_;    // the newest order sent of each kind
};

}  // namespace km
