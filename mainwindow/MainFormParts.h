#pragma once
// Small parts of the main form: the commands' view of the playlist grid of the playlist panel
// and the skin engine's view of the video panel.
#include "commands/ExecutorServices.h"
#include "skin/SkinHost.h"

#include "playlist/PlayGrid.h"

class QWidget;
class TVideoPanel;

class TMainPlayGrid : public PlayGridServices {
 public:
  TMainPlayGrid(QWidget *parent, TPlayGrid::Hooks hooks);
  TPlayGrid *View() const { return view_; }
  // The list changed: recount and repaint.
  void Refresh();

  int Cursor() const override;
  void SetCursor(int row) override;
  bool Visible() const override;
  void PlayCursor(bool restart) override;
  void DeleteSelected() override;
  void MoveSelectedUp() override;
  void MoveSelectedDown() override;
  void ScrollToCurrent() override;
  void SetShowBookmarks(bool show) override;
  bool ShowsBookmarks() const override;
  void Repaint() override;
  void TakeFocus() override;

 private:
  TPlayGrid *view_;
};

class TMainVideoPanelAdapter : public ISkinVideoPanel {
 public:
  explicit TMainVideoPanelAdapter(TVideoPanel *panel) : panel_(panel) {}
  void SetSkinLogo(const QImage &logo) override;
  void ShowLogo() override;
  void SetCover(const QImage &picture) override;
  void ClearLogo() override;
  void SetLogoDrawn(bool drawn) override;

 private:
  TVideoPanel *panel_;
};
