// The main form's advanced playlist window: made when shown, freed when hidden.
#include "mainwindow/MainForm.h"

#include "commands/AppLogic.h"
#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/LanguageManager.h"
#include "mainwindow/MainFormParts.h"
#include "platform/VirtualKeys.h"
#include "playback/DirectShowHelper.h"
#include "playlist/AdvPlayListWindow.h"
#include "playlist/PlayList.h"
#include "playlist/PlayListView.h"
#include "skin/BuiltinBars.h"

#include <QAction>
#include <QKeyEvent>
#include <QTimer>

namespace {
TAppLogic *appLogic() { return Core ? dynamic_cast<TAppLogic *>(Core->AppLogic.get()) : nullptr; }
}  // namespace

void TfrMain::ToggleAdvPlayList() {
  if (advPL_) {
    advPL_->hide();
    advPL_.reset();
    // The playlist button shows the panel's state again.
    if (!playListVisible_) SetButtonDown(slotPlayList, false);
    return;
  }
  TfrAdvPList::Hooks h;
  h.list = [] { return PlayListObject(); };
  h.addFiles = [] {
    if (TAppLogic *l = appLogic()) l->AddFiles();
  };
  h.addFolder = [] {
    if (TAppLogic *l = appLogic()) l->AddFolder();
  };
  h.savePlayList = [] {
    if (TAppLogic *l = appLogic()) l->SavePlayList();
  };
  h.openFiles = [] {
    if (TAppLogic *l = appLogic()) l->OpenFiles();
  };
  h.playerState = [this] { return PlayerState(); };
  h.play = [this] { Play(); };
  h.pause = [this] { Pause(); };
  h.muted = [this] { return ButtonDown(slotMute); };
  h.toggleMute = [] {
    if (Core) Core->ExecuteCommand(Cmd::Mute);
  };
  h.setVolume = [this](int v) {
    if (volumeBar_) volumeBar_->SetValue(v);
  };
  h.seek = [](std::int64_t ms) {
    if (TDirectShowHelper *f = Facade()) f->SetPosition(ms);
  };
  h.commandOfKey = [](QKeyEvent *e) {
    auto *cc = dynamic_cast<TCommandCenter *>(Core ? Core->Center.get() : nullptr);
    const int vk = qx::platform::vkFromQtKey(e->key(), e->modifiers());
    if (!cc || !vk) return -1;
    const int shift = qx::platform::shiftStateFromQt(e->modifiers());
    return cc->FindCommand(KeyName(vk, shift & (qx::platform::ssShift | qx::platform::ssAlt | qx::platform::ssCtrl)), QString());
  };
  h.execute = [](int id) {
    if (Core) Core->ExecuteCommand(id);
  };
  h.gridCursor = [this] { return grid_ ? grid_->Cursor() : 0; };
  h.gridSelect = [this](int index) {
    if (!grid_) return;
    TPlayGrid *g = grid_->View();
    TPlayList *l = PlayListObject();
    g->ClearSelection();
    g->Cursor = index;
    if (l && index >= 0 && index < l->Count()) {
      TPlayEntry *e = l->Entries.At(index);
      if (g->CursorBookmark >= 0 && g->CursorBookmark < int(e->Bookmarks.size()))
        e->Bookmarks[std::size_t(g->CursorBookmark)].Selected = true;
      else
        e->Selected = true;
    }
    g->viewport()->update();
  };
  h.monitor = [this] { return NearestMonitorRect(); };
  h.closeRequested = [this] { QTimer::singleShot(0, this, [this] { if (advPL_) ToggleAdvPlayList(); }); };
  h.translate = [](const char *key) { return Translate(key); };
  advPL_ = std::make_unique<TfrAdvPList>(std::move(h), this);
  advPL_->setWindowFlag(Qt::Window, true);
  advPL_->setWindowFlag(Qt::Tool, true);
  if (volumeBar_) advPL_->SetVolume(volumeBar_->Value());
  advPL_->show();
  advPL_->Refresh();
}

bool TfrMain::AdvancedPlayListExists() const { return advPL_ != nullptr; }

int TfrMain::AdvancedPlayListSelectedIndex() const {
  return advPL_ && advPL_->isVisible() ? advPL_->View()->SelectedIndex() : -1;
}

void TfrMain::SetAdvancedPlayListVolume(int value) {
  if (advPL_) advPL_->SetVolume(value);
}

void TfrMain::FlipAdvancedPlayListMute() {
  if (!advPL_) return;
  QAction *a = advPL_->Action(QStringLiteral("aMute"));
  a->setChecked(!a->isChecked());
}

void TfrMain::FlipAdvancedPlayListShuffle() {
  if (advPL_) advPL_->FlipShuffle();
}

TfrAdvPList *TfrMain::AdvancedPlayList() const { return advPL_.get(); }
