// What plays next: starting and stepping through the entries, shuffle, the end of a media file
// and the end-of-list actions.
#include "playlist/PlayList.h"

#include "core/CommandCatalogue.h"
#include "core/SystemHelper.h"
#include "core/MainWindowServices.h"
#include "core/ModelNames.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/Files.h"
#include "platform/MediaReadPool.h"
#include "platform/UserFiles.h"
#include "playlist/NameMatch.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <random>

namespace S = qx::settings;

// The renderer stops synchronously: once StopMedia returns the media is released, so there is
// nothing to wait for ("Zarar.SizeSleep" is not slept on the GUI thread).
void TPlayList::stopForSwitch() {
  if (!(Busy || fileLoaded()) || !player_) return;
  player_->StopMedia();
  if (S::Zarar_StopFile.get(host_.Prefs())) host_.Log(QStringLiteral(" StopFile: media stopped"));
}

void TPlayList::Play() {
  if (closing_) return;
  ++skipSerial_;
  host_.Log(QStringLiteral("TPlayList.Play"));
  if ((Busy || fileLoaded()) && player_) player_->StopMedia();
  Busy = false;
  if (!Entries.IsEmpty()) {
    TPlayEntry *entry = CurrentEntry();
    if (!entry->IsAddress && player_ && player_->FileGone(entry->FullPath)) entry->Missing = true;
    if (entry->Missing && entry->IsAddress) {
      // An address marked missing: the mark moves on to the first entry after it that is not.
      if (qx::platform::UserFileExists(entry->FullPath).value_or(false)) {
        entry->Missing = false;
      } else {
        host_.RequestMissingCheck();
        int i = PlayingIndex();
        while (i + 1 < Count() && Entries.At(i)->Missing) ++i;
        SetCurrentIndex(i);
        entry = Entries.At(i);
      }
    }
    if (entry->Missing) {
      if (moveOnFromMissing(*entry)) return;
      host_.AlertFileIsBroken(entry->FullPath);
      Changed();
      return;
    }
    Busy = true;
    const bool latest = StartPlayer();
    Busy = false;
    if (!latest) {
      // A later start did the steps below for the entry it opened.
    } else if (fileLoaded()) {
      missingMoves_ = 0;
      // The grid follows the playing entry; a start from the grid keeps the grid's own view.
      if (!StartedFromGrid) host_.ScrollGridToCurrent();
      Changed();
      if (player_ && player_->HasVideo() && S::Video_AspectRatioForced.get(host_.Prefs())) {
        const int ar = S::Video_AspectRatio.get(host_.Prefs());
        if (ar >= 0 && ar <= 7) host_.ExecuteCommandNow(Cmd::AspectOriginal + ar);
      }
      host_.SelectOnlyInGrid(PlayingIndex());
      host_.UpdatePrevNextButtons();
      host_.ExecuteCommandNow(Cmd::OSDInfo);
    } else {
      // Views show the marks of an entry that could not be opened, and the grid points at it.
      Changed();
      host_.SelectOnlyInGrid(PlayingIndex());
    }
  }
  host_.UpdateCaption(QString());
}

bool TPlayList::StartPlayer() {
  if (!player_) return true;
  if (fileLoaded()) {
    player_->SaveMediaSettings();
    Stop();
  }
  TPlayEntry *entry = CurrentEntry();
  if (!entry) return true;
  const unsigned serial = ++startSerial_;
  const bool opened = player_->PlayFile(entry->FullPath);
  // The entry may be gone by now: it is only touched when no other start came in between.
  if (serial != startSerial_) return false;
  if (opened || fileLoaded()) {
    entry->Duration = player_->GetMediaDuration();
    if (!OpenPaused) {
      host_.MainPlay();
      player_->PlayedAfterOpen();
    }
  }
  return true;
}

void TPlayList::Stop() {
  if (fileLoaded() && player_) player_->CloseMedia();
}

bool TPlayList::moveOnFromMissing(const TPlayEntry &entry) {
  if (PlayingIndex() >= Count() - 1 || missingMoves_ >= Count()) {
    missingMoves_ = 0;
    return false;
  }
  ++missingMoves_;
  host_.Log(QStringLiteral(" Missing, moving on: ") + entry.FullPath);
  host_.ShowOSD(host_.Translate(QStringLiteral("Error.CantOpen")) + QStringLiteral(": ") +
                TSystemHelper::MessageName(entry.FullPath));
  Changed();
  PlayNext();
  return true;
}

