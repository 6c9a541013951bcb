/*
 * Answers a few xdotool and import command lines inside the test process, over the X connection Qt
 * already holds, and watches a window's size over a connection of its own. answer() picks the
 * query from the program name and arguments, and the helpers above it send the xcb requests and
 * turn the replies into text. Windows may vanish between two requests, so a missing reply is
 * treated as an ordinary outcome. Where many windows are asked, the requests go out together
 * before the first reply is awaited.
 */
#include "XNative.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace xnative {
namespace {

// xcb hands out replies from malloc, so they must go back through free(), not delete.
struct Free {
  void operator()(void *p) const { std::free(p); }
};
// Owns one reply. The calls pass nullptr for the error, so a failed request shows up as an empty
// Reply.
template <typename T>
using Reply = std::unique_ptr<T, Free>;

// The connection belongs to Qt and must not be closed here. Null on another platform plugin, such
// as offscreen.
xcb_connection_t *connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t *c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// The 0 asks the server to create the atom if it does not exist yet; XCB_ATOM_NONE therefore means
// that the request failed.
xcb_atom_t atom(xcb_connection_t *c, const char *name) {
  Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
  return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

struct Atoms {
  xcb_atom_t netName, utf8;
};
const Atoms &atoms(xcb_connection_t *c) {
  // Looked up once per process. Atom numbers belong to the server and not to a connection, so they
  // stay valid while it runs.
  static const Atoms a{atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING")};
  return a;
}

// A window's title as xdotool reads it: _NET_WM_NAME, else WM_NAME.
QString titleFrom(xcb_get_property_reply_t *net, xcb_get_property_reply_t *wm) {
  if (net && xcb_get_property_value_length(net) > 0)
    return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(net)), xcb_get_property_value_length(net));
  if (wm && xcb_get_property_value_length(wm) > 0)
    return QString::fromLatin1(static_cast<const char *>(xcb_get_property_value(wm)), xcb_get_property_value_length(wm));
  return QString();
}

xcb_get_property_cookie_t askNetName(xcb_connection_t *c, xcb_window_t w) {
  // A property of another type than UTF8_STRING comes back with length 0, which makes titleFrom
  // fall through to WM_NAME. The limit of 1024 counts four-byte units, so up to 4096 bytes are
  // read.
  return xcb_get_property(c, 0, w, atoms(c).netName, atoms(c).utf8, 0, 1024);
}
xcb_get_property_cookie_t askWmName(xcb_connection_t *c, xcb_window_t w) {
  return xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
}

QString title(xcb_connection_t *c, xcb_window_t w) {
  // Both requests are sent before either reply is awaited, which costs one round trip and not two.
  const auto net = askNetName(c, w);
  const auto wm = askWmName(c, w);
  Reply<xcb_get_property_reply_t> n(xcb_get_property_reply(c, net, nullptr)), m(xcb_get_property_reply(c, wm, nullptr));
  return titleFrom(n.get(), m.get());
}

// The windows under `w` whose title matches in the order of `xdotool search`: the matching
// children of a window (from the bottom of the stack up), then the same for each child in turn.
void search(xcb_connection_t *c, xcb_window_t w, const QRegularExpression &name, bool onlyVisible, QList<quint64> &out) {
  // No tree means the window is gone, so its branch adds nothing. If A, its child A1 and A's
  // sibling B above it all match, the result is A, B, A1.
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
  if (!tree) return;
  const int n = xcb_query_tree_children_length(tree.get());
  const xcb_window_t *children = xcb_query_tree_children(tree.get());
  // The cookies of one child's three requests, kept until the second loop collects the replies.
  struct Asked {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t net, wm;
  };
  QList<Asked> asked;
  asked.reserve(n);
  for (int i = 0; i < n; ++i)
    asked.append({xcb_get_window_attributes(c, children[i]), askNetName(c, children[i]), askWmName(c, children[i])});
  for (int i = 0; i < n; ++i) {
    // All three replies are taken before the check for a vanished window; skipping two of them
    // would leave them queued in the connection.
    Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c, asked[i].attributes, nullptr));
    Reply<xcb_get_property_reply_t> net(xcb_get_property_reply(c, asked[i].net, nullptr));
    Reply<xcb_get_property_reply_t> wm(xcb_get_property_reply(c, asked[i].wm, nullptr));
    if (!a) continue;  // gone meanwhile
    // Viewable means that the window and all its ancestors are mapped; a mapped child of a hidden
    // parent does not count.
    const bool visible = a->map_state == XCB_MAP_STATE_VIEWABLE;
    if ((visible || !onlyVisible) && name.match(titleFrom(net.get(), wm.get())).hasMatch()) out.append(children[i]);
  }
  // Descends into children that did not match or are hidden too, since a match may lie deeper.
  // `children` points into `tree`, which must live until this loop ends.
  for (int i = 0; i < n; ++i) search(c, children[i], name, onlyVisible, out);
}

