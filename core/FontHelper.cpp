/*
 * Copies font descriptions and fills them from stored settings; a missing or unusable size,
 * character set or colour leaves the earlier value standing.
 */
#include "core/FontHelper.h"

#include "core/SessionLog.h"
#include "core/XMLPrefs.h"

#include <functional>

void TFontHelper::AssignFont(const TFontSpec &source, TFontSpec &target) {
  // Starting from a default font drops the source's italic, underline and strike-out.
  QFont f;
  f.setFamily(source.Font.family());
  // A font sized in pixels reports a point size of -1, so the target then keeps the default size.
  if (source.Font.pointSize() > 0) f.setPointSize(source.Font.pointSize());
  f.setBold(source.Font.bold());
  target.Font = f;
  target.Color = source.Color;
  target.Charset = source.Charset;
}

void TFontHelper::LoadFont(TFontSpec &font, const qx::settings::FontKeys &keys, const CXMLPrefs &prefs) {
  auto integer = [&](const qx::settings::Setting<int> &key, const std::function<void(int)> &apply) {
    const QString text = key.text(prefs);
    if (text.isEmpty()) return;
    bool ok = false;
    const int v = CXMLPrefs::ParseInteger(text, &ok);
    if (!ok) {
      LogMsgW(QStringLiteral("!TFontHelper.LoadFont: not an integer: ") + key.key() + QLatin1Char('=') + text);
      return;
    }
    apply(v);
  };
  font.Font.setFamily(keys.name.get(prefs));
  integer(keys.size, [&](int v) {
    // Qt accepts only point sizes above zero, so 0 or less is skipped without a log line.
    if (v > 0) font.Font.setPointSize(v);
  });
  integer(keys.charset, [&](int v) { font.Charset = v; });
  integer(keys.color, [&](int v) { font.Color = v; });
  const bool bold = keys.bold.get(prefs);
  font.Font.setBold(false);
  font.Font.setItalic(false);
  font.Font.setUnderline(false);
  font.Font.setStrikeOut(false);
  font.Font.setBold(bold);
}
