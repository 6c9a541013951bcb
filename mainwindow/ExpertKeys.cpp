/*
 * Carries out the configurable number-key control: digits set a value, plus and minus step it, and
 * a mode from 0 to 11 decides which value that is. Key() is the entry point; it first updates the
 * digit entry (value_, kind_, pending_, firstDigit_) and then tries each group of keys in turn.
 * slot() switches the mode, which valueKey() and plusMinus() read back through Mode(). Results go
 * to the player through host_ and to the window through hooks_, where a hook that is not set makes
 * its action do nothing.
 */
#include "mainwindow/ExpertKeys.h"

#include "core/CommandCatalogue.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "mainwindow/MainSettingsCache.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <cmath>

namespace S = qx::settings;
using qx::platform::ssAlt;
using qx::platform::ssCtrl;
using qx::platform::ssShift;

namespace {
constexpr int vkF6 = 0x75, vkB = 0x42, vkA = 0x41, vkHome = 0x24, vkEnd = 0x23, vkBracket = 0xDB;
// Modifier and lock keys (Shift, Ctrl, Alt, the Windows keys, Caps/Num/Scroll Lock, and
// their left and right codes). Pressed between the two digits of a Ctrl entry they are not a
// new key: Ctrl pressed again for the second digit, or the Num Lock a key sender toggles to
// reach the keypad digits, must not forget the first digit.
bool modifierOrLock(int vk) {
  switch (vk) {
    case 0x10: case 0x11: case 0x12: case 0x14: case 0x5B: case 0x5C: case 0x90: case 0x91:
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4: case 0xA5:
      return true;
    default:
      return false;
  }
}
// Rounding to the nearest integer, halves to the even neighbour.
int roundEven(double v) { return int(std::nearbyint(v)); }

// plusMinus() takes `big` without Ctrl and `small` with it, held within lo..hi; in mode 4
// valueKey() chooses between them by moveStep_. A null `big` marks a mode without steps.
struct StepPair {
  const S::Setting<int> *big, *small;
  int lo, hi;
};
// The step pair of each mode (index = mode), with the bounds the settings cache keeps them in.
const StepPair kSteps[12] = {
    {nullptr, nullptr, 0, 0},
    {&S::ExtHotKey_HotKeyVolume_delta1, &S::ExtHotKey_HotKeyVolume_delta2, 1, 50},
    {&S::ExtHotKey_HotKeyJump_delta1, &S::ExtHotKey_HotKeyJump_delta2, 100, 300000},
    {&S::ExtHotKey_HotKeySpeed_delta1, &S::ExtHotKey_HotKeySpeed_delta2, 1, 10},
    {&S::ExtHotKey_HotKeyMove_delta1, &S::ExtHotKey_HotKeyMove_delta2, 1, 50},
    {&S::ExtHotKey_HotKeySize_delta1, &S::ExtHotKey_HotKeySize_delta2, 1, 50},
    {&S::ExtHotKey_HotKeyZoom_delta1, &S::ExtHotKey_HotKeyZoom_delta2, 1, 50},
    {&S::ExtHotKey_HotKeyB_delta1, &S::ExtHotKey_HotKeyB_delta2, 1, 50},
    {&S::ExtHotKey_HotKeyC_delta1, &S::ExtHotKey_HotKeyC_delta2, 1, 50},
    {&S::ExtHotKey_HotKeyS_delta1, &S::ExtHotKey_HotKeyS_delta2, 1, 50},
    {&S::ExtHotKey_HotKeyADelay_delta1, &S::ExtHotKey_HotKeyADelay_delta2, 100, 300000},
    {&S::ExtHotKey_HotKeyADelay_delta1, &S::ExtHotKey_HotKeyADelay_delta2, 100, 300000},
};
}  // namespace

TExpertKeys::TExpertKeys(TInputHost &host, TInputState &state, const TMainSettingsCache &settings, Hooks hooks)
    : host_(host), state_(state), settings_(settings), hooks_(std::move(hooks)) {}

