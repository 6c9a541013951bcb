/*
 * Paints a centred still picture on black while no video plays, and keeps the renderer's widget
 * and the on-screen display in step with the panel's size. Logo and cover both reach the screen
 * through picture_, while cover_ keeps the cover unscaled so that each layout starts from the
 * original. paintEvent draws picture_ only while logoMark_ is set, and SetCover leaves that mark
 * as it is.
 */
#include "mainwindow/VideoPanel.h"

#include "mainwindow/OSDManager.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

// The built-in pictures are compiled into a static library: register them before first use.
static void initSkinResources() { Q_INIT_RESOURCE(skin); }

TVideoPanel::TVideoPanel(QWidget *parent, Hooks hooks) : QWidget(parent), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("pnVideo"));
  // Qt erases no background for this widget, so paintEvent must fill the whole panel in both of
  // its branches.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  ShowLogo();
  logoMark_ = true;
}

QImage TVideoPanel::BuiltinLogo() {
  static const bool registered = (initSkinResources(), true);
  (void)registered;
  QImage logo(QStringLiteral(":/skin/LogoDefault"));
  if (!logo.isNull()) return logo;
  return QImage();
}

void TVideoPanel::ShowLogo() {
  // Without this a later LayoutCover would put the old cover back over the logo.
  cover_ = QImage();
  SetPicture(skinLogo_ && !skinLogo_->isNull() ? *skinLogo_ : BuiltinLogo());
  logoMark_ = true;
}

void TVideoPanel::ClearLogo() { SetLogoMark(false); }

void TVideoPanel::SetLogoMark(bool drawn) {
  logoMark_ = drawn;
  update();
}

void TVideoPanel::SetPicture(const QImage &image) {
  picture_ = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  update();
}

void TVideoPanel::SetCover(const QImage &image) {
  cover_ = image;
  LayoutCover();
  update();
}

void TVideoPanel::LayoutCover() {
  if (cover_.isNull()) return;
  const int CW = cover_.width(), CH = cover_.height();
  const int PW = width(), PH = height();
  const bool full = hooks_.fullScreen && hooks_.fullScreen();
  const bool coverResize = !hooks_.coverResize || hooks_.coverResize();
  if ((CW > PW || CH > PH) && !coverResize && PW > 0 && PH > 0) {
    // Full screen allows the control panel's height (99) more; the width always limits too,
    // so a tall cover never overflows the panel sideways.
    const int extra = full ? 99 : 0;
    // A 1600x1000 cover in a windowed 800x600 panel gives min(0.6, 0.5) = 0.5, so 800x500. The
    // lower bound of 1 keeps a very flat cover from rounding to an empty size.
    const double scale = std::min(double(PH + extra) / CH, double(PW) / CW);
    const int w = std::max(1, int(CW * scale)), h = std::max(1, int(CH * scale));
    SetPicture(cover_.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return;
  }
  SetPicture(cover_);
}

void TVideoPanel::SetVideoWidget(QWidget *widget) {
  video_ = widget;
  if (!widget) return;
  widget->setParent(this);
  widget->setGeometry(rect());
  // setParent hides the widget, so it has to be shown again.
  widget->show();
}

void TVideoPanel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const bool video = hooks_.hasVideo && hooks_.hasVideo();
  if (logoMark_ && !picture_.isNull() && !video) {
    const int PW = width(), PH = height(), BW = picture_.width(), BH = picture_.height();
    // Negative for a picture larger than the panel, which crops both sides: widths 800 and 1000
    // give left -100.
    const int top = (PH - BH) / 2, left = (PW - BW) / 2;
    (void)BW;
    (void)BH;
    p.fillRect(rect(), Qt::black);  // also under a picture with transparent parts
    p.drawImage(left, top, picture_);
  } else {
    p.fillRect(rect(), Qt::black);
  }
}

void TVideoPanel::resizeEvent(QResizeEvent *e) {
  QWidget::resizeEvent(e);
  if (video_) video_->setGeometry(rect());
  if (osd_) osd_->PanelResized(this);
  if (hooks_.updateRendererMessage) hooks_.updateRendererMessage();
}
