#include "openwindows/Zakladki.h"

#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "openwindows/AddRules.h"
#include "openwindows/OpenWin.h"
#include "openwindows/OpenWindowsHost.h"
#include "platform/Colors.h"
#include "platform/Files.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace S = qx::settings;
using namespace qx::openwindows;
using qx::platform::colorFromTColor;

namespace {

const qx::settings::Setting<QString> kPaths[10] = {
    S::OpenWin_Favorites_Path0, S::OpenWin_Favorites_Path1, S::OpenWin_Favorites_Path2, S::OpenWin_Favorites_Path3,
    S::OpenWin_Favorites_Path4, S::OpenWin_Favorites_Path5, S::OpenWin_Favorites_Path6, S::OpenWin_Favorites_Path7,
    S::OpenWin_Favorites_Path8, S::OpenWin_Favorites_Path9};

// Favorite.ini into `ini` when it is a regular file within the size it may have; false, `ini`
// untouched, otherwise: a FIFO or a device in its place would hold the window, and a larger file
// would be written back cut short.
bool readFavoriteIni(const QString &path, IniDocument &ini) {
  constexpr qint64 kMaxBytes = 1 << 20;
  const QFileInfo info(path);
  if (!info.isFile() || info.size() > kMaxBytes) {
    LogMsgW(QStringLiteral("Favorite.ini not read (no regular file of at most 1 MiB): ") + path);
    return false;
  }
  QByteArray bytes;
  QString why;
  if (!qx::platform::readRegularFile(path, kMaxBytes, &bytes, &why)) {
    LogMsgW(QStringLiteral("Favorite.ini not read: ") + path + QLatin1Char(' ') + why);
    return false;
  }
  ini = IniDocument::Parse(bytes);
  return true;
}

}  // namespace

