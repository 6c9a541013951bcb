// The main form's messages and command routing: player commands, the renderer's notices,
// the exit request, dropped files, the window's close and activation, and the command-line
// window switches.
#include "mainwindow/MainForm.h"

#include "core/CmdParams.h"
#include "core/CommandCatalogue.h"
#include "core/Core.h"
#include "core/SessionLog.h"
#include "core/SystemHelper.h"
#include "mainwindow/MainFormParts.h"
#include "mainwindow/OSDManager.h"
#include "mainwindow/VideoPanel.h"
#include "platform/WindowMessages.h"
#include "playback/Player.h"
#include "playback/QXPlayerVideo.h"
#include "playback/VideoPropsModel.h"
#include "playlist/PlayList.h"
#include "skin/BrandBorder.h"
#include "skin/QXCaption.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QRegularExpression>

// Turns what reaches the main window from outside into actions of the player: messages, close
// requests, dropped files and command-line switches. The player sorts the renderer's notices; some
// move the playlist or the engine on, others show a text that is remembered, so that repeats are
// logged once and the matching all-clear can withdraw it. Closing the window and asking to exit
// meet in ExitRequested, whose flag lets the exit run once and the final close pass. Drops are
// marked with the panels under them and left to a handler, and switches are parsed strictly before
// they touch the video model.
std::intptr_t TfrMain::HandleMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
  WakeTimers();
  switch (msg) {
    case qx::platform::WM_PLAYERCOMMAND:
      if (Core) Core->ExecuteCommand(static_cast<int>(wParam));
      return 0;
    case WM_RENDERER_NOTIFY: {
      // Every link must exist; a notice of an earlier file is recognised by the engine.
      TPlayList *list = PlayListObject();
      TPlayer *player = PlayerObject();
      if (!list || !player || !player->Video()) return 0;
      // The player's answer picks the branch. Where one branch serves two notices, the code is
      // unpacked again from lParam to tell them apart.
      switch (player->RendererNotice(lParam)) {
        case KM_NOTIFY_END_OF_MEDIA:
          // The playlist hears of the end first, so AfterPlayerDone works with the state it leaves
          // behind.
          list->OnPlayerDone();
          AfterPlayerDone();
          break;
        case KM_NOTIFY_STREAM_WAITING:
        case KM_NOTIFY_STREAM_RESUMED:
          ShowStreamWaiting(KMNotifyGeneration(std::int32_t(lParam)), KMNotifyCode(std::int32_t(lParam)) == KM_NOTIFY_STREAM_WAITING);
          break;
        case KM_NOTIFY_SOUND_NOT_ANSWERING:
        case KM_NOTIFY_FILE_NOT_ANSWERING:
          ShowNotAnswering(KMNotifyCode(std::int32_t(lParam)) == KM_NOTIFY_FILE_NOT_ANSWERING,
                           player->Video()->HeldFileName(player->FileName()));
          break;
        case KM_NOTIFY_ENGINES_HELD:
        case KM_NOTIFY_ENGINES_HELD_BY_SOUND: {
          const bool bySound = KMNotifyCode(std::int32_t(lParam)) == KM_NOTIFY_ENGINES_HELD_BY_SOUND;
          const QString text = Translate(bySound ? "OSD.EnginesHeldBySound" : "OSD.EnginesHeld");
          LogMsgW(QStringLiteral("!Open refused; OSD: ") + text);
          if (Core) Core->ShowOSD(text);
          player->EnginesHeld(bySound);
          break;
        }
        case KM_NOTIFY_STREAMS_CHANGED:
          player->Video()->StreamsChanged();
          break;
        case KM_NOTIFY_ENGINE_ANSWERS:
          ShowAnsweringAgain();
          break;
        case KM_NOTIFY_ENGINE_FREED:
          LogMsg(" An engine held by a file was let go");
          player->EngineFreed();
          break;
        default:
          break;
      }
      return 0;
    }
    default:
      return 0;
  }
}

void TfrMain::ShowStreamWaiting(std::uint32_t generation, bool waiting) {
  const QString text = Translate("OSD.StreamWaiting");
  if (waiting) {
    // Said again about once a second while the stream waits, so it stays up as long; logged
    // once per wait.
    if (waitingGeneration_ != generation) LogMsgW(QStringLiteral(" Stream waits for data; OSD: ") + text);
    // Remembers which wait was logged. Generation 7 is logged at its first notice and not at the
    // repeats; the resume puts 0 here, so a second wait of generation 7 is logged again.
    waitingGeneration_ = generation;
    if (Core) Core->ShowOSD(text);
    return;
  }
  waitingGeneration_ = 0;
  LogMsg(" Stream plays again");
  if (osd_) osd_->Withdraw(text);
}

