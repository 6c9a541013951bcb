#pragma once
// TOptiText: a skin text ("Text"). It shows its template ("text") with the title and time
// placeholders expanded, refreshed on every tick of the core notifier, either with the
// skin's bitmap font named by "font" or, when the skin has no such font, with a system font
// in the skin's text style (the first text of the skin that carries "fontsz", "font",
// "top_delta" or "bold" sets that part of the style for all texts).
#include "skin/OptiBuilder.h"

class TOptiText : public QWidget {
  Q_OBJECT
 public:
  explicit TOptiText(QWidget *parent = nullptr);
  ~TOptiText() override;

  std::unique_ptr<TOptiFont> Font;
  QString Template, Shown;
  TOptiArea Background;
  QPoint Split;

  // Shown := the template expanded; repaints only when the text changed, so that the notifier's
  // ticks cost no drawing while nothing moves.
  void Refresh();
  // Shown := the template expanded, without repainting; true when it changed (the caller draws).
  bool Expand();
  // The system font of texts drawn without a skin font, from the skin text style.
  static QFont SystemFont();
  // `text` cut with "..." to fit `room` pixels (unchanged when it fits).
  static QString Elide(const QString &text, const QFontMetrics &fm, int room, bool *cut = nullptr);

 protected:
  void paintEvent(QPaintEvent *) override;

 private:
  // The system-font text as last laid out (font, cut to the room, placed): a repaint of the
  // same text at the same width and style draws it without measuring it again.
  struct Layout {
    QString shown;
    int width = -1;
    int top = 0;
    bool minimal = false;
    QFont font;
    QString text;
    QPoint at;
  };
  const Layout &layoutFor(bool minimal);
  Layout layout_;
};

class TOptiTextWrapper : public TOptiWrapper {
 public:
  void Build() override;
  TOptiText *Text = nullptr;
};
