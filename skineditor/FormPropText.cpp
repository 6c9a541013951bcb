/*
 * Edits one text record and mirrors the fields in a live preview. The font kind steers the rest:
 * rgFontClick rebuilds the font list and shows or hides the system font's fields, cbFontNameChange
 * resolves the name to a bitmap font or passes it on as a system font name, and
 * applySystemFontFields feeds size, offset and boldness to the preview. FormShow sets defaults
 * and, when Tag is 1, loads the selected record, going through rgFontClick before it looks for the
 * font. On storing, checks asks only for the fields of the chosen kind, and writeRecord keeps a
 * background for system fonts alone.
 */
#include "skineditor/FormPropText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "skineditor/Lng.h"
#include "skineditor/OptiFont.h"
#include "skineditor/PreviewPaint.h"

namespace qx::skineditor {

namespace {
// A font size the player can draw: 1 to 200 points; empty means the default 9.
bool fontSizeOk(const QString &t) {
  int16_t v = 0;
  // A blank field is accepted before any parsing. Both limits are allowed: "200" passes and "201"
  // does not.
  return t.trimmed().isEmpty() || (parseInt16(t, &v) && v >= 1 && v <= 200);
}
// The vertical offset may be -10 to 10, or blank, which writeRecord stores as 0.
bool topDeltaOk(const QString &t) {
  int16_t v = 0;
  return t.trimmed().isEmpty() || (parseInt16(t, &v) && v >= -10 && v <= 10);
}
}  // namespace

TFormPropText::TFormPropText(SkinModel &model, const TLng &lng, DialogHost &host, QWidget *parent)
    : PropDialogBase(model, lng, host, parent) {
  setObjectName(QStringLiteral("FormPropText"));
  lbText = label(QStringLiteral("lbText"));
  EditText = new QLineEdit(this);
  EditText->setObjectName(QStringLiteral("EditText"));
  lbLocation = label(QStringLiteral("lbLocation"));
  cbIDParent = new QComboBox(this);
  cbIDParent->setObjectName(QStringLiteral("cbIDParent"));
  lbPos = label(QStringLiteral("lbPos"));
  lbLeft = label(QStringLiteral("lbLeft"));
  lbTop = label(QStringLiteral("lbTop"));
  lbSizeBtn = label(QStringLiteral("lbSizeBtn"));
  lbWidth = label(QStringLiteral("lbWidth"));
  lbHeight = label(QStringLiteral("lbHeight"));
  seLeft = numField(QStringLiteral("seLeft"));
  seTop = numField(QStringLiteral("seTop"));
  seWidth = numField(QStringLiteral("seWidth"));
  seHeight = numField(QStringLiteral("seHeight"));
  rgFont = new QGroupBox(this);
  rgFont->setObjectName(QStringLiteral("rgFont"));
  rgFont0 = new QRadioButton(rgFont);
  rgFont1 = new QRadioButton(rgFont);
  // The ids given here are the values fontKind returns and rgFontClick expects; QButtonGroup
  // reports -1 while no button is checked.
  m_kinds = new QButtonGroup(this);
  m_kinds->addButton(rgFont0, 0);
  m_kinds->addButton(rgFont1, 1);
  auto *rl = new QVBoxLayout(rgFont);
  rl->addWidget(rgFont0);
  rl->addWidget(rgFont1);
  lbFontName = label(QStringLiteral("lbFontName"));
  cbFontName = new QComboBox(this);
  cbFontName->setObjectName(QStringLiteral("cbFontName"));
  lbFontHeight = label(QStringLiteral("lbFontHeight"));
  edtFontSz = new QLineEdit(this);
  edtFontSz->setObjectName(QStringLiteral("edtFontSz"));
  edtFontSz->setMaximumWidth(60);
  lblTopDelta = label(QStringLiteral("lblTopDelta"));
  edtTopDelta = numField(QStringLiteral("edtTopDelta"));
  cbFontBold = new QCheckBox(this);
  cbFontBold->setObjectName(QStringLiteral("cbFontBold"));
  pnSys = new QWidget(this);
  pnSys->setObjectName(QStringLiteral("pnSys"));
  makePicker(bg, QStringLiteral("cbBgIDFile"), QStringLiteral("cbBgIDArea"), QString());
  bg.changed = [this] {
    CopyAreaToBitmap(m_model, &Preview->Picture, bg.file->currentText(), bg.area->currentText());
    Preview->update();
  };
  lbImBG = label(QStringLiteral("lbImBG"));
  lbIDImage = label(QStringLiteral("lbIDImage"));
  lbIDArea = label(QStringLiteral("lbIDArea"));
  lbSplit = label(QStringLiteral("lbSplit"));
  seSplitX = numField(QStringLiteral("seSplitX"));
  seSplitY = numField(QStringLiteral("seSplitY"));
  auto *sl = new QGridLayout(pnSys);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->addWidget(lbImBG, 0, 0);
  sl->addWidget(lbIDImage, 0, 1);
  sl->addWidget(bg.file, 0, 2);
  sl->addWidget(lbIDArea, 0, 3);
  sl->addWidget(bg.area, 0, 4);
  sl->addWidget(lbSplit, 1, 0);
  sl->addWidget(new QLabel(QStringLiteral("X:"), pnSys), 1, 1);
  sl->addWidget(seSplitX, 1, 2);
  sl->addWidget(new QLabel(QStringLiteral("Y:"), pnSys), 1, 3);
  sl->addWidget(seSplitY, 1, 4);
  lbPreview = label(QStringLiteral("lbPreview"));
  pnPrew = new QFrame(this);
  pnPrew->setObjectName(QStringLiteral("pnPrew"));
  pnPrew->setFrameShape(QFrame::Panel);
  pnPrew->setFrameShadow(QFrame::Sunken);
  pnPrew->setMinimumSize(400, 50);
  Preview = new TOptiText(dialogPreviewHost(), pnPrew);
  Preview->setObjectName(QStringLiteral("Preview"));

  auto *g = new QGridLayout(this);
  g->addWidget(lbText, 0, 0);
  g->addWidget(EditText, 0, 1, 1, 4);
  g->addWidget(lbLocation, 1, 0);
  g->addWidget(cbIDParent, 1, 1);
  g->addWidget(lbPos, 2, 0, 1, 2);
  g->addWidget(lbLeft, 3, 0);
  g->addWidget(seLeft, 3, 1);
  g->addWidget(lbTop, 4, 0);
  g->addWidget(seTop, 4, 1);
  g->addWidget(lbSizeBtn, 2, 2, 1, 2);
  g->addWidget(lbWidth, 3, 2);
  g->addWidget(seWidth, 3, 3);
  g->addWidget(lbHeight, 4, 2);
  g->addWidget(seHeight, 4, 3);
  g->addWidget(rgFont, 5, 0, 3, 2);
  g->addWidget(lbFontName, 5, 2);
  g->addWidget(cbFontName, 5, 3, 1, 2);
  g->addWidget(lbFontHeight, 6, 2);
  g->addWidget(edtFontSz, 6, 3);
  g->addWidget(lblTopDelta, 7, 2);
  g->addWidget(edtTopDelta, 7, 3);
  g->addWidget(cbFontBold, 7, 4);
  g->addWidget(pnSys, 8, 0, 1, 5);
  g->addWidget(lbPreview, 9, 0);
  g->addWidget(pnPrew, 10, 0, 1, 5);
  g->addWidget(btOk, 11, 3);
  g->addWidget(btCancel, 11, 4);
  tabOrder({EditText, cbIDParent, seLeft, seTop, seWidth, seHeight, rgFont0, rgFont1, cbFontName, edtFontSz,
               edtTopDelta, cbFontBold, bg.file, bg.area, seSplitX, seSplitY, btOk, btCancel});

  connect(m_kinds, &QButtonGroup::idClicked, this, [this](int id) { rgFontClick(id); });
  // activated covers a pick from the list in both modes. A typed name arrives only through
  // editTextChanged, which matters just while the box is editable, that is, for drawn fonts. That
  // signal also fires when code changes the text.
  connect(cbFontName, &QComboBox::activated, this, [this] { cbFontNameChange(); });
  connect(cbFontName, &QComboBox::editTextChanged, this, [this] {
    if (cbFontName->isEditable()) cbFontNameChange();
  });
  connect(EditText, &QLineEdit::textChanged, this, [this](const QString &t) {
    Preview->Text = t;
    Preview->update();
  });
  for (QLineEdit *e : {seLeft, seTop, seWidth, seHeight})
    connect(e, &QLineEdit::textChanged, this, [this] { seSizeChange(); });
  for (QLineEdit *e : {seSplitX, seSplitY})
    connect(e, &QLineEdit::textChanged, this, [this] {
      int16_t x = 0, y = 0;
      // Both numbers must parse or the preview keeps its old split point. No repaint is asked for
      // here, as the timer below does so within 100 ms.
      if (!parseInt16(seSplitX->text(), &x) || !parseInt16(seSplitY->text(), &y)) return;
      Preview->SplitX = x;
      Preview->SplitY = y;
    });
  connect(edtFontSz, &QLineEdit::textChanged, this, [this] { applySystemFontFields(); });
  connect(edtTopDelta, &QLineEdit::textChanged, this, [this] { applySystemFontFields(); });
  connect(cbFontBold, &QCheckBox::toggled, this, [this] { applySystemFontFields(); });
  Timer = new QTimer(this);
  Timer->setInterval(100);
  connect(Timer, &QTimer::timeout, Preview, qOverload<>(&QWidget::update));
  Timer->start();
  UpdateLang();
}

void TFormPropText::UpdateLang() {
  lbText->setText(L("PropText.OutputText"));
  // The language text holds line breaks as a backslash followed by n; they become real ones for
  // the tooltip.
  EditText->setToolTip(L("PropText.Tags").replace(QLatin1String("\\n"), QLatin1String("\n")));
  lbLocation->setText(L("Common.Location"));
  lbPos->setText(L("Common.Position"));
  lbLeft->setText(L("Common.Left"));
  lbTop->setText(L("Common.Top"));
  lbSizeBtn->setText(L("PropText.SizeText"));
  lbWidth->setText(L("Common.Width"));
  lbHeight->setText(L("Common.Height"));
  rgFont->setTitle(L("PropText.rgFont"));
  rgFont0->setText(L("PropText.rgFont.0"));
  rgFont1->setText(L("PropText.rgFont.1"));
  lbFontName->setText(L("PropText.FontName"));
  lblTopDelta->setText(L("PropText.TopDelta"));
  cbFontBold->setText(L("PropText.FontBold"));
  lbImBG->setText(L("PropSeeker.ImageBG"));
  lbIDImage->setText(L("Common.IDImage"));
  lbIDArea->setText(L("Common.IDArea"));
  lbSplit->setText(L("PropSeeker.Split"));
  lbPreview->setText(L("Common.Preview"));
  btCancel->setText(L("Common.Cancel"));
  showModeTexts("PropText");
}

int TFormPropText::fontKind() const { return m_kinds->checkedId(); }

void TFormPropText::FormShow() {
  showModeTexts("PropText");
  EditText->clear();
  cbFontName->clear();
  clearPicker(bg);
  cbIDParent->clear();
  lbFontHeight->clear();
  // An exclusive group won't let its checked button be unchecked, so exclusivity is lifted for a
  // moment to reach the state where no font kind is chosen.
  m_kinds->setExclusive(false);
  rgFont0->setChecked(false);
  rgFont1->setChecked(false);
  m_kinds->setExclusive(true);
  pnSys->hide();
  cbFontName->setEnabled(true);
  setNum(seLeft, 0);
  setNum(seTop, 0);
  setNum(seWidth, 200);
  setNum(seHeight, 16);
  setNum(seSplitX, 0);
  setNum(seSplitY, 0);
  if (Tag == 0) {
    fillPicker(bg);
    fillParents(cbIDParent, m_host.selectedSlot(), false);
    Preview->Picture = QImage();
    Preview->Text.clear();
    Preview->SplitX = Preview->SplitY = 0;
    Preview->BitmapFont = nullptr;
  } else if (Tag == 1) {
    const SlotRef s = m_host.selectedSlot();
    if (s.kind != KindText) return;
    m_model.CurText = s.index;
    const st_InfText &t = m_model.ControlTables.Texts[std::size_t(s.index)];
    EditText->setText(t.Text);
    Preview->Text = t.Text;
    fillParents(cbIDParent, t.Parent, false);
    // The callback is off while the picker is filled, and the preview's picture is copied directly
    // from the stored ids below instead.
    const auto keep = bg.changed;
    bg.changed = nullptr;
    fillPicker(bg, t.BgImageID, t.BgAreaID);
    bg.changed = keep;
    CopyAreaToBitmap(m_model, &Preview->Picture, t.BgImageID, t.BgAreaID);
    setNum(seLeft, t.PosX);
    setNum(seTop, t.PosY);
    setNum(seWidth, t.Width);
    setNum(seHeight, t.Height);
    setNum(seSplitX, t.SplitX);
    setNum(seSplitY, t.SplitY);
    Preview->SplitX = t.SplitX;
    Preview->SplitY = t.SplitY;
    // The record has no field for the font kind: a stored background area is what marks a system
    // font, just as writeRecord leaves it.
    const bool system = !t.BgAreaID.isEmpty();
    (system ? rgFont1 : rgFont0)->setChecked(true);
    // setChecked doesn't emit idClicked, so the handler is called by hand. It clears and refills
    // the font list, which is why it must run before the search for the stored name.
    rgFontClick(system ? 1 : 0);
    int at = -1;
    // The search ignores case, so a stored "tahoma" finds "Tahoma". It stops at the first match,
    // and -1 means the name is not in the list.
    for (int i = 0; i < cbFontName->count() && at < 0; ++i)
      if (cbFontName->itemText(i).compare(t.FontID, Qt::CaseInsensitive) == 0) at = i;
    // A system font this computer lacks keeps its stored name (the player's computer may have
    // it), so the text can be changed without choosing another font.
    if (system && at < 0 && !t.FontID.isEmpty()) {
      cbFontName->insertItem(0, t.FontID);
      at = 0;
    }
    cbFontName->setCurrentIndex(at);
    // A drawn font missing from the skin keeps its stored name as typed text, so that writeRecord
    // can store the same name again.
    if (cbFontName->isEditable() && at < 0) cbFontName->setEditText(t.FontID);
    const TOptiFont *f = system ? nullptr : m_host.findFont(t.FontID);
    if (f) {
      lbFontHeight->setText(L("PropText.FontHeight") + QLatin1Char(' ') + QString::number(f->GlyphHeight));
    } else {
      // A drawn font whose FONT is missing shows the system font's fields instead.
      lbFontHeight->setText(L("PropText.FontSize"));
      // Changing these fields runs applySystemFontFields, which passes the values on only while
      // the preview has no bitmap font.
      edtFontSz->setText(QString::number(t.FontSize));
      setNum(edtTopDelta, t.TopDelta);
      cbFontBold->setChecked(t.Bold == 1);
    }
    Preview->BitmapFont = f;
    if (!f) Preview->FontName = t.FontID;
  }
  seSizeChange();
}

// Switches the form to one font kind, 1 for system and anything else for drawn. The list is
// emptied first, so a name chosen under the other kind is dropped.
void TFormPropText::rgFontClick(int item) {
  cbFontName->clear();
  const bool system = item == 1;
  // The system font's size field is labelled; a drawn font shows its glyph height there.
  if (system) lbFontHeight->setText(L("PropText.FontSize"));
  else lbFontHeight->clear();
  pnSys->setVisible(system);
  // The list's element type is spelled out because the pointers are of different widget classes
  // and no common type would be deduced.
  for (QWidget *w : std::initializer_list<QWidget *>{edtFontSz, edtTopDelta, lblTopDelta, cbFontBold})
    w->setVisible(system);
  cbFontName->setEnabled(true);
  if (system) {
    cbFontName->setEditable(false);
    const QStringList families = QFontDatabase::families();
    for (const QString &f : families) {
      cbFontName->addItem(f);
      // Each family name is displayed in its own typeface.
      cbFontName->setItemData(cbFontName->count() - 1, QFont(f), Qt::FontRole);
    }
    // Without Tahoma on this computer findText gives -1: nothing is selected and the preview keeps
    // the font name it had.
    cbFontName->setCurrentIndex(cbFontName->findText(QStringLiteral("Tahoma")));
    Preview->BitmapFont = nullptr;
    if (cbFontName->currentIndex() >= 0) Preview->FontName = cbFontName->currentText();
  } else {
    // Editable, so a font name that the skin doesn't have can be typed or kept. No entry is
    // preselected, which leaves the choice to the user.
    cbFontName->setEditable(true);
    for (const st_SkinFont &f : m_model.Fonts)
      if (f.Used) cbFontName->addItem(f.ID);
    cbFontName->setCurrentIndex(-1);
    cbFontName->setEditText(QString());
  }
  Preview->update();
}

// Resolves the current name for the preview. With a system font the skin's fonts aren't searched,
// so a family that shares its name with a skin font is still taken as a system font. A drawn font
// that is found also sets the field height to its glyph height: 12 for a font with glyphs 12 high.
void TFormPropText::cbFontNameChange() {
  const QString name = cbFontName->currentText();
  const TOptiFont *f = fontKind() == 1 ? nullptr : m_host.findFont(name);
  Preview->BitmapFont = f;
  if (!f) {
    Preview->FontName = name;
  } else {
    lbFontHeight->setText(L("PropText.FontHeight") + QLatin1Char(' ') + QString::number(f->GlyphHeight));
    setNum(seHeight, f->GlyphHeight);
    seSizeChange();
  }
  Preview->update();
}

// Passes on only values in range and otherwise keeps the last good one. Typing 300 into an empty
// size field applies 3, then 30, and then stays at 30. While a bitmap font is shown these fields
// have no effect on the preview.
void TFormPropText::applySystemFontFields() {
  if (Preview->BitmapFont) return;
  int16_t v = 0;
  Preview->Bold = cbFontBold->isChecked() ? 1 : 0;
  if (parseInt16(edtFontSz->text(), &v) && v >= 1 && v <= 200) Preview->FontSize = v;
  if (parseInt16(edtTopDelta->text(), &v) && v >= -10 && v <= 10) Preview->TopDelta = v;
  Preview->update();
}

// Lays the preview out again once all four fields hold numbers; until then, as when one is blank
// during typing, the last layout stays.
void TFormPropText::seSizeChange() {
  int16_t l = 0, t = 0, w = 0, h = 0;
  if (!parseInt16(seLeft->text(), &l) || !parseInt16(seTop->text(), &t) || !parseInt16(seWidth->text(), &w) ||
      !parseInt16(seHeight->text(), &h))
    return;
  layoutPreview(Preview, pnPrew, l, w, h, false);
}

// The list is built anew on each call, because its contents depend on the font kind at that
// moment. The system font's fields are left out for a drawn font, where they are hidden and the
// user could not correct them.
std::vector<PropDialogBase::Check> TFormPropText::checks() {
  std::vector<Check> c = {
      {EditText, "BH.NoText"},
      {seLeft, "BH.NoLeft", Check::Number},
      {seTop, "BH.NoTop", Check::Number},
      {seWidth, "BH.NoWidth", Check::Number},
      {seHeight, "BH.NoHeight", Check::Number},
      {rgFont, "BH.NoFontType", Check::Custom, [this] { return fontKind() >= 0; }},
      {cbFontName, "BH.NoFontName"},
  };
  if (fontKind() == 1) {
    c.push_back({edtFontSz, "BH.BadFontSize", Check::Custom, [this] { return fontSizeOk(edtFontSz->text()); },
                 "BH.WrongParam"});
    c.push_back({edtTopDelta, "BH.BadTopDelta", Check::Custom, [this] { return topDeltaOk(edtTopDelta->text()); },
                 "BH.WrongParam"});
    c.push_back({bg.file, "BH.NoBgIDFile"});
    c.push_back({bg.area, "BH.NoBgIdArea"});
    c.push_back({seSplitX, "BH.NoSplitX", Check::Number});
    c.push_back({seSplitY, "BH.NoSplitY", Check::Number});
  }
  c.push_back({cbIDParent, "BH.NoParent", Check::Custom, [this] { return !chosenParent(cbIDParent, false).isNull(); }});
  return c;
}

void TFormPropText::writeRecord(SlotRef s) {
  st_InfText &t = m_model.ControlTables.Texts[std::size_t(s.index)];
  m_model.CurText = s.index;
  t.Used = 1;
  t.Kind = KindText;
  // One field serves both kinds: the id of a skin font or the family name of a system font. The
  // background ids below tell which it is.
  t.FontID = cbFontName->currentText();
  // Both tests are needed below: a blank size passes fontSizeOk but has no number in it, so 9 is
  // stored. "300" fails the range test and gives 9 too, while "12" gives 12. The offset works the
  // same way with 0.
  int16_t v = 0;
  // Hidden fields of a drawn font may hold anything: they fall back to their defaults.
  t.FontSize = fontSizeOk(edtFontSz->text()) && parseInt16(edtFontSz->text(), &v) ? v : 9;
  t.Bold = cbFontBold->isChecked() ? 1 : 0;
  t.TopDelta = topDeltaOk(edtTopDelta->text()) && parseInt16(edtTopDelta->text(), &v) ? v : 0;
  t.Text = EditText->text();
  // A text has a system font exactly when it has a background: a drawn font keeps none.
  const bool system = fontKind() == 1;
  // Clearing both ids for a drawn font matters even if the picker still holds a choice, as
  // FormShow would otherwise reopen the text as one with a system font.
  t.BgImageID = system ? bg.file->currentText() : QString();
  t.BgAreaID = system ? bg.area->currentText() : QString();
  t.PosX = num(seLeft);
  t.PosY = num(seTop);
  t.Width = num(seWidth);
  t.Height = num(seHeight);
  t.SplitX = num(seSplitX);
  t.SplitY = num(seSplitY);
  // The flag matches the one FormShow gave to fillParents, and checks has the same call to refuse
  // a null parent.
  t.Parent = chosenParent(cbIDParent, false);
}

}  // namespace qx::skineditor
