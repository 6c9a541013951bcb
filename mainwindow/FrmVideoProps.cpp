// The picture settings window.
#include "mainwindow/FrmVideoProps.h"

#include "core/CommandCatalogue.h"
#include "core/LanguageManager.h"
#include "core/ModelManager.h"
#include "core/SettingsSchema.h"
#include "playback/DirectShowHelper.h"
#include "playback/VideoPropsModel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace S = qx::settings;

// For choice 3 the two sides are parsed separately: "16:10" gives {16, 10}, "5" has no colon and
// gives {5, 1}, and "abc" gives {1, 1}. An unknown choice gives {0, 0}, the same as "as is".
std::pair<int, int> AspectOfChoice(int choice, const QString &custom) {
  switch (choice) {
    case 1: return {4, 3};
    case 2: return {16, 9};
    case 3: {
      const int colon = int(custom.indexOf(QLatin1Char(':')));
      bool okX = false, okY = false;
      const int x = custom.left(colon < 0 ? custom.size() : colon).trimmed().toInt(&okX);
      const int y = colon < 0 ? 0 : custom.mid(colon + 1).trimmed().toInt(&okY);
      return {okX ? x : 1, okY ? y : 1};
    }
    case 4: return {0, 1};
    case 5: return {1, 0};
    default: return {0, 0};
  }
}

// The order of the tests matters, since a later one overrides an earlier one: 4 and 3 first give 3
// (custom) and then 1. So a custom text of "4:3" is shown as the fixed 4:3 button. The pair -1, -1
// matches nothing and gives -1.
int ChoiceOfAspect(int x, int y) {
  int choice = -1;
  if (x == 0 && y == 0) choice = 0;
  if (x > 0 && y > 0) choice = 3;
  if (x == 4 && y == 3) choice = 1;
  if (x == 16 && y == 9) choice = 2;
  if (x == 0 && y == 1) choice = 4;
  if (x == 1 && y == 0) choice = 5;
  return choice;
}

namespace {

QSlider *bar(QWidget *parent, const char *name, Qt::Orientation o, int min, int max) {
  auto *s = new QSlider(o, parent);
  s->setObjectName(QLatin1String(name));
  s->setRange(min, max);
  return s;
}

// Adding the slider to the layout makes the new group its parent, although bar() created it under
// the window.
QGroupBox *colourGroup(QWidget *parent, const char *name, const QString &caption, QSlider *s) {
  auto *g = new QGroupBox(QLatin1Char(' ') + caption + QLatin1Char(' '), parent);
  g->setObjectName(QLatin1String(name));
  auto *v = new QVBoxLayout(g);
  v->addWidget(s);
  auto *marks = new QHBoxLayout;
  for (const char *m : {"0", "50", "100"}) {
    marks->addWidget(new QLabel(QLatin1String(m), g));
    // A stretch follows "0" and "50" but not "100", which spreads the marks to the left end, the
    // middle and the right end of the bar.
    if (m[0] != '1') marks->addStretch();
  }
  v->addLayout(marks);
  return g;
}

}  // namespace

