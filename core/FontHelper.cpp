#include "core/FontHelper.h"

#include "core/SessionLog.h"
#include "core/XMLPrefs.h"

#include <functional>

void TFontHelper::AssignFont(const TFontSpec &source, TFontSpec &target) {
  QFont f;
  f.setFamily(source.Font.family());
  if (source.Font.pointSize() > 0) f.setPointSize(source.Font.pointSize());
  f.setBold(source.Font.bold());
  target.Font = f;
  target.Color = source.Color;
  target.Charset = source.Charset;
}

void TFontHelper::LoadFont(TFontSpec &font, const QString &prefix, const CXMLPrefs &prefs) {
  auto integer = [&](const QString &suffix, const std::function<void(int)> &apply) {
    const QString key = prefix + suffix;
    const QString text = prefs.GetString(key);
    if (text.isEmpty()) return;
    bool ok = false;
    const int v = CXMLPrefs::ParseInteger(text, &ok);
    if (!ok) {
      LogMsgW(QStringLiteral("!TFontHelper.LoadFont: not an integer: ") + key + QLatin1Char('=') + text);
      return;
    }
    apply(v);
  };
  font.Font.setFamily(prefs.GetString(prefix + QStringLiteral(".Name")));
  integer(QStringLiteral(".Size"), [&](int v) {
    if (v > 0) font.Font.setPointSize(v);
  });
  integer(QStringLiteral(".Charset"), [&](int v) { font.Charset = v; });
  integer(QStringLiteral(".Color"), [&](int v) { font.Color = v; });
  const bool bold = prefs.GetBool(prefix + QStringLiteral(".Bold"));
  font.Font.setBold(false);
  font.Font.setItalic(false);
  font.Font.setUnderline(false);
  font.Font.setStrikeOut(false);
  font.Font.setBold(bold);
}
