// Requests to the engine's core and what is served to their callers: every read, write and
// command goes through request() as libmpv's asynchronous requests, and the event thread hands
// the answers over (book_.answers). The main thread waits a short while, other threads longer; when
// the core is late, reads are served from what the event thread last saw (seen_, the reports of
// position, length and pause). Runs on any calling thread; the answers come on the event thread.
#include "renderer/MpvEngine.h"
#include "renderer/MpvEngineParts.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QString>

#include "renderer/DecoderLists.h"
#include "renderer/RegularFileStream.h"
#include "renderer/RendererLog.h"
#include "renderer/WaitPolicy.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace km {

namespace {

// The name of the observed property `name` when it is kept as a whole (seen_) in `format`, as
// the list spells it; null for any other.
const char *seenName(const char *name, mpv_format format) {
  if (!name) return nullptr;
  for (const Observed &o : kObserved)
    if (o.id >= kFirstSeen && o.format == format && std::strcmp(o.name, name) == 0) return o.name;
  return nullptr;
}

// How long the main thread waits for mpv's core: far beyond a normal answer (well under a
// millisecond), far below what a user notices as a window that does not answer.
constexpr auto kBoundedReadWait = std::chrono::milliseconds(100);
// How long the open's own thread waits for an answer (unless its open is cancelled first).
constexpr auto kPatientWait = std::chrono::milliseconds(5000);


std::string nodeString(const Node *n) { return n && n->format == MPV_FORMAT_STRING ? n->text : std::string(); }

}  // namespace

// The open's own thread carries the ticket of its open: its waits end when the open is cancelled.
thread_local const uint64_t *tOpenTicket = nullptr;
// How the calls of this thread wait (the player says so with its window's calls): not at all (0),
// as the window's (1, the default), or, on a main thread that is no window, as any thread's (2).
thread_local int tCallsWait = 1;

void MpvEngine::setCallsWait(int how) { tCallsWait = std::clamp(how, 0, 2); }

namespace {

// The program's main thread, waiting as its window: a short while at most.
bool onWindowThread() { return onMainThread() && tCallsWait != 2; }

}  // namespace

std::string toUtf8(const char16_t *text) {
  return text ? QString::fromUtf16(text).toStdString() : std::string();
}

std::u16string fromUtf8(const std::string &s) { return QString::fromStdString(s).toStdU16String(); }

Node Node::of(mpv_format format, const void *data) {
  Node n;
  n.format = format;
  if (!data) {
    n.format = MPV_FORMAT_NONE;
    return n;
  }
  switch (format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
      n.format = MPV_FORMAT_STRING;
      if (const char *t = *static_cast<char *const *>(data)) n.text = t;
      break;
    case MPV_FORMAT_FLAG:
      n.integer = *static_cast<const int *>(data) != 0;
      break;
    case MPV_FORMAT_INT64:
      n.integer = *static_cast<const int64_t *>(data);
      break;
    case MPV_FORMAT_DOUBLE:
      n.number = *static_cast<const double *>(data);
      break;
    case MPV_FORMAT_NODE: {
      const mpv_node &m = *static_cast<const mpv_node *>(data);
      switch (m.format) {
        case MPV_FORMAT_STRING:
          return of(MPV_FORMAT_STRING, &m.u.string);
        case MPV_FORMAT_FLAG:
          return of(MPV_FORMAT_FLAG, &m.u.flag);
        case MPV_FORMAT_INT64:
          return of(MPV_FORMAT_INT64, &m.u.int64);
        case MPV_FORMAT_DOUBLE:
          return of(MPV_FORMAT_DOUBLE, &m.u.double_);
        case MPV_FORMAT_BYTE_ARRAY:
          n.format = MPV_FORMAT_BYTE_ARRAY;
          if (m.u.ba && m.u.ba->data) n.text.assign(static_cast<const char *>(m.u.ba->data), m.u.ba->size);
          break;
        case MPV_FORMAT_NODE_ARRAY:
        case MPV_FORMAT_NODE_MAP:
          n.format = m.format;
          if (!m.u.list) break;
          n.items.reserve(size_t(m.u.list->num));
          for (int i = 0; i < m.u.list->num; ++i) {
            n.items.push_back(of(MPV_FORMAT_NODE, &m.u.list->values[i]));
            if (m.format == MPV_FORMAT_NODE_MAP) n.keys.emplace_back(m.u.list->keys[i] ? m.u.list->keys[i] : "");
          }
          break;
        default:
          n.format = MPV_FORMAT_NONE;
      }
      break;
    }
    default:
      n.format = MPV_FORMAT_NONE;
  }
  return n;
}

