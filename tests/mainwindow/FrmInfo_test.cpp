// The media information window and its grid: parsing the information text, the row chosen at
// opening, marks and the clipboard texts.
#include "mainwindow/FileInfoGrid.h"
#include "mainwindow/FrmInfo.h"

#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "core/DefaultPrefs.h"
#include "core/XMLPrefs.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include "WidgetInput.h"

#include <gtest/gtest.h>

namespace S = qx::settings;

namespace {

QList<TInfoRow> rowsOf(int n, int codecAt = -1) {
  QList<TInfoRow> rows;
  for (int i = 0; i < n; ++i) rows << TInfoRow{i == codecAt ? QStringLiteral("Codec") : QStringLiteral("Name %1").arg(i),
                                              QString::number(i), false};
  return rows;
}

void clickRow(TQXFileInfoGrid &grid, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  const QRect r = grid.visualRect(grid.model()->index(row, 1));
  widgetinput::click(grid.viewport(), r.center(), mods);
}

}  // namespace

TEST(FrmInfo, ParsesLinesIntoNameValueRows) {
  const struct {
    const char *text;
    QList<TInfoRow> rows;
  } cases[] = {
      {"Format: Matroska\r\nStream: Video", {{"Format", "Matroska", false}, {"Stream", "Video", true}}},
      {"Codec:\r\n", {{"Codec", "", false}, {"", "", false}}},  // ends in its colon; empty last line
      {"  no colon here  ", {{"", "no colon here", false}}},
      {"Time: 0:01:02", {{"Time", "0:01:02", false}}},  // only the first colon splits
      {"Video Stream #1: x\r\n\r\nb: c", {{"Video Stream #1", "x", true}, {"", "", false}, {"b", "c", false}}},
      {"", {}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ParseInfoText(QString::fromUtf8(c.text), QStringLiteral("Stream")), c.rows) << c.text;
}

TEST(FrmInfo, ChoosesTheRowShownFirst) {
  const struct {
    int rows, codecAt, expected;
  } cases[] = {
      {20, -1, 15},  // no codec row in a long list
      {10, 5, 0},    // a short list always opens at the top
      {16, 3, 3},    // the codec row
      {15, -1, 0},   // exactly 15 rows without a codec row
      {16, 0, 15},   // a codec row at the top counts as none
      {0, -1, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(InitialInfoRow(rowsOf(c.rows, c.codecAt), QStringLiteral("Codec")), c.expected)
        << c.rows << " rows, codec at " << c.codecAt;
}

TEST(FileInfoGrid, MarksAndSelectionText) {
  TQXFileInfoGrid grid;
  grid.resize(400, 400);
  for (int i = 0; i < 6; ++i) grid.AddRow(QStringLiteral("n%1").arg(i), QStringLiteral("v%1").arg(i), QString(), i == 2);
  EXPECT_EQ(grid.rowCount(), 6);
  EXPECT_TRUE(grid.Style(2)->Bold);
  EXPECT_EQ(grid.Style(0)->Color, TRowStyle::kDefaultColor);
  grid.show();
  widgetinput::waitUntil([&] { return grid.isVisible(); });

  clickRow(grid, 1);
  clickRow(grid, 4, Qt::ControlModifier);
  clickRow(grid, 5, Qt::ControlModifier);
  EXPECT_TRUE(grid.Style(1)->Marked);
  EXPECT_TRUE(grid.Style(4)->Marked && grid.Style(5)->Marked);
  // One row selected and two others marked: three lines in row order.
  grid.selectRow(3);
  EXPECT_EQ(grid.GetSelectionText(), QStringLiteral("n1: v1\r\nn3: v3\r\nn4: v4\r\nn5: v5\r\n"));
  clickRow(grid, 5, Qt::ControlModifier);  // Ctrl+click flips one mark only
  EXPECT_FALSE(grid.Style(5)->Marked);
  EXPECT_TRUE(grid.Style(4)->Marked);
  clickRow(grid, 0);  // a plain click leaves exactly one mark
  for (int r = 0; r < 6; ++r) EXPECT_EQ(grid.Style(r)->Marked, r == 0) << r;

  // Several rows selected: exactly those rows.
  grid.clearSelection();
  grid.setRangeSelected(QTableWidgetSelectionRange(2, 0, 3, 1), true);
  EXPECT_EQ(grid.GetSelectionText(), QStringLiteral("n2: v2\r\nn3: v3\r\n"));

  // After Clear the first row added reuses the one row left.
  grid.Clear();
  EXPECT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(grid.Style(0), nullptr);
  grid.AddRow(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("hint"), false);
  EXPECT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(grid.item(0, 1)->toolTip(), QStringLiteral("hint"));
}

TEST(FrmInfo, FillsSelectsAndCopies) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
  TSystemHelper helper;
  TfrInfo window(nullptr, prefs, helper);
  QString text = QStringLiteral("Format: Matroska\r\nFile size: 1 MB");
  for (int i = 0; i < 18; ++i) text += QStringLiteral("\r\nTag %1: %2").arg(i).arg(QString(10000, QLatin1Char('x')));
  window.Fill(text);
  EXPECT_EQ(window.Grid()->rowCount(), 20);
  EXPECT_EQ(window.Grid()->currentRow(), 15);
  EXPECT_EQ(window.Grid()->item(0, 0)->text(), QStringLiteral("Format"));

  window.CopyAll();
  const QString all = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(all.startsWith(QStringLiteral("Format: Matroska\r\nFile size: 1 MB\r\n")));
  EXPECT_EQ(all.count(QStringLiteral("\r\n")), 20);

  window.Fill(QStringLiteral("Format: AVI\r\nCodec: h264\r\nno name"));
  EXPECT_EQ(window.Grid()->rowCount(), 3);
  EXPECT_EQ(window.Grid()->currentRow(), 0);
  window.CopyAll();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Format: AVI\r\nCodec: h264\r\n no name\r\n"));
  window.CopySelection();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Format: AVI\r\n"));

  // The size is kept at every close.
  window.resize(700, 500);
  window.reject();
  EXPECT_EQ(S::Info_Width.get(prefs), 700);
  EXPECT_EQ(S::Info_Height.get(prefs), 500);
}
