#include "playlist/PlayList.h"

#include "core/MainWindowServices.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/Files.h"
#include "platform/MediaReadPool.h"
#include "platform/PlatformLog.h"
#include "platform/WriteLane.h"
#include "playlist/NameMatch.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <utility>

namespace S = qx::settings;

TPlayList::TPlayList(PlaylistHost &host, PlaylistPlayer *player) : host_(host), player_(player) {
  lastPump_.start();
  ReadOptions();
}

TPlayList::~TPlayList() {
  // The host may be gone already (a class made of the list and its host frees the host first):
  // lines go to the platform's log.
  //
  // The workers of the list jobs are told to stop and waited for before what they report to goes;
  // the user's saves are written whole. A worker that a file holds beyond the wait (a save to a
  // share that stopped answering) is left running: its pool and the object it reports to are let
  // go unfreed, and that object takes no events any more, so nothing it reports reaches the list.
  sortJob_.reset();
  missingJob_.reset();
  const bool jobsEnded = !jobPool_ || jobPool_->waitForDone(kEndWaitMs);
  const bool savesEnded = !savePool_ || savePool_->waitForDone(kEndWaitMs);
  // The kept list's writer is waited for no longer than a save is (the exit's limit included);
  // one that a file holds is let go (its jobs hold copies of what they write).
  if (qxpWriter_ && !qx::platform::WaitForWrite([this](int ms) { return qxpWriter_->Wait(ms); }, kEndWaitMs)) {
    qx::platform::platformLog(QStringLiteral("!The kept list's writer does not answer: the list goes without it"));
    TQxpWriter::Abandon(std::move(qxpWriter_));
  }
  if (!jobsEnded || !savesEnded) {
    qx::platform::platformLog(QStringLiteral("!The playlist's workers did not end: the list goes without them"));
    if (!jobsEnded) (void)jobPool_.release();
    if (!savesEnded) (void)savePool_.release();
    if (context_) {
      context_->moveToThread(nullptr);
      (void)context_.release();
    }
  }
  dropListLoad();
}

void TPlayList::ReadOptions() {
  if (!host_.Prefs()) return;
  ExtPrecise = S::Playlist_ExtPrecise.get(host_.Prefs());
  AddDoublet = S::Playlist_AddDoublet.get(host_.Prefs());
  Tags = S::Playlist_Tags.get(host_.Prefs());
  StrikeOutDeleted = S::Playlist_StrikeOutDeleted.get(host_.Prefs());
  RepeatOneFile = S::Playlist_RepeatOneFile.get(host_.Prefs());
  ProcessAudioFiles = S::OnOpen_ProcessAudioFiles.get(host_.Prefs());
  NotDeletePlayFile = S::Playlist_NotDeletePlayFile.get(host_.Prefs());
  fileTypes_.clear();
}

void TPlayList::BeginUpdate() {
  if (updateCount_++ == 0) bracketLoadMode_ = -1;
}

// Brackets nest: only the outermost EndUpdate notifies; an unmatched one is ignored.
void TPlayList::EndUpdate() {
  if (updateCount_ <= 0) return;
  if (--updateCount_ == 0) Changed();
}

void TPlayList::Changed() {
  ++changes_;
  host_.SetButtonEnabled(slotFileInfo, Count() > 0);
  if (updateCount_ > 0) return;
  ++markEpoch_;
  const bool telling = std::exchange(telling_, true);
  if (onChange_) onChange_();
  if (std::exchange(prevNextDue_, false)) host_.UpdatePrevNextButtons();
  telling_ = telling;
}

int TPlayList::PlayingIndex() const {
  // At most one entry carries the mark (SetCurrentIndex alone sets it). The one found last is
  // looked at first: a skip over a run of missing entries asks once per entry, and a scan of a
  // large list each time made that skip quadratic.
  if (currentHint_ >= 0 && currentHint_ < Entries.Count() && Entries.At(currentHint_)->Current)
    return currentHint_;
  // While the views answer a change, a list found without a mark is not searched again: with
  // nothing playing, each view's question was a pass over a large list.
  if (telling_ && unmarkedAt_ == markEpoch_) return -1;
  for (int i = 0; i < Entries.Count(); ++i)
    if (Entries.At(i)->Current) return currentHint_ = i;
  if (telling_) unmarkedAt_ = markEpoch_;
  return -1;
}

