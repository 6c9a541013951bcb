/*
 * Fills a form from the main window's settings record, shows a trial colour and language live, and
 * writes the other values back on OK. Showing the dialog runs FormShow, which loads the widgets,
 * notes the current language index and clears m_ok. A colour goes through setFace to the preview
 * at once but reaches the record only in btOkClick. A picked language is written to the record
 * straight away, so btCancelClick has to select the old one again. While m_ok is false, closeEvent
 * repaints the preview from the record.
 */
#include "skineditor/FormSettings.h"

#include <QKeyEvent>

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "skineditor/EditorAssociations.h"
#include "skineditor/FormMain.h"

namespace qx::skineditor {

namespace {
QLabel *label(QWidget *p, const char *name) {
  auto *l = new QLabel(p);
  l->setObjectName(QLatin1String(name));
  return l;
}
// Packs a colour with red in the low byte, the layout BackgroundFaceColor is stored in: red 0x80,
// green 0x40, blue 0x20 give 0x204080. Alpha is dropped.
uint32_t toTColor(const QColor &c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }
}  // namespace

// Builds and wires the widgets but gives the labels no text: UpdateLang has to run for that, and
// FormShow fills the fields when the dialog is shown. The widgets are children of the dialog,
// which deletes them.
TFormSettings::TFormSettings(TFormMain &main) : QDialog(&main), m_main(main) {
  setObjectName(QStringLiteral("FormSettings"));
  setMinimumSize(500, 320);
  auto *g = new QGridLayout(this);
  auto make = [this](auto *w, const char *name) {
    w->setObjectName(QLatin1String(name));
    return w;
  };
  lbEditor = label(this, "lbEditor");
  lbFaceColor = label(this, "lbFaceColor");
  ShapeFaceColor = make(new QPushButton(this), "ShapeFaceColor");
  ShapeFaceColor->setFixedSize(40, 20);
  cbSavePos = make(new QCheckBox(this), "cbSavePos");
  lbNumLastFiles = label(this, "lbNumLastFiles");
  seLastFiles = make(new QSpinBox(this), "seLastFiles");
  // QSpinBox clamps to its range, so a stored count of 0 shows as 1 and OK then stores 1; the
  // upper end of 10 fits the uint8_t cast in btOkClick.
  seLastFiles->setRange(1, 10);
  lbLang = label(this, "lbLang");
  cbLang = make(new QComboBox(this), "cbLang");
  cbAssociationQXS = make(new QCheckBox(this), "cbAssociationQXS");
  cbAssociationQXZ = make(new QCheckBox(this), "cbAssociationQXZ");
  // The user can't tick this box; it carries the stored flag from FormShow to btOkClick, and
  // btDefaultClick clears it.
  cbAssociationQXZ->setEnabled(false);
  lbPicEditor = label(this, "lbPicEditor");
  leEditorName = make(new QLineEdit(this), "leEditorName");
  btSelectEditor = make(new QPushButton(QStringLiteral(">"), this), "btSelectEditor");
  lblQX = label(this, "lblQX");
  edtQXPath = make(new QLineEdit(this), "edtQXPath");
  btSelectQX = make(new QPushButton(QStringLiteral(">"), this), "btSelectQX");
  lbSkin = label(this, "lbSkin");
  lbSkinCaption = label(this, "lbSkinCaption");
  leCaption = make(new QLineEdit(this), "leCaption");
  lbDuration = label(this, "lbDuration");
  lbHour = label(this, "lbHour");
  lbMin = label(this, "lbMin");
  lbSec = label(this, "lbSec");
  seHour = make(new QSpinBox(this), "seHour");
  seHour->setRange(0, 9);
  seMin = make(new QSpinBox(this), "seMin");
  seMin->setRange(0, 59);
  seSec = make(new QSpinBox(this), "seSec");
  seSec->setRange(0, 59);
  cbRandBookmark = make(new QCheckBox(this), "cbRandBookmark");
  btOk = make(new QPushButton(this), "btOk");
  btOk->setDefault(true);
  btCancel = make(new QPushButton(this), "btCancel");
  btDefault = make(new QPushButton(this), "btDefault");
  // r is the current row of a grid of four columns. r++ stands on the last widget placed in a row,
  // so a widget added to that row has to go before it.
  int r = 0;
  g->addWidget(lbEditor, r++, 0, 1, 4);
  g->addWidget(lbFaceColor, r, 0);
  g->addWidget(ShapeFaceColor, r++, 1);
  g->addWidget(cbSavePos, r++, 0, 1, 4);
  g->addWidget(lbNumLastFiles, r, 0);
  g->addWidget(seLastFiles, r++, 1);
  g->addWidget(lbLang, r, 0);
  g->addWidget(cbLang, r++, 1, 1, 3);
  g->addWidget(cbAssociationQXS, r, 0, 1, 2);
  g->addWidget(cbAssociationQXZ, r++, 2, 1, 2);
  g->addWidget(lbPicEditor, r, 0);
  g->addWidget(leEditorName, r, 1, 1, 2);
  g->addWidget(btSelectEditor, r++, 3);
  g->addWidget(lblQX, r, 0);
  g->addWidget(edtQXPath, r, 1, 1, 2);
  g->addWidget(btSelectQX, r++, 3);
  g->addWidget(lbSkin, r++, 0, 1, 4);
  g->addWidget(lbSkinCaption, r, 0);
  g->addWidget(leCaption, r++, 1, 1, 3);
  g->addWidget(lbDuration, r++, 0, 1, 4);
  g->addWidget(lbHour, r, 0);
  g->addWidget(seHour, r++, 1);
  g->addWidget(lbMin, r, 0);
  g->addWidget(seMin, r++, 1);
  g->addWidget(lbSec, r, 0);
  g->addWidget(seSec, r++, 1);
  g->addWidget(cbRandBookmark, r++, 0, 1, 4);
  g->addWidget(btDefault, r, 0);
  g->addWidget(btOk, r, 2);
  g->addWidget(btCancel, r, 3);

  connect(ShapeFaceColor, &QPushButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(faceColor, this);
    if (c.isValid()) setFace(c);
  });
  // activated fires only when the user picks an entry, not on setCurrentIndex, so filling the list
  // in FormShow reloads no language.
  connect(cbLang, &QComboBox::activated, this, [this] { cbLangChange(); });
  connect(btSelectEditor, &QPushButton::clicked, this, [this] {
    const QString f = platform::dialogs().openFile(this, QString(), QDir::homePath(), QString());
    if (!f.isEmpty()) leEditorName->setText(f);
  });
  connect(btSelectQX, &QPushButton::clicked, this, [this] {
    const QString f = platform::dialogs().openFile(this, QString(), QDir::homePath(), QStringLiteral("QX (QX)"));
    if (!f.isEmpty()) edtQXPath->setText(f);
  });
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
  connect(btDefault, &QPushButton::clicked, this, [this] { btDefaultClick(); });
}

