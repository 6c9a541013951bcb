/*
 * Splits a marked-up text into words and walks them once with a pen, so that measuring and
 * painting share one layout. SpaceMarkup and MarkupWords do the splitting; MarkupPass moves the
 * pen, switches the font and draws only when it has a painter. A hint window measures without a
 * painter, sizes and places itself, then paints through the same call. TVsHint filters the
 * application's events to show and close that window. The window holds a reference to the Style of
 * TVsHint, so the style must outlive it.
 */
#include "skin/RichHint.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>

// "a<b>c" becomes "a <b> c", so that splitting at blanks alone isolates each tag.
QString SpaceMarkup(const QString &text) {
  QString out;
  out.reserve(text.size() + 16);
  for (QChar c : text) {
    if (c == u'<') out += QLatin1String(" <");
    else if (c == u'>') out += QLatin1String("> ");
    else out += c;
  }
  return out;
}

QStringList MarkupWords(const QString &spaced) {
  QStringList words;
  qsizetype from = 0;
  while (from < spaced.size()) {
    const qsizetype blank = spaced.indexOf(u' ', from);
    const qsizetype end = blank < 0 ? spaced.size() : blank + 1;
    QString word = spaced.mid(from, end - from);
    // Tags are compared whole in MarkupPass::run, so the trailing blank has to go. Plain words
    // keep theirs, as it is the gap to the next word: "a <b> c" gives "a ", "<b>" and "c".
    if (word.contains(u'<') && word.contains(u'>')) word = word.trimmed();
    words << word;
    from = end;
  }
  return words;
}

QString ExtendedHintText(const QString &hint, bool showExtHints, bool twoLineHints) {
  const qsizetype p = hint.indexOf(QLatin1String("<img>1</img>"));
  // A marker at position 0 has no title before it, so such a text is returned as it is, like one
  // without a marker.
  if (p <= 0) return hint;
  const QString head = hint.left(p);
  QString tail = hint.mid(p);
  if (tail.endsWith(u')')) {
    // The last "(" is taken, so earlier brackets in the description stay there. With both switches
    // on, "Open <img>1</img> Opens a file (Ctrl+O)" puts "(Ctrl+O)" behind "Open", then the rule,
    // then the icon and the description.
    const qsizetype open = tail.lastIndexOf(u'(');
    const QString key = open >= 0 ? tail.mid(open) : QString();
    if (open >= 0) tail = tail.left(open);
    if (showExtHints && twoLineHints) return head + u' ' + key + QLatin1String("<hr>") + tail;
    if (showExtHints) return head + u' ' + key + tail;
    return head + u' ' + key;
  }
  if (showExtHints && twoLineHints) return head + QLatin1String("<hr>") + tail;
  if (showExtHints) return head + tail;
  return head;
}

bool ParseMarkupColor(const QString &tagWord, QColor *color) {
  const qsizetype open = tagWord.indexOf(u'"');
  const qsizetype close = open < 0 ? -1 : tagWord.indexOf(u'"', open + 1);
  if (close < 0) return false;
  const QString value = tagWord.mid(open + 1, close - open - 1);
  if (value.size() < 11) return false;
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    // The parts start at characters 0, 4 and 8: "255,128,000" gives 255, 128 and 0. The separators
    // are skipped unchecked, and so is anything after the eleventh character.
    const QString digits = value.mid(i * 4, 3);
    bool ok = false;
    parts[i] = digits.toInt(&ok);
    // The test of the first character refuses "+12", which toInt would accept.
    if (!ok || digits.size() != 3 || parts[i] < 0 || parts[i] > 255 || !digits[0].isDigit()) return false;
  }
  *color = QColor(parts[0], parts[1], parts[2]);
  return true;
}

namespace {

enum class Mode { Hint, Label };

// One pass over the words of a markup text: moves the pen, changes the font, draws the words,
// the rules and the icons (when painting), and measures.
struct MarkupPass {
  Mode mode;
  QPainter *p;
  QFont font;
  QColor border;
  int wrapAt = 0;        // hints: x from which the next word starts a new line
  int labelWidth = 0;    // labels: the control's width
  int ruleEnd = 0;       // rules run from 0 to here
  bool extHints = false;
  bool hasHead = false;
  const QList<QPixmap> *images = nullptr;
  // An x of 4 also marks the start of a line: drawWord tests for it to drop leading blanks, so
  // newLine must set the same value.
  int x = 4, y = 4, maxX = 0, height = 0;
  QColor ink = Qt::black;

  int textHeight() const { return QFontMetrics(font).height(); }
  // In an extended hint with a title, lines below 27 pixels become 26 high, which leaves room for
  // a 22 pixel icon: 15 becomes 26, while 30 stays 30.
  int lineHeight(int h) const { return mode == Mode::Hint && extHints && hasHead && h < 27 ? 26 : h; }
  void rule(int at) {
    if (!p) return;
    p->setPen(border);
    p->drawLine(0, at, ruleEnd, at);
  }
  void newLine(int by) {
    y += by;
    x = 4;
  }

