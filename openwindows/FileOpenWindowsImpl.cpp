/*
 * Creates and shows the file-open windows and serves as their host, passing their requests on to
 * the playlist, the grid, the player, the skin and the preferences. Those services are looked up
 * anew at each request, and one that is absent leads to a neutral answer or to nothing being done.
 * The media keys of files take a longer path: a request is queued, read a few files at a time, and
 * told to the caller in batches until one is marked as the last. RegisterFileOpenWindows sets up
 * the single object that does all this for the program.
 */
#include "openwindows/FileOpenWindowsImpl.h"

#include "commands/ExecutorServices.h"
#include "core/CommandCatalogue.h"
#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/MainWindowServices.h"
#include "core/SessionLog.h"
#include "openwindows/HistoryRecords.h"
#include "openwindows/HistoryWindow.h"
#include "openwindows/OpenDialog.h"
#include "openwindows/OpenURLDialog.h"
#include "openwindows/OpenWin.h"
#include "core/SettingsSchema.h"
#include "playback/MediaSettings.h"
#include "playback/Player.h"
#include "skin/SkinCoreServices.h"
#include "skin/SkinLoader.h"
#include "playlist/PlayList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <deque>

namespace S = qx::settings;

namespace {

// Null without Core and also when its playlist is of another type, so the result has to be tested
// at each use.
TPlayList *playList() { return Core ? dynamic_cast<TPlayList *>(Core->PlayList.get()) : nullptr; }

PlayGridServices *grid() {
  MainWindowExtras *x = mainWindowExtras();
  return x ? x->Grid() : nullptr;
}

}  // namespace

TFileOpenWindows::TFileOpenWindows() = default;

// The windows are deleted here, before the members go, because their callbacks use members of this
// object such as internet_ and openEx_.
TFileOpenWindows::~TFileOpenWindows() {
  delete openDialog_.data();
  delete openURL_.data();
  delete openWin_.data();
  delete history_.data();
  delete openEx_.data();
  delete subsEx_.data();
}

// ---------------------------------------------------------------------------------------------
// Windows

void TFileOpenWindows::ShowOpenDialog(bool openMode) {
  // exec() below runs its own event loop, so this method can be called again while the dialog is
  // open. The second call only raises it and leaves OpenModePlay as the first one set it.
  if (openDialog_) {
    openDialog_->raise();
    openDialog_->activateWindow();
    return;
  }
  if (MainWindowExtras *x = mainWindowExtras()) x->OpenModePlay = openMode;
  auto *dialog = new TfrmOpenDialog(*this, MainWidget());
  // Stored before exec(), so that a repeated call, OpenDialogExists and SetOpenDialogCaption find
  // the dialog while it runs.
  openDialog_ = dialog;
  dialog->StartAtCursorEntry = true;
  LogMsg("OpenDialog: shown");
  dialog->exec();
  delete dialog;
  LogMsg("OpenDialog: closed");
}

bool TFileOpenWindows::OpenDialogExists() const { return !openDialog_.isNull(); }

void TFileOpenWindows::SetOpenDialogCaption(const QString &text) {
  if (openDialog_) openDialog_->setWindowTitle(text);
}

void TFileOpenWindows::ShowOpenWin() {
  // Created at the first call and used again for as long as the pointer holds, unlike the open
  // dialog, which is deleted after each showing.
  if (!openWin_) openWin_ = new TfrmOpenWin(*this, MainWidget());
  if (openWin_->isVisible()) {
    openWin_->raise();
    openWin_->activateWindow();
    return;
  }
  openWin_->exec();
}

// The address dialog and the drives form are shown from the event loop, after the key that
// asked for them has ended: run inside its handling, the key ran its command again once the
// modal window closed.
void TFileOpenWindows::ShowOpenURL() {
  // The timer is tied to the main widget, or to the application object without one, and is dropped
  // if that object is destroyed before it fires.
  QObject *context = MainWidget() ? static_cast<QObject *>(MainWidget()) : QCoreApplication::instance();
  QTimer::singleShot(0, context, [this] { showOpenURL(); });
}

