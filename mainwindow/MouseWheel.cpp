/*
 * Turns wheel notches and media-key numbers into commands and calls on the host. Wheel offers a
 * notch to the held-button zoom, then the bars, then the screen areas, and the first that takes it
 * ends the call; what is left goes through ActionCode to runAction. busy_ links Wheel, runAction
 * and frameStep: Wheel sets it, and either runAction or the last timer of a frame step clears it.
 * Media keys take a separate path, from MediaKey through its setting to MediaCommand. The three
 * callbacks may stay unset: their branch is then skipped, or no modifier counts as held.
 */
#include "mainwindow/MouseWheel.h"

#include "core/CommandCatalogue.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "mainwindow/MainSettingsCache.h"
#include "mainwindow/VideoMouse.h"

#include <QTimer>

#include <algorithm>

namespace S = qx::settings;

namespace {
// The pause before and after one frame step of the wheel, so that the latched frame button
// shows and notches arriving meanwhile are dropped.
constexpr int kFrameStepPauseMs = 50;
}  // namespace

TMouseWheel::TMouseWheel(TInputHost &host, TInputState &state, const TMainSettingsCache &settings,
                         QObject *parent)
    : QObject(parent), host_(host), state_(state), settings_(settings) {}

// The combinations are tested from three keys down to one, so Ctrl+Shift is not mistaken for Ctrl
// alone.
int TMouseWheel::ActionCode(const CXMLPrefs *prefs, bool alt, bool ctrl, bool shift) {
  const S::Setting<int> *row = &S::Mouse_Wheel;
  if (alt && ctrl && shift) row = &S::Mouse_WheelAltCtrlShift;
  else if (alt && ctrl) row = &S::Mouse_WheelAltCtrl;
  else if (ctrl && shift) row = &S::Mouse_WheelCtrlShift;
  else if (alt && shift) row = &S::Mouse_WheelAltShift;
  else if (alt) row = &S::Mouse_WheelAlt;
  else if (ctrl) row = &S::Mouse_WheelCtrl;
  else if (shift) row = &S::Mouse_WheelShift;
  const int value = row->orDefault(prefs);
  // The higher bits do not select anything: a stored 259 (0x103) gives action 3.
  return value & 0xFF;
}

void TMouseWheel::Wheel(int delta, const QPoint &global) {
  if (delta == 0) return;
  CXMLPrefs *prefs = host_.Prefs();
  int dir = delta > 0 ? 1 : -1;
  // Inverted ahead of every branch, so zoom, bars and areas follow the setting as well as the
  // modifier actions.
  if (prefs && S::Mouse_WheelInvert.get(prefs)) dir = -dir;

  // Zoom while the right button is held on the video.
  if (state_.ZoomByWheel) {
    WheelZoom(dir);
    state_.WheelUsed = true;
    return;
  }

  // The seek bar and the volume slider.
  if (settings_.Bool(S::Mouse_Area_RejimWheelSlider) && barUnder) {
    switch (barUnder(global)) {
      case barSeek:
        // Without a file the notch is still used up here; falling through would let it change
        // something else while the pointer is on the seek bar.
        if (host_.FileLoaded()) SeekBySchemeStep(dir);
        return;
      case barVolume:
        host_.Execute(dir > 0 ? Cmd::VolumeUp : Cmd::VolumeDown);
        return;
      default:
        break;
    }
  }

  // Screen areas (active when they are on, in full screen or everywhere as set).
  const bool areas = AreasActive(settings_, host_.FullScreenButtonDown());
  if (areas && settings_.Bool(S::Mouse_Area_RejimWheel) && areaCode) {
    const bool up = dir > 0;
    // Codes that return have used the notch. Areas 6 and 11 without a file, and codes not listed,
    // break out instead and run the modifier action below.
    switch (areaCode(global)) {
      case 1: return host_.Execute(up ? Cmd::VolumeUp : Cmd::VolumeDown);
      case 2: return host_.Execute(up ? Cmd::BrightnessUp : Cmd::BrightnessDown);
      case 3: return host_.Execute(up ? Cmd::ContrastUp : Cmd::ContrastDown);
      case 4: return host_.Execute(up ? Cmd::SaturationUp : Cmd::SaturationDown);
      case 5: return host_.ExecuteNow(up ? Cmd::AudioDelayUp : Cmd::AudioDelayDown);
      case 6:
        if (host_.FileLoaded()) return host_.ExecuteNow(up ? Cmd::SpeedUp : Cmd::SpeedDown);
        break;
      case 11:
        if (host_.FileLoaded()) return SeekBySchemeStep(dir);
        break;
      case 12: return WheelZoom(dir);
      default: break;
    }
  }

  const Modifiers m = modifiers ? modifiers() : Modifiers();
  const int code = ActionCode(prefs, m.alt, m.ctrl, m.shift);
  const bool advanced = prefs && S::Seek_AdvancedKey.get(prefs);
  // With the advanced keys on, code 1 may turn into a frame step inside runAction, so each action
  // takes the mark then; runAction releases it at once when no step was started.
  const bool guarded = advanced || code == 3;
  if (guarded) {
    if (busy_) return;  // a frame step is still pending: this notch is dropped
    busy_ = true;
  }
  runAction(code, dir);
}