int TExpertKeys::Mode() const {
  // slot() sets the override to 0 for a slot without a mode, and to -1 to go back to the stored
  // mode.
  if (modeOverride_ >= 0) return modeOverride_;
  const int m = S::ExtHotKey_RejimNumKey.orDefault(const_cast<TInputHost &>(host_).Prefs());
  // The result indexes kSteps, which has 12 entries, so a stored number outside 0 to 11 must
  // become 0, the mode in which digits, plus and minus do nothing.
  return m >= 0 && m <= 11 ? m : 0;
}

// The bindings are read from the settings on each call. If two digits share a key the lower one
// wins; -1 means the key is no digit.
int TExpertKeys::digitOf(int vk) const {
  CXMLPrefs *p = const_cast<TInputHost &>(host_).Prefs();
  for (int d = 0; d <= 9; ++d)
    if (S::ExtHotKey_KodNumPad_Key.at(d).orDefault(p) == vk) return d;
  return -1;
}

// The stages run in order and the first that claims the key ends the call. The entry bookkeeping
// comes first because valueKey() relies on value_ and kind_ already holding this key press. False
// leaves the key unclaimed.
bool TExpertKeys::Key(int vk, int shift) {
  CXMLPrefs *p = host_.Prefs();
  const int digit = digitOf(vk);
  const bool ctrl = shift & ssCtrl;
  // 1. Value-key bookkeeping.
  if (digit < 0) {
    // Another key between the two digits of a Ctrl entry drops the first one, so the next Ctrl
    // digit starts afresh.
    if (!modifierOrLock(vk)) pending_ = false;
  } else if (!ctrl) {
    // Kind 1 is a single plain digit, kind 2 an entry made with Ctrl.
    value_ = digit, kind_ = 1, pending_ = false;
  } else if (!pending_) {
    if (Mode() == 4) {
      // Mode 4 reads a Ctrl digit as a direction, so one digit completes the entry.
      value_ = digit, kind_ = 2;
    } else {
      // The first digit only waits here and changes nothing yet; the key is still claimed.
      firstDigit_ = digit;
      pending_ = true;
      return true;
    }
  } else {
    // Ctrl+2 followed by Ctrl+5 gives 25.
    value_ = 10 * firstDigit_ + digit, kind_ = 2, pending_ = false;
  }

  // 2. Playlist keys while the playlist shows: Ctrl+Home/End move the cursor's entry to the
  // first or last place and the cursor with it; Alt+Home/End move the cursor only.
  const int held = shift & (ssShift | ssCtrl | ssAlt);
  // `held` must be exactly Ctrl or exactly Alt; with Shift added the key goes on to the later
  // stages.
  if ((vk == vkHome || vk == vkEnd) && (held == ssCtrl || held == ssAlt) && host_.PlayListShown()) {
    host_.PlayListToEdge(vk == vkEnd, held == ssCtrl);
    return true;
  }

  // 3. Next and previous slot.
  const int inc = S::ExtHotKey_HotkeyRejimsInc.orDefault(p), dec = S::ExtHotKey_HotkeyRejimsDec.orDefault(p);
  // A binding of 0 means no key. Slots run from 1 to 10 and wrap, so the step after 10 is 1 and
  // the step before 1 is 10.
  if (inc != 0 && vk == inc) {
    pending_ = false;
    return slot(slot_ >= 10 ? 1 : slot_ + 1);
  }
  if (dec != 0 && vk == dec) {
    pending_ = false;
    return slot(slot_ <= 1 ? 10 : slot_ - 1);
  }
  // 4. Slot keys, without modifiers.
  if (!(shift & (ssShift | ssCtrl | ssAlt)))
    for (int i = 1; i <= 10; ++i)
      if (S::ExtHotKey_KodRejim_Rejim.at(i).orDefault(p) == vk) {
        pending_ = false;
        // A slot without a mode makes this return false, which still ends Key(): the same key is
        // not tried as a digit afterwards.
        return slot(i);
      }
  // 5. Extra keys.
  if (S::Zarar_MyExpert.orDefault(p) && vk == vkB) {
    host_.ExecuteNow(Cmd::NextFile);
    return true;
  }
  // Select-all needs exactly Ctrl, while the B and bracket keys of this group act with whatever
  // modifiers are held.
  if (S::Zarar_MyExpert.orDefault(p) && vk == vkA && held == ssCtrl && host_.PlayListShown()) {
    host_.PlayListSelectAll();
    return true;
  }
  if (S::Zarar_MyExpert.orDefault(p) && vk == vkBracket) {
    bracket();
    return true;
  }
  // 6. F6: a small window of the picture.
  if (vk == vkF6) return f6();
  // 7. Value keys.
  if (digit >= 0 && kind_ != 0) {
    // A first Ctrl digit has returned above, so the entry is complete here. valueKey() refuses
    // when its mode needs a file and none is loaded, and the key then gets its chance as plus or
    // minus.
    if (Mode() == 0) return false;
    if (valueKey(vk, shift)) return true;
  }
  // 8. Plus and minus.
  const int plusKey = S::ExtHotKey_KodNumPad_KeyPlus.orDefault(p), minusKey = S::ExtHotKey_KodNumPad_KeyMinus.orDefault(p);
  if (vk == plusKey || vk == minusKey) {
    if (Mode() == 0) return false;
    plusMinus(vk == plusKey, shift);
    return true;
  }
  return false;
}

