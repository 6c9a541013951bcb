// Playlist speed: adding a folder of 10,000 files; reading and writing a 100,000-entry ".qxp";
// reading a 100,000-entry M3U (m3u_vs_mpv.py compares that with mpv loading the same list).
// Goal: well under a second each.
#include "PlaylistFakes.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

QString bigFolder() {
  static const QString dir = [] {
    const QString d = qxtest::freshDir("bench-folder");
    for (int i = 0; i < 10000; ++i) qxtest::writeFile(d + QString("/Episode %1.mkv").arg(i), "");
    return d;
  }();
  return dir;
}

QString bigPlaylist(FakePlaylistHost &host) {
  static const QString file = [&] {
    const QString d = qxtest::freshDir("bench-qxp");
    TPlayList list(host, nullptr);
    for (int i = 0; i < 100000; ++i) {
      auto e = std::make_unique<TPlayEntry>();
      e->FullPath = QString("/media/films/Film number %1.mkv").arg(i);
      e->Title = QString("Film number %1.mkv").arg(i);
      e->Duration = 5400000;
      e->MediaKey = "0123456789ABCDEF0123456789ABCDEF";
      if (i % 10 == 0) e->AddBookmark("[ 00:10:00 ]", 600000);
      list.Entries.Append(std::move(e));
    }
    list.SaveToQXP(d + "/big.qxp");
    return d + "/big.qxp";
  }();
  return file;
}

void AddFolder10k(benchmark::State &state) {
  FakePlaylistHost host;
  const QString dir = bigFolder();
  for (auto _ : state) {
    TPlayList list(host, nullptr);
    list.AddList({dir}, dplEnd);
    if (list.Count() != 10000) state.SkipWithError("wrong count");
  }
}
BENCHMARK(AddFolder10k)->Unit(benchmark::kMillisecond);

// Also counts the heap bytes the loaded list holds per entry (glibc's allocated bytes, with
// the allocator's own headers, mapped blocks included) as "heap/entry".
std::size_t heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void LoadQxp100k(benchmark::State &state) {
  FakePlaylistHost host;
  host.startupLoaded = false;  // the kept playlist is read quickly at start
  const QString file = bigPlaylist(host);
  double perEntry = 0;
  for (auto _ : state) {
    const std::size_t before = heapInUse();
    TPlayList list(host, nullptr);
    list.AddFromQXP(file);
    if (list.Count() != 100000) state.SkipWithError("wrong count");
    perEntry = double(heapInUse() - before) / list.Count();
  }
  state.counters["heap/entry"] = perEntry;
}
BENCHMARK(LoadQxp100k)->Unit(benchmark::kMillisecond);

void SaveQxp100k(benchmark::State &state) {
  FakePlaylistHost host;
  host.startupLoaded = false;
  TPlayList list(host, nullptr);
  list.AddFromQXP(bigPlaylist(host));
  const QString out = qxtest::freshDir("bench-out") + "/out.qxp";
  for (auto _ : state) list.SaveToQXP(out);
}
BENCHMARK(SaveQxp100k)->Unit(benchmark::kMillisecond);

// An M3U of 100,000 existing files with titles: QX_BENCH_M3U names one, else one is made.
QString bigM3U() {
  static const QString file = [] {
    const QByteArray given = qgetenv("QX_BENCH_M3U");
    if (!given.isEmpty()) return QString::fromLocal8Bit(given);
    const QString d = qxtest::freshDir("bench-m3u");
    QByteArray text = "#EXTM3U\n";
    for (int i = 0; i < 100000; ++i) {
      const QString name = QString("music/Song %1.mp3").arg(i, 6, 10, QLatin1Char('0'));
      qxtest::writeFile(d + "/" + name, "");
      text += QString("#EXTINF:180,Artist - Song %1\n%2\n").arg(i).arg(name).toUtf8();
    }
    return qxtest::writeFile(d + "/big.m3u", text);
  }();
  return file;
}

void ReadM3U100k(benchmark::State &state) {
  FakePlaylistHost host;
  const QString file = bigM3U();
  for (auto _ : state) {
    TPlayList list(host, nullptr);
    list.AddFromM3U(file);
    if (list.Count() != 100000) state.SkipWithError("wrong count");
  }
}
BENCHMARK(ReadM3U100k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
