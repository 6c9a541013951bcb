/*
 * Builds the built-in controls and switches the window's frame. CreateBuiltinButtons walks a fixed
 * table, picks a parent panel for each row and passes a running sprite offset through
 * CreateBuiltinButton, so the table's order decides which picture each button shows. Finished
 * buttons are registered by slot in BuiltinButtons(). CreateMainWindowControls fixes the panel
 * heights and adds the caption and the two bars, while SetMainWindowFrame works through either the
 * branded border or the window flags.
 */
#include "skin/BuiltinLayout.h"

#include "core/CommandCatalogue.h"
#include "skin/BrandBorder.h"
#include "skin/BuiltinBars.h"
#include "skin/HoverButton.h"
#include "skin/QXCaption.h"
#include "skin/SkinAnchor.h"

#include <QWidget>

using P = TBuiltinPlace;

// Columns are slot, panel, x, y and command; a negative x counts from the panel's right edge. Row
// order matters more than slot numbers: slot 17 stands before 16 because sprites are handed out
// row by row. Moving a row changes the pictures of the rows it passes.
const std::array<TBuiltinButtonRow, BuiltinButtonCount> BuiltinButtonTable = {{
    {0, P::Standard, 4, 4, Cmd::OpenFiles},
    {1, P::Standard, 32, 4, Cmd::Pause},
    {2, P::Standard, 56, 4, Cmd::FrameForward},
    {3, P::Standard, 80, 4, Cmd::Play},
    {4, P::Standard, 104, 4, Cmd::SpeedPlay},
    {5, P::Standard, 244, 4, Cmd::FullScreen},
    {6, P::Standard, 268, 4, Cmd::NativeSize},
    {7, P::Standard, -73, 4, Cmd::PrevFile},
    {8, P::Standard, -49, 4, Cmd::PlayList},
    {9, P::Standard, -25, 4, Cmd::NextFile},
    {10, P::Advanced, 4, 4, Cmd::Mute},
    {11, P::Advanced, 96, 4, Cmd::AudioSettings},
    {12, P::Advanced, 122, 4, Cmd::PictureSettings},
    {13, P::Advanced, 146, 4, Cmd::ScreenShot},
    {14, P::Advanced, 170, 4, Cmd::SubtitleSettings},
    {15, P::Advanced, -129, 4, Cmd::FilterGraph},
    {17, P::Advanced, -105, 4, Cmd::FileInfo},
    {16, P::Advanced, -25, 4, Cmd::Preferences},
    {18, P::PlayListBottom, 4, 4, Cmd::PlayCursor},
    {19, P::PlayListBottom, 4, 28, Cmd::RepeatList},
    {20, P::PlayListBottom, 32, 4, Cmd::AddFiles},
    {21, P::PlayListBottom, 32, 28, Cmd::AddFolder},
    {22, P::PlayListBottom, 56, 4, Cmd::DeleteSelected},
    {23, P::PlayListBottom, 56, 28, Cmd::ClearPlayList},
    {24, P::PlayListBottom, 80, 4, Cmd::MoveUp},
    {25, P::PlayListBottom, 80, 28, Cmd::MoveDown},
    {26, P::PlayListBottom, 104, 4, Cmd::Shuffle},
    {27, P::PlayListBottom, 104, 28, Cmd::PlayListReport},
    {28, P::PlayListBottom, 132, 4, Cmd::ShowBookmarks},
    {29, P::PlayListBottom, 132, 28, Cmd::SavePlayList},
    {30, P::Caption, 2, 2, Cmd::About},
    {31, P::Caption, 19, 2, Cmd::StayOnTop},
    {32, P::Caption, -51, 2, Cmd::Minimize},
    {33, P::Caption, -34, 2, Cmd::Maximize},
    {34, P::Caption, -17, 2, Cmd::Exit},
}};

// QPointer entries turn null when their button is destroyed, so check an entry before using it.
std::array<QPointer<THoverButton>, BuiltinButtonCount> &BuiltinButtons() {
  static std::array<QPointer<THoverButton>, BuiltinButtonCount> buttons;
  return buttons;
}