// Builds the controls, connects them, and then loads the present values. The signals are already
// live during loading, so creating_ and updating_ have to hold back the handlers that would act on
// the video.
TfrVideoProps::TfrVideoProps(QWidget *parent, CXMLPrefs &prefs, TVideoPropsHooks hooks)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), prefs_(prefs), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("frVideoProps"));
  setWindowTitle(Translate(CommandLangKey(Cmd::PictureSettings)));
  auto *main = new QHBoxLayout(this);

  gbColors_ = new QGroupBox(this);
  gbColors_->setObjectName(QStringLiteral("gbColors"));
  auto *colours = new QVBoxLayout(gbColors_);
  // The middle of each range is the neutral value that the reset button and UpdateControls use: 0,
  // 100 and 150.
  tbBr_ = bar(this, "tbBr", Qt::Horizontal, -100, 100);
  tbCo_ = bar(this, "tbCo", Qt::Horizontal, 0, 200);
  tbSa_ = bar(this, "tbSa", Qt::Horizontal, 0, 300);
  colours->addWidget(colourGroup(gbColors_, "gbBr", Translate("OSD.Brightness"), tbBr_));
  colours->addWidget(colourGroup(gbColors_, "gbCo", Translate("OSD.Contrast"), tbCo_));
  colours->addWidget(colourGroup(gbColors_, "gbSa", Translate("OSD.Saturation"), tbSa_));
  auto *resetBCS = new QPushButton(QStringLiteral("-> 0 <-"), gbColors_);
  resetBCS->setObjectName(QStringLiteral("btResetBCS"));
  colours->addWidget(resetBCS);
  cbHw_ = new QCheckBox(Translate("VideoProps.EnableDXVAColor"), gbColors_);
  cbHw_->setObjectName(QStringLiteral("cbEnableHardwarePreProcessor"));
  cbHw_->setToolTip(Translate("VideoProps.EnableDXVAColor.Hint"));
  colours->addWidget(cbHw_);
  main->addWidget(gbColors_);

  auto *geometry = new QGroupBox(QLatin1Char(' ') + Translate("Video.Geometry") + QLatin1Char(' '), this);
  geometry->setObjectName(QStringLiteral("gbGeometry"));
  auto *geo = new QVBoxLayout(geometry);
  auto *gbAR = new QGroupBox(geometry);
  gbAR->setObjectName(QStringLiteral("gbAR"));
  auto *ar = new QVBoxLayout(gbAR);
  cbAR_ = new QCheckBox(Translate("Video.FixedAspectRatio"), gbAR);
  cbAR_->setObjectName(QStringLiteral("cbAR"));
  ar->addWidget(cbAR_);
  // The order of the captions is the numbering used by AspectOfChoice and ChoiceOfAspect. The text
  // of button 3 comes from the settings and is parsed again in aspectClicked.
  const QString captions[6] = {Translate("Video.AsIs"), QStringLiteral("4:3"), QStringLiteral("16:9"),
                               S::Video_AspectRatioCustom.get(prefs_), Translate("Video.Heigth"), Translate("Video.Width")};
  for (int i = 0; i < 6; ++i) {
    rb_[i] = new QRadioButton(captions[i], gbAR);
    rb_[i]->setObjectName(QStringLiteral("rb%1").arg(i + 1));
    ar->addWidget(rb_[i]);
    // clicked is emitted for the user's clicks but not for setChecked(), so UpdateControls can
    // move the choice without changing the aspect.
    connect(rb_[i], &QRadioButton::clicked, this, [this] { aspectClicked(); });
  }
  connect(cbAR_, &QCheckBox::clicked, this, [this] { aspectClicked(); });
  geo->addWidget(gbAR);

  gbZoom_ = new QGroupBox(QStringLiteral(" Zoom: 100% x 100% "), geometry);
  gbZoom_->setObjectName(QStringLiteral("gbZoom"));
  auto *zoom = new QGridLayout(gbZoom_);
  imZoom_ = new QWidget(gbZoom_);
  imZoom_->setObjectName(QStringLiteral("imZoom"));
  imZoom_->setFixedSize(160, 97);
  imZoom_->setCursor(Qt::SizeAllCursor);
  // The sketch is a plain QWidget; its painting and dragging are handled in eventFilter.
  imZoom_->installEventFilter(this);
  tbZx_ = bar(gbZoom_, "tbZx", Qt::Horizontal, 50, 300);
  tbZy_ = bar(gbZoom_, "tbZy", Qt::Vertical, 50, 300);
  // Because the slider's values now grow downwards, the bar holds the mirrored zoom, 50 + 300 -
  // zoom. A zoom of 100 is stored as 250; use zoomY() to read it.
  tbZy_->setInvertedAppearance(true);  // the minimum at the top: up is a larger zoom
  auto *resetZoomBtn = new QPushButton(QStringLiteral("100%"), gbZoom_);
  resetZoomBtn->setObjectName(QStringLiteral("btResetZoom"));
  zoom->addWidget(imZoom_, 0, 0);
  zoom->addWidget(tbZy_, 0, 1);
  zoom->addWidget(tbZx_, 1, 0);
  zoom->addWidget(resetZoomBtn, 1, 1);
  geo->addWidget(gbZoom_);
  main->addWidget(geometry);
  // The window keeps the size its controls need: a window manager then draws no resize handle
  // along the bottom edge and offers no maximise button.
  main->setSizeConstraint(QLayout::SetFixedSize);

  connect(tbBr_, &QSlider::valueChanged, this, [this] { bcsChanged(0); });
  connect(tbCo_, &QSlider::valueChanged, this, [this] { bcsChanged(1); });
  connect(tbSa_, &QSlider::valueChanged, this, [this] { bcsChanged(2); });
  // No guard is set here, so each bar that really moves runs bcsChanged and sends its value on; a
  // bar already at its neutral value emits nothing.
  connect(resetBCS, &QPushButton::clicked, this, [this] {
    tbBr_->setValue(0);
    tbCo_->setValue(100);
    tbSa_->setValue(150);
  });
  connect(tbZx_, &QSlider::valueChanged, this, [this] { zoomChanged(true); });
  connect(tbZy_, &QSlider::valueChanged, this, [this] { zoomChanged(false); });
  connect(resetZoomBtn, &QPushButton::clicked, this, [this] { resetZoom(); });
  connect(cbHw_, &QCheckBox::toggled, this, [this](bool on) {
    S::Video_BCS_DXVA.set(prefs_, on);
    // creating_ keeps the constructor's own setChecked from playing the entry again; the setting
    // is merely written back with the value just read.
    if (!creating_ && hooks_.reopen) hooks_.reopen();
  });

  // The rectangles in the sketch come from outside this window and can change without a signal, so
  // the sketch is redrawn ten times a second.
  timer_ = new QTimer(this);
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, [this] {
    if (isVisible()) imZoom_->update();
  });
  timer_->start();

  cbHw_->setChecked(S::Video_BCS_DXVA.get(prefs_));
  creating_ = false;
  UpdateControls();
  // Without this guard the first setValue would run zoomChanged, which writes both zooms to the
  // model and, with a fixed aspect, makes them equal before the second one has been loaded.
  updating_ = true;
  if (TVideoPropsModel *m = hooks_.model ? hooks_.model() : nullptr) {
    tbZx_->setValue(m->ZoomX);
    tbZy_->setValue(tbZy_->maximum() + tbZy_->minimum() - m->ZoomY);
  } else {
    tbZx_->setValue(100);
    tbZy_->setValue(tbZy_->maximum() + tbZy_->minimum() - 100);
  }
  updating_ = false;
  // The title is set directly because UpdateZoomCaption would also show the zoom on the OSD as
  // soon as the window opens.
  gbZoom_->setTitle(QStringLiteral(" %1: %2% x %3% ").arg(Translate("Video.Zoom")).arg(tbZx_->value()).arg(zoomY()));
  // In a QDialog, push buttons are auto-default, so Enter could press one of the reset buttons.
  for (QPushButton *b : findChildren<QPushButton *>()) b->setAutoDefault(false);
  tbBr_->setFocus();
  // Subscribing comes last, when the bars and captions that GeometryChanged touches exist.
  if (hooks_.models) {
    vcl2Model_ = std::make_unique<TVCL2Model>(hooks_.models, QStringLiteral("App.VideoProps"));
    hooks_.models->SubscribeAll(vcl2Model_->NamePrefix + QStringLiteral(".Geometry"),
                                TBlindHandler::of(this, &TfrVideoProps::GeometryChanged));
  }
}

