#include "mainwindow/MainFormPlayList.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "mainwindow/MainForm.h"
#include "playback/DirectShowHelper.h"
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

TVideoPropsServices TMainPlayerHost::VideoPropsServices() {
  TVideoPropsServices s = TPlayerHost::VideoPropsServices();
  s.models = Core ? Core->MdlMgr.get() : nullptr;
  s.engine = []() -> CQXPlayerVideo * {
    TPlayer *p = TfrMain::PlayerObject();
    return p ? p->Video() : nullptr;
  };
  return s;
}

struct TMainPlayList::Parts {
  TMainPlaylistHost playlistHost;
  TMainPlayerHost playerHost;
  std::unique_ptr<TPlayer> player;  // last: goes before the hosts it uses
  Parts() {
    player = std::make_unique<TPlayer>(playerHost);
    playlistHost.player = player.get();
  }
};

TMainPlayList::TMainPlayList() : TMainPlayList(std::make_unique<Parts>()) {}

TMainPlayList::TMainPlayList(std::unique_ptr<Parts> parts)
    : TPlayList(parts->playlistHost, parts->player.get()), parts_(std::move(parts)) {
  parts_->playerHost.playlist = this;
}

TMainPlayList::~TMainPlayList() { parts_->player.reset(); }

TPlayer *TMainPlayList::player() const { return parts_->player.get(); }

std::unique_ptr<PlayListModule> MakeMainPlayList() { return std::make_unique<TMainPlayList>(); }

std::unique_ptr<PlaybackFacadeModule> MakeMainFacade() {
  return std::make_unique<TDirectShowHelper>(
      [] { return TfrMain::PlayerObject(); }, [](const QString &key) { return ::Translate(key); },
      [](const QString &text) {
        if (Core) Core->ShowOSD(text);
      });
}