  void run(const QStringList &words) {
    bool iconNext = false;
    for (const QString &word : words) {
      // Taken before the word is handled, so a break uses the height of the font that was in force
      // up to it.
      const int h = textHeight();
      if (iconNext) {
        // The word after "<img>" is an icon number, never drawn as text.
        iconNext = false;
        // The pen moves 32 pixels in all even when the number is bad or there is no painter, so
        // measuring and painting agree. Without extended hints the number is swallowed and takes
        // no room.
        if (extHints) {
          x += 5;
          bool ok = false;
          const int n = word.trimmed().toInt(&ok);
          if (p && ok && images && n >= 0 && n < images->size()) p->drawPixmap(x, y, images->at(n));
          x += 27;
        }
        continue;
      }
      if (word == QLatin1String("<b>")) font.setBold(true);
      else if (word == QLatin1String("</b>")) font.setBold(false);
      else if (word == QLatin1String("<i>")) font.setItalic(true);
      else if (word == QLatin1String("</i>")) font.setItalic(false);
      else if (word == QLatin1String("<u>")) font.setUnderline(true);
      else if (word == QLatin1String("</u>")) font.setUnderline(false);
      else if (word == QLatin1String("<s>")) font.setStrikeOut(true);
      else if (word == QLatin1String("</s>")) font.setStrikeOut(false);
      else if (word == QLatin1String("<a>")) ink = Qt::blue;
      else if (word == QLatin1String("</a>") || word == QLatin1String("</color>")) ink = Qt::black;
      else if (word == QLatin1String("<title>")) font.setBold(true);
      else if (word.startsWith(QLatin1String("<color="))) ParseMarkupColor(word, &ink);  // malformed: ignored
      else if (word == QLatin1String("</title>")) {
        font.setBold(false);
        if (mode == Mode::Hint) {
          newLine(lineHeight(textHeight() + 5));
          rule(y);
          y += 3;
        } else {
          y += textHeight();
          rule(y + 5);
          x = 4;
          y += 8;
        }
      } else if (word == QLatin1String("<br>")) {
        newLine(mode == Mode::Hint ? lineHeight(h) : h);
      } else if (word == QLatin1String("<hr>")) {
        if (mode == Mode::Hint) {
          // With a text height of 14 the step is 19: the rule lies 19 pixels down and the text
          // goes on 6 below it. In an extended hint with a title the step is 26 and the gap 8.
          const int step = lineHeight(h + 5);
          newLine(step);
          rule(y);
          y += step / 3;
        } else {
          // A label's rule is placed from the top of the current line, not below its text, so text
          // standing on that line needs a "<br>" before the "<hr>".
          rule(y + 3);
          x = 4;
          y += 6;
        }
      } else if (word == QLatin1String("<img>")) {
        iconNext = mode == Mode::Hint;
      } else if (word == QLatin1String("</img>")) {
      } else {
        drawWord(word);
      }
      maxX = std::max(maxX, x);
      // Taken with the font the word has left in force; the extra 4 pixels are the margin under
      // the last line.
      height = std::max(height, y + lineHeight(textHeight() + 4));
    }
  }

  void drawWord(const QString &word) {
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(word);
    if (mode == Mode::Hint) {
      // Only the pen's place counts here, not the word's width, so wrapAt is a soft limit: at 300,
      // a 60 pixel word starting at 299 still ends at 359 and the next one wraps. Labels also test
      // the word's end, because their width is fixed.
      if (x >= wrapAt) newLine(lineHeight(fm.height()));
    } else if (x >= labelWidth - 10 || x + w >= labelWidth) {
      newLine(fm.height());
    }
    // A blank word at the start of a line is not drawn.
    if (x == 4 && word.trimmed().isEmpty()) return;
    if (p) {
      p->setFont(font);
      p->setPen(ink);
      p->drawText(QPoint(x, y + fm.ascent()), word);
    }
    x += w;
  }
};

}  // namespace

QList<QPixmap> HintImageList() {
  QList<QPixmap> list;
  for (const QString &sign : {QStringLiteral("?"), QStringLiteral("i")}) {
    QPixmap icon(22, 22);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 70, 160), 1));
    p.setBrush(QColor(40, 120, 220));
    p.drawEllipse(QRectF(1.5, 1.5, 19, 19));
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 22, 22), Qt::AlignCenter, sign);
    // The painter ends before the pixmap is copied into the list, so the copy is made from a
    // finished picture.
    p.end();
    list.append(icon);
  }
  return list;
}

