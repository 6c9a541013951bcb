#include "platform/Colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace qx::platform {
namespace {

constexpr std::uint32_t kSystemFlag = 0x80000000u;

struct SystemColor {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
  QRgb fallback;  // the classic desktop colour, used without a GUI application
};

// By system colour index (COLOR_SCROLLBAR = 0 ... COLOR_MENUBAR = 30).
const SystemColor kSystemColors[] = {
    {QPalette::Active, QPalette::Button, 0xC8C8C8},           // 0 scroll bar
    {QPalette::Active, QPalette::Window, 0x000000},           // 1 desktop background
    {QPalette::Active, QPalette::Highlight, 0x99B4D1},        // 2 active caption
    {QPalette::Inactive, QPalette::Window, 0xBFCDDB},         // 3 inactive caption
    {QPalette::Active, QPalette::Window, 0xF0F0F0},           // 4 menu
    {QPalette::Active, QPalette::Base, 0xFFFFFF},             // 5 window
    {QPalette::Active, QPalette::Shadow, 0x646464},           // 6 window frame
    {QPalette::Active, QPalette::WindowText, 0x000000},       // 7 menu text
    {QPalette::Active, QPalette::Text, 0x000000},             // 8 window text
    {QPalette::Active, QPalette::HighlightedText, 0x000000},  // 9 caption text
    {QPalette::Active, QPalette::Mid, 0xB4B4B4},              // 10 active border
    {QPalette::Inactive, QPalette::Mid, 0xF4F7FC},            // 11 inactive border
    {QPalette::Active, QPalette::Dark, 0xABABAB},             // 12 application work space
    {QPalette::Active, QPalette::Highlight, 0x3399FF},        // 13 highlight
    {QPalette::Active, QPalette::HighlightedText, 0xFFFFFF},  // 14 highlighted text
    {QPalette::Active, QPalette::Button, 0xF0F0F0},           // 15 button face
    {QPalette::Active, QPalette::Dark, 0xA0A0A0},             // 16 button shadow
    {QPalette::Disabled, QPalette::Text, 0x6D6D6D},           // 17 grey text
    {QPalette::Active, QPalette::ButtonText, 0x000000},       // 18 button text
    {QPalette::Inactive, QPalette::WindowText, 0x434E54},     // 19 inactive caption text
    {QPalette::Active, QPalette::Light, 0xFFFFFF},            // 20 button highlight
    {QPalette::Active, QPalette::Shadow, 0x696969},           // 21 3D dark shadow
    {QPalette::Active, QPalette::Midlight, 0xE3E3E3},         // 22 3D light
    {QPalette::Active, QPalette::ToolTipText, 0x000000},      // 23 info text
    {QPalette::Active, QPalette::ToolTipBase, 0xFFFFE1},      // 24 info background
    {QPalette::Active, QPalette::Button, 0xB5B5B5},           // 25 (unused index)
    {QPalette::Active, QPalette::Link, 0x0066CC},             // 26 hot light
    {QPalette::Active, QPalette::Highlight, 0xB9D1EA},        // 27 active caption gradient
    {QPalette::Inactive, QPalette::Window, 0xD7E4F2},         // 28 inactive caption gradient
    {QPalette::Active, QPalette::Highlight, 0x3399FF},        // 29 menu highlight
    {QPalette::Active, QPalette::Window, 0xF0F0F0},           // 30 menu bar
};

QColor systemColor(std::uint32_t index) {
  if (index >= std::size(kSystemColors)) index = 15;  // an unknown index reads as button face
  const SystemColor &c = kSystemColors[index];
  if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    return QGuiApplication::palette().color(c.group, c.role);
  return QColor::fromRgb(c.fallback);
}

}  // namespace

QColor colorFromTColor(std::int32_t tcolor) {
  const auto u = static_cast<std::uint32_t>(tcolor);
  if (tcolor == clNone) return QColor(Qt::transparent);
  if (tcolor == clDefault) return systemColor(5);
  if (u & kSystemFlag) return systemColor(u & 0xFF);
  // The high byte of an ordinary colour selects a palette mode; the colour is the low 24 bits.
  return QColor(u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF);
}

std::int32_t tcolorFromColor(const QColor &color) {
  if (!color.isValid() || color.alpha() == 0) return clNone;
  const QColor rgb = color.toRgb();
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(rgb.red()) |
                                   (static_cast<std::uint32_t>(rgb.green()) << 8) |
                                   (static_cast<std::uint32_t>(rgb.blue()) << 16));
}

namespace {

struct NamedColor {
  const char *name;
  std::uint32_t value;
};

const NamedColor kColorNames[] = {
    {"clBlack", 0x000000},       {"clMaroon", 0x000080},     {"clGreen", 0x008000},
    {"clOlive", 0x008080},       {"clNavy", 0x800000},       {"clPurple", 0x800080},
    {"clTeal", 0x808000},        {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},         {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},        {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
    {"clLtGray", 0xC0C0C0},      {"clDkGray", 0x808080},     {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},  {"clSkyBlue", 0xF0CAA6},    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},     {"clNone", 0x1FFFFFFF},     {"clDefault", 0x20000000},
    {"clScrollBar", 0xFF000000}, {"clBackground", 0xFF000001}, {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003}, {"clMenu", 0xFF000004}, {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006}, {"clMenuText", 0xFF000007}, {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009}, {"clActiveBorder", 0xFF00000A},
    {"clInactiveBorder", 0xFF00000B}, {"clAppWorkSpace", 0xFF00000C},
    {"clHighlight", 0xFF00000D}, {"clHighlightText", 0xFF00000E}, {"clBtnFace", 0xFF00000F},
    {"clBtnShadow", 0xFF000010}, {"clGrayText", 0xFF000011},   {"clBtnText", 0xFF000012},
    {"clInactiveCaptionText", 0xFF000013}, {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015}, {"cl3DLight", 0xFF000016},  {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018},    {"clHotLight", 0xFF00001A},
    {"clGradientActiveCaption", 0xFF00001B}, {"clGradientInactiveCaption", 0xFF00001C},
    {"clMenuHighlight", 0xFF00001D}, {"clMenuBar", 0xFF00001E},
};

}  // namespace

bool colorFromName(const QString &name, std::int32_t *value) {
  const QString text = name.trimmed();
  for (const NamedColor &c : kColorNames)
    if (text.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
      if (value) *value = static_cast<std::int32_t>(c.value);
      return true;
    }
  return false;
}

QString colorName(std::int32_t value) {
  for (const NamedColor &c : kColorNames)
    if (static_cast<std::int32_t>(c.value) == value) return QLatin1String(c.name);
  return {};
}

std::int32_t colorFromSettingText(const QString &raw, bool *ok) {
  const QString text = raw.trimmed();
  std::int32_t value = 0;
  bool read = false;
  if (text.startsWith(QLatin1String("cl"), Qt::CaseInsensitive)) {
    read = colorFromName(text, &value);
  } else {
    qint64 v = 0;
    if (text.startsWith(QLatin1Char('$')))
      v = text.mid(1).toLongLong(&read, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
      v = text.mid(2).toLongLong(&read, 16);
    else
      v = text.toLongLong(&read, 10);
    if (read) value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  }
  if (ok) *ok = read;
  return read ? value : 0;
}

QString colorSettingText(std::int32_t value) {
  const QString name = colorName(value);
  if (!name.isEmpty()) return name;
  return QStringLiteral("$%1").arg(static_cast<std::uint32_t>(value), 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace qx::platform
