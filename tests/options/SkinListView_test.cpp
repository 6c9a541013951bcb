// The owner-drawn skin and language lists: entry height, scroll steps and the link's rectangle
// as rules; then a shown list: scrolling an entry into view, the wheel step, the keys, a click
// on the link (opens, does not select, a double click there does not accept), and what is
// painted (current tint, selection gloss, preview, the language labels) checked by pixels.
#include "options/SkinListView.h"
#include "skin/DrawUtils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace qx::options;
using Mode = SkinListView::Mode;

namespace {

TEST(SkinListRules, HeightStepFactorLinkAndLanguageVersion) {
  struct H {
    Mode mode;
    int m, preview, want;
  } heights[] = {{Mode::Skins, 13, 150, 158}, {Mode::Skins, 13, 92, 100}, {Mode::Skins, 20, 92, 140},
                 {Mode::Languages, 13, 150, 52}};
  for (const H &h : heights) EXPECT_EQ(SkinListView::ItemHeightFor(h.mode, h.m, h.preview), h.want) << h.m << " " << h.preview;

  struct L {
    Mode mode;
    int itemHeight;
    double factor;
    int want;
  } steps[] = {{Mode::Skins, 100, 0.2, 20}, {Mode::Skins, 120, 5, 500}, {Mode::Skins, 30, 0.2, 10},
               {Mode::Skins, 100, 1.0 / 3.0, 33}, {Mode::Skins, 158, 1, 158}, {Mode::Languages, 100, 5, 20},
               {Mode::Languages, 52, 0.2, 20}};
  for (const L &l : steps) EXPECT_EQ(SkinListView::LineStepFor(l.mode, l.itemHeight, l.factor), l.want) << l.itemHeight << " x " << l.factor;

  const double factors[] = {0.2, 0.25, 1.0 / 3.0, 0.5, 1, 2, 3, 4, 5};
  for (int i = 0; i < 9; ++i) {
    double f = -1;
    ASSERT_TRUE(SkinListView::ScrollFactorForIndex(i, &f));
    EXPECT_DOUBLE_EQ(f, factors[i]);
  }
  for (int bad : {-1, 9, 1000}) {
    double f = 7;
    EXPECT_FALSE(SkinListView::ScrollFactorForIndex(bad, &f));
    EXPECT_EQ(f, 7) << "an index outside the choices leaves the factor alone";
  }

  // Entry 2 of 100 pixels scrolled by 30 starts at 170; text 80 x 14: the fourth line, at
  // 170 + 4 (inset) + 100 - 3 x 14, right of the preview column (161 + 8).
  EXPECT_EQ(SkinListView::LinkRectFor(2, 100, 30, 161, QSize(80, 14)), QRect(169, 232, 80, 14));
  EXPECT_EQ(SkinListView::LinkRectFor(0, 158, 0, 200, QSize(50, 20)), QRect(208, 158 - 60 + 4, 50, 20));

  struct V {
    const char *file;
    bool old;
  } versions[] = {{"4.6.5", false}, {" 4.6.5 ", false}, {"465", false}, {"4.6.4", true}, {"", true},
                  {"4.6.5b", true}, {"-4.6.5", true}, {"99999999999999999999999", true}};
  for (const V &v : versions) EXPECT_EQ(SkinListView::IsOldLanguage(QString::fromLatin1(v.file), QStringLiteral("4.6.5")), v.old) << v.file;
  EXPECT_FALSE(SkinListView::IsOldLanguage(QString(), QString())) << "both empty count as 0";
}

// A shown skin list whose entries are 100 pixels high in a 150-pixel view.
class ShownList : public ::testing::Test {
 protected:
  void SetUp() override {
    QFont f = list.font();
    f.setPixelSize(10);
    list.setFont(f);
    list.SetPreviewSize(161, 92);
    ASSERT_EQ(list.ItemHeight(), 100);
    list.resize(400, 150 + 2 * list.frameWidth());
    list.show();
    QApplication::processEvents();
    ASSERT_EQ(list.viewport()->height(), 150);
  }
  void fill(int n) {
    for (int i = 0; i < n; ++i)
      list.AddSkin(QStringLiteral("s%1").arg(i), QImage(), QStringLiteral("Skin %1").arg(i), QStringLiteral("by A"),
                   QStringLiteral("1.0"), QStringLiteral("https://example.org/%1").arg(i), QStringLiteral("note"));
    QApplication::processEvents();
  }
  void mouse(QEvent::Type type, const QPoint &at) {
    QMouseEvent e(type, QPointF(at), list.viewport()->mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &e);
  }
  void wheel(int delta) {
    const QPointF at(200, 75);
    QWheelEvent e(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &e);
  }
  void press(int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&list, &e);
  }
  QImage shot() {
    QApplication::processEvents();
    return list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  SkinListView list{Mode::Skins};
};

TEST_F(ShownList, SelectingScrollsTheEntryIntoViewAndTheWheelMovesByTheStep) {
  fill(5);
  list.setCurrentRow(4);
  QApplication::processEvents();
  EXPECT_EQ(list.TopOffset(), 350) << "the last entry's bottom meets the view's bottom";
  list.setCurrentRow(0);
  QApplication::processEvents();
  EXPECT_EQ(list.TopOffset(), 0);

  list.SetScrollFactor(0.2);
  wheel(-120);
  EXPECT_EQ(list.TopOffset(), 20);
  wheel(-120);
  wheel(120);
  EXPECT_EQ(list.TopOffset(), 20);
  EXPECT_EQ(list.verticalScrollBar()->singleStep(), 20) << "the scroll bar's arrows move as far";
  list.SetScrollFactor(5);
  wheel(-120);
  EXPECT_EQ(list.TopOffset(), 350) << "kept within the contents";
  wheel(120);
  EXPECT_EQ(list.TopOffset(), 0);

  SkinListView langs(Mode::Languages);
  EXPECT_EQ(langs.LineStep(), 20);
  langs.SetScrollFactor(5);
  EXPECT_EQ(langs.LineStep(), 20);
}

TEST_F(ShownList, KeysMoveBetweenEntriesAndEnterAccepts) {
  fill(3);
  int accepted = 0;
  QObject::connect(&list, &SkinListView::AcceptItem, [&] { ++accepted; });
  press(Qt::Key_Return);
  EXPECT_EQ(accepted, 0) << "nothing selected";
  struct Step {
    int key, want;
  } steps[] = {{Qt::Key_Down, 0}, {Qt::Key_Up, 0}, {Qt::Key_Right, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2},
               {Qt::Key_Left, 1}, {Qt::Key_Up, 0}, {Qt::Key_Left, 0}};
  for (const Step &s : steps) {
    press(s.key);
    EXPECT_EQ(list.currentRow(), s.want) << "key " << s.key;
  }
  press(Qt::Key_Enter);
  EXPECT_EQ(accepted, 1);

  list.SetCurrentIndex(1);
  EXPECT_EQ(list.CurrentIndex(), 1);
  list.SetCurrentIndex(7);
  EXPECT_EQ(list.CurrentIndex(), -1) << "an index past the list clears the mark";
}

TEST_F(ShownList, TheLinkOpensWithoutSelectingAndAClickElsewhereSelects) {
  fill(3);
  QStringList urls;
  int accepted = 0;
  QObject::connect(&list, &SkinListView::UrlClicked, [&](const QString &u) { urls << u; });
  QObject::connect(&list, &SkinListView::AcceptItem, [&] { ++accepted; });
  list.setCurrentRow(1);
  list.verticalScrollBar()->setValue(0);
  const QRect link = list.LinkRect(0);
  ASSERT_FALSE(link.isEmpty());
  EXPECT_EQ(link.left(), 169);
  {
    // The rectangle covers the drawn link: its text shows there, and the line above it is
    // the version line, not the link.
    const QImage img = shot();
    int ink = 0;
    for (int y = link.top(); y <= link.bottom(); ++y)
      for (int x = link.left(); x <= link.right(); ++x) ink += qGray(img.pixel(x, y)) < 225;
    EXPECT_GT(ink, link.width()) << "the link text is inside its rectangle";
  }
  mouse(QEvent::MouseMove, link.center());
  EXPECT_EQ(list.HoverIndex(), 0);
  EXPECT_EQ(list.LinkIndex(), 0);
  EXPECT_EQ(list.viewport()->cursor().shape(), Qt::PointingHandCursor);
  mouse(QEvent::MouseButtonPress, link.center());
  mouse(QEvent::MouseButtonRelease, link.center());
  mouse(QEvent::MouseButtonDblClick, link.center());
  EXPECT_EQ(urls, QStringList{QStringLiteral("https://example.org/0")});
  EXPECT_EQ(list.currentRow(), 1) << "the link does not select";
  EXPECT_EQ(accepted, 0) << "a double click on the link does not accept";

  // Beside the link text, on the same entry: selects it, a double click accepts.
  const QPoint beside(link.right() + 40, link.center().y());
  mouse(QEvent::MouseMove, beside);
  EXPECT_EQ(list.LinkIndex(), -1);
  EXPECT_NE(list.viewport()->cursor().shape(), Qt::PointingHandCursor);
  mouse(QEvent::MouseButtonPress, beside);
  EXPECT_EQ(list.currentRow(), 0);
  mouse(QEvent::MouseButtonDblClick, beside);
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(urls.size(), 1);

  // Leaving clears the hover.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(list.viewport(), &leave);
  EXPECT_EQ(list.HoverIndex(), -1);
  EXPECT_EQ(list.LinkIndex(), -1);
}

TEST_F(ShownList, AClickBelowTheLastEntryClearsTheSelection) {
  fill(1);
  list.setCurrentRow(0);
  mouse(QEvent::MouseButtonPress, QPoint(200, 120));
  EXPECT_EQ(list.currentRow(), -1);
  EXPECT_TRUE(list.selectedItems().isEmpty());
}

TEST_F(ShownList, PaintsTheCurrentTintTheSelectionGlossThePreviewAndTheEmptyRest) {
  QImage red(40, 20, QImage::Format_RGB32);
  red.fill(Qt::red);
  list.AddSkin(QStringLiteral("a"), red, QStringLiteral("A"), QString(), QString(), QString(), QString());
  list.AddSkin(QStringLiteral("b"), QImage(), QStringLiteral("B"), QString(), QString(), QString(), QString());
  list.setCurrentRow(1);
  list.SetCurrentIndex(0);
  list.clearFocus();
  list.verticalScrollBar()->setValue(0);
  const QImage img = shot();
  const TColorRef highlight = MakeColor(list.palette().color(QPalette::Highlight).red(),
                                        list.palette().color(QPalette::Highlight).green(),
                                        list.palette().color(QPalette::Highlight).blue());
  // Entry 0: current, not selected, not hovered: its left edge in the current tint, its last
  // row darkened by 100 at the left.
  EXPECT_EQ(QColor(img.pixel(1, 1)), ColorRefToQColor(ShiftColor(highlight, 180)));
  EXPECT_EQ(QColor(img.pixel(0, 99)), ColorRefToQColor(ShiftColor(ShiftColor(highlight, 180), -100)));
  // The preview stretched into 161 x 92 at (4, 4): red in its middle.
  EXPECT_EQ(QColor(img.pixel(4 + 80, 4 + 46)), QColor(Qt::red));
  EXPECT_EQ(QColor(img.pixel(4 + 159, 4 + 90)), QColor(Qt::red));
  // Entry 1, selected: the gloss is neither white nor the current tint.
  const QColor selected(img.pixel(300, 110));
  EXPECT_NE(selected, QColor(Qt::white));
  EXPECT_NE(selected, ColorRefToQColor(ShiftColor(highlight, 180)));
  // Entry 1 has no preview: a frame, white inside.
  EXPECT_EQ(QColor(img.pixel(4 + 80, 100 + 30)), QColor(Qt::white));

  // Hovered: a gloss, no longer the flat tint.
  mouse(QEvent::MouseMove, QPoint(300, 10));
  EXPECT_NE(QColor(shot().pixel(1, 1)), ColorRefToQColor(ShiftColor(highlight, 180)));

  // An empty list paints only its background.
  list.clear();
  const QImage empty = shot();
  for (const QPoint &p : {QPoint(1, 1), QPoint(200, 75), QPoint(380, 149)}) EXPECT_EQ(QColor(empty.pixel(p)), QColor(Qt::white));
  EXPECT_TRUE(list.verticalScrollBar()->isVisible()) << "the bar stays";
}

// Counts the pixels of one exact colour in a rectangle.
int countColour(const QImage &img, const QRect &r, QColor c) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += QColor(img.pixel(x, y)) == c;
  return n;
}

