#pragma once
// The main window's built-in layout: the 35 hover buttons of the button table (two rows on
// the control panel, the playlist bar, five caption buttons), the caption bar and the two
// built-in bars, and the switching of the window frame.
#include <QPointer>

#include <array>

class QWidget;
class THoverButton;
class TQXCaption;
class TTimeTrackBar;
class TVolumeTrackBar;
class TBrandBorder;

constexpr int BuiltinButtonCount = 35;

// The places the buttons are created on.
enum class TBuiltinPlace { Standard, Advanced, PlayListBottom, Caption };

// One row of the button table, in creation order.
struct TBuiltinButtonRow {
  int Slot;
  TBuiltinPlace Place;
  int X, Y;  // for caption buttons: X and Y before the border correction (see below)
  int CommandId;
};
// Caption buttons (slots 30-34) sit at (X - b, Y - b) for X >= 0 and (X + b, Y - b) for
// X < 0, b = 1 while the branded border is active.
extern const std::array<TBuiltinButtonRow, BuiltinButtonCount> BuiltinButtonTable;

// The main window's table of built-in buttons by slot (null until created).
std::array<QPointer<THoverButton>, BuiltinButtonCount> &BuiltinButtons();

// Creates one button on `parent` with the running sprite offset and size; X < 0 anchors it to
// the parent's right edge (X := parent width + X). Advances the offset by the size.
THoverButton *CreateBuiltinButton(QWidget *parent, int slot, int x, int y, int commandId,
                                  int &spriteOffset, int size);
// Creates the 35 buttons of the table (the sprite offset skips one cell after slot 13, the
// size becomes 15 before slot 30). `brandBorderActive` is b above.
void CreateBuiltinButtons(QWidget *standard, QWidget *advanced, QWidget *playListBottom,
                          QWidget *caption, bool brandBorderActive);

// The skin-related controls of the main window.
struct TMainWindowControls {
  TQXCaption *CaptionBar = nullptr;
  TTimeTrackBar *TimeBar = nullptr;
  TVolumeTrackBar *VolumeBar = nullptr;
};
// Gives pnControl, pnStandard, pnAdvanced and pnPlayListBottom their heights (99, 29, 29, 48)
// and creates the caption bar (on `window`, height 20; the window places it at the top), the
// built-in seek bar (filling pnControl, disabled) and the volume bar (on pnAdvanced at (28, 6),
// 65 x 17, value `volume`).
TMainWindowControls CreateMainWindowControls(QWidget *window, QWidget *pnControl,
                                             QWidget *pnStandard, QWidget *pnAdvanced,
                                             QWidget *pnPlayListBottom, int volume);

// True when the window has a branded border and "FrontEnd.BrandBorder" is on.
bool IsBrandBorderActive(const TBrandBorder *border, bool brandBorderSetting);
// Sizable: a resizable frame; else a plain popup window. With an active branded border the
// border does it (SetFramed).
void SetMainWindowFrame(QWidget *window, TBrandBorder *border, bool brandBorderSetting,
                        bool sizable);
