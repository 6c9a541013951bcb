/*
 * Draws the playlist as rows on a scroll area and turns mouse and cursor actions into selection,
 * reordering, deletion and playback. An entry takes one row, followed by one row per bookmark when
 * bookmarks are shown; Invalidate builds the table linking rows to entries, and painting and hit
 * testing read it, so it has to run again after the number of entries or bookmarks changes.
 * Selection flags live on the entries and bookmarks themselves, while Cursor holds an entry index,
 * CursorBookmark a bookmark index or -1, and Anchor a row number. The scroll position is the
 * scroll bar's value, counted in rows. Settings, skin data and window dragging come in through
 * optional hooks, which are tested before they are called.
 */
#include "playlist/PlayGrid.h"

#include "core/CommandCatalogue.h"
#include "core/FontHelper.h"
#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "core/XMLPrefs.h"
#include "platform/Colors.h"
#include "platform/MediaReadPool.h"
#include "playlist/PlayList.h"

#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace S = qx::settings;
using qx::platform::colorFromSettingText;
using qx::platform::colorFromTColor;

// ---------------------------------------------------------------------------------------------
// Colours and texts

namespace {

QColor tc(std::int32_t v) { return colorFromTColor(v); }

}  // namespace

// On a rejected text *color is left untouched and false is returned, which lets the caller put its
// own default there.
bool PlayGridColorFromText(const QString &raw, QColor *color) {
  bool ok = false;
  const std::int32_t v = colorFromSettingText(raw, &ok);
  if (ok) *color = tc(v);
  return ok;
}

// The settings fill the colours first, so each early return below still hands back a usable set.
// The skin's pixels replace them only when the setting asks for skin colours, the skin is a
// package and the area has at least nine rows.
TPlayGridColors PlayGridColors(const CXMLPrefs *p, bool packageSkin, const QImage &area) {
  TPlayGridColors c;
  c.Current = tc(0xC0C0C0);
  c.Playing = tc(S::Playlist_PlayingFileColor.get(p));
  c.Repeat = tc(S::Playlist_RepeatFileColor.get(p));
  c.Missing = tc(S::Playlist_DeletedFileColor.get(p));
  c.Bookmark = tc(S::Playlist_BookmarkColor.get(p));
  c.ActiveBookmark = tc(S::Playlist_BookmarkActiveColor.get(p));
  c.Font = c.Audio = tc(S::Playlist_Font_Color.get(p));
  // The selection and background keys hold a colour name or a number (the options page writes
  // names); a rejected text keeps the key's default colour.
  auto fromText = [p](const S::Setting<int> &key, QColor *out) {
    if (!PlayGridColorFromText(key.text(p), out)) *out = tc(key.def());
  };
  fromText(S::Playlist_SelectionColor, &c.Selection);
  fromText(S::Playlist_BackgroundColor, &c.Background);
  if (S::Playlist_UseSkinColor.get(p) != 0) {
    if (!packageSkin) return c;
    if (area.isNull() || area.height() < 9) {
      // The area cannot be read: the settings' colours stay, the panel is left as it is.
      c.Complete = false;
      return c;
    }
    QColor *rows[] = {&c.Background, &c.Font,    &c.Playing,  &c.Selection,     &c.Repeat,
                      &c.Missing,    &c.Current, &c.Bookmark, &c.ActiveBookmark};
    // The first pixel of rows 0 to 8 gives the colours in the order of the array above, so
    // reordering the array changes which colour a skin sets. Row 9 is not read.
    for (int i = 0; i < 9; ++i) *rows[i] = area.pixelColor(0, i);
    c.SeekBarText = area.height() > 10 ? area.pixelColor(0, 10) : QColor(Qt::white);
    // Shorter areas lack this row and fall back to the font colour in row 1. With a height of 11,
    // the seek bar text comes from row 10 but the audio colour still from row 1.
    c.Audio = area.height() >= 12 ? area.pixelColor(0, 11) : area.pixelColor(0, 1);
    return c;
  }
  return c;
}

// Numbers are padded with zeros to the width of the entry count, so the names line up: with count
// 120 and index 4, digits is 3 and the text starts " 005. ".
QString PlayGridEntryText(int index, int count, const QString &name, bool numbers) {
  if (!numbers) return QLatin1Char(' ') + name;
  const int digits = int(std::log10(double(std::max(1, count)))) + 1;
  // The name is filled in last, so a "%1" inside a file name is not taken for a placeholder.
  return QStringLiteral(" %1. %2").arg(index + 1, digits, 10, QLatin1Char('0')).arg(name);
}

// Zero and negative durations count as unknown. The template grows with the length: 59999 still
// takes the first form, 60000 the second and 3600000 the one with hours.
QString PlayGridDurationText(std::int64_t t) {
  if (t <= 0) return QStringLiteral(" --:--");
  const QString templ = t < 60000     ? QStringLiteral("{m}:{S}")
                        : t < 3600000 ? QStringLiteral("{M}:{S}")
                                      : QStringLiteral("{H}:{M}:{S}");
  return QLatin1Char(' ') + TSystemHelper::FormatTime(templ, true, t);
}

// ---------------------------------------------------------------------------------------------
// Construction and the row model

