// In-process cost of reading a 5,000-cue SubRip file and writing it as ASS.
#include "subtitles/SubsRead.h"
#include "subtitles/SubsSave.h"
#include "subtitles/SubsFuncs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString makeSrt(const QString &dir, int cues) {
  QByteArray text;
  for (int i = 0; i < cues; ++i) {
    // A cue starts every 2 seconds and lasts 1.5, so cues never overlap: the second one (i = 1)
    // runs from 2000 to 3500 ms.
    const int start = i * 2000;
    text += QByteArray::number(i + 1) + "\r\n" +
            FormatSubtitleTime(start, "hh:mm:ss,zzz").toLatin1() + " --> " +
            FormatSubtitleTime(start + 1500, "hh:mm:ss,zzz").toLatin1() +
            "\r\nLine number " + QByteArray::number(i) + " of the test\r\n<i>second line</i>\r\n\r\n";
  }
  const QString path = dir + "/in.srt";
  // The file is closed, and its buffer written out, when f goes out of scope on return, before the
  // caller reads the path.
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(text);
  return path;
}

void ReadSrtWriteAss(benchmark::State &state) {
  QTemporaryDir dir;
  const QString in = makeSrt(dir.path(), 5000);
  const QString out = dir.path() + "/out.ass";
  for (auto _ : state) {
    // A new list for every pass, so no pass starts with cues from the one before.
    std::unique_ptr<TSubtitles> list;
    ReadSubtitles(list, in, sfUnknown, false, true);
    WriteSubtitles(list.get(), out, sfASS, -1, -1);
  }
}
BENCHMARK(ReadSrtWriteAss)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
