/*
 * Imitates the player's main window, its playlist and its about window with Qt widgets painted
 * from skin colours and pictures. A resize or a setter leads to layoutPanels, which places the
 * panels from the stored heights and playlist width. Edge drags resize the window and splitter
 * drags change the playlist width here, while other presses and double-clicks on the window or its
 * panel pictures go to the onPress and onDoubleClick callbacks, which may be unset. The context
 * menu fetches its icons each time it is about to show.
 */
#include "skineditor/PreviewWindows.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "skineditor/Lng.h"
#include "skineditor/PreviewClock.h"
#include "skineditor/PreviewMenu.h"
#include "skineditor/PreviewPaint.h"

namespace qx::skineditor {

// ---- picture box ----

PictureBox::PictureBox(QWidget *parent, bool centred) : QWidget(parent), m_centred(centred) {}

void PictureBox::paintEvent(QPaintEvent *) {
  if (m_img.isNull()) return;
  QPainter p(this);
  // A picture larger than the box gets a negative offset and is cropped on both sides: 120 in a
  // box 100 wide starts at -10.
  const QPoint at = m_centred ? QPoint((width() - m_img.width()) / 2, (height() - m_img.height()) / 2) : QPoint();
  p.drawImage(at, m_img);
}

void PictureBox::mousePressEvent(QMouseEvent *e) {
  if (onPress) onPress(this, e->button(), e->position().toPoint());
}

// Qt's default handler would treat the second click as another press and call onPress again; here
// it reports only the double-click.
void PictureBox::mouseDoubleClickEvent(QMouseEvent *) {
  if (onDoubleClick) onDoubleClick(this);
}

// ---- playlist ----

PreviewList::PreviewList(QWidget *parent, const std::array<QRgb, 80> &colors, const QImage &bookmark,
                         const PreviewClock *clock)
    : QWidget(parent), m_colors(colors), m_bookmark(bookmark), m_clock(clock) {
  // The list has a fixed 19 rows. The two groups of bookmark rows are numbered here, rows 4 and 14
  // both as "3."; UpdateLang fills the remaining nine rows and leaves these alone.
  for (int i = 0; i < 19; ++i) rows << QString();
  for (int r : {2, 3, 4, 5, 6}) rows[r] = QStringLiteral("   %1.").arg(r - 1);
  for (int r : {12, 13, 14, 15, 16}) rows[r] = QStringLiteral("   %1.").arg(r - 11);
}

void PreviewList::paintEvent(QPaintEvent *) {
  QPainter p(this);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(15);
  const auto c = [this](int i) { return QColor(m_colors[std::size_t(i)]); };
  p.fillRect(rect(), c(0));
  const int rowH = 18;
  for (int r = 0; r < rows.size(); ++r) {
    const QRect row(0, r * rowH, width(), rowH);
    p.fillRect(row, c(0));
    if (r == selectedRow) p.fillRect(row, c(3));
    QColor pen = c(1);
    // A copy per row, so that the strike-out of row 9 does not carry over to row 10.
    QFont rf = f;
    if (r == 1) pen = c(2);
    else if (r == 8) pen = c(6);
    else if (r == 9) {
      pen = c(5);
      rf.setStrikeOut(true);
    } else if (r == 10) pen = c(4);
    else if (r == 18) pen = c(11);
    else if (r >= 2 && r <= 6) pen = c(8);
    else if (r >= 12 && r <= 16) pen = c(7);
    p.setFont(rf);
    p.setPen(pen);
    const bool bookmarkRow = (r >= 2 && r <= 6) || (r >= 12 && r <= 16);
    if (bookmarkRow) {
      if (!m_bookmark.isNull()) {
        QImage bm = m_bookmark.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < bm.height(); ++y)
          for (int x = 0; x < bm.width(); ++x)
            if ((bm.pixel(x, y) & 0xffffff) == 0x00ff00) bm.setPixel(x, y, 0);
        p.drawImage(row.left() + 25, row.top() + 2, bm);
      }
      if (m_clock) {
        // Both groups show the same five bookmarks: rows 5 and 15 both give k = 3. The clock must
        // hold at least five.
        const int k = r <= 6 ? r - 2 : r - 12;
        const QString t = PreviewClock::FormatTime(QStringLiteral("[{H}:{M}:{S}]"), false,
                                                   m_clock->Bookmarks[std::size_t(k)] * 10000);
        p.drawText(QRect(row.left() + 40, row.top(), width(), rowH), Qt::AlignLeft | Qt::AlignTop, t);
      }
    }
    p.drawText(row, Qt::AlignLeft | Qt::AlignTop, rows[r]);
  }
}

