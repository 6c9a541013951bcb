// Playlist speed: adding a folder of 10,000 files; reading and writing a 100,000-entry ".qxp".
// Goal: well under a second each.
#include "PlaylistFakes.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>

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
      e->Name = e->Title = QString("Film number %1.mkv").arg(i);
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

void LoadQxp100k(benchmark::State &state) {
  FakePlaylistHost host;
  host.startupLoaded = false;  // the kept playlist is read quickly at start
  const QString file = bigPlaylist(host);
  for (auto _ : state) {
    TPlayList list(host, nullptr);
    list.AddFromQXP(file);
    if (list.Count() != 100000) state.SkipWithError("wrong count");
  }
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

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
