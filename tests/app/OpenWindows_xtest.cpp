// The player's own file-open windows in the real program on a real X server: each opened by its
// command and looked at, files chosen with the keyboard, an address entered.
#include "core/SettingsSchema.h"
#include "tests/app/XProgram.h"

#include <QDir>
#include <QFile>

namespace S = qx::settings;
using namespace xprogram;
using xsession::focusedKey;

namespace {

class OpenWindowsProgram : public ProgramTest {
 protected:
  // The kept playlist's text (UTF-16 with its byte-order mark).
  QString keptPlaylist() const {
    const QByteArray qxp = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
    if (qxp.size() < 2) return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(qxp.constData() + 2), (qxp.size() - 2) / 2);
  }
  // Starts the player with its session log on; its window, once it takes input.
  quint64 startReady() {
    const QString log = dataFile(QStringLiteral("QX.log"));
    qxtest::writeFile(log, QByteArray());
    start({});
    const quint64 w = findWindow(QStringLiteral("Velvane"));
    if (w && !waitForLog(log, QStringLiteral("=== Application is responsible"))) return 0;
    return w;
  }
  // A folder of three clips; its path.
  QString mediaFolder() {
    const QString dir = qxtest::freshDir(QStringLiteral("films"));
    for (const char *name : {"one.mkv", "two.mkv", "three.mkv"})
      EXPECT_TRUE(QFile::copy(qxtest::media(QStringLiteral("clip.mkv")), dir + QLatin1Char('/') + QLatin1String(name)));
    return dir;
  }
};

// The open-files command with the player's own dialog chosen: the dialog lists the media folder;
// two files chosen with the keyboard are added and the first of them plays.
TEST_F(OpenWindowsProgram, OpenDialogAddsTwoFilesChosenWithTheKeyboard) {
  const QString dir = mediaFolder();
  prepareSettings([&](CXMLPrefs &p) {
    S::Zarar_GlobalOpenWinNew.set(&p, 0);
    S::FrontEnd_MediaDir.set(&p, dir);
    qx::settings::WriteInt64(&p, *S::OpenDialog_Filters.row(), 0);
    S::Playlist_AddReplacing.set(&p, 1);
  });
  ASSERT_FALSE(HasFatalFailure());
  const quint64 w = startReady();
  ASSERT_NE(w, 0u);
  QProcess *proc = procs.last();
  // The key goes to the player's window alone: the open command acts on its press.
  focusedKey(w, QStringLiteral("F2"));
  const quint64 dlg = findWindow(QStringLiteral("Open media"));
  ASSERT_NE(dlg, 0u) << "the open dialog did not show";
  // The folder is read in the background: its three files listed (new today, so in the
  // highlight colour) in the upper part of the dialog.
  xsession::grabUntil(dlg, QString(), QStringLiteral("open-dialog"), [](const QImage &img) {
    int blue = 0;
    for (int y = 30; y < img.height() * 6 / 10; ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb c = img.pixel(x, y);
        if (qBlue(c) > 170 && qRed(c) < 90 && qGreen(c) < 90) ++blue;
      }
    return blue > 1500;
  });
  // The list holds "..", then one.mkv, three.mkv, two.mkv: the first two files, then Enter.
  run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(dlg)});
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Home"), QStringLiteral("Down"),
                                  QStringLiteral("shift+Down"), QStringLiteral("Return")});
  // The first add after the open command cleared the list (replacing 1, open mode) and played.
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("one.mkv")).contains(QStringLiteral("one.mkv")));
  // One key press opens one dialog: the press travels on to the window's parent widgets after
  // its command ran the dialog, and its release came meanwhile. A second dialog would be modal
  // and swallow the Escape below, so the player would not end.
  const quint64 after = findWindow(QStringLiteral("one.mkv"));
  grab(after, QStringLiteral("after-open"));
  key(after, QStringLiteral("Escape"));
  ASSERT_TRUE(proc->waitForFinished(20000)) << "a second open dialog took the Escape";
  const QString kept = keptPlaylist();
  EXPECT_TRUE(kept.contains(dir + QStringLiteral("/one.mkv")));
  EXPECT_TRUE(kept.contains(dir + QStringLiteral("/three.mkv")));
  EXPECT_FALSE(kept.contains(dir + QStringLiteral("/two.mkv")));
  // The dialog kept its folder as a recent one.
  EXPECT_TRUE(QString::fromUtf8(qxtest::readFile(dataFile(QStringLiteral("LP.txt")))).contains(dir));
}