void TFileOpenWindows::showOpenURL() {
  if (!openURL_) {
    openURL_ = new TfrOpenURL(
        MainWidget(),
        [this](const QString &address) {
          if (TPlayList *pl = playList()) pl->AddEntry(address, QString(), true, false);
        },
        [this] {
          // The shared object is asked for when the probe starts, not when the dialog is built;
          // internet_ steps in when there is no provider or it returns null.
          qx::net::Internet *shared = sharedInternet_ ? sharedInternet_() : nullptr;
          (shared ? *shared : internet_).StartProxyProbe();
        });
  }
  // The dialog is kept and show() returns at once, so a repeated request may find it still visible
  // and then just brings it to the front.
  if (openURL_->isVisible()) {
    openURL_->raise();
    openURL_->activateWindow();
    return;
  }
  // Modal, but without an event loop of its own: an open that starts while the dialog shows
  // (the next file of the list) runs its loop above the dialog's, so a dialog loop would
  // outlive the dialog's closing, and the next showing would find it still running and show
  // nothing. What the dialog adds it adds itself.
  LogMsg("OpenURL: shown");
  openURL_->setWindowModality(Qt::ApplicationModal);
  openURL_->show();
  openURL_->raise();
  openURL_->activateWindow();
}

// The large-type choosers are shown at once (not modal): a remote's next command may act on
// the chooser it just opened.
void TFileOpenWindows::ShowOpenExDialog() {
  if (openEx_) {
    openEx_->raise();
    openEx_->activateWindow();
    return;
  }
  // The chooser is given openExMemory_, the same member from which OpenExCancel takes the folder
  // when no chooser is open.
  auto *w = new TfrmChooserTV(TfrmChooserTV::Kind::Media, *this, openExMemory_, nullptr);
  openEx_ = w;
  // Closed at once for the commands' routing, though freed a moment later.
  w->OnClosed = [this] { openEx_ = nullptr; };
  // Shown after OnClosed is set, so that even a chooser closed straight away clears the pointer.
  w->ShowChooser();
}

void TFileOpenWindows::ShowSubsExDialog() {
  if (subsEx_) {
    subsEx_->raise();
    subsEx_->activateWindow();
    return;
  }
  // This chooser has its own pointer and memory, apart from those of the media chooser, so both
  // can be open together.
  auto *w = new TfrmChooserTV(TfrmChooserTV::Kind::Subtitles, *this, subsExMemory_, nullptr);
  subsEx_ = w;
  w->OnClosed = [this] { subsEx_ = nullptr; };
  w->ShowChooser();
}

// These commands go to the chooser that is open at the moment and do nothing without one.
void TFileOpenWindows::OpenExDriveUp() { if (openEx_) openEx_->DriveUp(); }
void TFileOpenWindows::OpenExDriveDown() { if (openEx_) openEx_->DriveDown(); }
void TFileOpenWindows::OpenExFileUp() { if (openEx_) openEx_->FileUp(); }
void TFileOpenWindows::OpenExFileDown() { if (openEx_) openEx_->FileDown(); }
void TFileOpenWindows::OpenExActivate() { if (openEx_) openEx_->Activate(); }
void TFileOpenWindows::OpenExAddToList() { if (openEx_) openEx_->AddToList(); }

void TFileOpenWindows::OpenExCancel() {
  // Closing a closed chooser stores only its folder.
  if (openEx_) openEx_->Cancel();
  else S::OpenDialog_TV_LastDir.set(Prefs(), openExMemory_.currentFolder);
}

void TFileOpenWindows::SubsExDriveUp() { if (subsEx_) subsEx_->DriveUp(); }
void TFileOpenWindows::SubsExDriveDown() { if (subsEx_) subsEx_->DriveDown(); }
void TFileOpenWindows::SubsExFileUp() { if (subsEx_) subsEx_->FileUp(); }
void TFileOpenWindows::SubsExFileDown() { if (subsEx_) subsEx_->FileDown(); }
void TFileOpenWindows::SubsExActivate() { if (subsEx_) subsEx_->Activate(); }
// Unlike OpenExCancel, this stores nothing when the chooser is already closed.
void TFileOpenWindows::SubsExCancel() { if (subsEx_) subsEx_->Cancel(); }

