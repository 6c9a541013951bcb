#pragma once
// Driving the built programs on a real X server from a test, as a user would: finding their
// windows by title, keys and mouse through xdotool, and screenshots through ImageMagick's
// `import`; the questions xdotool and `import` would answer are asked through the test's own X
// connection where it has one (XNative.h). Every helper waits a bounded time and never blocks a
// test for long.
#include "XNative.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QThread>

#include <climits>
#include <cstdlib>
#include <functional>

namespace xsession {

// Runs a helper program to its end (at most `ms`); its merged output, trimmed.
inline QString run(const QString &program, const QStringList &args, int ms = 20000) {
  QString answered;
  if (xnative::answer(program, args, &answered)) return answered.trimmed();
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(ms)) {
    p.kill();
    p.waitForFinished();
  }
  return QString::fromUtf8(p.readAll()).trimmed();
}

inline void pause(int ms) { QThread::msleep(ms); }

// Runs xdotool with `args`.
inline void xdo(const QStringList &args) { run(QStringLiteral("xdotool"), args); }

// The visible X windows whose title contains `name` now, in xdotool's order (the topmost of
// one parent's children last).
inline QList<quint64> visibleWindows(const QString &name) {
  QList<quint64> out;
  const QStringList ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                          QStringLiteral("--name"), name})
                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const QString &line : ids) {
    bool ok = false;
    const quint64 id = line.trimmed().toULongLong(&ok);
    if (ok && id) out << id;
  }
  return out;
}

// The visible X window whose title contains `name` (0 when none within `ms`). The default wait
// is long: a program's first window comes after its whole start-up, which a machine with every
// core busy stretches to tens of seconds.
inline quint64 findWindow(const QString &name, int ms = 45000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    const QList<quint64> ids = visibleWindows(name);
    if (!ids.isEmpty()) return ids.last();
    pause(100);
  }
  return 0;
}

inline QRect windowGeometry(quint64 id) {
  const QString out = run(QStringLiteral("xdotool"),
                          {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(id)});
  int x = 0, y = 0, w = 0, h = 0;
  for (const QString &line : out.split(QLatin1Char('\n'))) {
    const int v = line.section(QLatin1Char('='), 1).toInt();
    if (line.startsWith(QLatin1String("X="))) x = v;
    if (line.startsWith(QLatin1String("Y="))) y = v;
    if (line.startsWith(QLatin1String("WIDTH="))) w = v;
    if (line.startsWith(QLatin1String("HEIGHT="))) h = v;
  }
  return QRect(x, y, w, h);
}

// Waits until a window titled with `name` has a size that `fits` (the window may be made anew
// while the program switches modes). Only the topmost such window is asked, unless `anyOfThem`:
// then the first of them from the top that fits. Its id, 0 when it never does.
template <typename Fits>
quint64 windowOfSizeWhere(const QString &name, Fits fits, int ms = 10000, bool anyOfThem = false) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    const QList<quint64> ids = visibleWindows(name);
    for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
      const QRect r = windowGeometry(*it);
      if (r.width() > 0 && fits(r.size())) return *it;
      if (!anyOfThem) break;
    }
    pause(100);
  }
  return 0;
}

// Waits until a window titled with `name` has the size `size` (any size when empty): of several
// titled alike (another of the program's windows may lie above it), the one of that size. Its
// id, 0 when it never does.
inline quint64 windowOfSize(const QString &name, const QSize &size, int ms = 10000) {
  return windowOfSizeWhere(name, [&](const QSize &s) { return size.isEmpty() || s == size; }, ms, !size.isEmpty());
}

// Asks `done` every tenth of a second until it holds (true) or `ms` have passed (false).
inline bool waitFor(const std::function<bool()> &done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    pause(100);
  }
  return true;
}

// Looks with `look` until what it shows fits `ready` and held still over `times` looks in a row
// (a busy program takes a drag's steps or a resize one by one); `shown` is the last look. False
// when that does not come within `ms`.
template <typename T, typename Look, typename Ready>
bool waitStill(T &shown, Look look, int times, Ready ready, int ms = 10000) {
  int same = 0;
  bool first = true;
  return waitFor([&] {
    T now = look();
    same = !first && now == shown ? same + 1 : 0;
    first = false;
    shown = std::move(now);
    return same >= times && ready(shown);
  }, ms);
}

// Waits until window `id` has the X keyboard focus (a program focuses its new window a little
// after it is shown; keys sent before would reach the window focused before). False on time-out.
inline bool waitForFocus(quint64 id, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).toULongLong() != id) {
    if (t.elapsed() > ms) return false;
    pause(50);
  }
  return true;
}

// A key sent to one window. xdotool ends at the first X error, which a key that closes the
// window causes before the release is sent: the release goes once more, so that no key stays
// held down.
inline void key(quint64 id, const QString &k) {
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), QString::number(id), k});
  run(QStringLiteral("xdotool"), {QStringLiteral("keyup"), k});
}

// A key typed into the focused window through the X test extension (its release reaches a
// window that the key made anew, such as full screen).
inline void focusedKey(quint64 id, const QString &k) {
  run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(id)});
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), k});
  run(QStringLiteral("xdotool"), {QStringLiteral("keyup"), k});
}

// Presses the left button at `from` (screen coordinates), moves in steps to `to` and lets go.
inline void drag(const QPoint &from, const QPoint &to) {
  const auto move = [](const QPoint &p) {
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
  };
  move(from);
  run(QStringLiteral("xdotool"), {QStringLiteral("mousedown"), QStringLiteral("1")});
  for (int i = 1; i <= 4; ++i) move(from + (to - from) * i / 4);
  run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
}

