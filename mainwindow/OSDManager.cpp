#include "mainwindow/OSDManager.h"

#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "mainwindow/UQPixels.h"
#include "platform/AddressPasswords.h"
#include "platform/Colors.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace S = qx::settings;

namespace {

// "&" is drawn as it stands: file names such as "Tom & Jerry" are shown, never turned into
// underlined mnemonics.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop;

QColor qcolor(std::int32_t tcolor) {
  return QColor(tcolor & 0xFF, (tcolor >> 8) & 0xFF, (tcolor >> 16) & 0xFF);
}

std::uint32_t tcolorOf(QRgb rgb) {
  return std::uint32_t(qRed(rgb)) | (std::uint32_t(qGreen(rgb)) << 8) | (std::uint32_t(qBlue(rgb)) << 16);
}

// Lines of the display's text as Qt draws them.
QString drawable(const QString &text) {
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return t;
}

int roundHalfEven(double v) { return int(std::nearbyint(v)); }

// The rounded rectangle (0,0)-(w,h) whose corner ellipse is `corner` wide and high.
QRegion roundedRegion(int w, int h, int corner) {
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, w, h), corner / 2.0, corner / 2.0);
  return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

}  // namespace

OSDColors ResolveOSDColors(const CXMLPrefs *prefs, const std::optional<QImage> &skinArea) {
  OSDColors c;
  bool useSkin = true;
  if (prefs) {
    c.text = S::OSD_Info_Font_Color.get(prefs);
    c.back = S::OSD_BG_Color.get(prefs);
    c.shadow = S::OSD_Shadow_Color.get(prefs);
    c.outline = S::OSD_Outline_Color.get(prefs);
    useSkin = S::OSD_UseSkinColor.get(prefs);
  }
  if (useSkin && skinArea && !skinArea->isNull() && skinArea->width() > 0) {
    std::int32_t *slots[4] = {&c.text, &c.back, &c.shadow, &c.outline};
    const int rows = std::min(4, skinArea->height());
    for (int row = 0; row < rows; ++row) *slots[row] = std::int32_t(tcolorOf(skinArea->pixel(0, row)));
  }
  return c;
}

COSDManager::COSDManager(QWidget *parent, Hooks hooks) : QWidget(parent), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("OSDManager"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
  hideTimer_.setSingleShot(true);
  showTimer_.setSingleShot(true);
  showTimer_.setInterval(10);
  connect(&hideTimer_, &QTimer::timeout, this, [this] { OnHideTimer(); });
  connect(&showTimer_, &QTimer::timeout, this, [this] { OnShowTimer(); });
  LoadSettings();
}

COSDManager::~COSDManager() { LogMsgW(QStringLiteral("cOSDManager.Destroy")); }

void COSDManager::LoadSettings() {
  ApplyColors();
  CXMLPrefs *p = hooks_.prefs ? hooks_.prefs() : nullptr;
  if (!p) return;
  family_ = S::OSD_Info_Font_Family.get(p);
  size_ = S::OSD_Info_Font_Size.get(p) & 0xFF;
  bold_ = S::OSD_Info_Font_Bold.get(p);
  boxMode_ = S::OSD_BG_IsColor.get(p);
  shadow_ = S::OSD_Shadow_Use.get(p);
  outline_ = S::OSD_Outline_Use.get(p);
  smooth_ = S::OSD_Info_Antialiasing.get(p);
  enabled_ = S::OSD_Enabled.get(p);
  duration_ = S::OSD_Info_Duration.get(p);
  withVideo_ = S::OSD_WithVideo.get(p);
  pos_ = S::OSD_Info_Pos.get(p) & 0xFF;
}

void COSDManager::ApplyColors() {
  CXMLPrefs *p = hooks_.prefs ? hooks_.prefs() : nullptr;
  std::optional<QImage> area;
  if (hooks_.skinOSDArea && (!p || S::OSD_UseSkinColor.get(p)))
    area = hooks_.skinOSDArea();
  colors_ = ResolveOSDColors(p, area);
}

void COSDManager::ShowOSDText(const QString &text, int extraSeconds, int sizeDelta) {
  try {
    if (hooks_.ready && !hooks_.ready()) return;
    if (hooks_.playlistBusy && hooks_.playlistBusy()) return;
    if (!enabled_ || !panel_ || panel_->width() <= 100) return;
    SetText(text, extraSeconds, sizeDelta);
  } catch (...) {
    LogMsg("!COSDManager.ShowOSDText failed");
  }
}

void COSDManager::SetText(const QString &text, int extraSeconds, int sizeDelta) {
  if (!parentWidget() || !enabled_) return;
  QString t = qx::platform::withoutPasswords(text);
  t.replace(QLatin1String("\\r\\n"), QLatin1String("\r\n"));
  lastSet_ = t;
  sizeDelta_ = sizeDelta & 0xFF;
  hideTimer_.stop();
  const int interval = std::max(0, (duration_ + (extraSeconds & 0xFF)) * 1000);
  hideTimer_.setInterval(interval);
  const bool toRenderer =
      withVideo_ && hooks_.currentFileName && !hooks_.currentFileName().isEmpty();
  if (interval == 0 || toRenderer)
    text_.clear();
  else
    text_ = t;
  if (withVideo_ && hooks_.hasVideoEngine && hooks_.hasVideoEngine() && hooks_.rendererMessage)
    hooks_.rendererMessage(t);
  showTimer_.start();
  hideTimer_.start();
}