// Base 0 takes the prefix into account: "26" and "0x1a" name the same window. Window 0 is refused.
bool windowId(const QString &text, xcb_window_t *w) {
  bool ok = false;
  *w = xcb_window_t(text.toULongLong(&ok, 0));
  return ok && *w;
}

QString geometry(xcb_connection_t *c, xcb_window_t w) {
  Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
  if (!g || !tree) return QString();
  int x = g->x, y = g->y;
  // The geometry reply is relative to the parent, which is enough just under the root. Deeper down
  // the window's origin is translated: a borderless client at 4,24 in a borderless frame at
  // 100,100 gives X=104 and Y=124.
  if (tree->parent != tree->root) {
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, tree->root, 0, 0), nullptr));
    if (!t) return QString();
    x = t->dst_x;
    y = t->dst_y;
  }
  return QStringLiteral("WINDOW=%1\nX=%2\nY=%3\nWIDTH=%4\nHEIGHT=%5\nSCREEN=0").arg(w).arg(x).arg(y).arg(g->width).arg(g->height);
}

// The focused window's client: the focus itself, or its ancestor just under the root.
QString focus(xcb_connection_t *c) {
  Reply<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  if (!f) return QString();
  xcb_window_t w = f->focus;
  const xcb_window_t root = rootOf(c);
  // These have no client to look for and are printed as they are: no focus gives "0", focus
  // following the pointer gives "1".
  if (w == XCB_NONE || w == XCB_INPUT_FOCUS_POINTER_ROOT || w == root) return QString::number(w);
  // As xdotool: the focused client, the first window up from the focus that a window manager
  // manages (it carries WM_STATE; under a window manager the top level is the manager's frame),
  // else the top level.
  static const xcb_atom_t wmState = atom(c, "WM_STATE");
  for (;;) {
    // One unit is enough, as only the type is looked at: it is XCB_ATOM_NONE when the window lacks
    // the property.
    Reply<xcb_get_property_reply_t> state(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, wmState, XCB_ATOM_ANY, 0, 1), nullptr));
    if (state && state->type != XCB_ATOM_NONE) break;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    // Ends the climb at the top level, or at the last window reached if it vanished meanwhile.
    if (!tree || tree->parent == root || tree->parent == XCB_NONE) break;
    w = tree->parent;
  }
  return QString::number(w);
}

}  // namespace