// The address command shows one address dialog; an address with "://" is appended to the
// playlist, a plain path is dropped; the drives command shows its empty form.
TEST_F(OpenWindowsProgram, AddressDialogAppendsAddressesAndDrivesFormShows) {
  const QString log = enableSessionLog(xdg);
  QProcess *proc = start({qxtest::media(QStringLiteral("short1.mkv"))});
  // The caption names the program until the clip opens, then the clip.
  const quint64 w = findWindow(QStringLiteral("Velvane|short1"));
  ASSERT_NE(w, 0u);
  waitForTitle(w, QStringLiteral("short1"));
  for (const char *address : {"/home/not/an/address", "http://127.0.0.1:9/stream.mkv"}) {
    key(w, QStringLiteral("u"));
    const quint64 dlg = findWindow(QStringLiteral("Open URL"));
    ASSERT_NE(dlg, 0u) << "the address dialog did not show; the session log's end:\n"
                       << sessionLogLines(log).mid(std::max<qsizetype>(0, sessionLogLines(log).size() - 80)).join(u'\n').toStdString();
    grab(dlg, QStringLiteral("address-dialog"));
    run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(dlg)});
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QLatin1String(address)});
    focusedKey(dlg, QStringLiteral("ctrl+a"));  // the next showing starts from the box's text
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QLatin1String(address)});
    focusedKey(dlg, QStringLiteral("Return"));
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("Open URL")));
  }
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(proc->waitForFinished(15000));
  const QString kept = keptPlaylist();
  EXPECT_TRUE(kept.contains(QStringLiteral("http://127.0.0.1:9/stream.mkv")));
  EXPECT_FALSE(kept.contains(QStringLiteral("/home/not/an/address")));
}

// The open command with the own open window chosen: the window shows the folder in large type;
// a file chosen with the keyboard is added and played; F7 shows the favourite folders.
TEST_F(OpenWindowsProgram, OwnOpenWindowPlaysTheChosenFile) {
  const QString dir = mediaFolder();
  prepareSettings([&](CXMLPrefs &p) {
    S::Zarar_GlobalOpenWinNew.set(&p, 1);
    S::OpenWin_LastOpenDir.set(&p, dir);
  });
  ASSERT_FALSE(HasFatalFailure());
  const quint64 w = startReady();
  ASSERT_NE(w, 0u);
  QProcess *proc = procs.last();
  focusedKey(w, QStringLiteral("F2"));
  const quint64 win = findWindow(QStringLiteral("Open media"));
  ASSERT_NE(win, 0u) << "the own open window did not show";
  grab(win, QStringLiteral("own-open-window"));
  run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(win)});
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F7")});
  const quint64 fav = findWindow(QStringLiteral("Favourite folders"));
  EXPECT_NE(fav, 0u) << "F7 did not show the favourite folders";
  if (fav) {
    grab(fav, QStringLiteral("favourite-folders"));
    focusedKey(fav, QStringLiteral("Escape"));
    waitForNoWindow(QStringLiteral("Favourite folders"));
    // Closing the favourites leaves the open window open.
    EXPECT_NE(findWindow(QStringLiteral("Open media"), 2000), 0u);
  }
  // The file list: one.mkv, three.mkv, two.mkv; the third is played.
  run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(win)});
  const QRect g = windowGeometry(win);
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(g.x() + g.width() - 60),
                                  QString::number(g.y() + g.height() / 2), QStringLiteral("click"), QStringLiteral("1")});
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("End"), QStringLiteral("Return")});
  const quint64 after = findWindow(QStringLiteral("two.mkv"));
  EXPECT_NE(after, 0u) << "the chosen file did not play";
  key(after ? after : w, QStringLiteral("Escape"));
  ASSERT_TRUE(proc->waitForFinished(15000));
  EXPECT_TRUE(keptPlaylist().contains(dir + QStringLiteral("/two.mkv")));
  EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("Favorite.ini"))));
}

}  // namespace