QSize PaintHint(QPainter *painter, const QString &hint, const THintStyle &style) {
  const QString text = ExtendedHintText(hint, style.ShowExtHints, style.TwoLineHints);
  const QString spaced = SpaceMarkup(text);
  MarkupPass pass{Mode::Hint, painter, style.Font, style.ColorBorder};
  pass.wrapAt = style.MaxHeight;
  // This is the width of the whole text set on one line, tags included, so a rule normally reaches
  // past the content and is cut off at the window's edge.
  pass.ruleEnd = QFontMetrics(style.Font).horizontalAdvance(spaced) + 10;
  pass.extHints = style.ShowExtHints;
  // The same test as in ExtendedHintText, made on the raw hint, so lines grow only for texts that
  // were split into title and description.
  pass.hasHead = hint.indexOf(QLatin1String("<img>1</img>")) > 0;
  pass.images = &style.BigImages;
  if (!style.DefaultImage.isNull()) {
    if (painter) painter->drawPixmap(4, 4, style.DefaultImage);
    // Only the first line starts beside the picture; newLine goes back to 4.
    pass.x = style.DefaultImage.width() + 6;
  }
  pass.run(MarkupWords(spaced));
  return QSize(pass.maxX, pass.height);
}

int PaintMarkupLabel(QPainter *painter, const QString &text, const QFont &font, const QColor &border,
                     const QColor &ground, const QSize &size) {
  const QString spaced = SpaceMarkup(text);
  if (painter) painter->fillRect(QRect(QPoint(0, 0), size), ground);
  MarkupPass pass{Mode::Label, painter, font, border};
  pass.labelWidth = size.width();
  pass.ruleEnd = QFontMetrics(font).horizontalAdvance(spaced) + 10;
  pass.run(MarkupWords(spaced));
  return pass.height;
}

QPoint HintPlacement(const QPoint &pointer, const QSize &size, const QRect &monitor) {
  int left = pointer.x() + 10, top = pointer.y() + 20;
  // QRect::right() is the last pixel inside, hence the + 1. On a monitor 1920 wide starting at 0,
  // a hint 200 wide for a pointer at 1900 would end at 2110, so it moves to 1920 - 200 - 10 =
  // 1710.
  if (left + size.width() > monitor.right() + 1) left = monitor.right() + 1 - size.width() - 10;
  if (top + size.height() > monitor.bottom() + 1) top = monitor.bottom() + 1 - size.height() - 20;
  return QPoint(left, top);
}

// --- Hint window -----------------------------------------------------------------------------

TQXHintWindow::TQXHintWindow(const THintStyle &style)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), style_(style) {
  setObjectName(QStringLiteral("QXHintWindow"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_DeleteOnClose);
}

void TQXHintWindow::ShowHint(const QString &hint, const QPoint &pointer) {
  hint_ = hint;
  const QSize content = PaintHint(nullptr, hint, style_);
  const QSize size = content + QSize(4, 4);
  QScreen *screen = QGuiApplication::screenAt(pointer);
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect monitor = screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
  setFixedSize(size);
  move(HintPlacement(pointer, size, monitor));
  show();
  raise();
  // Needed when the window is already visible at the same size and place, as a new text alone
  // would not cause a repaint.
  update();
}

void TQXHintWindow::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), style_.GroundColor);
  PaintHint(&p, hint_, style_);
  p.setPen(style_.ColorBorder);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// --- Application hints -----------------------------------------------------------------------

TVsHint::TVsHint(QObject *owner) : QObject(owner) {
  Style.Font = QApplication::font("QToolTip");
  qApp->installEventFilter(this);
}

TVsHint::~TVsHint() {
  // qApp is null once the application object is gone, which can happen before this object is
  // destroyed.
  if (qApp) qApp->removeEventFilter(this);
  hide();
}

// A closed window is deleted later, from the event loop, so window_ can still point to it for a
// while; the visibility test covers that time.
TQXHintWindow *TVsHint::Window() const { return window_ && window_->isVisible() ? window_.data() : nullptr; }

void TVsHint::hide() {
  if (window_) window_->close();
}

bool TVsHint::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
    case QEvent::ToolTip: {
      auto *widget = qobject_cast<QWidget *>(watched);
      if (!widget) break;
      const QString text = widget->toolTip();
      if (text.isEmpty()) {
        hide();
        // The event is consumed here too, so Qt does not go on to handle the tip itself.
        return true;
      }
      if (!window_) window_ = new TQXHintWindow(Style);
      window_->ShowHint(text, static_cast<QHelpEvent *>(event)->globalPos());
      return true;
    }
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
      // Events of the hint window itself do not close it, and the filter also sees objects that
      // are not widgets. The function then returns false, so the click or key still reaches its
      // target.
      if (watched != window_ && qobject_cast<QWidget *>(watched)) hide();
      break;
    default:
      break;
  }
  return false;
}

// --- Markup label ----------------------------------------------------------------------------

TVsLab::TVsLab(QWidget *parent) : QWidget(parent) {
  resize(300, 25);
  GroundColor = palette().color(QPalette::Button);
  QFont f(QStringLiteral("MS Reference Sans Serif"));
  setFont(f);
}

void TVsLab::SetCaption(const QString &text) {
  caption_ = text;
  // Draws at once instead of waiting for the event loop as update() would.
  repaint();
}

void TVsLab::paintEvent(QPaintEvent *) {
  QPainter p(this);
  PaintMarkupLabel(&p, caption_, font(), ColorBorder, GroundColor, size());
}
