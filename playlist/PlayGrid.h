#pragma once
// TPlayGrid: the main window's playlist view. An owner-drawn single-column grid over the
// playlist model: one row per entry and, while bookmarks are shown, one row per bookmark under
// its entry. It keeps no list of its own: rows are computed from TPlayList each time, and the
// selection marks live in the entries and bookmarks. It draws in the colours and font of the
// settings or the skin, keeps a cursor, and lets the user select, drag-move, delete, find and
// play entries and bookmarks.
//
// What lies above the playlist (the per-file settings, the skin's pictures, the seek bar, the
// main window's drag and mouse handlers, the context menu) reaches it through Hooks, which the
// main window fills; every hook may be empty.
//
// GUI thread only. Owned by its parent widget (the main window's playlist panel).
#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QImage>

#include <cstdint>
#include <functional>
#include <vector>

class CXMLPrefs;
class TPlayEntry;
class TPlayList;

// The row colours of the grid.
struct TPlayGridColors {
  QColor Background, Font, Playing, Selection, Repeat, Missing, Current, Bookmark, ActiveBookmark,
      Audio;
  // The text colour of the skinned seek bar (row 10 of the skin's area), invalid when not read.
  QColor SeekBarText;
  // False when the skin's colour area was wanted but missing: the panel keeps its colour.
  bool Complete = true;
};

// The colours by the settings (and, with "PlayList.UseSkinColor" on and a package skin, the
// skin's "Color.PL" area `skinArea`: one colour per pixel row of column 0). Pure.
TPlayGridColors PlayGridColors(const CXMLPrefs *prefs, bool packageSkin, const QImage &skinArea);

// A colour as the settings store it in text: a colour identifier ("clNavy") or an integer
// (decimal, "$hex" or "0xhex") holding a TColor. False when it is neither.
bool PlayGridColorFromText(const QString &text, QColor *color);

// An entry row's text: " " and the name, or with `numbers` the 1-based number zero-filled to
// the digits of `count`, ". " and the name (" 007. name" in a list of 150).
QString PlayGridEntryText(int index, int count, const QString &name, bool numbers);

// The duration column's text of a duration in milliseconds: " --:--" for none.
QString PlayGridDurationText(std::int64_t ms);

class TPlayGrid : public QAbstractScrollArea {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<TPlayList *()> list;
    // The settings (the list's own when empty).
    std::function<CXMLPrefs *()> prefs;
    // The per-file settings' "dur" attribute of the entry ("" when it has none).
    std::function<QString(TPlayEntry *)> storedDuration;
    // The skin's "Menu.Bookmark" picture (null: none).
    std::function<QImage()> bookmarkPicture;
    // The seek bar's marks become these times (ms).
    std::function<void(const std::vector<std::int64_t> &)> setSeekMarks;
    // The extra column is shown ("Zarar.Pl.EnableExt" and "Zarar.Pl.ShowPlExt" as the main
    // window keeps them).
    std::function<bool()> extraColumn;
    // The compact audio-skin case: the playlist's audio font applies.
    std::function<bool()> compactAudioSkin;
    // The main window's handlers, run first on a button press and release; a release handler
    // that returns true has consumed the release (no context menu follows).
    std::function<void(QMouseEvent *)> mouseDown;
    std::function<bool(QMouseEvent *)> mouseUp;
    // Window drag: a press below the last row starts it; while it runs, moves go to it.
    std::function<void(const QPoint &global)> startWindowDrag;
    std::function<bool()> windowDragging;
    std::function<void(const QPoint &global)> dragWindow;
    std::function<void()> endWindowDrag;
    // Clears the window drag state (a press on a row).
    std::function<void()> clearWindowDrag;
    // The right button was released over the grid (the context menu's place).
    std::function<void(const QPoint &global)> contextMenu;
    // After every release (the advanced playlist window follows the cursor).
    std::function<void()> afterMouseUp;
    // The player rewinds its loaded file to the start.
    std::function<void()> rewind;
    // The playlist hints option ("Zarar.ShowHintPL").
    std::function<bool()> showHints;
    // The main form is the active window (focus follows the mouse only then).
    std::function<bool()> formActive;
  };

  TPlayGrid(QWidget *parent, Hooks hooks);

  // --- Model view ---
  // Recounts rows (and the seek bar's marks) and repaints.
  void Invalidate();
  // (entry, bookmark) of a row; bookmark -1 on an entry row; (-1, -1) past the end.
  void RowToItem(int row, int &entry, int &bookmark) const;
  int RowCount() const { return rowCount_; }
  // The first row of entry `index` (its entry row).
  int EntryRow(int index) const;
  int TopRow() const;
  void SetTopRow(int row);
  int VisibleRows() const;  // fully visible rows
  int RowHeight() const { return rowHeight_; }

  // --- Cursor and selection ---
  int Cursor = -1;
  int CursorBookmark = -1;
  int Anchor = 0;
  bool ShowNumbers = false, ShowDuration = false;
  bool ShowBookmarks() const { return showBookmarks_; }
  void SetShowBookmarks(bool show);
  void ResetCursor();
  void ClearSelection();
  void SelectOnly(int index);
  void CursorDown(bool reset);
  void CursorUp(bool reset);
  void CursorHome(bool reset);
  void CursorEnd(bool reset);
  void MoveSelectedUp();
  void MoveSelectedDown();
  void MoveEntry(int from, int to);
  void DeleteSelected();
  void PlayCursor(bool restart);
  void PlayCursorNow() { PlayCursor(true); }
  // The entry whose full path equals `text` (letter case folded), from the entry after the
  // cursor on; it becomes the cursor. -1 when none.
  int FindText(const QString &text);
  int FindNext();
  void ScrollToCurrent();
  void ApplyFont();
  // Takes the colours; the caller tints the panel with the background when Complete.
  void ApplyColors(const TPlayGridColors &colors);
  const TPlayGridColors &Colors() const { return colors_; }
  bool IsMouseOver() const;

 protected:
  void paintEvent(QPaintEvent *) override;
  void resizeEvent(QResizeEvent *) override;
  void mousePressEvent(QMouseEvent *) override;
  void mouseMoveEvent(QMouseEvent *) override;
  void mouseReleaseEvent(QMouseEvent *) override;
  void mouseDoubleClickEvent(QMouseEvent *) override;
  void wheelEvent(QWheelEvent *) override;
  void keyPressEvent(QKeyEvent *) override;
  void keyReleaseEvent(QKeyEvent *) override;
  void enterEvent(QEnterEvent *) override;
  void leaveEvent(QEvent *) override;
  void scrollContentsBy(int, int) override;

 private:
  TPlayList *list() const { return hooks_.list ? hooks_.list() : nullptr; }
  CXMLPrefs *prefs() const;
  int rowAt(int y) const;  // -1 below the last row
  void select(int entry, int bookmark, bool on);
  bool isSelected(int entry, int bookmark) const;
  void updateScrollBar();
  void ensureVisible(int row);
  void drawRow(QPainter &p, int row, const QRect &cell, int playing, const QString &loaded,
               int activeBookmark);
  QString durationText(TPlayEntry *e);

  Hooks hooks_;
  TPlayGridColors colors_;
  QFont font_;
  int rowHeight_ = 15;
  int rowCount_ = 0;
  bool showBookmarks_ = true;
  // First row of each entry while bookmarks are shown (size count + 1); empty otherwise.
  std::vector<int> rowStart_;
  QString searchText_;
  bool dragArmed_ = false;
  bool extended_ = false;
  bool selectOnMouseUp_ = false;
  QImage bookmarkPicture_;
  bool bookmarkPictureRead_ = false;
};
