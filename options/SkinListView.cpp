/*
 * Shows skins or languages as rows of equal height, painted by a delegate, with its own handling
 * of mouse, arrow keys and wheel. AddSkin and AddLanguage put an entry's data into item roles, and
 * the delegate reads them back. Painting, hit testing and partial repaints all work from
 * ItemHeight and the scroll bar's pixel value, so a change to one must be matched in the others.
 * trackPointer keeps the hovered row and link that painting and clicks rely on. The current index
 * is a mark of its own, separate from the list's selection.
 */
#include "options/SkinListView.h"

#include "skin/DrawUtils.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qx::options {

namespace {

TColorRef toRef(const QColor &c) { return MakeColor(c.red(), c.green(), c.blue()); }

// A whole number from a version text with its dots removed; false when it is none.
bool versionNumber(const QString &text, qint64 *value) {
  QString digits = text.trimmed();
  digits.remove(QLatin1Char('.'));
  // An empty text, or one of dots alone, counts as version 0 and not as an error.
  if (digits.isEmpty()) {
    *value = 0;
    return true;
  }
  bool ok = false;
  *value = digits.toLongLong(&ok);
  return ok && *value >= 0;
}

}  // namespace

// Draws one entry: background (selection gloss, hover gloss or the plain two-part fill), then
// the preview and texts of a skin or the texts and labels of a language.
class SkinListView::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(SkinListView *view) : QStyledItemDelegate(view), view_(view) {}

  // The height must equal ItemHeight, since hit testing and repainting compute row positions from
  // it without asking the view.
  QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override {
    return QSize(std::max(1, view_->viewport()->width()), view_->ItemHeight());
  }

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const SkinListView &v = *view_;
    const QPalette &pal = v.palette();
    const int row = index.row();
    const int ih = v.ItemHeight();
    // Only the top comes from the option; the row spans the whole viewport width.
    const QRect r(0, option.rect.top(), v.viewport()->width(), ih);
    const bool selected = v.selectionModel()->isSelected(index);
    const bool hover = row == v.hoverIndex_;
    const TColorRef selection = toRef(pal.color(QPalette::Highlight));
    const TColorRef hot = toRef(pal.color(QPalette::Link));
    const TColorRef background = MakeColor(255, 255, 255);
    const TColorRef currentColour = ShiftColor(selection, 180);
    painter->save();
    if (selected) {
      DrawGlossGradient(*painter, r.left(), r.top(), r.width(), r.height(), ShiftColor(selection, 100), hot,
                        hover ? 200 : 100, false);
      if (v.hasFocus()) {
        painter->setPen(QPen(pal.color(QPalette::WindowText), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r.adjusted(0, 0, -1, -1));
      }
    } else {
      // The current index shows only on an unselected row; the selection gloss takes precedence
      // over it.
      const TColorRef c = row == v.currentIndex_ ? currentColour : background;
      if (hover) {
        DrawGlossGradient(*painter, r.left(), r.top(), r.width(), r.height(),
                          BlendColor(c, ShiftColor(selection, 250), 0), hot, 30, false);
      } else {
        // The right part takes the remainder, so an odd width leaves no gap: 251 splits into 125
        // and 126.
        const int half = r.width() / 2;
        FillSolidRect(*painter, r.left(), r.top(), half, r.height(), c);
        GradientRect(*painter, r.left() + half, r.top(), r.width() - half, r.height(), c, ShiftColor(c, -10), false, false);
        GradientRect(*painter, r.left(), r.bottom(), r.width(), 1, ShiftColor(c, -100), ShiftColor(c, -10), false, false);
      }
    }

    const QColor title = pal.color(QPalette::WindowText);
    // The second lines in a dark grey that reads on the rows' white (the disabled-text grey
    // of the palette does not).
    const QColor subtitle = selected ? pal.color(QPalette::HighlightedText) : QColor(72, 72, 72);
    // The same font height that ItemHeight multiplies, so the lines fit the row.
    const int h = v.fontMetrics().height();
    QFont regular = v.font();
    QFont bold = regular;
    bold.setBold(true);
    auto text = [&](int x, int y, int w, const QString &s, const QFont &f, const QColor &c, Qt::Alignment a = Qt::AlignLeft) {
      painter->setFont(f);
      painter->setPen(c);
      painter->drawText(QRect(x, y, w, h), int(a | Qt::AlignTop) | Qt::TextSingleLine, s);
    };

    if (v.mode_ == Mode::Skins) {
      const int pw = v.previewWidth_, ph = v.previewHeight_;
      // The corner points are inclusive. With a preview width of 100 the column runs from 0 to 111
      // and the inset leaves 4 to 107, so the texts start at 108.
      const QRect box = QRect(QPoint(r.left(), r.top()), QPoint(r.left() + pw + 12 - 1, r.bottom())).adjusted(4, 4, -4, -4);
      // The 4 taken off cancels the box's inset, which centres the preview on the row: row height
      // 98 and preview height 60 put it 19 below the row's top.
      const QRect preview(box.left(), box.top() + ih / 2 - ph / 2 - 4, pw, ph);
      const QImage image = index.data(PreviewRole).value<QImage>();
      if (!image.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(preview, image);
      } else {
        painter->setPen(pal.color(QPalette::WindowText));
        painter->setBrush(Qt::white);
        painter->drawRect(preview.adjusted(0, 0, -1, -1));
        painter->setFont(regular);
        painter->setPen(pal.color(QPalette::Disabled, QPalette::Text));
        painter->drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("no image"));
      }
      const int x = box.right() + 1;  // the preview column's right edge: PreviewWidth + 8
      const int w = std::max(0, r.width() - x - 4);
      int y = box.top();
      text(x, y, w, index.data(TitleRole).toString(), bold, title);
      y += h;
      text(x, y, w, index.data(ByAuthorRole).toString(), regular, title);
      // Jumps from the second line to the lower block of three, which is placed from the row's
      // bottom. With h 14 and row height 98 the lines start at 4, 18, 46, 60 and 74; spare height
      // of a tall preview falls into the gap. LinkRectFor repeats this sum for the link line.
      y += ih - 5 * h;
      text(x, y, w, index.data(VersionRole).toString(), regular, subtitle);
      y += h;
      QFont link = regular;
      link.setUnderline(true);
      text(x, y, w, index.data(WwwRole).toString(), link, row == v.linkIndex_ ? pal.color(QPalette::Link) : subtitle);
      y += h;
      text(x, y, w, index.data(CommentRole).toString(), regular, subtitle);
    } else {
      const QRect box = r.adjusted(4, 4, -4, -4);
      const bool old = index.data(OldVersionRole).toBool();
      const bool internal = index.data(InternalRole).toBool();
      QColor first = title;
      if (old) first = QColor(128, 128, 128);
      // Tested after the old-version case, so red wins when both flags are set.
      if (internal) first = Qt::red;
      text(box.left(), box.top(), box.width(), index.data(TitleRole).toString(), bold, first);
      const QString author = index.data(ByAuthorRole).toString();
      const QString updated = index.data(VersionRole).toString();
      text(box.left(), box.top() + h, box.width(),
           updated.isEmpty() ? author : author + QStringLiteral(" (updated by ") + updated + QLatin1Char(')'), regular,
           old ? QColor(192, 192, 192) : subtitle);
      if (old) text(box.left(), box.top(), box.width(), QStringLiteral("Old Version"), bold, first, Qt::AlignRight);
      if (internal) text(box.left(), box.top(), box.width(), QStringLiteral("internal"), bold, first, Qt::AlignRight);
    }
    painter->restore();
  }

 private:
  SkinListView *view_;
};

