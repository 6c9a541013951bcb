/*
 * Edits the model's skin information and preview picture through a working copy. FormShow, run by
 * the show event, copies the model into the fields and m_picture. Loading, taking a snapshot and
 * deleting change only m_picture and the two flags; btOkClick writes back to the model. m_pending
 * and m_removed tell OK what to do with the stored picture, and with neither set its bytes stay as
 * they were. Cancel drops the copy.
 */
#include "skineditor/FormSkinInfo.h"
#include "skineditor/PreviewControls.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include "platform/Dialogs.h"
#include "skineditor/FormMain.h"
#include "skineditor/PreviewWindows.h"

namespace qx::skineditor {

namespace {
const QString kPngFilter = QStringLiteral("*.png (*.png)");
const QString kPreviewName = QStringLiteral("preview.png");
}  // namespace

TFormSkinInfo::TFormSkinInfo(TFormMain &main, QWidget *parent) : QDialog(parent), m_main(main) {
  setObjectName(QStringLiteral("FormInfo"));
  setMinimumSize(700, 350);
  resize(692, 323);
  setModal(false);
  auto *g = new QGridLayout(this);
  // Puts a label at grid row 2 * row and its field one below: the version, row 1, takes rows 2 and
  // 3. Four fields fill rows 0 to 7, so the comment starts at row 8. The label comes back through
  // the reference.
  auto edit = [this, g](const char *name, QLabel *&label, int row) {
    label = new QLabel(this);
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    g->addWidget(label, row * 2, 0);
    g->addWidget(e, row * 2 + 1, 0);
    return e;
  };
  leSkinName = edit("leSkinName", lbSkinName, 0);
  leVersion = edit("leVersion", lbVersion, 1);
  leAuthorName = edit("leAuthorName", lbAuthorName, 2);
  leAuthorSite = edit("leAuthorSite", lbAuthorSite, 3);
  lbComent = new QLabel(this);
  MemoComent = new QPlainTextEdit(this);
  MemoComent->setObjectName(QStringLiteral("MemoComent"));
  g->addWidget(lbComent, 8, 0);
  g->addWidget(MemoComent, 9, 0);
  lbPreview = new QLabel(this);
  ScrollBoxImagePreview = new QScrollArea(this);
  ScrollBoxImagePreview->setObjectName(QStringLiteral("ScrollBoxImagePreview"));
  ScrollBoxImagePreview->setMinimumSize(kPreviewW + 24, kPreviewH + 24);
  // Made without a parent because setWidget hands it to the scroll area, which then owns and
  // deletes it.
  ImagePreview = new QLabel;
  ImagePreview->setObjectName(QStringLiteral("ImagePreview"));
  ScrollBoxImagePreview->setWidget(ImagePreview);
  g->addWidget(lbPreview, 0, 1, 1, 2);
  g->addWidget(ScrollBoxImagePreview, 1, 1, 8, 1);
  auto *side = new QVBoxLayout;
  auto button = [this, side](const char *name) {
    auto *b = new QPushButton(this);
    b->setObjectName(QLatin1String(name));
    // Without this, Enter in a text field could press one of these instead of OK.
    b->setAutoDefault(false);
    side->addWidget(b);
    return b;
  };
  btLoad = button("btLoad");
  btScreen = button("btScreen");
  btSave = button("btSave");
  btDelete = button("btDelete");
  side->addStretch();
  g->addLayout(side, 1, 2, 8, 1);
  auto *bottom = new QHBoxLayout;
  bottom->addStretch();
  btOk = new QPushButton(QStringLiteral("OK"), this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btCancel = new QPushButton(this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  bottom->addWidget(btOk);
  bottom->addWidget(btCancel);
  g->addLayout(bottom, 9, 1, 1, 2, Qt::AlignBottom);
  g->setColumnStretch(0, 1);
  connect(btLoad, &QPushButton::clicked, this, [this] {
    const QString f = platform::dialogs().openFile(this, QString(), QStringLiteral("."), kPngFilter);
    if (!f.isEmpty()) loadPreview(f);
  });
  connect(btScreen, &QPushButton::clicked, this, [this] { btScreenClick(); });
  connect(btSave, &QPushButton::clicked, this, [this] {
    QString f = platform::dialogs().saveFile(this, QString(), QStringLiteral("."), kPngFilter);
    if (f.isEmpty()) return;
    // The picture is written as PNG whatever the name: "skin" becomes "skin.png", while "skin.v2"
    // already has a suffix and stays.
    if (QFileInfo(f).suffix().isEmpty()) f += QStringLiteral(".png");
    savePreview(f);
  });
  connect(btDelete, &QPushButton::clicked, this, [this] { btDeleteClick(); });
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
  UpdateLang();
}

void TFormSkinInfo::showInfo(TFormMain &main) {
  if (!main.FormSkinInfo) return;
  if (main.FormSkinInfo->isVisible()) {
    main.FormSkinInfo->raise();
    return;
  }
  main.FormSkinInfo->show();
}

void TFormSkinInfo::UpdateLang() {
  const TLng &l = m_main.lng();
  setWindowTitle(l.get("SkinInfo.Caption"));
  lbSkinName->setText(l.get("SkinInfo.Title"));
  lbVersion->setText(l.get("SkinInfo.Ver"));
  lbAuthorName->setText(l.get("SkinInfo.Author"));
  lbAuthorSite->setText(l.get("SkinInfo.WWW"));
  lbComent->setText(l.get("SkinInfo.Cmt"));
  lbPreview->setText(l.get("SkinInfo.Preview"));
  btLoad->setText(l.get("SkinInfo.Load"));
  btScreen->setText(l.get("SkinInfo.Snapshot"));
  btSave->setText(l.get("SkinInfo.Save"));
  btDelete->setText(l.get("SkinInfo.Del"));
  btCancel->setText(l.get("Common.Cancel"));
}

void TFormSkinInfo::showEvent(QShowEvent *e) {
  FormShow();
  QDialog::showEvent(e);
}

void TFormSkinInfo::FormShow() {
  const SkinModel &m = m_main.model();
  const st_SKINinfo &i = m.SkinInfoData;
  leSkinName->setText(i.ID);
  leVersion->setText(i.Ver);
  leAuthorName->setText(i.Author);
  leAuthorSite->setText(i.HomePage);
  // The comment is stored on one line, with a backslash and n for a line break; btOkClick does the
  // reverse. The copy is needed because replace works in place and the model is const here.
  MemoComent->setPlainText(QString(i.Comments).replace(QLatin1String("\\n"), QLatin1String("\n")));
  m_pending = m_removed = false;
  // The stored picture is read by its content, whatever its name says.
  QImage img;
  // A picture that can't be read leaves img null, so the dialog shows none; no flag is set, and OK
  // keeps the stored bytes.
  if (!i.Preview.isEmpty() && !m.PreviewStream.isEmpty() && !img.loadFromData(m.PreviewStream))
    platform::dialogs().error(this, m_main.lng().get("Error.BadPicture") + QLatin1Char(' ') + i.Preview);
  setPicture(img);
}

void TFormSkinInfo::setPicture(const QImage &img) {
  m_picture = img;
  ImagePreview->setPixmap(QPixmap::fromImage(img));
  // The scroll area doesn't resize its widget by itself, so the label is given the picture's size;
  // a null picture shrinks it to nothing.
  ImagePreview->resize(img.isNull() ? QSize(0, 0) : img.size());
}

QImage TFormSkinInfo::makePreview(const QImage &source) {
  // The aspect ratio isn't kept: 800 x 300 is squeezed to 200 x 150. The black ground shows
  // through where the source is transparent, as RGB32 has no alpha.
  QImage out(kPreviewW, kPreviewH, QImage::Format_RGB32);
  out.fill(Qt::black);
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRect(0, 0, kPreviewW, kPreviewH), source);
  return out;
}

bool TFormSkinInfo::loadPreview(const QString &file) {
  QImage img;
  // On failure the shown picture and the flags stay as they were.
  if (!img.load(file, "PNG") || img.isNull()) {
    platform::dialogs().error(this, m_main.lng().get("Error.BadPicture") + QLatin1Char(' ') + file);
    return false;
  }
  setPicture(makePreview(img));
  // m_removed may still be set from an earlier delete; OK tests m_pending first, so the new
  // picture wins.
  m_pending = true;
  return true;
}

void TFormSkinInfo::btScreenClick() {
  QWidget *w = m_main.previewMain();
  if (!w) return;
  // The selection mark is the editor's, not the skin's: it stays out of the picture, and the
  // caption text is drawn active though the skin information dialog has the focus.
  OptiControl::s_snapshot = true;
  const QImage shot = w->grab().toImage();
  // The flag is static and so shared by the controls. grab() paints before it returns, so the flag
  // can be cleared at once, ahead of the next ordinary repaint.
  OptiControl::s_snapshot = false;
  setPicture(makePreview(shot));
  m_pending = true;
}

// Writes the picture now shown, pending or stored, without touching the flags. An empty picture
// gives the same message as a failed write.
bool TFormSkinInfo::savePreview(const QString &file) const {
  if (m_picture.isNull() || !m_picture.save(file, "PNG")) {
    platform::dialogs().error(const_cast<TFormSkinInfo *>(this),
                              m_main.lng().get("Error.UnableSavePicture") + QLatin1Char(' ') + file);
    return false;
  }
  return true;
}

void TFormSkinInfo::btDeleteClick() {
  setPicture(QImage());
  // Clearing m_pending makes the deletion win over a picture loaded just before.
  m_pending = false;
  m_removed = true;
}

void TFormSkinInfo::btOkClick() {
  SkinModel &m = m_main.model();
  st_SKINinfo &i = m.SkinInfoData;
  i.ID = leSkinName->text();
  i.Ver = leVersion->text();
  i.Author = leAuthorName->text();
  i.HomePage = leAuthorSite->text();
  QString c = MemoComent->toPlainText();
  // The order matters: "\r\n" is reduced first, or a stray "\r" would be left in front of the
  // stored mark.
  c.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
  i.Comments = c;
  if (m_pending && !m_picture.isNull()) {
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    m_picture.save(&b, "PNG");
    m.PreviewStream = png;
    i.Preview = kPreviewName;
  } else if (m_removed) {
    m.PreviewStream.clear();
    i.Preview.clear();
  }
  m_pending = m_removed = false;
  // Set on each OK, even when no field was changed.
  m.SkinModified = true;
  accept();
}

void TFormSkinInfo::btCancelClick() {
  setPicture(QImage());
  m_pending = m_removed = false;
  reject();
}

void TFormSkinInfo::keyReleaseEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) btCancelClick();
  else QDialog::keyReleaseEvent(e);
}

}  // namespace qx::skineditor
