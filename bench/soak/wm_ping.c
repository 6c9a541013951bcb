/* Measures how long a window's GUI thread leaves the X server waiting: wm_ping WINDOW [GAP_MS]
 * sends the window the _NET_WM_PING message (a Qt window answers it from its event loop),
 * waits for the answer on the root window, and prints one line per round trip:
 * "<ms since start> <round trip ms>". One ping is in flight at a time, GAP_MS (default 20)
 * apart, so the longest round trip is the longest stretch the window did not answer (within
 * GAP_MS). Ends when the window is gone (exit 0) or on SIGTERM. */
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <poll.h>

static volatile sig_atomic_t stopping = 0;
static void onSignal(int sig) { (void)sig; stopping = 1; }

static double nowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int gone = 0;
static int onError(Display *d, XErrorEvent *e) {
  (void)d;
  if (e->error_code == BadWindow) gone = 1;
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: wm_ping WINDOW [GAP_MS]\n");
    return 2;
  }
  const Window target = (Window)strtoul(argv[1], NULL, 0);
  const int gap = argc > 2 ? atoi(argv[2]) : 20;
  Display *d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "wm_ping: cannot open the display\n");
    return 1;
  }
  signal(SIGTERM, onSignal);
  signal(SIGINT, onSignal);
  XSetErrorHandler(onError);
  const Window root = DefaultRootWindow(d);
  /* Qt sends the answer to the root window with the structure-notify and substructure-redirect
   * masks: a client selecting structure notify there receives it. */
  XSelectInput(d, root, StructureNotifyMask);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
  const double start = nowMs();
  unsigned long serial = 1;
  while (!stopping && !gone) {
    XEvent e = {0};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)ping;
    e.xclient.data.l[1] = (long)serial; /* the timestamp field: our serial, echoed back */
    e.xclient.data.l[2] = (long)target;
    const double sent = nowMs();
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
    int answered = 0;
    while (!answered && !stopping && !gone) {
      while (XPending(d)) {
        XEvent r;
        XNextEvent(d, &r);
        if (r.type == ClientMessage && r.xclient.message_type == protocols && (Atom)r.xclient.data.l[0] == ping &&
            (unsigned long)r.xclient.data.l[1] == serial && (Window)r.xclient.data.l[2] == target)
          answered = 1;
        else if (r.type == DestroyNotify && r.xdestroywindow.window == target)
          gone = 1;
      }
      if (answered || gone) break;
      struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 100);
      /* A window that vanished shows up as BadWindow on the next request. */
      if (nowMs() - sent > 1000) {
        XWindowAttributes a;
        XGetWindowAttributes(d, target, &a);
        XSync(d, False);
      }
    }
    if (answered) {
      const double back = nowMs();
      printf("%.0f %.1f\n", sent - start, back - sent);
      fflush(stdout);
    }
    ++serial;
    struct timespec wait = {gap / 1000, (gap % 1000) * 1000000L};
    nanosleep(&wait, NULL);
  }
  XCloseDisplay(d);
  return 0;
}
