/*
 * Builds and runs a modal dialog that asks for the data folder, the codecs and the skin, and hands
 * the answers back as a plain struct. RegisterStartOptsDialog installs a callback that creates the
 * dialog, gives it its texts, fills it, runs it and copies the result fields out before it is
 * destroyed. FillSkins stores each skin's name in its list item, and btnOKClick reads that name
 * back, so the visible text can change freely. The flags Accepted and Defaulted tell reject and
 * closeEvent whether an answer has been given; without one they fall back on the default answers.
 */
#include "mainwindow/FrmStartOpts.h"

#include "core/DefaultPrefs.h"
#include "core/SessionLog.h"
#include "platform/Files.h"
#include "skin/SkinListInfo.h"
#include "skin/SkinLoader.h"
#include "skin/ZipReader.h"

#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const char kBuiltInSkin[] = "<DX-47>";
const char kDefaultSkinName[] = " <GI_skin> ";

// The title and author get a line even when empty, while addSkin leaves out an empty version, www
// or comment.
struct SkinInfo {
  QString title, author, version, www, comment;
};

// The texts of a skin's information file, read as the options page's skin list reads them;
// those it gives replace the start values in `info`.
void readSkinInfo(const QByteArray &bytes, bool folderSkin, SkinInfo *info) {
  const qx::options::SkinListTexts t = qx::options::ParseSkinInfo(bytes, folderSkin);
  const std::pair<const QString *, QString *> fields[] = {{&t.title, &info->title},     {&t.author, &info->author},
                                                          {&t.version, &info->version}, {&t.www, &info->www},
                                                          {&t.comment, &info->comment}};
  // An empty text does not overwrite, so an archive whose information lacks a title keeps the file
  // name that FillSkins put there.
  for (const auto &[from, to] : fields)
    if (!from->isEmpty()) *to = *from;
}

// Regular files only (a FIFO or a device in a skin folder would hang the dialog), 4 MB at most.
QByteArray readFile(const QString &path) {
  // A file that is refused or fails to read comes back as an empty array, just like an empty file,
  // so callers cannot tell the two apart.
  QByteArray bytes;
  return qx::platform::readRegularFile(path, 4 << 20, &bytes) ? bytes : QByteArray();
}

// The preview and information of a skin archive; `info` keeps its start values for what the
// archive lacks or cannot give.
void readSkinArchive(QIODevice *archive, SkinInfo *info, QImage *preview, bool logMissing) {
  TPKZIP zip;
  // When the scan fails, both outputs stay as they were, and the skin is still listed with its
  // start values.
  if (!zip.Scan(archive)) return;
  const int png = zip.IndexOf("preview.png");
  // The entry's data is read after Extract has succeeded. Data that does not decode as PNG leaves
  // the preview null, which addSkin shows as a blank picture.
  if (png >= 0 && zip.Extract(png)) preview->loadFromData(zip.Entries()[std::size_t(png)].Data, "PNG");
  const int txt = zip.IndexOf("skininfo.txt");
  if (txt < 0) {
    if (logMissing) LogMsgW(QStringLiteral("  Unable to find skinInfo.txt in archive"));
    return;
  }
  if (zip.Extract(txt)) readSkinInfo(zip.Entries()[std::size_t(txt)].Data, false, info);
  else if (logMissing) LogMsgW(QStringLiteral("  Fail on extracting skinInfo.txt from archive"));
}