void TFileOpenWindows::SetChooserProgressText(const QString &text) {
  // Both are told, as both choosers may be showing.
  if (openEx_) openEx_->SetProgressText(text);
  if (subsEx_) subsEx_->SetProgressText(text);
}

void TFileOpenWindows::ShowDrives() {
  QObject *context = MainWidget() ? static_cast<QObject *>(MainWidget()) : QCoreApplication::instance();
  QTimer::singleShot(0, context, [] {
    // The form lives on the stack for just this showing. The step captures nothing, so it does not
    // depend on this object.
    TfrmDrives form(nullptr);
    form.exec();
  });
}

void TFileOpenWindows::ShowHistory() {
  QObject *context = MainWidget() ? static_cast<QObject *>(MainWidget()) : QCoreApplication::instance();
  QTimer::singleShot(0, context, [this] {
    // Looked at when the timer fires, not when it is set: two requests may be queued before the
    // first runs, and the second must then find the open window.
    if (!history_) history_ = new TfrmHistory(*this, MainWidget());
    if (history_->isVisible()) {
      history_->raise();
      history_->activateWindow();
      return;
    }
    history_->ShowModal();
  });
}

// ---------------------------------------------------------------------------------------------
// Host

CXMLPrefs *TFileOpenWindows::Prefs() { return CorePrefs(); }

QString TFileOpenWindows::DataDir() { return Core ? Core->GetDataDir() : QString(); }

// Callers get a reference in any case. Without Core it is to noRecentPaths_, and changes to that
// are not saved, since SaveRecentPaths then does nothing.
QStringList &TFileOpenWindows::RecentPaths() { return Core ? Core->RecentPaths() : noRecentPaths_; }

void TFileOpenWindows::SaveRecentPaths() {
  if (Core) Core->SaveRecentPaths();
}

void TFileOpenWindows::Alert(const QString &text) {
  if (Core) Core->Alert(text);
}

QWidget *TFileOpenWindows::MainWidget() { return frMain ? frMain->Widget() : nullptr; }

int TFileOpenWindows::Count() {
  TPlayList *pl = playList();
  return pl ? pl->Count() : 0;
}

void TFileOpenWindows::Clear() {
  if (TPlayList *pl = playList()) pl->Clear();
}

void TFileOpenWindows::AddFolder(const QString &folder, const QString &mask) {
  if (TPlayList *pl = playList()) pl->AddFolder(folder, mask);
}

void TFileOpenWindows::AddEntry(const QString &path) {
  if (TPlayList *pl = playList()) pl->AddEntry(path, QString(), true, false);
}

void TFileOpenWindows::AddList(const QStringList &paths, const QString &mask) {
  if (TPlayList *pl = playList()) pl->AddList(paths, dplSingle, mask);
}

// Without a playlist nothing is added and `then` is not run, so a caller must not count on it for
// clearing up.
void TFileOpenWindows::AddListThen(const QStringList &paths, const QString &mask, std::function<void()> then) {
  if (TPlayList *pl = playList()) pl->AddListThen(paths, dplSingle, mask, std::move(then));
}

void TFileOpenWindows::AddEntriesThen(const QStringList &paths, std::function<void()> then) {
  if (TPlayList *pl = playList()) pl->AddEntriesThen(paths, std::move(then));
}

void TFileOpenWindows::AddListAtEnd(const QStringList &paths) {
  if (TPlayList *pl = playList()) pl->AddList(paths, dplEnd);
}

void TFileOpenWindows::PlayIndex(int index) {
  // A negative index is ignored, so the -1 of IndexOfPath for an unlisted file can be passed on as
  // it is.
  if (TPlayList *pl = playList(); pl && index >= 0) pl->PlayIndex(index, -1, true);
}

