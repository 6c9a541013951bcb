/*
 * Implements a skinned scroll bar and a list that holds no rows, only a count, an index and a row
 * height, and fetches row contents while painting. The bar's position is the list's single record
 * of where it is scrolled, at 8 units a row. Changes of type, picture, count or size go through
 * updateScroll, which sets the bar's length and visibility. The bar answers through OnChenge,
 * which repaints the list. Mouse presses on the bar set flags that a timer then acts on until
 * release.
 */
#include "openwindows/SkinListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// TSkinScroll

TSkinScroll::TSkinScroll(QWidget *parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  timer_.setInterval(100);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { DoTimer(); });
  LoadSkin(QImage(QStringLiteral(":/skin/Scroll")));
  resize(skinWidth_, 200);
}

// A refused picture leaves the present skin and sizes in place. With the default sizes a picture
// of 75 by 34 gives pieces of 15 by 17.
bool TSkinScroll::LoadSkin(const QImage &skin, int skinWidth, int skinHeight) {
  if (skinWidth < 0) skinWidth = skin.width() / 5;
  if (skinHeight < 0) skinHeight = skin.height() / 2;
  if (skin.isNull() || skinWidth < 1 || skinHeight < 1 || skin.width() < 5 * skinWidth ||
      skin.height() < 2 * skinHeight)
    return false;
  skin_ = skin.convertToFormat(QImage::Format_RGB32);
  skinWidth_ = skinWidth;
  skinHeight_ = skinHeight;
  setFixedWidth(skinWidth_);
  update();
  return true;
}

void TSkinScroll::SetPosition(int value) {
  value = std::clamp(value, 0, std::max(0, length_));
  if (value == position_) return;
  position_ = value;
  changed();
}

// The length is the highest position, not a count. The position is pulled back before changed()
// runs, so the thumb and the callback see a matching pair.
void TSkinScroll::SetLength(int value) {
  value = std::max(0, value);
  if (value == length_) return;
  length_ = value;
  if (position_ > length_) position_ = length_;
  changed();
}

void TSkinScroll::changed() {
  layoutThumb();
  update();
  if (OnChenge) OnChenge();
}

// Pixels the thumb can travel between the arrows. It can be zero or less in a short bar, so
// callers test it before dividing.
int TSkinScroll::span() const { return height() - 2 * skinHeight_ - thumbSize_; }

// The longer the length against the bar's height, the smaller the thumb. With height 200, skin
// height 17 and length 100, inner is 166 and ratio 284 / 184, giving a thumb of 108 and a span of
// 58; position 50 then puts its top at 17 + 29 = 46.
void TSkinScroll::layoutThumb() {
  const int h = height();
  const int inner = h - 2 * skinHeight_;
  if (length_ < 1) {
    thumbSize_ = inner;
  } else {
    const double ratio = double(h + length_ - skinHeight_ + 1) / double(h - skinHeight_ + 1);
    thumbSize_ = int(std::lround(inner / ratio));
  }
  thumbSize_ = std::max(thumbSize_, 7);
  // Taken after the minimum size is applied, since span() subtracts the final thumb size.
  const int s = span();
  thumbTop_ = s < 1 || length_ < 1 ? skinHeight_ : skinHeight_ + int(std::lround(double(s) / length_ * position_));
  thumbTop_ = std::clamp(thumbTop_, skinHeight_, std::max(skinHeight_, h - skinHeight_ - thumbSize_));
}

