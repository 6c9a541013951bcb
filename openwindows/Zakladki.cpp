#include "openwindows/Zakladki.h"

#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "openwindows/AddRules.h"
#include "openwindows/OpenWin.h"
#include "openwindows/OpenWindowsHost.h"
#include "platform/Colors.h"
#include "platform/Files.h"
#include "platform/UserFiles.h"

#include <QApplication>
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

// What a look at Favorite.ini found: whether it is there, and its contents when it was read.
struct TIniRead {
  bool exists = false;  // something is there (a link leads to it)
  bool linked = false;  // a link is there, wherever it leads
  bool read = false;  // read whole: it may be written back
  IniDocument ini;
};

// Favorite.ini when it is a regular file within the size it may have; not read otherwise: a FIFO
// or a device in its place would hold the reader, and a larger file would be written back cut
// short. Called inside a job of platform/UserFiles.h (its calls run at once there).
TIniRead readFavoriteIni(const QString &path) {
  constexpr qint64 kMaxBytes = 1 << 20;
  TIniRead r;
  const qx::platform::TUserFileRead file = qx::platform::ReadUserFile(path, kMaxBytes);
  r.exists = file.exists;
  r.linked = QFileInfo(path).isSymLink();
  if (!file.exists) {
    if (r.linked) LogMsgW(QStringLiteral("Favorite.ini not read (a link that leads nowhere): ") + path);
    return r;
  }
  if (!file.ok()) {
    LogMsgW(QStringLiteral("Favorite.ini not read (no regular file of at most 1 MiB): ") + path + QLatin1Char(' ') + file.why);
    return r;
  }
  r.read = true;
  r.ini = IniDocument::Parse(file.bytes);
  return r;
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
  // Favorite.ini is read, and written back, on a media-read thread within the window's wait: a
  // data folder that does not answer shows the folders of the settings and leaves the file as it is.
  const QString path = iniPath();
  const std::optional<TIniRead> ini = qx::platform::AskUserFile<TIniRead>([path] {
    TIniRead r = readFavoriteIni(path);
    QString error;
    // Written back only when read whole: a file past the limit or no regular file stays as it is.
    if (r.read && !qx::platform::writeFileAtomically(path, r.ini.Format(), &error))
      LogMsgW(QStringLiteral("Favorite.ini not written: ") + error);
    return r;
  });
  iniUnanswered_ = !ini;
  if (ini && ini->exists) {
    if (ini->read) ini_ = ini->ini;
    folders = ReadFavoriteFolders(ini_);
  } else {
    if (!ini) LogMsgW(QStringLiteral("Favorite.ini does not answer; the folders of the settings are shown: ") + path);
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
  const qx::platform::TUserFileLook look = qx::platform::LookAtUserFile(folder);
  if (look.answer == qx::platform::FileAnswer::NotAnswering) {
    LogMsgW(QStringLiteral("The favourite folder does not answer: ") + folder);
    host_.Alert(Translate("OpenWin.Fav.NotAnswering").arg(folder));
    return;
  }
  if (!look.isDir) return;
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
  // Read again and written on a media-read thread, within the window's wait: when the data folder
  // does not answer the user is told that the file may not have been written (the settings keep
  // the folders).
  const QString path = iniPath();
  // Folders shown while the file did not answer are not written over what it holds.
  const bool mayWrite = !iniUnanswered_;
  const std::optional<QString> error = qx::platform::AskUserFile<QString>([path, folders, mayWrite] {
    const TIniRead r = readFavoriteIni(path);
    if ((r.exists || r.linked) && (!r.read || !mayWrite)) return QString();  // not the player's to write over
    IniDocument ini = r.exists ? r.ini : IniDocument();
    WriteFavoriteFolders(ini, folders);
    QString why;
    if (!qx::platform::writeFileAtomically(path, ini.Format(), &why)) return why.isEmpty() ? QStringLiteral("?") : why;
    return QString();
  });
  if (!error) {
    LogMsgW(QStringLiteral("Favorite.ini may not have been written: the data folder does not answer"));
    host_.Alert(Translate("OpenWin.Fav.WriteNotAnswering"));
  } else if (!error->isEmpty()) {
    LogMsgW(QStringLiteral("Favorite.ini not written: ") + *error);
    host_.Alert(Translate("OpenWin.Fav.WriteFailed").arg(*error));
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