void TMouseWheel::runAction(int code, int dir) {
  const bool up = dir > 0;
  bool stepping = false;
  CXMLPrefs *prefs = host_.Prefs();
  switch (code) {
    case 0: host_.Execute(up ? Cmd::VolumeUp : Cmd::VolumeDown); break;
    case 1:
      if (prefs && S::Seek_AdvancedKey.get(prefs)) {
        const int index = S::Seek_KeySeekItemIndex.get(prefs);
        // Item 7 makes the wheel step by frames, 2 to 6 and 10 seek, and other values do nothing.
        if ((index >= 2 && index <= 6) || index == 10) host_.Execute(up ? Cmd::SeekForward : Cmd::SeekBackward);
        else if (index == 7) stepping = true, frameStep(dir);
      } else {
        host_.Execute(up ? Cmd::SeekForward : Cmd::SeekBackward);
      }
      break;
    case 2: host_.Execute(up ? Cmd::SeekForwardLarge : Cmd::SeekBackwardLarge); break;
    case 3: stepping = true, frameStep(dir); break;
    case 4: host_.Execute(up ? Cmd::BrightnessUp : Cmd::BrightnessDown); break;
    case 5: host_.Execute(up ? Cmd::ContrastUp : Cmd::ContrastDown); break;
    case 6: host_.Execute(up ? Cmd::SaturationUp : Cmd::SaturationDown); break;
    case 7:
      // The preset command is the same for both directions, so the host is told the direction
      // first.
      host_.SetAspectStep(dir);
      host_.ExecuteNow(Cmd::NextAspectPreset);
      break;
    case 8: WheelZoom(dir); break;
    case 9:
      if (!host_.FullScreenButtonDown()) {
        const QSize video = host_.VideoSize();
        // The panel width as a percentage of the video width: a 960 panel for a 1920 video is 50,
        // so a notch asks for 53 or 47. Without a video width it is 0, and the test below then
        // refuses to shrink.
        const int scale = video.width() > 0 ? host_.VideoPanelSize().width() * 100 / video.width() : 0;
        if (up) {
          host_.ResizeScaled(scale + 3);
          host_.CenterForm();
        } else if (scale >= 15) {
          host_.ResizeScaled(scale - 3);
          host_.CenterForm();
        }
      }
      break;
    case 10: host_.ExecuteNow(up ? Cmd::SpeedUp : Cmd::SpeedDown); break;
    case 11:
    case 12:
      if (host_.FileLoaded()) host_.SetAudioShift(host_.AudioShift() + dir * (code == 11 ? 1000 : 100));
      break;
    case 13:
    case 14:
      if (host_.FileLoaded()) host_.SetSubsDelay(host_.SubsDelay() + dir * (code == 13 ? 1000 : 100));
      break;
    default: break;
  }
  // A frame step keeps the mark until its second timer has run; clearing it here would let the
  // next notch in during the step.
  if (!stepping) busy_ = false;
}

// Returns at once and does the work in two timers: the step after 50 ms, the release of busy_
// after another 50, so guarded notches are dropped for about 100 ms. Both timers have this object
// as context, so they do not fire after its destruction.
void TMouseWheel::frameStep(int dir) {
  host_.LatchFrameButton();
  QTimer::singleShot(kFrameStepPauseMs, this, [this, dir] {
    host_.FrameStep(dir);
    QTimer::singleShot(kFrameStepPauseMs, this, [this] { busy_ = false; });
  });
}

void TMouseWheel::WheelZoom(int direction) {
  const int st = host_.PlayerState();
  if (st != 1 && st != 3 && st != 4) return;
  const QSize video = host_.VideoSize();
  if (video.width() <= 0 || video.height() <= 0) return;
  CXMLPrefs *prefs = host_.Prefs();
  int step = 5, most = 300, least = 100;
  // The three settings count only as a set. If one is missing, defaults are used and all three are
  // written, replacing those that were there.
  if (prefs && S::Mouse_WheelChange_DeltaZoom.exists(prefs) && S::Mouse_WheelChange_MaxZoom.exists(prefs) &&
      S::Mouse_WheelChange_MinZoom.exists(prefs)) {
    step = S::Mouse_WheelChange_DeltaZoom.get(prefs);
    most = S::Mouse_WheelChange_MaxZoom.get(prefs);
    least = S::Mouse_WheelChange_MinZoom.get(prefs);
  } else if (prefs) {
    S::Mouse_WheelChange_DeltaZoom.set(prefs, step);
    S::Mouse_WheelChange_MaxZoom.set(prefs, most);
    S::Mouse_WheelChange_MinZoom.set(prefs, least);
  }
  // Values out of range are replaced for this call and not written back. The ranges keep the
  // minimum at 100 or below and the maximum at 110 or above, so the wrap below has a real span.
  if (step < 1 || step > 100) step = 5;
  if (most < 110 || most > 500) most = 300;
  if (least < 50 || least > 100) least = 100;
  // Rounds down to a multiple of the step before moving: from 107 with step 5, up gives 110 and
  // down gives 100. Past a limit the zoom wraps round: with the defaults, up from 300 gives 100
  // and down from 100 gives 300.
  int z = host_.ZoomX() / step * step;
  z += direction > 0 ? step : -step;
  if (z < least) z = most;
  else if (z > most) z = least;
  state_.Zoomed = z != 100;
  host_.SetZoom(z, true);
  state_.WheelZoom = z;
  state_.KeptZoom = z;
  host_.ShowOSD(host_.Translate(QStringLiteral("Misc.Zoom")) + QStringLiteral(": ") + QString::number(z) +
                QStringLiteral("%"));
}

