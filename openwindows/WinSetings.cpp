/*
 * Builds the settings dialog and passes each change on to the open window and the settings.
 * swatches_ is the dialog's working copy of the six colours: Prepare fills it from the open
 * window, SetSwatch and ApplyScheme change it, and paintSwatch shows it on the buttons. Colours,
 * labels, buttons and settings share one index from 0 to 5, so the tables here must keep the same
 * order. The size has no field of its own; it is read back from the size list's row through
 * kSizes.
 */
#include "openwindows/WinSetings.h"

#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "openwindows/OpenWin.h"
#include "platform/Colors.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace S = qx::settings;
using qx::platform::colorFromTColor;

namespace {

// The position here is the row in the size list. Code that turns a row into a size clamps it to
// 0..5, so a change in the number of sizes must also change those bounds and the loop in the
// constructor.
const int kSizes[] = {8, 10, 12, 14, 18, 24};
// Scheme colours in swatch order: folder, folder text, file, file text, panel, panel text.
const int kSchemes[2][6] = {{14811135, 0, 16776166, 0, 8421120, 16777215},
                            {16777215, 0, 16777215, 0, 13160660, 0}};
// Each name belongs to the colour of the same position in kSchemes and storeColour; kLabelNames
// runs parallel to it, so swatch i and label i share a grid row.
const char *const kSwatchNames[] = {"shOpenWinColor1", "shOpenWinColor1f", "shOpenWinColor2",
                                    "shOpenWinColor2f", "shOpenWinColor3", "shOpenWinColor3f"};
const char *const kLabelNames[] = {"lblFonDir", "lblColorDir", "lblFonFile", "lblColorFile", "lblFonPanel", "lblColorPanel"};

// Each colour has its own setting, so the index is mapped by hand. An index outside 0..5 stores
// nothing.
void storeColour(CXMLPrefs *p, int index, int colour) {
  switch (index) {
    case 0: S::OpenWin_OpenWinColor1.set(p, colour); break;
    case 1: S::OpenWin_OpenWinColor1f.set(p, colour); break;
    case 2: S::OpenWin_OpenWinColor2.set(p, colour); break;
    case 3: S::OpenWin_OpenWinColor2f.set(p, colour); break;
    case 4: S::OpenWin_OpenWinColor3.set(p, colour); break;
    case 5: S::OpenWin_OpenWinColor3f.set(p, colour); break;
    default: break;
  }
}

}  // namespace

