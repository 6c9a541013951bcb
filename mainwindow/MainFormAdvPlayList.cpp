// The main form's advanced playlist window: made when shown, freed when hidden.
#include "mainwindow/MainForm.h"

#include "commands/AppLogic.h"
#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/LanguageManager.h"
#include "mainwindow/MainFormParts.h"
#include "mainwindow/MainFormWiring.h"
#include "platform/VirtualKeys.h"
#include "playback/DirectShowHelper.h"
#include "playlist/AdvPlayListWindow.h"
#include "playlist/PlayList.h"
#include "playlist/PlayListView.h"
#include "skin/BuiltinBars.h"

#include <QAction>
#include <QKeyEvent>
#include <QTimer>

void TfrMain::ToggleAdvPlayList() {
  if (advPL_) {
    advPL_->hide();
    advPL_.reset();
    // The playlist button shows the panel's state again.
    if (!playListVisible_) SetButtonDown(slotPlayList, false);
    return;
  }
  advPL_ = std::make_unique<TfrAdvPList>(wiring_.AdvPlayListHooks(*this), this);
  advPL_->setWindowFlag(Qt::Window, true);
  advPL_->setWindowFlag(Qt::Tool, true);
  // Topmost: it stays above other programs' windows too, not only above the player's.
  advPL_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (volumeBar_) advPL_->SetVolume(volumeBar_->Value());
  advPL_->show();
  advPL_->Refresh();
  // The playlist button (and "Window.PlayList" with it) shows the window while it is open.
  SetButtonDown(slotPlayList, true);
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
