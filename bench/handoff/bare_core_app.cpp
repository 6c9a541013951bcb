// The floor of a program linked with QtCore, as the player's launcher is: loads QtCore, makes
// one string of its arguments and ends. handoff.py prints it beside the second start.
#include <QString>

int main(int argc, char **argv) { return QString::fromLocal8Bit(argv[0]).isEmpty() ? 1 : 0; }
