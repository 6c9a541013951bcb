// The real editor on an X server, driven from the keyboard as a user would: a package holding
// the built-in skin's pictures, areas, fonts and every container but the control panel is
// opened; through the element tree's pop-up menu and the property dialogs the control panel
// is added with a panel, three buttons, the seek bar, the volume slider and a text; Ctrl+S
// saves the package, which `unzip -t` accepts and which holds what was added; the player
// loads the skin and draws the buttons where they were placed. Screenshots: skineditor_build_*.png.
//
// The editor takes keys at its own pace, later than they are sent when the machine is busy:
// each step waits for what the editor shows (a dialog with the keyboard, a dialog gone) before
// the next. Names are picked in lists and in the tree by their type-ahead, which takes the
// letters of one name only while they come less than QApplication::keyboardInputInterval()
// apart as the editor handles them: a name is typed in one burst, so that the editor reads its
// letters together however late, and a new name starts only after that interval.
#include "SkinFixture.h"
#include "support/TestEnv.h"
#include "support/XSession.h"
#include "skineditor/PreviewPaint.h"
#include "skineditor/SkinPackageReader.h"
#include "skineditor/SkinPackageWriter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace xsession;
using namespace skinfixture;

const QString kDialogShots = QStringLiteral("skineditor_build_");



bool load(SkinModel &m, const QString &path) {
  const TLng lng = englishLng();
  return SkinPackageReader(m, lng).loadArchive(path).ok;
}

// The built-in skin without its control panel (the container and everything in it).
bool writeFixture(const QString &path) {
  SkinModel m;
  if (!load(m, qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"))) return false;
  auto &t = m.ControlTables;
  const SlotRef cp = m.FindParent(QStringLiteral("CtlPanel"));
  if (cp.kind != KindCtlDef) return false;
  auto inside = [&](SlotRef p) { return p == cp || (p.kind == KindPanel && t.Panels[std::size_t(p.index)].Parent == cp); };
  for (int i = 0; i < kMaxGfxBtns; ++i)
    if (t.GfxBtns[std::size_t(i)].Used && inside(t.GfxBtns[std::size_t(i)].Parent)) m.freeSlot({KindGfxBtn, i});
  for (int i = 0; i < kMaxTexts; ++i)
    if (t.Texts[std::size_t(i)].Used && inside(t.Texts[std::size_t(i)].Parent)) m.freeSlot({KindText, i});
  for (int i = 0; i < kMaxPanels; ++i)
    if (t.Panels[std::size_t(i)].Used && inside(t.Panels[std::size_t(i)].Parent)) m.freeSlot({KindPanel, i});
  m.freeSlot({KindSeeker, 0});
  m.freeSlot({KindSlider, 0});
  m.freeSlot(cp);
  QString error;
  return SkinPackageWriter(m).SaveSkin(path, false, &error);
}

// Keys and text to whatever window has the focus, in order.
void keys(const QString &seq) {
  xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("10")} +
      seq.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}
// In one burst (see above).
void type(const QString &text) {
  xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("--"), text});
}
// Tab to the next field and type into it (a field reached by Tab has its text selected).
void next(const QString &text = QString()) {
  keys(QStringLiteral("Tab"));
  if (!text.isEmpty()) type(text);
}

