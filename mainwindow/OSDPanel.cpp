/*
 * Draws the outline and zone lines of a mouse area into an image and shows that image as a shaped
 * child window. ShowArea stores a request and starts two timers: the short one renders and shows
 * it, the longer one hides it again. Render draws the same lines twice, first in black to derive
 * the window shape, then in the configured colours for paintEvent. One request is stored at a
 * time, so a new one replaces an earlier one that has not been drawn yet.
 */
#include "mainwindow/OSDPanel.h"

#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "mainwindow/MainSettingsCache.h"
#include "mainwindow/UQPixels.h"

#include <QPainter>

#include <cmath>

namespace S = qx::settings;

namespace {

// The lowest byte is red, then green, then blue: 0xFF8000 gives red 0, green 128, blue 255.
QColor osdColor(int tcolor) { return QColor(tcolor & 0xFF, (tcolor >> 8) & 0xFF, (tcolor >> 16) & 0xFF); }

Qt::PenStyle penStyle(int vclStyle) {
  switch (vclStyle) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    default: return Qt::SolidLine;
  }
}

}  // namespace

// The settings are held by reference, so the cache must outlive this panel.
COSDPanel::COSDPanel(QWidget *parent, const TMainSettingsCache &settings, Hooks hooks)
    : QWidget(parent), settings_(settings), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("OSDAreaPanel"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
  hideTimer_.setSingleShot(true);
  showTimer_.setSingleShot(true);
  showTimer_.setInterval(100);
  connect(&hideTimer_, &QTimer::timeout, this, [this] { HideFrames(); });
  connect(&showTimer_, &QTimer::timeout, this, [this] { onShowTimer(); });
  LoadSettings();
}

COSDPanel::~COSDPanel() { LogMsg("COSDPanel.Destroy"); }

void COSDPanel::LoadSettings() {
  CXMLPrefs *p = hooks_.prefs ? hooks_.prefs() : nullptr;
  // With no preferences to ask, the frames count as enabled.
  enabled_ = !p || S::OSD_Enabled.get(p);
}

void COSDPanel::ShowArea(int left, int top, int width, int height, int zoneKind, int p1, int p2, int p3) {
  try {
    // An unset ready or playlistBusy hook lets the request through, while an unset videoPanelWidth
    // hook drops it.
    if (hooks_.ready && !hooks_.ready()) return;
    if (hooks_.playlistBusy && hooks_.playlistBusy()) return;
    if (!enabled_) return;
    if (!hooks_.videoPanelWidth || hooks_.videoPanelWidth() <= 100) return;
    area_ = QRect(left, top, width, height);
    kind_ = zoneKind;
    pct_[0] = p1;
    pct_[1] = p2;
    pct_[2] = p3;
    armTimers();
  } catch (...) {
    LogMsg("!COSDPanel.ShowArea failed");
  }
}

void COSDPanel::armTimers() {
  if (!parentWidget() || !enabled_) return;
  hideTimer_.stop();
  // The setting counts seconds, so 3 gives 3000 ms. Negative values become 0, and then the hide
  // timer fires before the 100 ms show timer and cancels it.
  hideTimer_.setInterval(std::max(0, settings_.Int(S::Mouse_Area_DeltaShow)) * 1000);
  showTimer_.start();
  hideTimer_.start();
}

void COSDPanel::HideFrames() {
  hide();
  framesShown_ = false;
  update();
  // Cancels a request still waiting for its 100 ms; otherwise the frame would appear after it was
  // told to hide.
  showTimer_.stop();
}

void COSDPanel::onShowTimer() {
  showTimer_.stop();
  Render();
  update();
  if (shape_.isEmpty()) return;  // nothing drawn: nothing to show
  show();
  raise();
}

// The flag changes the pen colour alone. Style and width are equal in both passes, so the coloured
// lines cover the same pixels the shape was taken from.
void COSDPanel::drawPass(QImage &img, bool configured) {
  const int W = img.width(), H = img.height();
  QPainter p(&img);
  // Smoothed lines would blend with the key background and leave fringe pixels of neither colour.
  p.setRenderHint(QPainter::Antialiasing, false);
  if (settings_.Bool(S::Mouse_AreaStyle_ZonaArea)) {
    QPen pen(configured ? osdColor(settings_.Int(S::Mouse_AreaStyle_ColorZonaArea)) : QColor(Qt::black));
    pen.setStyle(penStyle(settings_.PenStyleZona));
    pen.setWidth(std::max(1, settings_.Int(S::Mouse_AreaStyle_WidthZonaArea)));
    p.setPen(pen);
    auto at = [](int size, int pct) {
      // Rounds to the nearest pixel and stays inside the image: 33 % of 200 is 66, and 100 % gives
      // 199 rather than 200.
      return std::min(size - 1, int(std::nearbyint(double(size * pct) / 100.0)));
    };
    if (kind_ == zoneHorizontal || kind_ == zoneHorizontal3 || kind_ == zoneVertical) {
      for (int pct : pct_) {
        if (pct == 0) continue;
        if (kind_ == zoneVertical) {
          const int x = at(W, pct);
          p.drawLine(x, 1, x, H - 1);
        } else {
          const int y = at(H, pct);
          p.drawLine(1, y, W - 1, y);
        }
      }
    } else if (kind_ == zoneFiveFixed) {
      // The percentages are not used here: a width of 200 puts lines at 20, 60, 100, 140 and 180.
      const int d = W / 10;
      for (int x : {d, 3 * d, W / 2, 7 * d, 9 * d}) p.drawLine(x, 1, x, H - 1);
    }
  }
  if (settings_.Bool(S::Mouse_AreaStyle_RamkaArea)) {
    QPen pen(configured ? osdColor(settings_.Int(S::Mouse_AreaStyle_ColorArea)) : QColor(Qt::black));
    pen.setStyle(penStyle(settings_.PenStyleArea));
    pen.setWidth(std::max(1, settings_.Int(S::Mouse_AreaStyle_WidthArea)));
    p.setPen(pen);
    const int r = std::max(1, W - 1), b = std::max(1, H - 1);
    p.drawLine(1, 1, 1, b);
    p.drawLine(1, 1, r, 1);
    p.drawLine(1, b, r, b);
    p.drawLine(r, 1, r, b);
  }
}

void COSDPanel::Render() {
  hide();
  busy_ = true;
  const int W = std::max(1, area_.width()), H = std::max(1, area_.height());
  QImage img(W, H, QImage::Format_RGB32);
  img.fill(QColor(255, 1, 255));
  drawPass(img, false);
  // The shape must be taken before the second pass, since a configured colour equal to the key
  // colour would otherwise cut the lines out of it.
  shape_ = RegionFromColorKey(img);
  drawPass(img, true);
  bitmap_ = img;
  setGeometry(QRect(area_.topLeft(), QSize(W, H)));
  // With no lines the mask is one pixel outside the widget, so nothing of it can show.
  setMask(shape_.isEmpty() ? QRegion(-1, -1, 1, 1) : shape_);
  framesShown_ = true;
  busy_ = false;
}

void COSDPanel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  if (busy_ || bitmap_.isNull()) p.fillRect(rect(), Qt::black);
  else p.drawImage(0, 0, bitmap_);
}