bool TExpertKeys::slot(int index) {
  CXMLPrefs *p = host_.Prefs();
  // Remembered even when the slot has no mode, so next and previous step on past it.
  slot_ = index;
  const int mode = S::ExtHotKey_User.at(index).orDefault(p);
  if (mode <= 0 || mode > 11) {
    modeOverride_ = 0;  // for this run only; the stored mode stays
    return false;
  }
  // Without this reset an earlier slot without a mode would keep Mode() at 0, whatever is stored
  // below.
  modeOverride_ = -1;
  if (p) S::ExtHotKey_RejimNumKey.set(p, mode);
  const QString nameKey = QStringLiteral("ExtHotKey.%1").arg(mode);
  host_.ShowOSD(QStringLiteral("%1.%2").arg(index).arg(host_.Translate(nameKey)));
  return true;
}

// The rate is stored before the player is told, because SpeedPlay() takes no rate. In player state
// 4 a rate of 10 ends in Play(), and other rates run the Play command and then SpeedPlay(). State
// 1 goes straight to SpeedPlay(); in other states only the stored rate changes.
void TExpertKeys::applyRate(int rate) {
  rate = std::clamp(rate, 1, 320);
  CXMLPrefs *p = host_.Prefs();
  if (p) S::Video_SpeedPlayRate.set(p, rate);
  const int st = host_.PlayerState();
  if (rate == 10 && st == 4) {
    host_.Play();
    host_.ShowOSD(host_.Translate(CommandLangKey(Cmd::Play)));
  } else if (st == 4) {
    host_.ExecuteNow(Cmd::Play);
    host_.SpeedPlay();
  } else if (st == 1) {
    host_.SpeedPlay();
  }
}

void TExpertKeys::applyZoom(int zoom, bool resetShiftBelow100) {
  CXMLPrefs *p = host_.Prefs();
  const int most = S::Mouse_WheelChange_MaxZoom.orDefault(p), least = S::Mouse_WheelChange_MinZoom.orDefault(p);
  // The two limits are sorted first, since std::clamp is undefined when the lower bound exceeds
  // the upper: a least of 400 and a most of 50 still give 50 to 400.
  zoom = std::clamp(zoom, std::min(least, most), std::max(least, most));
  state_.WheelZoom = zoom;
  state_.Zoomed = zoom != 100;
  state_.KeptZoom = zoom;
  host_.SetZoom(zoom, resetShiftBelow100 && zoom < 100);
  host_.ShowOSD(host_.Translate(QStringLiteral("Misc.Zoom")) + QStringLiteral(": ") + QString::number(zoom) +
                QStringLiteral("%"));
}

void TExpertKeys::placeWindow(const QRect &r) {
  if (hooks_.setWindowRect) hooks_.setWindowRect(r);
}