TfrVideoProps::~TfrVideoProps() {
  // The registry must drop its handlers before the window's members go, or a later notification
  // would call into a destroyed object. It follows that the registry has to outlive the window.
  if (hooks_.models) hooks_.models->UnsubscribeObject(this);
  vcl2Model_.reset();
}

void TfrVideoProps::apply(TVideoPropsModel *m) {
  if (!m) return;
  // A geometry notification raised inside ApplyToVideo would move the bars and show the OSD a
  // second time; the flag makes GeometryChanged return at once.
  applying_ = true;
  m->ApplyToVideo();
  applying_ = false;
}

void TfrVideoProps::GeometryChanged() {
  if (applying_ || updating_) return;
  if (TVideoPropsModel *m = hooks_.model ? hooks_.model() : nullptr) {
    // Loads both zooms as they are, even when they differ under a fixed aspect, since zoomChanged
    // is held back. The flag must be cleared again before UpdateControls, which does nothing while
    // it is set.
    updating_ = true;
    tbZx_->setValue(m->ZoomX);
    tbZy_->setValue(tbZy_->maximum() + tbZy_->minimum() - m->ZoomY);
    updating_ = false;
  }
  UpdateControls();
  UpdateZoomCaption();
}

// Finds a slider by its object name, such as "tbZx"; an unknown name gives nullptr.
QSlider *TfrVideoProps::Bar(const char *name) const { return findChild<QSlider *>(QLatin1String(name)); }

