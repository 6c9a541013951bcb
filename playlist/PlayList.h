#pragma once
// TPlayList: the player's one playlist. It keeps the entries with the playing mark, adds media
// (files, folders, playlist files, disc folders), reads and writes its own ".qxp" format,
// decides what plays next (order, repeat, shuffle, end-of-list actions) and drives the player
// of the current entry. Widget-free: views observe it through its change handler.
//
// GUI thread only.
#include "core/Modules.h"
#include "platform/LateResult.h"
#include "platform/SpareThreads.h"
#include "playlist/FolderWalk.h"
#include "playlist/MediaInfo.h"
#include "playlist/PlayEntry.h"
#include "playlist/PlaylistHost.h"
#include "playlist/QxpWriter.h"
#include "playlist/Shuffle.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace qx::playlist {
struct ListItem;
struct ListRead;
struct ListWriteEntry;
}  // namespace qx::playlist

// File kinds of FileKind().
enum TFileKind : int {
  fkPlaylist = 0,
  fkSubtitle = 1,
  fkVideo = 2,
  fkAudio = 3,
  fkDiscIndex = 4,
  fkUnclassified = 5,
  fkUnrecognised = 6,
};

class QObject;

// Insert positions of AddList.
enum TDropPlace : int { dplSingle = -1, dplAfterCursor = 0, dplEnd = 1, dplTop = 2 };

// End-of-list and scheduler actions.
enum TEndAction : int {
  eaShutdown = 0,
  eaHibernate = 1,
  eaExit = 2,
  eaPause = 3,
  eaNothing = 4,
  eaStop = 5,
};

// How long the window waits to learn whether a missing entry's file is back: a file of a disk
// that answers is seen within it; one of a share that stopped answering stays missing.
constexpr int kBackLookMs = 50;

class TPlayList : public PlayListModule {
 public:
  // `host` and `player` are not owned and must outlive the playlist; `player` may be null for
  // scratch lists.
  TPlayList(PlaylistHost &host, PlaylistPlayer *player);
  ~TPlayList() override;

  // ---- Model ----
  TPlayEntryList Entries;
  int Count() const override { return Entries.Count(); }
  void ReadOptions() override;
  void BeginUpdate();
  void EndUpdate();
  void Changed();
  int PlayingIndex() const override;
  QString PlayingPath() const override;
  void SetCurrentIndex(int index);
  void ClearCurrentMark();
  TPlayEntry *CurrentEntry();
  QString CurrentDisplayName() const;
  bool Contains(const QString &path) const;
  // The entry of exactly `path`; for a folder, the first listed video or audio
  // file below it. -1 when none.
  int IndexOfPath(const QString &path) const override;
  // The first entry whose path is exactly `path`, -1 when none.
  int IndexOfEntry(const QString &path) const;
  void InsertEntry(int index, std::unique_ptr<TPlayEntry> entry);
  void Delete(int index) override;
  // Deletes the entries whose places are marked (as Delete of each, in one pass): the playing
  // mark stays with its entry, one change is told.
  void DeleteMarked(const std::vector<bool> &marked);
  void Move(int from, int to);
  void Clear() override;
  bool IsRepeat() const;
  bool IsRepeatOneFile() const;
  std::int64_t TotalDuration() const;
  void SetChangeHandler(std::function<void()> handler) override { onChange_ = std::move(handler); }
  void PrepareToClose() override;
  void *ModelObject() override { return this; }
  bool ShuffleOn() const override { return shuffle_ != nullptr; }

  // Cached options.
  bool ExtPrecise = true, AddDoublet = false, RepeatOneFile = false, ProcessAudioFiles = false,
       Tags = false, StrikeOutDeleted = true, NotDeletePlayFile = true;
  bool Busy = false;
  bool StartedFromGrid = false;
  bool UserStep = false;
  bool HibernateAfterPlaylist = false;
  bool ShutdownAfterPlaylist = false;
  // Asked by the application logic to leave a reloaded file paused.
  bool OpenPaused = false;
  // First-added marker: state 1 asks the next AddEntry to note the index, which sets 2.
  int FirstAddedState = 0;
  int FirstAddedIndex = -1;

