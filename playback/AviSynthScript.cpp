#include "playback/AviSynthScript.h"

#include "platform/Files.h"

#include <QFile>

QString ExpandAviSynthTemplate(const QString &templateText, const QString &mediaPath,
                               const QString &pluginsDir) {
  static const QString kSource = QStringLiteral("{SOURCE}");
  static const QString kPlugs = QStringLiteral("{PLUGS}");
  const QString source = QLatin1Char('"') + mediaPath + QLatin1Char('"');
  QString out;
  out.reserve(templateText.size() + source.size());
  qsizetype i = 0;
  while (i < templateText.size()) {
    if (templateText.at(i) == QLatin1Char('{')) {
      const QStringView rest = QStringView(templateText).mid(i);
      if (rest.startsWith(kSource, Qt::CaseInsensitive)) {
        out += source;
        i += kSource.size();
        continue;
      }
      if (rest.startsWith(kPlugs, Qt::CaseInsensitive)) {
        out += pluginsDir;
        i += kPlugs.size();
        continue;
      }
    }
    out += templateText.at(i++);
  }
  return out;
}

bool WriteAviSynthScript(const QString &templatePath, const QString &mediaPath,
                         const QString &pluginsDir, const QString &targetPath, QString *error) {
  QFile in(templatePath);
  if (!in.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read the template \"%1\"").arg(templatePath);
    return false;
  }
  const QByteArray bytes = in.readAll();
  // The template is UTF-16 LE as it stands (a byte-order mark, if any, is kept as text).
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()),
                                          bytes.size() / 2);
  const QString script = ExpandAviSynthTemplate(text, mediaPath, pluginsDir);
  const QByteArray out(reinterpret_cast<const char *>(script.utf16()), script.size() * 2);
  return qx::platform::writeFileAtomically(targetPath, out, error);
}
