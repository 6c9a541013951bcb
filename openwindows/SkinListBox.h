#pragma once
// The list controls of the large-type choosers: TSkinScroll, a vertical scroll bar drawn
// entirely from a skin picture and repeating while an arrow or the track is held, and
// TjsListBox, a virtual list of large rows that asks its owner for each visible row's text,
// colour and picture. GUI thread.
//
// A scroll skin is five columns of SkinWidth pixels by two rows of SkinHeight pixels:
// column 0 the up (row 0) and down (row 1) arrows, column 1 the same pressed, column 2 the
// thumb's grip (row 1 while dragged), column 3 the thumb's body with 3-pixel caps (row 1 while
// dragged), column 4 row 0 the track. The program's own skin is the resource ":/skin/Scroll".
#include <QColor>
#include <QFont>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>

class TSkinScroll : public QWidget {
 public:
  explicit TSkinScroll(QWidget *parent = nullptr);

  // Takes a skin; -1 for a size divides the picture (height by 2, width by 5). False for a
  // picture too small to hold the pieces.
  bool LoadSkin(const QImage &skin, int skinWidth = -1, int skinHeight = -1);
  int SkinWidth() const { return skinWidth_; }
  int SkinHeight() const { return skinHeight_; }
  bool HasSkin() const { return !skin_.isNull(); }

  int Position() const { return position_; }
  void SetPosition(int value);
  int Length() const { return length_; }
  void SetLength(int value);
  int SmallChange() const { return smallChange_; }
  void SetSmallChange(int v) { smallChange_ = std::max(1, v); }
  int LargeChange() const { return largeChange_; }
  void SetLargeChange(int v) { largeChange_ = std::max(1, v); }
  // The repeat interval while an arrow or the track is held (ms).
  void SetScrollSpeedDelay(int ms) { timer_.setInterval(std::max(1, ms)); }
  int ScrollSpeedDelay() const { return timer_.interval(); }

  // The thumb as last painted (top and height in pixels).
  int ThumbTop() const { return thumbTop_; }
  int ThumbSize() const { return thumbSize_; }

  // Called when the position changes.
  std::function<void()> OnChenge;

  // One repeat step (the timer's tick).
  void DoTimer();

 protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;

 private:
  void layoutThumb();
  void changed();
  int span() const;

  QImage skin_;
  int skinWidth_ = 15, skinHeight_ = 17;
  int position_ = 0, length_ = 100, smallChange_ = 1, largeChange_ = 5;
  int thumbTop_ = 0, thumbSize_ = 7;
  int mouseY_ = 0, dragOffset_ = 0;
  bool upPressed_ = false, downPressed_ = false, paging_ = false, dragging_ = false;
  QTimer timer_;
};

class TjsListBox : public QWidget {
 public:
  explicit TjsListBox(QWidget *parent = nullptr);

  // The owner's rows: text, and optionally a colour of the row's own (left invalid for none)
  // and a picture.
  std::function<void(int index, QColor *fontColor, QString *text, QImage *picture)> OnGetItems;
  // Before the index changes (the old index still set), and after (the new one set).
  std::function<void()> OnItemIndexChanged, OnItemIndexChange;
  std::function<void()> OnDblClick, OnClick;

  int ItemIndex() const { return itemIndex_; }
  // Clamped to the rows; scrolls so that the row shows.
  void SetItemIndex(int value);
  int ItemsCount() const { return itemsCount_; }
  void SetItemsCount(int value);
  int ItemHeight() const { return itemHeight_; }
  // Raised (never lowered) to what the type and the picture need.
  void SetItemHeight(int value);
  void SetListFont(const QFont &font);
  void SetShowSign(bool on);
  void SetPictureSize(int w, int h);
  void SetWheelScroll(bool on) { wheelScroll_ = on; }
  // While set, clicks on the rows are ignored.
  void SetIgnoreClicks(bool on) { ignoreClicks_ = on; }
  bool IgnoreClicks() const { return ignoreClicks_; }

  QColor BackColor, SelectedColor = QColor(0x00, 0x80, 0xC0), FontColorUnderSelected = Qt::white;
  // Invalid in either: no folder/file colouring.
  QColor DirectoriesColor, FilesColor;
  QColor FontColor = Qt::red;

  int VisibleRows() const;
  int TopRow() const { return scroll_->Position() / 8; }
  TSkinScroll *Scroll() const { return scroll_; }
  // The colour a row's text is drawn in (selection, the owner's colour, folder/file colouring).
  QColor TextColor(int index, const QColor &ownColor, const QString &text) const;

 protected:
  void paintEvent(QPaintEvent *) override;
  void resizeEvent(QResizeEvent *) override;
  void keyPressEvent(QKeyEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseDoubleClickEvent(QMouseEvent *e) override;
  void wheelEvent(QWheelEvent *e) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  void updateMetrics();
  void updateScroll();

  TSkinScroll *scroll_ = nullptr;
  QFont signFont_;
  int itemIndex_ = 0, itemsCount_ = 3, itemHeight_ = 0;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  bool showSign_ = true, wheelScroll_ = true, ignoreClicks_ = false;
};