  // ---- Sorting and bookmarks ----
  // A list of up to kInlineSortCount entries is sorted before these return. A longer one is
  // sorted on a worker thread, so the window answers meanwhile: its keys are taken a slice at
  // a time, and the new order is put in at once (one change told) when the worker is done; a
  // list whose entries changed meanwhile is sorted again as it then is. Sorts asked while one
  // runs follow it in turn. The order is the one the sort in place gives.
  static constexpr int kInlineSortCount = 20000;
  // How long the list's end waits for its workers (a list job, a save) before it goes without them.
  static constexpr int kEndWaitMs = 400;
  // The work of a list job (below): a sort, or the missing-file check.
  enum class JobKind { SortFullPath, SortTitle, SortFileName, Missing };
  void SortByFullPath();
  void SortByTitle();
  void SortByFileName();
  bool SortRunning() const { return sortJob_ != nullptr; }
  // Marks the entries whose files are gone (never clears a mark; addresses are skipped): the
  // paths are taken a slice at a time and looked up on a worker thread; `done` runs on this
  // thread with the number newly marked. A check asked while one runs starts it anew (the list
  // may have changed), and each caller is told at its end.
  void CheckMissingInBackground(std::function<void(int marked)> done);
  void Reverse();
  void DeleteBookmark(int entryIndex, int bookmarkIndex);
  void AddBookmarkHere();
  int ActiveBookmarkIndex();

  // ---- Adding media ----
  // Folder trees are walked with TFolderWalk's bounds: each folder once, at most FolderLimits
  // files and folders (the display says so when a walk stops there).
  TFolderWalkLimits FolderLimits;
  void AddList(const QStringList &items, int dpl, const QString &mask = QString());
  void AddFolder(const QString &folder, const QString &mask = QString());
  // AddList for the command line and the hand-off: folder trees are walked on a worker thread
  // and their files arrive while the event loop runs, with the progress on the display; the
  // items keep their order. `firstAdded` gets, once, the index of the first entry the add
  // placed or found listed as soon as it is known (-1 when the add ends without one); with no
  // folder to walk, before this returns. Background adds run one at a time in the order they
  // were asked for: one asked for while another runs (or while AddList walks a folder) waits
  // for it and starts at its end. Clear and the destructor stop the walk still running (its
  // files found so far stay listed) and drop the adds waiting.
  void AddListInBackground(const QStringList &items, int dpl, std::function<void(int first)> firstAdded,
                           const QString &mask = QString());
  // `then` once the background add asked for last has its last entry in; at once when none
  // runs or waits. An add that is cancelled drops it.
  void AfterBackgroundAdd(std::function<void()> then);
  // AddList for the open dialogs: with a list file among `items`, or while a background add
  // runs, the add runs as AddListInBackground (the window answers, the progress shows, the adds
  // keep their order) and `then` follows when its last entry is in; otherwise AddList and
  // `then` before this returns.
  void AddListThen(const QStringList &items, int dpl, const QString &mask, std::function<void()> then);
  // AddEntry (type check on) for each path in turn, then `then`. With a list file among them,
  // or while a background add runs, the add runs in the background as above: a list is read on
  // a worker and its entries come in where it stands, before the list file's own entry.
  void AddEntriesThen(const QStringList &paths, std::function<void()> then);
  void CancelBackgroundAdd();
  // A background add runs or waits.
  bool BackgroundAddRunning() const { return job_ != nullptr || !waitingAdds_.empty(); }
  // A name with the extension of a list file this player reads (.qxp, .m3u, .pls, .lst, .asx,
  // .cue), whatever the file-type table says.
  static bool IsListFileName(const QString &path);
  // `seen`: the file was just found there (or is taken as there without asking the disk).
  void AddFile(const QString &path, const QString &key, bool force, bool seen = false);
  bool AddEntry(const QString &path, const QString &key, bool checkType, bool noListReading);
  int FileKind(const QString &path, bool force) const;
  static bool IsSubtitleFile(const QString &path);
  bool IsAudioFile(const QString &path, bool force, bool dtsHdAsAudio, bool fixedList) const;
  bool IsVideoFile(const QString &path) const;
  // Mask/description pairs for the file dialogs, filled once.
  const QStringList &FilterTexts();

