#pragma once
// The main form's parts bound to the running player: the playlist grid and the panels' mouse,
// the video panel, the on-screen display and the area frames, the advanced playlist window,
// and the core's hooks that the form answers. The program's main window and the form tests
// take PlayerMainFormWiring(). GUI thread only.
#include "mainwindow/MainFormWiring.h"

class TMainFormBindings : public MainFormWiring {
 public:
  TPanelMouse::Hooks PanelMouseHooks(TfrMain &form) override;
  TPlayGrid::Hooks GridHooks(TfrMain &form) override;
  TVideoPanel::Hooks VideoPanelHooks(TfrMain &form) override;
  COSDManager::Hooks OSDHooks(TfrMain &form) override;
  COSDPanel::Hooks AreaFrameHooks(TfrMain &form) override;
  TfrAdvPList::Hooks AdvPlayListHooks(TfrMain &form) override;
  void AttachToCore(TfrMain &form, QTimer *coreTimer) override;
};

// The one wiring of the process; it lives until the process ends.
MainFormWiring &PlayerMainFormWiring();
