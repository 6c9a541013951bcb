#pragma once
// Colours stay VCL TColor integers (0x00BBGGRR; negative/0x80xxxxxx are system colours).
#include <QColor>
#include <QString>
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

// The class library's colour names ("clRed", "clBtnFace", "clNone"), one table for reading and
// writing: fixed colours are 0x00BBGGRR, system colours 0xFF000000 + system colour index. A name
// is matched without regard to letter case; false when it is not in the table.
bool colorFromName(const QString &name, std::int32_t *value);
// The first name of the table with this value (clGray before clDkGray); empty when none.
QString colorName(std::int32_t value);
// A colour setting: a text starting with "cl" is a name, any other a number (decimal, "$hex"
// or "0xhex"). `ok` (when given) says whether it could be read; an unreadable text gives 0.
std::int32_t colorFromSettingText(const QString &text, bool *ok);
// The text a colour setting is written as: its name when it has one, else "$" and eight
// hexadecimal digits. colorFromSettingText reads it back as the same value.
QString colorSettingText(std::int32_t value);

}  // namespace qx::platform
