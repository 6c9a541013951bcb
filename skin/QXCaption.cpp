/*
 * Paints the caption bar and turns a double click on it into the full-screen command. The colours
 * are read from fixed pixels of the shared button picture at each paint, so nothing here caches
 * them. The setters store their state and ask for a repaint; paintEvent then picks the colours and
 * bitmap that match the active flag.
 */
#include "skin/QXCaption.h"

#include "core/CommandCatalogue.h"
#include "skin/HoverButton.h"
#include "skin/SkinHost.h"
#include "skin/SkinServices.h"

#include <QMouseEvent>
#include <QPainter>

QColor ButtonPicturePixel(int x, int y, const QColor &fallback) {
  const QImage &pic = SkinWindowState().ButtonPicture;
  if (!pic.valid(x, y)) return fallback;
  return QColor(pic.pixel(x, y));
}

TQXCaption::TQXCaption(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CaptionBar"));
}

QFont TQXCaption::CaptionFont() {
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(8);
  f.setBold(true);
  return f;
}

void TQXCaption::SetText(const QString &text) {
  FText = text;
  update();
}

void TQXCaption::SetActive(bool active) {
  if (active == FActive) return;
  FActive = active;
  const QImage &bg = active ? ActiveBitmap : InactiveBitmap;
  for (THoverButton *b : findChildren<THoverButton *>(Qt::FindDirectChildrenOnly))
    b->SetBackground(DrawnByBorder ? bg : QImage());
  update();
}

QString TQXCaption::FitText(const QString &text, const QFontMetrics &fm, int width) {
  // A caption 289 pixels wide leaves 200 for the text. When not even "..." fits, the loop below
  // empties the string and nothing is drawn.
  const int room = width - 89;
  if (fm.horizontalAdvance(text) <= room) return text;
  QString s = text;
  while (!s.isEmpty() && fm.horizontalAdvance(s + QStringLiteral("...")) > room) s.chop(1);
  return s.isEmpty() ? s : s + QStringLiteral("...");
}

void TQXCaption::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const QColor fill = ButtonPicturePixel(FActive ? 761 : 770, 103);
  p.fillRect(rect(), fill);
  if (DrawnByBorder) {
    const QImage &bmp = FActive ? ActiveBitmap : InactiveBitmap;
    if (!bmp.isNull()) p.drawImage(rect(), bmp);
  } else {
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor(192, 192, 192));
  }
  p.setFont(CaptionFont());
  const QFontMetrics fm(p.font());
  const QString s = FitText(FText, fm, width());
  const int x = (width() - fm.horizontalAdvance(s)) / 2;
  const int lift = DrawnByBorder ? 1 : 0;
  // Text boxes are placed by their top edge as the caption's layout expects.
  p.setPen(ButtonPicturePixel(770, 103));
  // The shadow goes first, one pixel right and down, so that the title drawn next lies over it.
  p.drawText(QPoint(x + 1, 4 - lift + fm.ascent()), s);
  p.setPen(FActive ? ButtonPicturePixel(762, 104, Qt::white) : ButtonPicturePixel(771, 104, Qt::gray));
  p.drawText(QPoint(x, 3 - lift + fm.ascent()), s);
}

void TQXCaption::mouseDoubleClickEvent(QMouseEvent *e) {
  FDoubleClicked = true;
  QWidget::mouseDoubleClickEvent(e);
}

void TQXCaption::mouseReleaseEvent(QMouseEvent *e) {
  if (FDoubleClicked) {
    // The command waits for the release that ends the double click. The flag is cleared first, so
    // a release arriving while the command runs cannot start it again.
    FDoubleClicked = false;
    SkinServices().ExecuteCommand(Cmd::FullScreen);
  }
  QWidget::mouseReleaseEvent(e);
}
