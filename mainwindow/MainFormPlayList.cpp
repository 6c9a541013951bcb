#include "mainwindow/MainFormPlayList.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "mainwindow/MainForm.h"
#include "playback/Player.h"

namespace {
TfrMain *form() { return dynamic_cast<TfrMain *>(frMain); }
}  // namespace

int TMainPlaylistHost::GridCursor() {
  TfrMain *f = form();
  PlayGridServices *g = f ? f->Grid() : nullptr;
  return g ? g->Cursor() : -1;
}

void TMainPlaylistHost::SetGridCursor(int row) {
  TfrMain *f = form();
  if (PlayGridServices *g = f ? f->Grid() : nullptr) g->SetCursor(row);
}

void TMainPlaylistHost::AlertFileIsBroken(const QString &path) {
  if (TfrMain *f = form())
    f->AlertFileIsBroken();
  else
    TCorePlaylistHost::AlertFileIsBroken(path);
}

std::uint32_t TMainPlayerHost::VideoPanelHandle() {
  TfrMain *f = form();
  return f ? f->VideoPanelHandle() : 0;
}

std::unique_ptr<PlayListModule> MakeMainPlayList() { return std::make_unique<TMainPlayList>(); }
