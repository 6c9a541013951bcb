/*
 * Draws a picture frame around a window and turns its edges into resize handles. The constructor
 * moves the form's child widgets into InnerPanel and installs an event filter, and from then on
 * the form's paint, resize, activation and mouse events drive the rest. SourcePicture is the base
 * for tinting; ActivePicture and InactivePicture are derived from it, and one of them is painted
 * after Retouch has adjusted a copy. PlaceInner decides how much of the frame stays uncovered. The
 * active and framed states are mirrored into SkinWindowState(), so both places must change
 * together.
 */
#include "skin/BrandBorder.h"

#include "skin/BorderFrame.h"

#include "skin/SkinHost.h"
#include "skin/SkinLoader.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

namespace {

// The 24 x 53 fallback is large enough for DrawBorderCells, which draws nothing below 10 x 30, and
// it is one of the two sizes Retouch handles.
QImage loadMainBorder() {
  EnsureSkinResources();
  QImage img(QStringLiteral(":/skin/MainBrd"));
  if (img.isNull()) {  // resource missing: a plain grey frame keeps the window usable
    img = QImage(24, 53, QImage::Format_RGB32);
    img.fill(QColor(200, 200, 200));
  }
  return img.convertToFormat(QImage::Format_RGB32);
}

Qt::CursorShape cursorFor(int hit) {
  switch (hit) {
    case TBrandBorder::HTLEFT:
    case TBrandBorder::HTRIGHT: return Qt::SizeHorCursor;
    case TBrandBorder::HTTOP:
    case TBrandBorder::HTBOTTOM: return Qt::SizeVerCursor;
    case TBrandBorder::HTTOPLEFT:
    case TBrandBorder::HTBOTTOMRIGHT: return Qt::SizeFDiagCursor;
    case TBrandBorder::HTTOPRIGHT:
    case TBrandBorder::HTBOTTOMLEFT: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
  }
}

// The empty result for HTCLIENT matters: the press handler tests it to leave clicks inside the
// window alone.
Qt::Edges edgesFor(int hit) {
  switch (hit) {
    case TBrandBorder::HTLEFT: return Qt::LeftEdge;
    case TBrandBorder::HTRIGHT: return Qt::RightEdge;
    case TBrandBorder::HTTOP: return Qt::TopEdge;
    case TBrandBorder::HTBOTTOM: return Qt::BottomEdge;
    case TBrandBorder::HTTOPLEFT: return Qt::TopEdge | Qt::LeftEdge;
    case TBrandBorder::HTTOPRIGHT: return Qt::TopEdge | Qt::RightEdge;
    case TBrandBorder::HTBOTTOMLEFT: return Qt::BottomEdge | Qt::LeftEdge;
    case TBrandBorder::HTBOTTOMRIGHT: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
  }
}

}  // namespace

TBrandBorder::TBrandBorder(QWidget *form) : QObject(form), Form(form) {
  InnerPanel = new QWidget(form);
  InnerPanel->setObjectName(QStringLiteral("InnerPanel"));
  InnerPanel->setAutoFillBackground(true);
  QPalette pal = InnerPanel->palette();
  pal.setColor(QPalette::Window, Qt::black);
  InnerPanel->setPalette(pal);
  // Child windows such as dialogs are skipped, because setParent would turn them into embedded
  // widgets. setParent also hides a widget, so each moved child needs show().
  for (QWidget *child : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    if (child != InnerPanel && !child->isWindow()) child->setParent(InnerPanel), child->show();
  QPalette fp = form->palette();
  fp.setColor(QPalette::Window, QColor(51, 102, 153));
  form->setPalette(fp);
  // Without tracking, move events arrive only while a button is held, and the cursor would not
  // change on hover.
  form->setMouseTracking(true);
  ResetPicture();
  form->installEventFilter(this);
  InnerPanel->show();
  // The skin texts take their caption colour from the border's state.
  SkinWindowState().HasBrandBorder = FFramed;
  SkinWindowState().BrandBorderActive = FActive;
}

// InnerPanel is not deleted here because the form owns it. The shared state returns to "no border,
// active", so texts drawn later don't keep an inactive look.
TBrandBorder::~TBrandBorder() {
  if (Form) Form->removeEventFilter(this);
  SkinWindowState().HasBrandBorder = false;
  SkinWindowState().BrandBorderActive = true;
}

// The shared state is written even when the value is unchanged; only the repaint depends on a real
// change.
void TBrandBorder::SetActive(bool active) {
  SkinWindowState().BrandBorderActive = active;
  if (FActive != active) {
    FActive = active;
    // The frame and the skin texts inside it change colour.
    if (Form) Form->update();
    if (InnerPanel) InnerPanel->update();
  }
}

// This also discards any tint. With margins of 4 and a 5 px frame band, InnerPanel covers the
// innermost pixel line of the frame.
void TBrandBorder::ResetPicture() {
  SourcePicture = loadMainBorder();
  ActivePicture = SourcePicture;
  InactivePicture = SourcePicture;
  MarginLeft = MarginTop = MarginRight = MarginBottom = 4;
  PlaceInner();
}

void TBrandBorder::SetSkinPicture(const QImage &bitmap, int left, int top, int right, int bottom) {
  SourcePicture = bitmap.convertToFormat(QImage::Format_RGB32);
  ActivePicture = SourcePicture;
  InactivePicture = SourcePicture;
  MarginLeft = left, MarginTop = top, MarginRight = right, MarginBottom = bottom;
  PlaceInner();
}

// Each pixel's channel average picks an entry from a ramp running from black to the full colour.
// With colour (51, 102, 153), a grey of 200 becomes (40, 80, 120), and white becomes the colour
// itself.
QImage TBrandBorder::Tinted(const QImage &source, const QColor &color) {
  QRgb table[256];
  for (int i = 0; i < 256; ++i)
    table[i] = qRgb(color.red() * i / 255, color.green() * i / 255, color.blue() * i / 255);
  QImage out = source.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) {
    QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      line[x] = table[(qRed(line[x]) + qGreen(line[x]) + qBlue(line[x])) / 3];
  }
  return out;
}