void TFormSettings::UpdateLang() {
  const TLng &l = m_main.lng();
  setWindowTitle(l.get("Settings.Caption"));
  lbFaceColor->setText(l.get("Settings.FaceColor"));
  cbSavePos->setText(l.get("Settings.SavePos"));
  lbNumLastFiles->setText(l.get("Settings.NumLastFiles"));
  lbLang->setText(l.get("Settings.Lang"));
  cbAssociationQXS->setText(l.get("Settings.AssociationQXS"));
  cbAssociationQXZ->setText(l.get("Settings.AssociationQXZ"));
  lbPicEditor->setText(l.get("Settings.PicEditor"));
  lblQX->setText(l.get("Settings.QX"));
  lbSkinCaption->setText(l.get("Settings.SkinCaption"));
  lbDuration->setText(l.get("Settings.Duration"));
  lbHour->setText(l.get("Settings.Hour"));
  lbMin->setText(l.get("Settings.Min"));
  lbSec->setText(l.get("Settings.Sec"));
  cbRandBookmark->setText(l.get("Settings.RandBookmark"));
  lbEditor->setText(l.get("Settings.Editor"));
  lbSkin->setText(l.get("Settings.Skin"));
  btOk->setText(l.get("Common.Ok"));
  btCancel->setText(l.get("Common.Cancel"));
  btDefault->setText(l.get("Settings.Default"));
}

// Keeps the colour that btOkClick will store and shows it on the button and in the preview. The
// settings record isn't touched, which is what lets Cancel take the old colour from there.
void TFormSettings::setFace(const QColor &c) {
  faceColor = c;
  ShapeFaceColor->setStyleSheet(QStringLiteral("background: %1;").arg(c.name()));
  m_main.setPreviewFace(c);
}

void TFormSettings::showEvent(QShowEvent *e) {
  FormShow();
  QDialog::showEvent(e);
}

