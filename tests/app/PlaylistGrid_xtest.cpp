// The playlist grid of the player program on a real X server, as a user meets it: a kept list
// of 150 entries in the skin's playlist colours, an entry with two bookmarks on three rows,
// selecting with Shift, dragging a block of three entries down two rows, deleting the playing
// entry's row with "Playlist.NotDeletePlayFile" on, and the jump-to-file window. Screenshots
// are written beside the test as grid_*.png.
#include "TestEnv.h"
#include "XProgram.h"

#include <QFile>
#include <QRegularExpression>

namespace {

using namespace xprogram;

const QString kGridShots = QStringLiteral("grid_");

// The grid's place in a screenshot: right of the splitter (a run of the splitter colour on
// the row `y`), from its first row of background or selection (the opened panel selects the
// cursor entry) downwards.
QRect gridArea(const QImage &shot, QRgb splitter, QRgb background, QRgb selection, int y) {
  int x = shot.width() - 1;
  while (x > 0 && !nearColour(shot.pixel(x, y), splitter, 6)) --x;
  const int left = x + 1;
  int top = 0;
  // Exactly the background or selection: the caption above is a shade away from them.
  const auto rowColour = [&](int at) { return shot.pixel(left + 1, at) & 0xFFFFFF; };
  while (top < shot.height() && rowColour(top) != (background & 0xFFFFFF) && rowColour(top) != (selection & 0xFFFFFF))
    ++top;
  return QRect(left, top, shot.width() - left, shot.height() - top);
}

// The rows of pixels (from `area`'s top) holding a pixel close to `color`.
QList<int> linesWith(const QImage &shot, const QRect &area, QRgb color, int height) {
  QList<int> ys;
  for (int y = area.top(); y < area.top() + height && y < shot.height(); ++y)
    for (int x = area.left() + 2; x < area.right() - 20; ++x)
      if (nearColour(shot.pixel(x, y), color, 30)) {
        ys << y - area.top();
        break;
      }
  return ys;
}

class PlaylistGridProgram : public ProgramTest {
 protected:
  // The kept list: 150 links to one clip, c001.mkv ... c150.mkv; the second entry has two
  // bookmarks; the first three have durations of the three time forms.
  void keepList() {
    dir = qxtest::freshDir(QStringLiteral("grid"));
    QString text;
    for (int i = 1; i <= 150; ++i) {
      const QString path = dir + QStringLiteral("/c%1.mkv").arg(i, 3, 10, QLatin1Char('0'));
      ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("clip.mkv")), path));
      const int dur = i == 1 ? 59000 : i == 2 ? 3599000 : i == 3 ? 3600000 : 4000;
      text += path + QStringLiteral("\r\n>D %1\r\n").arg(dur);
      if (i == 2) text += QStringLiteral(">B 00:00:01.000 first\r\n>B 00:00:02.000 second\r\n");
      text += QStringLiteral("\r\n");
    }
    qxtest::writeFile(dataFile(QStringLiteral("QX.qxp")), qxtest::utf16File(text));
  }
  // The entries of the kept list, in order (file names).
  QStringList keptNames() {
    const QByteArray bytes = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                            (bytes.size() - 2) / 2);
    QStringList names;
    for (const QString &line : text.split(QStringLiteral("\r\n")))
      if (line.startsWith(dir)) names << line.mid(dir.size() + 1);
    return names;
  }
  // Mouse input; the grid takes it in order, so each step acts on what the one before did.
  void mouse(const QStringList &args) { run(QStringLiteral("xdotool"), args); }
  QPoint onRow(quint64 w, int row, int x = 40) {
    const QRect g = windowGeometry(w);
    return g.topLeft() + QPoint(grid.left() + x, grid.top() + row * rowHeight + rowHeight / 2);
  }
  void clickRow(quint64 w, int row, const QString &modifier = QString()) {
    const QPoint p = onRow(w, row);
    QStringList args = {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
    if (!modifier.isEmpty()) args << QStringLiteral("keydown") << modifier;
    args << QStringLiteral("click") << QStringLiteral("1");
    if (!modifier.isEmpty()) args << QStringLiteral("keyup") << modifier;
    mouse(args);
  }
  QRgb rowColor(const QImage &shot, int row) const {
    return shot.pixel(grid.left() + 1, grid.top() + row * rowHeight + rowHeight / 2);
  }
  // Whether the rows `rows` show `color` in the shot.
  bool rowsIn(const QImage &shot, std::initializer_list<int> rows, QRgb color) const {
    for (int row : rows)
      if (!nearColour(rowColor(shot, row), color, 6)) return false;
    return true;
  }

  QString dir;
  QRect grid;
  int rowHeight = 0;
};