// Turns the finished entry into a value for the current mode. `one` tells a plain digit, which
// covers the range in coarse steps, from a Ctrl entry, which is finer. In several modes a 9
// pressed again, when the first 9 has already taken effect, goes on to the maximum that a single
// digit cannot reach otherwise.
bool TExpertKeys::valueKey(int vk, int shift) {

  CXMLPrefs *p = host_.Prefs();
  const int mode = Mode();
  // Alt reverses the direction of a seek and the sign of a delay; mode 3 tests Alt by itself.
  const int d = (shift & ssAlt) ? -1 : 1;
  const bool one = kind_ == 1;
  const int v = value_, n = value_;
  const bool media = host_.FileLoaded();
  // Modes 1, 4 and 5 (volume, window place and window size) work without a file; the others need
  // one.
  if (mode >= 2 && mode != 4 && mode != 5 && !media) return false;
  switch (mode) {
    case 1: {
      // 7 gives 70 and Ctrl 3, 5 gives 35. At volume 90 a further 9 gives 100.
      int volume = one ? 10 * v : n;
      if (one && v == 9 && host_.Volume() == 90) volume = 100;
      host_.SetVolume(std::clamp(volume, 0, 100));
      return true;
    }
    case 2: {
      // The value is a distance from the current position: 3 jumps 30000 ms, Ctrl 2, 5 jumps 25000
      // ms, and a plain 0 jumps 300000 ms.
      std::int64_t ms;
      if (one) ms = v == 0 ? 300000 : 10000LL * v;
      else ms = digitOf(vk) == 0 ? 300000 : 1000LL * n;
      const std::int64_t pos = host_.Position(), dur = host_.Duration();
      std::int64_t target = pos + d * ms;
      // The end is a limit only when the duration is known (above 0). Alt+3 at 15000 ms would give
      // -15000 and lands on 0.
      target = std::max<std::int64_t>(0, dur > 0 ? std::min(target, dur) : target);
      host_.SeekTo(target, d > 0);
      return true;
    }
    case 3: {
      // 5 gives 15, Alt+5 gives 5 and Ctrl 2, 5 gives 250; 0 and 00 give 10. Ctrl 4, 0 gives 400,
      // which applyRate() cuts to 320.
      int rate = one ? ((shift & ssAlt) ? v : 10 + v) : 10 * n;
      if (v == 0 && one) rate = 10;
      if (!one && n == 0) rate = 10;
      applyRate(rate);
      return true;
    }
    case 4: {
      const QRect wa = hooks_.workArea ? hooks_.workArea() : QRect();
      QRect r = hooks_.windowRect ? hooks_.windowRect() : QRect();
      if (wa.isEmpty() || r.isEmpty()) return true;
      // Reduced to one digit because the code below reads it as a direction: 25 would act as 5.
      const int digit = v % 10;
      if (one) {
        // The digits stand for places as on a keypad: 7, 8, 9 are the top row and 1, 4, 7 the left
        // column. 8 and 2 change only the vertical place, 4 and 6 only the horizontal one, and 5
        // centres the window. 0 has no place and leaves it where it is.
        const int col = (digit == 1 || digit == 4 || digit == 7) ? 0 : (digit == 3 || digit == 6 || digit == 9) ? 2 : 1;
        const int row = (digit >= 7) ? 0 : (digit >= 4) ? 1 : 2;
        const int x = col == 0 ? wa.left() : col == 2 ? wa.left() + wa.width() - r.width() : wa.left() + (wa.width() - r.width()) / 2;
        const int y = row == 0 ? wa.top() : row == 2 ? wa.top() + wa.height() - r.height() : wa.top() + (wa.height() - r.height()) / 2;
        if (digit == 0) return true;
        r.moveTopLeft(QPoint(digit == 8 || digit == 2 ? r.left() : x, digit == 4 || digit == 6 ? r.top() : y));
      } else {
        // A Ctrl digit moves the window by one step in its keypad direction; plusMinus() chooses
        // the step through moveStep_.
        const int s = moveStep_ == 2 ? kSteps[4].small->orDefault(p) : kSteps[4].big->orDefault(p);
        const int dx = (digit == 4 || digit == 7 || digit == 1) ? -s : (digit == 6 || digit == 9 || digit == 3) ? s : 0;
        const int dy = (digit >= 7) ? -s : (digit >= 1 && digit <= 3) ? s : 0;
        if (digit == 5) r.moveCenter(wa.center());
        else r.translate(dx, dy);
        // The inner std::max keeps the upper bound from falling below the lower one when the
        // window is larger than the work area. A window 1200 wide in an area 1000 wide starting at
        // 0 is then held at left 0.
        r.moveLeft(std::clamp(r.left(), wa.left(), std::max(wa.left(), wa.left() + wa.width() - r.width())));
        r.moveTop(std::clamp(r.top(), wa.top(), std::max(wa.top(), wa.top() + wa.height() - r.height())));
      }
      placeWindow(r);
      return true;
    }
    case 5: {
      const QRect wa = hooks_.workArea ? hooks_.workArea() : QRect();
      QRect r = hooks_.windowRect ? hooks_.windowRect() : QRect();
      if (wa.isEmpty() || r.isEmpty()) return true;
      if ((one && v == 0) || (!one && n == 0)) {
        host_.Execute(Cmd::NativeSize);
        return true;
      }
      // The window already has about the height a 9 gives, so another 9 fills the work area. With
      // an area 1000 high this applies from a height of 890.
      if (one && v == 9 && r.height() + 10 >= 0.9 * wa.height()) {
        placeWindow(wa);
        return true;
      }
      int w, h;
      if (one) {
        // A digit is tenths of the work area, a Ctrl entry percent with a least of 10. On 1920 by
        // 1040, 5 gives 960 by 520 and Ctrl 2, 5 gives 480 by 260.
        w = wa.width() * v / 10, h = wa.height() * v / 10;
      } else {
        const int pct = std::max(10, n);
        w = roundEven(wa.width() * pct / 100.0), h = roundEven(wa.height() * pct / 100.0);
      }
      if (hooks_.captionVisible && hooks_.captionVisible()) w = std::max(220, w), h = std::max(220, h);
      r.setSize(QSize(std::min(w, wa.width()), std::min(h, wa.height())));
      // setSize() keeps the top-left corner, so a grown window can pass the right or bottom edge
      // and is moved back.
      if (r.right() > wa.right()) r.moveRight(wa.right());
      if (r.bottom() > wa.bottom()) r.moveBottom(wa.bottom());
      placeWindow(r);
      return true;
    }
    case 6: {
      const int most = S::Mouse_WheelChange_MaxZoom.orDefault(p);
      // What a plain 9 gives, compared below to notice a second press. With a most of 300, 5 gives
      // 200 and 9 gives 280, and 9 again gives 300. Ctrl 1, 5 is taken directly as 150.
      const int nine = roundEven(100 + (most - 100) * 9 / 10.0);
      int zoom = one ? roundEven(100 + (most - 100) * v / 10.0) : 10 * n;
      if ((one && v == 0) || (!one && n == 0)) zoom = 100;
      if (((one && v == 9) || (!one && n == 9)) && host_.ZoomX() == nine) zoom = most;
      applyZoom(zoom, true);
      return true;
    }
    case 7:
    case 8:
    case 9: {
      int b, c, s;
      // All three values are read and written back together, so the two that the mode does not
      // change keep what they had.
      host_.GetBCS(b, c, s);
      if (mode == 7) {
        // 5 gives 0 and 9 gives 80, then 100 on a second press; Ctrl 7, 5 gives 50. 00 is made the
        // middle value 0, not the -100 of the formula.
        int x = one ? 20 * v - 100 : 2 * n - 100;
        if (one && v == 9 && b == 80) x = 100;
        if (!one && n == 0) x = 0;
        b = std::clamp(x, -100, 100);
      } else if (mode == 8) {
        // 5 gives 100, and 0 is raised to the least value of 2. 00 gives the middle value 100.
        int x = one ? 20 * v : 2 * n;
        if (one && v == 9 && c == 180) x = 200;
        if (!one && n == 0) x = 100;
        c = std::clamp(x, 2, 200);
      } else {
        // 5 gives 150, 9 gives 270 and then 300; 00 gives 150.
        int x = one ? 30 * v : 3 * n;
        if (one && v == 9 && s == 270) x = 300;
        if (!one && n == 0) x = 150;
        s = std::clamp(x, 0, 300);
      }
      host_.SetBCS(b, c, s);
      return true;
    }
    case 10:
    case 11: {
      const int current = mode == 10 ? host_.AudioShift() : host_.SubsDelay();
      // The delay is set, not added to: 3 gives 3000, Alt+3 gives -3000 and Ctrl 2, 5 gives 2500.
      // A second 9 with the same sign reaches 10000.
      int x = one ? d * 1000 * v : d * 100 * n;
      if (one && v == 9 && current == d * 9000) x = d * 10000;
      if (!one && n == 0) x = 0;
      mode == 10 ? host_.SetAudioShift(x) : host_.SetSubsDelay(x);
      return true;
    }
    default: return false;
  }
}