const Node *Node::get(const char *key) const {
  if (format != MPV_FORMAT_NODE_MAP) return nullptr;
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) return &items[i];
  return nullptr;
}

bool MpvEngine::waitFor(const std::function<bool()> &done, int ms, bool capture) {
  std::unique_lock<std::mutex> lock(m_);
  const bool window = onWindowThread() && !tOpenTicket;
  if (done()) return true;
  WaitState state;
  state.late = lateLocked();
  state.held = held_.load();
  state.mayWait = tCallsWait != 0;
  state.ranOut = mainWaitRanOutAt_ == progress_;
  const Caller caller = window ? (capture ? Caller::WindowPicture : Caller::Window) : tOpenTicket ? Caller::Open : Caller::Other;
  const auto bound = waitBound(caller, state, std::chrono::milliseconds(ms));
  if (bound.count() <= 0) return false;
  // The window stops waiting once the core is found late (for a picture also once it is held):
  // what it waited for comes later, through what is observed.
  cv_.wait_for(lock, bound, [&] { return done() || (window && (lateLocked() || (capture && held_.load()))); });
  if (done() || !window || capture) return done();
  if (mainWaitRanOutAt_ != progress_) logLine("the window does not wait longer for the engine: its result comes later");
  mainWaitRanOutAt_ = progress_;
  return false;
}

bool MpvEngine::readReported(const char *name, mpv_format format, Reported &reported, double &value) const {
  // What the report holds now (m_ held).
  const auto serve = [&] {
    if (reported.known) value = reported.value;
    return reported.known;
  };
  // Taken before the read: a write that lands while it runs leaves the answer unconfirmed.
  const uint64_t writes = writes_.load();
  {
    std::lock_guard<std::mutex> lock(m_);
    // A write of it not answered yet is what it is about to be (a toggle decides on that).
    Node written;
    if (writtenInFlightLocked(name, written)) {
      value = written.format == MPV_FORMAT_FLAG ? double(written.integer != 0)
              : written.format == MPV_FORMAT_INT64 ? double(written.integer)
                                                   : written.number;
      return true;
    }
    if (reported.confirmedAt == writes) return serve();
  }
  double number = 0;
  int flag = 0;
  bool late = false;
  uint64_t answeredAt = 0;
  const bool ok = readBounded(name, format, format == MPV_FORMAT_FLAG ? static_cast<void *>(&flag) : &number,
                              &late, &answeredAt);
  if (format == MPV_FORMAT_FLAG) number = flag ? 1 : 0;
  std::lock_guard<std::mutex> lock(m_);
  // Unanswered (the core is busy): what mpv last reported.
  if (late) return serve();
  // A report that came after the answer is newer than it and stays (the reader may have been
  // slow to wake).
  if (reported.at <= answeredAt) {
    reported.known = ok;
    reported.value = ok ? number : 0;
  }
  reported.confirmedAt = writes;
  return serve();
}

bool MpvEngine::readBounded(const char *name, mpv_format format, void *out, bool *late, uint64_t *answeredAt) const {
  Request r;
  r.name = name;
  r.format = format;
  const Outcome o = request(r);
  if (late) *late = o.late;
  if (o.late || o.error < 0) return false;
  if (answeredAt) *answeredAt = o.at;
  if (format == MPV_FORMAT_DOUBLE) *static_cast<double *>(out) = o.value.number;
  if (format == MPV_FORMAT_FLAG) *static_cast<int *>(out) = int(o.value.integer);
  return true;
}

