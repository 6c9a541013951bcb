/*
 * Measures how soon a window's event loop replies to _NET_WM_PING, and sends synthetic key events
 * to a window, both through Xlib. A Pinger opens its connection and subscribes to the root window
 * first, so that replies sent there reach it. Each ping carries a fresh serial, by which answerMs
 * tells its own replies from others; answersWhile repeats such waits on one Pinger.
 */
#include "WindowPing.h"

#include <QElapsedTimer>

#include <X11/Xlib.h>
#include <poll.h>

namespace xping {

// busy() is asked again after the answer, so a reply that came once the work was over gives false.
// The limit is checked between waits of up to a second, so the call can overrun by about that.
bool answersWhile(quint64 window, const std::function<bool()> &busy, int ms) {
  Pinger pinger(window);
  if (!pinger.connected()) return false;
  QElapsedTimer t;
  t.start();
  // A new ping after each second without an answer, while `busy()` holds.
  while (busy() && t.elapsed() < ms)
    if (pinger.answerMs(1000) >= 0) return busy();
  return false;
}

bool sendKey(quint64 window, const char *keysym, QElapsedTimer *sentAt) {
  Display *d = XOpenDisplay(nullptr);
  if (!d) return false;
  const KeySym sym = XStringToKeysym(keysym);
  // Code 0 means the keyboard mapping lacks the key: nothing is sent and sentAt is not started.
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
  if (code != 0) {
    for (const int type : {KeyPress, KeyRelease}) {
      XEvent e = {};
      e.xkey.type = type;
      e.xkey.display = d;
      e.xkey.window = Window(window);
      e.xkey.root = DefaultRootWindow(d);
      e.xkey.subwindow = None;
      e.xkey.time = CurrentTime;
      e.xkey.x = e.xkey.y = e.xkey.x_root = e.xkey.y_root = 1;
      e.xkey.same_screen = True;
      e.xkey.keycode = code;
      XSendEvent(d, Window(window), True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    XFlush(d);
    if (sentAt) sentAt->start();
  }
  XCloseDisplay(d);
  return code != 0;
}

Pinger::Pinger(quint64 window) : display_(XOpenDisplay(nullptr)), window_(window) {
  Display *d = static_cast<Display *>(display_);
  if (!d) return;
  // Qt sends the answer to the root window for structure-notify listeners.
  XSelectInput(d, DefaultRootWindow(d), StructureNotifyMask);
  protocols_ = XInternAtom(d, "WM_PROTOCOLS", False);
  ping_ = XInternAtom(d, "_NET_WM_PING", False);
}

Pinger::~Pinger() {
  if (display_) XCloseDisplay(static_cast<Display *>(display_));
}

qint64 Pinger::answerMs(int ms) {
  Display *d = static_cast<Display *>(display_);
  if (!d) return -1;
  const Atom protocols = Atom(protocols_), ping = Atom(ping_);
  const Window target = Window(window_);
  // Serials run on across calls, so a late reply to an earlier call is dropped: after three pings,
  // only 4 and up count.
  const long first = serial_ + 1;
  QElapsedTimer t;
  t.start();
  // Lets the first pass send at once, as 0 - (-1000) reaches the interval.
  qint64 lastSend = -1000;
  while (t.elapsed() < ms) {
    if (t.elapsed() - lastSend >= 1000) {
      XEvent e = {};
      e.xclient.type = ClientMessage;
      e.xclient.window = target;
      e.xclient.message_type = protocols;
      e.xclient.format = 32;
      e.xclient.data.l[0] = long(ping);
      e.xclient.data.l[1] = ++serial_;  // the time stamp field, echoed back
      e.xclient.data.l[2] = long(target);
      XSendEvent(d, target, False, NoEventMask, &e);
      XFlush(d);
      lastSend = t.elapsed();
    }
    while (XPending(d)) {
      XEvent r;
      XNextEvent(d, &r);
      if (r.type == ClientMessage && r.xclient.message_type == protocols && Atom(r.xclient.data.l[0]) == ping &&
          r.xclient.data.l[1] >= first && r.xclient.data.l[1] <= serial_ && Window(r.xclient.data.l[2]) == target)
        return t.elapsed();
    }
    // Waits for data 20 ms at most, so the resend and the deadline are still checked while the
    // window is silent.
    pollfd p = {ConnectionNumber(d), POLLIN, 0};
    ::poll(&p, 1, 20);
  }
  return -1;
}

}  // namespace xping