// Both tints start from SourcePicture, so repeated calls replace each other instead of adding up.
void TBrandBorder::Tint(const QColor &active, const QColor &inactive) {
  ActivePicture = Tinted(SourcePicture, active);
  InactivePicture = Tinted(SourcePicture, inactive);
  if (Form) {
    QPalette fp = Form->palette();
    fp.setColor(QPalette::Window, active);
    Form->setPalette(fp);
    Form->update();
  }
}

void TBrandBorder::SetFramed(bool framed) {
  FFramed = framed;
  // An unframed window has no branded border: its texts keep the active colour.
  SkinWindowState().HasBrandBorder = framed;
  PlaceInner();
}

bool TBrandBorder::Framed() const { return FFramed; }

// With margins of 4, a 400 x 300 form gives a 392 x 292 panel at (4, 4). Run this after any change
// to the margins, the framed flag or the form size.
void TBrandBorder::PlaceInner() {
  if (!Form || !InnerPanel) return;
  if (FFramed)
    InnerPanel->setGeometry(MarginLeft, MarginTop, Form->width() - MarginLeft - MarginRight,
                            Form->height() - MarginTop - MarginBottom);
  else
    InnerPanel->setGeometry(0, 0, Form->width(), Form->height());
  Form->update();
}

// Drawing at (-5, -5) puts picture pixel (5, 5) at the strip's origin. A 24 px wide picture gives
// 14 x 20 strips; black stays where the picture has fewer than 25 rows. A width of 10 or less
// gives null images.
void TBrandBorder::GetCaptionBitmaps(QImage &activeOut, QImage &inactiveOut) const {
  const int w = ActivePicture.width() - 10;
  if (w <= 0) {
    activeOut = inactiveOut = QImage();
    return;
  }
  activeOut = QImage(w, 20, QImage::Format_RGB32);
  inactiveOut = QImage(w, 20, QImage::Format_RGB32);
  activeOut.fill(Qt::black);
  inactiveOut.fill(Qt::black);
  QPainter a(&activeOut);
  a.drawImage(QPoint(-5, -5), ActivePicture);
  QPainter i(&inactiveOut);
  i.drawImage(QPoint(-5, -5), InactivePicture);
}

// Later tests override earlier ones, and the corner tests run only for points already in the 5 px
// border. Corners therefore reach 15 px along an edge but not inwards: in a 400 x 300 window (2,
// 10) is HTTOPLEFT, while (10, 10) stays HTCLIENT.
int TBrandBorder::HitTest(int x, int y, int w, int h) {
  int r = HTCLIENT;
  if (x < 5) r = HTLEFT;
  if (y < 5) r = HTTOP;
  if (x > w - 6) r = HTRIGHT;
  if (y > h - 6) r = HTBOTTOM;
  if (r != HTCLIENT) {
    if (x < 15 && y < 15) r = HTTOPLEFT;
    if (x > w - 16 && y < 15) r = HTTOPRIGHT;
    if (x < 15 && y > h - 16) r = HTBOTTOMLEFT;
    if (x > w - 16 && y > h - 16) r = HTBOTTOMRIGHT;
  }
  return r;
}

