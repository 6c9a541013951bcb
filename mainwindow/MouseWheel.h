#pragma once
// TMouseWheel: the wheel and the media keys of the main window.
//
// Wheel(): one wheel notch (its direction is the sign of the delta, so high-resolution wheels
// work too): while the right button is held on the video it zooms the picture; over the seek
// bar and the volume slider it seeks and sets the volume ("Mouse.Area.RejimWheelSlider"); over
// a screen area it adjusts what the area stands for; everywhere else it runs the action chosen
// for the held Alt/Ctrl/Shift combination ("Mouse.Wheel", "Mouse.WheelAlt", ...). Frame
// stepping is done on timers: notches arriving while a step is pending are dropped (busy mark).
//
// MediaKey(): one application command of a keyboard media key (the numbers of the media-key
// table, AppCommand below); does nothing unless "Modules.GlobalKeys.MMKeys" is on. Keyboard
// media keys arrive through the key input (QtMediaKeyCommand). MediaCommand() runs such a
// command whatever that setting says: the desktop's player controls (MPRIS on the session bus)
// call it, since a control the player advertises must act.
//
// Wiring by the main form: one instance with the form's TInputHost and TInputState; the form's
// event filter hands it the wheel events of the window; `modifiers` reads the wheel modifier
// flags of TKeyInput, `areaCode` runs TestArea of the video mouse, `barUnder` tells whether a
// point is over the seek bar or the volume slider. GUI thread only.
#include "mainwindow/InputHost.h"

#include <QObject>
#include <QPoint>

#include <functional>

class TMainSettingsCache;

class TMouseWheel : public QObject {
 public:
  struct Modifiers {
    bool alt = false, ctrl = false, shift = false;
  };
  enum Bar { barNone = 0, barSeek = 1, barVolume = 2 };
  // Application command numbers of the media keys.
  enum AppCommand {
    acMute = 8, acVolumeDown = 9, acVolumeUp = 10, acNext = 11, acPrevious = 12, acStop = 13,
    acPlayPause = 14, acHelp = 27, acOpen = 30, acClose = 31, acPlay = 46, acPause = 47,
    acFastForward = 49, acRewind = 50, acChannelUp = 51, acChannelDown = 52
  };

  TMouseWheel(TInputHost &host, TInputState &state, const TMainSettingsCache &settings,
              QObject *parent = nullptr);

  std::function<Modifiers()> modifiers;
  std::function<int(const QPoint &global)> areaCode;  // TestArea's area code (0: none)
  std::function<int(const QPoint &global)> barUnder;  // Bar

  // One wheel event with its delta (positive: away from the user) at a screen point.
  void Wheel(int delta, const QPoint &global);
  // The wheel zoom by one step in the direction's sign.
  void WheelZoom(int direction);
  // Seeks by the screen-area scheme's step: Ctrl the second, Alt the third, else the first.
  void SeekBySchemeStep(int direction);
  // One media-key application command; true when it was taken.
  bool MediaKey(int appCommand);
  // One media-key application command, run whatever "Modules.GlobalKeys.MMKeys" says.
  void MediaCommand(int appCommand);
  // The application command of a Qt key (0: not a media key).
  static int QtMediaKeyCommand(int qtKey);
  // The command of an extra mouse button by "Mouse.Additional": `first` is the first extra
  // button (back), else the second (forward); `noChapters`: the playing entry is no disc title
  // and its video has no chapters, so setting 4 moves by entries. 0 for other settings.
  static int ExtraButtonCommand(int setting, bool first, bool noChapters);
  // The action code for a modifier combination ("Mouse.Wheel..." setting, low byte).
  static int ActionCode(const CXMLPrefs *prefs, bool alt, bool ctrl, bool shift);

  bool Busy() const { return busy_; }

 private:
  void runAction(int code, int dir);
  void frameStep(int dir);

  TInputHost &host_;
  TInputState &state_;
  const TMainSettingsCache &settings_;
  bool busy_ = false;
};
