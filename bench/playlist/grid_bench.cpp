// The playlist grid over 100,000 entries (every tenth with a bookmark row): painting one
// screen of rows at the top, the middle and the end, scrolling through the list a page at a
// time, selecting every row with a Shift click, recounting the rows after a change, and
// dragging a selected block of three entries. Runs on Qt's offscreen platform.
#include "PlaylistFakes.h"
#include "playlist/PlayGrid.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

struct Fixture {
  FakePlaylistHost host;
  FakePlayer player{host};
  TPlayList list{host, &player};
  std::unique_ptr<TPlayGrid> grid;
  QImage canvas;

  Fixture() {
    list.BeginUpdate();
    for (int i = 0; i < 100000; ++i) {
      auto e = std::make_unique<TPlayEntry>();
      e->FullPath = QString("/media/films/Film number %1.mkv").arg(i);
      e->Title = QString("Film number %1.mkv").arg(i);
      e->Duration = 60000 + i;
      if (i % 10 == 0) e->AddBookmark("[ 00:10:00 ]", 600000);
      list.Entries.Append(std::move(e));
    }
    list.EndUpdate();
    TPlayGrid::Hooks h;
    h.list = [this] { return &list; };
    grid = std::make_unique<TPlayGrid>(nullptr, h);
    grid->resize(320, 800);
    grid->show();
    grid->Invalidate();
    canvas = QImage(grid->viewport()->size(), QImage::Format_RGB32);
  }
  void paint() { grid->viewport()->render(&canvas); }
  void press(int row, Qt::KeyboardModifiers mods) {
    grid->SetTopRow(std::max(0, row - 2));
    const QPointF at(20, (row - grid->TopRow()) * grid->RowHeight() + 2);
    QMouseEvent down(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(grid->viewport(), &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, mods);
    QApplication::sendEvent(grid->viewport(), &up);
  }
};

Fixture &fixture() {
  static Fixture f;
  return f;
}

void PaintScreen(benchmark::State &state) {
  Fixture &f = fixture();
  const int top = int(state.range(0)) * (f.grid->RowCount() - f.grid->VisibleRows()) / 2;
  f.grid->SetTopRow(top);
  for (auto _ : state) f.paint();
  state.counters["rows"] = f.grid->VisibleRows();
}
BENCHMARK(PaintScreen)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One page down and its paint, through the whole list.
void ScrollPage(benchmark::State &state) {
  Fixture &f = fixture();
  int top = 0;
  for (auto _ : state) {
    top += f.grid->VisibleRows();
    if (top >= f.grid->RowCount()) top = 0;
    f.grid->SetTopRow(top);
    f.paint();
  }
}
BENCHMARK(ScrollPage)->Unit(benchmark::kMicrosecond);

void SelectAllByShiftClick(benchmark::State &state) {
  Fixture &f = fixture();
  for (auto _ : state) {
    f.press(0, Qt::NoModifier);
    f.press(f.grid->RowCount() - 1, Qt::ShiftModifier);
    f.paint();
  }
  int selected = 0;
  for (int i = 0; i < f.list.Count(); ++i) selected += f.list.Entries.At(i)->Selected;
  if (selected != f.list.Count()) state.SkipWithError("not every entry selected");
  f.grid->ClearSelection();
}
BENCHMARK(SelectAllByShiftClick)->Unit(benchmark::kMillisecond);

void Recount(benchmark::State &state) {
  Fixture &f = fixture();
  for (auto _ : state) f.grid->Invalidate();
}
BENCHMARK(Recount)->Unit(benchmark::kMillisecond);

// A block of three entries in the middle dragged one row down and back.
void DragBlock(benchmark::State &state) {
  Fixture &f = fixture();
  f.grid->ClearSelection();
  for (int i = 50000; i < 50003; ++i) f.list.Entries.At(i)->Selected = true;
  f.grid->Cursor = 50001;
  for (auto _ : state) {
    f.grid->MoveSelectedDown();
    f.grid->MoveSelectedUp();
  }
  f.grid->ClearSelection();
}
BENCHMARK(DragBlock)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