void TSkinScroll::paintEvent(QPaintEvent *) {
  layoutThumb();
  QPainter p(this);
  const int w = skinWidth_, sh = skinHeight_, h = height();
  auto piece = [&](int column, int row, int rowHeight = -1) {
    return QRect(column * w, row * sh, w, rowHeight < 0 ? sh : rowHeight);
  };
  p.fillRect(rect(), Qt::black);
  if (skin_.isNull()) return;
  p.drawImage(rect(), skin_, piece(4, 0));
  if (2 * sh < h) {
    p.drawImage(QRect(0, 0, w, sh), skin_, piece(upPressed_ ? 1 : 0, 0));
    p.drawImage(QRect(0, h - sh, w, sh), skin_, piece(downPressed_ ? 1 : 0, 1));
  }
  const int row = dragging_ ? 1 : 0;
  if (thumbSize_ > 6 || sh <= 6) {
    // The caps are copied unstretched and only the part between them is scaled; a skin of 6 rows
    // or fewer has no room for caps and is scaled whole.
    const int caps = sh > 6 ? 3 : 0;
    p.drawImage(QRect(0, thumbTop_ + caps, w, thumbSize_ - 2 * caps), skin_,
                QRect(3 * w, row * sh + caps, w, sh - 2 * caps));
    if (caps) {
      p.drawImage(QRect(0, thumbTop_, w, 3), skin_, QRect(3 * w, row * sh, w, 3));
      p.drawImage(QRect(0, thumbTop_ + thumbSize_ - 3, w, 3), skin_, QRect(3 * w, row * sh + sh - 3, w, 3));
    }
  }
  // The grip is drawn only if it fits between the two 3-pixel caps.
  if (thumbSize_ >= sh + 6)
    p.drawImage(QRect(0, thumbTop_ + (thumbSize_ - sh) / 2, w, sh), skin_, piece(2, row));
}

void TSkinScroll::mousePressEvent(QMouseEvent *e) {
  setFocus();
  layoutThumb();
  const int y = int(e->position().y());
  mouseY_ = y;
  const bool onTrack = y >= skinHeight_ && y < height() - skinHeight_;
  const bool inThumb = y >= thumbTop_ && y < thumbTop_ + thumbSize_;
  if (onTrack && !inThumb) {
    if (e->button() == Qt::RightButton) {
      const int s = span();
      // Centres the thumb on the click: with height 200, length 100, thumb 108 and span 58, a
      // click at 100 gives (100 - 17 - 54) * 100 / 58 = 50.
      if (s > 0) SetPosition(int(std::lround(double(y - skinHeight_ - thumbSize_ / 2) * length_ / s)));
    } else if (e->button() == Qt::LeftButton) {
      // The press only sets the flag; the position moves at the timer's next tick.
      paging_ = true;
      if (OnChenge) OnChenge();
    }
  } else if (y < skinHeight_) {
    upPressed_ = true;
  } else if (y >= height() - skinHeight_) {
    downPressed_ = true;
  } else if (inThumb) {
    dragging_ = true;
    dragOffset_ = y - thumbTop_;
  }
  timer_.start();
  update();
}

// Each tick tests the pointer's latest height again, so an arrow pauses while the pointer is off
// it and resumes on return. Paging stops once the thumb reaches the pointer.
void TSkinScroll::DoTimer() {
  const int y = mouseY_;
  const int before = position_;
  if (upPressed_ && y < skinHeight_) SetPosition(position_ - smallChange_);
  if (downPressed_ && y >= height() - skinHeight_) SetPosition(position_ + smallChange_);
  if (paging_ && y >= skinHeight_ && y < height() - skinHeight_) {
    if (y >= thumbTop_ + thumbSize_) SetPosition(position_ + largeChange_);
    else if (y < thumbTop_) SetPosition(position_ - largeChange_);
  }
  if (position_ != before) update();
}

void TSkinScroll::mouseMoveEvent(QMouseEvent *e) {
  mouseY_ = int(e->position().y());
  if (!dragging_) return;
  const int s = span();
  // Subtracting the grab offset keeps the grabbed point of the thumb under the pointer;
  // SetPosition clamps drags beyond the ends.
  if (s > 0) SetPosition(int(std::lround(double(mouseY_ - skinHeight_ - dragOffset_) * length_ / s)));
}

