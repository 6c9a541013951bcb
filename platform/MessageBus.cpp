/*
 * Routes numbered messages to handlers held in one mutex-guarded table keyed by handle. A posted
 * message becomes a Qt event for a dispatcher object living in the application's thread, which
 * looks the handler up only on delivery. A sent message runs the handler directly when the caller
 * is already on that thread, and otherwise blocks until that thread has run it. The table's lock
 * is released before a handler runs, so a handler may itself register, unregister, post or send.
 */
#include "platform/MessageBus.h"

#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QThread>

#include <memory>

namespace qx::platform {
namespace {

struct Receiver {
  QPointer<QObject> owner;
  // Tells a receiver registered without an owner from one whose owner has died, since `owner`
  // reads null in both cases.
  bool hasOwner = false;
  // Shared so that a call in progress keeps its handler alive even if the handle is unregistered
  // meanwhile.
  std::shared_ptr<MessageHandler> handler;
};

// Handles count up from 1 and wrap around past 2^32 - 1, skipping 0 and live handles, so a
// released handle is not handed out again until four billion registrations later.
struct Registry {
  QMutex mutex;
  QHash<WindowHandle, Receiver> receivers;
  WindowHandle next = 1;
};

Registry &registry() {
  static Registry r;
  return r;
}

// Looks the receiver's handler up; nullptr when the handle is unknown or its owner is gone.
std::shared_ptr<MessageHandler> handlerOf(WindowHandle handle) {
  Registry &r = registry();
  QMutexLocker lock(&r.mutex);
  auto it = r.receivers.find(handle);
  if (it == r.receivers.end()) return nullptr;
  if (it->hasOwner && it->owner.isNull()) {
    r.receivers.erase(it);
    return nullptr;
  }
  return it->handler;
}

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
 public:
  MessageEvent(WindowHandle h, std::uint32_t m, std::uintptr_t w, std::intptr_t l)
      : QEvent(kMessageEvent), handle(h), msg(m), wParam(w), lParam(l) {}
  WindowHandle handle;
  std::uint32_t msg;
  std::uintptr_t wParam;
  std::intptr_t lParam;
};

// Lives in the GUI thread and delivers queued messages there, in the order they were posted.
class Dispatcher : public QObject {
 public:
  bool event(QEvent *e) override {
    if (e->type() != kMessageEvent) return QObject::event(e);
    auto *m = static_cast<MessageEvent *>(e);
    // A message whose handle was released after posting finds no handler here and is dropped.
    if (auto h = handlerOf(m->handle)) (*h)(m->msg, m->wParam, m->lParam);
    return true;
  }
};

// The dispatcher of the running application; nullptr before QCoreApplication exists.
Dispatcher *dispatcher() {
  static QMutex mutex;
  static QPointer<Dispatcher> instance;
  QMutexLocker lock(&mutex);
  QCoreApplication *app = QCoreApplication::instance();
  if (!app) return nullptr;
  if (instance.isNull()) {
    auto *d = new Dispatcher;
    // The first caller may be on any thread, but events are delivered in the thread the object
    // belongs to.
    if (d->thread() != app->thread()) d->moveToThread(app->thread());
    // Freed with the application object.
    d->setParent(nullptr);
    QObject::connect(app, &QObject::destroyed, d, [d] { delete d; }, Qt::DirectConnection);
    instance = d;
  }
  return instance.data();
}

}  // namespace

WindowHandle registerWindow(QObject *owner, MessageHandler handler) {
  Registry &r = registry();
  WindowHandle handle;
  {
    QMutexLocker lock(&r.mutex);
    while (r.next == 0 || r.receivers.contains(r.next)) ++r.next;
    // With `next` wrapped to 0 and handle 1 still live, the loop stops at 2: 2 is handed out and
    // `next` becomes 3.
    handle = r.next++;
    Receiver rec;
    rec.owner = owner;
    rec.hasOwner = owner != nullptr;
    rec.handler = std::make_shared<MessageHandler>(std::move(handler));
    r.receivers.insert(handle, rec);
  }
  if (owner)
    QObject::connect(owner, &QObject::destroyed, [handle] { unregisterWindow(handle); });
  return handle;
}

void unregisterWindow(WindowHandle handle) {
  Registry &r = registry();
  QMutexLocker lock(&r.mutex);
  r.receivers.remove(handle);
}

bool isWindow(WindowHandle handle) { return handle != 0 && handlerOf(handle) != nullptr; }

// True means queued only; the handler's result is discarded on delivery.
bool postMessage(WindowHandle handle, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
  if (!isWindow(handle)) return false;
  Dispatcher *d = dispatcher();
  if (!d) return false;
  QCoreApplication::postEvent(d, new MessageEvent(handle, msg, wParam, lParam));
  return true;
}

std::intptr_t sendMessage(WindowHandle handle, std::uint32_t msg, std::uintptr_t wParam,
                          std::intptr_t lParam) {
  if (handle == 0) return 0;
  Dispatcher *d = dispatcher();
  // A blocking queued call to the caller's own thread would deadlock, so the handler is called
  // directly there; without an application object it runs on whichever thread called.
  if (!d || QThread::currentThread() == d->thread()) {
    auto h = handlerOf(handle);
    return h ? (*h)(msg, wParam, lParam) : 0;
  }
  std::intptr_t result = 0;
  // Capturing the locals by reference works because this call returns only after the lambda has
  // run.
  const bool ok = QMetaObject::invokeMethod(
      d,
      [&] {
        auto h = handlerOf(handle);
        result = h ? (*h)(msg, wParam, lParam) : 0;
      },
      Qt::BlockingQueuedConnection);
  if (!ok) platformLog(QStringLiteral("!sendMessage: GUI thread did not take message %1").arg(msg));
  return result;
}

}  // namespace qx::platform

// Default visibility keeps the symbol findable by dlsym even when the build hides symbols by
// default.
extern "C" __attribute__((visibility("default"))) int QX_PostMessage(std::uint32_t handle,
                                                                     std::uint32_t msg,
                                                                     std::uintptr_t wParam,
                                                                     std::intptr_t lParam) {
  return qx::platform::postMessage(handle, msg, wParam, lParam) ? 1 : 0;
}
