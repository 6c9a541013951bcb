#pragma once
// CQXSimpList: a list of two-line items. An item's text holds fields separated by "|"
// (split as favourites are, FavoritesFile.h): the title drawn in bold, the second line in
// normal type. Selected items get Color_sel with Color_sel_font text, the current item a
// 2-pixel bar in Color_sel_line at its left edge, every item a divider in Color_div.
// GUI thread.
#include <QListWidget>

class CQXSimpList : public QListWidget {
  Q_OBJECT
 public:
  explicit CQXSimpList(QWidget *parent);

  // Colours as VCL colour values (BGR); index 0 divider, 1 selection, 2 selected text,
  // 3 focus bar. Another index changes nothing. Repaints.
  void SetColor(int index, int value);
  int Color(int index) const;
  // Height of an item: two text lines and a margin, at least 40 pixels.
  int ItemHeight() const;

 Q_SIGNALS:
  void mouseEntered();
  void mouseLeft();

 protected:
  void enterEvent(QEnterEvent *e) override;
  void leaveEvent(QEvent *e) override;

 private:
  int colors_[4] = {15780517, 15780517, 0, 16711680};
};