TEST_F(PlaylistGridProgram, GridInTheSkinColoursSelectsDragsAndDeletes) {
  const QList<QRgb> pl = skinPlayListColors();
  ASSERT_GE(pl.size(), 12) << "the built-in skin's Color.PL area";
  const QRgb background = pl[0], font = pl[1], selection = pl[3], bookmark = pl[7], splitter = pl[9];
  prepareSettings([](CXMLPrefs &p) {
    p.SetInteger(QStringLiteral("Playlist.InternalPlaylistWidth"), 320);
    p.SetBool(QStringLiteral("OnOpen.Resize"), false);
    // The clip's chapters would become bookmark rows under the playing entry.
    p.SetBool(QStringLiteral("OnOpen.BookMarkMkv"), false);
  });
  if (HasFatalFailure()) return;
  keepList();
  if (HasFatalFailure()) return;

  QProcess *p = start({});
  quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("p"));
  // The panel with its rows (a loaded machine takes a while to show it).
  QImage shot = xsession::grabUntil(
      w, QString(), kGridShots + QStringLiteral("shown"),
      [&](const QImage &s) {
        grid = gridArea(s, splitter, background, selection, s.height() / 3);
        return grid.width() > 200 && grid.top() < s.height() - 10 && !linesWith(s, grid, bookmark, 200).isEmpty();
      },
      15000);
  grid = gridArea(shot, splitter, background, selection, shot.height() / 3);
  ASSERT_GT(grid.width(), 200) << "the playlist panel is shown";
  // The first entry is the cursor's: the opened panel selects it.
  EXPECT_TRUE(nearColour(shot.pixel(grid.left() + 1, grid.top() + 3), selection, 6));

  // Entry rows in the font colour, the two bookmark rows under the second entry in the
  // bookmark colour: runs of text lines, top down, are entry, entry, bookmark, bookmark, entry.
  const QList<int> fontLines = linesWith(shot, grid, font, 200);
  const QList<int> markLines = linesWith(shot, grid, bookmark, 200);
  ASSERT_FALSE(fontLines.isEmpty());
  ASSERT_FALSE(markLines.isEmpty()) << "bookmark rows";
  // The row pitch: the two bookmark rows are drawn alike, one row apart.
  int second = 1;
  while (second < markLines.size() && markLines[second] == markLines[second - 1] + 1) ++second;
  ASSERT_LT(second, markLines.size()) << "two bookmark rows";
  rowHeight = markLines[second] - markLines.first();
  ASSERT_GE(rowHeight, 12);
  ASSERT_LE(rowHeight, 30);
  for (int y : markLines) {
    const int row = y / rowHeight;
    EXPECT_TRUE(row == 2 || row == 3) << "bookmark text on row " << row;
  }
  EXPECT_EQ(markLines.last() / rowHeight, 3);
  bool entryRow4 = false;
  for (int y : fontLines) entryRow4 = entryRow4 || y / rowHeight == 4;
  EXPECT_TRUE(entryRow4) << "the third entry follows the bookmarks";

  // Rows: 0 c001, 1 c002, 2-3 its bookmarks, 4 c003, 5 c004, 6 c005, 7 c006, 8 c007, ...
  clickRow(w, 5);
  clickRow(w, 7, QStringLiteral("shift"));
  shot = xsession::grabUntil(w, QString(), kGridShots + QStringLiteral("selected"), [&](const QImage &s) {
    return rowsIn(s, {5, 6, 7}, selection) && rowsIn(s, {4, 8}, background);
  });
  for (int row : {5, 6, 7}) EXPECT_TRUE(nearColour(rowColor(shot, row), selection, 6)) << "row " << row;
  for (int row : {4, 8}) EXPECT_TRUE(nearColour(rowColor(shot, row), background, 6)) << "row " << row;

  // The block of three dragged down by two rows.
  const QPoint from = onRow(w, 6), to = onRow(w, 8);
  mouse({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()), QStringLiteral("mousedown"),
         QStringLiteral("1")});
  mouse({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y() - 3)});
  mouse({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
  mouse({QStringLiteral("mouseup"), QStringLiteral("1")});
  shot = xsession::grabUntil(w, QString(), kGridShots + QStringLiteral("dragged"), [&](const QImage &s) {
    return rowsIn(s, {7, 8, 9}, selection) && rowsIn(s, {5, 6}, background);
  });
  for (int row : {7, 8, 9}) EXPECT_TRUE(nearColour(rowColor(shot, row), selection, 6)) << "row " << row;
  for (int row : {5, 6}) EXPECT_TRUE(nearColour(rowColor(shot, row), background, 6)) << "row " << row;

  // The first entry plays (double click) and is paused; its row and the next are selected
  // and deleted: the playing one stays.
  const QPoint first = onRow(w, 0);
  mouse({QStringLiteral("mousemove"), QString::number(first.x()), QString::number(first.y()), QStringLiteral("click"),
         QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("c001")).contains(QStringLiteral("c001")));
  grab(w, kGridShots + QStringLiteral("playing"));
  key(w, QStringLiteral("v"));
  clickRow(w, 0);
  clickRow(w, 1, QStringLiteral("ctrl"));
  key(w, QStringLiteral("Delete"));
  grab(w, kGridShots + QStringLiteral("deleted"));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));

  const QStringList names = keptNames();
  ASSERT_EQ(names.size(), 149);
  EXPECT_EQ(names.mid(0, 8), QStringList({"c001.mkv", "c003.mkv", "c007.mkv", "c008.mkv", "c004.mkv", "c005.mkv",
                                          "c006.mkv", "c009.mkv"}));
}