void TSkinScroll::mouseReleaseEvent(QMouseEvent *) {
  paging_ = upPressed_ = downPressed_ = dragging_ = false;
  timer_.stop();
  update();
}

// ---------------------------------------------------------------------------------------------
// TjsListBox

namespace {
const QString kMeasure = QStringLiteral("QTYFGJZ196qypidfghjklb");
int textHeight(const QFont &f) { return QFontMetrics(f).boundingRect(kMeasure).height(); }
}  // namespace

TjsListBox::TjsListBox(QWidget *parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  QFont f = font();
  f.setPointSize(12);
  f.setBold(true);
  setFont(f);
  signFont_ = f;
  scroll_ = new TSkinScroll(this);
  // At 8 units a row, an arrow step moves one row and a track step two.
  scroll_->SetSmallChange(8);
  scroll_->SetLargeChange(16);
  scroll_->SetLength(24);
  scroll_->SetScrollSpeedDelay(70);
  scroll_->OnChenge = [this] { update(); };
  resize(250, 150);
  updateMetrics();
}

void TjsListBox::SetListFont(const QFont &f) {
  setFont(f);
  updateMetrics();
}

void TjsListBox::SetShowSign(bool on) {
  showSign_ = on;
  updateMetrics();
}

void TjsListBox::SetPictureSize(int w, int h) {
  pictureWidth_ = std::max(0, w);
  pictureHeight_ = std::max(0, h);
  updateMetrics();
}

void TjsListBox::SetItemHeight(int value) {
  itemHeight_ = value;
  updateMetrics();
}

void TjsListBox::updateMetrics() {
  int need = textHeight(font()) + 9;
  if (showSign_) need += textHeight(signFont_);
  // The old height takes part in the maximum, so smaller type alone does not shrink the rows;
  // SetItemHeight(0) brings them down to the present need.
  itemHeight_ = std::max({itemHeight_, need, pictureHeight_ + 6});
  updateScroll();
  update();
}

int TjsListBox::VisibleRows() const { return itemHeight_ > 0 ? height() / itemHeight_ : 0; }

void TjsListBox::updateScroll() {
  const int visible = VisibleRows();
  const bool show = visible < itemsCount_;
  scroll_->setGeometry(width() - scroll_->SkinWidth(), 0, scroll_->SkinWidth(), height());
  // With 10 rows and 4 visible the length is 48, so the last top row is 6. A length of 0 also
  // returns the position to the top. This runs on every paint, and SetLength ignoring an equal
  // value keeps it from asking for repaints without end.
  scroll_->SetLength(show ? (itemsCount_ - visible) * 8 : 0);
  scroll_->setVisible(show);
}

void TjsListBox::resizeEvent(QResizeEvent *) { updateScroll(); }

void TjsListBox::SetItemsCount(int value) {
  itemsCount_ = std::max(0, value);
  // The index is pulled in without running the index callbacks, and is 0 for an empty list too.
  if (itemIndex_ > itemsCount_ - 1) itemIndex_ = std::max(0, itemsCount_ - 1);
  updateScroll();
  update();
}

void TjsListBox::SetItemIndex(int value) {
  // Compared before clamping, so a step past either end still runs both callbacks, with the index
  // unchanged.
  if (value == itemIndex_) return;
  if (OnItemIndexChanged) OnItemIndexChanged();
  itemIndex_ = std::clamp(value, 0, std::max(0, itemsCount_ - 1));
  const int visible = std::max(1, VisibleRows());
  // Puts the row at the bottom: with 5 visible rows, index 7 gives position 24, so rows 3 to 7
  // show.
  if (itemIndex_ >= TopRow() + visible - 1) scroll_->SetPosition(std::max(0, (itemIndex_ - visible + 1) * 8));
  if (itemIndex_ < TopRow()) scroll_->SetPosition(itemIndex_ * 8);
  if (OnItemIndexChange) OnItemIndexChange();
  update();
}

