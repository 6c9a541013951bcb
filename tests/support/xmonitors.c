/* Splits the root window of the X display into monitors: xmonitors NAME WxH+X+Y ...
 * The first monitor takes the screen's output (and is primary), the others have none, so a
 * single Xvfb screen shows the programs several side-by-side monitors. The X server keeps
 * them only while it does not reset: start it with -noreset. */
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <stdio.h>

int main(int argc, char **argv) {
  Display *d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xmonitors: cannot open the display\n");
    return 1;
  }
  Window root = DefaultRootWindow(d);
  XRRScreenResources *res = XRRGetScreenResources(d, root);
  RROutput output = res && res->noutput > 0 ? res->outputs[0] : None;
  for (int i = 1; i + 1 < argc; i += 2) {
    XRRMonitorInfo m = {0};
    if (sscanf(argv[i + 1], "%dx%d+%d+%d", &m.width, &m.height, &m.x, &m.y) != 4) {
      fprintf(stderr, "xmonitors: bad geometry %s\n", argv[i + 1]);
      return 2;
    }
    m.name = XInternAtom(d, argv[i], False);
    m.primary = i == 1;
    m.mwidth = m.width / 4;
    m.mheight = m.height / 4;
    if (i == 1 && output != None) {
      m.noutput = 1;
      m.outputs = &output;
    }
    XRRSetMonitor(d, root, &m);
  }
  XSync(d, False);
  int n = 0;
  XRRMonitorInfo *now = XRRGetMonitors(d, root, False, &n);
  for (int i = 0; i < n; ++i)
    printf("%s %dx%d+%d+%d\n", XGetAtomName(d, now[i].name), now[i].width, now[i].height, now[i].x, now[i].y);
  XCloseDisplay(d);
  return n >= (argc - 1) / 2 ? 0 : 3;
}
