/*
 * Lets playback tests run the engine without a real window and look at what it did. A test sets
 * the host's public fields to choose the answers the engine gets, runs it, then reads the counters
 * and lists that the overrides filled. The dialog replacement and the program folder act on the
 * whole process, one through a global registration, the other through an environment variable, so
 * both must be in place before the engine needs them. To see the state of a copied renderer, the
 * probe must be given the copy's path, since the loader treats the original file as another
 * library.
 */
#pragma once
// Shared pieces of the playback tests: a recording host for the engine, a counting
// replacement of the message boxes, and a program folder holding a renderer library.
#include "core/XMLPrefs.h"
#include "playback/PlayerVideoHost.h"
#include "platform/Dialogs.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <dlfcn.h>

// Engine neighbours that record what the engine asks of them.
class RecordingHost : public TPlayerVideoHost {
 public:
  CXMLPrefs prefs;
  // False makes Prefs() return null, for the case of an engine without settings; prefs itself
  // keeps its content.
  bool prefsAssigned = true;
  bool core = true;
  QString dataDir = qxtest::freshDir(QStringLiteral("data"));
  QString tempDir = qxtest::freshDir(QStringLiteral("tmp"));
  QString currentFile;
  QString entryName = QStringLiteral("Entry 1");
  bool keyFrame = false, keyDouble = false, keyMaxTest = false, totalTime = false;
  // Differs from the 3 of MainWindowHandle, so a test can tell which of the two handles was passed
  // on.
  std::uint32_t videoHandle = 7;

  QStringList alerts, osd, translated;
  int closeRequests = 0, missingMarks = 0, playNext = 0, saves = 0, afterStops = 0;
  // The marker tells "not called" apart from a call with an empty path.
  QString playerSubtitle = QStringLiteral("(unset)");
  // -1 means no duration was set yet, as 0 could be a real one.
  std::int64_t seekBarDuration = -1;

