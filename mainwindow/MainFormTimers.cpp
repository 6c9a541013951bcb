// The main form's timers: the 200 ms position tick (seek bar, ending skip, A-B repeat, the
// command-line start), the quarter messages, the chapter names, and the dormancy of the position and core ticks
// while they have nothing to do.
#include "mainwindow/MainForm.h"

#include "mainwindow/DirectTextPainter.h"
#include "mainwindow/MainFormDesktop.h"

#include "playlist/AdvPlayListWindow.h"

#include "core/CommandCatalogue.h"
#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "commands/CommandExecutor.h"
#include "core/SettingsSchema.h"
#include "playback/DirectShowHelper.h"
#include "mainwindow/FullPopupMenu.h"
#include "mainwindow/KeyInput.h"
#include "playback/Player.h"
#include "playback/QXPlayerVideo.h"
#include "playlist/PlayList.h"
#include "renderer/KMRendererApi.h"
#include "skin/BuiltinBars.h"
#include "skin/SkinText.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QPointer>
#include <QTime>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace S = qx::settings;

namespace {
// Position ticks (200 ms) in a row with nothing to do before the ticks stop.
constexpr int kQuietTicks = 10;
constexpr int kTickMs = 200;

// Restarts the form's dormant ticks on every event that may give them work: input, window
// activation and state, socket activity (hand-off, remote control), queued calls, the platform
// message layer's events, and timer events other than those of repeating QTimers (the form's
// own ticks and sweepers would otherwise keep the ticks awake for nothing). Waking too often
// only costs the old ticking, never a missed update.
//
// While dormant, the skin texts that show the time of day turn once a second, just after each
// change of the second, so the clock (and its blinking separator) turns as it did with the core
// tick; nothing else is asked of the player meanwhile. Where the platform allows, the GUI thread
// takes one turn a minute: it renders the looks the texts will show until the minute's end (two:
// the separator shown and blank) and hands them to the painter's thread, which puts each at its
// second; anything that changes the window stops those puts before Qt paints, and the next
// second's turn starts them again. Elsewhere the texts are repainted each second. They are
// repainted through Qt once on waking.
class TTimerWakeFilter : public QObject {
 public:
  explicit TTimerWakeFilter(TfrMain &form) : form_(form) {
    clock_.setSingleShot(true);
    clock_.setTimerType(Qt::PreciseTimer);
    connect(&clock_, &QTimer::timeout, this, [this] { Turn(); });
    painter_.Stopped = [this] {
      // The window changed under the thread's turns: the texts show the time again for Qt's
      // paint, and the next second's turn hands over the rest of the minute.
      for (const QPointer<TOptiText> &text : clockTexts_)
        if (text) text->Expand();
      if (!clockTexts_.empty()) StartClock();
    };
  }

  void StartClock(std::vector<QPointer<TOptiText>> texts) {
    clockTexts_ = std::move(texts);
    if (!clockTexts_.empty()) StartClock();
  }
  void StopClock() {
    clock_.stop();
    clockTexts_.clear();
    painter_.Resync();
  }

  bool eventFilter(QObject *watched, QEvent *e) override {
    if (form_.TimersDormant() && watched != &clock_ && wakes(watched, e)) form_.WakeTimers();
    return false;
  }

 private:
  // Just after the next change of the second (zones differ from UTC by whole seconds).
  void StartClock() { clock_.start(1001 - int(QDateTime::currentMSecsSinceEpoch() % 1000)); }

  void Turn() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Zones differ from UTC by whole minutes: the local minute ends with UTC's.
    const qint64 minuteEnd = (now / 60000 + 1) * 60000;
    std::vector<TDirectTextPainter::Turn> turns;
    bool ahead = Core != nullptr;
    for (const QPointer<TOptiText> &text : clockTexts_) {
      if (!text) continue;
      // A hidden text is brought up to date only (showing it wakes the ticks); one in a window
      // that is minimised or covered whole is repainted once the window shows again.
      if (!text->isVisible()) {
        text->Expand();
        continue;
      }
      if (painter_.Unseen(text)) {
        if (text->Expand()) painter_.Stale(text);
        continue;
      }
      if (text->Expand() && !painter_.Paint(text, text->Shown)) {
        text->update();
        ahead = false;
      }
      if (!ahead) continue;
      // The looks of the rest of the minute, each rendered once.
      std::vector<QString> looks;
      for (qint64 at = now - now % 1000 + 1000; at < minuteEnd; at += 1000) {
        QString look = Core->ExpandTitleTagsAt(text->Template, at);
        if (std::find(looks.begin(), looks.end(), look) == looks.end()) looks.push_back(look);
        turns.push_back({at, text.data(), std::move(look)});
      }
      for (const QString &look : looks) {
        const QString shown = std::exchange(text->Shown, look);
        ahead = ahead && painter_.Keep(text, look);
        text->Shown = shown;
      }
    }
    if (ahead && !turns.empty() && painter_.Run(turns))
      clock_.start(int(minuteEnd + 1 - QDateTime::currentMSecsSinceEpoch()));
    else
      StartClock();
  }

