#include "mainwindow/TaskbarButton.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstring>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
  xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
  free(r);
  return a;
}

// The window's X window now. The toolkit can make the native window anew behind the widget,
// which then still names the old one; its platform window names the new.
xcb_window_t xid(QWidget *window) {
  const QWindow *w = window->windowHandle();
  return xcb_window_t(w ? w->winId() : window->winId());
}

// Adds _NET_WM_STATE_SKIP_TASKBAR to the window's _NET_WM_STATE, keeping the states it holds.
void addSkipTaskbar(QWidget *window) {
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t *c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  const xcb_atom_t state = atom(c, "_NET_WM_STATE"), skip = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
  if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;
  const xcb_window_t id = xid(window);
  std::vector<xcb_atom_t> atoms;
  if (xcb_get_property_reply_t *r =
          xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr)) {
    if (r->format == 32 && r->type == XCB_ATOM_ATOM) {
      const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
      atoms.assign(data, data + xcb_get_property_value_length(r) / int(sizeof(xcb_atom_t)));
    }
    free(r);
  }
  for (xcb_atom_t a : atoms)
    if (a == skip) return;
  atoms.push_back(skip);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, std::uint32_t(atoms.size()),
                      atoms.data());
  xcb_flush(c);
}

// Asks the window manager to add _NET_WM_STATE_SKIP_TASKBAR to a window it manages already: a
// managed window's state belongs to the manager, which takes changes only as this client message.
void requestSkipTaskbar(QWidget *window) {
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t *c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  const xcb_atom_t state = atom(c, "_NET_WM_STATE"), skip = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
  if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;
  const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return;
  xcb_client_message_event_t ev;
  std::memset(&ev, 0, sizeof ev);
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = xid(window);
  ev.type = state;
  ev.data.data32[0] = 1;  // _NET_WM_STATE_ADD
  ev.data.data32[1] = skip;
  ev.data.data32[3] = 1;  // from a normal application
  xcb_send_event(c, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char *>(&ev));
  xcb_flush(c);
}

}  // namespace

TSkipTaskbar::TSkipTaskbar(QWidget *window) : QObject(window), window_(window) {
  window->installEventFilter(this);
  if (window->isVisible()) {
    // Shown already: the property reaches a manager that has not taken the window yet, the
    // message one that has. Hiding and showing again instead races the manager's own handling
    // of the map and can leave the window withdrawn.
    addSkipTaskbar(window);
    requestSkipTaskbar(window);
  }
}

bool TSkipTaskbar::eventFilter(QObject *watched, QEvent *event) {
  // The show event comes before the window is mapped, also for a native window made anew.
  if (watched != window_ || event->type() != QEvent::Show || !window_->isWindow()) return false;
  addSkipTaskbar(window_);
  // The toolkit may still make the native window anew while it shows it (it does after a
  // change of the stay-on-top state): the new window is mapped without the state, so the
  // window manager is asked for it once the show is over.
  const xcb_window_t shown = xid(window_);
  QTimer::singleShot(0, this, [this, shown] {
    if (!window_->isVisible() || xid(window_) == shown) return;
    addSkipTaskbar(window_);
    requestSkipTaskbar(window_);
  });
  return false;
}
