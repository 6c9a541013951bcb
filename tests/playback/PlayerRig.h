/*
 * Runs a real TPlayer and TPlayList together in a test, with two recording hosts in place of the
 * program around them. PlayerRig owns the settings, store, facade, hosts, player and playlist and
 * joins them by plain pointers, so the order in which they are made and torn down matters. Notices
 * from the renderer reach a registered window, whose handler counts each completed playback and
 * passes it to the playlist, which holds the same player. Tests then read the lists the hosts
 * filled, spinning the event loop while they wait. A clip with two audio languages is made with
 * ffmpeg on demand.
 */
#pragma once
// A playlist with the real player on the real renderer library, without a main window: the
// receiver of the renderer's notices hands the end of a file to the playlist as the main window
// does. Settings start from the built-in defaults.
#include "TestEnv.h"
#include "PlaybackTestSupport.h"

#include "core/XMLPrefs.h"
#include "playback/DirectShowHelper.h"
#include "playback/MediaSettings.h"
#include "playback/Player.h"
#include "app/wiring/CorePlaylistHost.h"
#include "playlist/PlayList.h"
#include "platform/MessageBus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QThread>

#include <functional>

namespace rig {

inline const char *const kRealRenderer = qxtest::kRealRendererFile;

inline bool RendererBuilt() {
  // The first character is tested before the path, so an empty string ends the check without a
  // file lookup.
  return *kRealRenderer && QFileInfo::exists(QString::fromUtf8(kRealRenderer));
}

// Runs the event loop until `done` or `ms` milliseconds passed.
inline bool SpinUntil(const std::function<bool()> &done, int ms = 20000) { return qxtest::spinUntil(done, ms); }

// The playlist's neighbours: commands and texts are recorded, transport goes to the player.
class TestPlaylistHost : public PlaylistHost {
 public:
  // Both pointers are borrowed from the rig. The player is null until the rig has made one, which
  // is why the methods below test it.
  CXMLPrefs *prefs = nullptr;
  TPlayer *player = nullptr;
  // Immediate and ordinary commands go to separate lists, so a test can tell which way an id was
  // sent. Neither kind is carried out.
  QList<int> commands, commandsNow;
  QStringList alerts, osd;
  QMap<int, bool> enabled;