  static bool wakes(QObject *watched, QEvent *e) {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::Enter:
      case QEvent::DragEnter:
      case QEvent::Drop:
      case QEvent::TouchBegin:
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
      case QEvent::ActivationChange:
      case QEvent::ApplicationStateChange:
      case QEvent::WindowStateChange:
      case QEvent::Show:
      case QEvent::Close:
      case QEvent::SockAct:
      case QEvent::SockClose:
      case QEvent::MetaCall:
        return true;
      case QEvent::Timer: {
        const auto *t = qobject_cast<const QTimer *>(watched);
        return !t || t->isSingleShot();
      }
      default:
        return e->type() >= QEvent::User;
    }
  }

  TfrMain &form_;
  QTimer clock_;
  std::vector<QPointer<TOptiText>> clockTexts_;
  TDirectTextPainter painter_;
};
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
          AfterPlayerDone();
        } else {
          list->PlayNext();
        }
      }
    } catch (...) {
    }
  }

  UpdateHoverPanels();
  if (mouseHideCountdown_ >= -300) --mouseHideCountdown_;
  UpdateMouseCursor();

  const int state = PlayerState();
  const std::int64_t rawPos = pos;
  if (state != 0 && state != 5) {
    pos = std::min(pos, dur);
    if (dur != 0 && timeBar_ && !timeBarDragging()) timeBar_->SetPosition(pos);
  }
  if (TfrAdvPList *adv = AdvancedPlayList(); adv && adv->isVisible()) {
    // In reverse mode the window shows the time that remains.
    const std::int64_t shown = settings_.Bool(S::FrontEnd_ReversePlayTime) ? std::max<std::int64_t>(0, dur - pos) : pos;
    adv->SetPosition(shown, dur, QStringLiteral("   ") + formatTime(shown) + u'/' + formatTime(dur));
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
    if (Core && Core->Prefs) applyStayOnTopMode(state, !file.isEmpty(), f && f->HasVideo);
  }

  if (tickHadNothingToDo(file.isEmpty(), state, rawPos, dur)) {
    if (++quietTicks_ >= kQuietTicks) sleepTimers();
  } else {
    quietTicks_ = 0;
  }
}

bool TfrMain::toolWindowOpen() const {
  if (PopupActive || (popup_ && popup_->Showing) || QApplication::activeModalWidget()) return true;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    // The tray icon is a top-level widget of its own on X11, docked in the desktop's panel.
    if (w == this || !w->isVisible() || w->inherits("QSystemTrayIconSys")) continue;
    const Qt::WindowType type = w->windowType();
    if (type == Qt::Dialog || type == Qt::Window || type == Qt::Tool) return true;
  }
  return false;
}

void TfrMain::applyStayOnTopMode(int state, bool fileLoaded, bool hasVideo) {
  const bool onTop = ButtonDown(slotStayOnTop);
  switch (settings_.Int(S::Video_OnTop_Index)) {
    case 1:
      // Always: the stay-on-top switch goes on with a video in a window.
      if (!modes_.FullScreen() && hasVideo && !onTop && Core->Center) Core->Center->Execute(Cmd::StayOnTop);
      break;
    case 2: {
      // While playing: on top while a video plays and nothing else of the player's asks for the
      // front; with "Video.OnTop.Keep" only in full screen.
      if (!fileLoaded) break;
      if (state == KM_STATE_PLAYING && hasVideo && !toolWindowOpen() && !(keys_ && keys_->LastKeyHadAlt)) {
        const bool wanted = !settings_.Bool(S::Video_OnTop_Keep) || modes_.FullScreen();
        if (wanted != onTop) SetStayOnTop(wanted);
      } else if (state == KM_STATE_PAUSED && hasVideo && onTop) {
        SetStayOnTop(false);
      }
      break;
    }
    default:
      break;
  }
}

bool TfrMain::tickHadNothingToDo(bool noFile, int state, std::int64_t pos, std::int64_t dur) {
  const bool same = pos == lastTickPos_ && dur == lastTickDur_;
  lastTickPos_ = pos;
  lastTickDur_ = dur;
  // Full screen counts ticks to hide the cursor; activation counts the first two ticks.
  if (cmdLineStart_ || rendererLoading_ || ButtonDown(slotFullScreen) || activeTicks_ != (isActiveWindow() ? 2 : 0) ||
      timeBarDragging())
    return false;
  return noFile || (state == KM_STATE_PAUSED && same);
}

// The skin texts that show the time of day: they need a refresh once a second.
std::vector<QPointer<TOptiText>> TfrMain::clockTexts() const {
  std::vector<QPointer<TOptiText>> out;
  for (QWidget *w : QApplication::allWidgets()) {
    auto *text = dynamic_cast<TOptiText *>(w);
    if (text && text->Template.contains(QLatin1String("{TIME}"))) out.emplace_back(text);
  }
  return out;
}

