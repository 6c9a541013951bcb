// The thumbnail sheet's options window.
#include "mainwindow/FrmSaveThumbs.h"

#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "platform/Colors.h"

#include <QCheckBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace S = qx::settings;

// Only text that is no int takes the fallback: " 640 " gives 640, and zero or a negative number is
// returned as it is.
int NumberOrDefault(const QString &text, int fallback) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : fallback;
}

namespace {
// No layout manages this window, so each label must be placed and sized to its text by hand. The
// parent owns the label.
QLabel *label(QWidget *parent, const char *name, const QString &text, int x, int y) {
  auto *l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  l->move(x, y);
  l->adjustSize();
  return l;
}
}  // namespace

TfrmSaveThumbs::TfrmSaveThumbs(QWidget *parent, CXMLPrefs &prefs)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      prefs_(prefs) {
  setObjectName(QStringLiteral("frmSaveThumbs"));
  setWindowTitle(Translate("Forms.SaveThumbs"));
  // The fixed size is what allows the plain coordinates below; a new control has to fit into these
  // 319 by 272 pixels.
  setFixedSize(319, 272);
  pbPreview_ = new QWidget(this);
  pbPreview_->setObjectName(QStringLiteral("pbPreview"));
  pbPreview_->setGeometry(5, 5, 309, 144);
  // Lets paintPreview draw on a plain QWidget without a subclass of its own.
  pbPreview_->installEventFilter(this);

  label(this, "lblQuality", Translate("Forms.SaveThumbs.Quality"), 8, 158);
  tbQuality_ = new QSlider(Qt::Horizontal, this);
  tbQuality_->setObjectName(QStringLiteral("tbQuality"));
  tbQuality_->setRange(10, 100);
  tbQuality_->setGeometry(90, 156, 180, 22);
  lblQ_ = new QLabel(this);
  lblQ_->setObjectName(QStringLiteral("lblQ"));
  QFont bold = lblQ_->font();
  bold.setBold(true);
  lblQ_->setFont(bold);
  lblQ_->setGeometry(278, 158, 36, 18);
  connect(tbQuality_, &QSlider::valueChanged, this, [this] { tbQualityChange(); });

  label(this, "lblWidth", Translate("Forms.SaveThumbs.Width"), 8, 188);
  edtWidth_ = new QLineEdit(this);
  edtWidth_->setObjectName(QStringLiteral("edtWidth"));
  edtWidth_->setGeometry(90, 185, 60, 22);
  // The validator limits typing to digits up to 99999, but still allows an empty edit, which the
  // handler below deals with.
  edtWidth_->setValidator(new QIntValidator(0, 99999, edtWidth_));
  // Emptying the edit puts 1024 there at once. setText does not emit textEdited, so the handler is
  // not entered again.
  connect(edtWidth_, &QLineEdit::textEdited, this, [this](const QString &t) {
    if (t.isEmpty()) edtWidth_->setText(QStringLiteral("1024"));
  });

  label(this, "lblRows", Translate("Forms.SaveThumbs.Rows"), 160, 188);
  udRows_ = new QSpinBox(this);
  udRows_->setObjectName(QStringLiteral("udRows"));
  udRows_->setRange(2, 10);
  udRows_->setGeometry(250, 185, 60, 22);
  label(this, "lblCols", Translate("Forms.SaveThumbs.Cols"), 160, 214);
  udCols_ = new QSpinBox(this);
  udCols_->setObjectName(QStringLiteral("udCols"));
  udCols_->setRange(2, 10);
  udCols_->setGeometry(250, 211, 60, 22);
  for (QSpinBox *box : {udRows_, udCols_})
    connect(box, &QSpinBox::valueChanged, pbPreview_, [this] { pbPreview_->update(); });

  cbOpenFolder_ = new QCheckBox(Translate("Forms.SaveThumbs.OpenFolder"), this);
  cbOpenFolder_->setObjectName(QStringLiteral("cbOpenFolder"));
  cbOpenFolder_->setGeometry(8, 214, 150, 22);

  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  ok->setGeometry(150, 242, 75, 25);
  connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
  auto *close = new QPushButton(Translate("SubsProps.Close"), this);
  close->setObjectName(QStringLiteral("btnClose"));
  close->setGeometry(235, 242, 75, 25);
  connect(close, &QPushButton::clicked, this, [this] { btnCloseClick(); });

  // The controls are filled after their ranges and connections are set up. Rows and columns
  // outside 2 to 10 are clamped by the spin boxes.
  tbQuality_->setValue(qBound(10, S::Thumbnails_Quality.get(prefs_), 100));
  edtWidth_->setText(QString::number(S::Thumbnails_Width.get(prefs_)));
  udRows_->setValue(S::Thumbnails_Rows.get(prefs_));
  udCols_->setValue(S::Thumbnails_Cols.get(prefs_));
  cbOpenFolder_->setChecked(S::Thumbnails_OpenFolder.get(prefs_));
  // Needed for a stored quality of 10: the slider already stands at its minimum, so setValue
  // reports no change and the number would stay blank.
  tbQualityChange();
}