  CXMLPrefs *Prefs() override { return prefs; }
  QString CurrentFileName() override { return player ? player->FileName() : QString(); }
  int PlayerState() override {
    // The state is asked of the video object only when there is a player, a video object and a
    // named file; in any other case the answer is 0.
    return player && player->Video() && !player->FileName().isEmpty() ? player->Video()->GetState() : 0;
  }
  void Alert(const QString &text) override { alerts << text; }
  void ShowOSD(const QString &text) override { osd << text; }
  void ExecuteCommandNow(int id) override { commandsNow << id; }
  void ExecuteCommand(int id) override { commands << id; }
  void SetModelInt(const QString &, int) override {}
  // A slot that was never set counts as enabled: slot 3 gives true on an empty map, and false
  // after SetButtonEnabled(3, false).
  bool ButtonEnabled(int slot) override { return enabled.value(slot, true); }
  void SetButtonEnabled(int slot, bool on) override { enabled[slot] = on; }
  bool ButtonDown(int) override { return false; }
  void SetButtonDown(int, bool) override {}
  void UpdatePrevNextButtons() override {}
  void UpdateCaption(const QString &) override {}
  // The bare path joins the alert texts, so a test finds a broken file by looking for its path in
  // `alerts`.
  void AlertFileIsBroken(const QString &path) override { alerts << path; }
  void RequestMissingCheck() override {}
  void MainPlay() override {
    // Acts on the video object directly and records no command; without a player or a video object
    // nothing happens.
    if (player && player->Video()) player->Video()->Play();
  }
  void MainPause() override {
    if (player && player->Video()) player->Video()->Pause();
  }
  int GridCursor() override { return -1; }
  void SetGridCursor(int) override {}
  void ScrollGridToCurrent() override {}
  void ProcessEvents() override {}
  bool StartupPlaylistLoaded() override { return true; }
  void Log(const QString &) override {}
  // Texts come back as their keys, so alerts and OSD lines can be compared without a language
  // file.
  QString Translate(const QString &key) override { return key; }
  bool RaiseSchedulerWindow() override { return false; }
  void RefreshAdvancedPlayList() override {}
  void SelectOnlyInGrid(int) override {}
  void SetOpenDialogCaption(const QString &) override {}
};

// The player's neighbours over the test's playlist, settings, store and facade.
class TestPlayerHost : public TPlaylistPlayerHost {
 public:
  // Borrowed pointers that the rig fills in before it makes the player on this host.
  CXMLPrefs *prefs = nullptr;
  TMediaSettings *store = nullptr;
  TDirectShowHelper *facade = nullptr;
  std::uint32_t window = 0;
  QStringList osd, alerts;
  QList<int> commands;
  void Alert(const QString &text) override { alerts << text; }
  int closeRequests = 0;
  void CloseMainWindow() override { ++closeRequests; }
  // The rig has no main window to size or tick, no tray icon and no advanced playlist.
  void PrepareWindowForMedia(bool) override {}
  void EnablePosTimer() override {}
  void SetTrayTip(const QString &) override {}
  void RaiseAdvancedPlayList() override {}
  // Window and core steps the rig notes by name.
  QStringList steps;
  void SavePlayList() override { steps << QStringLiteral("SavePlayList"); }
  void ReloadMedia() override { steps << QStringLiteral("ReloadMedia"); }
  void StartPosDurInfoTimer() override { steps << QStringLiteral("StartPosDurInfoTimer"); }
  void RequestMissingCheck() override { steps << QStringLiteral("RequestMissingCheck"); }
  void ShowVideoSizeOSD() override { steps << QStringLiteral("ShowVideoSizeOSD"); }
  void UpdatePrevNextButtons() override { steps << QStringLiteral("UpdatePrevNextButtons"); }
  void ResetOpenMarks() override { steps << QStringLiteral("ResetOpenMarks"); }
  void CenterExecute(int id) override { steps << QStringLiteral("CenterExecute %1").arg(id); }
  void SetSubsDebug(bool) override { steps << QStringLiteral("SetSubsDebug"); }
  // The flag is kept as a digit: true is noted as "SetPlayerBusy 1". Apart from CenterExecute, the
  // other steps leave their arguments out.
  void SetPlayerBusy(bool busy) override { steps << QStringLiteral("SetPlayerBusy %1").arg(busy); }
  void SetPrevNextEnabled(bool) override { steps << QStringLiteral("SetPrevNextEnabled"); }
  void EnableControls(bool) override { steps << QStringLiteral("EnableControls"); }
  void UpdateCaption(const QString &) override { steps << QStringLiteral("UpdateCaption"); }
  void AfterOpenWindowSteps(bool) override { steps << QStringLiteral("AfterOpenWindowSteps"); }
  void ApplyVolume(bool) override { steps << QStringLiteral("ApplyVolume"); }
  void SetSeekBarDuration(std::int64_t) override {}
  void SetSeekBarPosition(std::int64_t) override {}
  QStringList shown;
  void ShowInFileManager(const QString &path) override { shown << path; }
  // The files the step after an open added to the media history.
  QStringList history;
  void AddToMediaHistory(const QString &path) override { history << path; }
  // Called when the per-file settings were applied (command 52 at the end of the open).
  std::function<void()> onSettingsApplied;

