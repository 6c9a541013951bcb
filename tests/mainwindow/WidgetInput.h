#pragma once
// Mouse clicks, keys and waits delivered to widgets of the test process, as Qt delivers a
// user's input (no Qt Test module on the machine).
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>

#include <functional>

namespace widgetinput {

inline void click(QWidget *w, const QPoint &at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  const QPointF local(at), global(w->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, mods);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, mods);
  QApplication::sendEvent(w, &release);
}

inline void key(QWidget *w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString()) {
  QKeyEvent press(QEvent::KeyPress, k, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, k, mods, text);
  QApplication::sendEvent(w, &release);
}

// Types the characters one by one.
inline void type(QWidget *w, const QString &text) {
  for (QChar c : text) {
    const int k = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                  : c == QLatin1Char('-') ? Qt::Key_Minus : int(c.unicode());
    key(w, k, Qt::NoModifier, QString(c));
  }
}

// Runs the event loop until `done` or `ms` passed; the last answer of `done`.
inline bool waitUntil(const std::function<bool()> &done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

}  // namespace widgetinput
