#include "mainwindow/KeyInput.h"

#include "core/CommandCenter.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "mainwindow/MainSettingsCache.h"
#include "platform/VirtualKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace S = qx::settings;

using qx::platform::ssAlt;
using qx::platform::ssCtrl;
using qx::platform::ssShift;

namespace {
constexpr int vkShift = 0x10, vkCtrl = 0x11, vkAlt = 0x12;
constexpr int vkHome = 0x24, vkEnd = 0x23, vkUp = 0x26, vkDown = 0x28, vkLWin = 0x5B;
}  // namespace

TKeyInput::TKeyInput(TMainSettingsCache &settings, Hooks hooks, QObject *parent)
    : QObject(parent), settings_(settings), hooks_(std::move(hooks)) {}

TCommandCenter *TKeyInput::center() const { return hooks_.center ? hooks_.center() : CoreCommandCenter(); }

void TKeyInput::Attach(QWidget *window) {
  window_ = window;
  qApp->installEventFilter(this);
}

bool TKeyInput::eventFilter(QObject *watched, QEvent *event) {
  // Qt walks the application's event filters by their index: a filter installed while a command
  // ran (its dialog, a window made anew) moves this one down the list, and the event it has just
  // handled comes straight back. Any other event in between means a new one.
  if (repeat_.event) {
    const bool again = event == repeat_.event && event->type() == repeat_.type && watched == repeat_.receiver &&
                       static_cast<QKeyEvent *>(event)->timestamp() == repeat_.stamp;
    repeat_ = {};
    if (again) return false;
  }
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  auto *w = qobject_cast<QWidget *>(watched);
  if (!w || !window_ || w->window() != window_) return false;
  auto *ke = static_cast<QKeyEvent *>(event);
  // An ignored key event travels on to the parents of its receiver: take it only once.
  if (event == lastEvent_ && ke->timestamp() == lastStamp_ && ke->key() == lastKey_ &&
      lastReceiver_ && w != lastReceiver_ && w->isAncestorOf(lastReceiver_))
    return false;
  const QPointer<QWidget> receiver = w;  // a dialog run by a command may delete it
  const auto remember = [&] {
    lastEvent_ = event;
    lastStamp_ = ke->timestamp();
    lastKey_ = ke->key();
    lastReceiver_ = receiver;
  };
  remember();
  const bool taken = HandleKeyEvent(ke);
  // A command may run a dialog whose own keys pass through here meanwhile; this event may
  // still travel on to the parents, so it is the one to recognise again.
  remember();
  repeat_ = {event, event->type(), watched, ke->timestamp()};
  return taken;
}

bool TKeyInput::HandleKeyEvent(QKeyEvent *event) {
  const int vk = qx::platform::vkFromKeyEvent(*event);
  const int shift = qx::platform::shiftStateFromQt(event->modifiers());
  if (event->type() == QEvent::KeyRelease) {
    if (!event->isAutoRepeat()) KeyUp(vk, shift);
    return false;
  }
  if (hooks_.mediaKey && hooks_.mediaKey(event->key())) return true;
  if (!vk) return false;
  return KeyDown(vk, shift);
}