TEST(LanguageList, OldEntriesAreGreyWithTheirLabelAndInternalOnesRed) {
  SkinListView list(Mode::Languages);
  QFont f = list.font();
  f.setPixelSize(14);
  list.setFont(f);
  list.resize(400, 300);
  list.AddLanguage(QStringLiteral("english"), QStringLiteral("English"), QStringLiteral("Ann"), QString(), false, false);
  list.AddLanguage(QStringLiteral("old"), QStringLiteral("Oldish"), QStringLiteral("Bob"), QStringLiteral("Cy"), true, false);
  list.AddLanguage(QStringLiteral("int"), QStringLiteral("Inside"), QStringLiteral("Dee"), QString(), false, true);
  list.show();
  QApplication::processEvents();
  const QImage img = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int ih = list.ItemHeight(), h = list.fontMetrics().height(), w = list.viewport()->width();
  ASSERT_EQ(ih, 4 * h);
  auto firstLine = [&](int row, bool right) {
    return right ? QRect(w / 2, row * ih + 4, w / 2 - 4, h) : QRect(4, row * ih + 4, w / 2 - 4, h);
  };
  const QColor grey(128, 128, 128), red(Qt::red);
  EXPECT_EQ(countColour(img, firstLine(0, true), grey), 0) << "no label on a current file";
  EXPECT_GT(countColour(img, firstLine(1, false), grey), 0) << "an old file's name in grey";
  EXPECT_GT(countColour(img, firstLine(1, true), grey), 0) << "\"Old Version\" at the right";
  EXPECT_GT(countColour(img, firstLine(2, false), red), 0);
  EXPECT_GT(countColour(img, firstLine(2, true), red), 0) << "\"internal\" at the right";
  EXPECT_EQ(countColour(img, firstLine(0, false), red) + countColour(img, firstLine(1, false), red), 0);
  // The second line of the old file, in silver, names who updated it.
  EXPECT_GT(countColour(img, QRect(4, ih + 4 + h, w / 2, h), QColor(192, 192, 192)), 0);
}

}  // namespace
