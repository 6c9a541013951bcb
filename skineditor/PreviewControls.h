#pragma once
// The preview's imitations of the player's skin controls: button, panel, seek bar, volume
// slider and text. Each paints from pictures cut out of the skin (the preview builder puts
// them in), shows a dotted frame while it is the selected element, is dragged with the right
// or middle button and opens its element's dialog on a double-click, all through PreviewHost.
// Widgets are owned by their Qt parent; GUI thread only.
#include <QImage>
#include <QWidget>
#include <vector>

namespace qx::skineditor {

class PreviewClock;
class TOptiFont;

// What the controls ask of the editor's main window.
class PreviewHost {
 public:
  virtual ~PreviewHost() = default;
  virtual void CtlMouseDown(QWidget *sender, Qt::MouseButton button, const QPoint &pos) = 0;
  virtual void CtlMouseMove(QWidget *sender, const QPoint &pos) = 0;
  virtual void PropertyClick(QWidget *sender) = 0;
  virtual PreviewClock &previewClock() = 0;
  // Preview colour `row` of the main preview window (0-79), as a colour.
  virtual QColor previewColor(int row) const = 0;
  // True while the editor's main window (or the text dialog) is the active window.
  virtual bool editorActive() const = 0;
};

// The common mouse protocol: press selects and may start a drag, double-click opens the dialog.
class OptiControl : public QWidget {
  Q_OBJECT
 public:
  OptiControl(PreviewHost *host, QWidget *parent, const QColor &plain);
  bool Focused = false;
  bool Dragging = false;
  void setFocusedMark(bool on) {
    Focused = on;
    update();
  }
  // While true (a snapshot of the preview is being taken) no control draws its selection mark
  // and texts take the caption's active colour: the snapshot shows the skin as the player
  // draws it in use, whichever window has the focus at the time.
  static bool s_snapshot;

 protected:
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  // The press that completes a double-click is not a press: it opens the dialog.
  void mouseDoubleClickEvent(QMouseEvent *e) override;
  // Mouse steps: a control that does not react to the mouse (a picture, a text) ignores them.
  virtual void pressed(Qt::MouseButton, const QPoint &) {}  // static controls ignore presses
  virtual void moved(const QPoint &) {}  // only dragged controls follow the mouse
  virtual void released() {}  // static controls ignore releases
  void paintPlain(QPainter &p);
  void paintFocus(QPainter &p);
  PreviewHost *m_host;
  QColor m_plain;
};

class TOptiBtn : public OptiControl {
  Q_OBJECT
 public:
  TOptiBtn(PreviewHost *host, QWidget *parent);
  QImage Picture;
  bool Pressed = false, Down = false, Toggle = false;
  // Hover as the paint sees it; tests set it, else the pointer decides.
  int forcedHover = -1;

 protected:
  void paintEvent(QPaintEvent *) override;
  void pressed(Qt::MouseButton, const QPoint &) override;
  void released() override { Pressed = false; }
};

class TOptiPanel : public OptiControl {
  Q_OBJECT
 public:
  TOptiPanel(PreviewHost *host, QWidget *parent);
  QImage Picture;

 protected:
  void paintEvent(QPaintEvent *) override;
};

// The seek bar's scale for a bar R pixels wide and a film of `length` microseconds: the step
// between labels (microseconds) and the labels' x positions. Empty for a zero length.
struct SeekScale {
  int64_t step = 0;
  std::vector<int> labelX;
};
SeekScale seekScale(int width, int64_t length);
// The label of time `t` (microseconds) on the seek bar: "HH:MM:SS", rounded to the second.
QString seekLabel(int64_t t);

class TOptiSeeker : public OptiControl {
  Q_OBJECT
 public:
  TOptiSeeker(PreviewHost *host, QWidget *parent);
  QImage BgPicture, FillPicture, ThumbPicture, LoTickPicture, HiTickPicture;
  int SplitX = 0, SplitY = 0;
  const TOptiFont *Font = nullptr;
  int64_t Length = 0, Position = 0;
  bool Scrubbing = false;
  // Sets the clock's position from a mouse x: (x - 12) of (width - 24), clamped to the film.
  void SetPositionFromX(int x);

 protected:
  void paintEvent(QPaintEvent *) override;
  void pressed(Qt::MouseButton, const QPoint &) override;
  void moved(const QPoint &) override;
  void released() override { Scrubbing = false; }

 private:
  void label(QPainter &p, int x, const QString &text);
};

class TOptiSlider : public OptiControl {
  Q_OBJECT
 public:
  TOptiSlider(PreviewHost *host, QWidget *parent);
  QImage BgPicture, FillPicture, ThumbPicture;
  int SplitX = 0, SplitY = 0;
  int Percent = 40;
  bool Scrubbing = false;
  // Percent = (100 x - 400) / (width - 10), clamped to 0..100; a slider 10 wide or less
  // reads 0 left of its middle and 100 from it on.
  void SetPercentFromX(int x);

 protected:
  void paintEvent(QPaintEvent *) override;
  void pressed(Qt::MouseButton, const QPoint &) override;
  void moved(const QPoint &) override;
  void released() override { Scrubbing = false; }
};

class TOptiText : public OptiControl {
  Q_OBJECT
 public:
  TOptiText(PreviewHost *host, QWidget *parent);
  QString Text, ShownText;
  QString FontName = QStringLiteral("Tahoma");
  int FontSize = 8, Bold = 1, TopDelta = 0;
  const TOptiFont *BitmapFont = nullptr;
  QImage Picture;
  int SplitX = 0, SplitY = 0;

 protected:
  void paintEvent(QPaintEvent *) override;
};

}  // namespace qx::skineditor