// Undoes the mirroring of the vertical bar: a bar value of 230 means 50 + 300 - 230 = 120 percent.
// The same formula turns a zoom back into a bar value.
int TfrVideoProps::zoomY() const { return tbZy_->maximum() + tbZy_->minimum() - tbZy_->value(); }

// Loads colours and aspect from the hooks into the controls. The zoom bars are not touched here;
// GeometryChanged and the constructor load those.
void TfrVideoProps::UpdateControls() {
  if (updating_) return;
  gbColors_->setTitle(QLatin1Char(' ') + Translate("Video.Color") + QLatin1Char(' '));
  updating_ = true;
  // These neutral values are shown when there is no getBCS hook.
  int b = 0, c = 100, s = 150;
  if (hooks_.getBCS) hooks_.getBCS(&b, &c, &s);
  // The bars show the present values; moving them here must not send them back.
  tbBr_->setValue(b);
  tbCo_->setValue(c);
  tbSa_->setValue(s);
  tbBr_->setToolTip(TDirectShowHelper::BrightnessPercent(b) + QLatin1Char('%'));
  tbCo_->setToolTip(TDirectShowHelper::ContrastPercent(c) + QLatin1Char('%'));
  tbSa_->setToolTip(TDirectShowHelper::SaturationPercent(s) + QLatin1Char('%'));
  if (TVideoPropsModel *m = hooks_.model ? hooks_.model() : nullptr) {
    cbAR_->setChecked(!m->IsFreeAspect());
    for (QRadioButton *r : rb_) r->setEnabled(cbAR_->isChecked());
    const int choice = ChoiceOfAspect(m->AspectX, m->AspectY);
    // For a choice of -1, as with a free aspect, the button checked last stays checked, so turning
    // the fixed aspect on again returns to it.
    if (choice >= 0) rb_[choice]->setChecked(true);
  }
  updating_ = false;
}

void TfrVideoProps::bcsChanged(int which) {
  if (updating_) return;
  const int b = tbBr_->value(), c = tbCo_->value(), s = tbSa_->value();
  // All three values are sent together whichever bar moved. They are then read back, so the
  // tooltip shows what the player reports and not merely where the bar stands.
  if (hooks_.setBCS) hooks_.setBCS(b, c, s);
  int nb = b, nc = c, ns = s;
  if (hooks_.getBCS) hooks_.getBCS(&nb, &nc, &ns);
  if (which == 0) tbBr_->setToolTip(TDirectShowHelper::BrightnessPercent(nb) + QLatin1Char('%'));
  if (which == 1) tbCo_->setToolTip(TDirectShowHelper::ContrastPercent(nc) + QLatin1Char('%'));
  if (which == 2) tbSa_->setToolTip(TDirectShowHelper::SaturationPercent(ns) + QLatin1Char('%'));
}