class EditorSession {
 public:
  quint64 editor = 0;
  QPoint treeAt;
  // Since the editor last took keys for the tree (it had by the time its last dialog closed).
  QElapsedTimer treeKeys;
  // Selects the tree node whose text begins with `text` (the tree's own type-ahead).
  void node(const QString &text) {
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(editor)});
    xdo({QStringLiteral("mousemove"), QString::number(treeAt.x()), QString::number(treeAt.y())});
    xdo({QStringLiteral("click"), QStringLiteral("1")});
    // The type-ahead's interval since the last letters the tree took: a new search.
    const qint64 interval = QApplication::keyboardInputInterval() + 100;
    if (treeKeys.isValid() && treeKeys.elapsed() < interval) pause(int(interval - treeKeys.elapsed()));
    type(text);
  }
  // Opens the pop-up menu with the menu key and walks it: `path` as keys after it opens.
  void menu(const QString &path) { keys(QStringLiteral("Menu ") + path); }
  // Waits for a new dialog titled `title` and gives it the keyboard.
  quint64 dialog(const QString &title) { return focusedWindow(title); }
  // Waits until no window titled `title` shows; the editor has taken every key sent before.
  bool gone(const QString &title) {
    if (!waitForGone(title)) return false;
    treeKeys.start();
    return true;
  }
  // Confirms the dialog (after a screenshot of it); it closes unless it stays for more
  // (`stays`), when Escape closes it after.
  void ok(quint64 d, const QString &title, const QString &tag, bool stays = false) {
    grab(d, kDialogShots, tag);
    keys(stays ? QStringLiteral("Return Escape") : QStringLiteral("Return"));
    EXPECT_TRUE(gone(title)) << title.toStdString() << " did not close";
  }
};

