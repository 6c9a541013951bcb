#include "WindowPing.h"

#include <QElapsedTimer>

#include <X11/Xlib.h>
#include <poll.h>

namespace xping {

bool answersWhile(quint64 window, const std::function<bool()> &busy, int ms) {
  Display *d = XOpenDisplay(nullptr);
  if (!d) return false;
  const Window target = Window(window);
  const Window root = DefaultRootWindow(d);
  // Qt sends the answer to the root window for structure-notify listeners.
  XSelectInput(d, root, StructureNotifyMask);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
  QElapsedTimer t;
  t.start();
  bool answered = false;
  for (long serial = 1; !answered && busy() && t.elapsed() < ms; ++serial) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(ping);
    e.xclient.data.l[1] = serial;  // the time stamp field, echoed back
    e.xclient.data.l[2] = long(target);
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
    // This ping's answer, or a new ping after a second without one.
    QElapsedTimer wait;
    wait.start();
    while (!answered && wait.elapsed() < 1000) {
      while (!answered && XPending(d)) {
        XEvent r;
        XNextEvent(d, &r);
        answered = r.type == ClientMessage && r.xclient.message_type == protocols && Atom(r.xclient.data.l[0]) == ping &&
                   r.xclient.data.l[1] == serial && Window(r.xclient.data.l[2]) == target;
      }
      if (answered) break;
      pollfd p = {ConnectionNumber(d), POLLIN, 0};
      ::poll(&p, 1, 20);
    }
    answered = answered && busy();
  }
  XCloseDisplay(d);
  return answered;
}

}  // namespace xping