bool MpvEngine::lateLocked() const { return book_.late(kBoundedReadWait); }

bool MpvEngine::answering() const {
  std::lock_guard<std::mutex> lock(m_);
  return !lateLocked();
}

const Node *MpvEngine::seenLocked(const char *name) const {
  const auto it = seen_.find(name);
  return it == seen_.end() ? nullptr : &it->second;
}

MpvEngine::Outcome MpvEngine::requestInHook(mpv_handle *h, const Request &r) const {
  Outcome o;
  // The core waits in the hook for this thread and answers its calls meanwhile.
  o.at = ~uint64_t(0);  // newer than any report
  switch (r.kind) {
    case Request::Get: {
      union {
        char *text;
        int flag;
        int64_t integer;
        double number;
        mpv_node node;
      } value;
      o.error = mpv_get_property(h, r.name, r.format, &value);
      if (o.error < 0) break;
      o.value = Node::of(r.format, &value);
      if (r.format == MPV_FORMAT_STRING) mpv_free(value.text);
      if (r.format == MPV_FORMAT_NODE) mpv_free_node_contents(&value.node);
      break;
    }
    case Request::Set:
      o.error = mpv_set_property(h, r.name, r.format, const_cast<void *>(r.data));
      break;
    case Request::Command: {
      mpv_node result;
      o.error = mpv_command_ret(h, const_cast<const char **>(r.argv), &result);
      if (o.error < 0) break;
      o.value = Node::of(MPV_FORMAT_NODE, &result);
      mpv_free_node_contents(&result);
      break;
    }
  }
  return o;
}

int MpvEngine::sendAsync(mpv_handle *h, uint64_t id, const Request &r) {
  switch (r.kind) {
    case Request::Get:
      return mpv_get_property_async(h, id, r.name, r.format);
    case Request::Set:
      return mpv_set_property_async(h, id, r.name, r.format, const_cast<void *>(r.data));
    case Request::Command:
      return mpv_command_async(h, id, const_cast<const char **>(r.argv));
  }
  return MPV_ERROR_INVALID_PARAMETER;
}