void TPlayList::PlayIndex(int index, int bookmarkIndex, bool restart) {
  ++skipSerial_;
  if (Entries.IsEmpty() || index >= Count()) return;
  if (index < 0) index = 0;
  SetCurrentIndex(index);
  TPlayEntry *entry = Entries.At(index);
  if (entry->Missing) {
    if (!entry->IsAddress && !qx::platform::LookAtPath(entry->FullPath, kBackLookMs).exists) {
      host_.RequestMissingCheck();
      if (restart && moveOnFromMissing(*entry)) return;
      host_.AlertFileIsBroken(entry->FullPath);
      return;
    }
    entry->Missing = false;
  }
  const unsigned starts = startSerial_;
  if (restart) Play();
  // A bookmark chosen for this entry is not for one that another start opened instead.
  const bool replaced = restart && startSerial_ > starts + 1;
  if (!replaced && fileLoaded()) {
    if (S::OnOpen_SearchForSimilarFiles.get(host_.Prefs()) == 1) addSimilarAround(PlayingIndex());
    TPlayEntry *now = CurrentEntry();
    if (now && player_ && bookmarkIndex >= 0 && bookmarkIndex < int(now->Bookmarks.size()))
      player_->SetPosition(now->Bookmarks[size_t(bookmarkIndex)].Time);
    if (now && S::OnOpen_BookMarkMkv.get(host_.Prefs()) && !now->IsDvd) importChapters(*now);
  }
  host_.RefreshAdvancedPlayList();
  host_.UpdateCaption(QString());
}

void TPlayList::importChapters(TPlayEntry &entry) {
  if (!player_) return;
  bool added = false;
  for (const PlaylistPlayer::Chapter &c : player_->Chapters()) {
    // "[h:mm:ss] title" names carry their own time.
    if (c.name.size() <= 8 || c.name.at(0) != u'[' || c.name.at(8) != u']') continue;
    bool okH = false, okM = false, okS = false;
    const int h = c.name.mid(1, 1).toInt(&okH);
    const int m = c.name.mid(3, 2).toInt(&okM);
    const int s = c.name.mid(6, 2).toInt(&okS);
    const std::int64_t time = (okH && okM && okS) ? ((std::int64_t(h) * 60 + m) * 60 + s) * 1000 : 0;
    if (entry.HasBookmark(c.name, time)) continue;
    entry.AddBookmark(c.name, time);
    added = true;
  }
  if (added) Changed();
}

void TPlayList::addSimilarAround(int index) {
  if (index < 0) return;
  TPlayList scratch(host_, nullptr);
  scratch.ExtPrecise = ExtPrecise;
  scratch.AddFile(Entries.At(index)->FullPath, Entries.At(index)->MediaKey, false);
  scratch.SortByFullPath();
  const bool numberSearch = S::OnOpen_NumberSearch.get(host_.Prefs());
  while (!scratch.Entries.IsEmpty()) {
    std::unique_ptr<TPlayEntry> t = scratch.Entries.Extract(0);
    if (Contains(t->FullPath)) continue;
    int place = Count() - 1;
    bool relatedSeen = false;
    for (int i = Count() - 1; i >= 0; --i) {
      const TPlayEntry *l = Entries.At(i);
      if (!SimilarName(t->Name(), l->Name(), numberSearch)) continue;
      if (!relatedSeen) {
        place = i;
        relatedSeen = true;
      }
      if (NaturalCompare(t->Name(), l->Name()) < 0) place = i - 1;
    }
    InsertEntry(place + 1, std::move(t));
  }
}

void TPlayList::PlayNext() { SkipForward(1); }

void TPlayList::PlayPrev() { SkipBack(1); }

void TPlayList::SkipForward(int steps) {
  if (Busy || fileLoaded()) stopForSwitch();
  forwardSkip(++skipSerial_, steps, false);
}

