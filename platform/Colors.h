#pragma once
// Colours stay VCL TColor integers (0x00BBGGRR; negative/0x80xxxxxx are system colours).
#include <QColor>
#include <cstdint>

namespace qx::platform {

QColor colorFromTColor(std::int32_t tcolor);
std::int32_t tcolorFromColor(const QColor &color);

}  // namespace qx::platform
