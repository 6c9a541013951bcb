#include "mainwindow/SubtitleWindowsHost.h"

#include "core/Core.h"
#include "core/MainWindowServices.h"
#include "mainwindow/MainForm.h"
#include "playback/DirectShowHelper.h"
#include "playback/Player.h"
#include "playback/QXPlayerVideo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// Puts a window that has no place yet over the middle of the main window, whole on that
// window's screen.
void placeOverMainWindow(QWidget *w) {
  auto *mainWidget = dynamic_cast<QWidget *>(frMain);
  QWidget *main = mainWidget ? mainWidget->window() : nullptr;
  QScreen *screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize size = w->frameGeometry().size().boundedTo(area.size());
  QRect r(QPoint(), size);
  r.moveCenter(main && main->isVisible() ? main->frameGeometry().center() : area.center());
  r.moveLeft(std::clamp(r.left(), area.left(), area.right() + 1 - size.width()));
  r.moveTop(std::clamp(r.top(), area.top(), area.bottom() + 1 - size.height()));
  w->move(r.topLeft());
}

}  // namespace

TSubtitleWindowsHost::TSubtitleWindowsHost() { setSubtitleWindows(this); }

TSubtitleWindowsHost::~TSubtitleWindowsHost() {
  if (subtitleWindows() == this) setSubtitleWindows(nullptr);
}

void TSubtitleWindowsHost::ShowNavigator(bool reload) {
  if (!navigator_) {
    // The creation shows the playing media's subtitles already.
    navigator_ = std::make_unique<TfrmSubsExplorer>(*this);
    placeOverMainWindow(navigator_.get());
  } else if (reload) {
    navigator_->RequestReload();
    // A window that is active already gets no activation to reload on.
    if (navigator_->isActiveWindow()) {
      navigator_->ReloadFromPlayer();
    }
  }
  navigator_->show();
  navigator_->raise();
  navigator_->activateWindow();
}

void TSubtitleWindowsHost::ShowSettings() {
  if (settings_) {
    // Shown already: brought to the front.
    settings_->raise();
    settings_->activateWindow();
    return;
  }
  // Shown from the next turn of the event loop, so that the key or click that asked for it
  // is finished (its release reaches the main window) before the modal window blocks input.
  if (settingsPending_) return;
  settingsPending_ = true;
  QTimer::singleShot(0, &lifetime_, [this] {
    settingsPending_ = false;
    CXMLPrefs *prefs = CorePrefs();
    if (!prefs) return;
    auto *mainWidget = dynamic_cast<QWidget *>(frMain);
    TfrSubtitles window(*prefs, *this, mainWidget ? mainWidget->window() : nullptr);
    settings_ = &window;
    window.exec();
    settings_ = nullptr;
  });
}

void TSubtitleWindowsHost::ApplySubsPrefs() {
  TPlayer *p = TfrMain::PlayerObject();
  if (p && p->Video()) p->Video()->SetSubsPrefs();
}

bool TSubtitleWindowsHost::OpenSubtitles() { return frMain && frMain->OpenSubtitles(); }

QString TSubtitleWindowsHost::CurrentFileName() { return frMain ? frMain->CurrentFileName() : QString(); }

int TSubtitleWindowsHost::SubsStreamsCount() {
  TPlayer *p = TfrMain::PlayerObject();
  return p && p->Video() ? p->Video()->GetSubsStreamsCount() : 0;
}

QString TSubtitleWindowsHost::ExternalSubsFileName() {
  TPlayer *p = TfrMain::PlayerObject();
  return p && p->Video() ? p->Video()->GetExternalSubsFileName() : QString();
}

qint64 TSubtitleWindowsHost::Position() {
  TDirectShowHelper *f = Core ? dynamic_cast<TDirectShowHelper *>(Core->GetDShowHelper()) : nullptr;
  return f ? f->GetPosition() : 0;
}

void TSubtitleWindowsHost::SetPosition(qint64 ms) {
  TPlayer *p = TfrMain::PlayerObject();
  if (p && p->Video()) p->Video()->SetPosition(ms);
}

void TSubtitleWindowsHost::Alert(const QString &text) {
  if (Core) Core->Alert(text, true);
}
