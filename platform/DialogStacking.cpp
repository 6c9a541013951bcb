#include "platform/DialogStacking.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace qx::platform {

namespace {

// Whether the window manager stacks `window` in its upper layer: it is kept on top, or it is
// (through its transient parents) a dialog of a window kept on top.
bool inUpperLayer(const QWidget *window) {
  if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return true;
  for (const QWindow *w = window->windowHandle(); w; w = w->transientParent())
    if (w->flags().testFlag(Qt::WindowStaysOnTopHint)) return true;
  return false;
}

// Set on a dialog whose transient parent was changed here, so its next show puts its own back.
constexpr char kRestacked[] = "qx_restacked";

class DialogStacking final : public QObject {
 public:
  using QObject::QObject;

 protected:
  // A dialog's Show comes after its native window was made and before it is mapped: a transient
  // parent set here is the one the window manager reads at the map.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto *dialog = static_cast<QWidget *>(watched);
    if (!dialog->isWindow()) return false;
    const Qt::WindowType type = dialog->windowType();
    if (type != Qt::Dialog && type != Qt::Sheet) return false;
    QWindow *handle = dialog->windowHandle();
    if (!handle) return false;
    // The owner's window, as Qt sets it; the active window instead when it is kept on top.
    QWindow *target = dialog->parentWidget() ? dialog->parentWidget()->window()->windowHandle() : nullptr;
    bool restacked = false;
    QWidget *from = QApplication::activeWindow();
    if (from && from != dialog && inUpperLayer(from) && from->windowHandle()) {
      restacked = true;
      // Never a loop: the active window may itself be this dialog's transient.
      for (const QWindow *w = from->windowHandle(); w; w = w->transientParent())
        if (w == handle) restacked = false;
      if (restacked) target = from->windowHandle();
    }
    if ((restacked || dialog->property(kRestacked).toBool()) && handle->transientParent() != target)
      handle->setTransientParent(target);
    dialog->setProperty(kRestacked, restacked);
    return false;
  }
};

}  // namespace

void keepDialogsAboveTheirWindow() {
  static DialogStacking *watcher = nullptr;
  if (watcher || !qApp) return;
  watcher = new DialogStacking(qApp);
  qApp->installEventFilter(watcher);
}

}  // namespace qx::platform
