/*
 * Implements OpenWindowsHost in memory, so a test can run the windows' logic and then read public
 * fields to see what was asked of the player. Paths from the entry and list adds end up in one
 * list without duplicates, while folder adds and play requests are only recorded. Callbacks run
 * before the call returns, except for the key batches a test puts in later, which wait for
 * tellLater().
 */
#pragma once
// A player behind the file-open windows for their tests: settings from the built-in defaults, a
// data folder of its own, and a playlist that records what the windows do with it.
#include "core/DefaultPrefs.h"
#include "core/XMLPrefs.h"
#include "openwindows/OpenWindowsHost.h"
#include "support/TestEnv.h"

#include <QList>
#include <QStringList>

class FakeHost : public OpenWindowsHost {
 public:
  FakeHost() { prefs.LoadFromData(DefaultPrefsDocument()); }
  CXMLPrefs *Prefs() override { return &prefs; }
  // The slash at the end lets a caller append a file name directly.
  QString DataDir() override { return data + QLatin1Char('/'); }
  QStringList &RecentPaths() override { return recent; }
  void SaveRecentPaths() override { ++recentSaves; }
  void Alert(const QString &text) override { alerts << text; }
  QWidget *MainWidget() override { return nullptr; }
  int Count() override { return static_cast<int>(list.size()); }
  void Clear() override {
    list.clear();
    ++clears;
  }
  // Only logged: the folder is not read and the list does not grow.
  void AddFolder(const QString &folder, const QString &mask) override { log << QStringLiteral("folder ") + folder + QLatin1Char(' ') + mask; }
  void AddEntry(const QString &path) override { add(path); }
  // The mask is ignored, so paths of any type are added.
  void AddList(const QStringList &paths, const QString &) override {
    for (const QString &p : paths) add(p);
  }
  void AddListThen(const QStringList &paths, const QString &mask, std::function<void()> then) override {
    AddList(paths, mask);
    // Calling an empty std::function throws, hence the check.
    if (then) then();
  }
  void AddEntriesThen(const QStringList &paths, std::function<void()> then) override {
    for (const QString &p : paths) add(p);
    if (then) then();
  }
  void AddListAtEnd(const QStringList &paths) override {
    // The list looks the same after either kind of add, so this counter is what tells them apart.
    ++addsAtEnd;
    for (const QString &p : paths) add(p);
  }
  // Does not change the playing index, which stays as the test set it.
  void PlayIndex(int index) override { played << index; }
  bool Contains(const QString &path) override { return list.contains(path); }
  int IndexOfPath(const QString &path) override { return static_cast<int>(list.indexOf(path)); }
  bool IsSubtitleFile(const QString &path) override { return path.endsWith(QStringLiteral(".srt")); }
  // A row outside the list, -1 included, gives an empty string.
  QString EntryPath(int index) override { return list.value(index); }
  int PlayingIndex() override { return playing; }
  QStringList FilterTexts() override {
    // Masks and their texts alternate. One mask appears twice with different texts, so a mask
    // alone does not identify a filter.
    return {QStringLiteral("*.*"),        QStringLiteral("All"),         QStringLiteral("*.avi;*.mkv"), QStringLiteral("Video"),
            QStringLiteral("*.avi;*.mkv"), QStringLiteral("Video files"), QStringLiteral("*.mp3"),       QStringLiteral("Audio files")};
  }
  bool ExtPrecise() override { return true; }
  int GridCursor() override { return cursor; }
  void SetGridCursor(int row) override { cursor = row; }
  void SelectOnlyInGrid(int row) override { selectedAlone = row; }
  QString CurrentFileName() override { return loaded; }
  void LoadExternalSubs(const QString &path) override { subs << path; }
  bool OpenMode() override { return openMode; }
  // Returned by reference, so the caller can set the flag as well as read it.
  bool &ReplaceOnNextAdd() override { return replaceOnNextAdd; }
  void SetPlayStartedByOpen() override { playStartedByOpen = true; }
  void PlayClick() override {}
  // The selected entries with a key at once, those without as unreadable; `later` is told
  // afterwards, when the test calls tellLater().
  void SelectedEntryKeys(std::function<void(const EntryKeys &)> known) override {
    EntryKeys now;
    for (const auto &[path, key] : selected) {
      if (key.isEmpty()) now.unreadable << path;
      else now.keyed.emplace_back(path, key);
    }
    // The first answer is also the last one unless the test has queued more.
    now.last = later.empty();
    known(now);
    // Moved only after the call above, since a moved-from function must not be called.
    if (!now.last) keysLater = std::move(known);
  }
  void tellLater() {
    for (std::size_t i = 0; i < later.size(); ++i) {
      // Only the final batch is marked as last: with three queued, the flags are false, false,
      // true. The callback must have been stored by a SelectedEntryKeys call made while batches
      // were queued.
      later[i].last = i + 1 == later.size();
      keysLater(later[i]);
    }
    // Emptied so that the next request is complete with its first answer.
    later.clear();
  }

  void add(const QString &p) {
    if (!list.contains(p)) list << p;
  }

  CXMLPrefs prefs;
  QString data = qxtest::freshDir(QStringLiteral("data"));
  QStringList recent, alerts, list, log, subs;
  QList<int> played;
  int recentSaves = 0, clears = 0, playing = -1, cursor = -1;
  int addsAtEnd = 0;
  int selectedAlone = -1;  // the row the grid was told to select alone  // adds that went to the end without the single-file add
  QString loaded;
  // Pairs of path and key, where an empty key makes the entry count as unreadable.
  std::vector<std::pair<QString, QString>> selected;
  std::vector<EntryKeys> later;
  std::function<void(const EntryKeys &)> keysLater;
  bool openMode = false, replaceOnNextAdd = false, playStartedByOpen = false;
  int lastSubsSelections = 0;
  void SelectLastSubsStream() override { ++lastSubsSelections; }
  QImage SkinPicture(const QString &) override { return QImage(); }  // a skin without pictures
};