  // ---- Media information and titles ----
  // Starts reading the entry's media information through the player's source (once; Blu-ray
  // entries every time), and its file's size while that is unknown (0), on the media-read
  // threads (MediaReadPool.h): a file on a share may take seconds to answer. Once read, on this
  // thread, it fills in what is still unknown of every entry of that file still listed, which
  // takes its title from it; the views and the caption are told, and `then` runs (dropped when
  // no such entry is left). One reading of a file at a time: a request while one runs joins it.
  // Nothing without a source or with "Zarar.NotInfo" (the size is still measured). False when
  // the reading could not be started (every media-read thread held by files that do not answer):
  // the entry stays as it is and `then` is dropped.
  bool RetrieveInfo(TPlayEntry *entry, std::function<void()> then = {});
  // Waits at most `ms` for the reading of the file `path` (RetrieveInfo) and applies it at once
  // when it came; true when nothing of it is still being read.
  bool WaitForInfo(const QString &path, int ms);
  // Reads the entry's media information for the report: off this thread, waiting for it a short
  // while, and not at all while a reading the report gave up on is still under way (a file on a
  // share that stopped answering holds the reader): the report then uses what is known.
  void RetrieveInfoNow(TPlayEntry *entry);
  // `templ` expanded for the playing entry (entry 0 becomes current when none is; its
  // information is asked for when missing, and shows once read); `templ` itself for an empty
  // list.
  QString FormatTitle(const QString &templ, bool noTimes);
  // The information window's text of the entry with what is known of it now (RetrieveInfo
  // asks for the rest).
  QString InfoText(TPlayEntry *entry);
  QString CodecsText(TPlayEntry *entry) const;
  // ---- Own playlist file ----
  // Playlist files listed in playlist files are read at most this many levels deep (the
  // first counts) and at most once per outermost read; a cycle is logged and skipped.
  static constexpr int kMaxNestedLists = 4;
  // False when the file cannot be read as a list (the caller may keep it aside); one that does
  // not answer within a data file's wait is said on the display, left as it is and not written
  // over in this run (true).
  bool AddFromQXP(const QString &fileName) override;
  bool SaveToQXP(const QString &fileName, QString *error = nullptr) override;
  // The list as it is now, written on a worker thread (after the saves still under way);
  // `done` runs on this thread once it is on the disk or failed.
  void SaveToQXPInBackground(const QString &fileName, std::function<void(bool, const QString &)> done) override;
  // "hh:mm:ss.000" of a time rounded to the second (halves to even).
  static QString QxpTimeText(std::int64_t ms);
  // Milliseconds of "h:mm:ss[.fff]" (any number of hour digits, the fraction ignored), else of
  // the first eight characters "hh:mm:ss"; 0 when they do not convert.
  static std::int64_t QxpParseTime(const QString &text);
  // The entries of a ".qxp" as list items (title, length, media key, bookmarks, the ">L"
  // mark), on any thread; the entries AddFromQXP would add, in order.
  static qx::playlist::ListRead ReadQxpItems(const QByteArray &bytes, const QString &listDir);

