#include "openwindows/FileOpenWindowsImpl.h"

#include "commands/ExecutorServices.h"
#include "core/CommandCatalogue.h"
#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/MainWindowServices.h"
#include "core/SessionLog.h"
#include "openwindows/OpenDialog.h"
#include "openwindows/OpenURLDialog.h"
#include "openwindows/OpenWin.h"
#include "playlist/PlayList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

namespace {

TPlayList *playList() { return Core ? dynamic_cast<TPlayList *>(Core->PlayList.get()) : nullptr; }

PlayGridServices *grid() {
  MainWindowExtras *x = mainWindowExtras();
  return x ? x->Grid() : nullptr;
}

}  // namespace

TFileOpenWindows::TFileOpenWindows() = default;

TFileOpenWindows::~TFileOpenWindows() {
  delete openDialog_.data();
  delete openURL_.data();
  delete openWin_.data();
}

// ---------------------------------------------------------------------------------------------
// Windows

void TFileOpenWindows::ShowOpenDialog(bool openMode) {
  if (openDialog_) {
    openDialog_->raise();
    openDialog_->activateWindow();
    return;
  }
  if (MainWindowExtras *x = mainWindowExtras()) x->OpenModePlay = openMode;
  auto *dialog = new TfrmOpenDialog(*this, MainWidget());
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
        [this] { internet_.StartProxyProbe(); });
  }
  if (openURL_->isVisible()) {
    openURL_->raise();
    openURL_->activateWindow();
    return;
  }
  openURL_->exec();
}

void TFileOpenWindows::ShowOpenExDialog() { SayNotAvailableYet(Cmd::OpenChooser); }

void TFileOpenWindows::ShowSubsExDialog() { SayNotAvailableYet(Cmd::ChooseSubtitles); }

void TFileOpenWindows::ShowDrives() {
  QObject *context = MainWidget() ? static_cast<QObject *>(MainWidget()) : QCoreApplication::instance();
  QTimer::singleShot(0, context, [] {
    TfrmDrives form(nullptr);
    form.exec();
  });
}

// ---------------------------------------------------------------------------------------------
// Host

CXMLPrefs *TFileOpenWindows::Prefs() { return CorePrefs(); }

QString TFileOpenWindows::DataDir() { return Core ? Core->GetDataDir() : QString(); }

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

void TFileOpenWindows::PlayIndex(int index) {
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

int TFileOpenWindows::GridCursor() {
  PlayGridServices *g = grid();
  return g ? g->Cursor() : -1;
}

void TFileOpenWindows::SetGridCursor(int row) {
  if (PlayGridServices *g = grid()) g->SetCursor(row);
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

void RegisterFileOpenWindows() {
  static TFileOpenWindows windows;
  setFileOpenWindows(&windows);
}
