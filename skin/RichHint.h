#pragma once
// Rich hints: the player's tooltips and markup labels drawn from a small markup of tags
// written in the text ("<b>", "<i>", "<u>", "<s>", "<a>", "<title>", "<color=\"r,g,b\">",
// "<br>", "<hr>", "<img>n</img>"; tags are matched exactly, in lower case).
//
// TVsHint replaces the application's tooltips while it lives: every widget's toolTip() is
// shown in a TQXHintWindow beside the mouse pointer. The main window makes one. TVsLab is a
// label that draws the same markup. The layout is a pure function of the text, the fonts and
// the style, so tests measure and paint it into images. GUI thread only.
#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPainter;

// How a hint is laid out and drawn.
struct THintStyle {
  QColor ColorBorder = QColor(166, 202, 240);  // rules (sky blue)
  QColor GroundColor = Qt::white;             // background
  QFont Font;                                 // text font
  int MaxHeight = 300;                        // the line width at which the text wraps
  bool ShowExtHints = false;                  // the description after the title is shown
  bool TwoLineHints = true;                   // a rule between title and description
  QList<QPixmap> BigImages;                   // icons of "<img>n</img>"
  QPixmap DefaultImage;                       // drawn at the top left when set
};

// Every tag made a word of its own: a blank before each "<" and after each ">".
QString SpaceMarkup(const QString &text);
// The words of a spaced text, each up to and including the next blank; a word holding both
// "<" and ">" (a tag) is trimmed.
QStringList MarkupWords(const QString &spaced);
// The text of an extended hint ("title <img>1</img> description (chord)"), by the two
// switches: the chord moves up behind the title, the description follows (after a rule when
// two-line hints are on) or is left out. Other texts keep their words.
QString ExtendedHintText(const QString &hint, bool showExtHints, bool twoLineHints);
// The colour of a "<color=...>" word: three decimal numbers of three digits at the value's
// characters 1-3, 5-7 and 9-11. False, and `color` unchanged, for any other value.
bool ParseMarkupColor(const QString &tagWord, QColor *color);

// Lays out a hint and paints it when `painter` is given; returns the measured content size
// (the window is 4 pixels larger each way).
QSize PaintHint(QPainter *painter, const QString &hint, const THintStyle &style);
// Paints a markup label of `size` with `font` (wrapping at its width); returns the lowest
// point reached.
int PaintMarkupLabel(QPainter *painter, const QString &text, const QFont &font, const QColor &border,
                     const QColor &ground, const QSize &size);
// The program's hint image list: 22 x 22 icons for "<img>n</img>" (0 a question mark, 1 the
// information sign that leads the description of an extended hint).
QList<QPixmap> HintImageList();
// Where a hint of `size` goes for the mouse at `pointer` on a screen of `monitor`: 10 pixels
// right and 20 below the pointer, moved back inside the monitor's right and bottom edges.
QPoint HintPlacement(const QPoint &pointer, const QSize &size, const QRect &monitor);

// A tooltip window that draws one rich hint.
class TQXHintWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TQXHintWindow(const THintStyle &style);
  // Lays out `hint`, sizes the window to it and shows it beside `pointer`.
  void ShowHint(const QString &hint, const QPoint &pointer);
  QString Hint() const { return hint_; }

 protected:
  void paintEvent(QPaintEvent *) override;

 private:
  const THintStyle &style_;
  QString hint_;
};

// The application's rich hints while it lives.
class TVsHint : public QObject {
  Q_OBJECT
 public:
  explicit TVsHint(QObject *owner);
  ~TVsHint() override;
  THintStyle Style;
  // The hint window while a hint is shown (for tests), else null.
  TQXHintWindow *Window() const;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void hide();
  QPointer<TQXHintWindow> window_;
};

// A label that draws markup.
class TVsLab : public QWidget {
  Q_OBJECT
 public:
  explicit TVsLab(QWidget *parent = nullptr);
  void SetCaption(const QString &text);
  QString Caption() const { return caption_; }
  QColor ColorBorder = QColor(166, 202, 240);
  QColor GroundColor;

 protected:
  void paintEvent(QPaintEvent *) override;

 private:
  QString caption_;
};