// Ctrl+J opens the jump-to-file window; typing narrows its list and Enter plays the first
// match.
TEST_F(PlaylistGridProgram, JumpToFilePlaysTheFirstMatch) {
  prepareSettings([](CXMLPrefs &) {});
  if (HasFatalFailure()) return;
  keepList();
  if (HasFatalFailure()) return;
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("ctrl+j"));
  const quint64 jump = findWindow(QStringLiteral("Jump to file"));
  ASSERT_NE(jump, 0u);
  // Typed into the window that has the keyboard.
  ASSERT_TRUE(waitForFocus(jump));
  run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("C012")});
  grab(jump, kGridShots + QStringLiteral("jump"));
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("c012")).contains(QStringLiteral("c012")));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
}

// Alt+P opens the advanced playlist window over the kept list; Delete there removes its
// selected item (the first, as nothing plays), Esc closes it, and the list keeps the change.
TEST_F(PlaylistGridProgram, AdvancedPlaylistWindowRemovesItsSelection) {
  prepareSettings([](CXMLPrefs &) {});
  if (HasFatalFailure()) return;
  keepList();
  if (HasFatalFailure()) return;
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("alt+p"));
  const quint64 adv = findWindow(QStringLiteral("Advanced Playlist"));
  ASSERT_NE(adv, 0u);
  grab(adv, kGridShots + QStringLiteral("advanced"));
  run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(adv)});
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Delete")});
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
  EXPECT_TRUE(waitForNoWindow(QStringLiteral("Advanced Playlist")));
  // Shown again, the window that hides on close does not hold the program back from exiting.
  key(w, QStringLiteral("alt+p"));
  EXPECT_NE(findWindow(QStringLiteral("Advanced Playlist")), 0u);
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000)) << "the exit command left the program running";
  const QStringList names = keptNames();
  ASSERT_EQ(names.size(), 149);
  EXPECT_EQ(names.first(), QStringLiteral("c002.mkv"));
}

}  // namespace