// Appends one row: the joined texts as its label, the preview as its icon and the name as hidden
// data under Qt::UserRole. FillSkins, SkinNames and btnOKClick identify the skin by that data and
// never by the label.
void addSkin(QListWidget *list, const QString &name, const SkinInfo &info, const QImage &preview) {
  QStringList lines{info.title, QStringLiteral("by ") + info.author};
  for (const QString &s : {info.version, info.www, info.comment})
    if (!s.isEmpty()) lines << s;
  // Passing the list to the constructor appends the item and makes the list its owner, so nothing
  // here deletes it.
  auto *item = new QListWidgetItem(lines.join(QLatin1Char('\n')), list);
  item->setData(Qt::UserRole, name);
  // The picture has the same size for every skin, so the texts line up. It must be filled first
  // because a new QPixmap holds undefined pixels.
  QPixmap picture(150, 100);
  picture.fill(Qt::transparent);
  if (!preview.isNull()) {
    QPainter p(&picture);
    // Scales to fit and centres the rest: a 300x300 preview becomes 100x100 and is drawn at x =
    // (150 - 100) / 2 = 25, y = 0.
    const QImage scaled = preview.scaled(150, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p.drawImage((150 - scaled.width()) / 2, (100 - scaled.height()) / 2, scaled);
  }
  item->setIcon(QIcon(picture));
}

// The name a "FrontEnd.Skin" value gives its skin: the last part of its path.
QString skinNameOf(const QString &current) {
  // Backslashes become slashes and trailing ones are dropped first, since otherwise the last
  // section would be empty: "Skins\Foo\" becomes "Skins/Foo" and gives "Foo". A value without a
  // separator is returned whole, and an empty one stays empty.
  QString path = current.trimmed();
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path.section(QLatin1Char('/'), -1);
}

}  // namespace

TfrmStartOpts::TfrmStartOpts(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmStartOpts"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // One size: a window manager then draws no resize handle along the bottom edge and offers
  // no maximise button for a dialog whose controls are placed for this size.
  setFixedSize(636, 398);

  gbSkins = new QGroupBox(QStringLiteral("Skins"), this);
  gbSkins->setObjectName(QStringLiteral("gbSkins"));
  m_skinList = new QListWidget(gbSkins);
  m_skinList->setObjectName(QStringLiteral("SkinList"));
  m_skinList->setIconSize(QSize(150, 100));
  m_skinList->setSpacing(2);
  m_skinList->setStyleSheet(QStringLiteral("QListWidget::item:hover { background: #B4B4FF; }"
                                           "QListWidget::item:selected { background: black; color: white; }"));
  auto *skinLayout = new QVBoxLayout(gbSkins);
  skinLayout->addWidget(m_skinList);

  // Builds a titled box with two exclusive radio buttons whose group ids are 0 and 1. btnOKClick
  // turns these ids into booleans, so the order of the two captions carries meaning: the second
  // one is "true".
  const auto radioGroup = [this](const char *name, const QString &title, const QString &first,
                                 const QString &second, QRadioButton **items, QButtonGroup **group) {
    auto *box = new QGroupBox(title, this);
    box->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(box);
    *group = new QButtonGroup(box);
    items[0] = new QRadioButton(first, box);
    items[1] = new QRadioButton(second, box);
    for (int i = 0; i < 2; ++i) {
      items[i]->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
      (*group)->addButton(items[i], i);
      layout->addWidget(items[i]);
    }
    // One button must be checked from the start: with none checked, checkedId() is -1, which
    // btnOKClick would read as the second choice.
    items[0]->setChecked(true);
    return box;
  };
  rgOpts = radioGroup("rgOpts", QStringLiteral("Options"), QStringLiteral("In Users\\Local"),
                      QStringLiteral("In application folder"), m_optsItems, &m_optsGroup);
  rgCodecs = radioGroup("rgCodecs", QStringLiteral("Codecs"), QStringLiteral("Use external"),
                        QStringLiteral("Use internal (recommended)"), m_codecItems, &m_codecsGroup);
  // Moves the codec choice to the internal one, in line with the start value of InternalCodecs;
  // the exclusive group unchecks the other button.
  m_codecItems[1]->setChecked(true);

  btnGo = new QPushButton(QStringLiteral("Ready"), this);
  btnGo->setObjectName(QStringLiteral("btnGo"));
  btnGo->setDefault(true);
  btnDefault = new QPushButton(this);
  btnDefault->setObjectName(QStringLiteral("btnDefault"));
  QFont bold = btnDefault->font();
  bold.setBold(true);
  btnDefault->setFont(bold);
  lblLater = new QLabel(this);
  lblLater->setObjectName(QStringLiteral("lblLater"));
  lblLater->setWordWrap(true);
  lblLater2 = new QLabel(this);
  lblLater2->setObjectName(QStringLiteral("lblLater2"));
  lblLater2->setWordWrap(true);

  auto *right = new QVBoxLayout;
  right->addWidget(rgOpts);
  right->addWidget(rgCodecs);
  right->addStretch();
  right->addWidget(btnGo);
  right->addWidget(btnDefault);
  right->addWidget(lblLater);
  right->addWidget(lblLater2);
  auto *main = new QHBoxLayout(this);
  main->addWidget(gbSkins, 2);
  main->addLayout(right, 1);

  connect(btnGo, &QPushButton::clicked, this, &TfrmStartOpts::btnOKClick);
  connect(btnDefault, &QPushButton::clicked, this, &TfrmStartOpts::btnDefault_onClick);
  // A click on a radio button gives the keyboard back to the skin list, so the arrow keys go on
  // choosing a skin. Checking a button from code does not emit idClicked, so FillSkins does not
  // trigger this.
  const auto focusList = [this] {
    if (isVisible()) m_skinList->setFocus();
  };
  connect(m_optsGroup, &QButtonGroup::idClicked, this, focusList);
  connect(m_codecsGroup, &QButtonGroup::idClicked, this, focusList);
}

