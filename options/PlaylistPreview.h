#pragma once
// PlaylistPreview ("lbPList"): the Playlist page's sample of the playlist grid. Seven rows stand
// for entries: row 2 is the cursor row, row 1 the playing entry, row 4 an entry whose file is
// missing (struck out when asked) and row 5 an entry set to repeat. Each row reads the sample
// text followed by its number, with "0n. " before it when numbers are shown. The row height is
// the font size times 1.625, rounded. The page sets the colours; painting only reads them.
// GUI thread.
#include <QColor>
#include <QFont>
#include <QWidget>

namespace qx::options {

struct PreviewColors {
  QColor background, text, cursor, playing, missing, repeat;
  bool strikeOutMissing = true;
};

class PlaylistPreview : public QWidget {
  Q_OBJECT
 public:
  explicit PlaylistPreview(QWidget *parent = nullptr);

  void SetRows(const QString &sampleText, bool numbers);
  void SetPreviewFont(const QFont &font);
  QFont PreviewFont() const { return font_; }
  void SetColors(const PreviewColors &colors);
  const PreviewColors &Colors() const { return colors_; }
  int RowHeight() const;
  QString RowText(int row) const;  // row 1..7
  static constexpr int kRows = 7;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QFont font_;
  PreviewColors colors_;
  QString sample_;
  bool numbers_ = true;
};

}  // namespace qx::options
