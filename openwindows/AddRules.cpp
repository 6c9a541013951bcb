/*
 * Decides, from values handed in, what an add to the playlist clears and takes, which files a mask
 * or a day limit picks out, and how typed or saved settings are corrected. The functions keep no
 * state: the one lasting change is to the caller's marker, lowered by TakeClearOnFirstAdd.
 * MaskMatches works on the parts that MaskPatterns cuts, so both agree on blanks and empty parts.
 */
#include "openwindows/AddRules.h"

#include <QRegularExpression>

namespace qx::openwindows {

bool TakeClearOnFirstAdd(bool &replaceOnNextAdd, int addReplacing, bool openMode) {
  if (!replaceOnNextAdd) return false;
  replaceOnNextAdd = false;
  return addReplacing >= 2 || (addReplacing == 1 && openMode);
}

QStringList MaskPatterns(const QString &mask) {
  QStringList out;
  for (const QString &part : mask.split(QLatin1Char(';'))) {
    const QString p = part.trimmed();
    if (!p.isEmpty()) out << p;
  }
  return out;
}

bool MaskMatches(const QString &mask, const QString &fileName) {
  for (const QString &p : MaskPatterns(mask)) {
    // "*.*" means every file, with or without an extension.
    if (p == QStringLiteral("*.*") || p == QStringLiteral("*")) return true;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(p, QRegularExpression::UnanchoredWildcardConversion),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(fileName);
    // The pattern is not anchored, so the match must start at 0 and cover the whole name: "*.avi"
    // finds 8 of the 12 characters of "film.avi.txt" and is refused.
    if (m.hasMatch() && m.capturedStart() == 0 && m.capturedLength() == fileName.size()) return true;
  }
  return false;
}

bool IsRecentItem(const QDateTime &itemDate, int lastDays, const QDateTime &now) {
  if (lastDays <= 0 || !itemDate.isValid()) return false;
  // The qint64 widens the product before it grows: 25 days are 2,160,000,000 ms, more than a
  // 32-bit int holds.
  return itemDate.msecsTo(now) < qint64(lastDays) * 24 * 3600 * 1000;
}

QString NormalizeLastDays(const QString &text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok) return QStringLiteral("1");
  if (v < 0) return QStringLiteral("0");
  if (v >= 1000) return QStringLiteral("999");
  return QString::number(v);
}

}  // namespace qx::openwindows

#include <QDir>

namespace qx::openwindows {
QString ExpandFolder(const QString &text) {
  if (text == QStringLiteral("~") || text == QStringLiteral("~/")) return QDir::homePath();
  // mid(1) keeps the slash, so "~/Films" becomes the home path plus "/Films", while "~name" stays
  // as it is.
  if (text.startsWith(QStringLiteral("~/"))) return QDir::homePath() + text.mid(1);
  return text;
}
}  // namespace qx::openwindows

namespace qx::openwindows {

int OpenWinFontSize(int setting) {
  if (setting < 8) return 18;
  if (setting > 24) return 24;
  return setting;
}

QRect OpenWinPlacement(const QRect &saved, const QRect &monitor) {
  // The monitor's width wins over the minimum: a saved 300 becomes 520, but 400 on a monitor 400
  // wide.
  const int w = qMin(qMax(saved.width(), 520), monitor.width());
  const int h = qMin(qMax(saved.height(), 262), monitor.height());
  int x = saved.x(), y = saved.y();
  if (x < monitor.left() || x > monitor.left() + monitor.width()) x = monitor.left();
  if (y < monitor.top() || y > monitor.top() + monitor.height()) y = monitor.top();
  return QRect(x, y, w, h);
}

QStringList OpenWinChosen(const QStringList &names, const QList<bool> &selected, int current, bool all) {
  if (all) return names;
  const int count = static_cast<int>(selected.count(true));
  if (count < 2) {
    if (current >= 0 && current < names.size() && selected.value(current)) return {names.at(current)};
    return {};
  }
  QStringList out;
  for (int i = 0; i < names.size(); ++i)
    if (selected.value(i)) out << names.at(i);
  return out;
}

}  // namespace qx::openwindows