QColor TjsListBox::TextColor(int index, const QColor &ownColor, const QString &text) const {
  if (index == itemIndex_) return FontColorUnderSelected;
  if (ownColor.isValid()) return ownColor;
  // Both colours must be set; a row such as "[Music]" then counts as a folder.
  if (DirectoriesColor.isValid() && FilesColor.isValid())
    return text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')) ? DirectoriesColor : FilesColor;
  return FontColor;
}

void TjsListBox::paintEvent(QPaintEvent *) {
  // Comes first because the row width depends on whether the bar is showing.
  updateScroll();
  const int w = width() - (scroll_->isVisible() ? scroll_->width() : 0);
  QPainter p(this);
  p.fillRect(QRect(0, 0, w, height()), BackColor.isValid() ? BackColor : palette().color(QPalette::Base));
  p.setFont(font());
  const int top = TopRow();
  // One row more than fits whole, for the part row at the bottom.
  const int last = std::min(itemsCount_, top + VisibleRows() + 1);
  const int th = textHeight(font());
  for (int i = top; i < last; ++i) {
    const int y = (i - top) * itemHeight_;
    QColor own;
    QString text;
    QImage picture;
    if (OnGetItems) OnGetItems(i, &own, &text, &picture);
    if (!picture.isNull() && pictureWidth_ > 0 && pictureHeight_ > 0)
      p.drawImage(QRect(3, y + (itemHeight_ - pictureHeight_) / 2, pictureWidth_, pictureHeight_), picture);
    if (i == itemIndex_) p.fillRect(QRect(1, y + 1, w - 2, itemHeight_ - 2), SelectedColor);
    p.setPen(TextColor(i, own, text));
    p.drawText(QRect(pictureWidth_ + 9, y + (itemHeight_ - th) / 2, w - pictureWidth_ - 9, th),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  }
}

void TjsListBox::keyPressEvent(QKeyEvent *e) {
  // One row less than a full view, so a row of the old page stays in sight.
  const int page = std::max(1, VisibleRows() - 1);
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (OnDblClick) OnDblClick();
      return;
    case Qt::Key_Up: SetItemIndex(itemIndex_ - 1); return;
    case Qt::Key_Down: SetItemIndex(itemIndex_ + 1); return;
    case Qt::Key_Home: SetItemIndex(0); return;
    case Qt::Key_End: SetItemIndex(itemsCount_ - 1); return;
    case Qt::Key_PageUp: SetItemIndex(itemIndex_ - page); return;
    case Qt::Key_PageDown: SetItemIndex(itemIndex_ + page); return;
    default: QWidget::keyPressEvent(e);  // the window's keys (Tab, Backspace, Escape)
  }
}

void TjsListBox::mousePressEvent(QMouseEvent *e) {
  if (ignoreClicks_ || !parentWidget() || !parentWidget()->isVisible() || itemsCount_ < 1) return;
  setFocus();
  // A click below the last row takes the last row: with 3 rows of 30 pixels, a click at 140 gives
  // 4, cut to 2.
  const int row = std::min(int(e->position().y()) / std::max(1, itemHeight_), itemsCount_ - 1 - TopRow());
  SetItemIndex(row + TopRow());
  update();
  if (OnClick) OnClick();
}

void TjsListBox::mouseDoubleClickEvent(QMouseEvent *) {
  if (!ignoreClicks_ && OnDblClick) OnDblClick();
}

void TjsListBox::wheelEvent(QWheelEvent *e) {
  // Only the direction counts, so each wheel event moves one row whatever its size.
  const int steps = e->angleDelta().y() > 0 ? -1 : 1;
  if (wheelScroll_) {
    if (scroll_->isVisible()) scroll_->SetPosition(scroll_->Position() + 8 * steps);
  } else {
    SetItemIndex(itemIndex_ + steps);
  }
  update();
  e->accept();
}