TPlayGrid::TPlayGrid(QWidget *parent, Hooks hooks) : QAbstractScrollArea(parent), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("PlayGrid"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::ClickFocus);
  // Without tracking, move events arrive only while a button is held, and the hint in
  // mouseMoveEvent would not follow plain pointer movement.
  viewport()->setMouseTracking(true);
  // paintEvent fills the whole viewport itself, so a fill by Qt beforehand would be wasted.
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_Hover, false);
  // Starting colours, in use until ApplyColors replaces the whole set.
  colors_.Background = QColor(255, 0, 0);
  colors_.Font = colors_.Bookmark = QColor(0, 255, 255);
  colors_.Playing = QColor(255, 255, 255);
  colors_.Selection = QColor(192, 192, 192);
  colors_.Current = QColor(192, 192, 192);
  colors_.Audio = colors_.Font;
  verticalScrollBar()->setSingleStep(1);
  // hooks_ is already filled by the initialiser list, which ApplyFont needs because it reads the
  // settings through prefs().
  ApplyFont();
  ResetCursor();
}

// The hook's settings win; the list's host is the fallback when the hook is absent or returns
// null. The result can still be null, so callers have to test it.
CXMLPrefs *TPlayGrid::prefs() const {
  if (hooks_.prefs)
    if (CXMLPrefs *p = hooks_.prefs()) return p;
  TPlayList *l = list();
  return l ? l->Host().Prefs() : nullptr;
}

// Rebuilds the row table and what depends on it: visibility, seek marks and scroll range. Without
// a list it leaves the old table in place.
void TPlayGrid::Invalidate() {
  if (Cursor < 0) Cursor = 0;
  TPlayList *l = list();
  if (!l) return;
  const int count = l->Count();
  if (showBookmarks_) {
    // One slot more than there are entries: the last one holds the total row count. Entries with
    // 2, 0 and 1 bookmarks give 0, 3, 4, 6 and a rowCount_ of 6.
    rowStart_.resize(std::size_t(count) + 1);
    int row = 0;
    for (int i = 0; i < count; ++i) {
      rowStart_[std::size_t(i)] = row;
      row += 1 + int(l->Entries.At(i)->Bookmarks.size());
    }
    rowStart_[std::size_t(count)] = row;
    rowCount_ = row;
  } else {
    rowStart_.clear();
    rowCount_ = count;
  }
  // A grid without rows hides itself and comes back on the first call that finds some.
  setVisible(rowCount_ > 0);
  const int playing = l->PlayingIndex();
  if (playing >= 0 && hooks_.setSeekMarks) {
    std::vector<std::int64_t> marks;
    for (const TBookMark &b : l->Entries.At(playing)->Bookmarks) marks.push_back(b.Time);
    hooks_.setSeekMarks(marks);
  }
  updateScrollBar();
  viewport()->update();
}

// Gives -1 for both outputs when the row belongs to nothing, and bookmark -1 when the row is the
// entry's own. Callers must test entry before using it as an index.
void TPlayGrid::RowToItem(int row, int &entry, int &bookmark) const {
  entry = bookmark = -1;
  TPlayList *l = list();
  if (!l || l->Count() == 0 || row < 0 || row >= rowCount_) return;
  if (!showBookmarks_ || rowStart_.empty()) {
    if (row < l->Count()) entry = row;
    return;
  }
  // The last entry whose first row is at or before `row`.
  auto it = std::upper_bound(rowStart_.begin(), rowStart_.end() - 1, row);
  // The search leaves out the closing total. With starts 0, 3, 4, 6 and row 2, it stops at index
  // 1, so the entry is 0 and the bookmark below is 2 - 0 - 1 = 1; row 3 gives entry 1 and bookmark
  // -1.
  entry = int(it - rowStart_.begin()) - 1;
  if (entry < 0 || entry >= l->Count()) {
    entry = -1;
    return;
  }
  bookmark = row - rowStart_[std::size_t(entry)] - 1;
  // The table can be older than the list: if bookmarks have gone since it was built, the row is
  // reported as empty instead of yielding an index past the end.
  if (bookmark >= int(l->Entries.At(entry)->Bookmarks.size())) entry = bookmark = -1;
}

// The inverse of RowToItem for an entry's own row. With bookmarks shown, an index past the end
// gives the total row count, taken from the table's last slot.
int TPlayGrid::EntryRow(int index) const {
  if (index < 0) return 0;
  if (!showBookmarks_ || rowStart_.empty()) return index;
  return rowStart_[std::size_t(std::min<std::size_t>(std::size_t(index), rowStart_.size() - 1))];
}

int TPlayGrid::TopRow() const { return verticalScrollBar()->value(); }
// QScrollBar limits the value to the range set in updateScrollBar, so a negative or too large row
// lands on the nearest end.
void TPlayGrid::SetTopRow(int row) { verticalScrollBar()->setValue(row); }
// Counts whole rows only, and at least one, so page arithmetic elsewhere does not have to handle
// zero.
int TPlayGrid::VisibleRows() const { return std::max(1, viewport()->height() / std::max(1, rowHeight_)); }

void TPlayGrid::updateScrollBar() {
  QScrollBar *bar = verticalScrollBar();
  const int page = VisibleRows();
  bar->setPageStep(page);
  // The maximum is the top row that puts the last row at the bottom: 100 rows with a page of 20
  // give 80. A list that fits gives 0 and the bar disappears.
  bar->setRange(0, std::max(0, rowCount_ - page));
}

// Scrolls by the least amount needed. With top 0 and a page of 10, row 12 moves the top to 3,
// which makes it the last visible row.
void TPlayGrid::ensureVisible(int row) {
  const int top = TopRow(), page = VisibleRows();
  if (row < top) SetTopRow(row);
  else if (row >= top + page) SetTopRow(row - page + 1);
}