bool TFileOpenWindows::Contains(const QString &path) {
  TPlayList *pl = playList();
  return pl && pl->Contains(path);
}

int TFileOpenWindows::IndexOfPath(const QString &path) {
  TPlayList *pl = playList();
  return pl ? pl->IndexOfPath(path) : -1;
}

bool TFileOpenWindows::IsSubtitleFile(const QString &path) { return TPlayList::IsSubtitleFile(path); }

QString TFileOpenWindows::EntryPath(int index) {
  TPlayList *pl = playList();
  if (!pl || index < 0) return QString();
  TPlayEntry *e = pl->Entries.GetEntry(index);
  return e ? e->FullPath : QString();
}

int TFileOpenWindows::PlayingIndex() {
  TPlayList *pl = playList();
  return pl ? pl->PlayingIndex() : -1;
}

QStringList TFileOpenWindows::FilterTexts() {
  TPlayList *pl = playList();
  return pl ? pl->FilterTexts() : QStringList{QStringLiteral("*.*"), QStringLiteral("*.*")};
}

bool TFileOpenWindows::ExtPrecise() {
  TPlayList *pl = playList();
  return pl ? pl->ExtPrecise : true;
}

// The state of one request, shared by its reads and timers, so it lives until the last of them is
// done. A path moves from waiting to running and ends in ready, either with its key or as
// unreadable.
struct TFileOpenWindows::KeyRead {
  std::function<void(const EntryKeys &)> known;
  std::deque<QString> waiting;  // files whose key is still to be read
  QSet<QString> running;        // files being read, not given up on
  EntryKeys ready;              // read, not told yet
  // Time since the last telling; not valid until the first one, which tellKeys uses to recognise
  // it.
  QElapsedTimer told;
};

// Entries that already have a key go straight to ready, and the other files are read once each,
// however often they are listed. Say three entries are selected, one with a key and two of the
// same file without: the first telling brings one key and names one waiting file, and a later one
// brings its key and is the last.
void TFileOpenWindows::SelectedEntryKeys(std::function<void(const EntryKeys &)> known) {
  auto read = std::make_shared<KeyRead>();
  read->known = std::move(known);
  if (TPlayList *pl = playList()) {
    QSet<QString> asked;
    for (int i = 0; i < pl->Count(); ++i) {
      const TPlayEntry *e = pl->Entries.At(i);
      if (!e || !e->Selected) continue;
      if (!e->MediaKey.isEmpty()) read->ready.keyed.emplace_back(e->FullPath, e->MediaKey);
      else if (!asked.contains(e->FullPath)) {
        asked.insert(e->FullPath);
        read->waiting.push_back(e->FullPath);
      }
    }
  }
  // Started even when nothing is selected or there is no playlist: the caller then gets one empty
  // batch marked as the last and is not left waiting.
  startKeys(read);
}

// Goes by the files alone: a key already held by a playlist entry is not used here, and a path
// given twice is read once.
void TFileOpenWindows::KeysOf(const QStringList &paths, std::function<void(const EntryKeys &)> known) {
  auto read = std::make_shared<KeyRead>();
  read->known = std::move(known);
  QSet<QString> asked;
  for (const QString &path : paths)
    if (!asked.contains(path)) {
      asked.insert(path);
      read->waiting.push_back(path);
    }
  startKeys(read);
}

void TFileOpenWindows::RecordPendingHistory() { ResumePendingHistory(*this); }

void TFileOpenWindows::startKeys(const std::shared_ptr<KeyRead> &read) {
  if (!read->waiting.empty())
    LogMsgW(QStringLiteral("SelectedEntryKeys: %1 keys are read from the files").arg(read->waiting.size()));
  // Reads are started before the first telling, so that this batch already counts files that were
  // refused as unreadable.
  readKeys(read);
  tellKeys(*read);
}