TfrmZakladki::TfrmZakladki(OpenWindowsHost &host, TfrmOpenWin &openWin, QWidget *parent)
    : QDialog(parent), host_(host), openWin_(openWin) {
  setObjectName(QStringLiteral("frmZakladki"));
  setWindowFlag(Qt::Tool);
  resize(297, 270);
  auto *v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  lblDirectory = new QListWidget(this);
  lblDirectory->setObjectName(QStringLiteral("lblDirectory"));
  lblDirectory->setUniformItemSizes(true);
  for (int i = 1; i <= 10; ++i) lblDirectory->addItem(QString::number(i));
  v->addWidget(lblDirectory, 1);
  auto *pBot = new QWidget(this);
  pBot->setObjectName(QStringLiteral("pBot"));
  pBot->setFixedHeight(32);
  pBot->setAutoFillBackground(true);
  auto *h = new QHBoxLayout(pBot);
  h->setContentsMargins(2, 2, 2, 2);
  QFont bold = font();
  bold.setBold(true);
  const char *names[] = {"pnlOk", "pnlReload", "pnlClose"};
  QPushButton **buttons[] = {&pnlOk, &pnlReload, &pnlClose};
  for (int i = 0; i < 3; ++i) {
    auto *b = new QPushButton(pBot);
    b->setObjectName(QLatin1String(names[i]));
    b->setFont(bold);
    b->setFlat(true);
    b->setAutoFillBackground(true);
    b->setAutoDefault(false);
    QPalette p = b->palette();
    p.setColor(QPalette::Button, colorFromTColor(16247519));
    b->setPalette(p);
    h->addWidget(b);
    *buttons[i] = b;
  }
  v->addWidget(pBot);
  connect(pnlOk, &QPushButton::clicked, this, &TfrmZakladki::GoClick);
  connect(pnlReload, &QPushButton::clicked, this, &TfrmZakladki::ReplaceClick);
  connect(pnlClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(lblDirectory, &QListWidget::itemDoubleClicked, this, [this] { GoClick(); });
}

QString TfrmZakladki::iniPath() const { return host_.DataDir() + QStringLiteral("Favorite.ini"); }

bool TfrmZakladki::event(QEvent *e) {
  if (e->type() == QEvent::WindowActivate) Activate();
  return QDialog::event(e);
}

void TfrmZakladki::Activate() {
  CXMLPrefs *p = host_.Prefs();
  pnlClose->setText(Translate("Buttons.Close"));
  setWindowTitle(Translate("OpenWin.Fav.Caption"));
  pnlOk->setText(Translate("OpenWin.Fav.Ok"));
  pnlReload->setText(Translate("OpenWin.Fav.Reload"));
  // The stored place, kept on the screen.
  QScreen *screen = QApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  QRect r(S::OpenWin_Favorites_FLeft.get(p), S::OpenWin_Favorites_FTop.get(p), qMax(150, S::OpenWin_Favorites_FWidth.get(p)),
          qMax(150, S::OpenWin_Favorites_FHeight.get(p)));
  r.setSize(r.size().boundedTo(area.size()));
  if (!area.contains(r)) r.moveTopLeft(QPoint(qBound(area.left(), r.left(), area.right() - r.width()),
                                              qBound(area.top(), r.top(), area.bottom() - r.height())));
  setGeometry(r);
  findChild<QWidget *>(QStringLiteral("pBot"))->setPalette(QPalette(colorFromTColor(S::OpenWin_OpenWinColor3.get(p))));
  QPalette lp = lblDirectory->palette();
  lp.setColor(QPalette::Base, colorFromTColor(S::OpenWin_OpenWinColor1.get(p)));
  lp.setColor(QPalette::Text, colorFromTColor(S::OpenWin_OpenWinColor1f.get(p)));
  lblDirectory->setPalette(lp);
  QFont f = lblDirectory->font();
  const int size = qBound(4, S::OpenWin_OpenWinFontSize.get(p), 72);
  f.setPointSize(size);
  f.setBold(S::OpenWin_OpenWinFontBold.get(p));
  lblDirectory->setFont(f);
  QStringList folders;
  if (QFile::exists(iniPath())) {
    // Written back only when read whole: a file past the limit or no regular file stays as it is.
    const bool read = readFavoriteIni(iniPath(), ini_);
    folders = ReadFavoriteFolders(ini_);
    QString error;
    if (read && !qx::platform::writeFileAtomically(iniPath(), ini_.Format(), &error))
      LogMsgW(QStringLiteral("Favorite.ini not written: ") + error);
  } else {
    for (const auto &s : kPaths) folders << ExpandFolder(s.get(p));
  }
  for (int i = 0; i < 10; ++i) {
    QListWidgetItem *item = lblDirectory->item(i);
    item->setText(folders.value(i));
    item->setSizeHint(QSize(0, FavoriteRowHeight(size)));
  }
  SelectRow(0);
}

QStringList TfrmZakladki::Folders() const {
  QStringList out;
  for (int i = 0; i < lblDirectory->count(); ++i) out << lblDirectory->item(i)->text();
  return out;
}

void TfrmZakladki::SelectRow(int row) { lblDirectory->setCurrentRow(row); }

void TfrmZakladki::GoClick() {
  QListWidgetItem *item = lblDirectory->currentItem();
  if (!item) return;
  const QString folder = item->text();
  if (!QFileInfo(folder).isDir()) return;
  openWin_.GoToFavorite(folder);
  accept();
}

void TfrmZakladki::ReplaceClick() {
  if (QListWidgetItem *item = lblDirectory->currentItem()) item->setText(openWin_.Folder());
}

void TfrmZakladki::done(int r) {
  CXMLPrefs *p = host_.Prefs();
  const QStringList folders = Folders();
  for (int i = 0; i < 10; ++i) kPaths[i].set(p, folders.value(i));
  bool readable = true;
  if (QFile::exists(iniPath()) || QFileInfo(iniPath()).isSymLink()) readable = readFavoriteIni(iniPath(), ini_);
  else ini_ = IniDocument();
  WriteFavoriteFolders(ini_, folders);
  QString error;
  if (readable && !qx::platform::writeFileAtomically(iniPath(), ini_.Format(), &error)) {
    LogMsgW(QStringLiteral("Favorite.ini not written: ") + error);
    host_.Alert(Translate("OpenWin.Fav.WriteFailed").arg(error));
  }
  S::OpenWin_Favorites_FLeft.set(p, x());
  S::OpenWin_Favorites_FTop.set(p, y());
  S::OpenWin_Favorites_FWidth.set(p, width());
  S::OpenWin_Favorites_FHeight.set(p, height());
  QDialog::done(r);
}

void TfrmZakladki::keyReleaseEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && lblDirectory->hasFocus()) {
    GoClick();
    return;
  }
  QDialog::keyReleaseEvent(e);
}
