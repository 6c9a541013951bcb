/*
 * Turns a TMenuNode tree into QMenus and paints them itself, through a proxy style laid over
 * Fusion. Show replaces the open menu, MakeMenu and fill build the menus and connect the clicks,
 * and TSkinMenuStyle measures and paints the rows. All menus built here share that one style
 * object, so new colours or a new check mark reach existing menus at their next paint, while item
 * icons are cut once, when a menu is built. Captions are escaped on their way into QAction and
 * unescaped again by the style.
 */
#include "mainwindow/FullPopupMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QTimer>

// ---------------------------------------------------------------------------------------------
// Colours

TMenuColors TMenuColors::Defaults() {
  TMenuColors c;
  // The order is that of the enum in TMenuColors: the fourth entry is Frame, the last is
  // Separator.
  c.colors = {QColor(255, 255, 255), QColor(0, 0, 0),       QColor(109, 109, 109), QColor(61, 86, 159),
              QColor(0, 0, 0),       QColor(197, 209, 243), QColor(210, 210, 210)};
  return c;
}

TMenuColors TMenuColors::FromArea(const QImage &area) {
  TMenuColors c = Defaults();
  if (area.isNull() || area.width() < 1 || area.height() < 7) return c;
  // Row y of the first column becomes enum value y; further columns and rows are ignored.
  for (int y = 0; y < 7; ++y) c.colors[std::size_t(y)] = area.pixelColor(0, y);
  return c;
}

namespace {

// RGB(0,255,0) of a skin picture becomes transparent.
QPixmap keyedPixmap(const QImage &picture) {
  if (picture.isNull()) return QPixmap();
  // ARGB32 gives each pixel an alpha byte and lets a scan line be read as QRgb. Writing 0 then
  // clears colour and alpha together.
  QImage img = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] & 0xFFFFFF) == 0x00FF00) line[x] = 0;
  }
  return QPixmap::fromImage(img);
}

