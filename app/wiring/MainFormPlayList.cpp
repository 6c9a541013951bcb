/*
 * Answers what the playlist and the playback engine ask of the window by passing it on to the main
 * form. The form is looked up anew on every call, so the hosts can exist before it; until then
 * queries return a neutral value and most updates are simply dropped. Settings come mainly from
 * the form's cache, so that frequent questions need not go to the settings store.
 */
#include "app/wiring/MainFormPlayList.h"
#include "platform/TerminationRequests.h"

#include "core/Core.h"
#include "core/FileOpenServices.h"
#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "mainwindow/MainForm.h"
#include "core/SessionLog.h"
#include "core/XMLPrefs.h"
#include "mainwindow/OSDManager.h"
#include "playback/Player.h"
#include "playlist/AdvPlayListWindow.h"
#include "playlist/PlayGrid.h"
#include "skin/BuiltinBars.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QSystemTrayIcon>
#include <QUrl>

namespace S = qx::settings;

namespace {
// Null before frMain is set, and also when the main window is some other implementation of the
// interface.
TfrMain *form() { return dynamic_cast<TfrMain *>(frMain); }
}  // namespace

int TMainPlaylistHost::GridCursor() {
  TfrMain *f = form();
  PlayGridServices *g = f ? f->Grid() : nullptr;
  // -1 stands for no grid, since 0 is a valid row.
  return g ? g->Cursor() : -1;
}

void TMainPlaylistHost::SetGridCursor(int row) {
  TfrMain *f = form();
  if (PlayGridServices *g = f ? f->Grid() : nullptr) g->SetCursor(row);
}

void TMainPlaylistHost::ScrollGridToCurrent() {
  TfrMain *f = form();
  if (PlayGridServices *g = f ? f->Grid() : nullptr) g->ScrollToCurrent();
}

void TMainPlaylistHost::AlertFileIsBroken(const QString &path) {
  // Without a form the base class takes the alert, so it is not lost. The qualified name is
  // needed: a plain call would come back to this override without end.
  if (TfrMain *f = form())
    f->AlertFileIsBroken(path);
  else
    TCorePlaylistHost::AlertFileIsBroken(path);
}

void TMainPlaylistHost::RequestMissingCheck() {
  if (TfrMain *f = form()) f->RequestMissingCheck();
}

std::uint32_t TMainPlayerHost::VideoPanelHandle() {
  TfrMain *f = form();
  return f ? f->VideoPanelHandle() : 0;
}

void TMainPlayerHost::RequestMissingCheck() {
  if (TfrMain *f = form()) f->RequestMissingCheck();
}

void TMainPlayerHost::AddToMediaHistory(const QString &path) {
  if (TfrMain *f = form()) f->AddToMediaHistory(path);
}

namespace {
// A value of the window's settings cache; false without a window.
bool cached(const S::Setting<bool> &setting) {
  TfrMain *f = form();
  return f && f->Settings().Bool(setting);
}
}  // namespace

bool TMainPlayerHost::SpeedPlayDown() {
  TfrMain *f = form();
  return f && f->ButtonDown(slotSpeedPlay);
}
bool TMainPlayerHost::ShowTotalTime() { return cached(S::OSD_ShowTotalTime); }
bool TMainPlayerHost::SeekKeyFrame() { return cached(S::Seek_KeyFrame); }
bool TMainPlayerHost::SeekKeyDouble() { return cached(S::Seek_KeyDouble); }
// Read from the settings store, unlike its neighbours, so it does not depend on a window.
bool TMainPlayerHost::SeekKeyMaxTest() { return S::Seek_KeyMaxTest.get(Prefs()); }

// Before the form has its display, the display's own default colours.
std::int32_t TMainPlayerHost::OSDTextColor() {
  TfrMain *f = form();
  return f && f->OSD() ? f->OSD()->Colors().text : OSDColors{}.text;
}
std::int32_t TMainPlayerHost::OSDOutlineColor() {
  TfrMain *f = form();
  return f && f->OSD() ? f->OSD()->Colors().outline : OSDColors{}.outline;
}

// A duration that arrives before the seek bar exists is dropped, not kept for later.
void TMainPlayerHost::SetSeekBarDuration(std::int64_t ms) {
  TfrMain *f = form();
  if (f && f->TimeBar()) f->TimeBar()->SetDuration(ms);
}
void TMainPlayerHost::SetSeekBarPosition(std::int64_t ms) {
  TfrMain *f = form();
  if (f && f->TimeBar()) f->TimeBar()->SetPosition(ms);
}

// The folder in the desktop's file manager (a folder itself, or the one holding the file).
void TMainPlayerHost::ShowInFileManager(const QString &path) {
  const QFileInfo info(path);
  // For /music/a.ogg this gives /music, and for the folder /music the folder itself. A path that
  // does not exist counts as a file, so its parent folder is opened.
  const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
  // A failure to open the folder is only logged; the caller gets no result.
  if (!qx::platform::WithTerminationSignalsOpen([&] { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }))
    LogMsgW(QStringLiteral("!Unable to show the folder ") + folder);
}

std::unique_ptr<PlayListModule> MakeMainPlayList() { return std::make_unique<TMainPlayList>(); }
