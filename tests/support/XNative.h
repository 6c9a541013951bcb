#pragma once
// Answers to the X questions the tests ask most (window searches, geometry, focus, names,
// screenshots) through the test process's own X connection, instead of a run of xdotool or
// ImageMagick's `import` for each: on this kind of machine every process started costs tens of
// milliseconds of CPU, and the tests ask while they wait, many times a second.
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

struct xcb_connection_t;

namespace xnative {

// When this process is on X and `program args` is one of the runs answered here
// (`xdotool search [--onlyvisible] --name P`, `getwindowgeometry --shell W`, `getwindowname W`,
// `getwindowfocus`, `getdisplaygeometry`; `import -window W|root FILE`), sets `out` to what
// that run would print and returns true; otherwise false, and the program is to be run.
// QX_TEST_XNATIVE=off in the environment runs the programs for every question.
bool answer(const QString &program, const QStringList &args, QString *out);

// The sizes the X server gives a window (its ConfigureNotify events), over a connection of the
// watch's own: a size the window has only for a moment, between two looks, is seen too.
class SizeWatch {
 public:
  // Watching once the constructor returns (no sizes when there is no X server).
  explicit SizeWatch(quint64 window);
  ~SizeWatch();
  SizeWatch(const SizeWatch &) = delete;
  SizeWatch &operator=(const SizeWatch &) = delete;
  // The sizes given since the last call, in order.
  QList<QSize> sizes();

 private:
  xcb_connection_t *c_ = nullptr;
};

}  // namespace xnative