// Captions go to QAction as text, where "&" marks a mnemonic: doubled to keep it.
QString actionText(const QString &caption) {
  QString t = caption;
  t.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return t;
}
// Undoes actionText and drops single mnemonic marks. Doubled marks are parked as \x01 first, or
// the removal would take them too: "A && &B" becomes "A \x01 &B", then "A \x01 B", then "A & B".
QString shownText(const QString &text) {
  QString t = text;
  t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  t.remove(QLatin1Char('&'));
  t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Style

class TSkinMenuStyle : public QProxyStyle {
 public:
  TSkinMenuStyle(TFullPopupMenu *menu)
      : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), menu_(menu) {}

  TMenuColors colors = TMenuColors::Defaults();
  QPixmap background;  // "Menu.BG" cut to 20x20
  QPixmap checkMark;

  int pixelMetric(PixelMetric m, const QStyleOption *opt, const QWidget *w) const override {
    switch (m) {
      case PM_MenuPanelWidth: return 1;
      case PM_MenuHMargin:
      case PM_MenuVMargin: return 1;
      case PM_SmallIconSize: return 16;
      case PM_SubMenuOverlap: return 0;
      default: return QProxyStyle::pixelMetric(m, opt, w);
    }
  }

  int styleHint(StyleHint h, const QStyleOption *opt, const QWidget *w, QStyleHintReturn *r) const override {
    if (h == SH_Menu_MouseTracking || h == SH_Menu_SubMenuPopupDelay) return QProxyStyle::styleHint(h, opt, w, r);
    // Lets the mouse make a disabled item the active one; drawControl still paints no selection on
    // it.
    if (h == SH_Menu_AllowActiveAndDisabled) return 1;
    return QProxyStyle::styleHint(h, opt, w, r);
  }

  QSize sizeFromContents(ContentsType type, const QStyleOption *opt, const QSize &size,
                         const QWidget *w) const override {
    if (type != CT_MenuItem) return QProxyStyle::sizeFromContents(type, opt, size, w);
    const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(opt);
    if (!mi) return size;
    // Three pixels high, so that drawControl's inset of one above and one below leaves a one-pixel
    // line.
    if (mi->menuItemType == QStyleOptionMenuItem::Separator) return QSize(10, 3);
    const QFontMetrics fm(mi->font);
    const QString text = shownText(mi->text);
    const QString left = text.section(QLatin1Char('\t'), 0, 0);
    const QString right = text.contains(QLatin1Char('\t')) ? text.section(QLatin1Char('\t'), 1) : QString();
    // Must fit the text rectangle in drawControl, which is the row width less 27. A 100-pixel
    // caption gives a 142-pixel row and 115 pixels for text; a 40-pixel shortcut makes that 198
    // and 171, enough for both with a gap between.
    int width = fm.horizontalAdvance(left) + 42;
    if (!right.isEmpty()) width += fm.horizontalAdvance(right) + 16;
    if (mi->menuItemType == QStyleOptionMenuItem::SubMenu) width += 12;
    return QSize(width, fm.height() + 7);
  }

  void drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const override {
    if (pe == PE_PanelMenu || pe == PE_FrameMenu) {
      p->fillRect(opt->rect, colors[TMenuColors::Background]);
      p->setPen(colors[TMenuColors::Separator]);
      // A one-pixel pen draws the right and bottom edges just outside the rectangle given, hence
      // the -1.
      p->drawRect(opt->rect.adjusted(0, 0, -1, -1));
      return;
    }
    QProxyStyle::drawPrimitive(pe, opt, p, w);
  }

  void drawControl(ControlElement ce, const QStyleOption *opt, QPainter *p, const QWidget *w) const override {
    if (ce == CE_MenuEmptyArea) {
      p->fillRect(opt->rect, colors[TMenuColors::Background]);
      return;
    }
    if (ce != CE_MenuItem) return QProxyStyle::drawControl(ce, opt, p, w);
    const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(opt);
    if (!mi) return;
    // Painting any row, even a separator, raises the flag; the click handler set up in fill lowers
    // it.
    menu_->Showing = true;
    const QRect r = mi->rect;
    p->save();
    p->fillRect(r, colors[TMenuColors::Background]);
    if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
      p->fillRect(QRect(QPoint(r.left() + 20, r.top() + 1), QPoint(r.right(), r.bottom() - 1)),
                  colors[TMenuColors::Separator]);
      p->restore();
      return;
    }
    // The icon column.
    const QRect column(r.left(), r.top(), 20, r.height());
    if (!background.isNull()) {
      // Drawn into a rectangle, the 20x20 picture is stretched to the row height: in a 23-pixel
      // row it becomes 20x23.
      p->drawPixmap(column, background);
    } else {
      p->setPen(colors[TMenuColors::Separator]);
      p->setBrush(colors[TMenuColors::Background]);
      p->drawRect(column.adjusted(0, 0, -1, -1));
    }
    const bool enabled = mi->state & State_Enabled;
    const bool selected = (mi->state & State_Selected) && enabled;
    QColor text = colors[TMenuColors::Text];
    if (selected) {
      p->setPen(colors[TMenuColors::Frame]);
      p->setBrush(colors[TMenuColors::SelectedBackground]);
      // The selection covers the icon column as well, so it has to be painted before the picture
      // and the text.
      p->drawRect(r.adjusted(0, 0, -1, -1));
      text = colors[TMenuColors::SelectedText];
    }
    if (!enabled) text = colors[TMenuColors::DisabledText];
    // The picture: the submenu icon, else the check mark of a checked item.
    const QPoint at(r.left() + 2, r.top() + 2);
    if (!mi->icon.isNull())
      p->drawPixmap(at, mi->icon.pixmap(16, 16));
    else if (mi->checked && !checkMark.isNull())
      p->drawPixmap(at, checkMark);
    const QString caption = shownText(mi->text);
    const QString left = caption.section(QLatin1Char('\t'), 0, 0);
    const QString right = caption.contains(QLatin1Char('\t')) ? caption.section(QLatin1Char('\t'), 1) : QString();
    p->setFont(mi->font);
    p->setPen(text);
    const QFontMetrics fm(mi->font);
    // Caption and shortcut share one rectangle, aligned left and right; sizeFromContents reserves
    // the room that keeps them apart.
    p->drawText(QRect(r.left() + 22, r.top() + 3, r.width() - 27, fm.height()), Qt::AlignLeft | Qt::AlignTop, left);
    if (!right.isEmpty())
      p->drawText(QRect(r.left() + 22, r.top() + 3, r.width() - 27, fm.height()), Qt::AlignRight | Qt::AlignTop,
                  right);
    if (mi->menuItemType == QStyleOptionMenuItem::SubMenu) {
      // A small arrow in the text colour.
      const int cy = r.center().y(), x = r.right() - 8;
      const QPoint tri[] = {QPoint(x, cy - 3), QPoint(x + 3, cy), QPoint(x, cy + 3)};
      p->setBrush(text);
      p->drawPolygon(tri, 3);
    }
    p->restore();
  }

 private:
  TFullPopupMenu *menu_;
};

// ---------------------------------------------------------------------------------------------
// Menu

TFullPopupMenu::TFullPopupMenu(QWidget *owner)
    : QObject(owner), owner_(owner), style_(std::make_unique<TSkinMenuStyle>(this)) {}

