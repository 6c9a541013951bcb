#pragma once
// The imitation of the player's large-type file-open and subtitle-open windows: a caption, a
// drive list, a folder list and sample buttons, drawn only in the 20 colours of their colour
// set ("FOD_TV" or "SOD_TV"). They exist to show those sets while the user edits them. Child
// widgets of the editor's preview area, owned by it; GUI thread only.
#include <QWidget>
#include <array>

class QLabel;

namespace qx::skineditor {

class TLng;

// One of the two sample lists: rows 30 pixels high, coloured by the owner's set.
class ChooserList : public QWidget {
  Q_OBJECT
 public:
  enum Kind { Drives, Dirs };
  ChooserList(QWidget *parent, Kind kind, const std::array<QRgb, 20> &colors);
  QStringList rows;
  int selectedRow = -1;
  bool hovered() const { return m_hover; }
  // The fill and text colour of row `row` in the current mouse state.
  QRgb fillOf(int row) const;
  QRgb textOf(int row) const;

 protected:
  void paintEvent(QPaintEvent *) override;
  void enterEvent(QEnterEvent *) override;
  void leaveEvent(QEvent *) override;

 private:
  Kind m_kind;
  const std::array<QRgb, 20> &m_colors;
  bool m_hover = false;
};

class TFormFOD : public QWidget {
  Q_OBJECT
 public:
  // `subtitles`: the subtitle-open variant (subtitle sample files, no add-to-list button).
  TFormFOD(QWidget *parent, bool subtitles);
  void UpdateLang(const TLng &lng);
  // Takes the colour set and repaints when it changed.
  void setColors(const std::array<QRgb, 20> &colors);

  std::array<QRgb, 20> Colors{};
  QLabel *lbCaption = nullptr;
  ChooserList *lbDrive = nullptr, *lbDir = nullptr;
  QLabel *bt1 = nullptr, *bt2 = nullptr, *bt3 = nullptr;  // bt1 is null in the subtitle variant
  bool isSubtitles() const { return m_subtitles; }

 protected:
  void paintEvent(QPaintEvent *) override;
  void showEvent(QShowEvent *) override;
  void resizeEvent(QResizeEvent *) override;
  bool eventFilter(QObject *o, QEvent *e) override;

 private:
  void applyColors();
  bool m_subtitles;
};

}  // namespace qx::skineditor
