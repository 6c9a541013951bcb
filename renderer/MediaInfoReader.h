#pragma once
// Media information of a file through libmediainfo, independent of playback: open a file,
// ask values by stream kind, stream index and key (the MediaInfo parameter names), close.
#include <memory>
#include <mutex>
#include <string>

namespace km {

class MediaInfoReader {
 public:
  MediaInfoReader();
  ~MediaInfoReader();

  // True when the file could be read; a failed open leaves nothing open.
  bool open(const std::string &utf8Path);
  // The value as UTF-8 text, empty when unknown or nothing is open. A key made of digits only
  // names the parameter by position and answers its name (menu streams: chapter times).
  std::string get(int streamKind, int streamIndex, const std::string &key);
  void close();

 private:
  struct Impl;
  std::mutex m_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace km
