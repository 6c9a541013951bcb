/*
 * Lets the user load, reuse, edit and name a picture for the skin, as a new element or, in mode 1,
 * for the selected picture node. Loading a file, the reuse list and the outside editor all hand
 * their image to setPicture, which keeps it in the dialog; the model's image slots are written
 * only in btOkClick, once its checks have passed. openPicture sets the mode before the dialog
 * runs, because FormShow fills the fields by it. While an outside editor is open, a nested event
 * loop held in m_wait keeps the dialog responsive, and reject does nothing until that wait ends.
 */
#include "skineditor/FormPictures.h"
#include "platform/TerminationRequests.h"

#include <QCursor>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "skineditor/DialogBalloon.h"
#include "skineditor/FormMain.h"
#include "skineditor/SkinPackageWriter.h"

namespace qx::skineditor {

namespace {
const QString kFilter = QStringLiteral("Bitmap (*.bmp *.png)");
const QString kTempName = QStringLiteral("Skin_temp.bmp");
constexpr int kMaxSide = 32767;  // areas and positions are 16-bit
constexpr qint64 kHandOffMs = 2000;  // an editor ending sooner may have handed the file on

// A member name must stay a plain file name inside the package.
bool plainName(const QString &n) {
  return !n.isEmpty() && !n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\\')) &&
         n != QLatin1String(".") && n != QLatin1String("..");
}
}  // namespace

// ---- reuse list ----

TFormPicturesSelExist::TFormPicturesSelExist(TFormMain &main, TFormPictures &pictures, QWidget *parent)
    : QDialog(parent, Qt::Tool), m_main(main), m_pictures(pictures) {
  setObjectName(QStringLiteral("FormSelExist"));
  resize(194, 128);
  auto *v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  ListBoxID = new QListWidget(this);
  ListBoxID->setObjectName(QStringLiteral("ListBoxID"));
  btOk = new QPushButton(this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btOk->setDefault(true);
  v->addWidget(ListBoxID, 1);
  v->addWidget(btOk);
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(ListBoxID, &QListWidget::itemDoubleClicked, this, [this] { btOkClick(); });
  UpdateLang();
}

void TFormPicturesSelExist::UpdateLang() {
  setWindowTitle(m_main.lng().get("Forms.SelExFile"));
  btOk->setText(m_main.lng().get("Forms.SelExFile.Choice"));
}

void TFormPicturesSelExist::showEvent(QShowEvent *e) {
  FormShow();
  QDialog::showEvent(e);
}

void TFormPicturesSelExist::FormShow() {
  ListBoxID->clear();
  QStringList seen;
  // Several slots may share one file, so its name is listed once.
  for (const st_FilesName &img : m_main.model().Images)
    if (img.Used && !seen.contains(img.FileName)) {
      seen << img.FileName;
      ListBoxID->addItem(img.FileName);
    }
  ListBoxID->setCurrentRow(-1);
  ListBoxID->clearSelection();
}

void TFormPicturesSelExist::btOkClick() {
  // A list that receives the focus can make a row current without selecting it, so the current row
  // alone is no choice. With nothing selected, OK just closes the list.
  if (QListWidgetItem *it = ListBoxID->currentItem(); it && it->isSelected()) m_pictures.useExisting(it->text());
  accept();
}

// ---- picture dialog ----

TFormPictures::TFormPictures(TFormMain &main, QWidget *parent) : QDialog(parent), m_main(main) {
  setObjectName(QStringLiteral("FormPropFile"));
  setMinimumSize(500, 350);
  resize(492, 323);
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  auto *g = new QGridLayout(this);
  lbPreview = new QLabel(this);
  ImagePreview = new QLabel(this);
  ImagePreview->setObjectName(QStringLiteral("ImagePreview"));
  ImagePreview->setAlignment(Qt::AlignCenter);
  ImagePreview->setFrameShape(QFrame::Box);
  ImagePreview->setMinimumSize(200, 150);
  // The label ignores its pixmap's size, so a large picture cannot push the dialog wider. The
  // layout decides the box, and showPicture fits the picture to it.
  ImagePreview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  g->addWidget(lbPreview, 0, 0);
  g->addWidget(ImagePreview, 1, 0, 9, 1);
  // These buttons give up autoDefault so that Enter goes to btOk even when one of them has the
  // focus.
  auto button = [this](const char *name) {
    auto *b = new QPushButton(this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
  };
  btLoad = button("btLoad");
  btUseExist = button("btUseExist");
  btSave = button("btSave");
  btOpen = button("btOpen");
  lbFileID = new QLabel(this);
  leFileID = new QLineEdit(this);
  leFileID->setObjectName(QStringLiteral("leFileID"));
  lbFileName = new QLabel(this);
  leFileName = new QLineEdit(this);
  leFileName->setObjectName(QStringLiteral("leFileName"));
  g->addWidget(btLoad, 1, 1);
  g->addWidget(btUseExist, 2, 1);
  g->addWidget(btSave, 3, 1);
  g->addWidget(btOpen, 4, 1);
  g->addWidget(lbFileID, 5, 1);
  g->addWidget(leFileID, 6, 1);
  g->addWidget(lbFileName, 7, 1);
  g->addWidget(leFileName, 8, 1);
  auto *bottom = new QHBoxLayout;
  bottom->addStretch();
  btOk = new QPushButton(QStringLiteral("OK"), this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btOk->setDefault(true);
  btCancel = button("btCancel");
  bottom->addWidget(btOk);
  bottom->addWidget(btCancel);
  // Below the picture's rows (1 to 9), so the buttons never cover its frame.
  g->addLayout(bottom, 10, 0, 1, 2);
  g->setColumnStretch(0, 1);
  g->setRowStretch(9, 1);
  // Must exist before UpdateLang runs at the end of the constructor, which passes the call on to
  // it.
  FormSelExist = new TFormPicturesSelExist(main, *this, this);
  connect(btLoad, &QPushButton::clicked, this, [this] {
    const QString f = platform::dialogs().openFile(this, QString(), QStringLiteral("."), kFilter);
    if (!f.isEmpty() && loadFile(f)) leFileID->setFocus();
  });
  connect(btSave, &QPushButton::clicked, this, [this] {
    QString f = platform::dialogs().saveFile(this, QString(), QStringLiteral("."), kFilter);
    if (f.isEmpty()) return;
    // QImage::save picks the format by the suffix, so a bare name such as "logo" is saved as
    // "logo.bmp".
    if (QFileInfo(f).suffix().isEmpty()) f += QStringLiteral(".bmp");
    saveFile(f);
  });
  connect(btOpen, &QPushButton::clicked, this, [this] {
    // The same button starts an outside edit and, while one is running, ends the wait for it.
    if (waiting()) stopWaiting();
    else btOpenClick();
  });
  connect(btUseExist, &QPushButton::clicked, this, [this] {
    FormSelExist->move(QCursor::pos() - QPoint(100, 75));
    FormSelExist->exec();
  });
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
  UpdateLang();
}

bool TFormPictures::openPicture(TFormMain &main, int mode) {
  if (!main.FormPictures) return false;
  // Set before exec, since showing the dialog runs FormShow, which reads the mode.
  main.FormPictures->mode = mode;
  return main.FormPictures->exec() == QDialog::Accepted;
}

void TFormPictures::UpdateLang() {
  const TLng &l = m_main.lng();
  lbPreview->setText(l.get("PropFile.Preview"));
  btLoad->setText(l.get("PropFile.Load"));
  btUseExist->setText(l.get("PropFile.UseExist"));
  btSave->setText(l.get("PropFile.SavePict"));
  // The caption depends on the wait, so a language change during an edit keeps the right one.
  btOpen->setText(l.get(waiting() ? "PropFile.EditDone" : "PropFile.OpenInEditor"));
  lbFileID->setText(l.get("PropFile.FileID"));
  lbFileName->setText(l.get("PropFile.FileName"));
  btCancel->setText(l.get("Common.Cancel"));
  setWindowTitle(l.get(mode == 1 ? "PropFile.1" : "PropFile.0"));
  FormSelExist->UpdateLang();
}

void TFormPictures::showEvent(QShowEvent *e) {
  FormShow();
  QDialog::showEvent(e);
}

// The base class goes first so that the picture is then fitted to the new box.
void TFormPictures::resizeEvent(QResizeEvent *e) {
  QDialog::resizeEvent(e);
  showPicture();
}

void TFormPictures::FormShow() {
  UpdateLang();
  lastHint.clear();
  // useExisting may have locked the name field during an earlier showing.
  leFileName->setEnabled(true);
  setPicture(QImage());
  m_loaded = false;
  leFileID->clear();
  leFileName->clear();
  btLoad->setFocus();
  if (mode != 1) return;
  leFileID->setFocus();
  const SlotRef s = TFormMain::slotOfNode(m_main.SelectedNode);
  if (s.kind != KindImage) return;
  SkinModel &m = m_main.model();
  m.CurImage = s.index;
  const st_FilesName &img = m.Images[std::size_t(s.index)];
  if (img.bitmap) setPicture(*img.bitmap);
  // Set even when the slot holds no bitmap, so btOkClick does not ask for a file when an existing
  // element is edited.
  m_loaded = true;
  leFileID->setText(img.ID);
  leFileName->setText(img.FileName);
}

void TFormPictures::setPicture(const QImage &img) {
  m_picture = img;
  showPicture();
}

// Shrinks a picture that does not fit but does not enlarge a small one: 400 by 100 in a box of 200
// by 150 is shown as 200 by 50. Only the copy on screen is scaled; m_picture keeps its full size
// for saving and for the model.
void TFormPictures::showPicture() {
  if (m_picture.isNull()) {
    ImagePreview->clear();
    return;
  }
  const QSize box = ImagePreview->contentsRect().size();
  QImage shown = m_picture;
  if (shown.width() > box.width() || shown.height() > box.height())
    shown = shown.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
  ImagePreview->setPixmap(QPixmap::fromImage(shown));
}

void TFormPictures::say(const QString &text) {
  platform::dialogs().message(this, text, QString(), platform::DialogIcon::Warning,
                              {platform::DialogButton::Ok}, platform::DialogButton::Ok);
}

// Returns true after it has told the user the reason, so callers just give up without a message of
// their own.
bool TFormPictures::refusedAsTooLarge(const QSize &size, const QString &file) {
  const QString why = SkinPackageWriter::pictureTooLarge(size, &m_main.lng());
  if (why.isEmpty()) return false;
  m_main.traceLog().trace(QStringLiteral("Picture refused: ") + why);
  say(file.isEmpty() ? why : why + QLatin1Char('\n') + QFileInfo(file).fileName());
  return true;
}

bool TFormPictures::loadFile(const QString &file) {
  QImageReader r(file);
  const QByteArray fmt = r.format().toLower();
  const QSize size = r.size();
  // The size is known from the header: a picture the player could not read from a package is
  // refused with that reason before its pixels are decoded.
  if ((fmt == "bmp" || fmt == "png") && size.isValid() && refusedAsTooLarge(size, file)) return false;
  QImage img;
  // The order matters: read decodes the pixels and stands behind the format and size tests, so a
  // file that fails those is not decoded. The dialog's fields are set only after this, so a failed
  // load leaves the earlier picture in place.
  if ((fmt != "bmp" && fmt != "png") || !size.isValid() || size.isEmpty() || size.width() > kMaxSide ||
      size.height() > kMaxSide || !r.read(&img) || img.isNull()) {
    say(m_main.lng().get("Error.BadPicture") + QLatin1Char(' ') + QFileInfo(file).fileName());
    return false;
  }
  setPicture(img);
  m_loaded = true;
  leFileName->setText(QFileInfo(file).fileName());
  return true;
}

bool TFormPictures::saveFile(const QString &file) {
  if (m_picture.isNull() || !m_picture.save(file)) {
    say(m_main.lng().get("Error.UnableSavePicture") + QLatin1Char(' ') + file);
    return false;
  }
  return true;
}

// Writes the picture to a temporary file, lets an outside program change it and takes the result
// back as the dialog's picture. Each return false leaves m_picture as it was. The folder lives as
// long as this call, so nothing may use the path afterwards.
bool TFormPictures::btOpenClick() {
  const TLng &l = m_main.lng();
  if (m_picture.isNull()) return false;
  // A private folder (mode 700), removed with everything in it when the edit is over.
  QTemporaryDir dir;
  const QString path = dir.isValid() ? dir.filePath(kTempName) : QString();
  m_lastTemp = path;
  if (path.isEmpty() || !m_picture.save(path, "BMP")) {
    say(l.get("Error.UnableSaveTempPropFile"));
    return false;
  }
  const QString editor = m_main.settings().EditorBMP.trimmed();
  bool done = true;
  if (editor.isEmpty()) {
    // The desktop's bitmap program hands the file on and cannot be waited for: ask instead.
    if (!platform::WithTerminationSignalsOpen([&] { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })) {
      say(l.get("Error.UnableRunEditorPropFile"));
      return false;
    }
    // Blocks until the user confirms. Without it the file would be read back before the edit had
    // begun. The language text spells a line break as a backslash and an n, hence the replacement.
    platform::dialogs().message(this, l.get("PropFile.AskEditDone").replace(QLatin1String("\\n"), QLatin1String("\n")), QString(), platform::DialogIcon::Information,
                                {platform::DialogButton::Ok}, platform::DialogButton::Ok);
  } else {
    QFile saved(path);
    // The bytes as handed over, compared after the editor ends to see whether it changed anything.
    const QByteArray before = saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
    saved.close();
    QElapsedTimer ran;
    ran.start();
    QProcess proc;
    proc.setProgram(editor);
    proc.setArguments({path});
    proc.setProcessChannelMode(QProcess::ForwardedChannels);
    platform::StartWithTerminationSignalsOpen(proc);
    proc.start();
    if (!proc.waitForStarted(10000)) {
      say(l.get("Error.UnableRunEditorPropFile") + QLatin1Char(' ') + editor);
      return false;
    }
    // Waited for in a local loop, so the window keeps painting; the button ends the wait.
    QEventLoop loop;
    connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
    // From here on the open button ends the wait through stopWaiting and reject is held back. The
    // other buttons are disabled so the picture cannot be replaced or accepted in the middle of an
    // edit.
    m_wait = &loop;
    btOpen->setText(l.get("PropFile.EditDone"));
    for (QPushButton *b : {btLoad, btUseExist, btSave, btOk, btCancel}) b->setEnabled(false);
    // An editor that has already ended sends no further finished signal, and the loop would then
    // wait until the user ended it.
    if (proc.state() != QProcess::NotRunning) loop.exec();
    m_wait = nullptr;
    for (QPushButton *b : {btLoad, btUseExist, btSave, btOk, btCancel}) b->setEnabled(true);
    btOpen->setText(l.get("PropFile.OpenInEditor"));
    // Only a crash spoils the edit; an exit code is not looked at. If the user ended the wait, the
    // process is still running and done stays true.
    if (proc.state() == QProcess::NotRunning && proc.exitStatus() == QProcess::CrashExit) done = false;
    // An editor that hands the file to a running copy of itself ends at once and leaves the
    // file as it was: it cannot be waited for, so the user says when editing is done.
    QFile after(path);
    // Both signs are needed: an editor gone after 300 ms with the file unchanged brings up the
    // question, while one closed after 5 seconds without a change is taken at its word.
    if (done && ran.elapsed() < kHandOffMs && after.open(QIODevice::ReadOnly) && after.readAll() == before)
      platform::dialogs().message(this, l.get("PropFile.AskEditDone").replace(QLatin1String("\\n"), QLatin1String("\n")), QString(), platform::DialogIcon::Information,
                                  {platform::DialogButton::Ok}, platform::DialogButton::Ok);
    // An editor still running when the user ends the wait is ended with the edit; the file
    // is taken as it is now.
  }
  // The QProcess went out of scope with the block above, and its destructor kills an editor that
  // is still running, so that process no longer writes to the file being read here.
  QImage edited;
  const QSize editedSize = done ? QImageReader(path).size() : QSize();
  if (editedSize.isValid() && refusedAsTooLarge(editedSize, QString())) return false;
  if (!done || !edited.load(path) || edited.isNull() || edited.width() > kMaxSide || edited.height() > kMaxSide) {
    say(l.get("Error.EditorNoPicture"));
    return false;
  }
  setPicture(edited);
  return true;
}

// Leaves only the local loop; btOpenClick then goes on and takes the file as it stands.
void TFormPictures::stopWaiting() {
  if (m_wait) m_wait->quit();
}

// Escape and the window's close button arrive here too, so disabling btCancel would not be enough
// to keep the dialog open during an edit.
void TFormPictures::reject() {
  if (waiting()) return;  // the outside edit ends first
  QDialog::reject();
}

// Takes the first used slot with that file name. The name field is locked, because sharing a file
// rests on both slots having the same name. The pixels are copied, so the dialog's picture is
// separate from the model's until OK.
void TFormPictures::useExisting(const QString &fileName) {
  const SkinModel &m = m_main.model();
  for (const st_FilesName &img : m.Images)
    if (img.Used && img.FileName == fileName) {
      leFileName->setText(fileName);
      leFileName->setEnabled(false);
      m_loaded = true;
      setPicture(img.bitmap ? img.bitmap->copy() : QImage());
      leFileID->setFocus();
      return;
    }
}

bool TFormPictures::btOkClick() {
  SkinModel &m = m_main.model();
  const TLng &l = m_main.lng();
  lastHint.clear();
  // Returns false so that a check can refuse in one statement; the text is also kept in lastHint.
  auto refuse = [&](QWidget *at, const QString &text, const char *title = "BH.NoParam") {
    lastHint = text;
    showBalloon(at, l.get(title), text);
    return false;
  };
  if (!m_loaded) return refuse(btLoad, l.get("BH.NoFile"));
  const QString id = leFileID->text(), name = leFileName->text();
  // References name a picture's area as "picture.area", split at the first full stop: an id
  // holding one could never be referred to.
  if (id.isEmpty()) return refuse(leFileID, l.get("BH.TypeFileID"));
  if (id.contains(QLatin1Char('.'))) return refuse(leFileID, l.get("BH.FileIDDot"), "BH.WrongParam");
  if (name.isEmpty()) return refuse(leFileName, l.get("BH.TypeFileName"));
  if (!plainName(name)) return refuse(leFileName, l.get("Error.BadFileName") + QLatin1Char(' ') + name);
  const SlotRef s = TFormMain::slotOfNode(m_main.SelectedNode);
  // The slot being edited, or -1 for a new picture, so that the checks below do not compare an
  // edited picture with itself.
  const int self = mode == 1 && s.kind == KindImage ? s.index : -1;
  if (mode == 1 && self < 0) return false;
  // The player finds pictures and members without letter case: a second picture with the
  // same id, or a file name that differs from another only in case, is refused.
  const QString oldName = self >= 0 ? m.Images[std::size_t(self)].FileName : QString();
  for (int i = 0; i < kMaxImages; ++i) {
    const st_FilesName &o = m.Images[std::size_t(i)];
    if (i == self || !o.Used) continue;
    if (o.ID.compare(id, Qt::CaseInsensitive) == 0)
      return refuse(leFileID, l.get("Error.DuplicateImageID") + QLatin1Char(' ') + id);
    // A renamed shared file renames its sharers too, so only other files can clash.
    const bool sharer = self >= 0 && o.FileName == oldName;
    // With "Main.bmp" in the skin, "main.bmp" is refused, while exactly "Main.bmp" passes and
    // means that the two slots share one file.
    if (!sharer && o.FileName != name && o.FileName.compare(name, Qt::CaseInsensitive) == 0)
      return refuse(leFileName, l.get("Error.FileNameClash") + QLatin1Char(' ') + o.FileName + QStringLiteral(" / ") + name);
  }
  // The skin's pictures together must stay within what the player reads from a package.
  qint64 total = SkinPackageWriter::BitmapBytes(m_picture.size());
  // Each file counts once, however many slots use it. The new name is in the set from the start
  // because the dialog's picture, already in the total, replaces that file's pixels. Slots with
  // the old name are left out too, as they are renamed along with this one.
  QSet<QString> counted{name};
  for (const st_FilesName &o : m.Images)
    if (o.Used && o.bitmap && !o.FileName.isEmpty() && !counted.contains(o.FileName) && !(self >= 0 && o.FileName == oldName)) {
      counted.insert(o.FileName);
      total += SkinPackageWriter::BitmapBytes(o.bitmap->size());
    }
  if (total > SkinPackageWriter::MaxTotalBytes()) {
    // Shown in units of 1 << 20 bytes with one decimal, so 1572864 bytes appear as 1.5.
    say(l.get("Error.SkinTooLarge").arg(QString::number(double(total) / (1 << 20), 'f', 1)).arg(SkinPackageWriter::MaxTotalBytes() >> 20));
    return false;
  }
  m.SkinModified = true;
  if (mode == 1) {
    st_FilesName &img = m.Images[std::size_t(self)];
    m.CurImage = self;
    const QString oldId = img.ID;
    img.ID = id;
    img.FileName = name;
    // The pixels are written through the existing pointer instead of into a new image, so slots
    // holding the same pointer change with this one.
    if (!img.bitmap) img.bitmap = std::make_shared<QImage>();
    *img.bitmap = m_picture;
    if (m_main.SelectedNode) m_main.SelectedNode->setText(0, m_main.elementText({KindImage, self}));
    // Areas refer to their picture by its ID and would lose it on a rename.
    for (st_InputArea &a : m.Areas)
      if (a.Used && a.ImageID == oldId) a.ImageID = id;
    // Sharers of the old file are found among the sibling nodes, so that record and label change
    // together. A sharer left with the old name would no longer belong to the same file.
    QTreeWidgetItem *parent = m_main.SelectedNode ? m_main.SelectedNode->parent() : nullptr;
    for (int i = 0; parent && i < parent->childCount(); ++i) {
      const SlotRef o = TFormMain::slotOfNode(parent->child(i));
      if (o.kind != KindImage || o.index == self) continue;
      st_FilesName &other = m.Images[std::size_t(o.index)];
      if (other.FileName == oldName) {
        other.FileName = name;
        parent->child(i)->setText(0, m_main.elementText(o));
      }
    }
    accept();
    return true;
  }
  const int slot = m.firstFree(KindImage);
  if (slot < 0) {
    say(noSpaceMessage(l, KindImage));
    return false;
  }
  st_FilesName &img = m.Images[std::size_t(slot)];
  // Clears whatever an earlier use left in the slot.
  img = st_FilesName{};
  img.ID = id;
  img.FileName = name;
  // A new slot with a file name already in use takes over that slot's pointer, so later edits
  // reach both. When no other slot has a bitmap under that name, this one gets its own copy below.
  for (int i = 0; i < kMaxImages; ++i) {
    const st_FilesName &o = m.Images[std::size_t(i)];
    if (i != slot && o.Used && o.FileName == name && o.bitmap) {
      img.bitmap = o.bitmap;  // one file, one picture: every slot of it shows the new pixels
      *img.bitmap = m_picture;
      break;
    }
  }
  if (!img.bitmap) img.bitmap = std::make_shared<QImage>(m_picture.copy());
  img.Kind = KindImage;
  img.Used = 1;
  m.CurImage = slot;
  // The new node goes under the selected node, or under the picture root when nothing is selected,
  // and its parent is expanded to show it.
  QTreeWidgetItem *parent = m_main.SelectedNode ? m_main.SelectedNode : m_main.root(1);
  m_main.addElementNode(parent, {KindImage, slot});
  parent->setExpanded(true);
  accept();
  return true;
}

}  // namespace qx::skineditor
