#pragma once
// The playlist's host for the fuzz targets of list readers: settings that take entries as
// listed (as the kept playlist is read at start), and no window behind it.
#include "core/XMLPrefs.h"
#include "playlist/PlayList.h"

#include <QFileInfo>

namespace fuzz {

class PlaylistFuzzHost : public PlaylistHost {
public:
  PlaylistFuzzHost() {
    FPrefs.LoadFromData("<APP><Zarar><PL PlayListTypLoad=\"1\"/></Zarar><PlayList Separator=\"\"/></APP>");
  }
  CXMLPrefs *Prefs() override { return &FPrefs; }
  QString CurrentFileName() override { return {}; }
  int PlayerState() override { return 0; }
  void Alert(const QString &) override {}
  void ShowOSD(const QString &) override {}
  void ExecuteCommandNow(int) override {}
  void ExecuteCommand(int) override {}
  void SetModelInt(const QString &, int) override {}
  bool ButtonEnabled(int) override { return true; }
  void SetButtonEnabled(int, bool) override {}
  bool ButtonDown(int) override { return false; }
  void SetButtonDown(int, bool) override {}
  void UpdatePrevNextButtons() override {}
  void UpdateCaption(const QString &) override {}
  void AlertFileIsBroken(const QString &) override {}
  void RequestMissingCheck() override {}
  void MainPlay() override {}
  void MainPause() override {}
  int GridCursor() override { return -1; }
  void SetGridCursor(int) override {}
  void ScrollGridToCurrent() override {}
  void ProcessEvents() override {}
  bool StartupPlaylistLoaded() override { return false; }
  void Log(const QString &) override {}
  QString Translate(const QString &key) override { return key; }
  bool RaiseSchedulerWindow() override { return false; }
  void RefreshAdvancedPlayList() override {}
  void SelectOnlyInGrid(int) override {}
  void SetOpenDialogCaption(const QString &) override {}

private:
  CXMLPrefs FPrefs;
};

// Read back, an entry names the same file, or (for a name that does not exist) one of the same
// name beside the list, which a reader prefers.
inline bool SamePath(const QString &back, const QString &orig) {
  return back == orig || (!QFileInfo::exists(orig) && QFileInfo(back).fileName() == QFileInfo(orig).fileName());
}

}  // namespace fuzz
