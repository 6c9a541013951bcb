/*
 * Adds a font to the skin's table or changes the selected one; a font is stored as a picture id,
 * an area id, its characters and its own id. FormShow empties the reused dialog and, in mode 1,
 * loads the selected slot; choosing a picture lists its areas, and choosing an area shows it.
 * btOkClick checks the fields, cuts the glyphs as a trial and then writes the slot and the tree
 * node. Both FormShow and btOkClick read mode and the main window's SelectedNode, so mode must be
 * set before the dialog is shown, as openFont does.
 */
#include "skineditor/FormFont.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "platform/Dialogs.h"
#include "skineditor/DialogBalloon.h"
#include "skineditor/FormMain.h"
#include "skineditor/OptiFont.h"
#include "skineditor/PreviewPaint.h"

namespace qx::skineditor {

namespace {
// Used once all fields are filled in; an empty field gets a balloon at its widget instead.
void say(QWidget *parent, const QString &text, platform::DialogIcon icon) {
  platform::dialogs().message(parent, text, QString(), icon, {platform::DialogButton::Ok},
                              platform::DialogButton::Ok);
}
}  // namespace

TFormFont::TFormFont(TFormMain &main, QWidget *parent) : QDialog(parent), m_main(main) {
  setObjectName(QStringLiteral("FormPropFont"));
  setMinimumSize(360, 193);
  auto *g = new QGridLayout(this);
  lbIDImage = new QLabel(this);
  cbIDFile = new QComboBox(this);
  cbIDFile->setObjectName(QStringLiteral("cbIDFile"));
  lbIDArea = new QLabel(this);
  cbIDArea = new QComboBox(this);
  cbIDArea->setObjectName(QStringLiteral("cbIDArea"));
  imFont = new QLabel(this);
  imFont->setObjectName(QStringLiteral("imFont"));
  imFont->setFixedSize(338, 63);
  imFont->setAlignment(Qt::AlignCenter);
  lbCharSet = new QLabel(this);
  leCharSet = new QLineEdit(this);
  leCharSet->setObjectName(QStringLiteral("leCharSet"));
  lbIDFont = new QLabel(this);
  leIDfont = new QLineEdit(this);
  leIDfont->setObjectName(QStringLiteral("leIDfont"));
  btOk = new QPushButton(this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btCancel = new QPushButton(this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  g->addWidget(lbIDImage, 0, 0);
  g->addWidget(cbIDFile, 1, 0);
  g->addWidget(lbIDArea, 0, 1);
  g->addWidget(cbIDArea, 1, 1);
  g->addWidget(imFont, 2, 0, 1, 2, Qt::AlignCenter);
  g->addWidget(lbCharSet, 3, 0, 1, 2);
  g->addWidget(leCharSet, 4, 0, 1, 2);
  g->addWidget(lbIDFont, 5, 0);
  g->addWidget(leIDfont, 6, 0);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btOk);
  buttons->addWidget(btCancel);
  g->addLayout(buttons, 6, 1);
  btOk->setDefault(true);
  // activated comes from the user's choice and not from setCurrentIndex or clear, so FormShow can
  // fill the boxes without running these and calls chooseImage and showArea itself.
  connect(cbIDFile, &QComboBox::activated, this, [this] { chooseImage(cbIDFile->currentText()); });
  connect(cbIDArea, &QComboBox::activated, this, [this] { chooseArea(cbIDArea->currentText()); });
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  // Cancel needs no undo, because the table isn't written before btOkClick has passed its checks.
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  UpdateLang();
}

// Blocks until the dialog closes. True means a font was stored, since accept() is called only at
// the end of btOkClick.
bool TFormFont::openFont(TFormMain &main, int mode) {
  if (!main.FormFont) return false;
  main.FormFont->mode = mode;
  return main.FormFont->exec() == QDialog::Accepted;
}

// The title and the OK button depend on mode, so FormShow calls this again at each showing.
void TFormFont::UpdateLang() {
  const TLng &l = m_main.lng();
  lbIDImage->setText(l.get("Common.IDImage"));
  lbIDArea->setText(l.get("Common.IDArea"));
  lbCharSet->setText(l.get("PropFont.CharSet"));
  lbIDFont->setText(l.get("Common.IDFont"));
  btCancel->setText(l.get("Common.Cancel"));
  btOk->setText(l.get(mode == 1 ? "Common.Apply" : "Common.Add"));
  setWindowTitle(l.get(mode == 1 ? "PropFont.1" : "PropFont.0"));
}

void TFormFont::showEvent(QShowEvent *e) {
  FormShow();
  QDialog::showEvent(e);
}

void TFormFont::FormShow() {
  SkinModel &m = m_main.model();
  lastHint.clear();
  cbIDFile->clear();
  cbIDArea->clear();
  imFont->clear();
  leCharSet->clear();
  leIDfont->clear();
  UpdateLang();
  if (mode != 0 && mode != 1) return;
  for (const st_FilesName &img : m.Images)
    if (img.Used) cbIDFile->addItem(img.ID);
  // Adding the first item to an empty box selects it; -1 takes that back, so the user has to make
  // a choice.
  cbIDFile->setCurrentIndex(-1);
  if (mode == 0) return;
  const SlotRef s = TFormMain::slotOfNode(m_main.SelectedNode);
  if (s.kind != KindFont) return;
  m.CurFont = s.index;
  const st_SkinFont &f = m.Fonts[std::size_t(s.index)];
  // An id that isn't in the list gives -1 and leaves the box without a choice, which btOkClick
  // then refuses.
  cbIDFile->setCurrentIndex(cbIDFile->findText(f.ImageID, Qt::MatchExactly | Qt::MatchCaseSensitive));
  // Must run before the font's area is looked up: it fills the area list and leaves it with
  // nothing selected.
  chooseImage(cbIDFile->currentText());
  cbIDArea->setCurrentIndex(cbIDArea->findText(f.AreaID, Qt::MatchExactly | Qt::MatchCaseSensitive));
  showArea();
  leCharSet->setText(f.Chars);
  leIDfont->setText(f.ID);
}

// The old area choice and its sample belong to the previous picture, so both are dropped.
void TFormFont::chooseImage(const QString &id) {
  cbIDArea->clear();
  for (const st_InputArea &a : m_main.model().Areas)
    if (a.Used && a.ImageID == id) cbIDArea->addItem(a.ID);
  cbIDArea->setCurrentIndex(-1);
  imFont->clear();
}

void TFormFont::chooseArea(const QString &) { showArea(); }

// Without a choice in both boxes pic stays null and the sample is cleared, rather than still
// showing an earlier area.
void TFormFont::showArea() {
  QImage pic;
  if (cbIDFile->currentIndex() >= 0 && cbIDArea->currentIndex() >= 0)
    CopyAreaToBitmap(m_main.model(), &pic, cbIDFile->currentText(), cbIDArea->currentText());
  if (pic.isNull()) imFont->clear();
  else imFont->setPixmap(QPixmap::fromImage(pic));
}

// Returning false leaves the dialog open with the user's entries, as accept() isn't reached.
bool TFormFont::btOkClick() {
  SkinModel &m = m_main.model();
  const TLng &l = m_main.lng();
  lastHint.clear();
  // Gives false so that each check below can report and leave in one statement; lastHint keeps the
  // text shown in the balloon.
  auto refuse = [&](QWidget *at, const char *key) {
    lastHint = l.get(key);
    showBalloon(at, l.get("BH.NoParam"), lastHint);
    return false;
  };
  if (cbIDFile->currentIndex() < 0) return refuse(cbIDFile, "BH.NoFileID");
  if (cbIDArea->currentIndex() < 0) return refuse(cbIDArea, "BH.NoAreaID");
  if (leCharSet->text().isEmpty()) return refuse(leCharSet, "BH.TypeCharSet");
  if (leIDfont->text().isEmpty()) return refuse(leIDfont, "BH.TypeFontID");
  if (mode != 0 && mode != 1) return false;
  const SlotRef selected = TFormMain::slotOfNode(m_main.SelectedNode);
  if (mode == 1 && selected.kind != KindFont) return false;
  // Editing writes back to the selected slot, adding takes a free one; a negative number means the
  // table is full.
  const int slot = mode == 1 ? selected.index : m.firstFree(KindFont);
  m.SkinModified = true;
  if (slot < 0) {
    say(this, noSpaceMessage(l, KindFont), platform::DialogIcon::Error);
    return false;
  }
  // The glyphs are cut before anything is stored: a refused font leaves the table as it was.
  TOptiFont test;
  test.Chars = leCharSet->text();
  CopyAreaToBitmap(m, &test.Picture, cbIDFile->currentText(), cbIDArea->currentText());
  QString why;
  // Only the verdict of the trial counts: test is a local object, and the slot gets ids and
  // characters, not glyphs.
  if (!test.CutGlyphs(&why, &l)) {
    say(this, why, platform::DialogIcon::Warning);
    return false;
  }
  const QString id = leIDfont->text();
  // Skipping the slot itself lets a font be edited under its own id without a warning. One match
  // is enough, so the search stops there.
  for (int i = 0; i < kMaxFonts; ++i)
    if (i != slot && m.Fonts[std::size_t(i)].Used && m.Fonts[std::size_t(i)].ID == id) {
      // Texts find the first font of an id; a repeated id is stored after a warning.
      say(this, l.get("Error.RepeatedFontID") + QLatin1Char(' ') + id, platform::DialogIcon::Warning);
      break;
    }
  st_SkinFont &f = m.Fonts[std::size_t(slot)];
  f.ImageID = cbIDFile->currentText();
  f.AreaID = cbIDArea->currentText();
  f.ID = id;
  f.Chars = leCharSet->text();
  m.CurFont = slot;
  // An edited font already has its node, so just the text is renewed.
  if (mode == 1) {
    if (m_main.SelectedNode) m_main.SelectedNode->setText(0, m_main.elementText({KindFont, slot}));
  } else {
    // Marks the slot as taken; the id check above passes over slots whose Used is 0.
    f.Kind = KindFont;
    f.Used = 1;
    QTreeWidgetItem *parent = m_main.root(2);
    m_main.addElementNode(parent, {KindFont, slot});
    // Opens the branch so that the new node can be seen.
    parent->setExpanded(true);
  }
  accept();
  return true;
}

}  // namespace qx::skineditor
