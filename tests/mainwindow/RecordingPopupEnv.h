#pragma once
// A menu environment whose actions record their names in `actions`; tests derive from it and
// override what they check.
#include "mainwindow/PopupMenuModel.h"

#include <QStringList>

class RecordingPopupEnv : public TPopupEnv {
 public:
  QStringList actions;
  void PostCommand(int) override { actions << QStringLiteral("PostCommand"); }
  void ExecuteCommand(int) override { actions << QStringLiteral("ExecuteCommand"); }
  void SetAudioStream(int) override { actions << QStringLiteral("SetAudioStream"); }
  void SetSubsStream(int) override { actions << QStringLiteral("SetSubsStream"); }
  void SetMultiPropsStream(int, int) override { actions << QStringLiteral("SetMultiPropsStream"); }
  void ShowFilterProperty(int) override { actions << QStringLiteral("ShowFilterProperty"); }
  void PlayAtSpeed(int) override { actions << QStringLiteral("PlayAtSpeed"); }
  void GoToChapter(int, int) override { actions << QStringLiteral("GoToChapter"); }
  void SetAngle(int) override { actions << QStringLiteral("SetAngle"); }
  void ReloadMedia(bool) override { actions << QStringLiteral("ReloadMedia"); }
  void ReopenPlayingFile() override { actions << QStringLiteral("ReopenPlayingFile"); }
  void OpenExternalAudio() override { actions << QStringLiteral("OpenExternalAudio"); }
  void OpenSubtitles() override { actions << QStringLiteral("OpenSubtitles"); }
  void LoadSkin(const QString &) override { actions << QStringLiteral("LoadSkin"); }
  void PlayHistoryLine(int) override { actions << QStringLiteral("PlayHistoryLine"); }
  void ShowPlayHistory() override { actions << QStringLiteral("ShowPlayHistory"); }
  void ShowOSD(const QString &) override { actions << QStringLiteral("ShowOSD"); }
  void SetModelInt(const QString &, int) override { actions << QStringLiteral("SetModelInt"); }
  void UpdateCaption() override { actions << QStringLiteral("UpdateCaption"); }
  void SettingsChanged() override { actions << QStringLiteral("SettingsChanged"); }
  void HideAreaFrames() override { actions << QStringLiteral("HideAreaFrames"); }
  void StartPowerOffTimer() override { actions << QStringLiteral("StartPowerOffTimer"); }
  void Log(const QString &) override { actions << QStringLiteral("Log"); }
};