// ---- main window ----

TFormQxSkin::TFormQxSkin(QWidget *parent, const PreviewClock *clock) : QWidget(parent) {
  setObjectName(QStringLiteral("FormQxSkin"));
  setMinimumSize(300, 200);
  // Without tracking, move events come only while a button is held, and the resize cursors at the
  // edges would not show.
  setMouseTracking(true);
  SkinMainPanel = new QWidget(this);
  SkinMainPanel->setObjectName(QStringLiteral("SkinMainPanel"));
  SkinMainPanel->setAutoFillBackground(true);
  QPalette pal = SkinMainPanel->palette();
  pal.setColor(QPalette::Window, Qt::black);
  SkinMainPanel->setPalette(pal);
  auto panel = [](QWidget *parent, const char *name) {
    auto *w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    return w;
  };
  pnCaption = panel(SkinMainPanel, "pnCaption");
  pnControl = panel(SkinMainPanel, "pnControl");
  pnPlayList = panel(SkinMainPanel, "pnPlayList");
  pnPlayListBottom = panel(pnPlayList, "pnPlayListBottom");
  imCaption = new PictureBox(pnCaption);
  imCaption->setObjectName(QStringLiteral("imCaption"));
  imControl = new PictureBox(pnControl);
  imControl->setObjectName(QStringLiteral("imControl"));
  imPlayListBottom = new PictureBox(pnPlayListBottom);
  imPlayListBottom->setObjectName(QStringLiteral("imPlayListBottom"));
  imLogo = new PictureBox(SkinMainPanel, true);
  imLogo->setObjectName(QStringLiteral("imLogo"));
  List = new PreviewList(pnPlayList, Colors, BookmarkBitmap, clock);
  List->setObjectName(QStringLiteral("List"));
  spPlayList = panel(SkinMainPanel, "spPlayList");
  spPlayList->setCursor(Qt::SplitHCursor);
  spPlayList->installEventFilter(this);
  pnlOSD = new QLabel(QStringLiteral("Volume: 40%"), SkinMainPanel);
  pnlOSD->setObjectName(QStringLiteral("pnlOSD"));
  pnlOSD->setAutoFillBackground(true);
  QFont osd(QStringLiteral("Arial Narrow"));
  osd.setPixelSize(21);
  osd.setBold(true);
  pnlOSD->setFont(osd);
  pnlOSD->setAlignment(Qt::AlignCenter);
  // The forwarders look up the window's callback when called, so the owner may set it after
  // construction. The logo box is left out: presses on it reach no callback.
  for (PictureBox *b : {imCaption, imControl, imPlayListBottom}) {
    b->onPress = [this](QWidget *w, Qt::MouseButton bt, const QPoint &p) {
      if (onPress) onPress(w, bt, p);
    };
    b->onDoubleClick = [this](QWidget *w) {
      if (onDoubleClick) onDoubleClick(w);
    };
  }
  resize(508, 409);

  m_menuStyle = std::make_unique<PreviewMenuStyle>(Colors, MenuBgBitmap);
  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  pmFileMenu = new QMenu(PopupMenu);
  pmFileMenu->setObjectName(QStringLiteral("pmFileMenu"));
  // setStyle neither takes ownership nor passes the style on to child widgets, so the submenu
  // needs its own call and m_menuStyle must outlive both menus.
  for (QMenu *m : {PopupMenu, pmFileMenu}) m->setStyle(m_menuStyle.get());
  auto item = [](QMenu *m, const char *name, const char *text) {
    QAction *a = m->addAction(QLatin1String(text));
    a->setObjectName(QLatin1String(name));
    return a;
  };
  auto sep = [](QMenu *m, const char *name) { m->addSeparator()->setObjectName(QLatin1String(name)); };
  pmActive = item(PopupMenu, "pmActive", "Active");
  pmActiveSelest = item(PopupMenu, "pmActiveSelest", "ActiveSelest");
  sep(PopupMenu, "pmSep3");
  pmInActive = item(PopupMenu, "pmInActive", "InActive");
  pmInActive->setEnabled(false);
  pmInActiveSelest = item(PopupMenu, "pmInActiveSelest", "InActiveSelest");
  pmInActiveSelest->setEnabled(false);
  sep(PopupMenu, "pmSep1");
  // The index in pmIconItems is also the icon's cell number in MenuPicsBitmap and the place of its
  // key in UpdateLang, so the three orders must stay the same. Entry 0 is the submenu's own
  // action.
  pmIconItems[0] = PopupMenu->addMenu(pmFileMenu);
  pmIconItems[0]->setObjectName(QStringLiteral("pmFile"));
  pmSubItem1 = item(pmFileMenu, "pmSubItem1", "SubItem1");
  pmSubItem2 = item(pmFileMenu, "pmSubItem2", "SubItem2");
  const char *const names[9] = {"pmPlay", "pmRewind", "pmWindow", "pmList", "pmVideo",
                                "pmSub",  "pmSound",  "pmNavig",  "pmApp"};
  for (int i = 0; i < 9; ++i) pmIconItems[std::size_t(i + 1)] = item(PopupMenu, names[i], "");
  sep(PopupMenu, "pmSep2");
  pmExit = item(PopupMenu, "pmExit", "");
  connect(PopupMenu, &QMenu::aboutToShow, this, [this] { PopupMenuPopup(); });
  for (QWidget *w : {static_cast<QWidget *>(List), static_cast<QWidget *>(imLogo)}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint &p) { PopupMenu->popup(w->mapToGlobal(p)); });
  }
}