// Steps the current mode's value up or down. In each mode with steps the key counts as handled,
// even when no file is loaded and nothing changes.
bool TExpertKeys::plusMinus(bool plus, int shift) {
  CXMLPrefs *p = host_.Prefs();
  const int mode = Mode();
  const StepPair &pair = kSteps[mode];
  if (!pair.big) return true;
  const int step = std::clamp((shift & ssCtrl) ? pair.small->orDefault(p) : pair.big->orDefault(p), pair.lo, pair.hi);
  const int sign = plus ? 1 : -1;
  const bool media = host_.FileLoaded();
  switch (mode) {
    case 1: host_.SetVolume(std::clamp(host_.Volume() + sign * step, 0, 100)); break;
    case 2:
      if (media) {
        const std::int64_t pos = host_.Position(), dur = host_.Duration();
        std::int64_t target = std::max<std::int64_t>(0, pos + sign * std::int64_t(step));
        if (dur > 0) target = std::min(target, dur);
        host_.SeekTo(target, plus);
      }
      break;
    case 3:
      if (media) {
        const int rate = S::Video_SpeedPlayRate.orDefault(p);
        // From the least rate 1 a step of 10 goes to 10 and not 11, so further steps stay on whole
        // tens: 10, 20, 30.
        applyRate(plus && rate == 1 && step == 10 ? 10 : rate + sign * step);
      }
      break;
    // Nothing moves here: plus selects the large step and minus the small one for later Ctrl
    // digits in valueKey().
    case 4: moveStep_ = plus ? 1 : 2; break;
    case 5: {
      const QRect wa = hooks_.workArea ? hooks_.workArea() : QRect();
      QRect r = hooks_.windowRect ? hooks_.windowRect() : QRect();
      if (wa.isEmpty() || r.isEmpty()) break;
      int left = r.left(), top = r.top(), w = r.width() + sign * step, h = r.height() + sign * step;
      // Alt moves the top-left corner against the growth, so the right and bottom edges stay. Left
      // 100 and width 400 with a step of 10 become 90 and 410.
      if (shift & ssAlt) left -= sign * step, top -= sign * step;
      left = std::max(left, wa.left());
      top = std::max(top, wa.top());
      // The size is limited to the room between the corner and the far edge of the work area, so
      // the corner must be clamped first. Below 50 pixels it does not shrink.
      w = std::max(50, std::min(w, wa.left() + wa.width() - left));
      h = std::max(50, std::min(h, wa.top() + wa.height() - top));
      placeWindow(QRect(left, top, w, h));
      break;
    }
    case 6:
      // The step starts from the zoom kept in state_, which applyZoom() updates. Passing false
      // means a zoom below 100 does not ask the host for the reset that a digit entry asks for.
      if (media) applyZoom(state_.WheelZoom + sign * step, false);
      break;
    case 7:
    case 8:
    case 9:
      if (media) {
        int b, c, s;
        host_.GetBCS(b, c, s);
        if (mode == 7) b = std::clamp(b + sign * step, -100, 100);
        if (mode == 8) c = std::clamp(c + sign * step, 2, 200);
        if (mode == 9) s = std::clamp(s + sign * step, 0, 300);
        host_.SetBCS(b, c, s);
      }
      break;
    case 10:
      if (media) host_.SetAudioShift(host_.AudioShift() + sign * step);
      break;
    case 11:
      if (media) host_.SetSubsDelay(host_.SubsDelay() + sign * step);
      break;
    default: break;
  }
  return true;
}