  CXMLPrefs *Prefs() override { return prefsAssigned ? &prefs : nullptr; }
  bool CoreExists() override { return core; }
  // Records the bare key and returns it in angle brackets: "X" gives "<X>", so a test can see
  // whether a shown text went through translation.
  QString Translate(const QString &key) override {
    translated << key;
    return QLatin1Char('<') + key + QLatin1Char('>');
  }
  void Alert(const QString &text) override { alerts << text; }
  void ShowOSD(const QString &text) override { osd << text; }
  QString DataDir() override { return dataDir; }
  QString TempDir() override { return tempDir; }
  void SaveBeforeStop() override { ++saves; }
  void CloseMainWindow() override { ++closeRequests; }
  std::uint32_t MainWindowHandle() override { return 3; }
  std::uint32_t VideoPanelHandle() override { return videoHandle; }
  QString CurrentFileName() override { return currentFile; }
  bool SeekKeyFrame() override { return keyFrame; }
  bool SeekKeyDouble() override { return keyDouble; }
  bool SeekKeyMaxTest() override { return keyMaxTest; }
  bool ShowTotalTime() override { return totalTime; }
  void SetSeekBarDuration(std::int64_t ms) override { seekBarDuration = ms; }
  void AfterStop() override { ++afterStops; }
  void MarkPlayingEntryMissing() override { ++missingMarks; }
  QString PlayingEntryName() override { return entryName; }
  // Counted without moving on: currentFile and entryName stay as the test set them.
  void PlayNextEntry() override { ++playNext; }
  void SetPlayerSubtitle(const QString &path) override { playerSubtitle = path; }
  int reloads = 0;
  bool subsDebug = false;
  QStringList shownInFileManager;
  void ReloadMedia() override { ++reloads; }
  bool SubsDebug() override { return subsDebug; }
  void SetSubsDebug(bool on) override { subsDebug = on; }
  void ShowInFileManager(const QString &path) override { shownInFileManager << path; }
  QStringList bookmarks;  // "name@ms"
  int bookmarkClears = 0, discSwitches = 0, volumeReapplied = 0;
  void ClearPlayingEntryBookmarks() override {
    ++bookmarkClears;
    bookmarks.clear();
  }
  // Accepts whatever it is given, duplicates included, and keeps call order; name "A" at 1500 is
  // listed as "A@1500".
  bool AddPlayingEntryBookmark(const QString &name, std::int64_t ms) override {
    bookmarks << name + QLatin1Char('@') + QString::number(ms);
    return true;
  }
  void AfterDiscPlaylistSwitch() override { ++discSwitches; }
  void ReapplyVolume() override { ++volumeReapplied; }
  // Whole seconds, the rest cut off: 3725999 ms is 3725 s and gives "1:02:05". Hours are neither
  // padded nor wrapped, so 25 hours gives "25:00:00".
  QString FormatTime(std::int64_t ms) override {
    const std::int64_t s = ms / 1000;
    return QStringLiteral("%1:%2:%3").arg(s / 3600).arg((s / 60) % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
  }

  // The remaining steps: queries answer as if nothing were set, steps are counted.
  bool speedPlayDown = false, facadeHasVideo = false, pictureMoveMode = false;
  std::int64_t seekBarPosition = -1;
  int beforeStops = 0, bcsReapplied = 0, videoPositionUpdates = 0;
  QList<int> executedCommands;
  bool SpeedPlayDown() override { return speedPlayDown; }
  void SetSeekBarPosition(std::int64_t ms) override { seekBarPosition = ms; }
  void BeforeStop() override { ++beforeStops; }
  // Both flags start false, so false alone does not show that this was called.
  void SetPlayingEntryStreams(bool hasVideo, bool hasAudio) override {
    entryHasVideo = hasVideo;
    entryHasAudio = hasAudio;
  }
  bool entryHasVideo = false, entryHasAudio = false;
  void ReapplyVideoBCS() override { ++bcsReapplied; }
  // The id is noted but the answer is false for every command, so the caller takes its path for
  // that answer.
  bool ExecuteCommand(int id) override {
    executedCommands << id;
    return false;
  }
  bool FacadeHasVideo() override { return facadeHasVideo; }
  bool PictureMoveMode() override { return pictureMoveMode; }
  std::int32_t OSDTextColor() override { return 0xFFFFFF; }
  std::int32_t OSDOutlineColor() override { return 0; }
  // The template comes back as it is, with nothing filled in.
  QString FormatTitle(const QString &templ) override { return templ; }
  void PlayerUpdateVideoPosition() override { ++videoPositionUpdates; }
  QString VersionText() override { return QString(); }
  int BuildNumber() override { return 0; }

  // Loads settings from XML text (root APP).
  void setPrefs(const QByteArray &xml) { prefs.LoadFromData(xml); }
};

// Message boxes counted instead of shown.
class CountingDialogs : public qx::platform::Dialogs {
 public:
  QStringList messages;
  // Registers itself for its lifetime. The destructor sets null, not the earlier object, so two
  // instances must not overlap in one test.
  CountingDialogs() { qx::platform::setDialogs(this); }
  ~CountingDialogs() override { qx::platform::setDialogs(nullptr); }
  qx::platform::DialogButton message(QWidget *, const QString &text, const QString &,
                                     qx::platform::DialogIcon, QList<qx::platform::DialogButton>,
                                     qx::platform::DialogButton def) override {
    messages << text;
    // Answers at once with the caller's default button, so a test cannot hang on a box; to steer
    // the answer, change the default passed in.
    return def;
  }
  // The four choosers return empty results and leave no trace in messages.
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

// A fresh program folder for the engine (QX_PROGRAM_DIR), holding `library` as
// libKMRenderer.so when given.
inline QString MakeProgramDir(const QString &library = QString()) {
  const QString dir = qxtest::freshDir(QStringLiteral("prog"));
  // QFile::copy does not overwrite, so the folder must not already hold a library. Without an
  // argument the folder stays empty, which gives an engine with no renderer to load.
  if (!library.isEmpty()) QFile::copy(library, dir + QStringLiteral("/libKMRenderer.so"));
  // The variable stays set after the test ends, until the next call replaces it.
  qputenv("QX_PROGRAM_DIR", dir.toUtf8());
  return dir;
}

// Keeps the library at `path` loaded for the test's lifetime, so its recorded state
// survives the engine unloading it, and gives its recording state.
template <class State>
struct LibraryProbe {
  void *handle = nullptr;
  // Belongs to the library, so it must not be used after the probe is gone. Null when the library
  // did not load or lacks KMStub_State; check it before use.
  State *state = nullptr;
  explicit LibraryProbe(const QString &path) {
    // dlopen counts references: this extra one keeps the library's static data in place when the
    // engine closes its own handle.
    handle = dlopen(path.toUtf8().constData(), RTLD_NOW);
    if (handle)
      if (auto fn = reinterpret_cast<State *(*)()>(dlsym(handle, "KMStub_State"))) state = fn();
  }
  ~LibraryProbe() {
    if (handle) dlclose(handle);
  }
};