// Left to Qt, the child menus would be deleted in the QWidget destructor, after the member
// m_menuStyle had gone. Deleting PopupMenu takes its child pmFileMenu along.
TFormQxSkin::~TFormQxSkin() {
  // The menus use the style; they go before it.
  delete PopupMenu;
  PopupMenu = nullptr;
}

void TFormQxSkin::setCheckedPicture(const QImage &img) {
  if (img == m_checked && img.isNull() == m_checked.isNull()) return;
  m_checked = img;
  const QIcon icon = img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img));
  for (QAction *a : {pmActiveSelest, pmInActiveSelest, pmSubItem2}) a->setIcon(icon);
}

void TFormQxSkin::PopupMenuPopup() {
  for (int n = 0; n < 10; ++n) {
    const QImage icon = menuIcon(MenuPicsBitmap, n);
    pmIconItems[std::size_t(n)]->setIcon(icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon)));
  }
}

void TFormQxSkin::UpdateLang(const TLng &l) {
  for (int r : {0, 7, 17}) List->rows[r] = l.get("QxSkin.List.0");
  List->rows[1] = l.get("QxSkin.List.1");
  const int more[5] = {8, 9, 10, 11, 18};
  // Key numbers run on while the rows jump: i = 0 puts List.2 in row 8, i = 4 puts List.6 in row
  // 18.
  for (int i = 0; i < 5; ++i) List->rows[more[i]] = l.get(QStringLiteral("QxSkin.List.%1").arg(i + 2));
  List->update();
  static const char *const keys[10] = {"QxSkin.Menu.File",  "QxSkin.Menu.Play", "QxSkin.Menu.Rewind",
                                       "QxSkin.Menu.Window", "QxSkin.Menu.List", "QxSkin.Menu.Video",
                                       "QxSkin.Menu.Sub",   "QxSkin.Menu.Sound", "QxSkin.Menu.Navig",
                                       "QxSkin.Menu.App"};
  for (int i = 0; i < 10; ++i) pmIconItems[std::size_t(i)]->setText(l.get(keys[i]));
  pmFileMenu->setTitle(l.get("QxSkin.Menu.File"));
  pmExit->setText(l.get("QxSkin.Menu.Exit"));
}

void TFormQxSkin::setPanelHeights(int caption, int control, int plBottom) {
  if (caption == m_capH && control == m_ctlH && plBottom == m_plBottomH) return;
  m_capH = caption;
  m_ctlH = control;
  m_plBottomH = plBottom;
  layoutPanels();
}

void TFormQxSkin::setPlaylistWidth(int w) {
  // The wish is stored as given, apart from negatives; layoutPanels caps it for a narrow window
  // without changing it, so the width returns when the window grows.
  m_plWidth = qMax(0, w);
  layoutPanels();
}

void TFormQxSkin::placeMainPanel() {
  // The player's margins for a skin's border: left 4, top 3, right 4, bottom 5.
  SkinMainPanel->setGeometry(4, 3, qMax(0, width() - 8), qMax(0, height() - 8));
  layoutPanels();
}