void TfrMain::ShowNotAnswering(bool file, const QString &path) {
  const QString text = file ? CQXPlayerVideo::FormatLangText(Translate("OSD.FileNotAnswering"),
                                                            {TSystemHelper::MessageName(path)})
                            : Translate("OSD.SoundNotAnswering");
  // Said again about once a second while it lasts, so it stays up as long; logged once for each
  // spell (a notice after a pause of some seconds begins a new one).
  if (text != notAnsweringText_ || !notAnsweringSince_.isValid() || notAnsweringSince_.elapsed() > 5000)
    LogMsgW(QStringLiteral("!The engine does not answer; OSD: ") + text);
  notAnsweringText_ = text;
  // Restarted at each notice, so the 5000 ms above measure the gap since the last one and not the
  // length of the spell. Notices at 0, 1 and 2 seconds give one log line, and one at 9 seconds
  // gives another. EngineNotAnswering reads the same timer.
  notAnsweringSince_.start();
  // Shown also while a file opens (the open may be what waits for it), once start-up is done.
  if (osd_ && Core && Core->CmdLineDone) osd_->SetText(text, 0, 0);
  UpdateTaskbarState();
}

void TfrMain::ShowAnsweringAgain() {
  if (!notAnsweringSince_.isValid()) return;
  LogMsg(" The engine answers again");
  // Has to come before UpdateTaskbarState, so that EngineNotAnswering already says false by then.
  // It also makes a second all-clear return at the top.
  notAnsweringSince_.invalidate();
  if (osd_ && !notAnsweringText_.isEmpty()) osd_->Withdraw(notAnsweringText_);
  UpdateTaskbarState();
}

// Holds for 2500 ms after the last notice, so one that is late or skipped does not make the state
// flicker. It also runs out by itself if no all-clear arrives.
bool TfrMain::EngineNotAnswering() const {
  // The notice comes about once a second while it lasts.
  return notAnsweringSince_.isValid() && notAnsweringSince_.elapsed() < 2500;
}

void TfrMain::ExitRequested() {
  if (exitRequested_) return;
  // Set before the command runs, because the exit can close the window and closeEvent must then
  // accept instead of asking again.
  exitRequested_ = true;
  LogMsg("TfrMain.OnAppMessage: Terminate");
  // If the command is refused, Core is told to end directly; without a Core only the application's
  // own quit is left.
  if (!Core || !Core->ExecuteCommand(Cmd::Exit)) {
    if (Core) Core->AppExit();
    else QCoreApplication::quit();
  }
}

void TfrMain::closeEvent(QCloseEvent *e) {
  // Closing the window is the exit command: the program stores its state and ends. The close
  // that the exit's own quit asks for is accepted.
  if (exitRequested_ || AppClosing) {
    e->accept();
    return;
  }
  // The window stays open for now, so the exit command can do its work while the window still
  // exists.
  e->ignore();
  ExitRequested();
}

void TfrMain::changeEvent(QEvent *e) {
  if (e->type() == QEvent::ActivationChange) {
    const bool active = isActiveWindow();
    if (caption_) caption_->SetActive(active);
    if (border_) border_->SetActive(active);
    // A modifier let go while another window is active is not reported here, and its flag would
    // otherwise stay set for the next turn of the wheel.
    if (!active) ResetWheelModifiers();
    update();
  }
  if (e->type() == QEvent::WindowStateChange)
    windowStateChanged(static_cast<QWindowStateChangeEvent *>(e)->oldState());
  QWidget::changeEvent(e);
}

// ---------------------------------------------------------------------------------------------
// Drops

