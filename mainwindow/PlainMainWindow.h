#pragma once
// A plain main window: an empty top-level window titled "QX" (object name "frMain") that
// gives the core what it needs of a main window until the skinned window exists. It creates
// the 100 ms core timer, receives posted player commands and hands them to the core, keeps
// the latched button states and the playlist panel width it read from the settings, and ends
// the program when it is closed.
#include "core/MainWindowServices.h"

#include <QHash>
#include <QWidget>

class PlainMainWindow : public QWidget, public MainWindowServices {
  Q_OBJECT
 public:
  explicit PlainMainWindow(QWidget *parent = nullptr);
  ~PlainMainWindow() override;

  QWidget *Widget() override { return this; }
  qx::platform::WindowHandle Handle() const override { return handle_; }

  void Initialize() override;
  void UpdateCaption(const QString &text) override { caption_ = text; }
  QString Caption() const { return caption_; }
  void ShowAlert(const QString &text) override;

  bool ButtonDown(int slot) const override { return down_.value(slot, false); }
  void SetButtonDown(int slot, bool down) override { down_[slot] = down; }
  bool ButtonEnabled(int slot) const override { return enabled_.value(slot, false); }
  void SetButtonEnabled(int slot, bool enabled) override { enabled_[slot] = enabled; }
  int PlayListPanelWidth() const override { return playListWidth_; }
  void SetPlayListPanelWidth(int width) override { playListWidth_ = width; }
  bool PlayListPanelVisible() const override { return playListVisible_; }
  void ShowPlayList(bool show, bool) override { playListVisible_ = show; }
  int TrayMode() const override { return trayMode_; }
  bool ShowPlExt() const override { return showPlExt_; }
  void FocusWindow() override;

 private:
  qx::platform::WindowHandle handle_ = 0;
  QString caption_;
  QHash<int, bool> down_;
  QHash<int, bool> enabled_;
  int playListWidth_ = 0;
  bool playListVisible_ = false;
  int trayMode_ = 0;
  bool showPlExt_ = false;
};
