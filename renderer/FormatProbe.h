#pragma once
// The container format of a local file as libavformat names its demuxer ("matroska,webm",
// "avi", "mov,mp4,m4a,3gp,3g2,mj2"), from the file's first bytes and its name. Empty when the
// file cannot be read or no format matches. Any thread.
#include <string>

namespace km {

std::string ProbeFormat(const std::string &path);

}  // namespace km