// Edits the caption rows in place, choosing by exact picture size; other sizes pass through
// unchanged. Reads outside the image give black and writes outside it are dropped.
void TBrandBorder::Retouch(QImage &act, QImage &inact) const {
  const int w = act.width();
  auto set = [](QImage &img, int x, int y, QRgb c) {
    if (img.valid(x, y)) img.setPixel(x, y, c);
  };
  auto get = [](const QImage &img, int x, int y) -> QRgb {
    return img.valid(x, y) ? img.pixel(x, y) : qRgb(0, 0, 0);
  };
  const QRgb black = qRgb(0, 0, 0);
  if (w == 29 && act.height() == 52) {
    for (int r = 3; r <= 24; ++r) {
      // The flags are compared with each other, so this branch also runs when both are false.
      // Column 4 is written before column 3 reads it, so both end up with column 9's pixel; the
      // right side mirrors this.
      if (ControlPanelVisible == ThemesActive) {
        set(act, 4, r, get(act, 9, r));
        set(act, w - 5, r, get(act, w - 10, r));
        set(act, 3, r, get(act, 4, r));
        set(act, w - 4, r, get(act, w - 5, r));
        set(inact, 3, r, get(inact, 9, r));
        set(inact, w - 4, r, get(inact, w - 10, r));
      } else if (!AlwaysWindowCaption) {
        for (int x : {3, 4, 6, w - 4, w - 5, w - 6}) set(act, x, r, black);
        set(inact, 3, r, black);
        set(inact, w - 4, r, get(inact, w - 7, r));
        set(inact, 4, r, black);
        set(inact, w - 5, r, black);
      }
    }
  } else if (w == 24 && act.height() == 53) {
    const int h = act.height();
    for (QImage *img : {&act, &inact}) {
      if (ControlPanelEnabled == ThemesActive) {
        for (int r = 3; r <= 24; ++r) {
          set(*img, 4, r, get(*img, 5, r));
          set(*img, w - 5, r, get(*img, w - 6, r));
        }
        // Row 4 takes row 3 before rows 1 and 2 copy row 4, so from column 4 to w - 5 all of them
        // end with row 3's colours. Swapping the loops would spread the old row 4.
        for (int x = 4; x <= w - 5; ++x) set(*img, x, 4, get(*img, x, 3));
        for (int x = 1; x <= w - 2; ++x) {
          set(*img, x, 1, get(*img, x, 4));
          set(*img, x, 2, get(*img, x, 4));
        }
      } else {
        // Rows 23 and 24 are both source and target. Going upwards, r = 3 and r = 4 read them
        // before r = 23 and r = 24 overwrite them.
        for (int r = 3; r <= 24; ++r) {
          set(*img, 4, r, get(*img, 4, r + 20));
          set(*img, w - 5, r, get(*img, w - 5, r + 20));
        }
        // Pixel (4, 21) was just replaced by the one from row 41, so that single colour fills the
        // whole line.
        for (int x = 4; x <= w - 5; ++x) set(*img, x, 4, get(*img, 4, 21));
        for (int x = 1; x <= w - 2; ++x) {
          set(*img, x, 1, get(*img, x, h - 2));
          set(*img, x, 2, get(*img, x, h - 3));
        }
      }
    }
  }
}

// Retouch works on copies: QImage detaches on the first write, so the stored pictures stay as they
// were. Call this only while the form handles a paint event, since the painter opens on the form
// itself.
void TBrandBorder::Paint() {
  QImage act = ActivePicture, inact = InactivePicture;
  Retouch(act, inact);
  const QImage &pic = FActive ? act : inact;
  QPainter p(Form);
  DrawBorderCells(pic, p, Form->size());
}

bool TBrandBorder::eventFilter(QObject *watched, QEvent *e) {
  if (watched != Form) return false;
  switch (e->type()) {
    case QEvent::Paint:
      // A panel at x = 0 means unframed, or a picture with a left margin of 0; no frame is drawn
      // then. Returning true keeps the form's own paintEvent from running.
      if (InnerPanel && InnerPanel->x() != 0) Paint();
      return true;
    case QEvent::Resize:
      PlaceInner();
      break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
      SetActive(Form->isActiveWindow());
      break;
    case QEvent::MouseMove: {
      auto *m = static_cast<QMouseEvent *>(e);
      const QPoint pt = m->position().toPoint();
      Form->setCursor(cursorFor(HitTest(pt.x(), pt.y(), Form->width(), Form->height())));
      break;
    }
    case QEvent::MouseButtonPress: {
      auto *m = static_cast<QMouseEvent *>(e);
      const QPoint pt = m->position().toPoint();
      const Qt::Edges edges = edgesFor(HitTest(pt.x(), pt.y(), Form->width(), Form->height()));
      // windowHandle() is null until the native window exists. A press that starts a resize is
      // consumed here; other presses go on to the form.
      if (m->button() == Qt::LeftButton && edges && Form->windowHandle()) {
        Form->windowHandle()->startSystemResize(edges);
        return true;
      }
      break;
    }
    default:
      break;
  }
  return false;
}
