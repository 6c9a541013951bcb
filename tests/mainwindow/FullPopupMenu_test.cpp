// The context menu on screen: drawn in the skin's menu colours, separators as one-pixel lines,
// nothing opening for an empty tree, and a click running its item once the menu has closed.
#include "RecordingPopupEnv.h"
#include "mainwindow/FullPopupMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class RecordingEnv : public RecordingPopupEnv {
 public:
  void PostCommand(int command) override { done << QStringLiteral("post %1").arg(command); }
  void Log(const QString &line) override { done << line; }
  QStringList done;
};

// A skin colour column with seven distinct colours.
QImage colourColumn() {
  const QColor colours[] = {QColor(30, 33, 39),  QColor(215, 219, 224), QColor(106, 112, 122), QColor(61, 155, 255),
                            QColor(255, 255, 255), QColor(36, 54, 77),  QColor(200, 50, 60)};
  QImage area(1, 7, QImage::Format_RGB32);
  for (int y = 0; y < 7; ++y) area.setPixelColor(0, y, colours[y]);
  return area;
}

bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 12;
}

// Rows of the image (inside its one-pixel frame) holding the colour right of the icon column.
QList<int> rowsWith(const QImage &img, QColor c) {
  QList<int> rows;
  for (int y = 1; y < img.height() - 1; ++y)
    for (int x = 25; x < img.width() - 2; ++x)
      if (near(img.pixelColor(x, y), c)) {
        rows << y;
        break;
      }
  return rows;
}

class PopupDrawTest : public ::testing::Test {
 protected:
  TMenuNode tree() {
    TMenuNode root;
    TMenuNode a;
    a.caption = QStringLiteral("Open files\t Ctrl+O");
    a.command = Cmd::OpenFiles;
    a.id = Cmd::OpenFiles;
    root.children.push_back(a);
    TMenuNode sep;
    sep.caption = QStringLiteral("-");
    root.children.push_back(sep);
    TMenuNode off;
    off.caption = QStringLiteral("Disabled item");
    off.enabled = false;
    root.children.push_back(off);
    return root;
  }
  QWidget owner;
  TFullPopupMenu popup{&owner};
  RecordingEnv env;
};

TEST_F(PopupDrawTest, ItemsTakeTheSkinsColours) {
  const TMenuColors colours = TMenuColors::FromArea(colourColumn());
  popup.SetColors(colours);
  QMenu *menu = popup.MakeMenu(tree(), nullptr, env);
  menu->popup(QPoint(10, 10));
  QApplication::processEvents();
  const QImage plain = menu->grab().toImage();
  ASSERT_FALSE(plain.isNull());
  // The background everywhere right of the icon column, not the style's own.
  EXPECT_TRUE(near(plain.pixelColor(plain.width() - 4, 4), colours[TMenuColors::Background]));
  // Drawing marks the menu as showing.
  EXPECT_TRUE(popup.Showing);
  // The separator is one line of its colour; a disabled item's text takes the disabled colour.
  EXPECT_EQ(rowsWith(plain, colours[TMenuColors::Separator]).size(), 1);
  EXPECT_FALSE(rowsWith(plain, colours[TMenuColors::DisabledText]).isEmpty());
  EXPECT_FALSE(rowsWith(plain, colours[TMenuColors::Text]).isEmpty());

  // The item under the cursor is filled with the selection colour.
  menu->setActiveAction(menu->actions().first());
  QApplication::processEvents();
  const QImage selected = menu->grab().toImage();
  EXPECT_FALSE(rowsWith(selected, colours[TMenuColors::SelectedBackground]).isEmpty());
  EXPECT_TRUE(rowsWith(plain, colours[TMenuColors::SelectedBackground]).isEmpty());
  // A disabled item under the cursor is not framed.
  menu->setActiveAction(menu->actions().last());
  QApplication::processEvents();
  EXPECT_TRUE(rowsWith(menu->grab().toImage(), colours[TMenuColors::SelectedBackground]).isEmpty());
  delete menu;
}

TEST_F(PopupDrawTest, ShortColourAreaGivesTheDefaults) {
  QImage shortArea(1, 3, QImage::Format_RGB32);
  shortArea.fill(Qt::red);
  const TMenuColors c = TMenuColors::FromArea(shortArea);
  EXPECT_EQ(c[TMenuColors::Background], QColor(255, 255, 255));
  EXPECT_EQ(c[TMenuColors::Frame], QColor(61, 86, 159));
  EXPECT_EQ(c[TMenuColors::SelectedBackground], QColor(197, 209, 243));
  EXPECT_EQ(TMenuColors::FromArea(QImage())[TMenuColors::Separator], QColor(210, 210, 210));
}

TEST_F(PopupDrawTest, EmptyTreeOpensNothingAndClosingIsReported) {
  int closed = 0;
  popup.OnClosed = [&] { ++closed; };
  popup.Show(TMenuNode(), QPoint(5, 5), env);
  EXPECT_EQ(popup.Current(), nullptr);
  EXPECT_EQ(closed, 1);

  popup.Show(tree(), QPoint(5, 5), env);
  QMenu *menu = popup.Current();
  ASSERT_NE(menu, nullptr);
  // A click posts its command only once the menu has closed.
  menu->actions().first()->trigger();
  EXPECT_TRUE(env.done.isEmpty());
  menu->hide();
  EXPECT_EQ(closed, 2);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(env.done, (QStringList{QStringLiteral("post 50"), QStringLiteral("__Disable7")}));
  EXPECT_FALSE(popup.Showing);
}

TEST_F(PopupDrawTest, MnemonicsAreNotTakenFromCaptions) {
  TMenuNode root;
  TMenuNode a;
  a.caption = QStringLiteral("Tom & Jerry.mkv");
  a.action = [] {};
  root.children.push_back(a);
  QMenu *menu = popup.MakeMenu(root, nullptr, env);
  EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Tom && Jerry.mkv"));
  delete menu;
}

}  // namespace