MpvEngine::Outcome MpvEngine::request(const Request &r) const {
  Outcome o;
  mpv_handle *h = mpv_;
  if (!h) return o;
  const bool onEvents = std::this_thread::get_id() == eventThread_.load();
  if (onEvents && inHook_) return requestInHook(h, r);
  // How long each caller waits is WaitPolicy.h's: the event thread for its own reads and the main
  // thread a short while, unless the core is already late; the open's thread long, until its open
  // is cancelled; other threads long, unless the core is found held.
  const uint64_t *ticket = tOpenTicket;
  // An open made on the main thread (tests do) waits as the open's own thread does.
  const bool main = !onEvents && onWindowThread() && !ticket;
  // The open's own requests are waited for while the open is not cancelled, also once the core
  // is found late: a core merely slow (a busy machine) answers them, and the open cannot go on
  // without them (a load not waited for is refused). A stream file's addition, which a file that
  // does not answer may hold, is not waited for then: the window learns of it later.
  const bool opens = ticket && !onEvents && !r.streamFile;
  uint64_t id;
  bool wait;
  auto bound = kPatientWait;
  const auto sentAt = std::chrono::steady_clock::now();
  // Writes of a kind reach the core in the order they were asked for: one is registered and sent
  // before the next begins (a merged one sent late never overtakes a newer one).
  std::unique_lock<std::mutex> sending(book_.sendTurn, std::defer_lock);
  if (!r.merge.empty()) sending.lock();
  {
    std::lock_guard<std::mutex> lock(m_);
    // Taken under the lock a take-over swaps the instance in: an entry made here before the
    // swap is settled by it, one made after goes to the fresh instance.
    h = mpv_;
    // The event thread waits for its own reads (taking the events meanwhile) and the main thread
    // for anything, each a short while, unless the core is already late (so that, while it does
    // not answer, the window's calls do not wait one after another); other threads but the
    // open's own do not wait once the core is found held.
    const Caller caller = onEvents ? Caller::Events
                          : main   ? (r.waitMs > kMainWaitMs ? Caller::WindowPicture : Caller::Window)
                          : opens  ? Caller::Open
                                   : Caller::Other;
    WaitState state;
    state.late = lateLocked();
    state.held = held_.load();
    state.mayWait = tCallsWait != 0;
    state.read = r.kind == Request::Get;
    const auto asked = onEvents ? kBoundedReadWait
                        : main  ? std::chrono::milliseconds(r.waitMs > 0 ? r.waitMs : kMainWaitMs)
                                : kPatientWait;
    bound = waitBound(caller, state, asked);
    // A picture is worth asking for only while the core is not found held.
    if (caller == Caller::WindowPicture && bound.count() <= 0) {
      o.error = MPV_ERROR_GENERIC;
      return o;
    }
    wait = bound.count() > 0;
    // Nothing piles up while the core does not answer: a read no one waits for is not asked
    // again while one of the same property is in flight, and a write or command no one waits
    // for goes untracked while another is unanswered (that one shows that the core is late).
    if (!wait && r.kind == Request::Get && readInFlightLocked(r.name)) {
      o.late = true;
      o.error = MPV_ERROR_GENERIC;
      return o;
    }
    // A write asked for before a newer one of its kind that is sent already (a merged one whose
    // turn came late) is dropped: the newer one holds.
    if (!r.merge.empty() && r.seq && !book_.mayBeSent(r.merge, r.seq)) {
      o.error = 0;
      return o;
    }
    bool untracked = false;
    if (!wait && r.kind != Request::Get && r.merge.empty() && !r.streamFile)
      for (const auto &[other, a] : book_.answers)
        if (!a.answered && !a.waiting && a.read.empty()) untracked = true;
    id = untracked ? kCommandNoAnswer : kFirstReadId + ++book_.lastId;
    if (!untracked) {
      Answer &a = book_.answers[id];
      a.waiting = wait;
      a.sent = sentAt;
      a.merge = r.merge;
      a.streamFile = r.streamFile;
      if (r.kind == Request::Get) {
        a.seen = seenName(r.name, r.format);
        a.read = r.name;
      } else if (r.kind == Request::Set) {
        a.written = r.name;
        a.writtenValue = Node::of(r.format, r.data);
      }
    }
  }
  const int sent = sendAsync(h, id, r);
  if (sending.owns_lock()) sending.unlock();
  if (sent < 0) {
    std::lock_guard<std::mutex> lock(m_);
    book_.answers.erase(id);
    o.error = sent;
    return o;
  }
  // Not waited for: a write is under way (its effect comes later), a read has no value.
  const int notWaited = r.kind == Request::Get ? MPV_ERROR_GENERIC : kPending;
  if (!wait) {
    o.late = true;
    o.error = notWaited;
    return o;
  }
  const auto answered = [this, id] {
    auto it = book_.answers.find(id);
    return it == book_.answers.end() || it->second.answered;
  };
  if (onEvents) const_cast<MpvEngine *>(this)->pumpUntil(h, answered, sentAt + bound);
  std::unique_lock<std::mutex> lock(m_);
  if (!onEvents)
    cv_.wait_for(lock, bound,
                 [&] { return answered() || (ticket && unloads_ != *ticket) || (!main && !opens && held_.load()); });
  auto it = book_.answers.find(id);
  if (it == book_.answers.end()) {  // the instance shut down meanwhile
    o.error = MPV_ERROR_GENERIC;
    return o;
  }
  Answer &a = it->second;
  if (!a.answered) {
    // The late answer is dropped by the event thread; until it comes the main thread does not
    // wait for the core.
    a.waiting = false;
    a.timedOut = true;
    ++book_.abandoned;
    lock.unlock();
    o.late = true;
    o.error = notWaited;
    logLine(std::string("engine busy: ") + (r.name ? r.name : r.argv && r.argv[0] ? r.argv[0] : "?") +
            " not answered in time");
    // The event thread watches the core from now on.
    mpv_wakeup(h);
    return o;
  }
  o.error = a.error;
  o.value = std::move(a.value);
  o.at = a.at;
  book_.answers.erase(it);
  // A write of its kind merged while this one was in flight goes now.
  const bool mergedMeanwhile = !r.merge.empty() && book_.merged.count(r.merge);
  lock.unlock();
  if (mergedMeanwhile) const_cast<MpvEngine *>(this)->sendMerged(r.merge);
  return o;
}

