// The Qt floor of the memory rows: a bare Qt widget program that shows one empty window, as
// large as the player's window around a 1280x720 picture (or WIDTHxHEIGHT), and waits until it
// is ended. What the player holds beyond this and the bare libmpv program is its own.
//
// Usage: qt_floor [WIDTHxHEIGHT]
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QWidget window;
  const QStringList size = argc > 1 ? QString::fromLocal8Bit(argv[1]).split(u'x') : QStringList();
  window.resize(size.size() == 2 ? size[0].toInt() : 1288, size.size() == 2 ? size[1].toInt() : 808);
  window.show();
  return app.exec();
}