  // ---- Other playlist formats ----
  // Each reader adds the entries its file lists (type check on, nested playlists read within
  // the bounds above) and is false only when the file cannot be read. Titles given by the
  // list go to the entries their paths added. A CUE sheet adds its audio files with one
  // bookmark per track and plays the first new entry from its first track (unless a
  // background add, whose caller plays what it added, is running).
  bool AddFromM3U(const QString &fileName);
  bool AddFromPLS(const QString &fileName);
  bool AddFromLST(const QString &fileName);
  bool AddFromASX(const QString &fileName);
  bool AddFromCUE(const QString &fileName);
  // The list as it is now written to `fileName` in the format its extension names (".m3u",
  // ".pls", else the own one), replacing the file atomically: the entries are taken a slice at
  // a time, the file is made and written on a worker thread, and `done` runs on this thread
  // with the result and the reason of a failure. The file holds what SaveToQXP, SaveToM3U or
  // SaveToPLS would write.
  void SaveToFileInBackground(const QString &fileName, std::function<void(bool, const QString &)> done);
  // Write the whole list, replacing the file atomically; false (with the reason) on failure.
  bool SaveToM3U(const QString &fileName, QString *error = nullptr);
  bool SaveToPLS(const QString &fileName, QString *error = nullptr);

  // ---- Play order ----
  void Play();
  // Opens the current entry; false when another start began before this one's open returned
  // (a failed open moving on, or an open asked for while this one waited), which then did
  // the steps after it.
  bool StartPlayer();
  void Stop() override;
  void PlayIndex(int index, int bookmarkIndex, bool restart);
  void PlayNext();
  void PlayPrev();
  // `steps` moves forward (back) by the rules of PlayNext (PlayPrev), opening only the entry
  // the last possible move ends on: a run of next or previous commands is one move.
  void SkipForward(int steps);
  void SkipBack(int steps);
  void OnPlayerDone();
  void PlaylistEndAction();
  void SearchForNewFiles(bool forward);
  void ToggleShuffle();
  void Randomize();
  sfShuffle *Shuffle() const { return shuffle_.get(); }

  PlaylistHost &Host() const { return host_; }
  PlaylistPlayer *Player() const { return player_; }