// Divides the main panel. For 500 x 401 with heights 20 and 60, a playlist 150 wide and its bottom
// panel 25 high, the middle is 321 high: the playlist starts at x = 350, its list is 296 high, the
// splitter takes 343 to 349 and the logo the 343 pixels left of it.
void TFormQxSkin::layoutPanels() {
  const int W = SkinMainPanel->width(), H = SkinMainPanel->height();
  pnCaption->setGeometry(0, 0, W, m_capH);
  pnControl->setGeometry(0, H - m_ctlH, W, m_ctlH);
  const int midTop = m_capH, midH = qMax(0, H - m_capH - m_ctlH);
  const int plW = qMin(m_plWidth, qMax(0, W - 7));
  pnPlayList->setGeometry(W - plW, midTop, plW, midH);
  pnPlayListBottom->setGeometry(0, qMax(0, midH - m_plBottomH), plW, m_plBottomH);
  List->setGeometry(0, 0, plW, qMax(0, midH - m_plBottomH));
  spPlayList->setGeometry(W - plW - 7, midTop, 7, midH);
  imLogo->setGeometry(0, midTop, qMax(0, W - plW - 7), midH);
  pnlOSD->setGeometry(0, 21, qMax(0, W - plW - 7), 32);
  for (QWidget *host : {pnCaption, pnControl, pnPlayListBottom})
    for (QObject *o : host->children())
      if (auto *b = qobject_cast<PictureBox *>(o)) b->setGeometry(host->rect());
  // The background pictures go to the bottom of the stacking order, so that other widgets in the
  // same panel stay visible and get the mouse.
  imCaption->lower();
  imControl->lower();
  imPlayListBottom->lower();
}

// Finds the edges a point would drag, empty for none. A single edge needs a point within 5 pixels
// of the border; only then is a corner tried, within 15 pixels. So (2, 200) is the left edge, (2,
// 10) the top left corner, and (10, 10) nothing.
Qt::Edges TFormQxSkin::hitTest(const QPoint &d, const QSize &s) {
  const int W = s.width(), H = s.height();
  Qt::Edges e;
  if (d.x() < 5) e = Qt::LeftEdge;
  if (d.y() < 5) e = Qt::TopEdge;
  if (d.x() > W - 6) e = Qt::RightEdge;
  if (d.y() > H - 6) e = Qt::BottomEdge;
  if (e) {
    if (d.x() < 15 && d.y() < 15) e = Qt::LeftEdge | Qt::TopEdge;
    if (d.x() > W - 16 && d.y() < 15) e = Qt::RightEdge | Qt::TopEdge;
    if (d.x() < 15 && d.y() > H - 16) e = Qt::LeftEdge | Qt::BottomEdge;
    if (d.x() > W - 16 && d.y() > H - 16) e = Qt::RightEdge | Qt::BottomEdge;
  }
  return e;
}

void TFormQxSkin::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // Yellow stays visible wherever the border picture and the child widgets leave the window
  // unpainted.
  p.fillRect(rect(), Qt::yellow);
  DrawBorderFrame(BorderBitmap, p, size());
  // The colours are copied into the child palettes at each paint, so a changed Colors array needs
  // just a repaint of this window.
  QPalette pal = pnlOSD->palette();
  pal.setColor(QPalette::WindowText, QColor(Colors[60]));
  pal.setColor(QPalette::Window, QColor(Colors[61]));
  pnlOSD->setPalette(pal);
  QPalette sp = spPlayList->palette();
  spPlayList->setAutoFillBackground(true);
  sp.setColor(QPalette::Window, QColor(Colors[9]));
  spPlayList->setPalette(sp);
}

void TFormQxSkin::resizeEvent(QResizeEvent *) {
  placeMainPanel();
  if (isVisible() && onResized) onResized();
  update();
}

void TFormQxSkin::mousePressEvent(QMouseEvent *e) {
  const Qt::Edges edges = hitTest(e->position().toPoint(), size());
  if (edges && e->button() == Qt::LeftButton) {
    m_resizing = edges;
    // Global coordinates, since dragging the left or top edge moves the window and with it the
    // local origin. Moves are measured from this press, not from the last move.
    m_pressGlobal = e->globalPosition().toPoint();
    m_pressGeom = geometry();
    return;
  }
  if (childAt(e->position().toPoint())) return;
  if (onPress) onPress(this, e->button(), e->position().toPoint());
}

