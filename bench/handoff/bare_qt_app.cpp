// The smallest Qt widget program: makes its application object (connecting to the display)
// and ends. handoff.py compares the player's second start with it.
#include <QApplication>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  return 0;
}