bool MpvEngine::pumpUntil(mpv_handle *h, const std::function<bool()> &answered,
                          std::chrono::steady_clock::time_point until) {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(m_);
      if (answered()) return true;
    }
    const std::chrono::duration<double> left = until - std::chrono::steady_clock::now();
    if (left.count() <= 0 || eventsEnded_) return false;
    mpv_event *e = mpv_wait_event(h, left.count());
    if (e->event_id == MPV_EVENT_NONE) continue;
    if (e->event_id == MPV_EVENT_SHUTDOWN || mpv_.load() != h) {
      eventsEnded_ = true;
      return false;
    }
    if (e->event_id == MPV_EVENT_HOOK) preloaded(h, static_cast<mpv_event_hook *>(e->data)->id);
    else if (!handleEvent(h, *e)) eventsEnded_ = true;
  }
}

bool MpvEngine::readInFlightLocked(const char *name) const { return book_.readInFlight(name); }

bool MpvEngine::writeInFlightLocked(const std::string &kind) const { return book_.writeInFlight(kind); }

bool MpvEngine::writtenInFlightLocked(const char *name, Node &value) const { return book_.writtenInFlight(name, value); }

void MpvEngine::writeAnsweredLocked(const std::string &name, const Node &value) {
  if (name != "pause" || value.format != MPV_FORMAT_FLAG) return;
  pause_ = value.integer != 0;
  paused_.known = true;
  paused_.value = pause_ ? 1 : 0;
  paused_.at = eventsSeen_;
}

int MpvEngine::command(const std::vector<std::string> &args) {
  Node result;
  return commandRet(args, result);
}

int MpvEngine::addStreamFile(const std::vector<std::string> &args) {
  noteStreamFile(args);
  Node result;
  const int rc = commandRet(args, result, kMainWaitMs, true);
  // Answered through the core in mpv's order, the list also becomes what the window is served
  // of it while the core is slow.
  if (rc == 0) read("track-list", MPV_FORMAT_NODE, false);
  return rc;
}

namespace {

// The kind of input a command is, for merging (see set()): seeks to a place (a relative one
// goes from where the one before it lands), and each overlay's text.
std::string mergeKindOf(const std::vector<std::string> &args) {
  if (args.empty()) return {};
  if (args[0] == "seek" && args.size() > 2 && args[2].rfind("absolute", 0) == 0) return "seek";
  if (args[0] == "osd-overlay" && args.size() > 1) return "osd-overlay " + args[1];
  return {};
}

}  // namespace

int MpvEngine::commandRet(const std::vector<std::string> &args, Node &result, int waitMs, bool streamFile) {
  return sendCommand(args, result, waitMs, streamFile, 0);
}

