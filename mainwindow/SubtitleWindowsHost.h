#pragma once
// The subtitle windows of the running player: the navigator (made on first use, kept until the
// main window goes) and the display settings window (made for each showing). It binds them to
// the playing media through the playlist's player and the playback facade, and registers
// itself for the command executor while it lives. Owned by the main window; GUI thread only.
#include "commands/ExecutorServices.h"
#include "subtitles/SubsExplorer.h"
#include "subtitles/SubsSettingsWindow.h"

#include <QObject>

#include <memory>

class TSubtitleWindowsHost : public SubtitleWindows, public SubsExplorerHost, public SubsSettingsHost {
 public:
  TSubtitleWindowsHost();
  ~TSubtitleWindowsHost() override;

  // SubtitleWindows
  void ShowNavigator(bool reload) override;
  void ShowSettings() override;

  // SubsExplorerHost
  QString CurrentFileName() override;
  int SubsStreamsCount() override;
  QString ExternalSubsFileName() override;
  qint64 Position() override;
  void SetPosition(qint64 ms) override;
  void Alert(const QString &text) override;

  // SubsSettingsHost
  void ApplySubsPrefs() override;
  bool OpenSubtitles() override;

  TfrmSubsExplorer *Navigator() const { return navigator_.get(); }

 private:
  std::unique_ptr<TfrmSubsExplorer> navigator_;
  TfrSubtitles *settings_ = nullptr;  // while it is shown
  bool settingsPending_ = false;      // asked for, shown at the next turn of the event loop
  QObject lifetime_;                  // ends the pending showing with the host
};
