/*
 * Reads what a skin list shows from an information file or a zipped package. ReadSkinPackage finds
 * both members before it extracts either, and hands the information file to ParseSkinInfo, which
 * folder skins use directly.
 */
#include "skin/SkinListInfo.h"

#include "platform/Files.h"
#include "skin/ZipReader.h"

namespace qx::options {

SkinListTexts ParseSkinInfo(const QByteArray &bytes, bool folderSkin) {
  SkinListTexts t;
  bool seen[5] = {};
  static const char *const keys[5] = {"SkinTitle", "SkinAuthor", "SkinVer", "SkinWWW", "SkinCmt"};
  QString *fields[5] = {&t.title, &t.author, &t.version, &t.www, &t.comment};
  const QString text = qx::platform::decodeText(bytes);
  for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Skips lines without "=" and those with nothing before it. A value may hold further "="
    // signs, since only the first one splits the line.
    if (eq <= 0) continue;
    const QStringView key = line.left(eq).trimmed();
    for (int i = 0; i < 5; ++i)
      if (!seen[i] && key.compare(QLatin1String(keys[i]), Qt::CaseInsensitive) == 0) {
        seen[i] = true;
        *fields[i] = line.mid(eq + 1).trimmed().toString();
      }
  }
  if (folderSkin) {
    // The search for "]" starts after the "[", so an earlier "]" does not count: "a] x [Blue] 2"
    // gives "Blue". Without a complete pair the title stays whole.
    const qsizetype open = t.title.indexOf(QLatin1Char('[')), close = t.title.indexOf(QLatin1Char(']'), open + 1);
    if (open >= 0 && close > open) t.title = t.title.mid(open + 1, close - open - 1).trimmed();
  }
  return t;
}

SkinPackageInfo ReadSkinPackage(QIODevice *stream) {
  SkinPackageInfo info;
  TPKZIP zip;
  if (!zip.Scan(stream)) {
    info.why = QStringLiteral("  Unable to open archive");
    return info;
  }
  const int preview = zip.IndexOf("preview.png");
  if (preview < 0) {
    info.why = QStringLiteral("  Unable to open archive");
    return info;
  }
  const int skinInfo = zip.IndexOf("SkinInfo.txt");
  if (skinInfo < 0) {
    info.why = QStringLiteral("  Unable to find skinInfo.txt in archive");
    return info;
  }
  if (!zip.Extract(skinInfo)) {
    info.why = QStringLiteral("  Fail on extracting skinInfo.txt from archive");
    return info;
  }
  info.texts = ParseSkinInfo(zip.Entries()[skinInfo].Data, false);
  // A preview that does not read leaves the entry without one.
  if (zip.Extract(preview)) info.preview.loadFromData(zip.Entries()[preview].Data, "PNG");
  // The package is still listed without a preview, so `why` can be set on a listed one; test
  // `listed`, not `why`.
  if (info.preview.isNull()) info.why = QStringLiteral("  Unable to load preview.png from archive");
  info.listed = true;
  return info;
}

}  // namespace qx::options