// The window's pixels as the screen shows them, also saved as <prefix><tag>.png in the
// working folder.
inline QImage grab(quint64 id, const QString &prefix, const QString &tag) {
  const QString path = QDir::currentPath() + QLatin1Char('/') + prefix + tag + QStringLiteral(".png");
  QFile::remove(path);
  run(QStringLiteral("import"), {QStringLiteral("-window"), QString::number(id), path});
  return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// Screenshots of the window until one satisfies `shows` (at most `ms`); the last one taken.
// For what the program draws a little after its window appeared, however busy the machine.
template <typename Pred>
QImage grabUntil(quint64 id, const QString &prefix, const QString &tag, Pred shows, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  QImage shot = grab(id, prefix, tag);
  while (!shows(shot) && t.elapsed() < ms) {
    pause(200);
    shot = grab(id, prefix, tag);
  }
  return shot;
}

// Sum of the channel differences of two colours.
inline int diff(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The pixels of `shot` inside `r` (clipped to the shot) whose diff from `colour` is below `below`.
inline int pixelsNear(const QImage &shot, const QRect &r, QRgb colour, int below) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (shot.valid(x, y) && diff(shot.pixel(x, y), colour) < below) ++n;
  return n;
}

// Where the picture `t` (its inner part, without a 1-pixel rim) shows in `shot`; (-1,-1) if nowhere.
inline QPoint findPicture(const QImage &shot, const QImage &t) {
  const QImage s = shot.convertToFormat(QImage::Format_RGB32), tt = t.convertToFormat(QImage::Format_RGB32);
  // Rows read straight from the pixel data: this runs over every place of a whole window, and
  // the tests' code is built without optimisation.
  const auto row = [](const QImage &i, int y) { return reinterpret_cast<const QRgb *>(i.constScanLine(y)); };
  if (tt.width() < 3 || tt.height() < 3) return {-1, -1};
  // The picture's rarest colour is looked at first in each place: a picture mostly of one colour
  // (a logo on black) would otherwise be compared row after row over every dark part of the
  // window, which takes minutes on a busy machine.
  QHash<QRgb, int> count;
  for (int ty = 1; ty < tt.height() - 1; ++ty)
    for (int tx = 1; tx < tt.width() - 1; ++tx) ++count[row(tt, ty)[tx] & 0xF0F0F0u];
  QPoint anchor(1, 1);
  for (int ty = 1, least = INT_MAX; ty < tt.height() - 1; ++ty)
    for (int tx = 1; tx < tt.width() - 1; ++tx)
      if (const int n = count.value(row(tt, ty)[tx] & 0xF0F0F0u); n < least) least = n, anchor = {tx, ty};
  const QRgb anchorColour = row(tt, anchor.y())[anchor.x()];
  for (int y = 0; y + tt.height() <= s.height(); ++y)
    for (int x = 0; x + tt.width() <= s.width(); ++x) {
      if (diff(row(s, y + anchor.y())[x + anchor.x()], anchorColour) > 24) continue;
      bool same = true;
      for (int ty = 1; same && ty < tt.height() - 1; ++ty) {
        const QRgb *a = row(s, y + ty) + x, *b = row(tt, ty);
        for (int tx = 1; tx < tt.width() - 1; ++tx)
          if (diff(a[tx], b[tx]) > 24) {
            same = false;
            break;
          }
      }
      if (same) return {x, y};
    }
  return {-1, -1};
}

// Waiting on what the program shows rather than on the clock.

// The window's pixels as the screen shows them (windows over it included), read through this
// test process's own X connection: a few milliseconds instead of a run of `import`, so that a
// test can look again and again until the program shows something. Through `import` when the
// process has no X connection of its own.
inline QImage peek(quint64 id) {
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
      const QImage shot = screen->grabWindow(WId(id)).toImage();
      if (!shot.isNull()) return shot.convertToFormat(QImage::Format_RGB32);
    }
  return grab(id, QString(), QStringLiteral("peek"));
}

// Looks at the window (peek) until it satisfies `shows` (at most `ms`); the last look, also
// saved as <prefix><tag>.png in the working folder unless `tag` is empty.
template <typename Pred>
QImage peekUntil(quint64 id, const QString &prefix, const QString &tag, Pred shows, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  QImage shot = peek(id);
  while (!shows(shot) && t.elapsed() < ms) {
    pause(50);
    shot = peek(id);
  }
  if (!tag.isEmpty()) shot.save(QDir::currentPath() + QLatin1Char('/') + prefix + tag + QStringLiteral(".png"));
  return shot;
}

// Waits until a window titled with `name` has a size other than `size` (a program leaving
// full screen makes its window anew). Its id, 0 when it never does.
inline quint64 windowNotOfSize(const QString &name, const QSize &size, int ms = 10000) {
  return windowOfSizeWhere(name, [&](const QSize &s) { return s != size; }, ms);
}

// The window titled `name` (0 when none shows within findWindow's wait), given the keyboard:
// keys sent after this reach it.
inline quint64 focusedWindow(const QString &name) {
  const quint64 d = findWindow(name);
  if (d) {
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(d)});
    EXPECT_TRUE(waitForFocus(d)) << name.toStdString();
  }
  return d;
}

// Waits until no window titled `name` shows (at most 15 s).
inline bool waitForGone(const QString &name) {
  return waitFor([&] { return findWindow(name, 200) == 0; }, 15000);
}

}  // namespace xsession