  CXMLPrefs *Prefs() override { return prefs; }
  QString Translate(const QString &key) override {
    // Texts that carry values need their %s places, which a bare key would not have. A key
    // "X.External" becomes "X.External: %s"; keys outside these two cases come back unchanged.
    if (key == QLatin1String("OSD.CurrentChapter")) return QStringLiteral("Chapter %s of %s: %s");
    if (key.endsWith(QLatin1String("External"))) return key + QStringLiteral(": %s");
    return key;
  }
  void ShowOSD(const QString &text, int) override { osd << text; }
  bool ExecuteCommand(int id) override {
    // The id is noted before the callback runs, so onSettingsApplied already finds 52 in
    // `commands`. The result is true for any id, though none is carried out.
    commands << id;
    if (id == 52 && onSettingsApplied) onSettingsApplied();
    return true;
  }
  TMediaSettings *MediaSettings() override { return store; }
  TDirectShowHelper *Facade() override { return facade; }
  std::uint32_t MainWindowHandle() override { return window; }
  QString DataDir() override { return QString(); }
  bool SubsDebug() override { return false; }
  QString VersionText() override { return QString(); }
  int BuildNumber() override { return 0; }
  std::uint32_t VideoPanelHandle() override { return 0; }
  bool SpeedPlayDown() override { return false; }
  bool ShowTotalTime() override { return false; }
  bool SeekKeyFrame() override { return false; }
  bool SeekKeyDouble() override { return false; }
  bool SeekKeyMaxTest() override { return false; }
  bool PictureMoveMode() override { return false; }
  std::int32_t OSDTextColor() override { return 0xFFFFFF; }
  std::int32_t OSDOutlineColor() override { return 0; }
  int SessionZoom() override { return 100; }
};

// A player that notes every file it is asked to open.
class RecordingPlayer : public TPlayer {
 public:
  using TPlayer::TPlayer;
  QStringList opened;
  bool PlayFile(const QString &path) override {
    // Noted before the real open, so a file that fails to open is listed too. Only the name is
    // kept: "/a/two.mkv" and "/b/two.mkv" both appear as "two.mkv".
    opened << QFileInfo(path).fileName();
    return TPlayer::PlayFile(path);
  }
};

class PlayerRig {
 public:
  // `untimed`: the library decodes as fast as it can (files end almost at once).
  explicit PlayerRig(bool untimed) {
    // Both variables are set before the player is made. They belong to the process and outlive the
    // rig, so each new rig overwrites what the last one left.
    qputenv("QX_PROGRAM_DIR", QFileInfo(QString::fromUtf8(kRealRenderer)).absolutePath().toUtf8());
    // Null outputs let files play without a sound device or a display.
    qputenv("QX_RENDERER_OPTIONS", untimed ? "ao=null vo=null untimed=yes ao-null-untimed=yes"
                                           : "ao=null vo=null");
    const QByteArray defaults =
        qxtest::readFile(qxtest::sourceDir() + QStringLiteral("/resources/defaults/QX.xml"));
    prefs.LoadFromData(defaults);
    // Laid over the defaults before the store, player and playlist are made. A test that needs
    // another value sets it in `prefs` after the rig is built.
    for (auto [key, value] : std::initializer_list<std::pair<const char *, const char *>>{
             {"Zarar.StopFile", "0"},
             {"Playlist.OnPlayListEnd", "2"},
             {"OnDone.Rewind", "0"},
             {"Media.MinMediaDur", "0"},
             {"AudioSw.Enabled", "0"},
             {"Subtitles.Folder.Use", "0"},
             {"OnOpen.SearchForNewFiles", "0"},
             {"OnOpen.SearchForSimilarFiles", "0"},
             {"Playlist.Repeat", "0"},
             {"Playlist.RepeatOneFile", "0"},
             {"OnOpen.AutoSeek", "0"},
         })
      prefs.SetString(QString::fromLatin1(key), QString::fromLatin1(value));

    store = std::make_unique<TMediaSettings>(dataDir + QStringLiteral("/ms.xml"), [] { return 128; },
                                             [] { return true; });
    store->Load();
    // Registered before the player exists, because the player's host needs the handle. The handler
    // therefore looks up `player` and `playlist` when a message comes, and ignores notices while
    // there is no player.
    window = qx::platform::registerWindow(
        &owner, [this](std::uint32_t msg, std::uintptr_t, std::intptr_t lParam) {
          if (msg == WM_RENDERER_NOTIFY && player && player->IsPlaybackComplete(lParam)) {
            // Counted before the playlist is told, so whatever OnPlayerDone sets off already sees
            // the new count.
            ++ends;
            playlist->OnPlayerDone();
          }
          return std::intptr_t(0);
        });
    // The facade gets a function rather than a pointer because the player is made only further
    // down; each call reads the current one.
    facade = std::make_unique<TDirectShowHelper>([this] { return static_cast<TPlayer *>(player.get()); });
    playerHost.prefs = &prefs;
    playerHost.store = store.get();
    playerHost.facade = facade.get();
    playerHost.window = window;
    player = std::make_unique<RecordingPlayer>(playerHost);
    playlistHost.prefs = &prefs;
    playlistHost.player = player.get();
    playlist = std::make_unique<TPlayList>(playlistHost, player.get());
    // Closes the circle: the playlist is built on the player, and the player's host needs the
    // playlist, so this link can only be set last.
    playerHost.playlist = playlist.get();
  }
  ~PlayerRig() {
    // Goes first, so that notices sent while the media closes no longer reach the handler and
    // cannot make the playlist move on.
    qx::platform::unregisterWindow(window);
    if (player) player->CloseMedia();
    // Reset by hand because the members alone would go in the opposite order, playlist first,
    // while the player's host still points to that playlist.
    player.reset();
    playlist.reset();
    // These globals outlive the rig; left as they are, they would carry one test's subtitle and
    // audio choice into the next.
    SubtitleToLoad.clear();
    PreviousSubtitle.clear();
    SwitchedAudioStream = -1;
  }

