#pragma once
// Small parts of the main form: the playlist view of the playlist panel (a plain list of the
// entries with the playing one in bold and the missing ones struck out, standing in for the
// playlist grid) and the skin engine's view of the video panel.
#include "commands/ExecutorServices.h"
#include "skin/SkinHost.h"

class QListWidget;
class QWidget;
class TPlayList;
class TVideoPanel;

class TMainPlayGrid : public PlayGridServices {
 public:
  explicit TMainPlayGrid(QWidget *parent);
  QListWidget *View() const { return view_; }
  // Shows the entries of `list` (nothing for null) with the cursor on its row.
  void Refresh(const TPlayList *list);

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
  // Shows the cursor on its row when the view has that row.
  void showCursor();

  QListWidget *view_;
  // The cursor entry (-1 none). Kept whether or not the view shows rows: the panel may be
  // hidden, and the view is rebuilt on every change of the list.
  int cursor_ = -1;
  bool bookmarks_ = false;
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
