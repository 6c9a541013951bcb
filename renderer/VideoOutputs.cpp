/*
 * Finds out which video outputs the loaded libmpv offers and whether a renderer code can be drawn
 * with them. A scratch mpv instance logs its output list, the text is cut into lines and the lines
 * into names, and a code's driver is looked up among those names. The list of the first query is
 * kept for the life of the process, even when it came back empty.
 */
#include "renderer/VideoOutputs.h"

#include <mpv/client.h>

#include <algorithm>
#include <chrono>
#include <sstream>

namespace km {

const char *OutputDriverFor(int32_t rendererCode) {
  // Codes as the player maps its renderer rows: 7 is madVR; every other one is drawn by the
  // render API into the video panel.
  if (rendererCode < 0 || rendererCode > 8 || rendererCode == 7) return nullptr;
  return "libmpv";
}

bool OutputAvailable(int32_t rendererCode, const std::vector<std::string> &drivers) {
  const char *driver = OutputDriverFor(rendererCode);
  // The null check comes first: a string must not be compared with a null driver.
  return driver && std::find(drivers.begin(), drivers.end(), driver) != drivers.end();
}

std::vector<std::string> ParseOutputList(const std::vector<std::string> &logLines) {
  // "Available video outputs:" then one indented line per output: "  name   description".
  std::vector<std::string> names;
  bool inList = false;
  for (const std::string &line : logLines) {
    if (line.rfind("Available video outputs:", 0) == 0) {
      inList = true;
      continue;
    }
    if (!inList) continue;
    // Before the first name such lines are skipped; after it, one of them ends the list.
    if (line.size() < 2 || line[0] != ' ') {
      if (!names.empty()) break;
      continue;
    }
    std::istringstream in(line);
    std::string name;
    if (in >> name) names.push_back(name);
  }
  return names;
}

namespace {

std::vector<std::string> askLibmpv() {
  mpv_handle *h = mpv_create();
  if (!h) return {};
  mpv_set_option_string(h, "config", "no");
  mpv_set_option_string(h, "terminal", "no");
  mpv_set_option_string(h, "idle", "yes");
  mpv_set_option_string(h, "vo", "null");
  mpv_set_option_string(h, "ao", "null");
  std::vector<std::string> lines;
  // Log messages are requested before the property is set, or the list would be printed without
  // reaching this handle.
  if (mpv_initialize(h) >= 0 && mpv_request_log_messages(h, "info") >= 0) {
    mpv_set_property_string(h, "vo", "help");  // prints the list and refuses the value
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::string pending;
    while (std::chrono::steady_clock::now() < until) {
      mpv_event *e = mpv_wait_event(h, 0.05);
      if (e->event_id == MPV_EVENT_NONE) {
        // Once a whole line has come, 50 ms of silence ends the list; until then silence is waited
        // out, two seconds at most.
        if (!lines.empty()) break;
        continue;
      }
      if (e->event_id != MPV_EVENT_LOG_MESSAGE) continue;
      // A message need not end at a line's end, so an unfinished piece stays in `pending` for the
      // next one.
      pending += static_cast<mpv_event_log_message *>(e->data)->text;
      for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
        lines.push_back(pending.substr(0, nl));
    }
  }
  mpv_terminate_destroy(h);
  return ParseOutputList(lines);
}

}  // namespace

const std::vector<std::string> &VideoOutputDrivers() {
  static const std::vector<std::string> drivers = askLibmpv();
  return drivers;
}

}  // namespace km
