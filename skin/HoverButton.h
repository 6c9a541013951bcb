#pragma once
// THoverButton: a picture button of the built-in layout. Its looks are six cells stacked in
// one column of the shared button picture (SkinWindowState().ButtonPicture), each of the
// button's height: 0 normal, 1 hovered, 2 disabled, 3 down or pressed, 4 down or pressed and
// hovered, 5 disabled while down. A left click (press and release over the button while it is
// enabled) posts its command to the main window.
#include <QImage>
#include <QWidget>

class THoverButton : public QWidget {
  Q_OBJECT
 public:
  explicit THoverButton(QWidget *parent = nullptr);

  int SpriteX = 0;
  int CommandId = 0;

  bool Hovered() const { return FHovered; }
  bool IsEnabled() const { return FEnabled; }
  bool Pressed() const { return FPressed; }
  bool Down() const { return FDown; }
  void SetDown(bool v);
  void SetEnabled(bool v);
  void SetHover(bool v);
  void SetPressed(bool v);
  // A picture drawn behind the button (at (0,-1) and (1,-1)); null: none.
  void SetBackground(const QImage &img);

  // The look row for the current state.
  int LookRow() const;

 protected:
  void paintEvent(QPaintEvent *) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void enterEvent(QEnterEvent *e) override;
  void leaveEvent(QEvent *e) override;

 private:
  bool FHovered = false, FEnabled = true, FPressed = false, FDown = false;
  QImage FBackground;
};

// Draws the part `part` of `picture` at `at`, leaving out the pixels of the picture's
// transparent colour (its pixel (771,121); none when the picture is smaller).
class QPainter;
void DrawSkinPart(QPainter &p, const QImage &picture, const QRect &part, const QPoint &at);
