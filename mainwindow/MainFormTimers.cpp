// The main form's timers: the 200 ms position tick (seek bar, ending skip, A-B repeat, the
// command-line start) and the quarter messages.
#include "mainwindow/MainForm.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "commands/CommandExecutor.h"
#include "core/SettingsSchema.h"
#include "playback/DirectShowHelper.h"
#include "playback/Player.h"
#include "playlist/PlayList.h"
#include "skin/BuiltinBars.h"

#include <QApplication>

namespace S = qx::settings;

namespace {
// A duration at or above this is taken as unknown.
constexpr std::int64_t kUnknownDuration = 36000000000LL;
}  // namespace

bool TfrMain::timeBarDragging() const { return timeBar_ && timeBar_->Dragging(); }

void TfrMain::TimerTimer() {
  // Active ticks: the video panel's clicks act only once the window was active for 2 ticks.
  activeTicks_ = isActiveWindow() ? std::min(2, activeTicks_ + 1) : 0;

  const QString file = static_cast<const TfrMain *>(this)->CurrentFileName();
  TDirectShowHelper *f = Facade();
  TPlayList *list = PlayListObject();
  std::int64_t pos = 0, dur = 0;
  if (!file.isEmpty() && f) {
    try {
      pos = f->Position();
      dur = f->Duration();
      if (file.contains(QStringLiteral("://")) || dur >= kUnknownDuration) dur = 0;
      if (dur != lastDuration_ && timeBar_) {
        timeBar_->SetDuration(dur);
        lastDuration_ = dur;
      }
      // Ending skip: past the ending mark of an episode of the same length.
      const TExecutorState *ex = RunningExecutorState();
      const bool autoSeek = Core && Core->Prefs && S::OnOpen_AutoSeek.get(Core->Prefs);
      if (autoSeek && ex && ex->EndingStartPos > 0 &&
          std::llabs(dur - ex->OpeningRefDuration) < 5000 && pos > ex->EndingStartPos && list) {
        if (list->PlayingIndex() == list->Count() - 1) {
          list->Stop();
          list->OnPlayerDone();
          ShowHaltedTransportIfIdle();
        } else {
          list->PlayNext();
        }
      }
    } catch (...) {
    }
  }

  if (mouseHideCountdown_ >= -300) --mouseHideCountdown_;
  UpdateMouseCursor();

  const int state = PlayerState();
  if (state != 0 && state != 5) {
    pos = std::min(pos, dur);
    if (dur != 0 && timeBar_ && !timeBarDragging()) timeBar_->SetPosition(pos);
  }

  if (cmdLineStart_) {
    cmdLineStart_ = false;
    if (list) list->Play();
    Play();
    ApplyCommandLineSwitches();
  }

  if (state != 0 && state != 5) {
    const TExecutorState *ex = RunningExecutorState();
    if (ex && ex->ABRepeatState == 2 && pos >= ex->ABRepeatEnd && f) f->SetPosition(ex->ABRepeatStart);
  }
}

void TfrMain::UpdateMouseCursor() {
  const bool panels = panelVisible_ || captionVisible_;
  bool show = true;
  if (!ButtonDown(slotFullScreen) || playListVisible_ || !isActiveWindow()) {
    show = true;
  } else if (panels && settings_.Bool(S::Mouse_ShowMouseFSp)) {
    show = true;
  } else if (panels) {
    show = mouseHideCountdown_ + settings_.Int(S::Mouse_TimeOutPlus) * 5 > 0;
  } else {
    show = mouseHideCountdown_ > 0;
  }
  ShowMouseCursor(show);
}

void TfrMain::ShowMouseCursor(bool show) {
  if (cursorShown_ == show) return;
  cursorShown_ = show;
  if (show)
    unsetCursor();
  else
    setCursor(Qt::BlankCursor);
}

void TfrMain::StartPosDurInfoTimer() {
  TDirectShowHelper *f = Facade();
  const std::int64_t dur = f ? f->Duration() : 0;
  if (!settings_.Bool(S::OSD_ShowPosDurInfo) || !f || !f->HasVideo ||
      dur <= settings_.MinDurationMs) {
    tmrPosDurInfo_.stop();
    return;
  }
  tmrPosDurInfo_.stop();
  const std::int64_t quarter = dur / 4;
  if (quarter <= 0) return;
  const std::int64_t rest = quarter - f->Position() % quarter;
  tmrPosDurInfo_.setInterval(int(rest >= 1000 ? rest : quarter));
  tmrPosDurInfo_.start();
}

void TfrMain::StopPosDurInfoTimer() { tmrPosDurInfo_.stop(); }

void TfrMain::tmrPosDurInfoTimer() {
  TDirectShowHelper *f = Facade();
  const std::int64_t dur = f ? f->Duration() : 0;
  if (!f || !f->HasVideo || dur <= 0) {
    tmrPosDurInfo_.stop();
    return;
  }
  const std::int64_t pos = f->Position();
  if (100 * pos / dur < 95) {
    const std::int64_t rest = dur - pos;
    const QString first = formatTime(pos) + QStringLiteral(" (") + QString::number(101 * pos / dur) + QStringLiteral("%)");
    const QString second = formatTime(rest) + QStringLiteral(" (") + QString::number(101 * rest / dur) + QStringLiteral("%)");
    QString text = Translate("OSD.PosDurInfo");
    for (const QString &part : {first, second}) {
      const int at = int(text.indexOf(QStringLiteral("%s")));
      if (at >= 0) text.replace(at, 2, part);
    }
    if (Core) Core->ShowOSD(text, settings_.Int(S::Zarar_PlusDelay), 10);
    StartPosDurInfoTimer();
  } else {
    tmrPosDurInfo_.stop();
  }
}