bool TExpertKeys::f6() {
  const int st = host_.PlayerState();
  if (st != 1 && st != 3 && st != 4) return true;
  // Full screen is left before the window's rectangle is read below, and also when the missing
  // picture size then ends the call.
  if (host_.FullScreenButtonDown()) host_.ExecuteNow(Cmd::FullScreen);
  const QSize video = host_.VideoSize();
  const QRect wa = hooks_.workArea ? hooks_.workArea() : QRect();
  if (video.width() <= 0 || video.height() <= 0 || wa.isEmpty()) return true;
  host_.Execute(Cmd::MinimalMode);
  CXMLPrefs *p = host_.Prefs();
  const int w = std::max(100, S::Zarar_Size_F6Width.orDefault(p));
  // The height follows the picture's shape: 1920 by 1080 at a width of 320 gives 180, plus the
  // chrome height and 8. The check above has ruled out a division by zero.
  const int h = roundEven(w / (double(video.width()) / video.height())) +
                (hooks_.chromeHeight ? hooks_.chromeHeight() : 0) + 8;
  QRect r = hooks_.windowRect ? hooks_.windowRect() : QRect();
  // The size must be set before the placing below, because centring and the right and bottom
  // corners depend on it. With a GoWindow value outside 1 to 5 the top-left corner stays.
  r.setSize(QSize(w, h));
  switch (S::ExtHotKey_GoWindow.orDefault(p)) {
    case 1: r.moveCenter(wa.center()); break;
    case 2: r.moveTopLeft(wa.topLeft()); break;
    case 3: r.moveTopRight(wa.topRight()); break;
    case 4: r.moveBottomLeft(wa.bottomLeft()); break;
    case 5: r.moveBottomRight(wa.bottomRight()); break;
    default: break;
  }
  placeWindow(r);
  return true;
}

