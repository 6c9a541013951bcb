#pragma once
// TExpertKeys: the expert key set, active while "ExtHotKey.ExpertHotKey" is on. One of eleven
// quantities is the current mode ("ExtHotKey.RejimNumKey": 1 volume, 2 jump, 3 speed rate,
// 4 window position, 5 window size, 6 zoom, 7 brightness, 8 contrast, 9 saturation, 10 audio
// shift, 11 subtitle delay; 0 none); the keypad's digit keys set it to a value (Ctrl with two
// digits in a row for a two-digit value, Alt for the negative direction), its plus and minus
// keys step it (Ctrl: the small step), and ten slot keys choose the mode ("ExtHotKey.User1..10").
// With "Zarar.MyExpert" on, B plays the next entry, Ctrl+A selects every playlist entry and
// the bracket key makes the playlist wide and back. F6 makes a small window of the picture.
//
// Key() is called by the main window's key input before its command lookup; true when the key
// was consumed. Key codes are virtual keys, the shift state that of the key input.
// GUI thread only.
#include "mainwindow/InputHost.h"

#include <QRect>

#include <functional>

class TMainSettingsCache;

class TExpertKeys {
 public:
  struct Hooks {
    std::function<QRect()> windowRect;
    std::function<void(const QRect &)> setWindowRect;
    std::function<QRect()> workArea;
    std::function<bool()> captionVisible;
    std::function<int()> chromeHeight;  // heights of the visible caption and control panel
    // The playlist panel's width, the full-screen state, a file with video open and the audio
    // skin in use: the bracket key's wide playlist.
    std::function<int()> playListWidth;
    std::function<void(int)> setPlayListWidth;
    std::function<bool()> fullScreen;
    std::function<bool()> hasVideo;
    std::function<bool()> audioSkin;
  };
  TExpertKeys(TInputHost &host, TInputState &state, const TMainSettingsCache &settings, Hooks hooks);

  bool Key(int vk, int shift);
  // The current mode (the stored one unless a slot set mode 0 for the run).
  int Mode() const;
  int MoveStepChoice() const { return moveStep_; }
  void SetMoveStepChoice(int choice) { moveStep_ = choice; }

 private:
  int digitOf(int vk) const;
  bool slot(int index);
  bool valueKey(int vk, int shift);
  bool plusMinus(bool plus, int shift);
  bool f6();
  void bracket();
  void applyRate(int rate);
  void applyZoom(int zoom, bool resetShiftBelow100);
  void placeWindow(const QRect &r);

  TInputHost &host_;
  TInputState &state_;
  const TMainSettingsCache &settings_;
  Hooks hooks_;
  int value_ = 0, kind_ = 0;
  bool pending_ = false;
  int firstDigit_ = 0;
  int slot_ = 0;
  int modeOverride_ = -1;
  int moveStep_ = 1;
  bool wide_ = false;
  int savedPlayListWidth_ = 50;
};