int TPlayGrid::rowAt(int y) const {
  const int row = TopRow() + y / std::max(1, rowHeight_);
  // The test on y is needed because integer division rounds towards zero: a position just above
  // the viewport would otherwise count as the top row.
  return y >= 0 && row < rowCount_ ? row : -1;
}

void TPlayGrid::resizeEvent(QResizeEvent *e) {
  QAbstractScrollArea::resizeEvent(e);
  // The page size follows the viewport height, so the range has to be worked out again.
  updateScrollBar();
}

void TPlayGrid::scrollContentsBy(int, int) { viewport()->update(); }

// ---------------------------------------------------------------------------------------------
// Font and colours

void TPlayGrid::ApplyFont() {
  CXMLPrefs *p = prefs();
  TFontSpec stored;
  stored.Font = QApplication::font();
  stored.Font.setPointSize(8);
  if (p) TFontHelper::LoadFont(stored, S::Playlist_Font_Keys, *p);
  font_ = stored.Font;
  const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
  // pointSize() is -1 for a font sized in pixels, hence the fallback to 8.
  const int size = font_.pointSize() > 0 ? font_.pointSize() : 8;
  // Points become pixels at 72 points to the inch, plus 5 pixels of spacing: 8 points at 96 dpi
  // give 10 after rounding down, so 15 pixels.
  rowHeight_ = size * dpi / 72 + 5;
  if (p && hooks_.compactAudioSkin && hooks_.compactAudioSkin())
    rowHeight_ = S::Zarar_PL_PlayListAudioFontSize.get(p) * dpi / 72 + 3;
  // Keeps a tiny or zero size setting from producing rows too low to draw; the paint loop also
  // advances by this height and would not end at zero.
  rowHeight_ = std::max(rowHeight_, 4);
  ShowNumbers = p && S::Playlist_ShowNumbers.get(p);
  ShowDuration = p && S::Playlist_ShowDuration.get(p);
  updateScrollBar();
  viewport()->update();
}

void TPlayGrid::ApplyColors(const TPlayGridColors &colors) {
  colors_ = colors;
  // The skin may have changed its bookmark picture too.
  bookmarkPictureRead_ = false;
  viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Drawing

QString TPlayGrid::durationText(TPlayEntry *e) {
  // Looks up the stored duration the first time a row needs it and keeps it in the entry. An empty
  // answer changes nothing and an unreadable one becomes 0; in both cases the entry still counts
  // as unknown, so the next drawing asks again.
  if (e->Duration <= 0 && !e->MediaKey.isEmpty() && hooks_.storedDuration) {
    const QString dur = hooks_.storedDuration(e);
    if (!dur.isEmpty()) {
      bool ok = false;
      const qint64 v = dur.trimmed().toLongLong(&ok);
      e->Duration = ok ? v : 0;
    }
  }
  return PlayGridDurationText(e->Duration);
}

namespace {

// Text drawn left to right from `x` with its top at `y`, clipped to `clip`; right-to-left
// runs inside it keep their own order.
void textAt(QPainter &p, int x, int y, const QString &text, const QRect &clip) {
  // QRect::right() is the last pixel inside the rectangle, so the width needs the extra 1. A start
  // beyond the clip gives width 0 instead of a negative one.
  const QRect r(x, y, std::max(0, clip.right() - x + 1), clip.height());
  QTextOption opt(Qt::AlignLeft | Qt::AlignTop);
  opt.setTextDirection(Qt::LeftToRight);
  opt.setWrapMode(QTextOption::NoWrap);
  // The saved state brings back the painter's earlier clip, so this cell's limits do not affect
  // what is drawn next.
  p.save();
  p.setClipRect(clip.intersected(r));
  p.drawText(QRectF(r), text, opt);
  p.restore();
}

// A text with its background filled, as a cell's right column is drawn over the name.
void opaqueTextAt(QPainter &p, int x, int y, const QString &text, const QColor &background,
                  const QRect &clip) {
  // Trailing spaces count towards the width, which is how callers widen the filled strip beyond
  // the visible text.
  const int w = p.fontMetrics().horizontalAdvance(text);
  p.fillRect(QRect(x, clip.top(), w, clip.height()).intersected(clip), background);
  textAt(p, x, y, text, clip);
}

}  // namespace

void TPlayGrid::paintEvent(QPaintEvent *) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), colors_.Background);
  TPlayList *l = list();
  if (!l || l->Count() == 0) return;
  // FindNext leaves Cursor at -1 when nothing matches; painting returns it to the first entry.
  if (Cursor < 0) Cursor = 0;
  const int playing = l->PlayingIndex();
  const QString loaded = l->Host().CurrentFileName();
  const int active = showBookmarks_ ? l->ActiveBookmarkIndex() : -1;
  const int top = TopRow();
  const int width = viewport()->width();
  // The loop runs while y is inside the viewport, so a partly visible row at the bottom is painted
  // too, although VisibleRows does not count it.
  for (int row = top, y = 0; row < rowCount_ && y < viewport()->height(); ++row, y += rowHeight_)
    drawRow(p, row, QRect(0, y, width, rowHeight_), playing, loaded, active);
}

