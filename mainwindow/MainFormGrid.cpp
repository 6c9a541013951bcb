// The main form's playlist grid (its hooks and colours) and the mouse of its control and
// playlist panels.
#include "mainwindow/MainForm.h"

#include "core/Core.h"
#include "core/SettingsSchema.h"
#include "mainwindow/MainFormParts.h"
#include "mainwindow/MainFormWiring.h"
#include "mainwindow/PanelMouse.h"
#include "mainwindow/WindowPlacement.h"
#include "playback/MediaSettings.h"
#include "playback/Player.h"
#include "playlist/AdvPlayListWindow.h"
#include "playlist/PlayListView.h"
#include "playlist/PlayList.h"
#include "skin/BuiltinBars.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace S = qx::settings;

// Creates the playlist grid with its mouse handler, colours it from the skin, and passes the
// panels' mouse events on. The grid's view starts hidden. Both objects are built here, and the
// other methods do nothing to them until they exist.
void TfrMain::createGrid() {
  panelMouse_ = std::make_unique<TPanelMouse>(wiring_.PanelMouseHooks(*this));
  grid_ = std::make_unique<TMainPlayGrid>(pnPlayList_, wiring_.GridHooks(*this));
  grid_->View()->hide();
}

// A null image means that no package skin is in use.
QImage TfrMain::PlayListColorArea() const {
  const TSkinWindowState &st = SkinWindowState();
  return st.PackageSkinInUse ? st.PlayListArea : QImage();
}

void TfrMain::applyGridColors() {
  if (!grid_) return;
  const TSkinWindowState &st = SkinWindowState();
  const TPlayGridColors colors = PlayGridColors(Prefs(), st.PackageSkinInUse, st.PlayListArea);
  grid_->View()->ApplyFont();
  grid_->View()->ApplyColors(colors);
  // The panel behind the grid takes the background only from a complete colour set; otherwise its
  // palette stays as it was.
  if (colors.Complete && pnPlayList_) {
    QPalette pal = pnPlayList_->palette();
    pal.setColor(QPalette::Window, colors.Background);
    pnPlayList_->setPalette(pal);
  }
}

// A true result ends the event here, while false lets it continue to the watched widget. Only
// press, release and double click on the two inner panels are ended; moves pass on.
bool TfrMain::panelMouseEvent(QObject *watched, QEvent *e) {
  if (!panelMouse_) return false;
  if (watched == pnControl_) {
    panelMouse_->ControlPanelEvent(pnControl_, e);
    return false;
  }
  if (watched == pnStandard_ || watched == pnAdvanced_) {
    panelMouse_->ControlPanelEvent(static_cast<QWidget *>(watched), e);
    // Taken here, so the control panel does not see the same press again.
    const QEvent::Type t = e->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick) {
      e->accept();
      return true;
    }
    return false;
  }
  if (watched == pnPlayList_) panelMouse_->PlayListPanelEvent(e);
  return false;
}