int MpvEngine::sendCommand(const std::vector<std::string> &args, Node &result, int waitMs, bool streamFile,
                           uint64_t seq) {
  result = Node();
  if (!mpv_) return MPV_ERROR_UNINITIALIZED;
  Request r;
  r.kind = Request::Command;
  r.waitMs = waitMs;
  r.streamFile = streamFile;
  if (std::this_thread::get_id() == eventThread_.load() || onMainThread()) {
    r.merge = mergeKindOf(args);
    std::lock_guard<std::mutex> lock(m_);
    if (!r.merge.empty()) {
      r.seq = seq ? seq : book_.nextSeq();
      Merged m;
      m.seq = r.seq;
      m.isCommand = true;
      m.args = args;
      if (mergeLocked(r.merge, std::move(m))) return wrote(kPending);
    }
  }
  std::vector<const char *> argv;
  for (const auto &a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  r.argv = argv.data();
  Outcome o = request(r);
  result = std::move(o.value);
  return wrote(o.error);
}

bool MpvEngine::mergeLocked(const std::string &kind, Merged merged) {
  // Only while the core does not answer: a core that is merely slow takes every write in the
  // order sent, so what is asked after it (a screenshot) sees it.
  if (!held_.load() || !writeInFlightLocked(kind)) {
    // One left from an instance that was replaced (or an answer taken by its waiter): this one
    // is newer.
    book_.merged.erase(kind);
    book_.mergedValues.erase(kind);
    return false;
  }
  book_.merged[kind] = std::move(merged);
  return true;
}

void MpvEngine::sendMerged(const std::string &kind) {
  Merged m;
  Written value;
  {
    std::lock_guard<std::mutex> lock(m_);
    auto it = book_.merged.find(kind);
    if (it == book_.merged.end()) return;
    m = std::move(it->second);
    book_.merged.erase(it);
    if (!m.isCommand) {
      value = book_.mergedValues[kind];
      book_.mergedValues.erase(kind);
    }
  }
  Node result;
  if (m.isCommand) sendCommand(m.args, result, kMainWaitMs, false, m.seq);
  else set(m.name.c_str(), std::move(value), m.seq);
}

int MpvEngine::set(const char *name, Written value, uint64_t seq) {
  mpv_handle *h = mpv_;
  if (!h) return MPV_ERROR_UNINITIALIZED;
  // The main thread's and the event thread's writes of one property are in flight one at a time:
  // a newer one waits as the newest of its kind (merged) until the one before is answered.
  const bool merges = std::this_thread::get_id() == eventThread_.load() || onMainThread();
  if (merges) {
    std::lock_guard<std::mutex> lock(m_);
    if (!seq) seq = book_.nextSeq();
    Merged m;
    m.seq = seq;
    m.name = name;
    if (mergeLocked(name, std::move(m))) {
      book_.mergedValues[name] = value;
      std::lock_guard<std::mutex> written(writtenMutex_);
      rememberLocked(name, value);  // a fresh instance that takes over starts with it
      return wrote(kPending);
    }
  }
  const int rc = wrote(withValue(value, [&](mpv_format format, const void *data) {
    Request r;
    r.kind = Request::Set;
    r.name = name;
    r.format = format;
    r.data = data;
    if (merges) {
      r.merge = name;
      r.seq = seq;
    }
    return request(r).error;
  }));
  if (rc < 0) return rc;
  std::lock_guard<std::mutex> lock(writtenMutex_);
  rememberLocked(name, value);
  // A take-over swapped the instance after the write reached the old one, and after it copied
  // what was written: the fresh instance takes the write too (sent, not waited for).
  if (mpv_handle *now = mpv_.load(); now != h) setAsyncOn(now, name, value);
  return rc;
}

void MpvEngine::setAsyncOn(mpv_handle *h, const char *name, const Written &w) {
  withValue(w, [&](mpv_format format, const void *data) {
    return mpv_set_property_async(h, kCommandNoAnswer, name, format, const_cast<void *>(data));
  });
}

int MpvEngine::setString(const char *name, const std::string &value) {
  Written w;
  w.text = value;
  return set(name, std::move(w));
}

int MpvEngine::setStringList(const char *name, const std::vector<std::string> &values) {
  Written w;
  w.format = MPV_FORMAT_NODE_ARRAY;
  w.list = values;
  return set(name, std::move(w));
}

int MpvEngine::setFlag(const char *name, bool value) {
  Written w;
  w.format = MPV_FORMAT_FLAG;
  w.number = value ? 1 : 0;
  return set(name, std::move(w));
}

int MpvEngine::setDouble(const char *name, double value) {
  Written w;
  w.format = MPV_FORMAT_DOUBLE;
  w.number = value;
  return set(name, std::move(w));
}

int MpvEngine::setInt(const char *name, int64_t value) {
  Written w;
  w.format = MPV_FORMAT_INT64;
  w.number = double(value);
  return set(name, std::move(w));
}

bool MpvEngine::getDouble(const char *name, double &value) const {
  const Node n = read(name, MPV_FORMAT_DOUBLE, true);
  if (n.format != MPV_FORMAT_DOUBLE && n.format != MPV_FORMAT_INT64) return false;
  value = n.format == MPV_FORMAT_DOUBLE ? n.number : double(n.integer);
  return true;
}

bool MpvEngine::getInt(const char *name, int64_t &value) const {
  const Node n = read(name, MPV_FORMAT_INT64, true);
  if (n.format != MPV_FORMAT_INT64) return false;
  value = n.integer;
  return true;
}

bool MpvEngine::getFlag(const char *name, bool &value) const {
  const Node n = read(name, MPV_FORMAT_FLAG, false);
  if (n.format != MPV_FORMAT_FLAG) return false;
  value = n.integer != 0;
  return true;
}

std::string MpvEngine::getString(const char *name) const { return read(name, MPV_FORMAT_STRING, false).text; }

Node MpvEngine::read(const char *name, mpv_format format, bool seen, int waitMs) const {
  {
    // A write of it held back (merged) or not answered yet is what the property is about to be:
    // the caller reads what it asked for, not what the core had before.
    std::lock_guard<std::mutex> lock(m_);
    Node n;
    if (writtenInFlightLocked(name, n) && n.format == format) return n;
  }
  Request r;
  r.name = name;
  r.format = format;
  r.waitMs = waitMs;
  Outcome o = request(r);
  // The event thread is served its own last answer while the core is late (the overlays it
  // draws keep their values).
  const bool onEvents = std::this_thread::get_id() == eventThread_.load() && !inHook_;
  const std::string key = onEvents ? std::string(name) + '\n' + std::to_string(int(format)) : std::string();
  if (!o.late) {
    if (onEvents && o.error >= 0) eventReads_[key] = o.value;
    else if (onEvents) eventReads_.erase(key);
    return o.error >= 0 ? std::move(o.value) : Node();
  }
  std::lock_guard<std::mutex> lock(m_);
  const Node *n = seen ? seenLocked(name) : nullptr;
  if (n) return *n;
  if (onEvents)
    if (auto it = eventReads_.find(key); it != eventReads_.end()) return it->second;
  return Node();
}

std::vector<Track> MpvEngine::tracks() const {
  std::vector<Track> out;
  const Node list = read("track-list", MPV_FORMAT_NODE, true);
  for (const Node &n : list.items) {
    Track t;
    const auto flag = [&](const char *k) {
      const Node *v = n.get(k);
      return v && v->format == MPV_FORMAT_FLAG && v->integer;
    };
    if (const Node *v = n.get("id"); v && v->format == MPV_FORMAT_INT64) t.id = v->integer;
    if (const Node *v = n.get("demux-channel-count"); v && v->format == MPV_FORMAT_INT64) t.channels = v->integer;
    t.type = nodeString(n.get("type"));
    t.lang = nodeString(n.get("lang"));
    t.title = nodeString(n.get("title"));
    t.codec = nodeString(n.get("codec"));
    t.externalFilename = pathOfRegularFileUrl(nodeString(n.get("external-filename")));
    t.external = flag("external");
    t.selected = flag("selected");
    t.albumart = flag("albumart");
    out.push_back(std::move(t));
  }
  return out;
}

std::vector<Chapter> MpvEngine::chapters() const {
  std::vector<Chapter> out;
  const Node list = read("chapter-list", MPV_FORMAT_NODE, true);
  for (const Node &n : list.items) {
    Chapter c;
    c.title = nodeString(n.get("title"));
    if (const Node *v = n.get("time"); v && v->format == MPV_FORMAT_DOUBLE) c.time = v->number;
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<AudioDevice> MpvEngine::audioDevices() const {
  std::vector<AudioDevice> out;
  // mpv makes the list when first asked, talking to the sound server: on a busy machine that
  // takes longer than the window's usual wait, so the window waits for it as for a capture.
  constexpr int kListWaitMs = 2000;
  const Node list = read("audio-device-list", MPV_FORMAT_NODE, false, kListWaitMs);
  for (const Node &n : list.items) {
    AudioDevice d;
    d.name = nodeString(n.get("name"));
    d.description = nodeString(n.get("description"));
    if (d.name.empty()) continue;
    if (d.description.empty()) d.description = d.name;
    out.push_back(std::move(d));
  }
  return out;
}

namespace {

// libavcodec's decoders of `type`, in its order. The engine makes its decoder list from them;
// asked here, they need no answer of its core (on a busy machine the window's read of that list
// ran out of its wait and found no decoder at all).
std::vector<const AVCodec *> decodersOf(AVMediaType type) {
  std::vector<const AVCodec *> out;
  void *it = nullptr;
  while (const AVCodec *codec = av_codec_iterate(&it))
    if (av_codec_is_decoder(codec) && codec->type == type) out.push_back(codec);
  return out;
}

}  // namespace

std::vector<std::string> MpvEngine::decoderNames() const {
  std::vector<std::string> out;
  for (const AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE})
    for (const AVCodec *codec : decodersOf(type))
      if (std::find(out.begin(), out.end(), codec->name) == out.end()) out.emplace_back(codec->name);
  return out;
}

std::vector<AudioDevice> MpvEngine::decoders() const {
  std::lock_guard<std::mutex> lock(decodersMutex_);
  if (!decoders_.empty()) return decoders_;
  std::set<std::string> seen;
  for (const AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO})
    for (const AVCodec *codec : decodersOf(type)) {
      AudioDevice d;
      d.name = codec->name;
      d.description = codec->long_name && *codec->long_name ? codec->long_name : codec->name;
      if (seen.insert(d.name).second) decoders_.push_back(std::move(d));
    }
  return decoders_;
}

std::string MpvEngine::resolveAudioDevice(const std::string &wanted) const {
  if (IsDefaultAudioDevice(wanted)) return "auto";
  const std::vector<AudioDevice> list = audioDevices();
  for (const AudioDevice &d : list)
    if (SameIgnoringCase(d.name, wanted)) return d.name;
  for (const AudioDevice &d : list)
    if (SameIgnoringCase(d.description, wanted)) return d.name;
  return "auto";
}

void MpvEngine::rememberLocked(const char *name, const Written &value) {
  for (auto &w : written_)
    if (w.first == name) {
      w.second = value;
      return;
    }
  written_.emplace_back(name, value);
}

int MpvEngine::withValue(const Written &w, const std::function<int(mpv_format, const void *)> &f) {
  switch (w.format) {
    case MPV_FORMAT_FLAG: {
      const int v = w.number != 0;
      return f(MPV_FORMAT_FLAG, &v);
    }
    case MPV_FORMAT_DOUBLE: {
      const double v = w.number;
      return f(MPV_FORMAT_DOUBLE, &v);
    }
    case MPV_FORMAT_INT64: {
      const int64_t v = int64_t(w.number);
      return f(MPV_FORMAT_INT64, &v);
    }
    case MPV_FORMAT_NODE_ARRAY: {
      std::vector<mpv_node> items(w.list.size());
      for (size_t i = 0; i < items.size(); ++i) {
        items[i].format = MPV_FORMAT_STRING;
        items[i].u.string = const_cast<char *>(w.list[i].c_str());
      }
      mpv_node_list list{int(items.size()), items.data(), nullptr};
      mpv_node node;
      node.format = MPV_FORMAT_NODE_ARRAY;
      node.u.list = &list;
      return f(MPV_FORMAT_NODE, &node);
    }
    default: {
      const char *text = w.text.c_str();
      return f(MPV_FORMAT_STRING, &text);
    }
  }
}

int MpvEngine::setOn(mpv_handle *h, const char *name, const Written &w) {
  return withValue(w, [&](mpv_format format, const void *data) {
    return mpv_set_property(h, name, format, const_cast<void *>(data));
  });
}

}  // namespace km
