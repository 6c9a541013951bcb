#include "platform/DesktopTitle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

namespace qx::platform {

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name) {
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
  xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
  free(reply);
  return a;
}

bool namesTheProgram(const QString &title) {
  const QString name = QGuiApplication::applicationDisplayName();
  return !name.isEmpty() && title.startsWith(name) && !title.endsWith(name);
}

// Writes the window's title unchanged where Qt has written it with the display name added.
void writeExactTitle(QWidget *window) {
  const QString title = window->windowTitle();
  if (!namesTheProgram(title) || !window->testAttribute(Qt::WA_WState_Created)) return;
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
  if (!connection) return;
  static const xcb_atom_t netWmName = atom(connection, "_NET_WM_NAME");
  static const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
  if (netWmName == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return;
  const QByteArray bytes = title.toUtf8();
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), netWmName, utf8, 8,
                      uint32_t(bytes.size()), bytes.constData());
  xcb_flush(connection);
}

// Writes the title again each time Qt makes the native window anew (and writes it its way).
class TitleKeeper final : public QObject {
 public:
  explicit TitleKeeper(QWidget *window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("qx_desktop_title"));
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == window_ && (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show))
      writeExactTitle(window_);
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QWidget> window_;
};

}  // namespace

void setDesktopTitle(QWidget *window, const QString &title) {
  if (!window) return;
  if (!window->findChild<TitleKeeper *>(QStringLiteral("qx_desktop_title"), Qt::FindDirectChildrenOnly))
    new TitleKeeper(window);
  if (namesTheProgram(title)) {
    // Qt writes the title to the desktop with the display name added to a title that does not
    // end with it, before writeExactTitle could write it again: a watcher of the title would see
    // the program named twice. For this one write the display name is the title itself.
    const QString name = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(title);
    window->setWindowTitle(title);
    QGuiApplication::setApplicationDisplayName(name);
  } else {
    window->setWindowTitle(title);
  }
  writeExactTitle(window);
}

}  // namespace qx::platform
