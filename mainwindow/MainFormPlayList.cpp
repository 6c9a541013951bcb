/*
 * Connects the playlist and player hosts to the main window, so that code behind those interfaces
 * can reach the grid, the OSD colours, the time bar and the window's settings. Calls that need the
 * window look it up afresh through form() and keep no pointer to it. Without a window they fall
 * back to the base host, return a neutral value or do nothing.
 */
#include "mainwindow/MainFormPlayList.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "mainwindow/MainForm.h"
#include "core/SessionLog.h"
#include "core/XMLPrefs.h"
#include "mainwindow/OSDManager.h"
#include "playback/Player.h"
#include "skin/BuiltinBars.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {
// Null both when frMain is null and when it is some other form, so callers test the result before
// use.
TfrMain *form() { return dynamic_cast<TfrMain *>(frMain); }
}  // namespace

// -1 stands for no grid, which keeps it distinct from row 0.
int TMainPlaylistHost::GridCursor() {
  TfrMain *f = form();
  PlayGridServices *g = f ? f->Grid() : nullptr;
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
  if (TfrMain *f = form())
    f->AlertFileIsBroken(path);
  else
    TCorePlaylistHost::AlertFileIsBroken(path);
}

std::uint32_t TMainPlayerHost::VideoPanelHandle() {
  TfrMain *f = form();
  return f ? f->VideoPanelHandle() : 0;
}

namespace {
bool cachedBool(const char *key) {
  TfrMain *f = form();
  return f && f->Settings().Bool(QString::fromLatin1(key));
}
}  // namespace

bool TMainPlayerHost::SpeedPlayDown() {
  TfrMain *f = form();
  return f && f->ButtonDown(slotSpeedPlay);
}
bool TMainPlayerHost::ShowTotalTime() { return cachedBool("OSD.ShowTotalTime"); }
bool TMainPlayerHost::SeekKeyFrame() { return cachedBool("Seek.KeyFrame"); }
bool TMainPlayerHost::SeekKeyDouble() { return cachedBool("Seek.KeyDouble"); }
// Unlike its neighbours this asks the preferences directly, so it needs no main form; without
// preferences it is false.
bool TMainPlayerHost::SeekKeyMaxTest() {
  CXMLPrefs *p = Prefs();
  return p && p->GetBool(QStringLiteral("Seek.KeyMaxTest"));
}

std::int32_t TMainPlayerHost::OSDTextColor() {
  TfrMain *f = form();
  return f && f->OSD() ? f->OSD()->Colors().text : TCorePlayerHost::OSDTextColor();
}
std::int32_t TMainPlayerHost::OSDOutlineColor() {
  TfrMain *f = form();
  return f && f->OSD() ? f->OSD()->Colors().outline : TCorePlayerHost::OSDOutlineColor();
}

// A duration that arrives while there is no time bar is dropped, not kept for later.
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
  // "/music/a.mp3" gives "/music", and "/music" gives itself; a path that does not exist is no
  // folder, so its parent is taken.
  const QFileInfo info(path);
  const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
    LogMsgW(QStringLiteral("!Unable to show the folder ") + folder);
}

std::unique_ptr<PlayListModule> MakeMainPlayList() { return std::make_unique<TMainPlayList>(); }
