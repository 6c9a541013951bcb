// Every language key the player's sources look up must have an English text.
#include "core/LanguageManager.h"
#include "support/TestEnv.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Scans the source folders for Translate calls with a literal key and looks each key up in the
// English language file. Misses are gathered with path and line, so one run reports them all. Keys
// put together at run time are not matched.
TEST(LanguageKeys, EveryKeyUsedInTheSourcesIsInEnglishTxt) {
  CLanguageManager english;
  english.LoadFile(qxtest::sourceDir() + QStringLiteral("/resources/Langs/english.txt"));

  // Translate("Key"), Translate(QStringLiteral("Key")), Translate(QLatin1String("Key")), Translate(u"Key").
  static const QRegularExpression use(QStringLiteral(
      "\\bTranslate\\(\\s*(?:QStringLiteral\\(|QLatin1String\\(|QLatin1StringView\\(|u8?)?\"((?:[^\"\\\\]|\\\\.)+)\""));
  // Subfolders are searched too, but a new top-level folder is checked only once it is listed
  // here.
  const QStringList folders = {QStringLiteral("core"),       QStringLiteral("skin"),
                               QStringLiteral("playback"),   QStringLiteral("playlist"),
                               QStringLiteral("commands"),   QStringLiteral("mainwindow"),
                               QStringLiteral("subtitles"),  QStringLiteral("openwindows"),
                               QStringLiteral("options")};
  QStringList missing;
  int used = 0;
  for (const QString &folder : folders) {
    QDirIterator it(qxtest::sourceDir() + QLatin1Char('/') + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile f(path);
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QString text = QString::fromUtf8(f.readAll());
      for (auto m = use.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        // The captured key is raw source text; escape sequences in it are not decoded before the
        // lookup.
        const QString key = match.captured(1);
        ++used;
        if (!english.Contains(key)) {
          const int line = static_cast<int>(text.left(match.capturedStart()).count(QLatin1Char('\n'))) + 1;
          missing << QStringLiteral("%1:%2: %3").arg(path.mid(qxtest::sourceDir().size() + 1)).arg(line).arg(key);
        }
      }
    }
  }
  // Without this, a scan that matched nothing would pass as having no missing keys.
  EXPECT_GT(used, 0);
  EXPECT_TRUE(missing.isEmpty()) << "keys without an English text:\n" << missing.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
