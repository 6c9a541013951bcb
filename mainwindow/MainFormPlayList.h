#pragma once
// The program's playlist with its player, wired to the main form: the player finds the video
// panel through the form's VideoPanelHandle (the renderer draws inside the panel whose
// "qxWindowHandle" property is that handle), and the playlist's grid cursor is the form's
// playlist view. Everything else answers as the core's own hosts do.
//
//   Modules().makePlayList = MakeMainPlayList;
//
// GUI thread only.
#include "core/Modules.h"
#include "playlist/CorePlaylistHost.h"

#include <memory>

class TMainPlaylistHost : public TCorePlaylistHost {
 public:
  int GridCursor() override;
  void SetGridCursor(int row) override;
  void AlertFileIsBroken(const QString &path) override;
};

class TMainPlayerHost : public TCorePlayerHost {
 public:
  std::uint32_t VideoPanelHandle() override;
};

using TMainPlayList = TPlayListWithPlayer<TMainPlaylistHost, TMainPlayerHost>;

std::unique_ptr<PlayListModule> MakeMainPlayList();
