// The main form's tray icon, minimise and restore: the four tray modes of
// "FrontEnd.MinimizeToTray", the boss state of commands 205 and 208, pausing on minimise and
// resuming on restore, and hiding the other top-level windows with the main one.
#include "mainwindow/MainForm.h"

#include "commands/CommandExecutor.h"
#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "mainwindow/MainFormDesktop.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>
#include <QWindowStateChangeEvent>

namespace S = qx::settings;

namespace {

int bossState() {
  const TExecutorState *ex = RunningExecutorState();
  return ex ? ex->BossState : 0;
}

bool prefBool(const S::Setting<bool> &setting) { return Core && Core->Prefs && setting.get(Core->Prefs); }

// The tray picture: a play sign on a dark rounded square.
QIcon trayPicture() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(40, 40, 48));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  QPainterPath play;
  play.moveTo(11, 8);
  play.lineTo(25, 16);
  play.lineTo(11, 24);
  play.closeSubpath();
  p.setBrush(QColor(80, 200, 240));
  p.drawPath(play);
  return QIcon(pm);
}

}  // namespace

void TfrMain::AddTrayIcon() {
  if (!desktop_) return;
  if (!desktop_->tray) {
    auto *tray = new QSystemTrayIcon(trayPicture(), this);
    tray->setObjectName(QStringLiteral("TrayIcon"));
    connect(tray, &QSystemTrayIcon::activated, this, &TfrMain::TrayActivated);
    desktop_->tray = tray;
    desktop_->trayClick.setSingleShot(true);
    // A single click shows or hides the window a moment later, so that a double click can
    // play or pause instead.
    desktop_->trayClick.setInterval(400);
    connect(&desktop_->trayClick, &QTimer::timeout, this, [this] { ToggleMinimize(); });
  }
  desktop_->tray->setToolTip(QStringLiteral("Velvane ") + (Core ? Core->GetVersionText() : QString()));
  if (!QSystemTrayIcon::isSystemTrayAvailable()) LogMsg("TfrMain.AddTrayIcon: no system tray on this desktop");
  desktop_->tray->show();
}

void TfrMain::RemoveTrayIcon() {
  if (desktop_ && desktop_->tray) desktop_->tray->hide();
}

bool TfrMain::TrayIconShown() const { return desktop_ && desktop_->tray && desktop_->tray->isVisible(); }

void TfrMain::TrayActivated(int reason) {
  switch (QSystemTrayIcon::ActivationReason(reason)) {
    case QSystemTrayIcon::Trigger:
      desktop_->trayClick.start();
      break;
    case QSystemTrayIcon::DoubleClick:
      desktop_->trayClick.stop();
      if (Core && Core->Center) Core->Center->Execute(Cmd::PlayPause);
      break;
    case QSystemTrayIcon::Context:
      // The right button: the window comes to the front and the context menu opens at the
      // cursor.
      BringToFront();
      PopupContextMenu(QCursor::pos());
      break;
    case QSystemTrayIcon::MiddleClick:
      if (Core && Core->Center) Core->Center->Execute(Cmd::Mute);
      break;
    default:
      break;
  }
}

int TfrMain::TrayMode() const { return desktop_ ? desktop_->trayMode : 0; }

bool TfrMain::IsMinimized() const {
  if (TrayMode() > 0) return !isVisible();
  return isMinimized();
}

void TfrMain::ToggleMinimize() {
  if (isVisible() && !isMinimized()) MinimizeWindow();
  else RestoreWindow();
}

void TfrMain::MinimizeWindow() {
  if (!desktop_) return;
  const int state = PlayerState();
  const bool loaded = !static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty();
  desktop_->userMinimized = true;
  desktop_->wasPlaying = state == 1 || state == 4;
  const int boss = bossState();
  if (((prefBool(S::OnMinimize_Pause) && loaded) || boss == 1) && state == 1) Pause();
  if (TrayMode() < 1) {
    if (boss == 1) {
      HideToolWindows();
      hide();
    } else {
      showMinimized();
    }
    return;
  }
  if (TrayMode() == 1) AddTrayIcon();
  HideToolWindows();
  hide();
  if (boss == 1) RemoveTrayIcon();
}

void TfrMain::RestoreWindow() {
  if (desktop_) desktop_->userMinimized = false;
  const int mode = TrayMode();
  if (mode > 0 && !isVisible()) {
    if (bossState() != 0) AddTrayIcon();
    if (mode == 1) RemoveTrayIcon();
  }
  if (isMinimized()) showNormal();
  if (!isVisible()) show();
  raise();
  activateWindow();
  ShowToolWindows();
  if (TExecutorState *ex = RunningExecutorState()) ex->BossState = 2;
  const bool loaded = !static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty();
  if (desktop_ && prefBool(S::OnMinimize_RestorePlayback) && loaded && desktop_->wasPlaying) {
    desktop_->wasPlaying = false;
    Play();
  }
}

void TfrMain::HideToolWindows() {
  if (!desktop_) return;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (w == this || !w->isVisible()) continue;
    if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
    // The tray icon itself is a top-level widget on X11.
    if (w->inherits("QSystemTrayIconSys")) continue;
    desktop_->hiddenToolWindows.append(w);
    w->hide();
  }
}

void TfrMain::ShowToolWindows() {
  if (!desktop_) return;
  const auto hidden = std::exchange(desktop_->hiddenToolWindows, {});
  for (const QPointer<QWidget> &w : hidden) {
    if (!w) continue;
    w->show();
    w->raise();
    w->activateWindow();
  }
}

void TfrMain::windowStateChanged(Qt::WindowStates old) {
  if (!desktop_) return;
  const int state = PlayerState();
  const bool loaded = !static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty();
  if (isMinimized() && !(old & Qt::WindowMinimized)) {
    // Minimised by the desktop (or by the ordinary minimise of mode 0).
    if (state != 3 && prefBool(S::OnMinimize_Pause) && loaded) {
      desktop_->wasPlaying = true;
      Pause();
    }
  } else if (!isMinimized() && (old & Qt::WindowMinimized)) {
    if (state == 3 && desktop_->wasPlaying && prefBool(S::OnMinimize_RestorePlayback)) {
      Play();
      desktop_->wasPlaying = false;
    }
    if (TrayMode() < 1) desktop_->userMinimized = false;
  }
}
