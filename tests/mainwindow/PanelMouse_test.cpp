// The mouse on the control panel, the playlist panel and the grid: where a dragged window
// lands near the work area's edges, what the middle and right buttons do, the position
// text's double click, and the wide playlist.
#include "core/CommandCatalogue.h"
#include "core/XMLPrefs.h"
#include "mainwindow/MainSettingsCache.h"
#include "mainwindow/PanelMouse.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(DraggedWindowPosition, StickyEdgesAndTheWorkArea) {
  const QRect work(0, 0, 1280, 770);  // a panel of 30 pixels below
  const QSize size(400, 300);
  const int snap = 1280 / 85;  // 15
  struct Case {
    const char *name;
    QPoint proposed;
    bool sticky, noCross;
    QPoint expected;
  } cases[] = {
      {"free", {100, 100}, true, false, {100, 100}},
      {"near the left", {14, 100}, true, false, {0, 100}},
      {"just out of reach", {15, 100}, true, false, {15, 100}},
      {"near the right and bottom", {1280 - 400 + 10, 770 - 300 - 5}, true, false, {880, 470}},
      {"beyond the left, sticky only", {-40, 100}, true, false, {-40, 100}},
      {"beyond the left, both", {-40, 100}, true, true, {0, 100}},
      {"below the area, both", {100, 600}, true, true, {100, 470}},
      {"clamped only", {-40, 900}, false, true, {0, 470}},
      {"clamped only, inside", {30, 30}, false, true, {30, 30}},
      {"neither", {-40, 900}, false, false, {-40, 900}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(DraggedWindowPosition(c.proposed, size, work, snap, c.sticky, c.noCross), c.expected) << c.name;
}

class PanelMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml"));
    window.resize(800, 500);
    control.setObjectName(QStringLiteral("pnControl"));
    row.setObjectName(QStringLiteral("pnStandard"));
    row.setParent(&control);
    TPanelMouse::Hooks h;
    h.window = [this] { return &window; };
    h.prefs = [this] { return &prefs; };
    h.execute = [this](int id) { commands << id; };
    h.hidePlayList = [this] { ++hidden; };
    h.repaintGrid = [] {};
    h.posTextRect = [] { return QRect(100, 10, 80, 20); };
    h.settings = &cache;
    h.playListWidth = [this] { return width; };
    h.setPlayListWidth = [this](int w) { width = w; };
    h.windowWidth = [this] { return window.width(); };
    h.minPlayListWidth = [] { return 155; };
    h.fullScreen = [this] { return fullScreen; };
    h.playListVisible = [this] { return shown; };
    h.hasVideo = [this] { return video; };
    h.audioSkin = [this] { return audioSkin; };
    h.loadedFile = [this] { return loaded; };
    h.audioMasks = [] { return QStringLiteral("*.mp3;*.ogg;*.flac;"); };
    mouse = std::make_unique<TPanelMouse>(h);
  }
  void send(QWidget *to, QEvent::Type type, Qt::MouseButton button, QPoint at = {5, 5},
            Qt::MouseButtons held = {}) {
    QMouseEvent e(type, at, to->mapToGlobal(at), button,
                  type == QEvent::MouseButtonRelease ? held : (held | button), Qt::NoModifier);
    mouse->ControlPanelEvent(to, &e);
  }

  CXMLPrefs prefs;
  TMainSettingsCache cache;
  QWidget window, control, row;
  std::unique_ptr<TPanelMouse> mouse;
  QList<int> commands;
  int hidden = 0;
  int width = 300;
  bool fullScreen = false, shown = true, video = false, audioSkin = false;
  QString loaded;
};

TEST_F(PanelMouseTest, MiddleButtonSwitchesFullScreenOrThePlaylist) {
  send(&control, QEvent::MouseButtonPress, Qt::MiddleButton);
  send(&row, QEvent::MouseButtonPress, Qt::MiddleButton);
  EXPECT_EQ(commands, QList<int>({Cmd::FullScreen, Cmd::PlayList}));
}

TEST_F(PanelMouseTest, DoubleClickOnThePositionTextFlipsRemainingTime) {
  ASSERT_FALSE(prefs.GetBool(QStringLiteral("FrontEnd.ReversePlayTime")));
  // Elsewhere on the panel: nothing.
  send(&control, QEvent::MouseButtonDblClick, Qt::LeftButton, {20, 20});
  send(&control, QEvent::MouseButtonRelease, Qt::LeftButton, {20, 20});
  EXPECT_FALSE(prefs.GetBool(QStringLiteral("FrontEnd.ReversePlayTime")));
  // Inside the text, twice.
  for (bool expected : {true, false}) {
    send(&control, QEvent::MouseButtonDblClick, Qt::LeftButton, {120, 20});
    send(&control, QEvent::MouseButtonRelease, Qt::LeftButton, {120, 20});
    EXPECT_EQ(prefs.GetBool(QStringLiteral("FrontEnd.ReversePlayTime")), expected);
    EXPECT_EQ(cache.Bool(qx::settings::FrontEnd_ReversePlayTime), expected);
  }
  // A single click inside it changes nothing.
  send(&control, QEvent::MouseButtonPress, Qt::LeftButton, {120, 20});
  send(&control, QEvent::MouseButtonRelease, Qt::LeftButton, {120, 20});
  EXPECT_FALSE(prefs.GetBool(QStringLiteral("FrontEnd.ReversePlayTime")));
}