TEST(BuildSkinWithDialogs, ControlPanelAddedThroughTheDialogsIsSavedAndDrawnByThePlayer) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString prog = qxtest::freshDir(QStringLiteral("prog"));
  qxtest::copyTree(qxtest::binDir(), prog);
  const QString dir = qxtest::freshDir(QStringLiteral("skin"));
  const QString skin = dir + QStringLiteral("/Built.qxs");
  ASSERT_TRUE(writeFixture(skin));

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QString home = qxtest::freshDir(QStringLiteral("home"));
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
  env.insert(QStringLiteral("QX_FIRST_START"), QStringLiteral("default"));
  env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
  env.insert(QStringLiteral("QX_RENDERER_OPTIONS"), QStringLiteral("ao=null"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.remove(QStringLiteral("QX_PROGRAM_DIR"));
  QProcess editor;
  editor.setProcessEnvironment(env);
  editor.setProcessChannelMode(QProcess::ForwardedChannels);
  editor.start(prog + QStringLiteral("/SkinEditor/QXSE"), {skin});
  ASSERT_TRUE(editor.waitForStarted());
  EditorSession s;
  s.editor = findWindow(QStringLiteral("Built.qxs"));
  ASSERT_NE(s.editor, 0u);
  xdo({QStringLiteral("windowmove"), QString::number(s.editor), QStringLiteral("0"), QStringLiteral("0")});
  xdo({QStringLiteral("windowsize"), QString::number(s.editor), QStringLiteral("1270"), QStringLiteral("790")});
  ASSERT_NE(windowOfSize(QStringLiteral("Built.qxs"), QSize(1270, 790)), 0u);
  const QRect er = windowGeometry(s.editor);
  s.treeAt = er.topLeft() + QPoint(60, 45);
  grab(s.editor, kDialogShots, QStringLiteral("0_opened"));

  // The control panel under the main window's root: its background proposes 8 x 58.
  s.node(QStringLiteral("Main window"));
  s.menu(QStringLiteral("Down Return"));
  quint64 d = s.dialog(QStringLiteral("Add a container"));
  ASSERT_NE(d, 0u) << "the container dialog did not open";
  type(QStringLiteral("CP"));
  next(QStringLiteral("Bg"));
  next(QStringLiteral("640"));
  next();
  next(QStringLiteral("4"));
  next(QStringLiteral("30"));
  next(QStringLiteral("Ct"));
  s.ok(d, QStringLiteral("Add a container"), QStringLiteral("1_container"));

  // A panel in it.
  s.node(QStringLiteral("Container Ct"));
  s.menu(QStringLiteral("Down Right Down Down Down Down Return"));
  d = s.dialog(QStringLiteral("Add a panel"));
  ASSERT_NE(d, 0u) << "the panel dialog did not open";
  type(QStringLiteral("CP"));
  next(QStringLiteral("PosBg"));
  next();
  next();
  next();
  next(QStringLiteral("-196"));
  next(QStringLiteral("12"));
  next(QStringLiteral("Pos"));
  s.ok(d, QStringLiteral("Add a panel"), QStringLiteral("2_panel"));

  // Three buttons: each dialog opened anew from the container's menu.
  struct Btn {
    const char *area, *command, *x, *y, *w, *h;
  };
  // Commands are found by the list's type-ahead (a blank would open the list instead).
  const Btn btns[] = {{"BtnOpen", "Open", "6", "33", "22", nullptr},
                      {"BtnPlay", "Play/", "58", "31", nullptr, nullptr},
                      {"BtnNext", "Next", "88", "33", "22", nullptr}};
  int n = 0;
  for (const Btn &b : btns) {
    s.node(QStringLiteral("Container Ct"));
    s.menu(QStringLiteral("Down Right Return"));
    d = s.dialog(QStringLiteral("Add a button"));
    ASSERT_NE(d, 0u) << "the button dialog did not open";
    type(QStringLiteral("CP"));
    next(QLatin1String(b.area));
    next();  // the change-area button
    next(QLatin1String(b.command));
    next();  // the command-group button
    next();  // the container, chosen already
    next(QLatin1String(b.x));
    next(QLatin1String(b.y));
    next(b.w ? QLatin1String(b.w) : QString());
    // The button dialog stays open for more.
    s.ok(d, QStringLiteral("Add a button"), QStringLiteral("3_button%1").arg(++n), true);
  }

  // The seek bar.
  s.node(QStringLiteral("Container Ct"));
  s.menu(QStringLiteral("Down Right Down Down Return"));
  d = s.dialog(QStringLiteral("Add the seek bar"));
  ASSERT_NE(d, 0u) << "the seek bar dialog did not open";
  type(QStringLiteral("CP"));
  for (const char *a : {"SeekB", "CP", "SeekF", "CP", "SeekT", "CP", "H", "CP", "L"}) next(QLatin1String(a));
  for (const char *v : {"6", "3", "-202", "24", "14", "12"}) next(QLatin1String(v));
  next();
  next(QStringLiteral("SeekD"));
  s.ok(d, QStringLiteral("Add the seek bar"), QStringLiteral("4_seekbar"));

  // The volume slider.
  s.node(QStringLiteral("Container Ct"));
  s.menu(QStringLiteral("Down Right Down Down Down Return"));
  d = s.dialog(QStringLiteral("Add the volume slider"));
  ASSERT_NE(d, 0u) << "the slider dialog did not open";
  type(QStringLiteral("CP"));
  for (const char *a : {"SlideB", "CP", "SlideF", "CP", "SlideT"}) next(QLatin1String(a));
  for (const char *v : {"-210", "37", "56", "14", "10", "7"}) next(QLatin1String(v));
  s.ok(d, QStringLiteral("Add the volume slider"), QStringLiteral("5_slider"));

  // A text with the skin's drawn digits, in the panel.
  s.node(QStringLiteral("Panel Pos"));
  s.menu(QStringLiteral("Down Right Down Return"));
  d = s.dialog(QStringLiteral("Add a text"));
  ASSERT_NE(d, 0u) << "the text dialog did not open";
  type(QStringLiteral("{POS}>{DUR}"));
  next();  // the panel, chosen already
  for (const char *v : {"7", "4", "92", "9"}) next(QLatin1String(v));
  next();
  keys(QStringLiteral("space"));  // the drawn font; Tab passes over the other kind
  next(QStringLiteral("Digits"));
  s.ok(d, QStringLiteral("Add a text"), QStringLiteral("6_text"));

  grabUntil(s.editor, kDialogShots, QStringLiteral("7_editor"), [](const QImage &) { return true; });
  const QDateTime stamp = QFileInfo(skin).lastModified();
  focusedKey(s.editor, QStringLiteral("ctrl+s"));
  QElapsedTimer wait;
  wait.start();
  // The package is written whole to a temporary file and renamed.
  while (wait.elapsed() < 15000 && QFileInfo(skin).lastModified() == stamp) pause(100);
  editor.terminate();
  if (!editor.waitForFinished(10000)) editor.kill();

  // The archive is sound and holds what the dialogs made.
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), skin});
  ASSERT_TRUE(unzip.waitForFinished(20000));
  EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();
  SkinModel m;
  ASSERT_TRUE(load(m, skin));
  const auto &t = m.ControlTables;
  const SlotRef cp = m.FindParent(QStringLiteral("CtlPanel"));
  ASSERT_EQ(cp.kind, KindCtlDef) << "no control panel in the saved skin";
  const st_CTLDEF &c = t.CtlDefs[std::size_t(cp.index)];
  EXPECT_EQ(c.Width, 640);
  EXPECT_EQ(c.Height, 58);
  EXPECT_EQ(c.SplitX, 4);
  EXPECT_EQ(c.SplitY, 30);
  int panel = -1, buttons = 0, texts = 0;
  for (int i = 0; i < kMaxPanels; ++i)
    if (t.Panels[std::size_t(i)].Used && t.Panels[std::size_t(i)].Parent == cp) panel = i;
  ASSERT_GE(panel, 0) << "no panel in the control panel";
  EXPECT_EQ(t.Panels[std::size_t(panel)].PosX, -196);
  EXPECT_EQ(t.Panels[std::size_t(panel)].Width, 120);
  QString links;
  for (const auto &b : t.GfxBtns)
    if (b.Used && b.Parent == cp) {
      ++buttons;
      links += QString::fromUtf8(commandTable()[std::size_t(b.Link)].Name) + QLatin1Char(' ');
    }
  EXPECT_EQ(buttons, 3) << links.toStdString();
  EXPECT_TRUE(links.contains(QLatin1String("App.SuperPlay"))) << links.toStdString();
  for (const auto &x : t.Texts)
    if (x.Used && x.Parent == SlotRef{KindPanel, panel}) {
      ++texts;
      EXPECT_EQ(x.FontID, QStringLiteral("Digits"));
      EXPECT_EQ(x.Text, QStringLiteral("{POS}>{DUR}"));
      EXPECT_EQ(x.Height, 9);
    }
  EXPECT_EQ(texts, 1);
  EXPECT_TRUE(t.Seekers[0].Used && t.Seekers[0].Parent == cp);
  EXPECT_EQ(t.Seekers[0].Width, -202);
  EXPECT_EQ(QString::fromUtf8(commandTable()[std::size_t(t.Seekers[0].Link)].Name), QStringLiteral("Player.Seeker"));
  EXPECT_TRUE(t.Sliders[0].Used && t.Sliders[0].Parent == cp);
  EXPECT_EQ(QString::fromUtf8(commandTable()[std::size_t(t.Sliders[0].Link)].Name), QStringLiteral("Audio.Volume"));

  // The player draws the skin: the Open and Next buttons 82 pixels apart, as placed.
  QImage all, open, nextCell;
  CopyAreaToBitmap(m, &all, QStringLiteral("CP"), QStringLiteral("BtnOpen"));
  open = all.copy(0, 0, 22, 22);
  CopyAreaToBitmap(m, &all, QStringLiteral("CP"), QStringLiteral("BtnNext"));
  nextCell = all.copy(0, 0, 22, 22);
  QDir().mkpath(prog + QStringLiteral("/Skins"));
  ASSERT_TRUE(QFile::copy(skin, prog + QStringLiteral("/Skins/Built.qxs")));
  QProcess player;
  player.setProcessEnvironment(env);
  player.start(prog + QStringLiteral("/QX"), {QStringLiteral("/SKIN=Built.qxs")});
  ASSERT_TRUE(player.waitForStarted());
  const quint64 p = findWindow(QStringLiteral("^Velvane [0-9]"), 20000);
  ASSERT_NE(p, 0u);
  QPoint qOpen, qNext;
  grabUntil(p, kDialogShots, QStringLiteral("8_player"), [&](const QImage &shot) {
    qOpen = findPicture(shot, open);
    qNext = findPicture(shot, nextCell);
    return qOpen.x() >= 0 && qNext.x() >= 0;
  }, 20000);
  EXPECT_GE(qOpen.x(), 0) << "the player does not show the Open button";
  EXPECT_EQ(qNext - qOpen, QPoint(82, 0));
  key(p, QStringLiteral("Escape"));
  player.terminate();
  if (!player.waitForFinished(10000)) player.kill();
  player.waitForFinished();
}

}  // namespace
