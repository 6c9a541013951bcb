/*
 * Creates the basic main window, connects it to the global Core and publishes it as frMain. The
 * constructor registers a message callback and starts the core timer; Initialize later copies the
 * stored button, playlist and tray settings into members. Core must exist before construction for
 * the timer to be made, and its preferences before Initialize for the settings to be read.
 */
#include "mainwindow/PlainMainWindow.h"

#include "core/Core.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "platform/Dialogs.h"
#include "platform/WindowMessages.h"

#include <QTimer>

namespace S = qx::settings;

PlainMainWindow::PlainMainWindow(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frMain"));
  setWindowTitle(QStringLiteral("QX"));
  resize(430, 490);
  handle_ = qx::platform::registerWindow(
      this, [](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t) -> std::intptr_t {
        // Returns 1 only when the core carried out the command; other messages, and a missing
        // core, give 0.
        if (msg == qx::platform::WM_PLAYERCOMMAND && Core) return Core->ExecuteCommand(static_cast<int>(wParam)) ? 1 : 0;
        return 0;
      });
  if (Core) {
    auto *timer = new QTimer(this);
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, [] {
      // Core is tested again at each tick because the timer can outlive it.
      if (Core) Core->TimerTick();
    });
    timer->start();
    Core->Timer = timer;
  }
  frMain = this;
}

PlainMainWindow::~PlainMainWindow() {
  // Another window may have taken over the global pointer, which must then stay.
  if (frMain == this) frMain = nullptr;
}

void PlainMainWindow::Initialize() {
  if (!Core || !Core->Prefs) return;
  const CXMLPrefs &prefs = *Core->Prefs;
  down_[slotRepeat] = S::Playlist_Repeat.get(prefs);
  down_[slotBookmarks] = S::Playlist_ShowBookmarks.get(prefs);
  down_[slotMute] = S::FrontEnd_Mute.get(prefs);
  down_[slotStayOnTop] = S::FrontEnd_StayOnTop.get(prefs);
  playListWidth_ = S::Playlist_InternalPlaylistWidth.get(prefs);
  // The setting stores "was closed", hence the inversion.
  playListVisible_ = !S::Playlist_OpenState_wasClosed.get(prefs);
  trayMode_ = S::FrontEnd_MinimizeToTray.get(prefs);
  showPlExt_ = S::Zarar_PL_ShowPlExt.get(prefs);
}

void PlainMainWindow::ShowAlert(const QString &text) {
  qx::platform::dialogs().message(this, text, QStringLiteral("Velvane message"),
                                  qx::platform::DialogIcon::Information,
                                  {qx::platform::DialogButton::Ok}, qx::platform::DialogButton::Ok);
}

void PlainMainWindow::FocusWindow() {
  if (isVisible()) activateWindow();
}