QString TPlayList::PlayingPath() const {
  const int i = PlayingIndex();
  return i < 0 ? QString() : Entries.At(i)->FullPath;
}

void TPlayList::SetCurrentIndex(int index) {
  if (index < 0 || index >= Count()) return;
  const int old = PlayingIndex();
  if (old >= 0) Entries.At(old)->Current = false;
  Entries.At(index)->Current = true;
  currentHint_ = index;
  ++markEpoch_;
}

void TPlayList::ClearCurrentMark() {
  for (int i = 0; i < Entries.Count(); ++i) Entries.At(i)->Current = false;
}

TPlayEntry *TPlayList::CurrentEntry() {
  if (Entries.IsEmpty()) return nullptr;
  if (PlayingIndex() < 0) SetCurrentIndex(0);
  return Entries.At(PlayingIndex());
}

QString TPlayList::CurrentDisplayName() const {
  const int i = PlayingIndex();
  if (i < 0) return QString();
  return Tags ? Entries.At(i)->Title : Entries.At(i)->Name();
}

bool TPlayList::Contains(const QString &path) const { return Entries.HasPath(path); }

int TPlayList::IndexOfPath(const QString &path) const {
  if (Entries.IsEmpty()) return -1;
  // An entry's own path is a file: the disk is asked only about other paths, off the window's
  // thread (a share that stopped answering holds that look, and the path counts as no folder).
  if (const int entry = IndexOfEntry(path); entry >= 0) return entry;
  if (qx::platform::LookAtPath(path).isDir) {
    // A folder: its first video or audio file that is listed. The entries are searched, not
    // the disk, so a folder high up (or a tree of links) costs one pass over the list.
    QString prefix = QDir::cleanPath(path);
    if (!prefix.endsWith(u'/')) prefix += u'/';
    for (int i = 0; i < Entries.Count(); ++i) {
      const QString &full = Entries.At(i)->FullPath;
      if (!full.startsWith(prefix)) continue;
      const int kind = FileKind(full, false);
      if (kind == fkVideo || kind == fkAudio) return i;
    }
  }
  return -1;
}

int TPlayList::IndexOfEntry(const QString &path) const {
  if (!Entries.HasPath(path)) return -1;
  for (int i = 0; i < Entries.Count(); ++i)
    if (Entries.At(i)->FullPath == path) return i;
  return -1;
}

void TPlayList::InsertEntry(int index, std::unique_ptr<TPlayEntry> entry) {
  if (index < 0 || index > Count()) return;
  ++markEpoch_;  // the entry may carry the mark
  Entries.Insert(index, std::move(entry));
  Changed();
  host_.UpdatePrevNextButtons();
}

void TPlayList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  Entries.Delete(index);
  Changed();
  host_.UpdatePrevNextButtons();
}

void TPlayList::DeleteMarked(const std::vector<bool> &marked) {
  // The playing entry as the hint knows it, without a pass over the list: unknown, the hint
  // stays unknown, and the next question looks for the mark (a pass over a large list only to
  // keep the hint held the window).
  const int playing = currentHint_ >= 0 && currentHint_ < Entries.Count() && Entries.At(currentHint_)->Current
                          ? currentHint_
                          : -1;
  int before = 0;  // deleted entries above the playing one
  if (playing >= 0)
    for (int i = 0; i < playing && std::size_t(i) < marked.size(); ++i) before += marked[std::size_t(i)];
  const bool playingGoes = playing >= 0 && std::size_t(playing) < marked.size() && marked[std::size_t(playing)];
  std::vector<std::unique_ptr<TPlayEntry>> gone;
  if (Entries.DeleteMarked(marked, &gone) == 0) return;
  letGo(std::move(gone));
  currentHint_ = playing < 0 || playingGoes ? -1 : playing - before;
  // The buttons are brought up to date while the change is told (at the end of the outermost
  // bracket): their question for the playing entry is then answered as the views' was, not by
  // another pass over the list.
  prevNextDue_ = true;
  Changed();
}