TfrmWinSetings::TfrmWinSetings(TfrmOpenWin &openWin, CXMLPrefs *prefs, int &currentFontSize, QWidget *parent)
    : QDialog(parent), openWin_(openWin), prefs_(prefs) {
  setObjectName(QStringLiteral("frmWinSetings"));
  auto *g = new QGridLayout(this);
  auto *lblFontSize = new QLabel(this);
  lblFontSize->setObjectName(QStringLiteral("lblFontSize"));
  cbOpenWinFontSize = new QComboBox(this);
  cbOpenWinFontSize->setObjectName(QStringLiteral("cbOpenWinFontSize"));
  for (int s : kSizes) cbOpenWinFontSize->addItem(QString::number(s));
  g->addWidget(lblFontSize, 0, 0);
  g->addWidget(cbOpenWinFontSize, 0, 1);
  cbBold = new QCheckBox(this);
  cbBold->setObjectName(QStringLiteral("cbBold"));
  g->addWidget(cbBold, 1, 0, 1, 2);
  for (int i = 0; i < 6; ++i) {
    auto *label = new QLabel(this);
    label->setObjectName(QLatin1String(kLabelNames[i]));
    auto *b = new QToolButton(this);
    b->setObjectName(QLatin1String(kSwatchNames[i]));
    b->setFixedSize(24, 24);
    b->setAutoFillBackground(true);
    swatchButtons_ << b;
    g->addWidget(label, 2 + i, 0);
    g->addWidget(b, 2 + i, 1);
    // The index is captured by value, as each button needs its own. The colour is looked up at the
    // click, so the picker opens on the present one; a cancelled picker gives an invalid colour
    // and changes nothing.
    connect(b, &QToolButton::clicked, this, [this, i] {
      const QColor c = QColorDialog::getColor(colorFromTColor(swatches_.value(i)), this);
      if (c.isValid()) SetSwatch(i, qx::platform::tcolorFromColor(c));
    });
  }
  cbShowTopP = new QCheckBox(this);
  cbShowTopP->setObjectName(QStringLiteral("cbShowTopP"));
  g->addWidget(cbShowTopP, 8, 0, 1, 2);
  btnColor1 = new QPushButton(this);
  btnColor1->setObjectName(QStringLiteral("btnColor1"));
  btnColor2 = new QPushButton(this);
  btnColor2->setObjectName(QStringLiteral("btnColor2"));
  g->addWidget(btnColor1, 9, 0);
  g->addWidget(btnColor2, 9, 1);
  Etest = new QLineEdit(QStringLiteral("$00FFFFFF"), this);
  Etest->setObjectName(QStringLiteral("Etest"));
  g->addWidget(Etest, 10, 0, 1, 2);
  btnClose = new QPushButton(this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  g->addWidget(btnClose, 11, 0, 1, 2);
  // Push buttons in a QDialog are auto-default, so without this Return in Etest would also press
  // one of them besides opening the colour picker.
  for (QPushButton *b : {btnColor1, btnColor2, btnClose}) b->setAutoDefault(false);

  // The size list reflects the size as it was when the window was first made.
  int index = 0;
  // A size that is not in the list leaves index at 0.
  for (int i = 0; i < 6; ++i)
    if (kSizes[i] == currentFontSize) index = i;
  // currentFontSize is a reference, so the caller's own variable is corrected. With 11 nothing
  // matches, index stays 0, kSizes[0] is 8 and the caller's value becomes 8; with 14 index is 3
  // and nothing changes.
  if (kSizes[index] != currentFontSize) currentFontSize = 8;
  cbOpenWinFontSize->setCurrentIndex(index);

  // Connected only after the first row is selected; earlier, building the dialog would already
  // store and apply a size.
  connect(cbOpenWinFontSize, &QComboBox::currentIndexChanged, this, &TfrmWinSetings::SetFontSizeIndex);
  // clicked is sent for the user's clicks but not for setChecked, so Prepare can set both boxes
  // without writing the settings back.
  connect(cbBold, &QCheckBox::clicked, this, &TfrmWinSetings::SetBold);
  connect(cbShowTopP, &QCheckBox::clicked, this, &TfrmWinSetings::SetTopLine);
  connect(btnColor1, &QPushButton::clicked, this, [this] { ApplyScheme(1); });
  connect(btnColor2, &QPushButton::clicked, this, [this] { ApplyScheme(2); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  Etest->installEventFilter(this);
  connect(Etest, &QLineEdit::returnPressed, this, [this] {
    const QColor c = QColorDialog::getColor(Qt::white, this);
    if (c.isValid()) SetTestColour(qx::platform::tcolorFromColor(c));
  });
}

// The labels are not kept as members but found by object name. The names must match those set in
// the constructor, because the result of findChild is used without a null check.
void TfrmWinSetings::applyTexts() {
  setWindowTitle(Translate("OpenWinSet.Caption"));
  findChild<QLabel *>(QStringLiteral("lblFontSize"))->setText(Translate("OpenWinSet.FontSize"));
  cbBold->setText(Translate("OpenWinSet.Bold"));
  findChild<QLabel *>(QStringLiteral("lblFonDir"))->setText(Translate("OpenWinSet.FonDir"));
  findChild<QLabel *>(QStringLiteral("lblColorDir"))->setText(Translate("OpenWinSet.ColorDir"));
  findChild<QLabel *>(QStringLiteral("lblFonFile"))->setText(Translate("OpenWinSet.FonFile"));
  findChild<QLabel *>(QStringLiteral("lblColorFile"))->setText(Translate("OpenWinSet.ColorFile"));
  findChild<QLabel *>(QStringLiteral("lblFonPanel"))->setText(Translate("OpenWinSet.FonPanel"));
  findChild<QLabel *>(QStringLiteral("lblColorPanel"))->setText(Translate("OpenWinSet.ColorPanel"));
  cbShowTopP->setText(Translate("OpenWinSet.ShowTopP"));
  btnColor1->setText(Translate("OpenWinSet.Color1"));
  btnColor2->setText(Translate("OpenWinSet.Color2"));
  btnClose->setText(Translate("Buttons.Close"));
  Etest->setToolTip(Translate("OpenWinSet.Etest.Hint"));
}

void TfrmWinSetings::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // The dialog is kept between showings, so its texts are fetched anew each time.
  applyTexts();
  Etest->setVisible(S::OpenWin_TestColor.get(prefs_));
}

void TfrmWinSetings::Prepare() {
  swatches_ = openWin_.Colours();
  for (int i = 0; i < 6; ++i) paintSwatch(i);
  cbShowTopP->setChecked(S::OpenWin_ShowTop.get(prefs_));
  cbBold->setChecked(S::OpenWin_OpenWinFontBold.get(prefs_));
}

// value() gives null for an index without a button, which ends the call. Both palette roles take
// the colour, since a style may paint the button from one and its background from the other.
void TfrmWinSetings::paintSwatch(int index) {
  QToolButton *b = swatchButtons_.value(index);
  if (!b) return;
  QPalette p = b->palette();
  p.setColor(QPalette::Button, colorFromTColor(swatches_.value(index)));
  p.setColor(QPalette::Window, colorFromTColor(swatches_.value(index)));
  b->setPalette(p);
}

// ApplyColours is given no colours, so the new one is stored before the call. An index outside
// 0..5 is ignored before swatches_ is touched.
void TfrmWinSetings::SetSwatch(int index, int colour) {
  if (index < 0 || index > 5) return;
  swatches_[index] = colour;
  paintSwatch(index);
  storeColour(prefs_, index, colour);
  openWin_.ApplyColours();
}

void TfrmWinSetings::SetFontSizeIndex(int index) {
  // The clamp turns -1, which a combo box reports when nothing is selected, into row 0 and so size
  // 8.
  const int size = kSizes[qBound(0, index, 5)];
  S::OpenWin_OpenWinFontSize.set(prefs_, size);
  openWin_.ApplyFont(size, cbBold->isChecked());
  // The box decides here, not the stored setting. ApplyScheme does not change the box, which
  // matters for its last step.
  if (cbShowTopP->isChecked()) openWin_.ApplyTopLine(true);
}

void TfrmWinSetings::SetBold(bool bold) {
  S::OpenWin_OpenWinFontBold.set(prefs_, bold);
  openWin_.ApplyFont(kSizes[qBound(0, cbOpenWinFontSize->currentIndex(), 5)], bold);
}

void TfrmWinSetings::SetTopLine(bool shown) {
  openWin_.ApplyTopLine(shown);
  S::OpenWin_ShowTop.set(prefs_, shown);
}

void TfrmWinSetings::ApplyScheme(int scheme) {
  // Only 2 selects the second row of kSchemes; any other number counts as scheme 1.
  const int s = scheme == 2 ? 1 : 0;
  // The scheme's top line shows at once; it is not stored.
  openWin_.ApplyTopLine(s == 0);
  for (int i = 0; i < 6; ++i) {
    swatches_[i] = kSchemes[s][i];
    paintSwatch(i);
    storeColour(prefs_, i, kSchemes[s][i]);
  }
  openWin_.ApplyColours();
  // Row 2 is size 12 for scheme 1, row 0 is size 8 for scheme 2.
  const int index = s == 0 ? 2 : 0;
  // setCurrentIndex signals only a real change. When the row is already right, the slot is called
  // directly, so the size is stored and applied once either way.
  if (cbOpenWinFontSize->currentIndex() == index) SetFontSizeIndex(index);
  else cbOpenWinFontSize->setCurrentIndex(index);
  // SetFontSizeIndex has just shown the top line again if its box is still checked, so scheme 2
  // hides it a second time.
  if (s == 1) openWin_.ApplyTopLine(false);
}

// Touches only the field itself: neither the settings nor the open window learn of this colour.
void TfrmWinSetings::SetTestColour(int colour) {
  Etest->setText(QString::number(colour));
  QPalette p = Etest->palette();
  p.setColor(QPalette::Base, colorFromTColor(colour));
  Etest->setPalette(p);
}

QString TfrmWinSetings::TestText() const { return Etest->text(); }

void TfrmWinSetings::keyReleaseEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    accept();
    return;
  }
  QDialog::keyReleaseEvent(e);
}
