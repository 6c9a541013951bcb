#include "skin/BuiltinLayout.h"

#include "skin/BrandBorder.h"
#include "skin/BuiltinBars.h"
#include "skin/HoverButton.h"
#include "skin/QXCaption.h"
#include "skin/SkinAnchor.h"

#include <QWidget>

using P = TBuiltinPlace;

const std::array<TBuiltinButtonRow, BuiltinButtonCount> BuiltinButtonTable = {{
    {0, P::Standard, 4, 4, 50},          {1, P::Standard, 32, 4, 104},
    {2, P::Standard, 56, 4, 150},        {3, P::Standard, 80, 4, 101},
    {4, P::Standard, 104, 4, 103},       {5, P::Standard, 244, 4, 202},
    {6, P::Standard, 268, 4, 203},       {7, P::Standard, -73, 4, 251},
    {8, P::Standard, -49, 4, 201},       {9, P::Standard, -25, 4, 250},
    {10, P::Advanced, 4, 4, 403},        {11, P::Advanced, 96, 4, 400},
    {12, P::Advanced, 122, 4, 300},      {13, P::Advanced, 146, 4, 301},
    {14, P::Advanced, 170, 4, 352},      {15, P::Advanced, -129, 4, 106},
    {17, P::Advanced, -105, 4, 51},      {16, P::Advanced, -25, 4, 450},
    {18, P::PlayListBottom, 4, 4, 252},  {19, P::PlayListBottom, 4, 28, 263},
    {20, P::PlayListBottom, 32, 4, 253}, {21, P::PlayListBottom, 32, 28, 254},
    {22, P::PlayListBottom, 56, 4, 255}, {23, P::PlayListBottom, 56, 28, 256},
    {24, P::PlayListBottom, 80, 4, 258}, {25, P::PlayListBottom, 80, 28, 259},
    {26, P::PlayListBottom, 104, 4, 260}, {27, P::PlayListBottom, 104, 28, 262},
    {28, P::PlayListBottom, 132, 4, 264}, {29, P::PlayListBottom, 132, 28, 257},
    {30, P::Caption, 2, 2, 452},         {31, P::Caption, 19, 2, 204},
    {32, P::Caption, -51, 2, 205},       {33, P::Caption, -34, 2, 206},
    {34, P::Caption, -17, 2, 453},
}};

std::array<QPointer<THoverButton>, BuiltinButtonCount> &BuiltinButtons() {
  static std::array<QPointer<THoverButton>, BuiltinButtonCount> buttons;
  return buttons;
}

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
  if (slot >= 0 && slot < BuiltinButtonCount) BuiltinButtons()[std::size_t(slot)] = b;
  spriteOffset += size;
  return b;
}

void CreateBuiltinButtons(QWidget *standard, QWidget *advanced, QWidget *playListBottom,
                          QWidget *caption, bool brandBorderActive) {
  int offset = 0, size = 21;
  const int b = brandBorderActive ? 1 : 0;
  for (const TBuiltinButtonRow &s : BuiltinButtonTable) {
    if (s.Slot == 30) size = 15;
    QWidget *parent = s.Place == P::Standard         ? standard
                      : s.Place == P::Advanced       ? advanced
                      : s.Place == P::PlayListBottom ? playListBottom
                                                     : caption;
    int x = s.X, y = s.Y;
    if (s.Place == P::Caption) {
      x = x >= 0 ? x - b : x + b;
      y -= b;
    }
    CreateBuiltinButton(parent, s.Slot, x, y, s.CommandId, offset, size);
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
    c.TimeBar->setEnabled(false);
    c.TimeBar->lower();
  }
  if (pnAdvanced) {
    c.VolumeBar = new TVolumeTrackBar(pnAdvanced);
    c.VolumeBar->setObjectName(QStringLiteral("VolumeBar"));
    c.VolumeBar->setGeometry(28, 6, 65, 17);
    c.VolumeBar->SetValue(volume);
  }
  return c;
}

bool IsBrandBorderActive(const TBrandBorder *border, bool brandBorderSetting) {
  return border && brandBorderSetting;
}

void SetMainWindowFrame(QWidget *window, TBrandBorder *border, bool brandBorderSetting,
                        bool sizable) {
  if (IsBrandBorderActive(border, brandBorderSetting)) {
    border->SetFramed(sizable);
    return;
  }
  if (!window) return;
  const bool frameless = window->windowFlags().testFlag(Qt::FramelessWindowHint);
  if (frameless == !sizable) return;
  const bool visible = window->isVisible();
  window->setWindowFlag(Qt::FramelessWindowHint, !sizable);
  if (visible) window->show();  // changing the flags hides the window
}
