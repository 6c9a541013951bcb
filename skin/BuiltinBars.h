#pragma once
// The seek bar and the volume bar of the built-in layout.
//
// TTimeTrackBar draws nothing of its own (only its background shows): the main window reads
// its position while it holds the mouse. Duration is kept multiplied by 100000.
// TVolumeTrackBar draws its track and thumb from the built-in button picture.
#include <QWidget>

#include <array>
#include <functional>

class TTimeTrackBar : public QWidget {
  Q_OBJECT
 public:
  explicit TTimeTrackBar(QWidget *parent = nullptr);

  static constexpr int MarkCount = 100;

  qint64 Position() const { return FPosition; }
  qint64 Duration() const { return FDuration; }  // x 100000
  int Margin() const { return FMargin; }
  bool Dragging() const { return FDragging; }

  void SetDuration(qint64 d);  // stores d x 100000
  void SetPosition(qint64 p);
  void SetMark(int index, qint64 time);
  // -1 outside 0..99 and while marks 0 and 1 are both 0, else the mark.
  qint64 GetMark(int index) const;
  void ClearMarks();

  // Margin + Position x (width - 2 x Margin) / (Duration / 100000); 0 when that fails.
  int ThumbPixel() const;
  // The position for a client x, limited to 0..duration.
  qint64 PositionFromX(int x) const;

  std::function<void()> OnChange;

 protected:
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;

 private:
  void SetPositionFromX(int x);

  qint64 FPosition = 0;
  qint64 FDuration = 10000000;
  int FMargin = 18;
  std::array<qint64, MarkCount> FMarks{};
  bool FDragging = false;
  int FLastThumbX = -1;
};

class TVolumeTrackBar : public QWidget {
  Q_OBJECT
 public:
  explicit TVolumeTrackBar(QWidget *parent = nullptr);

  int Value() const { return FValue; }
  int Max() const { return FMax; }
  void SetMax(int m) { FMax = m; update(); }
  // Value := v limited to 0..Max; repaints when the thumb moves; OnChange always fires.
  void SetValue(int v);
  int ThumbPixel() const;
  int ValueFromX(int x) const;

  std::function<void()> OnChange;

 protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;

 private:
  void SetValueFromX(int x);

  int FValue = 0, FMax = 100, FMargin = 5;
  bool FDragging = false;
  int FLastThumbX = -1;
};
