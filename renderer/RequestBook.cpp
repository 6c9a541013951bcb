/*
 * Answers what is still open by walking the unanswered requests, and decides whether a write may
 * still go out. The queries leave the book unchanged, but mayBeSent records the order it lets
 * through, so it belongs right before the send.
 */
#include "renderer/RequestBook.h"

namespace km {

bool RequestBook::late(std::chrono::steady_clock::duration bound) const {
  if (abandoned) return true;
  const auto now = std::chrono::steady_clock::now();
  for (const auto &[id, a] : answers)
    if (!a.answered && now - a.sent > bound) return true;
  return false;
}

bool RequestBook::readInFlight(const char *name) const {
  if (!name) return false;
  for (const auto &[id, a] : answers)
    if (!a.answered && a.read == name) return true;
  return false;
}

bool RequestBook::writeInFlight(const std::string &kind) const {
  for (const auto &[id, a] : answers)
    if (!a.answered && a.merge == kind) return true;
  return false;
}

bool RequestBook::writtenInFlight(const char *name, Node &value) const {
  if (!name) return false;
  // A held-back value is newer than the write in flight it waits for, so it is looked up first. A
  // list value gives false, although `value` has been overwritten by then.
  if (auto it = mergedValues.find(name); it != mergedValues.end()) {
    const Written &w = it->second;
    value = Node();
    value.format = w.format;
    value.text = w.text;
    value.number = w.number;
    value.integer = w.format == MPV_FORMAT_FLAG ? w.number != 0 : int64_t(w.number);
    return w.format == MPV_FORMAT_FLAG || w.format == MPV_FORMAT_DOUBLE || w.format == MPV_FORMAT_INT64 ||
           w.format == MPV_FORMAT_STRING;
  }
  // Ids grow in the order sent, and the core answers in that order: the last one unanswered is
  // the newest.
  for (auto it = answers.rbegin(); it != answers.rend(); ++it)
    if (!it->second.answered && it->second.written == name) {
      value = it->second.writtenValue;
      return value.format != MPV_FORMAT_NONE;
    }
  return false;
}

bool RequestBook::mayBeSent(const std::string &kind, uint64_t seq) {
  // A kind not seen yet starts at 0. Once order 7 has passed, order 5 is refused.
  uint64_t &newest = sentSeq_[kind];
  if (newest > seq) return false;
  newest = seq;
  return true;
}

}  // namespace km
