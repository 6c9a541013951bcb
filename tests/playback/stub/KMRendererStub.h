#pragma once
// State of the recording renderer stand-in, reached through its extra export KMStub_State.
#include "renderer/KMRendererApi.h"

#include <string>
#include <vector>

struct KMStubSeek {
  char kind;  // 'S' SetPosition, 'F' JumpForward, 'B' JumpBackward
  std::int64_t target;
  std::int32_t flag;
};

struct KMStubState {
  std::vector<std::string> calls;  // entry point names in call order
  std::vector<std::int32_t> states;
  std::vector<KMStubSeek> seeks;
  std::int32_t state = 0;
  std::int64_t position = 0;
  std::int64_t duration = 60000;
  float rate = 1.0f;
  bool loaded = false;
  bool stuckJump = false;  // key-frame jumps do not move (the key frame in reach is here)
  // Key frames this far apart (0: on every position). A key-frame jump, either way, lands on
  // the last key frame at or before its target (as the library does).
  std::int64_t keyFrameSpacing = 0;
  std::uint32_t generation = 0;
  std::u16string openedMedia, openedSub, langs, subtitleFolders, audioDevice, subsFont;
  TRendererSetup setup{};
  TAudioParams audio{};
  TSubsParams subs{};
  // Scripted answers of the stream, picture and information entry points.
  std::int32_t audioCount = 2, subsCount = 0, subsIndex = 0, dxva = 0, multiAccepted = 1;
  std::vector<std::int32_t> audioSwitches, subsSwitches;
  std::vector<std::u16string> filterNames, subsLoaded;
  HRESULT subsLoadResult = S_OK, thumbnailsResult = S_OK, menuResult = E_NOTIMPL;  // disc menus and angles
  TVideoParams video{0, 0.0f, 1.0f, 1.0f, 0, 0};
  std::int32_t colour[3] = {0, 0, 0};
  std::int32_t messagePosition = 0, messageDuration = 0;
  std::u16string messageText;
  std::int32_t titles = 0, currentChapter = -1;
  std::vector<std::u16string> chapterNames;
  std::vector<std::int32_t> goToParts;  // kind, title, chapter per call

  int count(const std::string &name) const {
    int n = 0;
    for (const auto &c : calls) n += c == name;
    return n;
  }
};

typedef KMStubState *(*PFN_KMStub_State)();