// The menu is a child of the owner widget but uses style_, so it has to go before the members are
// destroyed. The QPointer is null if the menu is already gone.
TFullPopupMenu::~TFullPopupMenu() {
  if (menu_) delete menu_.data();
}

void TFullPopupMenu::SetMenuPictures(const QImage &background, const QImage &icons) {
  if (background.isNull()) {
    style_->background = QPixmap();
  } else {
    // Cut or extended to 20x20, not scaled.
    QImage cut(20, 20, QImage::Format_RGB32);
    // The corner pixel fills whatever the picture does not cover: a 12x20 picture leaves eight
    // columns in that colour.
    cut.fill(background.pixelColor(0, 0));
    // The temporary painter ends with this statement, so the image is finished before it is
    // converted below.
    QPainter(&cut).drawImage(0, 0, background);
    style_->background = QPixmap::fromImage(cut);
  }
  icons_ = icons;
}

void TFullPopupMenu::SetCheckMark(const QImage &mark) { style_->checkMark = keyedPixmap(mark); }
void TFullPopupMenu::SetColors(const TMenuColors &colors) { style_->colors = colors; }
const TMenuColors &TFullPopupMenu::Colors() const { return style_->colors; }

// setStyle takes no ownership, so the menu must not outlive this object. Unlike Show, this neither
// records the menu in menu_ nor deletes it on closing; that is up to the caller or the parent.
QMenu *TFullPopupMenu::MakeMenu(const TMenuNode &root, QWidget *parent, TPopupEnv &env) {
  auto *menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("PopupMenu"));
  menu->setStyle(style_.get());
  fill(menu, root, env);
  return menu;
}

void TFullPopupMenu::fill(QMenu *menu, const TMenuNode &node, TPopupEnv &env) {
  menu->setSeparatorsCollapsible(false);
  for (const TMenuNode &item : node.children) {
    if (item.IsSeparator()) {
      menu->addSeparator();
      continue;
    }
    QAction *a = nullptr;
    if (item.submenu) {
      auto *sub = new QMenu(menu);
      // A submenu does not inherit a style set on its parent menu, so each one gets it here.
      sub->setStyle(style_.get());
      sub->setTitle(actionText(item.caption));
      fill(sub, item, env);
      // The action returned is the submenu's own row, so the enabled state, id and icon below
      // apply to that row.
      a = menu->addMenu(sub);
      // An empty submenu still shows as a submenu item.
      if (item.children.empty()) sub->addAction(QString())->setEnabled(false);
    } else {
      a = menu->addAction(actionText(item.caption));
    }
    a->setEnabled(item.enabled);
    if (item.checked) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    a->setData(item.id);
    if (item.icon >= 0 && !icons_.isNull()) {
      const int n = item.icon;
      // The strip runs down in columns of five, with cells 17 pixels apart: icon 7 is column 1,
      // row 2, cut at x 17, y 34.
      const QImage cell = icons_.copy((n / 5) * 17, (n % 5) * 17, 16, 16);
      a->setIcon(QIcon(keyedPixmap(cell)));
    }
    if (item.submenu || !item.enabled) continue;
    TPopupEnv *e = &env;
    std::function<void()> run;
    // A command wins over an action when an item has both; an item with neither gets no click
    // handler.
    if (item.command != Cmd::None) {
      const int id = item.command;
      run = [e, id] {
        e->PostCommand(id);
        e->Log(QStringLiteral("__Disable7"));
      };
    } else if (item.action) {
      run = item.action;
    }
    if (!run) continue;
    // The closure holds its own copy of run, so it needs neither the tree nor the menu by the time
    // it runs. Connection and timer are tied to this object, whose destruction drops a pending
    // run.
    QObject::connect(a, &QAction::triggered, this, [this, run] {
      Showing = false;
      // After the menu has closed.
      QTimer::singleShot(0, this, run);
    });
  }
}

void TFullPopupMenu::Show(const TMenuNode &root, const QPoint &global, TPopupEnv &env) {
  if (menu_) {
    // Closing a visible menu runs its aboutToHide handler, so OnClosed is called for the old menu
    // before the new one is built.
    menu_->close();
    menu_->deleteLater();
  }
  if (root.children.empty()) {
    Showing = false;
    if (OnClosed) OnClosed();
    return;
  }
  QMenu *menu = MakeMenu(root, owner_, env);
  menu_ = menu;
  // Deletion is deferred because the menu is still inside its own hiding code when this signal
  // arrives.
  connect(menu, &QMenu::aboutToHide, this, [this, menu] {
    menu->deleteLater();
    if (OnClosed) OnClosed();
  });
  // popup returns at once, so Show ends while the menu is still open.
  menu->popup(global);
}
