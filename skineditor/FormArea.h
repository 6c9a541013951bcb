#pragma once
// The area dialog: adds a rectangle (AREA) to a skin picture or changes one. The picture is
// shown darkened except for the chosen rectangle, which can be dragged by its edges, corners
// and inside, moved and resized with the arrow keys, or typed in. Created once by the main
// window and reused; modal; GUI thread only.
//
// Entry point for other dialogs (the pickers of the control dialogs) and the preview's logo:
//   TFormArea::editArea(main, imageId, areaId)
// opens the dialog on that area (only its rectangle can change) and returns true when the
// user applied a change.
#include <QDialog>
#include <QImage>
#include <QRect>

class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QScrollArea;

namespace qx::skineditor {

class TFormMain;

// The rectangle being edited, kept inside a picture of picW x picH. Right and bottom are
// exclusive. Pure value logic, so the mouse and key rules can be tested without a window.
struct AreaSelection {
  int left = 0, top = 0, right = 50, bottom = 50;
  int picW = 0, picH = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  // Which part of the rectangle a point hits: 1-9 as on a keypad read top-left to
  // bottom-right (5 inside), 0 outside; the tolerance is 2 pixels.
  int hitTest(int x, int y) const;
  // Drags `handle` by dx, dy from `grab` (the rectangle when the drag began).
  void drag(int handle, const AreaSelection &grab, int dx, int dy);
  // One arrow key (Qt::Key_Up/Down/Left/Right) with its modifiers: Ctrl moves the right or
  // bottom side, Alt the left or top side, Shift grows (Up, Right) or shrinks (Down, Left),
  // a plain arrow moves the rectangle.
  void key(int qtKey, Qt::KeyboardModifiers mods);
  // Sets the rectangle from typed values and keeps it inside the picture; w, h of the
  // previous rectangle are the size a side snaps back to at an edge.
  void typed(int l, int t, int w, int h);
  // A rectangle wider or higher than the picture spans the whole picture that way.
  void fitToPicture();

 private:
  // Pushes the rectangle back inside the picture keeping size w x h, then keeps it at least
  // one pixel wide and high.
  void clampKeepSize(int w, int h);
};

class TFormArea : public QDialog {
  Q_OBJECT
 public:
  TFormArea(TFormMain &main, QWidget *parent);

  // Mode 2 entry point; see the file comment.
  static bool editArea(TFormMain &main, const QString &imageId, const QString &areaId);

  // 0 add under the selected picture node, 1 edit the selected area node, 2 edit the picked
  // area (pickedArea, an Areas slot). Set before the dialog is shown.
  int mode = 0;
  int pickedArea = -1;

  void UpdateLang();
  // Rebuilds the dialog from the mode (run when shown).
  void FormShow();
  // Checks and stores; false when a check failed or the table is full (the dialog stays).
  bool btApplyClick();
  void setDarkness(int percent);
  void chooseImage(const QString &id);
  // The text of the last check message ("" when none).
  QString lastHint;

  AreaSelection sel;
  // The picture as shown: darkened outside the selection, framed by a dotted line.
  QImage shown() const;
  // Paints the part `clip` of the picture as shown (the picture box paints only what it
  // shows, so a large picture costs no copy per key).
  void paintPicture(QPainter &p, const QRect &clip) const;
  void mousePress(Qt::MouseButton b, const QPoint &p);
  void mouseMove(const QPoint &p);
  void mouseRelease(Qt::MouseButton b);

  QComboBox *cbIDFile = nullptr;
  QLineEdit *leAreaID = nullptr, *seLeft = nullptr, *seTop = nullptr, *seWidth = nullptr,
            *seHeight = nullptr, *seDark = nullptr, *leCurPosX = nullptr, *leCurPosY = nullptr;
  QPushButton *btApply = nullptr, *btCancel = nullptr;
  QWidget *imInput = nullptr;

 protected:
  bool eventFilter(QObject *o, QEvent *e) override;
  void showEvent(QShowEvent *e) override;
  void closeEvent(QCloseEvent *e) override;

 private:
  void loadPicture(const QString &id, bool scroll);
  void renewShaded();
  void drawSelection();
  void writeSpins();
  void spinChanged(QLineEdit *changed);
  // True when the rectangle lies on the picture, at least one pixel wide and high.
  bool onPicture(int l, int t, int w, int h) const;
  void keyArrow(int key, Qt::KeyboardModifiers mods);

  TFormMain &m_main;
  // The dotted frame's rectangle as last painted, to repaint only what a change touches.
  QRect frameRect() const;
  QImage m_plain, m_shaded;
  qint64 m_shadedOf = 0;  // cache key of the picture m_shaded was made from
  int m_shadedDark = -1;
  bool m_plainShown = false;  // the right button held: the picture without shading
  QRect m_painted;
  int m_editedArea = -1;
  int m_dragHandle = 0;
  QPoint m_dragStart;
  AreaSelection m_grab;
  bool m_armed = false;
  QScrollArea *ScrollBoxImage = nullptr;
  QLabel *lbInputPic = nullptr, *lbAreaID = nullptr, *lbLeft = nullptr, *lbTop = nullptr,
         *lbWidth = nullptr, *lbHeight = nullptr, *lbNote = nullptr, *lbDark = nullptr;
};

}  // namespace qx::skineditor