void TfrmStartOpts::SetTexts(const QStringList &t) {
  // value() yields an empty string for an index past the end, so a short list blanks the remaining
  // captions instead of failing.
  const auto at = [&t](int i) { return t.value(i); };
  setWindowTitle(at(0));
  rgOpts->setTitle(at(1));
  lblLater2->setText(at(2));
  lblLater->setText(at(3));
  btnDefault->setText(at(4));
  btnGo->setText(at(5));
  gbSkins->setTitle(at(6));
  // In both radio groups the second button's text comes before the first one's: 7 and 8 here, 10
  // and 11 below.
  m_codecItems[1]->setText(at(7));
  m_codecItems[0]->setText(at(8));
  rgCodecs->setTitle(at(9));
  m_optsItems[1]->setText(at(10));
  m_optsItems[0]->setText(at(11));
}

// Rebuilds the list from scratch and then sets the selection and the radio buttons, so it can be
// called again with other values.
void TfrmStartOpts::FillSkins(bool portable, bool internalCodecs, const QString &currentSkin,
                              const QString &programDir) {
  m_skinList->clear();
  {
    SkinInfo info;
    QImage preview;
    // QBuffer works on this array without copying it, so the array has to outlive the buffer.
    QByteArray builtin = BuiltinSkinArchive();
    QBuffer buffer(&builtin);
    if (buffer.open(QIODevice::ReadOnly)) readSkinArchive(&buffer, &info, &preview, false);
    // Added even when its archive cannot be read, so row 0 exists and the list is never empty.
    addSkin(m_skinList, QLatin1String(kBuiltInSkin), info, preview);
  }

  const QString skinDir = QDir(programDir).filePath(QStringLiteral("Skins"));
  // Files and folders come in one list sorted by name, hidden ones included. A missing Skins
  // folder gives no entries.
  const QFileInfoList entries =
      QDir(skinDir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
  for (const QFileInfo &fi : entries) {
    if (fi.isFile()) {
      const QString ext = fi.suffix().toLower();
      if (ext != QLatin1String("zip") && ext != QLatin1String("qxs")) continue;
      LogMsgW(QStringLiteral(" Load skin from .QXS: ") + skinDir + QLatin1Char('/') + fi.fileName());
      SkinInfo info;
      // Start values for an archive that cannot be opened or says nothing about itself; it is
      // listed all the same.
      info.title = fi.fileName();
      info.author = QStringLiteral("Unnamed Hero");
      QImage preview;
      QFile archive;
      if (qx::platform::openRegularFile(archive, fi.absoluteFilePath())) readSkinArchive(&archive, &info, &preview, true);
      addSkin(m_skinList, fi.fileName(), info, preview);
    } else if (fi.isDir()) {
      const QString dir = fi.absoluteFilePath();
      const QString infoFile = qx::platform::findFileNoCase(dir, QStringLiteral("skininfo.txt"));
      // A folder counts as a skin when it holds both files, whatever the case of their names;
      // other folders are passed over without a log line.
      if (qx::platform::findFileNoCase(dir, QStringLiteral("interface.xml")).isEmpty() ||
          infoFile.isEmpty())
        continue;
      LogMsgW(QStringLiteral(" Parsing skin from directory: ") + dir);
      SkinInfo info;
      readSkinInfo(readFile(QDir(dir).filePath(infoFile)), true, &info);
      QImage preview;
      const QString png = qx::platform::findFileNoCase(dir, QStringLiteral("preview.png"));
      if (!png.isEmpty()) preview.loadFromData(readFile(QDir(dir).filePath(png)), "PNG");
      addSkin(m_skinList, fi.fileName(), info, preview);
    }
  }

  // Row 0 is selected as a fallback, while m_currentRow stays -1 until a name matches.
  // CurrentSkinRow() can therefore tell a real match from the fallback.
  m_currentRow = -1;
  m_skinList->setCurrentRow(0);
  // The skin is found by its name: a skin "a.qxs" is not taken for "aa.qxs".
  const QString current = skinNameOf(currentSkin);
  // The loop does not stop at a match, so among names that differ only in case the last row wins.
  for (int row = 0; row < m_skinList->count(); ++row) {
    const QString name = m_skinList->item(row)->data(Qt::UserRole).toString();
    if (!name.isEmpty() && name.compare(current, Qt::CaseInsensitive) == 0) {
      m_skinList->setCurrentRow(row);
      m_currentRow = row;
    }
  }

  m_optsItems[portable ? 1 : 0]->setChecked(true);
  // A portable marker in a writable program folder preselects the program folder.
  if (QFile::exists(QDir(programDir).filePath(QStringLiteral("QX.portable")))) {
    const QString probe = QDir(programDir).filePath(QStringLiteral("tmp.tmp"));
    // A leftover probe file is removed first. If it cannot be removed, the test ends and the
    // choice made from `portable` stands.
    QFile::remove(probe);
    if (!QFile::exists(probe)) {
      QFile f(probe);
      if (f.open(QIODevice::WriteOnly)) {
        f.close();
        // The folder counts as writable once the probe could be both created and deleted; this
        // then overrides a false `portable`.
        if (QFile::remove(probe)) m_optsItems[1]->setChecked(true);
      }
    }
  }
  m_codecItems[internalCodecs ? 1 : 0]->setChecked(true);
}

QStringList TfrmStartOpts::SkinNames() const {
  QStringList names;
  for (int row = 0; row < m_skinList->count(); ++row)
    names << m_skinList->item(row)->data(Qt::UserRole).toString();
  return names;
}

void TfrmStartOpts::btnOKClick() {
  // Set before the dialog closes, because reject and closeEvent take a dialog with neither flag
  // set as unanswered and would replace the answers with the defaults.
  Accepted = true;
  Portable = m_optsGroup->checkedId() != 0;
  InternalCodecs = m_codecsGroup->checkedId() != 0;
  const QListWidgetItem *item = m_skinList->currentItem();
  SkinName = item ? item->data(Qt::UserRole).toString() : QString();
  QDialog::accept();
}

// Ignores whatever the controls show and returns fixed answers. It calls the base class's reject
// directly, with Defaulted already set, so the overrides below do not come back here.
void TfrmStartOpts::btnDefault_onClick() {
  Portable = false;
  InternalCodecs = true;
  Defaulted = true;
  SkinName = QLatin1String(kDefaultSkinName);
  QDialog::reject();
}

void TfrmStartOpts::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    btnDefault_onClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Catches a rejection that did not come from btnDefault_onClick, so that its fixed answers are
// filled in first. That method finishes the closing itself, hence the return.
void TfrmStartOpts::reject() {
  if (!Accepted && !Defaulted) {
    btnDefault_onClick();
    return;
  }
  QDialog::reject();
}

void TfrmStartOpts::closeEvent(QCloseEvent *event) {
  if (!Accepted && !Defaulted) btnDefault_onClick();
  event->accept();
}

void TfrmStartOpts::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  m_skinList->setFocus();
}

void RegisterStartOptsDialog() {
  SetStartOptsAsker([](const StartOptsQuestion &q) {
    TfrmStartOpts dlg;
    dlg.SetTexts(q.texts);
    dlg.FillSkins(q.portable, q.internalCodecs, q.currentSkin, q.programDir);
    // Changing a window flag hides a widget that is already visible, so this has to come before
    // exec().
    dlg.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dlg.exec();
    StartOptsAnswers a;
    a.portable = dlg.Portable;
    a.internalCodecs = dlg.InternalCodecs;
    a.skinName = dlg.SkinName;
    a.accepted = dlg.Accepted;
    a.defaulted = dlg.Defaulted;
    return a;
  });
}