void TFormSettings::FormShow() {
  const st_Settings &s = m_main.settings();
  setFace(platform::colorFromTColor(std::int32_t(s.BackgroundFaceColor)));
  cbSavePos->setChecked(s.SevePosSize);
  seLastFiles->setValue(s.NumLastFiles);
  cbAssociationQXS->setChecked(s.AssociationQXS);
  cbAssociationQXZ->setChecked(s.AssociationQXZ);
  seHour->setValue(s.FilmHour);
  seMin->setValue(s.FilmMin);
  seSec->setValue(s.FilmSec);
  cbRandBookmark->setChecked(s.RandBookmark);
  cbLang->clear();
  QStringList names;
  // The list is sorted by file name, and the last four characters, ".txt", are cut off:
  // "english.txt" becomes "english".
  for (const QString &f : QDir(m_main.lng().langsDir()).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
    names << f.left(f.size() - 4);
  cbLang->addItems(names);
  int idx = -1;
  for (int i = 0; i < names.size(); ++i)
    if (names[i].compare(s.Language, Qt::CaseInsensitive) == 0) idx = i;
  // With no file for the stored language, "Russian" falls back to entry 1 and other names to entry
  // 0. The qMin below keeps this inside the list: with one file, entry 1 becomes 0, and with none
  // the index is -1, nothing selected.
  if (idx < 0) idx = s.Language == QLatin1String("Russian") ? 1 : 0;
  cbLang->setCurrentIndex(qMin(idx, cbLang->count() - 1));
  m_langIndex = cbLang->currentIndex();
  leEditorName->setText(s.EditorBMP);
  leCaption->setText(s.SkinCaption);
  edtQXPath->setText(s.QXpath);
  m_ok = false;
}

// Stores and reloads the language without waiting for OK. The skin caption field takes the new
// language's standard text in place of what was typed. An index of -1, from an empty list, changes
// nothing.
void TFormSettings::cbLangChange() {
  st_Settings &s = m_main.settings();
  const int i = cbLang->currentIndex();
  if (i < 0) return;
  s.Language = cbLang->itemText(i);
  m_main.ReloadLang();
  leCaption->setText(m_main.lng().get("Settings.SkinText"));
}

// Changes only the widgets and the preview colour; the record keeps its values until OK. The
// language choice and the player path are left alone.
void TFormSettings::btDefaultClick() {
  setFace(QColor(0x80, 0x80, 0x80));
  cbSavePos->setChecked(false);
  seLastFiles->setValue(3);
  cbAssociationQXS->setChecked(false);
  cbAssociationQXZ->setChecked(false);
  leEditorName->clear();
  leCaption->setText(m_main.lng().get("Settings.SkinText"));
  seHour->setValue(9);
  seMin->setValue(59);
  seSec->setValue(59);
  cbRandBookmark->setChecked(false);
}

// The language isn't copied here because cbLangChange has already stored it.
void TFormSettings::btOkClick() {
  st_Settings &s = m_main.settings();
  s.BackgroundFaceColor = toTColor(faceColor);
  s.SevePosSize = cbSavePos->isChecked();
  s.NumLastFiles = uint8_t(seLastFiles->value());
  s.AssociationQXS = cbAssociationQXS->isChecked();
  s.AssociationQXZ = cbAssociationQXZ->isChecked();
  s.SkinCaption = leCaption->text();
  s.FilmHour = seHour->value();
  s.FilmMin = seMin->value();
  s.FilmSec = seSec->value();
  s.RandBookmark = cbRandBookmark->isChecked();
  const QString exe = platform::programDir() + QStringLiteral("/QXSE");
  if (s.AssociationQXS) EditorAssociations::Assoc(QStringLiteral("qxs"), exe);
  else EditorAssociations::Unassoc(QStringLiteral("qxs"));
  if (s.AssociationQXZ) EditorAssociations::Assoc(QStringLiteral("qxz"), exe);
  else EditorAssociations::Unassoc(QStringLiteral("qxz"));
  s.EditorBMP = leEditorName->text();
  s.QXpath = edtQXPath->text();
  m_ok = true;
  m_main.UpdateRecentMenu();
  // The clock is reset from s, so the film length must be stored by now.
  m_main.previewClock().Reset(s);
  close();
}

// Takes back what was shown ahead of OK: the colour comes from the record, which still has the old
// one, and the language from the index FormShow noted.
void TFormSettings::btCancelClick() {
  m_main.setPreviewFace(platform::colorFromTColor(std::int32_t(m_main.settings().BackgroundFaceColor)));
  if (cbLang->currentIndex() != m_langIndex) {
    // setCurrentIndex doesn't emit activated, so cbLangChange is called by hand to store and
    // reload the old language.
    cbLang->setCurrentIndex(m_langIndex);
    cbLangChange();
  }
  m_ok = false;
  close();
}

void TFormSettings::keyPressEvent(QKeyEvent *e) {
  // QDialog would answer Esc with reject(), which skips btCancelClick and would leave the trial
  // language in the record.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    btCancelClick();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TFormSettings::closeEvent(QCloseEvent *e) {
  if (!m_ok)
    m_main.setPreviewFace(platform::colorFromTColor(std::int32_t(m_main.settings().BackgroundFaceColor)));
  QDialog::closeEvent(e);
}

}  // namespace qx::skineditor
