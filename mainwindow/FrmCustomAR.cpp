// The custom aspect ratio window.
#include "mainwindow/FrmCustomAR.h"

#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace S = qx::settings;

// Without a colon the whole text counts as the first side and the second becomes 0, so "16" gives
// {16, 0}. Text after a second colon spoils the second side: "16:9:1" leaves "9:1", which is no
// number, and also gives {16, 0}.
std::pair<int, int> ParseAspectText(const QString &text) {
  const int colon = int(text.indexOf(QLatin1Char(':')));
  const QString h = colon < 0 ? text : text.left(colon), v = colon < 0 ? QString() : text.mid(colon + 1);
  bool okH = false, okV = false;
  const int x = h.trimmed().toInt(&okH), y = v.trimmed().toInt(&okV);
  return {okH ? x : 0, okV ? y : 0};
}

TfrmCustomAR::TfrmCustomAR(QWidget *parent, CXMLPrefs &prefs, std::function<void(int, int)> apply,
                           std::function<void()> restore)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      prefs_(prefs),
      apply_(std::move(apply)),
      restore_(std::move(restore)) {
  setObjectName(QStringLiteral("frmCustomAR"));
  setWindowTitle(Translate("Forms.CustomAR"));
  auto *grid = new QGridLayout(this);
  auto *lblHorz = new QLabel(Translate("Forms.CustomAR.Horiz"), this);
  lblHorz->setObjectName(QStringLiteral("lblHorz"));
  auto *lblVert = new QLabel(Translate("Forms.CustomAR.Vert"), this);
  lblVert->setObjectName(QStringLiteral("lblVert"));
  udHoriz_ = new QSpinBox(this);
  udHoriz_->setObjectName(QStringLiteral("edtHoriz"));
  udVert_ = new QSpinBox(this);
  udVert_->setObjectName(QStringLiteral("edtVert"));
  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  grid->addWidget(lblHorz, 0, 0);
  grid->addWidget(udHoriz_, 0, 1);
  grid->addWidget(lblVert, 1, 0);
  grid->addWidget(udVert_, 1, 1);
  grid->addWidget(ok, 2, 0, 1, 2, Qt::AlignCenter);
  // The stored text is read before the handlers are connected, but reaches the boxes only after
  // their range is set. A spin box clamps to its range, so a stored side of 120 shows as 100.
  const auto [x, y] = ParseAspectText(S::Video_AspectRatioCustom.get(prefs_));
  for (QSpinBox *box : {udHoriz_, udVert_}) {
    box->setRange(0, 100);
    box->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // An edit left empty takes the usual side of 4:3.
    const QString fallback = box == udHoriz_ ? QStringLiteral("4") : QStringLiteral("3");
    // textEdited reports typing only, so the setText below does not call this handler again.
    connect(box->findChild<QLineEdit *>(), &QLineEdit::textEdited, box, [box, fallback](const QString &t) {
      if (!t.isEmpty()) return;
      box->setValue(fallback.toInt());
      box->findChild<QLineEdit *>()->setText(fallback);
    });
    // Also fires for the two setValue calls that load the stored ratio; ready_ is still false
    // then, so opening the window leaves the video as it is.
    connect(box, &QSpinBox::valueChanged, this, [this] { applyNow(); });
  }
  udHoriz_->setValue(x);
  udVert_->setValue(y);
  // Wide enough for the title bar to show the whole title (with the program's name the
  // desktop adds) beside its buttons; the controls alone make a window too narrow to read it.
  const QString shown = windowTitle() + QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
  QFont titleFont = font();  // title bars draw in bold, a little larger
  titleFont.setBold(true);
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.1);
  setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(shown) + 120);
  ready_ = true;
}

void TfrmCustomAR::applyNow() {
  if (ready_ && apply_) apply_(udHoriz_->value(), udVert_->value());
}

// Escape must be caught before QDialog sees it: the base class would reject, and done() would then
// put the old ratio back.
void TfrmCustomAR::keyPressEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

// accept(), reject() and the title bar's close button all end here, so this is the one place that
// decides between keeping and undoing.
void TfrmCustomAR::done(int result) {
  if (result == QDialog::Accepted) {
    // Sent directly, so the ratio on show reaches the video even if no number was changed. The
    // stored form, such as "16:9", is what ParseAspectText reads at the next opening.
    if (apply_) apply_(udHoriz_->value(), udVert_->value());
    S::Video_AspectRatioCustom.set(prefs_, QStringLiteral("%1:%2").arg(udHoriz_->value()).arg(udVert_->value()));
  } else if (restore_) {
    restore_();
  }
  QDialog::done(result);
}