// Many entries going are let go a slice at a time on later turns of the event loop. Freeing
// half a million entries' texts and records at once held the window; freed on a worker they
// went back to the window thread's heap, whose next large allocation then gathered all those
// blocks at once, as long again.
void TPlayList::letGo(std::vector<std::unique_ptr<TPlayEntry>> gone) {
  constexpr std::size_t kFreedHere = 20000;
  if (gone.size() < kFreedHere) return;  // freed as `gone` ends
  if (leaving_.empty()) leaving_ = std::move(gone);
  else std::move(gone.begin(), gone.end(), std::back_inserter(leaving_));
  if (leavingDue_) return;
  leavingDue_ = true;
  if (!context_) context_ = std::make_unique<QObject>();
  QTimer::singleShot(0, context_.get(), [this] { letGoSlice(); });
}

void TPlayList::letGoSlice() {
  constexpr std::size_t kSlice = 8192;
  leaving_.resize(leaving_.size() - std::min(kSlice, leaving_.size()));
  if (!leaving_.empty()) {
    QTimer::singleShot(0, context_.get(), [this] { letGoSlice(); });
    return;
  }
  std::vector<std::unique_ptr<TPlayEntry>>().swap(leaving_);  // its room too
  leavingDue_ = false;
}

void TPlayList::Move(int from, int to) {
  if (from < 0 || to < 0 || from >= Count() || to >= Count() || from == to) return;
  Entries.Move(from, to);
  Changed();
}

void TPlayList::PrepareToClose() {
  closing_ = true;
  CancelBackgroundAdd();
}

void TPlayList::Clear() {
  if (host_.RaiseSchedulerWindow()) return;
  CancelBackgroundAdd();
  ++skipSerial_;  // a forward skip still searching has nothing left to search
  Entries.Clear();
  host_.SetGridCursor(-1);
  Changed();
  host_.UpdateCaption(QString());
}

bool TPlayList::IsRepeat() const { return S::Playlist_Repeat.get(host_.Prefs()); }
bool TPlayList::IsRepeatOneFile() const { return S::Playlist_RepeatOneFile.get(host_.Prefs()); }

std::int64_t TPlayList::TotalDuration() const {
  std::int64_t sum = 0;
  bool negative = false;
  for (int i = 0; i < Entries.Count(); ++i) {
    const std::int64_t d = Entries.At(i)->Duration;
    if (d >= 0)
      sum += d;
    else
      negative = true;
  }
  return negative ? -sum : sum;
}

// ---- Sorting and bookmarks ----

void TPlayList::SortByFullPath() { sortBy(JobKind::SortFullPath); }
void TPlayList::SortByTitle() { sortBy(JobKind::SortTitle); }
void TPlayList::SortByFileName() { sortBy(JobKind::SortFileName); }

void TPlayList::Reverse() {
  if (Entries.IsEmpty()) return;
  std::reverse(Entries.Items().begin(), Entries.Items().end());
  Changed();
}

void TPlayList::DeleteBookmark(int entryIndex, int bookmarkIndex) {
  if (entryIndex < 0 || entryIndex >= Count()) return;
  Entries.At(entryIndex)->DeleteBookmark(bookmarkIndex);
  Changed();
}

void TPlayList::AddBookmarkHere() {
  const int index = PlayingIndex();
  if (index < 0 || !player_) return;
  const QString text = QxpTimeText(player_->GetPosition());
  Entries.At(index)->AddBookmark(QStringLiteral("[ %1 ]").arg(text.left(8)),
                                 player_->GetPosition());
  host_.ShowOSD(host_.Translate(QStringLiteral("BookmarkMade")).arg(text));
  Changed();
}

int TPlayList::ActiveBookmarkIndex() {
  const int index = PlayingIndex();
  if (!fileLoaded() || index < 0 || Busy || !player_) return -1;
  const auto &marks = Entries.At(index)->Bookmarks;
  const std::int64_t pos = player_->GetPosition();
  int active = -1;
  for (int i = 0; i < int(marks.size()) && marks[size_t(i)].Time < pos; ++i) active = i;
  return active;
}

bool TPlayList::fileLoaded() const { return !host_.CurrentFileName().isEmpty(); }