void TfrMain::sleepTimers() {
  if (!wakeFilter_) {
    wakeFilter_ = std::make_unique<TTimerWakeFilter>(*this);
    qApp->installEventFilter(wakeFilter_.get());
  }
  // Only the ticks that were running are restarted on waking.
  stoppedPositionTick_ = timer_.isActive();
  timer_.stop();
  stoppedCoreTick_ = Core && Core->Timer && Core->Timer->parent() == this && Core->Timer->isActive();
  if (stoppedCoreTick_) Core->Timer->stop();
  // The second tick counts played time and follows the state for the desktop: neither moves
  // while paused or without a file, and every change of state wakes the ticks.
  stoppedSecondTick_ = desktop_ && desktop_->timer1000.isActive();
  if (stoppedSecondTick_) desktop_->timer1000.stop();
  // The battery tick shows the charge over a file's picture: with no file or the figure off it
  // has nothing to do (opening a file or changing the option wakes the ticks).
  stoppedBatteryTick_ = desktop_ && desktop_->tmrBattery.isActive() &&
                        (static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty() || !Core ||
                         !Core->Prefs || !S::Core_Battery_Enabled.get(Core->Prefs));
  if (stoppedBatteryTick_) desktop_->tmrBattery.stop();
  if (stoppedCoreTick_) static_cast<TTimerWakeFilter *>(wakeFilter_.get())->StartClock(clockTexts());
  dormant_ = true;
  dormantFor_.start();
  LogMsg(" TfrMain: ticks dormant");
}

void TfrMain::WakeTimers() {
  quietTicks_ = 0;
  if (!dormant_) return;
  dormant_ = false;
  static_cast<TTimerWakeFilter *>(wakeFilter_.get())->StopClock();
  if (finalized_) return;
  LogMsg(" TfrMain: ticks awake");
  // The cursor's countdown goes on as if the ticks had run.
  const qint64 missed = dormantFor_.elapsed() / kTickMs;
  if (mouseHideCountdown_ >= -300)
    mouseHideCountdown_ = int(std::max<qint64>(-301, mouseHideCountdown_ - missed));
  if (stoppedCoreTick_ && Core && Core->Timer && Core->Timer->parent() == this) Core->Timer->start();
  if (stoppedPositionTick_) timer_.start();
  if (stoppedSecondTick_ && desktop_) desktop_->timer1000.start();
  if (stoppedBatteryTick_ && desktop_) desktop_->tmrBattery.start();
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
  ShowMouseCursor(show || PopupActive);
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

namespace {
// The start of a chapter named in the bracketed time form "[H:MM:SS] ..." (one digit of hours);
// 0 for any other name, nothing when the form has non-digits.
std::optional<std::int64_t> chapterStart(const QString &name) {
  if (name.size() < 9 || name.at(0) != u'[' || name.at(8) != u']') return std::int64_t(0);
  bool okH = false, okM = false, okS = false;
  const int h = name.mid(1, 1).toInt(&okH);
  const int m = name.mid(3, 2).toInt(&okM);
  const int s = name.mid(6, 2).toInt(&okS);
  if (!okH || !okM || !okS) return std::nullopt;
  return std::int64_t(h) * 3600000 + std::int64_t(m) * 60000 + std::int64_t(s) * 1000;
}
}  // namespace

void TfrMain::tmrPosChapterTimer() {
  const int state = PlayerState();
  if (state != KM_STATE_PLAYING && state != KM_STATE_SPEED_PLAY) return;
  TPlayer *player = PlayerObject();
  CQXPlayerVideo *video = player ? player->Video() : nullptr;
  TDirectShowHelper *f = Facade();
  if (!video || !f) return;
  const int titles = video->GetTitlesCount();
  // A disc's chapters belong to the title playing; other media have one list.
  const int title = video->GetCurrentPart(video->IsBluRay() ? KM_PART_PLAYLIST : KM_PART_TITLE);
  const int count = video->GetChaptersCount(video->IsBluRay() && titles < 2 ? 0 : title);
  const int chapter = std::int16_t(video->GetCurrentPart(KM_PART_CHAPTER));
  QString name;
  if (count > 0) {
    name = video->GetChapterName(chapter, titles < 2 ? 0 : title);
    LogMsgW(QStringLiteral("start %1").arg(chapter));
  }
  if (chapter == lastChapterShown_) return;
  // A bracketed time that does not read is tried again at the next tick.
  const std::optional<std::int64_t> start = chapterStart(name);
  if (!start) return;
  // Only a chapter that has just begun is named (a seek far into it says nothing).
  if (std::llabs(f->Position() - *start) < 5000 && Core) Core->ShowOSD(name, settings_.Int(S::Zarar_PlusDelay), 10);
  lastChapterShown_ = chapter;
}