 private:
  bool fileLoaded() const;
  void runAction(int action);
  void stopForSwitch();
  // The current entry's file is gone: when an entry follows, its text shows on the display and
  // the list moves on (as after a failed open), so no message box holds playback up; false
  // when nothing follows, or a run of moves has passed every entry, and the caller alerts.
  bool moveOnFromMissing(const TPlayEntry &entry);
  // One move of PlayNext / PlayPrev without opening; false when there is none to make.
  // A forward move over a long run of missing entries asks the disk a slice at a time: it
  // returns Pending when `clock` has run past the slice, and skipMissingForward goes on.
  // Pending: the search goes on after the window's events; AwaitingEntries: it reached the
  // last entry listed while a list is still being read, and goes on once more have come.
  enum class Step { None, Done, Pending, AwaitingEntries };
  Step stepForward(const QElapsedTimer &clock);
  Step skipMissingForward(const QElapsedTimer &clock);
  // SkipForward's moves from `stepsLeft` on (the first resuming a pending one when `resume`);
  // the rest is posted behind the waiting events when a slice runs out.
  void forwardSkip(unsigned serial, int stepsLeft, bool resume);
  bool stepBack();
  void importChapters(TPlayEntry &entry);
  void readPlaylistFile(const QString &path);
  enum class ListRead { Read, Failed, Skipped };
  // Reads a playlist file with `reader` unless it is being read already (a cycle), was read
  // during the outermost read, or lies kMaxNestedLists deep; those are logged and skipped.
  ListRead readList(const QString &fileName, bool (TPlayList::*reader)(const QString &));
  // readList with the reader of the file's extension; Failed for a format not read.
  ListRead readListByExtension(const QString &path);
  bool readQxpFile(const QString &fileName);
  // Adds at the end the entries of the own-format file `fileName` that this list lacks: another
  // copy of the player on this profile replaced the file since this list last read or wrote it.
  void takeEntriesOfOtherCopy(const QString &fileName);
  bool readM3UFile(const QString &fileName);
  bool readPLSFile(const QString &fileName);
  bool readLSTFile(const QString &fileName);
  bool readASXFile(const QString &fileName);
  bool readCUEFile(const QString &fileName);
  bool readListBytes(const QString &fileName, QByteArray &bytes);
  void logProblems(const QString &fileName, const QStringList &problems);
  // Says once, on the display, how many entries were skipped for their type since the last
  // report (`from` names the list or is empty); nothing while a list file is still being read.
  void reportTypeCheckSkips(const QString &from);
  bool addListItems(const QString &fileName, const QString &format,
                    qx::playlist::ListRead (*parse)(const QByteArray &, const QString &));
  // Adds an item read from a list file with what the list gives of it; false when not added.
  bool addReadItem(const qx::playlist::ListItem &item);
  std::vector<qx::playlist::ListWriteEntry> writeEntries() const;
  bool saveForeign(const QString &fileName, const QString &format, QString *error);
  // The loop body of AddList for one item; a plain folder (no disc) is returned for the
  // caller to walk, else empty.
  QString addListItem(const QString &item, int itemCount, int dpl, const QString &mask, int &placed);
  void finishAddList();
  // Which walked files a folder add takes: a snapshot of the classification, usable on any
  // thread. `mask` applies to the files directly in `root`, as the folder add always did.
  TFolderWalk::Accept folderFilter(const QString &root, const QString &mask) const;
  void addWalkedFiles(const QStringList &files);
  // AddEntry; `seen`: a folder walk (as a regular file) or a list's reading has just found
  // `path` on the disk, so the disk is not asked again whether it is there.
  // `seen`: the file was just found on the disk; `seenMissing`: the disk just answered that it is
  // not there (a list's reading looked): either way it is not looked at again.
  bool addEntry(const QString &path, bool checkType, bool noListReading, bool seen, bool seenMissing = false);
  void reportWalkEnd(const QString &root, const TFolderWalk::Result &result);
  struct BackgroundAdd;
  // Runs `job` at once when no background add runs, waits or is held back by AddList's walk;
  // else puts it at the end of the waiting adds.
  void queueBackgroundAdd(std::unique_ptr<BackgroundAdd> job);
  // Makes `job` the running add and runs it until it waits for a walk or a list read, or ends.
  void runBackgroundAdd(std::unique_ptr<BackgroundAdd> job);
  // Starts the waiting adds in their order while none runs (each one that ends at once makes
  // room for the next).
  void startWaitingAdds();
  void continueBackgroundAdd();
  // One step of an AddEntriesThen job: false when it waits for a list read on the worker.
  bool continueEntryAdd();
  // Whether AddEntry would read the list file at `path` now (its type, the quick start-up
  // load and the duplicate check decide as they do there).
  bool entryReadsList(const QString &path) const;
  void takeScanBatch();
  // A list file named in the background add (M3U, PLS, LST, ASX) is read and parsed on a
  // worker thread; its entries then go into the list a slice at a time while the event loop
  // runs, with the progress on the display. False when `path` is not such a file.
  struct ListLoad;
  bool startListLoad(const QString &path);
  void takeListLoad();
  void dropListLoad();
  void reportFirstAdded();
  void tell(const std::function<void(int)> &firstAdded, int index);
  void addSimilarAround(int index);
  QStringList fileTypeRows(const QString &type) const;
  void serviceEvents();

  // Work over the whole list done on a worker (the sorts, the missing-file check): the keys of
  // the entries are taken on this thread a slice at a time, the worker's result is put in here.
  struct ListJob {
    JobKind kind;
    std::vector<const TPlayEntry *> from;  // the entries taken, in their places
    std::vector<QString> keys;             // per entry: its sort key, or the path to look up (empty: none)
    // Set when the job is dropped: the worker stops early, its result unused.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    ~ListJob() { *stop = true; }
  };
  void sortBy(JobKind kind);
  // The sort of the entries in place (the order the worker's sort also gives).
  void sortInPlace(JobKind kind);
  void startListJob(std::unique_ptr<ListJob> &slot, JobKind kind);
  void continueListJob(ListJob *job);
  // `gone`: for the missing-file check, the paths of the entries `result` names.
  void finishListJob(ListJob *job, std::vector<int> result, const std::vector<QString> &gone);
  // Whether the entries are still those the job took, in their places.
  bool listJobCurrent(const ListJob &job) const;
  // Whether the job of `kind` running now is the one with this stop flag (a job is known by
  // it: another may come to lie at the same address).
  bool jobAlive(JobKind kind, const std::shared_ptr<std::atomic<bool>> &stop) const;
  void postToSelf(ListJob *job, std::function<void()> step);

