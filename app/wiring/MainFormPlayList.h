#pragma once
// The program's playlist with its player, wired to the main form: the player finds the video
// panel through the form's VideoPanelHandle (the renderer draws inside the panel whose
// "qxWindowHandle" property is that handle), and the playlist's grid cursor is the form's
// playlist view; the engine's seek, speed-play and display choices come from the form's cached
// settings and buttons, and the seek bar is the form's. Everything else answers as the core's
// own hosts do.
//
//   Modules().makePlayList = MakeMainPlayList;
//
// GUI thread only.
#include "core/Modules.h"
#include "app/wiring/CorePlaylistHost.h"

#include <memory>

class TMainPlaylistHost : public TCorePlaylistHost {
 public:
  int GridCursor() override;
  void SetGridCursor(int row) override;
  void ScrollGridToCurrent() override;
  void RefreshAdvancedPlayList() override;
  void SelectOnlyInGrid(int index) override;
  void SetOpenDialogCaption(const QString &text) override;
  void AlertFileIsBroken(const QString &path) override;
  void RequestMissingCheck() override;
};

class TMainPlayerHost : public TCorePlayerHost {
 public:
  std::uint32_t VideoPanelHandle() override;
  bool SpeedPlayDown() override;
  bool ShowTotalTime() override;
  bool SeekKeyFrame() override;
  bool SeekKeyDouble() override;
  bool SeekKeyMaxTest() override;
  std::int32_t OSDTextColor() override;
  std::int32_t OSDOutlineColor() override;
  void SetSeekBarDuration(std::int64_t ms) override;
  void SetSeekBarPosition(std::int64_t ms) override;
  void ShowInFileManager(const QString &path) override;
  void AddToMediaHistory(const QString &path) override;
  void RequestMissingCheck() override;
  void PrepareWindowForMedia(bool audio) override;
  void EnablePosTimer() override;
  void SetTrayTip(const QString &tip) override;
  void RaiseAdvancedPlayList() override;
};

using TMainPlayList = TPlayListWithPlayer<TMainPlaylistHost, TMainPlayerHost>;

std::unique_ptr<PlayListModule> MakeMainPlayList();