void TfrMain::dragEnterEvent(QDragEnterEvent *e) {
  // An enter that is not accepted brings no drop, so a drag without usable paths is turned away
  // here already.
  if (!DroppedPaths(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void TfrMain::dropEvent(QDropEvent *e) {
  const QStringList paths = DroppedPaths(e->mimeData());
  if (paths.isEmpty()) return;
  e->acceptProposedAction();
  DropPaths(paths, e->position().toPoint());
}

TDropOutcome TfrMain::DropPaths(const QStringList &paths, const QPoint &windowPos) {
  TPlayList *list = PlayListObject();
  if (!list) return TDropOutcome::Nothing;
  // The adapter is bound to one list object, so it is made again when the player has another list.
  // The drop menu below has no such tie and is made once.
  if (!dropList_ || dropListOwner_ != list) {
    dropList_ = std::make_unique<TPlayListDropAdapter>(*list);
    dropListOwner_ = list;
  }
  if (!dropMenu_) dropMenu_ = std::make_unique<TDragToPLMenu>(this, Prefs());
  auto hit = [&](QWidget *w) {
    if (!w || !w->isVisible()) return false;
    // Maps the panel's corner into the form's coordinates, because windowPos is given in them. The
    // marks are tested separately, and a hidden panel does not count.
    return QRect(w->mapTo(this, QPoint(0, 0)), w->size()).contains(windowPos);
  };
  TDropMarks m;
  m.at = mapToGlobal(windowPos);
  m.onVideo = hit(videoPanel_);
  m.onPlaylist = hit(pnPlayList_);
  m.onControl = hit(pnControl_);
  TDropHandler handler(*dropList_, *this, dropMenu_.get());
  const TDropOutcome out = handler.HandleDrop(paths, m);
  refreshPlayListView();
  UpdatePrevNextButtons();
  return out;
}

// ---------------------------------------------------------------------------------------------
// Command-line switches

std::optional<QPoint> TfrMain::ParseZoomSwitch(const QString &value) {
  // Takes one number for both axes or a pair: "120" gives (120, 120) and "120:90" gives (120, 90).
  // Spaces around the numbers are allowed; a sign, other text or an empty value gives nothing. So
  // does a number too large for an int, which matches the pattern but fails in toInt.
  static const QRegularExpression one(QStringLiteral("^\\s*(\\d+)\\s*$"));
  static const QRegularExpression two(QStringLiteral("^\\s*(\\d+)\\s*:\\s*(\\d+)\\s*$"));
  QRegularExpressionMatch m = two.match(value);
  bool ok1 = false, ok2 = false;
  if (m.hasMatch()) {
    const int x = m.captured(1).toInt(&ok1), y = m.captured(2).toInt(&ok2);
    if (ok1 && ok2) return QPoint(x, y);
    return std::nullopt;
  }
  m = one.match(value);
  if (m.hasMatch()) {
    const int n = m.captured(1).toInt(&ok1);
    if (ok1) return QPoint(n, n);
  }
  return std::nullopt;
}

// Unlike the zoom, a ratio needs both numbers: "16:9" gives (16, 9), while "16" alone gives
// nothing.
std::optional<QPoint> TfrMain::ParseRatioSwitch(const QString &value) {
  static const QRegularExpression two(QStringLiteral("^\\s*(\\d+)\\s*:\\s*(\\d+)\\s*$"));
  const QRegularExpressionMatch m = two.match(value);
  if (!m.hasMatch()) return std::nullopt;
  bool ok1 = false, ok2 = false;
  const int x = m.captured(1).toInt(&ok1), y = m.captured(2).toInt(&ok2);
  if (!ok1 || !ok2) return std::nullopt;
  return QPoint(x, y);
}

void TfrMain::ApplyCommandLineSwitches() {
  TCmdParams params;
  QStringList args = Core && !Core->LastCmdLine.isEmpty() ? Core->LastCmdLine : cmdLineArgs_;
  // Puts a program name in place of an empty list, so ParseArgs gets at least one argument.
  if (args.isEmpty()) args << QStringLiteral("QX");
  params.ParseArgs(args);
  // The switch asks for a state and not for a change, so nothing runs when the button is already
  // down. The command centre is preferred, with the direct call as the way out when there is none.
  if (params.HasSwitch(QStringLiteral("/FULLSCREEN")) && !ButtonDown(slotFullScreen)) {
    if (Core && Core->Center) Core->Center->Execute(Cmd::FullScreen);
    else EnterFullScreen();
  }
  TPlayer *player = PlayerObject();
  TVideoPropsModel *model = player ? player->Host().VideoModel() : nullptr;
  TVideoPropsServices services = player ? player->Host().VideoPropsServices() : TVideoPropsServices();
  if (params.HasSwitch(QStringLiteral("/ZOOM")) && model) {
    if (const auto z = ParseZoomSwitch(params.GetValue(QStringLiteral("/ZOOM")))) {
      // Down to the minimum first, then up by the distance from it.
      ZoomVideo(model, services, -1000, -1000);
      // The zoom is changed by steps and not set, hence the subtraction of the minimum, 50: a
      // value of 120 adds 70 on both axes, and 120:90 adds 70 and 40.
      ZoomVideo(model, services, z->x() - 50, z->y() - 50);
    }
  }
  if (params.HasSwitch(QStringLiteral("/RATIO")) && model) {
    if (const auto r = ParseRatioSwitch(params.GetValue(QStringLiteral("/RATIO"))))
      SetAspectRatioMode(model, services, r->x(), r->y());
  }
}