namespace {
// The longest the disk is asked about missing entries before the window is served again.
constexpr qint64 kSkipSliceMs = 20;
// Missing entries asked in one look by the search for the next entry that is there.
constexpr int kMissingRunLook = 1000;
}  // namespace

void TPlayList::forwardSkip(unsigned serial, int stepsLeft, bool resume) {
  QElapsedTimer clock;
  clock.start();
  bool moved = resume;
  Step step = resume ? skipMissingForward(clock) : Step::None;
  if (resume && step == Step::Done) --stepsLeft;
  const auto pending = [](Step s) { return s == Step::Pending || s == Step::AwaitingEntries; };
  while (!pending(step) && stepsLeft > 0) {
    step = stepForward(clock);
    if (step == Step::None) break;
    moved = true;
    if (step == Step::Done) --stepsLeft;
  }
  if (pending(step)) {
    // A list of many missing files: the search goes on behind the events waiting, unless a
    // start or another skip comes first; at the end of a list still being read, it looks again
    // a little later.
    if (!context_) context_ = std::make_unique<QObject>();
    QTimer::singleShot(step == Step::AwaitingEntries ? 50 : 0, context_.get(), [this, serial, stepsLeft] {
      if (serial == skipSerial_ && !closing_) forwardSkip(serial, stepsLeft, true);
    });
    return;
  }
  if (!moved) return;
  PlayIndex(PlayingIndex(), -1, true);
  UserStep = false;
  host_.UpdateCaption(QString());
}

void TPlayList::SkipBack(int steps) {
  ++skipSerial_;
  bool moved = false;
  for (int i = 0; i < steps && stepBack(); ++i) moved = true;
  if (!moved) return;
  PlayIndex(PlayingIndex(), -1, true);
  UserStep = false;
  host_.UpdateCaption(QString());
}

TPlayList::Step TPlayList::stepForward(const QElapsedTimer &clock) {
  SearchForNewFiles(true);
  host_.UpdatePrevNextButtons();
  const int current = PlayingIndex();
  if (!host_.ButtonEnabled(slotNext) && current == Count() - 1 && !IsRepeat() && !IsRepeatOneFile())
    return Step::None;
  if (Busy || Entries.IsEmpty()) return Step::None;
  int n = current;
  if (n < 0 && host_.GridCursor() >= 0) n = host_.GridCursor();
  if (shuffle_) {
    if (!IsRepeat() && shuffle_->Position() == Count()) return Step::None;
    n = ShuffleIndex(shuffle_.get(), Count(), true, false);
  } else {
    ++n;
    if (n >= Count()) {
      if (IsRepeat() || IsRepeatOneFile()) n = 0;
      else return Step::None;
    }
  }
  if (!(IsRepeatOneFile() && !UserStep) || current < 0) SetCurrentIndex(n);
  skipGuard_ = 0;
  return skipMissingForward(clock);
}

// Entries whose files are gone are skipped, at most one pass over the list; each is asked
// on the disk again, as its file may be back (off the window's thread: one of a share that
// stopped answering stays skipped).
TPlayList::Step TPlayList::skipMissingForward(const QElapsedTimer &clock) {
  for (; skipGuard_ < Count(); ++skipGuard_) {
    TPlayEntry *entry = CurrentEntry();
    if (!entry->Missing) break;
    if (clock.elapsed() >= kSkipSliceMs) return Step::Pending;
    if (!entry->IsAddress && !shuffle_) {
      // The run of missing entries from here is asked in one look: one round trip to the look
      // lane each would make a long run take minutes on a busy machine.
      QStringList run;
      for (int i = PlayingIndex(); i < Count() && run.size() < kMissingRunLook; ++i) {
        const TPlayEntry *e = Entries.At(i);
        if (!e->Missing || e->IsAddress) break;
        run << e->FullPath;
      }
      const qx::platform::TPathsLook look = qx::platform::LookForFirstPath(run, kBackLookMs);
      if (look.found) {
        SetCurrentIndex(PlayingIndex() + look.missing);
        skipGuard_ += look.missing;
        CurrentEntry()->Missing = false;
        break;
      }
      // Those still gone, and one that did not answer (it stays skipped), are passed: all but the
      // last of them here, the last as any entry below.
      const int passed = std::min<int>(int(run.size()), look.missing + (look.answered ? 0 : 1));
      if (passed > 1) {
        SetCurrentIndex(PlayingIndex() + passed - 1);
        skipGuard_ += passed - 1;
      }
    } else if (!entry->IsAddress && qx::platform::LookAtPath(entry->FullPath, kBackLookMs).exists) {
      entry->Missing = false;
      break;
    }
    if (PlayingIndex() == Count() - 1) {
      if (BackgroundAddRunning()) return Step::AwaitingEntries;
      break;
    }
    SetCurrentIndex(shuffle_ ? ShuffleIndex(shuffle_.get(), Count(), true, false)
                             : PlayingIndex() + 1);
  }
  return Step::Done;
}

