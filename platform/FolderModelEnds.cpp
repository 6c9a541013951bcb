#include "platform/FolderModelEnds.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileSystemModel>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace qx::platform {

namespace {

// Takes the calls queued to an ended model (further entries of its folder, a sort it asked of
// its own timer): each would restart that timer, which stays with the window's thread.
class EndedModelCalls final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject *, QEvent *e) override { return e->type() == QEvent::MetaCall; }
};

QThread *endsThread() {
  static QThread *const ends = [] {
    auto *t = new QThread;  // never ended: a file may hold it while the process ends
    t->setObjectName(QStringLiteral("FolderModelEnds"));
    t->start();
    return t;
  }();
  return ends;
}

// The model's sort timer belongs to the window's thread and is not moved with the model: one
// started before the end must have run out there before the model is deleted elsewhere (else it
// fires into freed memory). Calls to the model are taken from now on, so none starts it again; a
// precise timer due after it, on the same thread, then hands the model over. That timer is
// started only once the window's thread is back in its event loop: an end asked for while the
// model takes a batch of entries (a slot of its own signal) comes before the model starts its
// sort at the batch's end, which on a busy machine can be more than the timer's 1 ms later.
void endLater(QFileSystemModel *model) {
  model->installEventFilter(new EndedModelCalls(model));
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [model = QPointer<QFileSystemModel>(model)] {
        QTimer::singleShot(1, Qt::PreciseTimer, QCoreApplication::instance(), [model] {
          if (!model) return;
          model->moveToThread(endsThread());
          model->deleteLater();
        });
      },
      Qt::QueuedConnection);
}

}  // namespace

void EndFolderModel(QFileSystemModel *model) {
  model->setParent(nullptr);
  endLater(model);
}

void EndFolderModelsOf(QObject *owner) {
  for (QFileSystemModel *m : owner->findChildren<QFileSystemModel *>()) EndFolderModel(m);
}

}  // namespace qx::platform
