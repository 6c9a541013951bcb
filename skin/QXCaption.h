#pragma once
// TQXCaption: the caption bar at the top of the main window. It fills itself with the
// caption colour of the built-in button picture (or, when the branded border draws it, with
// the strip taken from the border's picture) and shows the window title centred, cut with
// "..." when it does not fit. A double click on it runs command 202 (full screen).
#include <QImage>
#include <QString>
#include <QWidget>

class TQXCaption : public QWidget {
  Q_OBJECT
 public:
  explicit TQXCaption(QWidget *parent = nullptr);

  QString Text() const { return FText; }
  void SetText(const QString &text);
  bool Active() const { return FActive; }
  // On a change: stores it, gives the caption's hover buttons the matching background and
  // repaints.
  void SetActive(bool active);
  bool DrawnByBorder = false;
  QImage ActiveBitmap, InactiveBitmap;

  // The text as drawn in a caption `width` pixels wide with `fm`: cut with "..." when wider
  // than width - 89.
  static QString FitText(const QString &text, const QFontMetrics &fm, int width);
  static QFont CaptionFont();

 protected:
  void paintEvent(QPaintEvent *) override;
  void mouseDoubleClickEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;

 private:
  QString FText;
  bool FActive = true;
  bool FDoubleClicked = false;
};

// Pixel (x, y) of the built-in button picture; `fallback` when the picture is smaller.
QColor ButtonPicturePixel(int x, int y, const QColor &fallback = Qt::black);
