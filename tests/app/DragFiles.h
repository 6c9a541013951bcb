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
#include <cstdio>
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
  // Its events are served while it is waited for: the window is mapped (and its requests sent)
  // only as this process serves them, and the window manager may take a while on a busy machine.
  if (!qxtest::spinUntil([&] { return source.isVisible() && !xsession::visibleWindows(QStringLiteral("drag source")).isEmpty(); }, 30000)) {
    std::fprintf(stderr, "drag: the source window never showed\n");
    return false;
  }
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
  std::atomic<int> jiggles{0};
  QObject::connect(drag, &QDrag::actionChanged, drag, [&](Qt::DropAction a) {
    accepted = a != Qt::IgnoreAction && !source.geometry().contains(QCursor::pos());
  });
  std::thread mover([&] {
    while (!started && !stop) std::this_thread::yield();
    // Steps towards the target, then small moves over it until it answers (bounded).
    for (int i = 1; i <= 10 && !stop; ++i)
      xdotool(QStringLiteral("mousemove %1 %2").arg(from.x() + (to.x() - from.x()) * i / 10).arg(from.y() + (to.y() - from.y()) * i / 10));
    for (int i = 0; i < 400 && !accepted && !stop; ++i, ++jiggles)
      xdotool(QStringLiteral("mousemove %1 %2").arg(to.x() + (i % 2)).arg(to.y()));
    xdotool(QStringLiteral("mouseup 1"));
  });
  QTimer::singleShot(0, &source, [&] { started = true; });
  const Qt::DropAction done = drag->exec(Qt::CopyAction);
  stop = true;
  mover.join();
  if (done == Qt::IgnoreAction) {
    // What is under the pointer now (the window whose drop it was, and its place): a target
    // moved or resized since the point was chosen shows here.
    const QString under = xsession::run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    const QString window = under.section(QStringLiteral("WINDOW="), 1).section(u'\n', 0, 0);
    std::fprintf(stderr, "drag: not taken at (%d,%d); the target said it takes it: %s; moves over it: %d; under the pointer: %s%s\n",
                 to.x(), to.y(), accepted ? "yes" : "no", jiggles.load(), qPrintable(under.simplified()),
                 qPrintable(window.isEmpty() ? QString() : QStringLiteral(" (") + xsession::run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window}).trimmed() +
                                                                QStringLiteral(" ") + xsession::run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window}).simplified() +
                                                                QStringLiteral(")")));
  }
  // The target asks for the items after the drop: the source answers until it has them.
  return done != Qt::IgnoreAction && qxtest::spinUntil(received, 20000);
}

inline bool dragFile(const QString &file, const QPoint &to, const std::function<bool()> &received) {
  return dragFiles({file}, to, received);
}

}  // namespace xprogram
