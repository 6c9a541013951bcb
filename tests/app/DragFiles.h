#pragma once
// Files dragged from a small window of the test process onto the player's, as a file manager
// drags them: a real XDND drag between two X clients.
#include "XProgram.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

namespace xprogram {

// Drags `files` from a small window of this test process onto the screen point `to`, as a file
// manager would: the button goes down on the source, the drag starts, the pointer moves onto
// the target and the button comes up once the target has said it takes the drop. xdotool moves
// the pointer from a thread while the drag's own event loop runs here. The source stays until
// `received` holds. False when the target never took it.
inline bool dragFiles(const QStringList &files, const QPoint &to, const std::function<bool()> &received) {
  QWidget source;
  source.setWindowTitle(QStringLiteral("drag source"));
  source.setGeometry(0, 0, 80, 80);  // a corner away from the player's middle
  source.show();
  if (!waitFor([&] { return source.isVisible() && findWindow(QStringLiteral("drag source"), 1000) != 0; }, 10000))
    return false;
  QApplication::processEvents();
  const QPoint from = source.mapToGlobal(source.rect().center());
  const auto xdotool = [](const QString &args) {
    return std::system(("xdotool " + args).toLocal8Bit().constData()) == 0;
  };
  xdotool(QStringLiteral("mousemove --sync %1 %2 mousedown 1").arg(from.x()).arg(from.y()));

  auto *drag = new QDrag(&source);
  auto *mime = new QMimeData;
  QList<QUrl> urls;
  for (const QString &file : files) urls << QUrl::fromLocalFile(file);
  mime->setUrls(urls);
  drag->setMimeData(mime);
  std::atomic<bool> started{false}, accepted{false}, stop{false};
  QObject::connect(drag, &QDrag::actionChanged, drag, [&](Qt::DropAction a) {
    accepted = a != Qt::IgnoreAction && !source.geometry().contains(QCursor::pos());
  });
  std::thread mover([&] {
    while (!started && !stop) std::this_thread::yield();
    // Steps towards the target, then small moves over it until it answers (bounded).
    for (int i = 1; i <= 10 && !stop; ++i)
      xdotool(QStringLiteral("mousemove %1 %2").arg(from.x() + (to.x() - from.x()) * i / 10).arg(from.y() + (to.y() - from.y()) * i / 10));
    for (int i = 0; i < 400 && !accepted && !stop; ++i)
      xdotool(QStringLiteral("mousemove %1 %2").arg(to.x() + (i % 2)).arg(to.y()));
    xdotool(QStringLiteral("mouseup 1"));
  });
  QTimer::singleShot(0, &source, [&] { started = true; });
  const Qt::DropAction done = drag->exec(Qt::CopyAction);
  stop = true;
  mover.join();
  // The target asks for the items after the drop: the source answers until it has them.
  return done != Qt::IgnoreAction && qxtest::spinUntil(received, 20000);
}

inline bool dragFile(const QString &file, const QPoint &to, const std::function<bool()> &received) {
  return dragFiles({file}, to, received);
}

}  // namespace xprogram
