// libFuzzer target: subtitle format detection and every reader on arbitrary bytes.
#include "subtitles/SubsRead.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/subsfuzz-XXXXXX"));
  const QString path = dir.path() + QStringLiteral("/input.srt");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char *>(data), qint64(size));
  }
  const TSubtitleFile lines(path, true);
  CheckFormat(lines);
  for (int format : {0, 1, 2, 3, 4, 255}) {
    std::unique_ptr<TSubtitles> list;
    ReadSubtitles(list, path, format, false, true);
    if (list && list->Count() == 0) abort();  // a successful read holds items
  }
  return 0;
}