bool TPlayList::stepBack() {
  SearchForNewFiles(false);
  host_.UpdatePrevNextButtons();
  if (!host_.ButtonEnabled(slotPrev)) return false;
  if (Busy || fileLoaded()) {
    if (player_) player_->StopMedia();
  }
  if (Busy || Entries.IsEmpty()) return false;
  if (PlayingIndex() < 0) SetCurrentIndex(qBound(0, host_.GridCursor(), Count() - 1));
  for (int guard = 0; guard <= Count(); ++guard) {
    if (shuffle_) {
      SetCurrentIndex(ShuffleIndex(shuffle_.get(), Count(), false, false));
    } else if (PlayingIndex() > 0) {
      SetCurrentIndex(PlayingIndex() - 1);
    } else if (IsRepeat()) {
      SetCurrentIndex(Count() - 1);
    } else {
      host_.UpdateCaption(QString());
      return false;  // the first entry stays current; nothing plays
    }
    TPlayEntry *entry = CurrentEntry();
    if (!entry->Missing || entry->IsAddress || qx::platform::LookAtPath(entry->FullPath, kBackLookMs).exists) break;
  }
  return true;
}

void TPlayList::runAction(int action) {
  switch (action) {
    case eaShutdown: host_.ExecuteCommand(Cmd::PowerOff); break;
    case eaHibernate: host_.ExecuteCommand(Cmd::HibernateAfterPlaylist); break;
    case eaExit: host_.ExecuteCommand(Cmd::Exit); break;
    case eaPause:
      if (host_.PlayerState() == 1 || host_.PlayerState() == 4) host_.ExecuteCommand(Cmd::Pause);
      break;
    case eaStop:
      host_.ExecuteCommandNow(Cmd::NativeSize);
      if (player_) player_->UpdateVideoPosition();
      break;
    default: break;
  }
}

void TPlayList::OnPlayerDone() {
  const int endAction = host_.Prefs() ? S::Playlist_OnPlayListEnd.get(host_.Prefs()) : -1;
  auto tf = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
  host_.Log(QStringLiteral("OnPlayerDone(IsRepeat: %1, IsRepeatOneFile: %2, Entries.Count: %3, "
                           "OnDone.Rewind: %4, OnPlaylistEnd: %5)")
                .arg(tf(IsRepeat()), tf(IsRepeatOneFile()))
                .arg(Count())
                .arg(tf(S::OnDone_Rewind.get(host_.Prefs())))
                .arg(endAction));
  if (S::OnDone_SwitchToNextBDPL.get(host_.Prefs()) && player_ && player_->SwitchToNextDiscPlaylist())
    return;
  // Only "Zarar.StopFile" tears the ended media down here; without it the file stays open at
  // its end, so the single-file rewind below can show its first frame paused.
  if (S::Zarar_StopFile.get(host_.Prefs())) stopForSwitch();
  if (S::Scheduler_PowerOff_Enabled.get(host_.Prefs()) && S::Scheduler_PowerOff_OnFileEnd.get(host_.Prefs())) {
    host_.Log(QStringLiteral(" Scheduler: OnFileEnd!"));
    if (!S::Scheduler_SaveState.get(host_.Prefs()) && host_.Prefs()) {
      S::Scheduler_PowerOff_Enabled.set(host_.Prefs(), false);
      S::Scheduler_PowerOff_OnFileEnd.set(host_.Prefs(), false);
    }
    runAction(S::Scheduler_PowerOff_Action.get(host_.Prefs()));
    return;
  }
  SearchForNewFiles(true);
  if (!IsRepeat() && !IsRepeatOneFile() && Count() == 1 && S::OnDone_Rewind.get(host_.Prefs()) &&
      endAction == -1 && !HibernateAfterPlaylist && !ShutdownAfterPlaylist) {
    if (player_) player_->SetPosition(0);
    if (S::OnDone_AndPause.get(host_.Prefs())) host_.MainPause();
    host_.Log(QStringLiteral(" Repeat is not set, leave."));
    return;
  }
  host_.ExecuteCommand(Cmd::Pause);
  if (Entries.IsEmpty()) {
    host_.SetButtonDown(slotPause, false);
    host_.SetButtonDown(slotSpeedPlay, false);
    host_.SetButtonDown(slotPlay, true);
    host_.SetModelInt(QString::fromLatin1(Model::SuperPlay), 0);
  }
  if (shuffle_ && shuffle_->Position() + 1 == Count()) PlaylistEndAction();
  if (PlayingIndex() < Count() - 1 || shuffle_) {
    PlayNext();
  } else {
    if (!IsRepeatOneFile()) PlaylistEndAction();
    if (IsRepeat() || IsRepeatOneFile()) PlayNext();
  }
}

