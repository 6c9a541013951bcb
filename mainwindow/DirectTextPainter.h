#pragma once
// TDirectTextPainter: draws a small widget of a top-level window straight into the window on
// X11, past Qt's backing store, for the clock texts that change once a second while the player
// is idle. Qt's X11 backing store shares its image with the X server and, before painting a
// place again that it put on the screen before, waits for the server (a round trip): each
// clock repaint cost the GUI thread two or more wake-ups. Here the widget's rectangle is
// rendered from the window (background and every widget in it, as a repaint would) and sent
// with one PutImage request, which has no reply.
//
// The backing store keeps the old pixels of the rectangle meanwhile: the widgets drawn this way
// are repainted through Qt (once) when the window is exposed and when Resync() is called, so
// whatever Qt puts on the screen later is current. Elsewhere (other platforms, scaled screens,
// windows whose visual is not 24-bit 0xRRGGBB, a widget inside a native child) Paint() returns
// false and the caller repaints as usual.
//
// A look named by the caller (the clock's text) is rendered once and its pixels kept: the clock
// alternates between two looks a minute (its separator blinks), so most turns send kept pixels
// and render nothing. Kept looks can also be put at given times by a thread of the painter's
// own (Run()), so the GUI thread is not woken for them at all. The kept pixels are dropped, and
// the thread's puts stopped before Qt paints, whenever Qt repaints anything in the window (its
// update request), when the window is resized, hidden or exposed, and on Resync(). The public
// calls are for the GUI thread only; the thread only sends pixels it was given.
#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TDirectTextPainter : public QObject, public QAbstractNativeEventFilter {
 public:
  TDirectTextPainter();
  ~TDirectTextPainter() override;

  // Puts `w`'s current look on the screen; false when it cannot (the caller calls update()).
  // A non-empty `look` names what `w` shows (equal names, equal pixels while nothing else in
  // the window changed): the pixels of the last two looks of each widget are kept and sent
  // again without rendering.
  bool Paint(QWidget *w, const QString &look = QString());
  // Renders `w`'s current look and keeps it under the name `look`, without putting it; false
  // when `w` cannot be drawn directly (see Paint()).
  bool Keep(QWidget *w, const QString &look);

  // One turn of a look: at `atMs` (milliseconds since 1970 UTC) `widget` shows `look`.
  struct Turn {
    qint64 atMs = 0;
    QPointer<QWidget> widget;
    QString look;
  };
  // Puts the kept looks of `turns` (in the order of their times) from the painter's thread, each
  // at its time (one that is late is skipped for a later one that is due). Replaces turns given
  // before. False, and nothing is started, when a look was not kept or its widget moved since.
  bool Run(const std::vector<Turn> &turns);
  // Called on the GUI thread when turns under way were stopped because the window changed
  // (repaint, resize, hiding, exposure), before Qt paints: the owner brings its widgets up to
  // date; the widgets the thread drew are repainted through Qt.
  std::function<void()> Stopped;

  // Repaints through Qt the widgets drawn here since the last call, so the backing store holds
  // their current look again; stops the thread's turns without calling Stopped.
  void Resync();

  // True while nothing of `w`'s window shows: it is minimised (not exposed), or another window
  // covers it whole (the X server's visibility notice, asked for on the windows this painter
  // draws in; a compositing desktop never reports it). The thread's turns in a window stop
  // when it is covered, and Stopped is called when it shows again.
  bool Unseen(QWidget *w) const;
  // Marks `w` as changed while unseen: it is repainted through Qt when its window is exposed
  // again (or on Resync()), with no pixels sent meanwhile.
  void Stale(QWidget *w);

  bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  // Pixels of one look of a widget, at the place in its window they were rendered for.
  struct Kept {
    QPointer<QWidget> widget;
    QString look;
    QRect rect;
    QImage image;
  };
  class Sender;
  bool prepare(void *connection, std::uint32_t window);
  // The widget's rectangle in its window, its window's id and the X connection, when it can be
  // drawn directly now.
  bool target(QWidget *w, QRect *r, std::uint32_t *window);
  const QImage *kept(QWidget *w, const QString &look, const QRect &r) const;
  void keep(QWidget *w, const QString &look, const QRect &r, const QImage &image);
  // Drops the kept looks and stops the thread's turns; true when turns were still to come.
  bool forget();
  // forget(), and after stopped turns: the owner's Stopped and a repaint of their widgets.
  void changed();
  // Repaints through Qt the widgets of X window `window` drawn here (or marked stale).
  void repaintDrawnIn(std::uint32_t window);

  std::vector<QPointer<QWidget>> drawn_;
  std::vector<Kept> kept_;
  // The top-level windows watched for repaints while pixels of theirs are kept.
  std::vector<QPointer<QWidget>> watched_;
  void *x11_ = nullptr;  // the application's X connection, once asked
  void *connection_ = nullptr;
  std::uint32_t window_ = 0, refused_ = 0, gc_ = 0;
  std::unique_ptr<Sender> sender_;
  // The widgets whose looks the thread was given.
  std::vector<QPointer<QWidget>> sent_;
  // The X windows covered whole, and those whose visibility notices were asked for.
  std::vector<std::uint32_t> covered_, watchedVisibility_;
};