// False means the command line is not answered here, and `out` is then untouched. True means it
// was handled, even if the text is empty because nothing matched or the window is gone.
bool answer(const QString &program, const QStringList &args, QString *out) {
  // Read at the first call; changing the variable later in the process has no effect.
  static const bool off = qgetenv("QX_TEST_XNATIVE") == "off";
  xcb_connection_t *c = off ? nullptr : connection();
  if (!c) return false;
  xcb_window_t w = 0;
  if (program == QLatin1String("import")) {
    if (args.size() != 3 || args[0] != QLatin1String("-window")) return false;
    // Id 0 makes grabWindow take the whole screen, which is why "root" is handled apart from
    // windowId, which refuses 0.
    if (args[1] == QLatin1String("root"))
      w = 0;
    else if (!windowId(args[1], &w))
      return false;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    const QImage shot = screen->grabWindow(WId(w)).toImage();
    if (shot.isNull()) return false;
    out->clear();
    // compare() gives 0 for equal, so "shot.PNG" is saved with 90 and other types with their
    // default, -1. For PNG the number affects compression, not the pixels.
    shot.save(args[2], nullptr, QFileInfo(args[2]).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) ? -1 : 90);
    return true;
  }
  if (program != QLatin1String("xdotool") || args.isEmpty()) return false;
  const QString &verb = args[0];
  if (verb == QLatin1String("search")) {
    bool onlyVisible = false, byName = false;
    QString pattern;
    for (int i = 1; i < args.size(); ++i) {
      if (args[i] == QLatin1String("--onlyvisible"))
        onlyVisible = true;
      else if (args[i] == QLatin1String("--name"))
        byName = true;
      else if (args[i].startsWith(QLatin1Char('-')) || i != args.size() - 1)
        return false;  // an option this answer does not know
      else
        pattern = args[i];
    }
    if (!byName || pattern.isEmpty()) return false;
    // Unanchored and case-insensitive: "play" finds "My Player".
    const QRegularExpression name(pattern, QRegularExpression::CaseInsensitiveOption);
    if (!name.isValid()) return false;
    QList<quint64> found;
    search(c, rootOf(c), name, onlyVisible, found);
    QStringList lines;
    for (quint64 id : found) lines << QString::number(id);
    *out = lines.join(QLatin1Char('\n'));
    return true;
  }
  // A bad window id makes the condition false, so control falls through to the final return.
  if (verb == QLatin1String("getwindowgeometry") && args.size() == 3 && args[1] == QLatin1String("--shell") &&
      windowId(args[2], &w)) {
    *out = geometry(c, w);
    return true;
  }
  if (verb == QLatin1String("getwindowname") && args.size() == 2 && windowId(args[1], &w)) {
    *out = title(c, w);
    return true;
  }
  if (verb == QLatin1String("getwindowfocus") && args.size() == 1) {
    *out = focus(c);
    return true;
  }
  if (verb == QLatin1String("getdisplaygeometry") && args.size() == 1) {
    const xcb_screen_t *s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    *out = QStringLiteral("%1 %2").arg(s->width_in_pixels).arg(s->height_in_pixels);
    return true;
  }
  return false;
}

SizeWatch::SizeWatch(quint64 window) {
  // A separate connection keeps these events out of Qt's queue. Even a failed xcb_connect returns
  // an object that must be disconnected.
  c_ = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c_)) {
    xcb_disconnect(c_);
    c_ = nullptr;
    return;
  }
  // Selects events about the window itself, size changes among them; the mask is kept per client,
  // so Qt's own selection is unaffected.
  const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c_, xcb_window_t(window), XCB_CW_EVENT_MASK, &mask);
  // A round trip: the server has taken the selection before anything the caller does next.
  Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

SizeWatch::~SizeWatch() {
  if (c_) xcb_disconnect(c_);
}

// Drains what has arrived since the last call without waiting. Moves raise the same event, so a
// size can repeat.
QList<QSize> SizeWatch::sizes() {
  QList<QSize> out;
  if (!c_) return out;
  while (xcb_generic_event_t *e = xcb_poll_for_event(c_)) {
    // The top bit marks events sent by another client, such as a window manager; masking it lets
    // those count too.
    if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
      const auto *c = reinterpret_cast<xcb_configure_notify_event_t *>(e);
      out << QSize(c->width, c->height);
    }
    std::free(e);
  }
  return out;
}

}  // namespace xnative