void TPlayList::PlaylistEndAction() {
  const int action = S::Playlist_OnPlayListEnd.get(host_.Prefs());
  if (host_.Prefs()) runAction(action);
  if (HibernateAfterPlaylist) host_.ExecuteCommand(Cmd::Hibernate);
  if (ShutdownAfterPlaylist) host_.ExecuteCommand(Cmd::PowerOff);
  if (host_.Prefs() && !S::Scheduler_SaveState.get(host_.Prefs()) && action >= 0) {
    S::Scheduler_PowerOff_Enabled.set(host_.Prefs(), false);
    S::Playlist_OnPlayListEnd.set(host_.Prefs(), -1);
  }
}

void TPlayList::SearchForNewFiles(bool forward) {
  if (PlayingIndex() < 0 && host_.GridCursor() >= 0 && Count() > 0)
    SetCurrentIndex(qMin(host_.GridCursor(), Count() - 1));
  const int current = PlayingIndex();
  if (current < 0 || !S::OnOpen_SearchForNewFiles.get(host_.Prefs())) return;
  if (forward ? current != Count() - 1 : current != 0) return;
  const TPlayEntry *entry = Entries.At(current);
  if (entry->IsAddress) return;
  TPlayList scratch(host_, nullptr);
  scratch.ExtPrecise = ExtPrecise;
  scratch.AddFile(entry->FullPath, QString(), true);
  scratch.SortByFullPath();
  const int at = scratch.IndexOfEntry(entry->FullPath);
  if (at < 0) return;
  const int neighbour = forward ? at + 1 : at - 1;
  if (neighbour < 0 || neighbour >= scratch.Count()) return;
  if (Contains(scratch.Entries.At(neighbour)->FullPath)) return;
  InsertEntry(forward ? Count() : 0, scratch.Entries.Extract(neighbour));
}

// The shuffle state changes before the "PList.Shuffle" model is written: the model's listener
// compares the two and would otherwise post the command back, toggling it for ever.
void TPlayList::ToggleShuffle() {
  if (shuffle_) {
    shuffle_.reset();
    host_.SetButtonDown(slotShuffle, false);
    host_.ShowOSD(host_.Translate(QStringLiteral("OSD.Shuffle.Off")));
    host_.SetModelInt(QString::fromLatin1(Model::Shuffle), 0);
  } else {
    shuffle_ = std::make_unique<sfShuffle>(Count());
    host_.SetButtonDown(slotShuffle, true);
    host_.ShowOSD(host_.Translate(QStringLiteral("OSD.Shuffle.On")));
    host_.SetModelInt(QString::fromLatin1(Model::Shuffle), 1);
  }
}

void TPlayList::Randomize() {
  std::mt19937 random(std::random_device{}());
  BeginUpdate();
  for (int i = 0; i < Count(); ++i) Move(i, int(random() % unsigned(Count())));
  EndUpdate();
}
