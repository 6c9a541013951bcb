/*
 * Setters store the sample text, numbering, font and colours and call update(), so painting
 * happens later in the event loop and several changes in a row can share one repaint.
 */
#include "options/PlaylistPreview.h"

#include <QPainter>

#include <cmath>

namespace qx::options {

PlaylistPreview::PlaylistPreview(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("lbPList"));
  setMinimumHeight(120);
  colors_.background = Qt::black;
  colors_.text = Qt::cyan;
  colors_.cursor = Qt::blue;
  colors_.playing = Qt::white;
  colors_.missing = Qt::cyan;
  colors_.repeat = Qt::yellow;
}

void PlaylistPreview::SetRows(const QString &sampleText, bool numbers) {
  sample_ = sampleText;
  numbers_ = numbers;
  update();
}

void PlaylistPreview::SetPreviewFont(const QFont &font) {
  font_ = font;
  update();
}

void PlaylistPreview::SetColors(const PreviewColors &colors) {
  colors_ = colors;
  update();
}

int PlaylistPreview::RowHeight() const {
  // A QFont sized in pixels reports pointSize() as -1, so pixelSize() is used then. Size 12 gives
  // 19.5, rounded to 20; the floor of 1 keeps rows from collapsing.
  const int size = font_.pointSize() > 0 ? font_.pointSize() : font_.pixelSize();
  return std::max(1, int(std::lround(size * 1.625)));
}

QString PlaylistPreview::RowText(int row) const {
  const QString text = sample_ + QString::number(row);
  // The text goes in last, so a "%1" inside the sample is not replaced. Row 3 of "Song" reads
  // "03.Song3".
  return numbers_ ? QStringLiteral("0%1.%2").arg(row).arg(text) : text;
}

void PlaylistPreview::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), colors_.background);
  const int h = RowHeight();
  for (int row = 1; row <= kRows; ++row) {
    const QRect r(0, (row - 1) * h, width(), h);
    const bool cursor = row == 2;
    p.fillRect(r, cursor ? colors_.cursor : colors_.background);
    // Work on a copy, since strike-out must affect row 4 alone.
    QFont f = font_;
    QColor c = colors_.text;
    if (row == 1) c = colors_.playing;
    if (row == 4) {
      c = colors_.missing;
      f.setStrikeOut(colors_.strikeOutMissing);
    }
    if (row == 5) c = colors_.repeat;
    p.setFont(f);
    p.setPen(c);
    p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, RowText(row));
  }
}

}  // namespace qx::options
