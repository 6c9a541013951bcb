#pragma once
// TOptiSeeker: the skin's seek bar ("Seeker"). It shows the playing file's position over a
// time scale with the bookmarks of the playing entry, and seeks the player when clicked or
// dragged. The core notifier's ticks repaint it where its look changed.
//
// Position and Duration are kept in ten-thousandths of a millisecond; without a loaded file
// the bar shows position 0 of 100.
#include "skin/OptiBuilder.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QStaticText>

class TOptiSeeker : public QWidget {
  Q_OBJECT
 public:
  explicit TOptiSeeker(QWidget *parent = nullptr);
  ~TOptiSeeker() override;

  TOptiArea Background, Fill, Thumb, LowTick, HighTick;
  QPoint Split;
  std::unique_ptr<TOptiFont> Font;
  qint64 Position = 0, Duration = 100;
  QRect Bar;
  bool Dragging = false;

  // Shared by all seek bars: a seek is due at the next pointer position; tick marks are
  // not drawn (the second scale pass over the thumb).
  static bool SeekRequested;
  static bool TicksHidden;

  // The scale step for a bar of usable length `f` and a duration (both in the bar's units),
  // raised to the next ladder value (1 s ... 5 h).
  static qint64 ScaleStep(qint64 duration, int f, bool largeFont);
  // Label text of time `t` (ten-thousandths of a millisecond) for label index `i`.
  static QString LabelText(qint64 t, int i, bool largeFont);
  // Large-font labels are drawn within the rows 0 .. kLabelBand - 1, clear of the ticks at
  // row 7 and below: the font (Tahoma 7 pt, or a stand-in scaled to fit) and the baseline.
  static constexpr int kLabelBand = 6;
  static QFont LargeLabelFont();
  static int LargeLabelBaseline(const QFont &font);
  // The seek target (ms) of client x for a duration of `durationMs`.
  qint64 TargetForX(int x, qint64 durationMs) const;

 protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;

 private:
  void DrawScale(QPainter &p);
  void DrawLabel(QPainter &p, const QString &text, int x);
  // The laid-out text of a large-font label: shaping it is most of a paint, and the bar
  // repaints whenever the thumb moves a pixel.
  const QStaticText &LabelLayout(const QString &text, const QFont &font);
  void SeekTo(int x);
  // The core notifier's tick: repaints what changed since the last paint.
  void Refresh();

  // What a paint shows: the core notifier's ticks repaint only when it differs from the last
  // paint (the thumb moved by a pixel, the duration or the loaded state changed).
  struct Look {
    bool loaded = false, withPlayer = false;
    qint64 position = 0, duration = 100, thumb = 0;
    int width = 0;
    bool operator!=(const Look &o) const {
      return loaded != o.loaded || withPlayer != o.withPlayer || duration != o.duration ||
             thumb != o.thumb || (position != 0) != (o.position != 0) || width != o.width;
    }
  };
  Look CurrentLook() const;
  Look FPainted;
  // The look the pending repaint of a part of the bar was asked for: that part is painted
  // with it, so it joins the pixels the last paint left around it.
  Look FWanted;

  int FLastX = 0;
  QImage FMarker;  // 5 x 3 bookmark marker of one particular skin
  bool FMarkerPainted = false;
  QHash<QString, QStaticText> FLabelLayouts;
};

class TOptiSeekerWrapper : public TOptiWrapper {
 public:
  void Build() override;
  TOptiSeeker *Seeker = nullptr;
};