SkinListView::SkinListView(Mode mode, QWidget *parent) : QListWidget(parent), mode_(mode) {
  // The view does not take ownership of a delegate; being its child is what gets it deleted.
  setItemDelegate(new Delegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Makes the scroll bar's value a pixel offset, which TopOffset and all row arithmetic depend on.
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setUniformItemSizes(true);
  setResizeMode(QListView::Adjust);
  // Without tracking, moves arrive only while a button is held, and hovering would not be noticed.
  setMouseTracking(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, Qt::white);
  setPalette(pal);
  resize(250, 150);
}

// A skin needs seven text lines or the preview with 4 pixels above and below, whichever is taller:
// line height 14 gives 98 with a preview of 60, but 128 with one of 120.
int SkinListView::ItemHeightFor(Mode mode, int mHeight, int previewHeight) {
  if (mode == Mode::Languages) return 4 * mHeight;
  return std::max(7 * mHeight, previewHeight + 8);
}

// The factor counts rows for skins and is ignored for languages. Row height 98 at 0.5 gives 49
// pixels; 128 at 5 would be 640 and is held to 500.
int SkinListView::LineStepFor(Mode mode, int itemHeight, double factor) {
  if (mode == Mode::Languages) return 20;
  return std::clamp(int(std::lround(itemHeight * factor)), 10, 500);
}

// An index outside the table returns false and leaves the output untouched.
bool SkinListView::ScrollFactorForIndex(int index, double *factor) {
  static constexpr double kFactors[] = {0.2, 0.25, 1.0 / 3.0, 0.5, 1, 2, 3, 4, 5};
  if (index < 0 || index >= int(std::size(kFactors))) return false;
  *factor = kFactors[index];
  return true;
}

// The result is in viewport coordinates. Row 2 at height 98, scrolled by 50, starts at 146; with a
// text height of 14 the link's top is 206, the same 60 below the row's top that paint uses.
QRect SkinListView::LinkRectFor(int row, int itemHeight, int topOffset, int previewWidth, QSize textSize) {
  // Where the painter puts the link: the fourth line, three lines above the entry's bottom
  // inset; so the hand shows over the whole underlined text whatever the font.
  const int top = row * itemHeight - topOffset + 4 + itemHeight - 3 * textSize.height();
  return QRect(previewWidth + 8, top, textSize.width(), textSize.height());
}

// Any difference counts as old, a newer file included, and so does a version that cannot be read.
// Dots do not matter: "4.7.0" equals "470".
bool SkinListView::IsOldLanguage(const QString &langVer, const QString &programVersion) {
  qint64 file = 0, program = 0;
  if (!versionNumber(langVer, &file) || !versionNumber(programVersion, &program)) return true;
  return file != program;
}

int SkinListView::ItemHeight() const { return ItemHeightFor(mode_, fontMetrics().height(), previewHeight_); }

int SkinListView::LineStep() const { return LineStepFor(mode_, ItemHeight(), scrollFactor_); }

int SkinListView::TopOffset() const { return verticalScrollBar()->value(); }

// The empty rectangle contains no point, so languages, bad rows and skins without an address never
// become links.
QRect SkinListView::LinkRect(int row) const {
  if (mode_ != Mode::Skins || row < 0 || row >= count()) return QRect();
  const QString www = item(row)->data(WwwRole).toString();
  if (www.isEmpty()) return QRect();
  QFont f = font();
  f.setUnderline(true);
  // Measured with the underlined font that paint uses, so the clickable area matches the drawn
  // text.
  const QFontMetrics fm(f);
  return LinkRectFor(row, ItemHeight(), TopOffset(), previewWidth_, QSize(fm.horizontalAdvance(www), fm.height()));
}

QListWidgetItem *SkinListView::AddSkin(const QString &name, const QImage &preview, const QString &title,
                                       const QString &byAuthor, const QString &version, const QString &www,
                                       const QString &comment) {
  QStringList lines{title.isEmpty() ? name : title};
  for (const QString *extra : {&byAuthor, &version, &www, &comment})
    if (!extra->isEmpty()) lines << *extra;
  // Passing the list as parent appends the item and hands over its ownership. This joined text is
  // the item's display text; the delegate paints from the roles below instead.
  auto *it = new QListWidgetItem(lines.join(QLatin1Char('\n')), this);
  it->setData(NameRole, name);
  it->setData(TitleRole, title);
  it->setData(ByAuthorRole, byAuthor);
  it->setData(VersionRole, version);
  it->setData(WwwRole, www);
  it->setData(CommentRole, comment);
  // Without a preview the role stays unset, reads back as a null image and makes the delegate draw
  // its placeholder.
  if (!preview.isNull()) it->setData(PreviewRole, preview);
  return it;
}

QListWidgetItem *SkinListView::AddLanguage(const QString &name, const QString &langName, const QString &author,
                                           const QString &updatedBy, bool oldVersion, bool internal) {
  auto *it = new QListWidgetItem(langName.isEmpty() ? name : langName, this);
  it->setData(NameRole, name);
  it->setData(TitleRole, langName.isEmpty() ? name : langName);
  it->setData(ByAuthorRole, author);
  // For languages this role carries the name of the updater, which the delegate adds after the
  // author.
  it->setData(VersionRole, updatedBy);
  it->setData(OldVersionRole, oldVersion);
  it->setData(InternalRole, internal);
  return it;
}

// Moves only the tint, not the selection. An index out of range becomes -1, meaning no row is
// marked, and both the old and the new row are repainted.
void SkinListView::SetCurrentIndex(int index) {
  if (index < 0 || index >= count()) index = -1;
  const int old = currentIndex_;
  currentIndex_ = index;
  invalidateRow(old);
  invalidateRow(index);
}

// The preview's height can change the row height, so a repaint alone would leave rows at stale
// positions.
void SkinListView::SetPreviewSize(int width, int height) {
  previewWidth_ = width;
  previewHeight_ = height;
  relayout();
}

void SkinListView::SetScrollFactor(double factor) {
  scrollFactor_ = factor;
  verticalScrollBar()->setSingleStep(LineStep());
}

void SkinListView::relayout() {
  doItemsLayout();
  viewport()->update();
}

void SkinListView::updateGeometries() {
  QListWidget::updateGeometries();
  // The base class sets a step of its own here, so ours must be put back after each call to it.
  verticalScrollBar()->setSingleStep(LineStep());
}

void SkinListView::invalidateRow(int row) {
  // Accepts -1, so callers can pass "no row" without checking.
  if (row < 0 || row >= count()) return;
  const int ih = ItemHeight();
  viewport()->update(QRect(0, row * ih - TopOffset(), viewport()->width(), ih));
}

int SkinListView::rowAtY(int y) const {
  const int ih = ItemHeight();
  // Division truncates towards zero, so without this test a y of -5 at offset 0 would land on row
  // 0. Otherwise, with row height 98 and offset 50, y 60 gives 110 / 98, row 1.
  if (ih <= 0 || y + TopOffset() < 0) return -1;
  const int row = (y + TopOffset()) / ih;
  return row < count() ? row : -1;
}

// A negative row drops both the current item and the selection, as happens on a press below the
// last entry.
void SkinListView::selectRow(int row) {
  if (row < 0) {
    setCurrentRow(-1);
    clearSelection();
  } else {
    setCurrentRow(row);
  }
}

void SkinListView::trackPointer(const QPoint &pos) {
  // While a button is held, moves also arrive from outside the viewport; those count as no row.
  const int hover = viewport()->rect().contains(pos) ? rowAtY(pos.y()) : -1;
  const int link = hover != -1 && LinkRect(hover).contains(pos) ? hover : -1;
  if (link != -1) viewport()->setCursor(Qt::PointingHandCursor);
  else viewport()->unsetCursor();
  const int oldHover = hoverIndex_, oldLink = linkIndex_;
  hoverIndex_ = hover;
  linkIndex_ = link;
  // The link row is either the hovered row or -1, so repainting the old and new hover rows covers
  // link changes too. Only a link change within one row needs the second branch.
  if (hover != oldHover) {
    invalidateRow(oldHover);
    invalidateRow(hover);
  } else if (link != oldLink) {
    invalidateRow(hover);
  }
}

void SkinListView::keyPressEvent(QKeyEvent *event) {
  // With nothing current this is -1: Down then goes to the first row and Up does nothing. At
  // either end the key is still consumed.
  const int row = currentRow();
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      if (row > 0) selectRow(row - 1);
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      if (row < count() - 1) selectRow(row + 1);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (row != -1) Q_EMIT AcceptItem();
      break;
    default:
      // Goes past the list classes to QWidget, so their handling of Home, Page Down or typed
      // letters does not run and the unhandled key can pass to the parent.
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void SkinListView::mousePressEvent(QMouseEvent *event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  // Brings hover and link up to date for this exact point, since no move need have come before the
  // press.
  trackPointer(pos);
  if (linkIndex_ != -1) {
    // A press on a link reports the address and leaves the selection as it was.
    Q_EMIT UrlClicked(item(linkIndex_)->data(WwwRole).toString());
    return;
  }
  selectRow(rowAtY(pos.y()));
}

void SkinListView::mouseDoubleClickEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return;
  trackPointer(event->position().toPoint());
  // The first press of the pair has already set the current row, or cleared it below the last
  // entry, so an empty area accepts nothing. Links are excluded because that press opened the
  // address instead.
  if (currentRow() != -1 && linkIndex_ == -1) Q_EMIT AcceptItem();
}

void SkinListView::mouseMoveEvent(QMouseEvent *event) { trackPointer(event->position().toPoint()); }

// The base class never saw the press, so its release handling, which would emit the list's click
// signals, is kept out as well.
void SkinListView::mouseReleaseEvent(QMouseEvent *) {}

bool SkinListView::viewportEvent(QEvent *event) {
  if (event->type() == QEvent::Leave && hoverIndex_ != -1) {
    // The row is remembered before the reset, because it must be repainted without its hover look.
    const int row = hoverIndex_;
    linkIndex_ = -1;
    hoverIndex_ = -1;
    viewport()->unsetCursor();
    invalidateRow(row);
  }
  return QListWidget::viewportEvent(event);
}

void SkinListView::wheelEvent(QWheelEvent *event) {
  const int delta = event->angleDelta().y();
  // Purely horizontal movement is left to the base class.
  if (delta == 0) return QListWidget::wheelEvent(event);
  QScrollBar *bar = verticalScrollBar();
  // Each event moves one step whatever the size of its delta, and the scroll bar clamps the value
  // at both ends.
  bar->setValue(bar->value() + (delta > 0 ? -LineStep() : LineStep()));
  // The rows have moved under a pointer that may be standing still, so hover and link are worked
  // out again.
  trackPointer(event->position().toPoint());
  event->accept();
}

void SkinListView::changeEvent(QEvent *event) {
  QListWidget::changeEvent(event);
  // Row height follows the font, so positions must be laid out anew.
  if (event->type() == QEvent::FontChange) relayout();
}

void SkinListView::focusInEvent(QFocusEvent *event) {
  QListWidget::focusInEvent(event);
  // The dotted focus frame is drawn only while the view has focus, so the current row is repainted
  // here and again when focus leaves.
  invalidateRow(currentRow());
}

void SkinListView::focusOutEvent(QFocusEvent *event) {
  QListWidget::focusOutEvent(event);
  invalidateRow(currentRow());
}

}  // namespace qx::options
