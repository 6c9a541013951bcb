#include "platform/FolderModelEnds.h"

#include <QCoreApplication>
#include <QFileSystemModel>
#include <QPointer>
#include <QThread>

namespace qx::platform {

namespace {

// Deleted there once the window's thread has finished what it does now (the views and dialogs
// that show the model end first, with the model still alive).
void endLater(QFileSystemModel *model) {
  static QThread *const ends = [] {
    auto *t = new QThread;  // never ended: a file may hold it while the process ends
    t->setObjectName(QStringLiteral("FolderModelEnds"));
    t->start();
    return t;
  }();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [model = QPointer<QFileSystemModel>(model)] {
        if (!model) return;
        model->moveToThread(ends);
        model->deleteLater();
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
