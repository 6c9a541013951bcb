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

namespace {

// The settings store reads a text that is not an integer as 0, so a 0 is taken only from a
// text that spells zero in the store's syntax (sign or "$" / "0x" prefix, then zeros).
bool spellsZero(const QString &raw) {
  QString t = raw.trimmed();
  if (t.startsWith(QLatin1Char('$')))
    t = t.mid(1);
  else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    t = t.mid(2);
  else if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
    t = t.mid(1);
  if (t.isEmpty()) return false;
  for (QChar c : t)
    if (c != QLatin1Char('0')) return false;
  return true;
}

}  // namespace

void TFontHelper::LoadFont(TFontSpec &font, const QString &prefix, const CXMLPrefs &prefs) {
  auto integer = [&](const QString &suffix, const std::function<void(int)> &apply) {
    const QString key = prefix + suffix;
    const QString text = prefs.GetString(key);
    if (text.isEmpty()) return;
    const int v = prefs.GetInteger(key);
    if (v == 0 && !spellsZero(text)) {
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