// Writes the chosen aspect to the model first, refreshes the controls from it, and applies it
// last. With no model, the buttons and the vertical bar still follow the check box.
void TfrVideoProps::aspectClicked() {
  if (updating_) return;
  TVideoPropsModel *m = hooks_.model ? hooks_.model() : nullptr;
  updating_ = true;
  for (QRadioButton *r : rb_) r->setEnabled(cbAR_->isChecked());
  if (m) {
    if (cbAR_->isChecked()) {
      // Falls back on "as is" when no button has been checked yet.
      int choice = 0;
      for (int i = 0; i < 6; ++i)
        if (rb_[i]->isChecked()) choice = i;
      const auto [x, y] = AspectOfChoice(choice, rb_[3]->text());
      m->AspectX = x;
      m->AspectY = y;
    } else {
      // The pair for a free aspect; ChoiceOfAspect finds no button for it.
      m->AspectX = m->AspectY = -1;
    }
  }
  // With a fixed aspect the vertical bar takes over the horizontal zoom: 120 sets it to 230, which
  // zoomY() reads as 120. updating_ is still set, so this does not start zoomChanged.
  if (cbAR_->isChecked()) tbZy_->setValue(tbZy_->maximum() + tbZy_->minimum() - tbZx_->value());
  updating_ = false;
  UpdateControls();
  apply(m);
}

// The bar that was moved leads, and with a fixed aspect the other one follows. updating_ keeps the
// follower's own signal from calling back into this method.
void TfrVideoProps::zoomChanged(bool horizontal) {
  if (updating_) return;
  TVideoPropsModel *m = hooks_.model ? hooks_.model() : nullptr;
  updating_ = true;
  if (horizontal) {
    if (cbAR_->isChecked()) tbZy_->setValue(tbZy_->maximum() + tbZy_->minimum() - tbZx_->value());
  } else if (cbAR_->isChecked()) {
    tbZx_->setValue(zoomY());
  }
  updating_ = false;
  // Both zooms are stored, since the other bar may have moved as well, and they must be in the
  // model before apply() sends it to the video.
  if (m) {
    m->ZoomX = tbZx_->value();
    m->ZoomY = zoomY();
  }
  UpdateControls();
  apply(m);
  UpdateZoomCaption();
}

void TfrVideoProps::resetZoom() {
  TVideoPropsModel *m = hooks_.model ? hooks_.model() : nullptr;
  // Moving the bars unguarded would apply the zoom once per bar. Instead both are set silently,
  // the shift is cleared, and the single zoomChanged call below sends everything in one go.
  updating_ = true;
  tbZx_->setValue(100);
  tbZy_->setValue(tbZy_->maximum() + tbZy_->minimum() - 100);
  updating_ = false;
  if (m) {
    m->ShiftX = m->ShiftY = 0;
  }
  zoomChanged(false);
}

void TfrVideoProps::UpdateZoomCaption() {
  imZoom_->update();
  const QString zoom = QStringLiteral("%1% x %2%").arg(tbZx_->value()).arg(zoomY());
  gbZoom_->setTitle(QStringLiteral(" %1: %2 ").arg(Translate("Video.Zoom"), zoom));
  // Every call also puts the text on the OSD, for example "120% x 100%", so call this for a real
  // change and not for a mere refresh.
  if (hooks_.showOSD) hooks_.showOSD(zoom);
}