TEST_F(PanelMouseTest, GridButtons) {
  auto release = [](Qt::MouseButton b, Qt::MouseButtons held) {
    return QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), b, held, Qt::NoModifier);
  };
  // Right button while the left one is held: the hints switch, and nothing else answers.
  QMouseEvent rightWithLeft = release(Qt::RightButton, Qt::LeftButton);
  EXPECT_TRUE(mouse->GridMouseUp(&rightWithLeft));
  EXPECT_TRUE(cache.Bool(qx::settings::Zarar_ShowHintPL));
  EXPECT_TRUE(prefs.GetBool(QStringLiteral("Zarar.ShowHintPL")));

  // The middle button widens the panel to the window less 200, and the next one restores it.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::MiddleButton, Qt::MiddleButton,
                    Qt::NoModifier);
  QMouseEvent middle = release(Qt::MiddleButton, {});
  mouse->GridMouseDown(&press);
  EXPECT_TRUE(mouse->GridMouseUp(&middle));
  EXPECT_EQ(width, 600);
  mouse->GridMouseDown(&press);
  mouse->GridMouseUp(&middle);
  EXPECT_EQ(width, 300);
  // A saved width below 200 comes back as 200.
  width = 120;
  mouse->GridMouseDown(&press);
  mouse->GridMouseUp(&middle);
  mouse->GridMouseDown(&press);
  mouse->GridMouseUp(&middle);
  EXPECT_EQ(width, 200);

  // A right release hides the playlist only with "Playlist.ShowOnMouseRClick" on.
  QMouseEvent right = release(Qt::RightButton, {});
  EXPECT_FALSE(mouse->GridMouseUp(&right));
  EXPECT_EQ(hidden, 0);
  prefs.SetBool(QStringLiteral("Playlist.ShowOnMouseRClick"), true);
  EXPECT_TRUE(mouse->GridMouseUp(&right));
  EXPECT_EQ(hidden, 1);
}

TEST_F(PanelMouseTest, DragMovesTheWindowUnlessRefused) {
  window.move(300, 200);
  prefs.SetBool(QStringLiteral("FrontEnd.Sticky"), false);
  mouse->StartDrag(QPoint(500, 500));
  mouse->DragTo(QPoint(520, 470));
  EXPECT_EQ(window.pos(), QPoint(320, 170));
  mouse->EndDrag();
  mouse->DragTo(QPoint(600, 600));
  EXPECT_EQ(window.pos(), QPoint(320, 170));
}

// The middle button on the grid in the audio-list mode ("Zarar.Skin.MinAudioList"): in the audio
// skin with no video the panel takes the window's width less 15 at once; elsewhere the first
// click widens by the loaded file's kind (an audio file or none: less 15, in full screen less
// 200; a film: less 200) and the second gives the old width back.
TEST_F(PanelMouseTest, WidePlaylistInTheAudioListMode) {
  struct Case {
    const char *name;
    bool audioList, skin, video, full;
    const char *file;
    int first, second;
  };
  const Case cases[] = {
      {"audio skin, nothing plays", true, true, false, false, "", 785, 785},
      {"audio skin, full screen", true, true, false, true, "", 600, 300},
      {"audio skin, a film", true, true, true, false, "/m/film.mkv", 600, 300},
      {"other skin, an audio file", true, false, false, false, "/m/song.MP3", 785, 300},
      {"other skin, full screen", true, false, false, true, "/m/song.mp3", 600, 300},
      {"other skin, a film", true, false, false, false, "/m/film.mkv", 600, 300},
      {"other skin, a name like an audio mask", true, false, false, false, "/m/x.mp", 600, 300},
      {"mode off", false, true, false, false, "", 600, 300},
  };
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::MiddleButton, Qt::MiddleButton,
                    Qt::NoModifier);
  QMouseEvent middle(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::MiddleButton, {}, Qt::NoModifier);
  for (const Case &c : cases) {
    SetUp();  // a fresh handler: the wide flag starts off
    width = 300;
    cache.SetInt(qx::settings::Zarar_Skin_MinAudioList, c.audioList ? 1 : 0);
    audioSkin = c.skin;
    video = c.video;
    fullScreen = c.full;
    loaded = QLatin1String(c.file);
    mouse->GridMouseDown(&press);
    mouse->GridMouseUp(&middle);
    EXPECT_EQ(width, c.first) << c.name;
    mouse->GridMouseDown(&press);
    mouse->GridMouseUp(&middle);
    EXPECT_EQ(width, c.second) << c.name;
  }
  // With the panel hidden the audio-list mode leaves its width alone.
  SetUp();
  width = 300;
  cache.SetInt(qx::settings::Zarar_Skin_MinAudioList, 1);
  shown = false;
  mouse->GridMouseDown(&press);
  mouse->GridMouseUp(&middle);
  EXPECT_EQ(width, 300);
}

}  // namespace