void TFormQxSkin::mouseMoveEvent(QMouseEvent *e) {
  if (!m_resizing) {
    const Qt::Edges edges = hitTest(e->position().toPoint(), size());
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
      setCursor(Qt::SizeFDiagCursor);
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
      setCursor(Qt::SizeBDiagCursor);
    else if (edges == Qt::LeftEdge || edges == Qt::RightEdge)
      setCursor(Qt::SizeHorCursor);
    else if (edges)
      setCursor(Qt::SizeVerCursor);
    else
      unsetCursor();
    return;
  }
  const QPoint d = e->globalPosition().toPoint() - m_pressGlobal;
  QRect g = m_pressGeom;
  // The opposite edge must stay put: with right() at 607 and a minimum width of 300, the left edge
  // stops at 307. Otherwise setGeometry would enforce the minimum size from the new left and push
  // the window along. Right and bottom drags keep the top left corner, so they need no stop.
  if (m_resizing & Qt::LeftEdge) g.setLeft(qMin(g.left() + d.x(), g.right() - minimumWidth()));
  if (m_resizing & Qt::RightEdge) g.setRight(g.right() + d.x());
  if (m_resizing & Qt::TopEdge) g.setTop(qMin(g.top() + d.y(), g.bottom() - minimumHeight()));
  if (m_resizing & Qt::BottomEdge) g.setBottom(g.bottom() + d.y());
  setGeometry(g);
}

void TFormQxSkin::mouseReleaseEvent(QMouseEvent *) { m_resizing = {}; }

void TFormQxSkin::mouseDoubleClickEvent(QMouseEvent *e) {
  // Only the window's own area: presses that children leave unhandled (the playlist, the
  // on-screen display line) reach here too and are not the window's.
  if (childAt(e->position().toPoint())) return;
  if (onDoubleClick) onDoubleClick(this);
}

bool TFormQxSkin::eventFilter(QObject *o, QEvent *e) {
  // Returning true consumes the splitter's events, so they do not travel on to the window's own
  // mouse handlers.
  if (o == spPlayList) {
    if (e->type() == QEvent::MouseButtonPress) {
      m_splitPress = static_cast<QMouseEvent *>(e)->globalPosition().toPoint().x();
      m_splitStartW = m_plWidth;
      return true;
    }
    if (e->type() == QEvent::MouseMove && m_splitPress >= 0) {
      const int dx = static_cast<QMouseEvent *>(e)->globalPosition().toPoint().x() - m_splitPress;
      // The playlist lies to the right, so a drag to the left widens it: from 150, dx = -30 gives
      // 180. The upper limit keeps the 7 pixels of the splitter inside the panel.
      setPlaylistWidth(qBound(0, m_splitStartW - dx, SkinMainPanel->width() - 7));
      if (onSplitterMoved) onSplitterMoved();
      return true;
    }
    if (e->type() == QEvent::MouseButtonRelease) {
      m_splitPress = -1;
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

// ---- about window ----

TFormQxAbout::TFormQxAbout(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FormQxAbout"));
  setWindowTitle(QStringLiteral("Velvane 4.x (build xxx)"));
  pnAbout = new QWidget(this);
  pnAbout->setObjectName(QStringLiteral("pnAbout"));
  imAbout = new PictureBox(pnAbout);
  imAbout->setObjectName(QStringLiteral("imAbout"));
  setClientSize(350, 200);
}

// Adds the frame drawn in paintEvent to the wanted inner size: the border on both sides and the
// title at the top. resizeEvent subtracts the same amounts, so the three must change together.
void TFormQxAbout::setClientSize(int w, int h) {
  const QSize want(qMax(0, w) + 2 * kBorder, qMax(0, h) + 2 * kBorder + kTitle);
  if (size() != want) resize(want);
}

// The panel gets its size in resizeEvent, so this is the size as of the last resize event.
QSize TFormQxAbout::clientSize() const { return pnAbout->size(); }

void TFormQxAbout::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  // One pixel less than kTitle leaves a row of the background colour between the title and the
  // panel.
  const QRect title(kBorder, kBorder, width() - 2 * kBorder, kTitle - 1);
  QLinearGradient g(title.topLeft(), title.topRight());
  g.setColorAt(0, QColor(0x0A, 0x24, 0x6A));
  g.setColorAt(1, QColor(0xA6, 0xCA, 0xF0));
  p.fillRect(title, g);
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(title.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, windowTitle());
}

void TFormQxAbout::resizeEvent(QResizeEvent *) {
  pnAbout->setGeometry(kBorder, kBorder + kTitle, qMax(0, width() - 2 * kBorder),
                       qMax(0, height() - 2 * kBorder - kTitle));
  imAbout->setGeometry(pnAbout->rect());
  imAbout->lower();
}

}  // namespace qx::skineditor
