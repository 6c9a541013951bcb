#pragma once
// The program's playlist with its player, wired to the main form: the player finds the video
// panel through the form's VideoPanelHandle (the renderer draws inside the panel whose
// "qxWindowHandle" property is that handle), and the playlist's grid cursor is the form's
// playlist view. Everything else answers as the core's own hosts do.
//
//   Modules().makePlayList = MakeMainPlayList;
//   Modules().makePlaybackFacade = MakeMainFacade;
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
  TVideoPropsServices VideoPropsServices() override;
};

class TMainPlayList : public TPlayList {
 public:
  TMainPlayList();
  ~TMainPlayList() override;
  TPlayer *player() const;

 private:
  struct Parts;
  explicit TMainPlayList(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

std::unique_ptr<PlayListModule> MakeMainPlayList();
// The playback facade walking Core -> playlist -> player at call time.
std::unique_ptr<PlaybackFacadeModule> MakeMainFacade();
