#pragma once
// TKeyInput: the key preview of the main window. Every key pressed while the main window or
// one of its controls has the focus reaches KeyDown before the control sees it. It serves a
// few keys itself, in a fixed order (the expert-keys toggle, the skin key, the expert keys,
// the playlist grid's cursor keys), turns the key with its modifiers into a chord, looks the
// chord up in the command table and sends the bound command as WM_PLAYERCOMMAND
// (TCommandCenter::ExecuteKey), and afterwards lets the digits 1..9 jump to the seek bar's
// marks. KeyUp keeps the wheel modifier flags in step.
//
// Chords holding both Ctrl and Shift are never looked up from the window's keyboard.
// Right after a stop, a chord bound to 101, 102 or 104 runs its command three times.
//
// Wiring by the main form:
//   keys_ = new TKeyInput(settings_, hooks, this);  keys_->Attach(this);
// Attach installs an application event filter that takes key presses and releases of every
// widget of that window (Tab included, before focus navigation). StopPlayback sets
// keys_->StoppedByUser; the wheel reads WheelShift/WheelCtrl/WheelAlt; the 200 ms tick reads
// LastKeyHadAlt; ResetWheelModifiers() on deactivation. GUI thread only.
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>

class CXMLPrefs;
class QKeyEvent;
class QWidget;
class TCommandCenter;
class TMainSettingsCache;

class TKeyInput : public QObject {
 public:
  struct Hooks {
    std::function<CXMLPrefs *()> prefs;
    std::function<TCommandCenter *()> center;            // default: the core's table
    std::function<void(const QString &)> showOSD;
    std::function<void()> reloadSkin;
    std::function<QStringList()> listSkins;              // the skin list, built-in first
    std::function<int()> currentSkinIndex;               // index of the skin in use
    std::function<void(const QString &)> setCurrentSkin; // the form's current skin name
    // The expert keys; true when the key was consumed.
    std::function<bool(int vk, int shift)> expertKey;
    // Playlist grid (only while it is the active control).
    std::function<bool()> gridActive;
    std::function<void(bool reset)> gridUp, gridDown, gridHome, gridEnd;
    // Seek bar marks.
    std::function<bool()> seekBarEnabled;
    std::function<std::int64_t(int index)> seekMark;     // -1: no mark
    std::function<void(std::int64_t ms)> setPosition;
    // A media key (Qt key code); true when it was taken.
    std::function<bool(int qtKey)> mediaKey;
  };

  TKeyInput(TMainSettingsCache &settings, Hooks hooks, QObject *parent = nullptr);

  // Takes key events of every widget of `window` through an application event filter.
  void Attach(QWidget *window);

  // The key-down steps; true when the key was consumed (the control must not see it).
  bool KeyDown(int vk, int shift);
  void KeyUp(int vk, int shift);
  // A Qt key event converted to a virtual key and shift state.
  bool HandleKeyEvent(QKeyEvent *event);

  void ResetWheelModifiers() { WheelShift = WheelCtrl = WheelAlt = false; }

  bool WheelShift = false, WheelCtrl = false, WheelAlt = false;
  bool LastKeyHadAlt = false;
  bool LastKeyWasLeftWin = false;
  bool StoppedByUser = false;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  TCommandCenter *center() const;

  TMainSettingsCache &settings_;
  Hooks hooks_;
  QPointer<QWidget> window_;
  // The last key event handled (propagation to parent widgets shows it again).
  const QEvent *lastEvent_ = nullptr;
  quint64 lastStamp_ = 0;
  int lastKey_ = 0;
  QPointer<QWidget> lastReceiver_;
};

// What the forward frame-step command (150) does, read from the settings at each call
// ("Seek.AdvancedKey", "Seek.KeySeekItemIndex", "Seek.KeySeekTyp"): run a seek command
// (152 forward / 153 back), or latch the frame button and step `frames` frames. The main
// form's FrameStepForward runs it only while the frame button (slot 2) is enabled.
struct TFrameStepAction {
  int command = 0;      // Cmd::SeekForward or Cmd::SeekBackward; 0: step frames instead
  int frames = 0;       // +1 or -1
  bool latchButton = false;
};
TFrameStepAction FrameStepForwardAction(const CXMLPrefs *prefs);