  PlaylistHost &host_;
  PlaylistPlayer *player_;
  // Counts StartPlayer calls.
  unsigned startSerial_ = 0;
  // Counts forward skips and starts: a skip posted to go on later stops when another came.
  unsigned skipSerial_ = 0;
  // Entries of the run of missing ones the pending forward move has looked at.
  int skipGuard_ = 0;
  // Moves past missing entries since a file last opened: bounds a walk over a list whose
  // entries are all gone.
  int missingMoves_ = 0;
  std::function<void()> onChange_;
  // Counts changes of the list (every Changed call): a background save tells whether the list
  // changed after its snapshot began.
  quint64 changes_ = 0;
  // Depth of BeginUpdate brackets; notifications wait until it is back at 0.
  int updateCount_ = 0;
  // "Zarar.PL.PlayListTypLoad" as read by the first entry added inside the outermost bracket;
  // the entries after it reuse it (-1: not read yet). Reading a setting walks the settings
  // document by its key path, a large share of adding one entry.
  int bracketLoadMode_ = -1;
  std::unique_ptr<sfShuffle> shuffle_;
  // Where PlayingIndex found the current entry last; only a hint, checked before use.
  mutable int currentHint_ = -1;
  // Counts the changes told and the marks set; while a change is told (`telling_`),
  // PlayingIndex found no mark at `unmarkedAt_`.
  quint64 markEpoch_ = 0;
  mutable quint64 unmarkedAt_ = ~quint64(0);
  bool telling_ = false;
  // The previous/next buttons are brought up to date when the change is told.
  bool prevNextDue_ = false;
  QStringList filters_;
  // Extension (lower case) -> kind, from the settings' file-type table; re-read by ReadOptions.
  mutable QHash<QString, int> fileTypes_;
  QElapsedTimer lastPump_;
  bool noPump_ = false;
  bool closing_ = false;
  // Playlist files being read (outermost first) and read during the outermost read.
  QStringList listStack_;
  QSet<QString> listsRead_;
  // Entries of the list files being read (or of one add of several names) that failed the
  // type check: counted (and logged one by one), then said once on the display at the end.
  int typeCheckSkips_ = 0;
  // The background add: its items, the walk of its current folder, and the object its
  // batches are posted to (declared before the walk, so the walk ends first).
  struct BackgroundAdd {
    QStringList items;
    int next = 0;
    int dpl = dplEnd;
    int placed = 0;
    int first = -1;
    bool reported = false;
    QString mask;
    // Each item goes through AddEntry; `listTaken`: the list at `next - 1` was read, its own
    // entry is still to come.
    bool asEntries = false;
    bool listTaken = false;
    std::function<void(int)> firstAdded;
    std::vector<std::function<void()>> finished;
  };
  std::unique_ptr<QObject> context_;
  // Entries taken out of the list, let go a slice per turn of the event loop (letGo).
  std::vector<std::unique_ptr<TPlayEntry>> leaving_;
  bool leavingDue_ = false;
  void letGo(std::vector<std::unique_ptr<TPlayEntry>> gone);
  void letGoSlice();
  // The readings of media information under way, by file (RetrieveInfo).
  struct InfoRead;
  TRetrieveOptions infoOptions();
  // The engine's Blu-ray playlist name for `path` when it is loaded and under the grid's cursor.
  QString bluRayTitle(const QString &path);
  void infoRead(const QString &path, const std::shared_ptr<InfoRead> &read);
  QHash<QString, std::shared_ptr<InfoRead>> infoReads_;
  std::weak_ptr<InfoRead> reportGaveUp_;  // the reading RetrieveInfoNow last stopped waiting for
  std::unique_ptr<qx::platform::TLateResults> infoJobs_;
  QString infoRefused_;  // the file whose reading was last refused, while no later one was taken
  std::unique_ptr<BackgroundAdd> job_;
  // The background adds asked for while another ran, oldest first.
  std::deque<std::unique_ptr<BackgroundAdd>> waitingAdds_;
  // Depth of AddList and AddFolder calls: their walk runs the event loop, and a background add
  // asked for meanwhile waits for their end.
  int syncAdds_ = 0;
  bool startingWaiting_ = false;
  // Held by AddList and AddFolder while they run; the outermost one's end starts the
  // background adds that waited for it.
  class SyncAdd {
   public:
    explicit SyncAdd(TPlayList &list) : list_(list) { ++list_.syncAdds_; }
    ~SyncAdd() {
      if (--list_.syncAdds_ == 0) list_.startWaitingAdds();
    }
    SyncAdd(const SyncAdd &) = delete;
    SyncAdd &operator=(const SyncAdd &) = delete;