void TfrmSaveThumbs::tbQualityChange() {
  const int q = tbQuality_->value();
  lblQ_->setText(QString::number(q));
  // Starts invalid and stays so at exactly 30 and 60, where the palette is not touched. Dragged up
  // from 29 to 30 the number stays red; coming down from 31 it keeps the middle colour.
  QColor color;
  if (q < 30) color = Qt::red;
  else if (q > 30 && q < 60) color = qx::platform::colorFromTColor(15780518);
  else if (q > 60) color = Qt::darkGreen;
  if (color.isValid()) {
    QPalette pal = lblQ_->palette();
    pal.setColor(QPalette::WindowText, color);
    lblQ_->setPalette(pal);
  }
}

// All values are written before accept() closes the window, so whoever waits for it to close reads
// the new settings. The width goes through NumberOrDefault because the edit is free text; the
// other controls can hold only values in range.
void TfrmSaveThumbs::btnOKClick() {
  S::Thumbnails_Quality.set(prefs_, tbQuality_->value());
  // A width that is no number keeps the default instead of failing.
  S::Thumbnails_Width.set(prefs_, NumberOrDefault(edtWidth_->text(), 1280));
  S::Thumbnails_Rows.set(prefs_, udRows_->value());
  S::Thumbnails_Cols.set(prefs_, udCols_->value());
  S::Thumbnails_OpenFolder.set(prefs_, cbOpenFolder_->isChecked());
  // Inside this class the name means the field and hides QDialog's result code of the same name.
  // It is set before accept(), so handlers of the closing see it.
  Accepted = true;
  accept();
}

void TfrmSaveThumbs::btnCloseClick() {
  // The window can be shown again, so a true left by an earlier OK has to be cleared.
  Accepted = false;
  reject();
}

// Painting on another widget is allowed here because the call happens during that widget's own
// paint event. Returning true keeps the event from the widget, which has nothing of its own to
// draw.
bool TfrmSaveThumbs::eventFilter(QObject *watched, QEvent *e) {
  if (watched == pbPreview_ && e->type() == QEvent::Paint) {
    paintPreview();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void TfrmSaveThumbs::paintPreview() {
  QPainter p(pbPreview_);
  p.fillRect(pbPreview_->rect(), QColor(90, 90, 90));
  const int cols = udCols_->value(), rows = udRows_->value();
  // The spin boxes never go below 2, so there is no division by zero. Four columns and three rows
  // give cells of 77 by 48, and the first card runs from (2, 2) to (72, 43). The pixel left over
  // from 309 stays grey at the right edge.
  const int w = pbPreview_->width() / cols, h = pbPreview_->height() / rows;
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      p.drawRoundedRect(QRect(QPoint(c * w + 2, r * h + 2), QPoint((c + 1) * w - 5, (r + 1) * h - 5)), 2.5, 2.5);
}
