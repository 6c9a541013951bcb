#pragma once
// TPrevNextEdit: a small borderless control that shows a short text (a number) in a white box
// between a "previous" and a "next" arrow button. It has no value of its own: the owner sets
// the text and handles the two buttons' clicks. A held button repeats (TPrevNextBtn), faster
// the longer it is held; the mouse wheel presses one button per notch. GUI thread only.
#include <QAbstractButton>
#include <QTimer>
#include <QWidget>

#include <functional>

// An arrow button that clicks again every 300 ms while the left button holds it: once per tick
// for the first six ticks, twice for the next five, five times from then on.
class TPrevNextBtn : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TPrevNextBtn(QWidget *parent = nullptr);
  void SetGlyph(const QImage &glyph) { glyph_ = glyph; }
  QImage Glyph() const { return glyph_; }
  // One tick of the repeat timer (what the timer runs).
  void RepeatTick();
  const QTimer &RepeatTimer() const { return repeat_; }

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void paintEvent(QPaintEvent *) override;

 private:
  QTimer repeat_;
  int counter_ = 0;
  QImage glyph_;
};

class TPrevNextEdit : public QWidget {
  Q_OBJECT
 public:
  explicit TPrevNextEdit(QWidget *parent = nullptr);
  // The click handlers of the two buttons (each replaces the one before).
  void SetOnPrevClick(std::function<void()> handler);
  void SetOnNextClick(std::function<void()> handler);
  // The text shown in the box.
  void SetText(const QString &text);
  QString Text() const { return text_; }
  TPrevNextBtn *PrevButton() const { return prev_; }
  TPrevNextBtn *NextButton() const { return next_; }

  // The two arrow pictures: 8 x 7, black triangles on the transparent colour RGB(255, 0, 255).
  static QImage PrevGlyph();
  static QImage NextGlyph();

 protected:
  void resizeEvent(QResizeEvent *) override;
  void paintEvent(QPaintEvent *) override;
  void wheelEvent(QWheelEvent *event) override;

 private:
  void layoutButtons();
  TPrevNextBtn *prev_;
  TPrevNextBtn *next_;
  QString text_;
  std::function<void()> onPrev_, onNext_;
};
