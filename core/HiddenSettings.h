#pragma once
// HiddenSettings: the hidden-settings editor without its window. It holds the rows of the
// built-in hidden-settings table (table mode: the values are the live settings and a stored
// value goes straight into the store) or of a hidden-settings file (file mode: the file's
// value beside the live one, copied either way, saved back to the file). The window
// (HiddenSetWindow) and the partial export and import (SettingsTransfer) drive it.
//
// Rows are sorted by key byte-wise (upper case first, "PlayList." before "Playlist.").
// Filtering (key text, the four category switches, "only different") decides Row::visible.
// A key the live settings lack has `missing` set: it is never written to the store.
// Value texts must be decimal integers of the row's type ("WRITEINT" 64-bit, the others 32-bit;
// "WRITEBOOL" stores true exactly for 1); anything else is refused, nothing is written.
//
// One instance per window; GUI thread (or any one thread when headless). The store is not
// owned and must outlive the model.
#include "core/HiddenIni.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

class CXMLPrefs;

class HiddenSettings {
 public:
  // The current-file text of table mode.
  static QString TableMarker() { return QStringLiteral("DEFAULTSET"); }
  // The built-in table.
  static HiddenIni BuiltinTable();
  // A file name the editor refuses ("Favorite.ini", "History.ini", letter case ignored).
  static bool IsForbiddenFile(const QString &path);
  // Strict conversion of a value text for `type`; false when it does not convert.
  static bool ConvertValue(const QString &type, const QString &text, qint64 *value);

  struct Row {
    QString key;
    QString file;      // file mode: the file's Value; table mode: the live value
    QString player;    // the live value as the store's text (empty when missing)
    bool missing = false;  // the live settings lack the key
    QString comment;
    QString type;      // upper-cased
    int category = 1;
    bool visible = true;
    // A key the live settings lack always differs.
    bool differs() const { return missing || file != player; }
  };

  explicit HiddenSettings(CXMLPrefs *prefs);

  // --- State ----------------------------------------------------------------------------
  QString currentFile() const { return currentFile_; }
  void setCurrentFile(const QString &file) { currentFile_ = file; }
  bool tableMode() const { return tableMode_; }
  void setTableMode(bool on) { tableMode_ = on; }
  // Switch n (1..4) on or off.
  bool category(int n) const { return switches_[n - 1]; }
  void setCategory(int n, bool on) { switches_[n - 1] = on; }
  void setAllCategories(bool on) { switches_.fill(on); }
  QString filterText() const { return filterText_; }
  void setFilterText(const QString &text) { filterText_ = text; }
  bool onlyDifferent() const { return onlyDifferent_; }
  void setOnlyDifferent(bool on) { onlyDifferent_ = on; }
  bool unsaved() const { return unsaved_; }
  void setUnsaved(bool on) { unsaved_ = on; }
  bool liveChanged() const { return liveChanged_; }
  void setLiveChanged(bool on) { liveChanged_ = on; }

  const QVector<Row> &rows() const { return rows_; }
  int visibleCount() const { return visibleCount_; }

  // Called with the new value after "Playlist.ShowBookmarks" was written to the store.
  std::function<void(bool)> onBookmarksChanged;

  // --- Operations -----------------------------------------------------------------------
  // Reads the rows from the current file (the built-in table for the marker), sorts and
  // filters them; unsaved := false. A current file that is neither gives no rows.
  void fill();
  // Applies filter text, switches and "only different" to Row::visible and counts.
  void filter();

  enum class Result { Done, Refused, Missing, NotNumber };
  // Typing a value into row `r`: in table mode the value is converted by the row's type and
  // stored live, and the row shows what the store reads back (liveChanged := true); a text
  // that does not convert is refused (NotNumber). In file mode only the file value changes
  // (unsaved := true).
  Result setValue(int r, const QString &text);
  // File value -> live setting for the rows given (all rows when empty). Every value is
  // checked first: one that does not convert refuses the whole copy (NotNumber, nothing
  // written). Rows whose key is missing are skipped.
  Result fileToPlayer(const QVector<int> &rowsToCopy);
  // Live value -> file value (the rows given, all when empty; rows whose key is missing keep
  // their file value); unsaved := true.
  void playerToFile(const QVector<int> &rowsToCopy);
  // Writes Value and UserFilter of every row into the current file (Type and Comment kept).
  bool save(QString *error = nullptr);
  // Writes every row with Type, Value, Comment and UserFilter into `path` (its other sections
  // kept); the current file becomes `path`; the mode stays.
  bool saveAs(const QString &path, QString *error = nullptr);
  // File mode on `path` (table mode when it is the marker); switch 3 on; fill.
  void load(const QString &path);
  // Erases the rows' sections from the current file, writes it and fills again. File mode
  // only; false when nothing could be done.
  bool deleteRows(const QVector<int> &rowsToErase);
  bool deleteEqualRows();
  // Sets the category of the rows; unsaved := true; filters again.
  void setRowsCategory(const QVector<int> &rowsToMark, int category);

  struct UpdateWhat {
    bool newSections = true;
    bool values = false;
    bool comments = true;
    bool types = false;
    bool categories = false;
  };
  // Saves the grid into the current file, then updates that file from `source` (the built-in
  // table when empty) and fills again. False when the source is the current file or cannot
  // be read, or when in table mode.
  bool update(const QString &source, const UpdateWhat &what, QString *error = nullptr);

 private:
  void readLive(Row &row) const;
  bool writeLive(const Row &row, const QString &text) const;
  HiddenIni gridIntoFile(HiddenIni ini, bool full) const;

  CXMLPrefs *prefs_;
  QString currentFile_ = TableMarker();
  bool tableMode_ = true;
  std::array<bool, 4> switches_{true, false, false, false};
  QString filterText_;
  bool onlyDifferent_ = false;
  bool unsaved_ = false;
  bool liveChanged_ = false;
  QVector<Row> rows_;
  int visibleCount_ = 0;
};