   private:
    TPlayList &list_;
  };
  std::unique_ptr<TFolderScan> scan_;
  std::shared_ptr<ListLoad> load_;
  QElapsedTimer lastProgress_;
  bool holdReports_ = false;
  std::function<void()> heldReport_;
  // The entries as SaveToQXP writes them to `fileName`, taken on the GUI thread; the bytes are
  // made of them on any thread.
  struct QxpSnapshot;
  static QByteArray qxpBytes(const QxpSnapshot &snap);
  // The print (QxpWriter.h) of the file a save would write: of the entries as they are, or of
  // a snapshot (on any thread).
  quint64 listPrint(bool erase, int marked) const;
  static quint64 snapshotPrint(const QxpSnapshot &snap);
  // The background save's snapshot, taken a slice at a time; ready() gets it once whole.
  struct QxpSnapshotJob;
  // Deletes a job where its type is complete, so that this header's users need not see it.
  struct QxpSnapshotJobDelete {
    void operator()(QxpSnapshotJob *job) const;
  };
  using QxpSnapshotJobPtr = std::unique_ptr<QxpSnapshotJob, QxpSnapshotJobDelete>;
  QxpSnapshotJobPtr startQxpSnapshot(const QString &fileName) const;
  void takeQxpRows(QxpSnapshotJob &job, qint64 sliceMs) const;  // sliceMs < 0: all at once
  bool qxpRowsCurrent(const QxpSnapshotJob &job) const;
  void finishQxpSnapshot(QxpSnapshotJob &job) const;
  // The row a save marks ">L": the playing entry, else the grid's cursor.
  int qxpMarked() const;
  void continueQxpSnapshot(QxpSnapshotJobPtr TPlayList::*slot = &TPlayList::snapJob_);
  QxpSnapshotJobPtr snapJob_;
  // The user's saves (SaveToFileInBackground): the one whose snapshot is being taken, the ones
  // asked meanwhile, and the thread that writes them (waited for by the destructor).
  QxpSnapshotJobPtr userSave_;
  struct WaitingSave {
    QString fileName;
    std::function<void(bool, const QString &)> done;
  };
  std::vector<WaitingSave> savesWaiting_;
  std::unique_ptr<QThreadPool> savePool_;
  std::unique_ptr<ListJob> sortJob_, missingJob_;
  std::vector<JobKind> sortsWaiting_;
  std::vector<std::function<void(int)>> missingDone_;
  // Runs the list jobs' work and lets deleted entries go; waited for (the work told to stop
  // first) by the destructor.
  std::unique_ptr<QThreadPool> jobPool_;
  QThreadPool &jobs();
  // Writes the own playlist files: a save of the same bytes to the file last written, still as
  // it was left (same size and modification time), is not written again.
  std::unique_ptr<TQxpWriter> qxpWriter_;
  // A list of the player's own format that did not answer when it was read: its entries are not
  // known, so this run never writes over it.
  QString unansweredQxp_;
};
