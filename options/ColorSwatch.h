#pragma once
// ColorSwatch: the small colour shapes of the options pages. GUI thread only.
#include <QWidget>

namespace qx::options {

// A colour swatch: a frame drawn in a colour and line style (Frame), a filled circle (Round)
// or a filled box (Box); a press emits clicked() for the page to offer a colour.
class ColorSwatch : public QWidget {
  Q_OBJECT
 public:
  enum class Shape { Frame, Round, Box };
  explicit ColorSwatch(const QString &name, Shape shape = Shape::Frame, QWidget *parent = nullptr);
  // Colour as a settings colour value (red in the low byte); style 0 dashes, 1 dots, else solid.
  int ColorValue() const { return color_; }
  void SetColorValue(int value);
  int LineStyle() const { return style_; }
  void SetLineStyle(int style);

 Q_SIGNALS:
  void clicked();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;

 private:
  Shape shape_;
  int color_ = 0;
  int style_ = 2;
};

}  // namespace qx::options
