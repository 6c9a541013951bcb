/*
 * Draws each list item as two lines cut from its one text, through a delegate that asks the list
 * for colours and item height as it works. A colour change therefore needs only a repaint. The
 * delegate is a child of the list it points back to, and the list passes mouse entry and leaving
 * on as signals after the base class has handled them.
 */
#include "openwindows/SimpList.h"

#include "openwindows/FavoritesFile.h"
#include "platform/Colors.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace {

class SimpDelegate : public QStyledItemDelegate {
 public:
  explicit SimpDelegate(CQXSimpList *list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
    return QSize(option.rect.width(), list_->ItemHeight());
  }

  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    using qx::platform::colorFromTColor;
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    p->fillRect(r, selected ? colorFromTColor(list_->Color(1)) : option.palette.base().color());
    // The current row stays current when the list loses focus, but its bar is then not drawn.
    if (index.row() == list_->currentRow() && list_->hasFocus())
      p->fillRect(QRect(r.left(), r.top(), 2, r.height()), colorFromTColor(list_->Color(3)));
    p->setPen(colorFromTColor(list_->Color(0)));
    p->drawLine(0, r.bottom(), r.right(), r.bottom());
    const QString text = index.data().toString();
    QFont bold = option.font;
    bold.setBold(true);
    const int h = QFontMetrics(option.font).height();
    const int x = r.left() + 8;
    // Places the two lines around the row's middle: with h 20 and a row of 48, the title starts at
    // 24 - 20 - 2 = 2 and the folder line at 2 + 20 + 4 = 26.
    const int y = r.top() + (r.height() / 2 - h - 2);
    p->setPen(selected ? colorFromTColor(list_->Color(2)) : option.palette.text().color());
    p->setFont(bold);
    p->drawText(QRect(x, y, r.width() - 16, h + 2), Qt::AlignLeft | Qt::AlignVCenter,
                qx::openwindows::FavoriteTitle(text));
    p->setFont(option.font);
    p->drawText(QRect(x, y + h + 4, r.width() - 16, h + 2), Qt::AlignLeft | Qt::AlignVCenter,
                qx::openwindows::FavoriteFolder(text));
    p->restore();
  }

 private:
  CQXSimpList *list_;
};

}  // namespace

CQXSimpList::CQXSimpList(QWidget *parent) : QListWidget(parent) {
  setItemDelegate(new SimpDelegate(this));
  setUniformItemSizes(true);
  setAutoFillBackground(true);
}

void CQXSimpList::SetColor(int index, int value) {
  if (index < 0 || index > 3) return;
  colors_[index] = value;
  // Items are painted on the viewport, so that is the widget to repaint.
  viewport()->update();
}

int CQXSimpList::Color(int index) const { return index >= 0 && index <= 3 ? colors_[index] : 0; }

int CQXSimpList::ItemHeight() const { return qMax(2 * fontMetrics().height() + 8, 40); }

void CQXSimpList::enterEvent(QEnterEvent *e) {
  QListWidget::enterEvent(e);
  Q_EMIT mouseEntered();
}

void CQXSimpList::leaveEvent(QEvent *e) {
  QListWidget::leaveEvent(e);
  Q_EMIT mouseLeft();
}