void COSDManager::Withdraw(const QString &text) {
  if (text.isEmpty() || lastSet_ != text) return;
  lastSet_.clear();
  hideTimer_.stop();
  OnHideTimer();
  // The renderer's message is replaced by an empty one.
  if (withVideo_ && hooks_.hasVideoEngine && hooks_.hasVideoEngine() && hooks_.rendererMessage)
    hooks_.rendererMessage(QString());
}

void COSDManager::OnShowTimer() {
  showTimer_.stop();
  // An empty text shows nothing (a box without text would stay until the next text).
  if (text_.isEmpty()) {
    hide();
    return;
  }
  const QSize panelSize = panel_ ? panel_->size() : QSize();
  if (text_ != lastRendered_ || panelSize != lastPanelSize_ || bitmap_.isNull()) {
    Render();
    if (bitmap_.isNull() || busy_) return;
    lastPanelSize_ = panelSize;
    lastRendered_ = text_;
  }
  update();
  show();
  raise();
}

void COSDManager::OnHideTimer() {
  text_.clear();
  hide();
  update();
  showTimer_.stop();
}

QFont COSDManager::makeFont(int size) const {
  QFont f(family_.isEmpty() ? QStringLiteral("Arial Narrow") : family_);
  f.setPixelSize(std::max(1, int(std::lround(size * 96.0 / 72.0))));
  f.setBold(bold_);
  return f;
}

QRect COSDManager::measure(const QFont &font, int wrapWidth) const {
  const QFontMetrics fm(font);
  return fm.boundingRect(QRect(0, 0, wrapWidth > 0 ? wrapWidth : 1 << 20, 1 << 20), textFlags_,
                         drawable(text_));
}

void COSDManager::drawTextAround(QImage &img, int x, int y, int offset, std::int32_t color,
                                 const QFont &font) {
  QPainter p(&img);
  p.setFont(font);
  p.setPen(qcolor(color));
  // Broken lines are drawn as wide as they were measured, so they break at the same places.
  const QPoint br(x + (wrapWidth_ > 0 ? wrapWidth_ : img.width()), y + img.height());
  const QString t = drawable(text_);
  if (offset < 1) {
    p.drawText(QRect(QPoint(x, y), br), textFlags_, t);
    return;
  }
  const int d = offset;
  const QPoint shifts[8] = {{-d, -d}, {d, d}, {-d, d}, {d, -d}, {d, 0}, {-d, 0}, {0, d}, {0, -d}};
  for (const QPoint &s : shifts) p.drawText(QRect(QPoint(x, y) + s, br), textFlags_, t);
}

void COSDManager::Render() {
  // Drawn while it stays shown: the new text is painted at the next paint. Hiding and showing
  // it again for each text would cost the window a round trip to the X server each time (Qt
  // asks where the pointer is), many a second under a stream of keys.
  busy_ = true;
  fontSize_ = std::clamp(size_ + sizeDelta_, 1, 255);
  textFlags_ = kTextFlags;
  wrapWidth_ = 0;
  QFont font = makeFont(fontSize_);
  QRect r = measure(font);
  int w = r.width(), h = r.height();
  int H = h + 6, W = w + H;
  int margin = -1;  // left of the text: half the display's height unless lines were broken

  // Fit to the video panel; without one, to the parent when it is wider than 20 pixels.
  int limit = 0;
  if (panel_) {
    if (panel_->width() < 50) {
      busy_ = false;  // nothing drawn: the display is hidden instead of painting black
      bitmap_ = QImage();
      hide();
      return;
    }
    limit = panel_->width();
  } else if (parentWidget() && parentWidget()->width() > 20) {
    limit = parentWidget()->width();
  }
  if (limit > 0) {
    while (W > limit && w > 0 && fontSize_ > kMinFontSize) {
      --fontSize_;
      font = makeFont(fontSize_);
      r = measure(font);
      w = r.width();
      h = r.height();
      H = h + 6;
      W = w + H;
    }
    if (W > limit && w > 0) {
      // Still too wide at the smallest size: broken into lines as wide as the panel allows
      // beside the margins of a one-line text, at spaces where that suffices, else anywhere.
      // Lines beyond the panel's height are left out rather than drawn over the panels.
      const int oneLine = QFontMetrics(font).height() + 6;
      margin = oneLine / 2;
      for (const int wrap : {int(Qt::TextWordWrap), int(Qt::TextWrapAnywhere)}) {
        textFlags_ = kTextFlags | wrap;
        r = measure(font, std::max(1, limit - oneLine));
        if (r.width() + oneLine <= limit) break;
      }
      w = wrapWidth_ = r.width();
      h = r.height();
      H = h + 6;
      if (panel_) H = std::min(H, std::max(oneLine, panel_->height()));
      W = w + oneLine;
    }
    W = std::min(W, limit);
  }
  textWidth_ = W - (margin >= 0 ? 2 * margin : H);
  winHeight_ = H;

  QImage img(W, H, QImage::Format_RGB32);
  if (img.isNull()) {
    busy_ = false;
    bitmap_ = QImage();
    hide();
    return;
  }
  const int tx = margin >= 0 ? margin : H / 2, ty = 3;
  if (boxMode_) {
    shape_ = roundedRegion(W, H, H / 4);
    img.fill(qcolor(colors_.back));
    if (shadow_) {
      drawTextAround(img, tx - 1, ty, 2, colors_.shadow, font);
      SmoothOSDBitmap(img, roundHalfEven(2.5 * fontSize_));
    }
  } else {
    img.fill(qcolor(std::int32_t(kOSDColorKey)));
    if (outline_) drawTextAround(img, tx, ty, 1, colors_.outline, font);
    drawTextAround(img, tx, ty, 0, colors_.text, font);
    shape_ = RegionFromColorKey(img);
    img.fill(qcolor(colors_.back));
  }
  if (outline_) drawTextAround(img, tx, ty, 1, colors_.outline, font);
  drawTextAround(img, tx, ty, 0, colors_.text, font);
  if (smooth_) SmoothOSDBitmap(img, fontSize_);
  bitmap_ = img;
  resize(W, H);
  // An empty shape (no glyph pixels) must show nothing: a 1x1 mask outside the widget.
  setMask(shape_.isEmpty() ? QRegion(-1, -1, 1, 1) : shape_);
  if (panel_) UpdatePosition(panel_);
  busy_ = false;
}