// Paints one row in layers: background, text, then right-hand columns over the end of a long name.
// The text colour is settled by a chain in which a later match overrides an earlier one, so the
// order of the tests is the priority, with Missing at the top.
void TPlayGrid::drawRow(QPainter &p, int row, const QRect &cell, int playing, const QString &loaded,
                        int activeBookmark) {
  TPlayList *l = list();
  int ei = -1, bi = -1;
  RowToItem(row, ei, bi);
  if (!l || l->Count() == 0) return;
  // A row that maps to nothing comes back as -1; the clamp keeps the access below inside the list.
  ei = std::clamp(ei, 0, l->Count() - 1);
  TPlayEntry *e = l->Entries.At(ei);
  CXMLPrefs *prefs = l->Host().Prefs();
  const int L = cell.left() - 1, T = cell.top() - 1, R = cell.right() + 1;
  const QRect clip = cell;

  QFont f = font_;
  if (hooks_.compactAudioSkin && hooks_.compactAudioSkin() && prefs) {
    f.setBold(S::Zarar_PL_PlayListAudioFontBold.get(prefs));
    f.setPointSize(std::clamp(S::Zarar_PL_PlayListAudioFontSize.get(prefs), 7, 30));
  }
  p.setFont(f);

  QColor text = colors_.Font;
  if (l->IsAudioFile(e->FullPath, true, false, true)) text = colors_.Audio;
  const bool isPlaying = ei == playing;
  if (isPlaying) text = colors_.Current;
  bool bluRay = false;
  // Being the playing entry gives only the Current colour; the Playing colour also needs the
  // loaded file to be this very path.
  if (isPlaying && !loaded.isEmpty() && e->FullPath == loaded) {
    text = colors_.Playing;
    bluRay = e->Name().toLower() == QLatin1String("index.bdmv");
  }
  if (isPlaying && !loaded.isEmpty() && l->IsRepeatOneFile()) text = colors_.Repeat;

  // An entry and its bookmarks carry separate flags, so a selected entry does not highlight its
  // bookmark rows.
  const bool selected = bi < 0 ? e->Selected
                               : (bi < int(e->Bookmarks.size()) && e->Bookmarks[std::size_t(bi)].Selected);
  const QColor brush = selected ? colors_.Selection : colors_.Background;
  p.fillRect(cell, brush);
  if (e->Missing) {
    f.setStrikeOut(l->StrikeOutDeleted);
    p.setFont(f);
    text = colors_.Missing;
  }
  p.setPen(text);

  if (bi < 0) {
    const QString name = l->Tags ? e->Title : e->Name();
    textAt(p, L, T + 1, PlayGridEntryText(ei, l->Count(), name, ShowNumbers), clip);

    QFont bold = p.font();
    bold.setBold(true);
    if (ShowDuration) {
      p.setFont(bold);
      QString dur;
      // For this file the length comes from the player while it plays, and the entry's stored
      // duration is neither used nor changed.
      if (bluRay && l->Player()) dur = PlayGridDurationText(l->Player()->GetMediaDuration());
      else dur = durationText(e);
      const int w = p.fontMetrics().horizontalAdvance(dur);
      opaqueTextAt(p, R - w - 20, T + 1, dur + QString(9, QLatin1Char(' ')), brush, clip);
    }
    // Ends at the same right-hand position as the duration and is drawn after it, so its filled
    // background covers what lies beneath.
    if (prefs && hooks_.extraColumn && hooks_.extraColumn()) {
      QFont ef = p.font();
      ef.setBold(S::Zarar_PL_bold.get(prefs));
      p.setFont(ef);
      QString extra;
      if (S::Zarar_PL_ShowDur.get(prefs)) extra = durationText(e);
      if (S::Zarar_PL_ShowNum.get(prefs)) extra = QStringLiteral("(%1)").arg(ei + 1) + extra;
      // Zero means no colour of its own: the pen stays as chosen for the row.
      if (const int c = S::Zarar_PL_color.get(prefs)) p.setPen(colorFromTColor(c));
      const int w = p.fontMetrics().horizontalAdvance(extra);
      opaqueTextAt(p, R - w - 20, T + 1, extra + QString(9, QLatin1Char(' ')), brush, clip);
    }
    return;
  }

  // A bookmark row.
  const TBookMark &b = e->Bookmarks[std::size_t(bi)];
  p.setPen(isPlaying && bi == activeBookmark ? colors_.ActiveBookmark : colors_.Bookmark);
  if (!bookmarkPictureRead_) {
    // Set before the hook is asked, so a skin without a picture is not asked again at each
    // painting. ApplyColors clears the flag.
    bookmarkPictureRead_ = true;
    if (hooks_.bookmarkPicture) bookmarkPicture_ = hooks_.bookmarkPicture();
    if (!bookmarkPicture_.isNull()) {
      // Lime is the picture's transparent colour.
      QImage pic = bookmarkPicture_.convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
          if ((pic.pixel(x, y) & 0xFFFFFF) == 0x00FF00) pic.setPixel(x, y, 0);
      bookmarkPicture_ = pic;
    }
  }
  // The icon moves right as the printed number, bi + 1, gets wider: bi 8 prints "9." and stays at
  // L + 32, bi 9 prints "10." and moves to L + 40. nameX below uses the same limits, so the two
  // have to change together.
  const int iconX = bi <= 8 ? L + 32 : bi <= 97 ? L + 40 : L + 47;
  if (!bookmarkPicture_.isNull()) {
    p.save();
    p.setClipRect(clip);
    p.drawImage(QPoint(iconX, T + 4), bookmarkPicture_);
    p.restore();
  } else {
    // No picture in the skin: a small drawn flag in the bookmark colour.
    const int h = std::max(4, rowHeight_ - 8);
    p.fillRect(QRect(iconX + 1, T + 4, 2, h).intersected(clip), p.pen().color());
    p.fillRect(QRect(iconX + 3, T + 4, 5, h / 2).intersected(clip), p.pen().color());
  }
  textAt(p, L + 16, T + 1, QString::number(bi + 1) + QLatin1Char('.'), clip);
  const int nameX = bi <= 8 ? L + 49 : bi <= 97 ? L + 58 : L + 64;
  textAt(p, nameX, T + 1, b.Name, clip);
}