void TMouseWheel::SeekBySchemeStep(int direction) {
  const Modifiers m = modifiers ? modifiers() : Modifiers();
  const int step = settings_.AreaTLDelta[m.ctrl ? 1 : m.alt ? 2 : 0];
  const std::int64_t pos = host_.Position();
  // Widened before the multiplication, so a large step cannot overflow an int.
  std::int64_t target = pos + (direction > 0 ? 1 : -1) * std::int64_t(step) * 1000;
  const std::int64_t dur = host_.Duration();
  // With step 10 and duration 100000, forward from 95000 stops at 100000, and back from 4000 stops
  // at 0. A duration of 0 or less sets no upper limit.
  target = std::max<std::int64_t>(0, dur > 0 ? std::min(target, dur) : target);
  host_.SeekTo(target, direction > 0);
}

// True means that the setting is on, not that the number was known: MediaCommand ignores unknown
// numbers, and they still count as taken.
bool TMouseWheel::MediaKey(int appCommand) {
  CXMLPrefs *prefs = host_.Prefs();
  if (!prefs || !S::Modules_GlobalKeys_MMKeys.get(prefs)) return false;
  MediaCommand(appCommand);
  return true;
}

void TMouseWheel::MediaCommand(int appCommand) {
  LogMsgW(QStringLiteral("MediaKey %1").arg(appCommand));
  switch (appCommand) {
    case acMute: host_.Execute(Cmd::Mute); break;
    case acVolumeDown: host_.Execute(Cmd::VolumeDown); break;
    case acVolumeUp: host_.Execute(Cmd::VolumeUp); break;
    case acNext:
    case acChannelDown: host_.PlayNext(); break;
    case acPrevious:
    case acChannelUp: host_.PlayPrev(); break;
    case acStop:
    case acPause: host_.Pause(); break;
    // Play and pause as the Play/Pause command does: while a file opens, nothing (a start
    // then would open the same file again beside the open under way).
    case acPlayPause: host_.Execute(Cmd::PlayPause); break;
    case acHelp: host_.ShowHelp(); break;
    case acOpen: host_.OpenFiles(); break;
    case acClose: host_.AppExit(); break;
    case acPlay:
      // The command is a toggle, so sending it in state 1 would pause a file that is already
      // playing.
      if (host_.PlayerState() != 1) host_.Execute(Cmd::PlayPause);
      break;
    case acFastForward: host_.Execute(Cmd::SeekForward); break;
    case acRewind: host_.Rewind(); break;
    default: break;
  }
}

int TMouseWheel::ExtraButtonCommand(int setting, bool first, bool noChapters) {
  switch (setting) {
    case 0: return first ? Cmd::VolumeDown : Cmd::VolumeUp;
    case 1: return first ? Cmd::PrevFile : Cmd::NextFile;
    case 2: return first ? Cmd::SeekBackward : Cmd::SeekForward;
    case 3: return first ? Cmd::SeekBackwardLarge : Cmd::SeekForwardLarge;
    case 4:
      // Setting 4 runs opposite to setting 1: here the first button goes forward, to the next
      // chapter or, without chapters, the next file.
      if (noChapters) return first ? Cmd::NextFile : Cmd::PrevFile;
      return first ? Cmd::NextChapter : Cmd::PrevChapter;
    default: return 0;
  }
}

// No key gives acPlay, the command that leaves running playback alone; it comes from callers that
// pass the number themselves. 0 is free to mean "none" because no command has that number.
int TMouseWheel::QtMediaKeyCommand(int qtKey) {
  switch (qtKey) {
    case Qt::Key_VolumeMute: return acMute;
    case Qt::Key_VolumeDown: return acVolumeDown;
    case Qt::Key_VolumeUp: return acVolumeUp;
    case Qt::Key_MediaNext: return acNext;
    case Qt::Key_MediaPrevious: return acPrevious;
    case Qt::Key_MediaStop: return acStop;
    // The keyboard's play key is its play/pause key on X11 (XF86AudioPlay).
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause: return acPlayPause;
    case Qt::Key_MediaPause: return acPause;
    case Qt::Key_Help: return acHelp;
    case Qt::Key_Open: return acOpen;
    case Qt::Key_Close: return acClose;
    case Qt::Key_AudioForward: return acFastForward;
    case Qt::Key_AudioRewind: return acRewind;
    case Qt::Key_ChannelUp: return acChannelUp;
    case Qt::Key_ChannelDown: return acChannelDown;
    default: return 0;
  }
}
