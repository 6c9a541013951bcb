/*
 * Keeps controls at a fixed distance from their parent's right edge, or covering the parent, as it
 * is resized. Each anchor is a filter owned by the control, so it goes away with it. The control
 * needs its parent first, else the call does nothing.
 */
#include "skin/SkinAnchor.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// One filter per anchored control, watching the control's parent.
class AnchorFilter : public QObject {
 public:
  // Without a given gap it is measured once, here: a control at x 150, 40 wide, in a parent 200
  // wide gets 10, and moves to x 250 when the parent grows to 300.
  AnchorFilter(QWidget *w, bool stretch, bool fill = false, int gap = kCurrentGap)
      : QObject(w), w_(w), stretch_(stretch), fill_(fill),
        gap_(gap != kCurrentGap ? gap : w->parentWidget()->width() - (w->x() + w->width())) {
    w->parentWidget()->installEventFilter(this);
  }
  bool eventFilter(QObject *watched, QEvent *e) override {
    if (e->type() == QEvent::Resize && w_ && watched == w_->parentWidget()) {
      const int pw = w_->parentWidget()->width();
      if (fill_)
        w_->setGeometry(w_->parentWidget()->rect());
      else if (stretch_)
        w_->resize(pw - gap_ - w_->x(), w_->height());
      else
        w_->move(pw - gap_ - w_->width(), w_->y());
    }
    return false;
  }

 private:
  QPointer<QWidget> w_;
  bool stretch_;
  bool fill_;
  int gap_;
};

}  // namespace

void AnchorRight(QWidget *w, int gap) {
  if (w && w->parentWidget()) new AnchorFilter(w, false, false, gap);
}

void AnchorStretch(QWidget *w, int gap) {
  if (w && w->parentWidget()) new AnchorFilter(w, true, false, gap);
}

void AnchorFill(QWidget *w) {
  if (!w || !w->parentWidget()) return;
  w->setGeometry(w->parentWidget()->rect());
  new AnchorFilter(w, false, true);
}
