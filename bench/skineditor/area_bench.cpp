// The skin editor's area dialog over a 4800 x 4800 picture: the time to open it until its
// picture box has painted, and the time for 20 arrow keys until the last move has painted.
// Run with QT_QPA_PLATFORM=offscreen or on an X server.
#include "TestEnv.h"
#include "skineditor/FormArea.h"
#include "skineditor/FormMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <benchmark/benchmark.h>

using namespace qx::skineditor;

namespace {

// Notes each paint of a widget.
class PaintProbe : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// An editor with one 4800 x 4800 picture, its node selected for a new area.
std::unique_ptr<TFormMain> editorWithBigPicture() {
  auto main = std::make_unique<TFormMain>(qxtest::sourceDir() + QStringLiteral("/skineditor/Langs"),
                                          qxtest::freshDir(QStringLiteral("bench-area")) + QStringLiteral("/log.txt"));
  SkinModel &m = main->model();
  st_FilesName &img = m.Images[0];
  img.Kind = KindImage;
  img.Used = 1;
  img.ID = QStringLiteral("Big");
  img.FileName = QStringLiteral("big.bmp");
  img.bitmap = std::make_shared<QImage>(4800, 4800, QImage::Format_RGB32);
  for (int y = 0; y < 4800; ++y)
    for (int x = 0; x < 4800; ++x) img.bitmap->setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x ^ y) & 0xff));
  main->FillTree();
  main->SelectedNode = main->nodeFor({KindImage, 0});
  return main;
}

void AreaDialogOpen4800(benchmark::State &state) {
  auto main = editorWithBigPicture();
  TFormArea &d = *main->FormArea;
  for (auto _ : state) {
    PaintProbe probe;
    d.imInput->installEventFilter(&probe);
    QElapsedTimer t;
    t.start();
    d.mode = 0;
    d.show();
    while (probe.paints == 0 && t.elapsed() < 60000) QCoreApplication::processEvents();
    state.SetIterationTime(t.elapsed() / 1000.0);
    d.imInput->removeEventFilter(&probe);
    d.hide();
  }
}
BENCHMARK(AreaDialogOpen4800)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void AreaDialog20Keys4800(benchmark::State &state) {
  auto main = editorWithBigPicture();
  TFormArea &d = *main->FormArea;
  d.mode = 0;
  d.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    PaintProbe probe;
    d.imInput->installEventFilter(&probe);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 20; ++i) {
      QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
      QApplication::sendEvent(d.leAreaID, &right);
      const int before = probe.paints;
      while (probe.paints == before && t.elapsed() < 60000) QCoreApplication::processEvents();
    }
    state.SetIterationTime(t.elapsed() / 1000.0);
    d.imInput->removeEventFilter(&probe);
  }
}
BENCHMARK(AreaDialog20Keys4800)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
