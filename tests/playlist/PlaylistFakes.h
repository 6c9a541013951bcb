/*
 * Drives a playlist with scripted answers and recorded calls: tests set public fields to choose
 * what the playlist is told, then read the lists and counters it filled. The host's `current` is
 * the state both classes share: a successful PlayFile stores the path there, CloseMedia and
 * StopMedia empty it, and the host derives its player state from it. A test may therefore assign
 * `current` directly to simulate playback without any player.
 */
#pragma once
// A playlist host over a real settings store (the built-in defaults) and a player that
// "plays" a file by remembering it, for driving the playlist without a window or a renderer.
#include "core/XMLPrefs.h"
#include "playlist/PlayList.h"
#include "TestEnv.h"

#include <QFile>
#include <QStringList>
#include <QVector>

#include <map>

class FakePlaylistHost : public PlaylistHost {
 public:
  FakePlaylistHost() {
    prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml"));
    prefs.SetString(QStringLiteral("Zarar.StopFile"), QStringLiteral("0"));
  }
  CXMLPrefs *Prefs() override { return &prefs; }
  QString CurrentFileName() override { return current; }
  // Derived from `current` so the two cannot disagree: an empty name gives 0, "/m/film.mkv" gives
  // 1.
  int PlayerState() override { return current.isEmpty() ? 0 : 1; }
  void Alert(const QString &text) override { alerts << text; }
  void ShowOSD(const QString &text) override { osd << text; }
  // Shares one list with ExecuteCommand, so tests see the order of commands but not which of the
  // two calls issued them.
  void ExecuteCommandNow(int id) override { commands << id; }
  void ExecuteCommand(int id) override { commands << id; }
  void SetModelInt(const QString &name, int value) override { models << QStringLiteral("%1=%2").arg(name).arg(value); }
  // Stays true even after SetButtonEnabled(slot, false); that call shows only in `buttons`.
  bool ButtonEnabled(int) override { return true; }
  void SetButtonEnabled(int slot, bool enabled) override { buttons[slot] = enabled; }
  bool ButtonDown(int) override { return false; }
  void SetButtonDown(int, bool) override {}
  void UpdatePrevNextButtons() override {}
  void UpdateCaption(const QString &) override {}
  void AlertFileIsBroken(const QString &path) override { broken << path; }
  void RequestMissingCheck() override {}
  void MainPlay() override {}
  void MainPause() override { paused = true; }
  int GridCursor() override { return cursor; }
  void SetGridCursor(int row) override { cursor = row; }
  void ScrollGridToCurrent() override {}
  void RefreshAdvancedPlayList() override { ++advancedRefreshes; }
  void SelectOnlyInGrid(int index) override { gridSelections << index; }
  void SetOpenDialogCaption(const QString &text) override { dialogCaptions << text; }
  // Delivers nothing, so posted calls arrive only when a test runs the event loop itself.
  void ProcessEvents() override {}
  bool StartupPlaylistLoaded() override { return startupLoaded; }
  void Log(const QString &text) override { log << text; }
  // Keeps expected texts independent of language: "FailedTypeCheck" becomes "{FailedTypeCheck}".
  // The result has no %1 to fill, so a test that checks an inserted argument must override this.
  QString Translate(const QString &key) override { return QStringLiteral("{%1}").arg(key); }
  bool RaiseSchedulerWindow() override {
    if (schedulerShown) ++schedulerRaised;
    return schedulerShown;
  }

  CXMLPrefs prefs;
  QString current;
  QStringList alerts, osd, models, broken, log, dialogCaptions;
  std::map<int, bool> buttons;  // the last enabled state set per built-in slot
  int advancedRefreshes = 0;
  QVector<int> gridSelections;  // the entries the grid was told to select alone
  QVector<int> commands;
  int cursor = -1;
  bool paused = false;
  bool startupLoaded = true;
  bool schedulerShown = false;
  int schedulerRaised = 0;
};

class FakePlayer : public PlaylistPlayer {
 public:
  // Keeps a reference, so the host must outlive the player.
  explicit FakePlayer(FakePlaylistHost &host) : host_(host) {}
  bool PlayFile(const QString &path) override {
    // Refusal comes before any state changes: a failed open leaves `current` and `played` as they
    // were.
    if (!QFile::exists(path) || refused.contains(path)) return false;
    host_.current = path;
    played << path;
    return true;
  }
  void PlayedAfterOpen() override {}
  void CloseMedia() override { host_.current.clear(); }
  void StopMedia() override { host_.current.clear(); }
  void SaveMediaSettings() override {}
  std::int64_t GetMediaDuration() override { return 1500; }
  std::int64_t GetPosition() override { return position; }
  // Stored unclamped, even past the fixed duration of 1500, and PlayFile does not reset it.
  void SetPosition(std::int64_t ms) override { position = ms; }
  bool HasVideo() override { return true; }
  QVector<Chapter> Chapters() override { return chapters; }
  void LoadExternalSubs(const QString &path) override { subs << path; }
  void UpdateVideoPosition() override { ++videoPlacements; }
  std::shared_ptr<TMediaInfoSource> MediaInfoSource() override { return nullptr; }
  int AudioStreamIndex() override { return -1; }
  QString BluRayPlaylistName() override { return QString(); }
  bool SwitchToNextDiscPlaylist() override {
    // Counted before answering, so refused asks are counted too.
    ++discSwitchAsks;
    return discPlaylistFollows;
  }

  QStringList played, subs;
  QStringList refused;  // files that exist but do not open
  bool discPlaylistFollows = false;
  int discSwitchAsks = 0;
  int videoPlacements = 0;
  std::int64_t position = 0;
  QVector<Chapter> chapters;

 private:
  FakePlaylistHost &host_;
};