void TFileOpenWindows::readKeys(const std::shared_ptr<KeyRead> &read) {
  if (!keyReads_) {
    keyContext_ = std::make_unique<QObject>();
    keyReads_ = std::make_unique<qx::platform::TLateResults>(keyContext_.get());
  }
  // Tops the reads up to the limit. A file given up on is no longer in running and so frees its
  // place, even if its read has not come back.
  while (read->running.size() < kKeyReadsAtOnce && !read->waiting.empty()) {
    const QString path = read->waiting.front();
    // The reading step gets just the path; what touches the playlist or the request is left to
    // keyRead.
    const bool queued = keyReads_->Read<QString>([path] { return TMediaSettings::HashFile(path); },
                                                 [this, read, path](QString key) { keyRead(read, path, key); });
    if (!queued) break;
    // Taken off only after the read was accepted. A refused path stays in front and is tried again
    // when a running read ends or is given up on.
    read->waiting.pop_front();
    read->running.insert(path);
    // Key and timer race for the path: whichever comes first removes it from running, and the
    // other then finds it gone, so a file is reported once.
    QTimer::singleShot(kKeyGiveUpMs, keyContext_.get(), [this, read, path] { giveUpKey(read, path); });
  }
  // Refused with none of these reads under way: every media read is held by files that do not
  // answer, so the rest is not read either.
  if (read->running.isEmpty() && !read->waiting.empty()) {
    const QStringList notRead(read->waiting.begin(), read->waiting.end());
    LogMsgW(QStringLiteral("!SelectedEntryKeys: %1 keys are not read (%2): %3")
                .arg(notRead.size())
                .arg(QLatin1String(qx::platform::MediaReadRefusal()), notRead.join(QStringLiteral(", "))));
    // Counted as unreadable because no running read is left that would call this method again; the
    // request would otherwise never reach its last telling.
    for (const QString &path : read->waiting) read->ready.unreadable << path;
    read->waiting.clear();
  }
}

// The entries are filled before the check on running, so a key that comes after the file was given
// up on still reaches the playlist, though the caller has been told it is unreadable.
void TFileOpenWindows::keyRead(const std::shared_ptr<KeyRead> &read, const QString &path, const QString &key) {
  // The entries of the file that are still listed and have no key take it (the kept list
  // stores it); a key already there stays.
  if (TPlayList *pl = playList(); pl && !key.isEmpty() && pl->Entries.HasPath(path))
    for (int i = 0; i < pl->Count(); ++i)
      if (TPlayEntry *e = pl->Entries.At(i); e->FullPath == path && e->MediaKey.isEmpty()) e->MediaKey = key;
  if (!read->running.remove(path)) return;  // given up on, and told so
  if (key.isEmpty()) read->ready.unreadable << path;
  else read->ready.keyed.emplace_back(path, key);
  // Refilled before telling, so the batch shows the files now under way.
  readKeys(read);
  // Keys that come quickly are gathered and told together once kKeyTellMs has passed; with nothing
  // left running they are told at once, as no later key would trigger it.
  if (read->running.isEmpty() || read->told.elapsed() >= kKeyTellMs) tellKeys(*read);
}

void TFileOpenWindows::giveUpKey(const std::shared_ptr<KeyRead> &read, const QString &path) {
  // The key came first, so there is nothing to give up.
  if (!read->running.remove(path)) return;
  LogMsgW(QStringLiteral("!SelectedEntryKeys: the key of %1 does not come").arg(path));
  read->ready.unreadable << path;
  readKeys(read);
  // Told without regard to the interval, so the caller learns at once that this file is not
  // coming.
  tellKeys(*read);
}

