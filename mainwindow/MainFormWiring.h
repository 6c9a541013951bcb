#pragma once
// What the main form's parts ask of the rest of the player. The composition root implements it
// (app/wiring): the hooks of the playlist grid and the panels' mouse, of the video panel, the
// on-screen display and the area frames, of the advanced playlist window, and the core's
// hooks that the form answers. The form asks for each part's hooks once, as it makes the part;
// the wiring outlives every form it serves. GUI thread only.
#include "mainwindow/OSDManager.h"
#include "mainwindow/OSDPanel.h"
#include "mainwindow/PanelMouse.h"
#include "mainwindow/VideoPanel.h"
#include "playlist/AdvPlayListWindow.h"
#include "playlist/PlayGrid.h"

class TfrMain;

class MainFormWiring {
 public:
  virtual ~MainFormWiring() = default;
  virtual TPanelMouse::Hooks PanelMouseHooks(TfrMain &form) = 0;
  virtual TPlayGrid::Hooks GridHooks(TfrMain &form) = 0;
  virtual TVideoPanel::Hooks VideoPanelHooks(TfrMain &form) = 0;
  virtual COSDManager::Hooks OSDHooks(TfrMain &form) = 0;
  virtual COSDPanel::Hooks AreaFrameHooks(TfrMain &form) = 0;
  // Asked each time the advanced playlist window is made.
  virtual TfrAdvPList::Hooks AdvPlayListHooks(TfrMain &form) = 0;
  // The core takes the form's parts: its display, its message handle for the command table and
  // its answer to another copy's exit request; with `coreTimer` the core's 100 ms tick as well.
  virtual void AttachToCore(TfrMain &form, QTimer *coreTimer) = 0;
};
