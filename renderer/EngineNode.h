#pragma once
// A value of libmpv's (a property's, a command's result) copied out of the event it came with.
#include <mpv/client.h>

#include <cstdint>
#include <string>
#include <vector>

namespace km {

// A copy of an mpv_node (or of a plain value) that outlives the event it came with.
struct Node {
  mpv_format format = MPV_FORMAT_NONE;
  std::string text;      // STRING; the bytes of a BYTE_ARRAY
  double number = 0;     // DOUBLE
  int64_t integer = 0;   // INT64, FLAG
  std::vector<std::string> keys;  // NODE_MAP: the key of each item
  std::vector<Node> items;        // NODE_ARRAY, NODE_MAP
  // `data` points to a value of `format` as libmpv hands it out (a char * for STRING).
  static Node of(mpv_format format, const void *data);
  // The item of a map under `key`; null when there is none.
  const Node *get(const char *key) const;
};

}  // namespace km
