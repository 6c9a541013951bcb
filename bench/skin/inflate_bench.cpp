// Decoding speed of the skin engine's own DEFLATE decoder against zlib's inflate on the same
// compressed data. After the runs it prints, per data set, own speed / zlib speed (goal: at
// least 0.8).
#include "skin/Inflate.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Packs data as a raw DEFLATE stream: window bits of -15 leave out the zlib header and checksum,
// and BM_Zlib must pass the same value to read it. deflateBound sizes the buffer so that one
// Z_FINISH call can take all the input; total_out then trims it.
Bytes Deflate(const Bytes &data, int level) {
  z_stream zs{};
  deflateInit2(&zs, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&zs, uLong(data.size())) + 64);
  zs.next_in = const_cast<Bytef *>(data.data());
  zs.avail_in = uInt(data.size());
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Data shaped like skin members: a text description and 32-bit pictures with flat areas and
// gradients, plus plain text and incompressible bytes.
Bytes TextData() {
  // Fixed seeds keep the three data sets the same from run to run, so timings can be compared.
  std::mt19937 rng(1);
  const char *words[] = {"<CONTROL type=\"GfxBtn\" ", "pos=\"", "12,", "-94,0\" ", "size=\"20,20\" ",
                         "img=\"CP.BtnPlay\" ", "link=\"Playback.Play\"/>\n", " "};
  std::string s;
  while (s.size() < (4u << 20)) s += words[rng() % 8];
  return Bytes(s.begin(), s.end());
}

Bytes PictureData() {
  const int w = 1024, h = 1024;
  Bytes b(std::size_t(w) * h * 4);
  std::mt19937 rng(2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char *p = &b[(std::size_t(y) * w + x) * 4];
      // Tiles of 64 x 64 pixels: the tile at (0,0) sums to 0 and is flat, its right neighbour sums
      // to 1 and gets gradients.
      const bool flat = ((x / 64) + (y / 64)) % 3 == 0;
      p[0] = flat ? 40 : (unsigned char)(x / 4);
      p[1] = flat ? 40 : (unsigned char)(y / 4);
      // The last channel carries noise of 0 to 2. At x = y = 1023 the sum is 255 + 2 = 257 at
      // most, which the cast wraps to 1.
      p[2] = flat ? 40 : (unsigned char)((x + y) / 8 + (rng() % 3));
      p[3] = 0;
    }
  return b;
}

Bytes RandomData() {
  std::mt19937 rng(3);
  Bytes b(2u << 20);
  for (auto &c : b) c = (unsigned char)rng();
  return b;
}

struct TDataSet {
  Bytes Plain, Packed;
};

// The sets are built and packed once, on the first call, which both benchmarks make before their
// timed loop. Both decoders thus read the very same packed bytes.
const TDataSet &DataSet(int which) {
  static const std::vector<TDataSet> sets = [] {
    std::vector<TDataSet> v;
    for (const Bytes &plain : {TextData(), PictureData(), RandomData()}) v.push_back({plain, Deflate(plain, 6)});
    return v;
  }();
  return sets[std::size_t(which)];
}

// Same order as the list in DataSet; the benchmark argument indexes both.
const char *const SetNames[] = {"text", "picture", "random"};

void BM_Own(benchmark::State &state) {
  const TDataSet &d = DataSet(int(state.range(0)));
  Bytes out(d.Plain.size());
  for (auto _ : state) {
    // A fresh decoder each time, so its set-up is timed just as BM_Zlib times inflateInit2 and
    // inflateEnd.
    TInflater inf;
    const TInflateResult r = inf.Inflate(d.Packed.data(), d.Packed.size(), out.data(), out.size());
    if (r.Status != TInflateStatus::Done || r.Produced != d.Plain.size()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.Plain.size()));
  state.SetLabel(SetNames[state.range(0)]);
}

void BM_Zlib(benchmark::State &state) {
  const TDataSet &d = DataSet(int(state.range(0)));
  Bytes out(d.Plain.size());
  for (auto _ : state) {
    z_stream zs{};
    inflateInit2(&zs, -15);
    zs.next_in = const_cast<Bytef *>(d.Packed.data());
    zs.avail_in = uInt(d.Packed.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    if (inflate(&zs, Z_FINISH) != Z_STREAM_END) state.SkipWithError("decode failed");
    inflateEnd(&zs);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.Plain.size()));
  state.SetLabel(SetNames[state.range(0)]);
}

// The argument becomes part of the run name, as in "BM_Own/0". main looks the times up under
// exactly these names, so an option that extends the name would lose the ratio.
BENCHMARK(BM_Own)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlib)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of every run to print the ratios at the end.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> Times;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        Times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nown inflate speed / zlib inflate speed (goal >= 0.80):\n");
  for (int i = 0; i < 3; ++i) {
    const std::string own = "BM_Own/" + std::to_string(i), zlib = "BM_Zlib/" + std::to_string(i);
    // Speed is the inverse of time, so zlib's time goes on top: 10 ms against 12.5 ms of our own
    // gives 0.80. A set is skipped when a filter or an error left out either run.
    if (reporter.Times.count(own) && reporter.Times.count(zlib))
      std::printf("  %-8s %.2f\n", SetNames[i], reporter.Times[zlib] / reporter.Times[own]);
  }
  benchmark::Shutdown();
  return 0;
}