void COSDManager::UpdatePosition(QWidget *videoPanel) {
  panel_ = videoPanel;
  if (!videoPanel || !parentWidget()) return;
  QWidget *host = parentWidget();
  const QPoint tl = host->isAncestorOf(videoPanel)
                        ? videoPanel->mapTo(host, QPoint(0, 0))
                        : host->mapFromGlobal(videoPanel->mapToGlobal(QPoint(0, 0)));
  const int L = tl.x(), T = tl.y(), PW = videoPanel->width(), PH = videoPanel->height();
  const int BW = bitmap_.isNull() ? width() : bitmap_.width();
  const int BH = bitmap_.isNull() ? height() : bitmap_.height();
  const bool caption = !hooks_.captionVisible || hooks_.captionVisible();
  const bool hovered = hooks_.panelsShownOverFullScreen && hooks_.panelsShownOverFullScreen();
  const bool full = hooks_.fullScreen && hooks_.fullScreen();
  const int extra = boxMode_ && (caption || hovered) ? 7 : 0;
  const int cx = PW / 2 - BW / 2;
  QPoint at;
  switch (pos_) {
    case 0: at = {L + 2, T + 2}; break;
    case 2: at = {L + PW - BW - 2, T + 2}; break;
    case 3: at = {L + 2, T + PH - BH - 2}; break;
    case 4: at = {L + cx, T + PH - BH - 2}; break;
    case 5: at = {L + PW - BW - 2, T + PH - BH - 2}; break;
    default:  // 1, and any value outside 0..5: top centre
      at = {L + cx, (full && caption && hovered) ? T + 16 + extra : T - 2 + extra};
      break;
  }
  setGeometry(QRect(at, QSize(BW, BH)));
}

void COSDManager::PanelResized(QWidget *videoPanel) {
  panel_ = videoPanel;
  if (isVisible()) {
    hide();
    showTimer_.start();
  }
}

void COSDManager::paintEvent(QPaintEvent *) {
  QPainter p(this);
  if (busy_ || bitmap_.isNull())
    p.fillRect(rect(), Qt::black);
  else
    p.drawImage(0, 0, bitmap_);
}

void SmoothOSDBitmap(QImage &image, int k) {
  if (image.isNull() || image.width() < 2 || image.height() < 1) return;
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
    image = image.convertToFormat(QImage::Format_RGB32);
  const int w = image.width(), h = image.height();
  auto at = [&](int x, int y) -> QRgb & { return reinterpret_cast<QRgb *>(image.scanLine(y))[x]; };
  auto pull = [&](QRgb p, QRgb &n) {
    if ((p & 0xFFFFFF) == (n & 0xFFFFFF)) return;
    auto ch = [&](int pc, int nc) {
      return std::clamp(int(std::nearbyint(pc + double((nc - pc) * 50) / (k + 50))), 0, 255);
    };
    n = qRgb(ch(qRed(p), qRed(n)), ch(qGreen(p), qGreen(n)), ch(qBlue(p), qBlue(n)));
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 1; x < w; ++x) {
      const QRgb p = at(x, y);
      pull(p, at(x - 1, y));
      pull(p, at(x + 1 < w ? x + 1 : 0, y));
      pull(p, at(x, y > 0 ? y - 1 : h - 1));
      pull(p, at(x, y + 1 < h ? y + 1 : 0));
    }
  }
}