// spriteOffset goes in as this button's sprite position and comes out moved on by its size, ready
// for the next one. A negative x is resolved against the parent's width at this moment: -25 in a
// 400 px panel becomes 375.
THoverButton *CreateBuiltinButton(QWidget *parent, int slot, int x, int y, int commandId,
                                  int &spriteOffset, int size) {
  auto *b = new THoverButton(parent);
  b->setObjectName(QStringLiteral("BuiltinButton%1").arg(slot));
  b->SpriteX = spriteOffset;
  const bool right = x < 0;
  if (right) x = (parent ? parent->width() : 0) + x;
  b->setGeometry(x, y, size, size);
  b->CommandId = commandId;
  if (right) AnchorRight(b);
  b->show();
  // A slot outside the table still gets a working button, but it is not registered.
  if (slot >= 0 && slot < BuiltinButtonCount) BuiltinButtons()[std::size_t(slot)] = b;
  spriteOffset += size;
  return b;
}

void CreateBuiltinButtons(QWidget *standard, QWidget *advanced, QWidget *playListBottom,
                          QWidget *caption, bool brandBorderActive) {
  int offset = 0, size = 21;
  const int b = brandBorderActive ? 1 : 0;
  for (const TBuiltinButtonRow &s : BuiltinButtonTable) {
    // The size never goes back to 21, so the caption rows must stay last in the table.
    if (s.Slot == 30) size = 15;
    QWidget *parent = s.Place == P::Standard         ? standard
                      : s.Place == P::Advanced       ? advanced
                      : s.Place == P::PlayListBottom ? playListBottom
                                                     : caption;
    int x = s.X, y = s.Y;
    if (s.Place == P::Caption) {
      // With the branded border, caption buttons move one pixel towards their edge and up: x 2
      // becomes 1, -51 becomes -50 and y 2 becomes 1.
      x = x >= 0 ? x - b : x + b;
      y -= b;
    }
    CreateBuiltinButton(parent, s.Slot, x, y, s.CommandId, offset, size);
    // Skips one 21 px cell of the picture. Slot 13 uses offset 273, so slot 14 starts at 315
    // instead of 294, and the caption buttons start at 651.
    if (s.Slot == 13) offset += 21;
  }
}

TMainWindowControls CreateMainWindowControls(QWidget *window, QWidget *pnControl,
                                             QWidget *pnStandard, QWidget *pnAdvanced,
                                             QWidget *pnPlayListBottom, int volume) {
  if (pnControl) pnControl->setFixedHeight(99);
  if (pnStandard) pnStandard->setFixedHeight(29);
  if (pnAdvanced) pnAdvanced->setFixedHeight(29);
  if (pnPlayListBottom) pnPlayListBottom->setFixedHeight(48);
  TMainWindowControls c;
  c.CaptionBar = new TQXCaption(window);
  c.CaptionBar->setFixedHeight(20);
  if (pnControl) {
    c.TimeBar = new TTimeTrackBar(pnControl);
    c.TimeBar->setObjectName(QStringLiteral("TimeBar"));
    AnchorFill(c.TimeBar);
    // A disabled widget handles no mouse input of its own, and lower() keeps this panel-filling
    // bar behind the controls already in the panel.
    c.TimeBar->setEnabled(false);
    c.TimeBar->lower();
  }
  if (pnAdvanced) {
    c.VolumeBar = new TVolumeTrackBar(pnAdvanced);
    c.VolumeBar->setObjectName(QStringLiteral("VolumeBar"));
    c.VolumeBar->setGeometry(28, 6, 65, 17);
    // OnChange is not connected yet, so the starting volume is set without a notification. It is
    // limited to 0..100, the bar's default range.
    c.VolumeBar->SetValue(volume);
  }
  return c;
}

bool IsBrandBorderActive(const TBrandBorder *border, bool brandBorderSetting) {
  return border && brandBorderSetting;
}

// With an active branded border, sizable only shows or hides that frame and the window flags stay
// untouched. Otherwise the system frame is switched through FramelessWindowHint.
void SetMainWindowFrame(QWidget *window, TBrandBorder *border, bool brandBorderSetting,
                        bool sizable) {
  if (IsBrandBorderActive(border, brandBorderSetting)) {
    border->SetFramed(sizable);
    return;
  }
  if (!window) return;
  const bool frameless = window->windowFlags().testFlag(Qt::FramelessWindowHint);
  // Stops when the flag already matches, which avoids hiding and showing the window for nothing.
  if (frameless == !sizable) return;
  // Read before the flag changes, because afterwards the window is hidden either way; a window
  // that was hidden stays hidden.
  const bool visible = window->isVisible();
  window->setWindowFlag(Qt::FramelessWindowHint, !sizable);
  if (visible) window->show();  // changing the flags hides the window
}
