/*
 * Stands in for the player behind the popup menu, so menu code can run with no window, media or
 * settings. Calls that would change something append a fixed name to one shared list, in call
 * order, and do nothing else. The const queries leave that list alone and answer as an idle player
 * would: nothing loaded, an empty playlist, no streams, chapters or filters. A test overrides the
 * few queries its menu branch depends on, triggers the item, then compares the list.
 */
#pragma once
// A menu environment whose actions record their names in `actions`; tests derive from it and
// override what they check.
#include "mainwindow/PopupMenuModel.h"

#include <QStringList>

class RecordingPopupEnv : public TPopupEnv {
 public:
  // Holds names only: arguments are dropped, so PlayAtSpeed(50) and PlayAtSpeed(200) leave the
  // same entry. A test that cares about the value has to override that action. Nothing here
  // empties the list, so entries build up over the life of the object.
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
  // Returns the key itself, so captions passed through here can be compared with their keys and no
  // language file is needed.
  QString Translate(const QString &key) const override { return key; }
  QString KeyOf(int command) const override { return QString(); }
  bool IsCommandChecked(int command) const override { return false; }
  // There are no settings behind this environment. A test whose path reads or writes them must
  // override this and return a CXMLPrefs that it keeps alive itself.
  CXMLPrefs *Prefs() const override { return nullptr; }
  bool FileLoaded() const override { return false; }
  QString CurrentFileName() const override { return QString(); }
  bool HasVideo() const override { return false; }
  bool FullScreen() const override { return false; }
  int PlayListCount() const override { return 0; }
  // Index queries answer -1, not 0, to agree with the zero counts: 0 would name a first entry that
  // does not exist.
  int PlayingIndex() const override { return -1; }
  QString PlayingPath() const override { return QString(); }
  int GridCursor() const override { return -1; }
  bool PlayListPanelVisible() const override { return false; }
  QString LoadedSkinName() const override { return QString(); }
  // The one list here that is not empty. LoadedSkinName() returns an empty string, so this entry
  // never equals the loaded skin unless a test overrides one of the two.
  QStringList SkinNames() const override { return {QStringLiteral("<DX-47>")}; }
  QStringList MediaHistory() const override { return {}; }
  int AudioStreamCount() const override { return 0; }
  int AudioStreamIndex() const override { return -1; }
  QString AudioStreamName(int index) const override { return QString(); }
  int SubsStreamCount() const override { return 0; }
  int SubsStreamIndex() const override { return -1; }
  QString SubsStreamName(int index) const override { return QString(); }
  int FilterCount() const override { return 0; }
  QString FilterCaption(int index) const override { return QString(); }
  bool FilterHasPropertyPage(int index) const override { return false; }
  int MultiPropsCount(int filter) const override { return 0; }
  double Rate() const override { return 1.0; }
  int TitlesCount() const override { return 0; }
  int ChaptersCount(int title) const override { return 0; }
  int CurrentPart(int kind) const override { return -1; }
  QString ChapterName(int chapter, int title) const override { return QString(); }
  QString PlaylistName(int index) const override { return QString(); }
  int AnglesCount() const override { return 0; }
  QString AngleName(int index) const override { return QString(); }
  bool IsBluRay() const override { return false; }
  QString RendererChoice(int type) const override { return QString(); }
  QStringList SoundDevices() const override { return {}; }
};