// Has to run inside the sketch's paint event, as eventFilter does it, because a QPainter cannot
// draw on a widget at other times.
void TfrVideoProps::drawPreview() {
  QPainter p(imZoom_);
  p.fillRect(imZoom_->rect(), palette().color(QPalette::Window));
  const QRect monitor = hooks_.monitor ? hooks_.monitor() : QRect();
  const QRect window = hooks_.window ? hooks_.window() : QRect();
  const QRect panel = hooks_.panel ? hooks_.panel() : QRect();
  const QRect picture = hooks_.picture ? hooks_.picture() : QRect();
  // Uniting with a null rectangle changes nothing, so a missing hook does not distort the area. If
  // nothing at all is known, the return below also avoids a division by zero.
  const QRect all = monitor | window | panel | picture;
  if (all.isEmpty()) return;
  // The smaller factor makes the whole area fit: for 1920x1080 in 160x97 the factors are 97/1080 =
  // 0.0898 and 160/1920 = 0.0833, so the area is drawn as 160x90 from the top left corner.
  const double scale = std::min(double(imZoom_->height()) / all.height(), double(imZoom_->width()) / all.width());
  // Rounds edges rather than sizes, so rectangles that touch on screen also touch in the sketch.
  // QRect's right() is the last pixel inside, hence + 1 before scaling and - 1 after: at 160/1920,
  // a right edge of 1919 becomes 159.
  const auto map = [&](const QRect &r) {
    return QRect(QPoint(int(std::lround((r.left() - all.left()) * scale)), int(std::lround((r.top() - all.top()) * scale))),
                 QPoint(int(std::lround((r.right() + 1 - all.left()) * scale)) - 1,
                        int(std::lround((r.bottom() + 1 - all.top()) * scale)) - 1));
  };
  p.setPen(Qt::NoPen);
  p.fillRect(map(monitor), QColor(0x80, 0x80, 0x80));
  // The order of drawing gives the colours their meaning: window and panel cover the picture, so
  // red remains where it reaches beyond the window, and the part inside the panel is drawn again
  // in green.
  if (!picture.isEmpty()) p.fillRect(map(picture), Qt::red);
  p.fillRect(map(window), Qt::blue);
  p.fillRect(map(panel), Qt::black);
  const QRect visible = picture & panel;
  if (!visible.isEmpty()) {
    p.setPen(Qt::black);
    p.setBrush(QColor(0, 255, 0));
    p.drawRect(map(visible));
  }
}

bool TfrVideoProps::eventFilter(QObject *watched, QEvent *e) {
  if (watched != imZoom_) return QDialog::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::Paint:
      drawPreview();
      // Returning true keeps the event from the widget itself, which has nothing of its own to
      // paint.
      return true;
    case QEvent::MouseButtonPress:
      if (static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        dragging_ = true;
        lastDrag_ = static_cast<QMouseEvent *>(e)->globalPosition().toPoint();
      }
      return true;
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) dragging_ = false;
      return true;
    case QEvent::MouseMove:
      if (dragging_) {
        const QPoint now = static_cast<QMouseEvent *>(e)->globalPosition().toPoint();
        if (TVideoPropsModel *m = hooks_.model ? hooks_.model() : nullptr) {
          // Each pixel of mouse movement counts as 5 units of shift, so dragging 10 pixels to the
          // right adds 50 to ShiftX.
          m->ShiftX += 5 * (now.x() - lastDrag_.x());
          m->ShiftY += 5 * (now.y() - lastDrag_.y());
          apply(m);
          UpdateZoomCaption();
          // Comes after UpdateZoomCaption, which has just sent the zoom text, so the shift is the
          // last message shown during a drag.
          if (hooks_.showOSD) hooks_.showOSD(QStringLiteral("X: %1, Y: %2").arg(m->ShiftX).arg(m->ShiftY));
        }
        // Advances even without a model; each step is measured from the previous event and not
        // from the start of the drag.
        lastDrag_ = now;
      }
      return true;
    default:
      return QDialog::eventFilter(watched, e);
  }
}

void TfrVideoProps::keyReleaseEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyReleaseEvent(e);
}

// accept() and reject() both end here, so the check box is stored and the repaint timer stopped
// whichever way the window is left.
void TfrVideoProps::done(int result) {
  S::Video_BCS_DXVA.set(prefs_, cbHw_->isChecked());
  timer_->stop();
  QDialog::done(result);
}