// The bracket key: in the audio-list mode, with the playlist shown, no video and the audio skin,
// the playlist takes the window's width less 15 (outside full screen). Otherwise the wide
// playlist toggles: the window's width less 200, then back to the width it had, or to the least
// playlist width when that width is smaller or leaves the window less than 220 pixels beside it.
void TExpertKeys::bracket() {
  if (!hooks_.playListWidth || !hooks_.setPlayListWidth || !hooks_.windowRect) return;
  // A yes-or-no hook that is not set counts as no.
  auto ask = [](const std::function<bool()> &f) { return f && f(); };
  const int window = hooks_.windowRect().width();
  const bool fullScreen = ask(hooks_.fullScreen);
  if (settings_.Bool(S::Zarar_Skin_MinAudioList) && host_.PlayListShown() && !ask(hooks_.hasVideo) &&
      ask(hooks_.audioSkin)) {
    if (hooks_.playListWidth() != window - 15 && !fullScreen) {
      hooks_.setPlayListWidth(window - 15);
      return;
    }
    // Outside full screen the playlist already has the width of window - 15 here, so nothing is
    // left to do. In full screen the key goes on to the wide toggle.
    if (!fullScreen) return;
  }
  if (!wide_) {
    wide_ = true;
    // Read before the width is changed, as it is what the next press restores: in a window 1000
    // wide a playlist of 300 becomes 800 and then 300 again.
    savedPlayListWidth_ = hooks_.playListWidth();
    hooks_.setPlayListWidth(window - 200);
    return;
  }
  wide_ = false;
  const int least = settings_.Int(S::Zarar_Size_MinWidthPL);
  int width = savedPlayListWidth_;
  // The window may have shrunk since the width was saved: at 500 wide, a saved 300 would leave
  // only 200 beside it, so the least width is used.
  if (width < least || window - width < 220) width = least;
  hooks_.setPlayListWidth(width);
}