bool TKeyInput::KeyDown(int vk, int shift) {
  // 1. Wheel modifier flags.
  if (vk != vkShift && vk != vkCtrl && vk != vkAlt) ResetWheelModifiers();
  if (vk == vkShift) WheelShift = true;
  if (vk == vkCtrl) WheelCtrl = true;
  if (vk == vkAlt) WheelAlt = true;

  // 2. The expert-keys toggle (the key goes on afterwards).
  const int toggleKey = settings_.Int(S::ExtHotKey_HotKeyEnableExpert);
  if (toggleKey != 0 && vk == toggleKey) {
    const bool on = !settings_.Bool(S::ExtHotKey_ExpertHotKey);
    settings_.SetInt(S::ExtHotKey_ExpertHotKey, on ? 1 : 0);
    if (CXMLPrefs *p = hooks_.prefs ? hooks_.prefs() : nullptr)
      S::ExtHotKey_ExpertHotKey.set(p, on);
    if (hooks_.showOSD)
      hooks_.showOSD(on ? QStringLiteral("HotKey Expert On") : QStringLiteral("HotKey Expert Off"));
  }

  // 3. The skin key: reload, or with Alt / Ctrl the previous / next skin of the list.
  if (settings_.Bool(S::Zarar_SkinHotKeyEnable) &&
      vk == settings_.Int(S::Zarar_SkinHotKey)) {
    const bool alt = shift & ssAlt, ctrl = shift & ssCtrl;
    if ((alt || ctrl) && hooks_.listSkins) {
      const QStringList skins = hooks_.listSkins();
      if (!skins.isEmpty()) {
        int index = hooks_.currentSkinIndex ? hooks_.currentSkinIndex() : 0;
        if (alt && !ctrl) --index;
        if (ctrl && !alt) ++index;
        if (index >= skins.size()) index = 0;
        if (index < 0) index = int(skins.size()) - 1;
        const QString name = skins.at(index);
        if (hooks_.setCurrentSkin) hooks_.setCurrentSkin(name);
        if (CXMLPrefs *p = hooks_.prefs ? hooks_.prefs() : nullptr)
          S::FrontEnd_Skin.set(p, name);
      }
    }
    if (hooks_.reloadSkin) hooks_.reloadSkin();
    return false;
  }

  // 4. Expert keys.
  if (settings_.Bool(S::ExtHotKey_ExpertHotKey) && hooks_.expertKey &&
      hooks_.expertKey(vk, shift))
    return true;

  // 5. Remembered for the stay-on-top rule and the window-show handling.
  LastKeyHadAlt = shift & ssAlt;
  LastKeyWasLeftWin = vk == vkLWin;

  // 6. Ctrl+Shift chords are never looked up here.
  if ((shift & ssCtrl) && (shift & ssShift)) return false;

  TCommandCenter *cc = center();
  const QString chord = KeyName(vk, shift & (ssShift | ssAlt | ssCtrl));

  // 7. The first key after a stop lowers the stop flag. Play/pause keys are not run twice more
  // here: three runs end where one ends, and the middle one pauses the file just opened and
  // leaves "Pause: ..." on the display while it plays.
  StoppedByUser = false;

  // 8. The playlist grid's cursor keys.
  if (hooks_.gridActive && hooks_.gridActive()) {
    const bool reset = !(shift & ssShift);
    if ((vk == vkUp || vk == vkDown) && !(shift & ssCtrl) && !(shift & ssAlt)) {
      auto &f = vk == vkUp ? hooks_.gridUp : hooks_.gridDown;
      if (f) f(reset);
      return true;
    }
    if ((vk == vkHome || vk == vkEnd) && !(shift & ssAlt) &&
        (!cc || cc->FindCommand(chord, QString()) == NoCommand)) {
      auto &f = vk == vkHome ? hooks_.gridHome : hooks_.gridEnd;
      if (f) f(reset);
      return true;
    }
  }

  // 9. The command table.
  if (cc) cc->ExecuteKey(chord);

  // 10. Digits 1..9 jump to the seek bar's marks.
  if (settings_.Bool(S::GlobalKeys_UseNumberBook) && vk >= 0x31 && vk <= 0x39 &&
      !(shift & (ssShift | ssCtrl | ssAlt)) && hooks_.seekBarEnabled && hooks_.seekBarEnabled() &&
      hooks_.seekMark) {
    const std::int64_t mark = hooks_.seekMark(vk - 0x31);
    if (mark != -1 && hooks_.setPosition) hooks_.setPosition(mark);
  }
  return false;
}

void TKeyInput::KeyUp(int vk, int shift) {
  if (vk != vkShift && vk != vkCtrl && vk != vkAlt) {
    WheelShift = shift & ssShift;
    WheelCtrl = shift & ssCtrl;
    WheelAlt = shift & ssAlt;
    return;
  }
  if (vk == vkAlt) WheelAlt = false;
  if (vk == vkCtrl) WheelCtrl = false;
  if (vk == vkShift) WheelShift = false;
}

TFrameStepAction FrameStepForwardAction(const CXMLPrefs *prefs) {
  TFrameStepAction a;
  a.latchButton = true;
  a.frames = 1;
  if (!prefs || !S::Seek_AdvancedKey.get(prefs)) return a;
  const int index = S::Seek_KeySeekItemIndex.exists(prefs)
                        ? S::Seek_KeySeekItemIndex.get(prefs)
                        : 7;
  const bool forward = S::Seek_KeySeekTyp.get(prefs) == 0;
  if ((index >= 2 && index <= 6) || index == 10) {
    a.latchButton = false;
    a.frames = 0;
    a.command = forward ? Cmd::SeekForward : Cmd::SeekBackward;
  } else if (index == 7) {
    a.frames = forward ? 1 : -1;
  }
  return a;
}