  // A failed assertion leaves only this method, not the calling test, which goes on with the entry
  // missing.
  void Add(const QString &path) { ASSERT_TRUE(playlist->AddEntry(path, QString(), false, false)) << path.toStdString(); }
  // The preferred audio languages, in order.
  void SetPreferredLanguages(const QStringList &langs) {
    prefs.WithDocument([&](pugi::xml_node root) {
      pugi::xml_node node = CXMLPrefs::FindElement(root, QStringLiteral("SOUND.DEFAULTAUDIOLANG"));
      while (node.first_child()) node.remove_child(node.first_child());
      // The old entries are gone by now, so the list replaces the preferences instead of adding to
      // them. {"rus", "eng"} gives two DefStream nodes, rus first; an empty list leaves none.
      for (const QString &l : langs)
        node.append_child("DefStream").append_attribute("langstr") = l.toUtf8().constData();
      return 0;
    });
  }

  QObject owner;
  QString dataDir = qxtest::freshDir(QStringLiteral("data"));
  // Declared ahead of the hosts, player and playlist that hold its address, so it is destroyed
  // after them.
  CXMLPrefs prefs;
  std::unique_ptr<TMediaSettings> store;
  std::unique_ptr<TDirectShowHelper> facade;
  TestPlaylistHost playlistHost;
  TestPlayerHost playerHost;
  std::unique_ptr<RecordingPlayer> player;
  std::unique_ptr<TPlayList> playlist;
  qx::platform::WindowHandle window = 0;
  int ends = 0;
  // Already in place when the constructor body runs, so messages raised while the player is made
  // are collected as well.
  CountingDialogs dialogs;
};

// 12 s of picture with two audio streams: an English one titled "Dolby TrueHD" first and a
// Russian one second. Made once per process.
inline QString TwoLanguageClip() {
  // A failure is kept too: if the clip could not be made, later calls return the same empty string
  // without another try, so callers must check for it.
  static QString path = [] {
    const QString out = qxtest::freshDir(QStringLiteral("made")) + QStringLiteral("/two.mkv");
    QProcess ff;
    // The maps take the picture from input 0, the 440 Hz tone as the first audio stream and the
    // 660 Hz tone as the second; the language and title tags count audio streams only. At 25
    // frames a second, "-g 25" puts key frames at most one second apart, which gives seeks near
    // targets.
    ff.start(QStringLiteral("ffmpeg"),
             {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
              "testsrc=size=160x120:rate=25:duration=12", "-f", "lavfi", "-i",
              "sine=frequency=440:duration=12", "-f", "lavfi", "-i", "sine=frequency=660:duration=12",
              "-map", "0:v", "-map", "1:a", "-map", "2:a", "-c:v", "libx264", "-preset", "ultrafast",
              "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "48k", "-metadata:s:a:0",
              "language=eng", "-metadata:s:a:0", "title=Dolby TrueHD", "-metadata:s:a:1",
              "language=rus", "-metadata:s:a:1", "title=Russian", out});
    ff.waitForFinished(60000);
    // Success is judged by the file alone, so a missing ffmpeg ends in an empty path and not in a
    // crash.
    return QFileInfo::exists(out) ? out : QString();
  }();
  return path;
}

}  // namespace rig