// ---------------------------------------------------------------------------------------------
// Selection and cursor

bool TPlayGrid::isSelected(int entry, int bookmark) const {
  TPlayList *l = list();
  if (!l || entry < 0 || entry >= l->Count()) return false;
  TPlayEntry *e = l->Entries.At(entry);
  if (bookmark < 0) return e->Selected;
  return bookmark < int(e->Bookmarks.size()) && e->Bookmarks[std::size_t(bookmark)].Selected;
}

// Indexes outside the list or the bookmarks are ignored, so the -1 results of RowToItem can be
// passed straight in. It does not repaint; that is left to the caller.
void TPlayGrid::select(int entry, int bookmark, bool on) {
  TPlayList *l = list();
  if (!l || entry < 0 || entry >= l->Count()) return;
  TPlayEntry *e = l->Entries.At(entry);
  if (bookmark < 0) e->Selected = on;
  else if (bookmark < int(e->Bookmarks.size())) e->Bookmarks[std::size_t(bookmark)].Selected = on;
}

void TPlayGrid::SetShowBookmarks(bool show) {
  if (show == showBookmarks_) return;
  showBookmarks_ = show;
  // The row numbering differs between the two modes, so the table must be rebuilt before anything
  // maps a row again.
  Invalidate();
}

void TPlayGrid::ResetCursor() {
  Cursor = 0;
  Anchor = 0;
  CursorBookmark = -1;
  viewport()->update();
}

void TPlayGrid::ClearSelection() {
  if (TPlayList *l = list())
    for (int i = 0; i < l->Count(); ++i) {
      TPlayEntry *e = l->Entries.At(i);
      e->Selected = false;
      for (TBookMark &b : e->Bookmarks) b.Selected = false;
    }
  // extended_ records that a selection was built up in several steps; mousePressEvent reads it to
  // decide whether a plain press may replace the selection at once.
  extended_ = false;
  viewport()->update();
}

void TPlayGrid::SelectOnly(int index) {
  TPlayList *l = list();
  if (!l || index < 0 || index >= l->Count()) return;
  // The update requested in here is only queued by Qt, so the painting that follows already sees
  // the entry selected on the next line.
  ClearSelection();
  select(index, -1, true);
}

namespace {
int bookmarkCount(TPlayList *l, int i) { return int(l->Entries.At(i)->Bookmarks.size()); }
}  // namespace

// With reset the selection moves along with the cursor; without it the new entry is added to what
// is selected. On the last entry nothing happens, and the selection stays as it is.
void TPlayGrid::CursorDown(bool reset) {
  TPlayList *l = list();
  if (!l || Cursor < 0 || Cursor >= l->Count() - 1) return;
  if (reset) ClearSelection();
  else extended_ = true;
  ++Cursor;
  CursorBookmark = -1;
  // The last row of the cursor entry comes into view.
  ensureVisible(EntryRow(Cursor) + (showBookmarks_ ? bookmarkCount(l, Cursor) : 0));
  select(Cursor, -1, true);
  viewport()->update();
}

void TPlayGrid::CursorUp(bool reset) {
  TPlayList *l = list();
  if (!l || l->Count() == 0) return;
  // The list may have become shorter since the cursor was set: a Cursor of 9 in a list of five
  // becomes 4, and the step up then leads to 3.
  Cursor = std::clamp(Cursor, 0, l->Count() - 1);
  if (reset) ClearSelection();
  else extended_ = true;
  Cursor = std::max(0, Cursor - 1);
  CursorBookmark = -1;
  select(Cursor, -1, true);
  ensureVisible(EntryRow(Cursor));
  viewport()->update();
}

void TPlayGrid::CursorHome(bool reset) {
  TPlayList *l = list();
  if (!l || l->Count() == 0) return;
  // Remembered before Cursor changes, because extending selects everything from the first entry to
  // the old position.
  const int old = std::clamp(Cursor, 0, l->Count() - 1);
  SetTopRow(0);
  Cursor = 0;
  CursorBookmark = -1;
  if (reset) {
    ClearSelection();
    select(0, -1, true);
  } else {
    extended_ = true;
    for (int i = 0; i <= old; ++i) select(i, -1, true);
  }
  viewport()->update();
}

