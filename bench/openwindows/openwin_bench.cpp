// The own open window on a folder of 100,000 files: the time from its activation to the first
// paint of the file list (the window must not freeze while it fills), and the listing alone.
// Run with QT_QPA_PLATFORM=offscreen or on an X server.
#include "core/SettingsSchema.h"
#include "openwindows/OpenWin.h"
#include "tests/openwindows/FakeHost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <benchmark/benchmark.h>

namespace S = qx::settings;

namespace {

QString bigFolder() {
  static const QString dir = [] {
    const QString d = qxtest::freshDir(QStringLiteral("bench-openwin"));
    for (int i = 0; i < 100000; ++i) {
      QFile f(d + QStringLiteral("/Episode %1.mkv").arg(i));
      f.open(QIODevice::WriteOnly);
    }
    return d;
  }();
  return dir;
}

// Notes the first paint of a widget.
class PaintProbe : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

void OpenWinFirstPaint100k(benchmark::State &state) {
  FakeHost host;
  S::OpenWin_LastOpenDir.set(&host.prefs, bigFolder());
  for (auto _ : state) {
    TfrmOpenWin w(host, nullptr);
    PaintProbe probe;
    w.findChild<QListView *>(QStringLiteral("File1"))->viewport()->installEventFilter(&probe);
    QElapsedTimer t;
    t.start();
    w.show();
    w.Activate();
    while (!probe.painted && t.elapsed() < 60000) QCoreApplication::processEvents();
    state.SetIterationTime(t.elapsed() / 1000.0);
    if (w.FileNames().size() != 100000) state.SkipWithError("wrong count");
  }
}
BENCHMARK(OpenWinFirstPaint100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void OpenWinList100k(benchmark::State &state) {
  FakeHost host;
  const QString dir = bigFolder();
  S::OpenWin_LastOpenDir.set(&host.prefs, dir);
  TfrmOpenWin w(host, nullptr);
  w.Activate();
  for (auto _ : state) {
    w.ShowFolder(QDir::tempPath());
    w.ShowFolder(dir);
    if (w.FileNames().size() != 100000) state.SkipWithError("wrong count");
  }
}
BENCHMARK(OpenWinList100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
