#pragma once
// Colours stay VCL TColor integers (0x00BBGGRR; negative/0x80xxxxxx are system colours).
#include <QColor>
#include <cstdint>

namespace qx::platform {

constexpr std::int32_t clNone = 0x1FFFFFFF;     // no colour: transparent
constexpr std::int32_t clDefault = 0x20000000;  // the control's own colour (window colour)
// System colours: 0x80000000 | system colour index; they follow the application palette.
constexpr std::int32_t clSystemColor = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t clWindow = clSystemColor | 5;
constexpr std::int32_t clWindowText = clSystemColor | 8;
constexpr std::int32_t clHighlight = clSystemColor | 13;
constexpr std::int32_t clHighlightText = clSystemColor | 14;
constexpr std::int32_t clBtnFace = clSystemColor | 15;
constexpr std::int32_t clBtnText = clSystemColor | 18;

// clNone gives Qt::transparent; an invalid or fully transparent colour gives clNone.
QColor colorFromTColor(std::int32_t tcolor);
std::int32_t tcolorFromColor(const QColor &color);

}  // namespace qx::platform