void TPlayGrid::CursorEnd(bool reset) {
  TPlayList *l = list();
  if (!l || l->Count() == 0) return;
  const int old = std::clamp(Cursor, 0, l->Count() - 1);
  // Negative when the list is shorter than the view; the scroll bar turns that into 0.
  SetTopRow(rowCount_ - VisibleRows());
  Cursor = l->Count() - 1;
  CursorBookmark = -1;
  if (reset) {
    ClearSelection();
    select(Cursor, -1, true);
  } else {
    extended_ = true;
    for (int i = old; i < l->Count(); ++i) select(i, -1, true);
  }
  viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Moving, deleting, playing, finding

void TPlayGrid::MoveEntry(int from, int to) {
  TPlayList *l = list();
  if (l && from != to && from < l->Count() && to < l->Count()) l->Move(from, to);
}

namespace {
// First and last selected entry, (-1, -1) when none.
std::pair<int, int> selectedSpan(TPlayList *l) {
  int f = -1, last = -1;
  for (int i = 0; i < l->Count(); ++i)
    if (l->Entries.At(i)->Selected) {
      if (f < 0) f = i;
      last = i;
    }
  return {f, last};
}

// Moves every selected entry by `delta` places, keeping their gaps; the others keep their
// order around them. One pass over the list, whatever the number of selected entries.
void shiftSelected(TPlayList *l, int delta) {
  // The caller must have checked that the first and last selected entries stay inside the list
  // after the shift, since out is indexed without a test. For A B C D E with B and D selected and
  // delta 1, they go to places 2 and 4, and A, C, E fill the gaps: A C B E D.
  auto &items = l->Entries.Items();
  const int n = int(items.size());
  std::vector<std::unique_ptr<TPlayEntry>> out(items.size());
  std::vector<std::unique_ptr<TPlayEntry>> rest;
  rest.reserve(items.size());
  for (int i = 0; i < n; ++i) {
    if (items[std::size_t(i)]->Selected) out[std::size_t(i + delta)] = std::move(items[std::size_t(i)]);
    else rest.push_back(std::move(items[std::size_t(i)]));
  }
  std::size_t r = 0;
  // Selected entries land in distinct places, so there are exactly as many empty slots as entries
  // in rest.
  for (auto &slot : out)
    if (!slot) slot = std::move(rest[r++]);
  items = std::move(out);
}
}  // namespace

void TPlayGrid::MoveSelectedDown() {
  TPlayList *l = list();
  // A cursor on a bookmark row blocks the move: only whole entries are reordered.
  if (!l || l->Count() < 2 || Cursor + 1 >= l->Count() || CursorBookmark >= 0) return;
  const auto [f, last] = selectedSpan(l);
  if (f < 0) return;
  // The group moves as a whole or not at all; once its last entry is at the end, the gaps are not
  // closed up.
  if (last + 1 < l->Count() && f + 1 >= 0) {
    shiftSelected(l, 1);
    ++Cursor;
    l->Changed();
  }
  viewport()->update();
}

void TPlayGrid::MoveSelectedUp() {
  TPlayList *l = list();
  if (!l || l->Count() < 2 || Cursor - 1 < 0 || CursorBookmark >= 0) return;
  const auto [f, last] = selectedSpan(l);
  if (f < 0) return;
  if (f - 1 >= 0 && last - 1 < l->Count()) {
    shiftSelected(l, -1);
    // The cursor follows its entry, which has just moved up one place.
    --Cursor;
    l->Changed();
  }
  viewport()->update();
}

void TPlayGrid::DeleteSelected() {
  TPlayList *l = list();
  if (!l || l->Count() == 0) return;
  if (l->Host().RaiseSchedulerWindow()) return;
  int a = Cursor, b = CursorBookmark;
  const int playing = l->PlayingIndex();
  const bool loaded = !l->Host().CurrentFileName().isEmpty();
  bool met = false;
  l->BeginUpdate();
  // Runs from the end so that a deletion shifts only entries already visited; i and the playing
  // index read before the loop therefore still match.
  for (int i = l->Count() - 1; i >= 0; --i) {
    TPlayEntry *e = l->Entries.At(i);
    if (e->Selected) {
      if (i == playing) {
        met = true;
        // With NotDeletePlayFile set, the playing entry survives while a file is loaded, and so do
        // its bookmarks, selected or not.
        if (l->NotDeletePlayFile && loaded) continue;
      }
      l->Entries.Delete(i);
      continue;
    }
    for (int k = int(e->Bookmarks.size()) - 1; k >= 0; --k) {
      if (!e->Bookmarks[std::size_t(k)].Selected) continue;
      l->DeleteBookmark(i, k);
      if (k == b && !met) {
        a = i;
        met = true;
      }
    }
  }
  l->EndUpdate();
  const int count = l->Count();
  // Picks what to select near the old place. If the last of three bookmarks was deleted, b is 2
  // and two remain, so b becomes 1; with none left it becomes -1 and the entry itself is selected.
  if (a >= count) a = count - 1;
  if (a >= 0 && bookmarkCount(l, a) <= b) b = bookmarkCount(l, a) - 1;
  if (count > 0) {
    if (a >= 0 && b >= 0) select(a, b, true);
    else select(std::max(a, 0), -1, true);
  }
  l->Host().UpdatePrevNextButtons();
  l->Host().UpdateCaption(QString());
  Invalidate();
}

// A cursor on a bookmark of the file already loaded only seeks to its time, and restart plays no
// part. Otherwise the entry is started through the list, with the bookmark index passed on.
void TPlayGrid::PlayCursor(bool restart) {
  TPlayList *l = list();
  if (!l) return;
  const QString loaded = l->Host().CurrentFileName();
  if (!loaded.isEmpty() && CursorBookmark >= 0 && Cursor >= 0 && Cursor < l->Count()) {
    TPlayEntry *e = l->Entries.At(Cursor);
    if (e->FullPath == loaded && CursorBookmark < int(e->Bookmarks.size())) {
      if (l->Player()) l->Player()->SetPosition(e->Bookmarks[std::size_t(CursorBookmark)].Time);
      return;
    }
  }
  if (l->Count() == 0) return;
  Cursor = std::clamp(Cursor, 0, l->Count() - 1);
  l->PlayIndex(Cursor, CursorBookmark, restart);
}

int TPlayGrid::FindText(const QString &text) {
  searchText_ = text.toCaseFolded();
  TPlayList *l = list();
  if (!l || l->Count() == 0) return 0;
  // FindNext starts one past Cursor, so -1 makes a new search begin at the first entry.
  Cursor = -1;
  const int found = FindNext();
  viewport()->update();
  return found;
}

int TPlayGrid::FindNext() {
  TPlayList *l = list();
  if (!l) return -1;
  for (int i = std::max(0, Cursor + 1); i < l->Count(); ++i)
    if (searchText_.contains(l->Entries.At(i)->FullPath.toCaseFolded())) {
      Cursor = i;
      viewport()->update();
      return i;
    }
  // After a search without a match the next one begins at the top again.
  Cursor = -1;
  viewport()->update();
  return -1;
}

void TPlayGrid::ScrollToCurrent() {
  TPlayList *l = list();
  if (!l || l->Count() == 0) return;
  const int playing = l->PlayingIndex();
  if (Cursor == -1 && playing == -1) return;
  const bool loaded = !l->Host().CurrentFileName().isEmpty();
  // The playing entry is preferred over the cursor, which is the target only when no entry is
  // playing.
  int t = -1;
  if (playing < 0 && Cursor >= 0) t = Cursor;
  else if (loaded) t = playing;
  else if (playing >= 0 && Cursor >= 0 && playing < l->Count()) t = playing;
  if (t < 0 || t >= l->Count()) return;
  // The target's row a little above the middle of the view; near the end the last rows fill it.
  const int count = l->Count();
  const int first = TopRow(), lastVisible = first + VisibleRows() - 1;
  // With 100 entries, no bookmarks and 20 visible rows starting at 0, k is 18 and half is 9.
  // Target 50 gives top 40; target 95 is too near the end and gives 100 - 18 - 2 = 80, which shows
  // the last 20 rows.
  const int k = lastVisible - 1 - first, half = k / 2;
  const int marks = showBookmarks_ ? rowCount_ - count : 0;  // every bookmark row
  const int before = showBookmarks_ ? EntryRow(t) - t : 0;   // bookmark rows above t
  const int rt = t + before, rows = count + marks;
  int top = first;
  if (rt < lastVisible - 1 || t > first) top = rt - half - 1;
  if (half >= rows - t - 1) top = rows - k - 2;
  if (showBookmarks_ && t == count - 1 && k < rows) top = marks - before > k - 1 ? rt : rows - k - 2;
  if (top < 0 || top > rows - 1) top = top < 0 && before > 0 ? 0 : before;
  if (top <= 1) top = 0;
  SetTopRow(top);
  ClearSelection();
  Cursor = t;
  CursorBookmark = -1;
  select(t, -1, true);
  viewport()->update();
}

bool TPlayGrid::IsMouseOver() const {
  return isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys

void TPlayGrid::mousePressEvent(QMouseEvent *ev) {
  if (hooks_.mouseDown) hooks_.mouseDown(ev);
  selectOnMouseUp_ = false;
  TPlayList *l = list();
  const int row = rowAt(int(ev->position().y()));
  // A press below the last row belongs to the window: the left button starts dragging it.
  if (row < 0) {
    if (ev->button() == Qt::LeftButton && hooks_.startWindowDrag)
      hooks_.startWindowDrag(ev->globalPosition().toPoint());
    return;
  }
  if (hooks_.clearWindowDrag) hooks_.clearWindowDrag();
  int e = -1, b = -1;
  RowToItem(row, e, b);
  if (!l || e < 0 || e >= l->Count()) return;
  dragArmed_ = true;
  const Qt::KeyboardModifiers mods = ev->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  const Qt::MouseButton button = ev->button();
  if (mods == Qt::ControlModifier && button == Qt::LeftButton) {
    select(e, b, !isSelected(e, b));
    extended_ = true;
    dragArmed_ = false;
  } else if (mods == Qt::NoModifier && (button == Qt::LeftButton || button == Qt::RightButton)) {
    if (extended_) {
      // A plain press on a built-up selection may be the start of dragging all of it, so replacing
      // it with the clicked row waits for the release.
      selectOnMouseUp_ = true;
    } else {
      ClearSelection();
      select(e, b, true);
    }
  } else if (mods == Qt::ShiftModifier && button == Qt::LeftButton) {
    // Anchor is a row, not an entry index, so the range can begin or end on a bookmark. The
    // earlier selection is kept and the range is added to it.
    const int from = std::min(Anchor, row), to = std::max(Anchor, row);
    if (!showBookmarks_ || rowStart_.empty()) {
      for (int r = std::max(0, from); r <= to && r < l->Count(); ++r) l->Entries.At(r)->Selected = true;
    } else {
      for (int r = std::max(0, from); r <= to; ++r) {
        int re = -1, rb = -1;
        RowToItem(r, re, rb);
        select(re, rb, true);
      }
    }
    extended_ = true;
    // A press that only changes the selection must not turn into a move when the pointer slips
    // before the release.
    dragArmed_ = false;
  }
  Cursor = e;
  Anchor = row;
  CursorBookmark = b;
  viewport()->update();
}

void TPlayGrid::mouseMoveEvent(QMouseEvent *ev) {
  if (hooks_.windowDragging && hooks_.windowDragging()) {
    if (hooks_.dragWindow) hooks_.dragWindow(ev->globalPosition().toPoint());
    return;
  }
  TPlayList *l = list();
  // With the cursor on a bookmark there is neither a hint nor a drag.
  if (CursorBookmark != -1 || !l || l->Count() == 0) return;
  if (hooks_.showHints && hooks_.showHints()) {
    const int c = std::clamp(Cursor, 0, l->Count() - 1);
    // The hint shows the path of the cursor's entry, not of the entry under the pointer.
    const QString path = l->Entries.At(c)->FullPath;
    if (toolTip() != path) setToolTip(path);
  } else if (!toolTip().isEmpty()) {
    setToolTip(QString());
  }
  if (!dragArmed_ || !(ev->buttons() & (Qt::LeftButton | Qt::RightButton))) return;
  int e = -1, b = -1;
  RowToItem(rowAt(int(ev->position().y())), e, b);
  if (e < 0 || b >= 0 || e == Cursor) return;
  const auto [f, last] = selectedSpan(l);
  if (f < 0) return;
  // The press has turned into a drag, so the release must keep the selection.
  selectOnMouseUp_ = false;
  const int delta = e - Cursor;
  // If the group would pass either end, nothing moves and Cursor stays, so the next move event
  // measures from the same place. With entries 3 and 4 selected, Cursor 4 and the pointer on 6,
  // delta is 2 and they become 5 and 6.
  if (last + delta < l->Count() && f + delta >= 0) {
    shiftSelected(l, delta);
    Cursor = e;
    l->Changed();
  }
  viewport()->update();
}

void TPlayGrid::mouseReleaseEvent(QMouseEvent *ev) {
  // The hook's answer only decides whether the context menu may open; the selection below is
  // finished either way.
  const bool consumed = hooks_.mouseUp && hooks_.mouseUp(ev);
  if (hooks_.endWindowDrag) hooks_.endWindowDrag();
  if (dragArmed_) {
    const int row = rowAt(int(ev->position().y()));
    if (row >= 0) Anchor = row;
  }
  if (selectOnMouseUp_) {
    TPlayList *l = list();
    ClearSelection();
    if (l && Cursor >= 0 && Cursor < l->Count()) select(Cursor, CursorBookmark, true);
    selectOnMouseUp_ = false;
  }
  dragArmed_ = false;
  if (hooks_.afterMouseUp) hooks_.afterMouseUp();
  viewport()->update();
  if (ev->button() == Qt::RightButton && !consumed && hooks_.contextMenu)
    hooks_.contextMenu(ev->globalPosition().toPoint());
}

void TPlayGrid::mouseDoubleClickEvent(QMouseEvent *ev) {
  if (ev->button() != Qt::LeftButton) return;
  TPlayList *l = list();
  if (!l || l->Count() == 0) return;
  Cursor = std::clamp(Cursor, 0, l->Count() - 1);
  TPlayEntry *e = l->Entries.At(Cursor);
  const QString loaded = l->Host().CurrentFileName();
  PlaylistPlayer *player = l->Player();
  if (!loaded.isEmpty() && e->FullPath == loaded && CursorBookmark >= 0 &&
      CursorBookmark < int(e->Bookmarks.size())) {
    if (player) player->SetPosition(e->Bookmarks[std::size_t(CursorBookmark)].Time);
    return;
  }
  // A double click during a start that is still under way stops the media and goes no further;
  // Busy is tested again right after.
  if ((l->Busy || !loaded.isEmpty()) && player) player->StopMedia();
  if (l->Busy) return;
  l->Busy = true;
  l->StartedFromGrid = true;
  if (e->Missing) {
    // An entry marked missing gets another look: if its file is back the mark goes, otherwise the
    // cursor moves on one entry. That next entry is not checked here, and on the last one the
    // cursor stays.
    if (qx::platform::LookAtPath(e->FullPath, kBackLookMs).exists) e->Missing = false;
    else if (Cursor + 1 < l->Count()) ++Cursor;
  }
  const int playing = l->PlayingIndex();
  if (Cursor == playing && !loaded.isEmpty()) {
    if (l->Entries.At(playing)->FullPath != loaded) {
      PlayCursor(true);
    } else {
      // Double-clicking the file already loaded rewinds it instead of restarting it, unless the
      // cursor is on a bookmark, which sets its own position.
      if (CursorBookmark < 0 && hooks_.rewind) hooks_.rewind();
      PlayCursor(false);
    }
  } else {
    PlayCursor(true);
  }
  l->Host().ExecuteCommandNow(Cmd::OSDInfo);
  l->StartedFromGrid = false;
  dragArmed_ = false;
  l->Busy = false;
}

void TPlayGrid::wheelEvent(QWheelEvent *ev) {
  // Each event scrolls three rows, however large its delta; a positive delta goes towards the top.
  const int step = ev->angleDelta().y() > 0 ? -3 : 3;
  SetTopRow(std::clamp(TopRow() + step, 0, std::max(0, rowCount_ - VisibleRows())));
  viewport()->update();
  ev->accept();
}

// The grid has no keys of its own: they go on to the main window.
void TPlayGrid::keyPressEvent(QKeyEvent *ev) { ev->ignore(); }
void TPlayGrid::keyReleaseEvent(QKeyEvent *ev) { ev->ignore(); }

void TPlayGrid::enterEvent(QEnterEvent *) {
  // Focus follows the pointer, but only while the form is active; a missing hook counts as active.
  if (!hooks_.formActive || hooks_.formActive()) setFocus();
}

void TPlayGrid::leaveEvent(QEvent *) {
  if ((!hooks_.formActive || hooks_.formActive()) && hasFocus()) clearFocus();
}
