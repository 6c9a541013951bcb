#include "renderer/FormatProbe.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace km {

std::string ProbeFormat(const std::string &path) {
  if (path.empty()) return std::string();
  // "file:" keeps a colon in the name from being read as a protocol.
  const std::string url = path.front() == '/' ? "file:" + path : path;
  AVIOContext *io = nullptr;
  if (avio_open(&io, url.c_str(), AVIO_FLAG_READ) < 0) return std::string();
  const AVInputFormat *format = nullptr;
  const int score = av_probe_input_buffer2(io, &format, path.c_str(), nullptr, 0, 0);
  avio_closep(&io);
  return score >= 0 && format ? std::string(format->name) : std::string();
}

}  // namespace km