void TFileOpenWindows::tellKeys(KeyRead &read) {
  // The request is over when no file is being read and none is queued; refused and given-up files
  // have left both by then.
  const bool last = read.running.isEmpty() && read.waiting.empty();
  // The first telling says what is still to be read, also when nothing is read yet.
  if (read.ready.keyed.empty() && read.ready.unreadable.isEmpty() && !last && read.told.isValid()) return;
  // Empty after the last telling, so a finished request cannot call its caller again.
  if (!read.known) return;
  EntryKeys batch = std::move(read.ready);
  // A moved-from object has no promised content, so the next batch starts from a fresh one.
  read.ready = EntryKeys{};
  batch.last = last;
  for (const QString &path : read.running) batch.waiting << path;
  for (const QString &path : read.waiting) batch.waiting << path;
  // Starts the interval that keyRead measures and also makes the timer valid, which ends the
  // exception for the first telling.
  read.told.start();
  if (last) LogMsgW(QStringLiteral("SelectedEntryKeys: the last keys are told"));
  // The last telling lets go of the caller's step.
  const std::function<void(const EntryKeys &)> known = last ? std::move(read.known) : read.known;
  // Moving from a function does not promise to empty it, and the test above relies on null.
  if (last) read.known = nullptr;
  // Called at the very end, when the request is already up to date, so a telling started from
  // inside it finds consistent state.
  known(batch);
}

int TFileOpenWindows::GridCursor() {
  PlayGridServices *g = grid();
  return g ? g->Cursor() : -1;
}

void TFileOpenWindows::SetGridCursor(int row) {
  if (PlayGridServices *g = grid()) g->SetCursor(row);
}

void TFileOpenWindows::SelectOnlyInGrid(int row) {
  if (TPlayList *pl = playList()) pl->Host().SelectOnlyInGrid(row);
}

QString TFileOpenWindows::CurrentFileName() { return frMain ? frMain->CurrentFileName() : QString(); }

void TFileOpenWindows::LoadExternalSubs(const QString &path) {
  TPlayList *pl = playList();
  if (pl && pl->Player()) pl->Player()->LoadExternalSubs(path);
}

bool TFileOpenWindows::OpenMode() {
  MainWindowExtras *x = mainWindowExtras();
  return x && x->OpenModePlay;
}

// A reference, because TakeClearOnFirstAdd lowers the marker through it. Without the main window's
// extras it is to noReplaceMarker_, so the caller needs no test for null.
bool &TFileOpenWindows::ReplaceOnNextAdd() {
  MainWindowExtras *x = mainWindowExtras();
  return x ? x->ReplaceOnNextAdd : noReplaceMarker_;
}

void TFileOpenWindows::SetPlayStartedByOpen() {
  if (MainWindowExtras *x = mainWindowExtras()) x->AddedByDialog = true;
}

void TFileOpenWindows::PlayClick() {
  if (Core && Core->SndG) Core->SndG->PlayClick();
}

// A missing skin, a missing builder and an ESkinError all give a null image, so callers have just
// isNull() to check; other exceptions pass through.
QImage TFileOpenWindows::SkinPicture(const QString &ref) {
  auto *skin = Core ? dynamic_cast<TSkinModule *>(Core->Skin.get()) : nullptr;
  TOptiBuilder *builder = skin ? skin->Loader().SkinBuilder() : nullptr;
  if (!builder) return QImage();
  try {
    return builder->GetBitmap(ref);
  } catch (const ESkinError &) {
    return QImage();
  }
}

void TFileOpenWindows::SelectLastSubsStream() {
  TPlayList *pl = playList();
  auto *player = pl ? dynamic_cast<TPlayer *>(pl->Player()) : nullptr;
  CQXPlayerVideo *video = player ? player->Video() : nullptr;
  // Streams are numbered from 0, so with three of them number 2 is chosen; without any, the choice
  // is left alone.
  if (video && video->GetSubsStreamsCount() > 0) video->SetSubsStream(video->GetSubsStreamsCount() - 1);
}

void RegisterFileOpenWindows(std::function<qx::net::Internet *()> internet) {
  // Built at the first call and kept until the program ends, so the registered address stays
  // valid. A later call uses the same object, with its windows, and replaces just the internet
  // provider.
  static TFileOpenWindows windows;
  windows.SetSharedInternet(std::move(internet));
  setFileOpenWindows(&windows);
}
